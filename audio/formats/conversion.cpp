// Format conversion of the audio format service: nearest-frame resampling, bit depth and
// channel changes, in exact integer arithmetic.
#include "audio/formats/formattext.h"
#include "audio/services/audioservices.h"
#include "core/diag/swallowed.h"

#include <algorithm>

namespace tolvex {

namespace {

template <int sourcebits> int readsample(const unsigned char* p) {
    if constexpr (sourcebits == 8)
        return static_cast<int>(p[0]) - 128;
    else
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

template <int targetbits> unsigned char* writesample(unsigned char* p, int value) {
    if constexpr (targetbits == 8) {
        *p = static_cast<unsigned char>(value + 128);
        return p + 1;
    } else {
        const auto u = static_cast<uint16_t>(value);
        p[0] = static_cast<unsigned char>(u & 0xFF);
        p[1] = static_cast<unsigned char>(u >> 8);
        return p + 2;
    }
}

template <int sb, int sc, int tb, int tc> unsigned char* convertframe(const unsigned char* p, unsigned char* out) {
    int left = readsample<sb>(p);
    int right = sc == 2 ? readsample<sb>(p + sb / 8) : left;
    if constexpr (sb == 16 && tb == 8) {
        left /= 256;
        right /= 256;
    } else if constexpr (sb == 8 && tb == 16) {
        left *= 256;
        right *= 256;
    }
    if constexpr (tc == 1) {
        out = writesample<tb>(out, sc == 2 ? (left + right) / 2 : left);
    } else {
        out = writesample<tb>(out, left);
        out = writesample<tb>(out, right);
    }
    return out;
}

template <int sb, int sc, int tb, int tc>
void convertframes(const unsigned char* source, int64_t n, int64_t sourcerate, int64_t targetrate, int64_t m,
                   unsigned char* out) {
    constexpr int64_t sfs = sb / 8 * sc;
    if (sourcerate == targetrate) {
        // At the same rate frame d is source frame d: a plain copy with the depth and channels
        // changed, no nearest-frame walk.
        for (const unsigned char *p = source, *end = source + std::min(n, m) * sfs; p < end; p += sfs)
            out = convertframe<sb, sc, tb, tc>(p, out);
        return;
    }
    // Frame d reads the source frame holding byte offset d x sr x sfs / tr to the nearest
    // (halves down, as nearestframe); the quotient and remainder grow by a fixed step, so no
    // division runs per frame.
    const int64_t step = sourcerate * sfs;
    const int64_t stepq = step / targetrate, stepr = step % targetrate;
    int64_t q = 0, r = 0;
    for (int64_t d = 0; d < m; ++d) {
        const int64_t offset = r > targetrate - r ? q + 1 : q;
        int64_t frame = offset / sfs;
        if (frame > n - 1) frame = n - 1; // rounding can name the frame after the last
        out = convertframe<sb, sc, tb, tc>(source + frame * sfs, out);
        q += stepq;
        r += stepr;
        if (r >= targetrate) {
            ++q;
            r -= targetrate;
        }
    }
}

using converter = void (*)(const unsigned char*, int64_t, int64_t, int64_t, int64_t, unsigned char*);

template <int sb, int sc, int tb, int tc> constexpr converter pick() {
    return &convertframes<sb, sc, tb, tc>;
}

converter converterfor(int sb, int sc, int tb, int tc) {
    static const converter table[2][2][2][2] = {
        {{{pick<8, 1, 8, 1>(), pick<8, 1, 8, 2>()}, {pick<8, 1, 16, 1>(), pick<8, 1, 16, 2>()}},
         {{pick<8, 2, 8, 1>(), pick<8, 2, 8, 2>()}, {pick<8, 2, 16, 1>(), pick<8, 2, 16, 2>()}}},
        {{{pick<16, 1, 8, 1>(), pick<16, 1, 8, 2>()}, {pick<16, 1, 16, 1>(), pick<16, 1, 16, 2>()}},
         {{pick<16, 2, 8, 1>(), pick<16, 2, 8, 2>()}, {pick<16, 2, 16, 1>(), pick<16, 2, 16, 2>()}}},
    };
    return table[sb == 16][sc == 2][tb == 16][tc == 2];
}

} // namespace

bool tass::convert(const std::string& sourcespec, const std::string& targetspec, std::string& error,
                   std::string& data) {
    error = "Out of memory";
    try {
        int sr, sb, sc, tr, tb, tc;
        parsespec(sourcespec, sr, sb, sc);
        parsespec(targetspec, tr, tb, tc);
        if (spectext(sr, sb, sc) == spectext(tr, tb, tc)) return true;
        const int64_t sfs = sb / 8 * sc, tfs = tb / 8 * tc;
        const int64_t n = static_cast<int64_t>(data.size()) / sfs;
        const int64_t m = roundedquotient(n * tr, sr);
        if (m * tfs > maxaudiobytes) {
            data.clear();
            return false;
        }
        std::string out(static_cast<size_t>(m * tfs), '\0');
        if (m > 0)
            converterfor(sb, sc, tb, tc)(reinterpret_cast<const unsigned char*>(data.data()), n, sr, tr, m,
                                         reinterpret_cast<unsigned char*>(out.data()));
        data.swap(out);
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        data.clear();
        return false;
    }
}

} // namespace tolvex
