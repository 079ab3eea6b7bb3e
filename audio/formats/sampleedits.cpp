// Sample edits of the audio format service for the audio editor: speed, stretch, reverse,
// echo, mix and silence, all by nearest sample without interpolation.
#include "audio/formats/formattext.h"
#include "audio/services/audioservices.h"
#include "core/diag/swallowed.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

namespace {

// Bytes per frame of the frame kinds; 0 for an unknown kind.
int64_t framebytes(int kind) {
    // Frame kinds are numbered differently from the sample kinds of samplebytes: kind 1 is four
    // bytes here but two there, so the two must not be swapped.
    switch (kind) {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 1; // 8-bit mono
    default:
        return 0;
    }
}

// Bytes per sample of the sample kinds; 0 for an unknown kind.
int64_t samplebytes(int kind) {
    return kind == 0 ? 1 : kind == 1 ? 2 : 0;
}

// The index counts samples, not bytes, and is not checked. Low byte first, the bytes FF FF make
// 65535, which the cast to a signed type turns into -1.
int get16(const std::string& data, int64_t sample) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + 2 * sample;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Keeps the low 16 bits without clamping; the averages written by echo and mix always fit.
void put16(std::string& data, int64_t sample, int value) {
    const auto u = static_cast<uint16_t>(value);
    data[static_cast<size_t>(2 * sample)] = static_cast<char>(u & 0xFF);
    data[static_cast<size_t>(2 * sample + 1)] = static_cast<char>(u >> 8);
}

// 8-bit samples are stored unsigned around 128, so byte 128 reads as 0 and byte 0 as -128.
int get8(const std::string& data, int64_t sample) {
    return static_cast<unsigned char>(data[static_cast<size_t>(sample)]) - 128;
}

void put8(std::string& data, int64_t sample, int value) {
    data[static_cast<size_t>(sample)] = static_cast<char>(std::clamp(value, -128, 127) + 128);
}

// Output frame e of m takes source frame pick(e); the frames are copied whole. False, the data
// untouched, when the result would be too large.
template <class F> bool resample(std::string& data, int64_t framesize, int64_t n, int64_t m, F pick) {
    // Dividing the cap instead of multiplying m keeps the test itself from overflowing.
    if (m > tass::maxaudiobytes / framesize) return false;
    std::string out(static_cast<size_t>(m * framesize), '\0');
    for (int64_t e = 0; e < m; ++e) {
        // The clamp needs at least one source frame. changespeed and stretch return early when n
        // is 0, and reverse then passes m as 0, so the loop does not run.
        const int64_t frame = std::clamp<int64_t>(pick(e), 0, n - 1);
        std::memcpy(&out[static_cast<size_t>(e * framesize)], data.data() + frame * framesize,
                    static_cast<size_t>(framesize));
    }
    data.swap(out);
    return true;
}

} // namespace

// The percentage is turned into a length: 200 gives 10000 / 200 = 50, half the frames, and 50
// gives 200, twice as many. After a false result data may have lost an incomplete last frame but
// is otherwise unchanged.
bool tass::changespeed(int kind, int percent, std::string& error, std::string& data) {
    error = "Out of memory";
    try {
        const int64_t fs = framebytes(kind);
        if (fs == 0 || percent == 0) return false;
        data.resize(static_cast<size_t>(wholeunits(static_cast<int64_t>(data.size()), fs)));
        error = "Index out of range";
        if (percent < 0) return false;
        const int64_t length = roundedquotient(10000, percent);
        // From 20000 percent up the length rounds to 0 and the speed is refused.
        if (length < 1) return false;
        error = "Out of memory";
        const int64_t n = static_cast<int64_t>(data.size()) / fs;
        if (length == 100 || n == 0) return true;
        // Audio that is not empty keeps at least one frame, however short the result.
        const int64_t m = std::max<int64_t>(1, roundedquotient(length * n, 100));
        // At length 50 the picks are 0, 2, 4; at length 200 they are 0, 0, 1, 1.
        return resample(data, fs, n, m, [&](int64_t e) { return nearestframe(e * 100, length); });
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// The target length is in bytes and is cut to whole frames. A target of zero or less, or an empty
// source, gives empty data and still counts as success.
bool tass::stretch(int kind, int64_t targetlength, std::string& error, std::string& data) {
    error = "Out of memory";
    try {
        const int64_t fs = framebytes(kind);
        if (fs == 0) return false;
        data.resize(static_cast<size_t>(wholeunits(static_cast<int64_t>(data.size()), fs)));
        const int64_t target = wholeunits(targetlength, fs);
        const int64_t n = static_cast<int64_t>(data.size()) / fs, m = target / fs;
        if (target <= 0 || n == 0 || m <= 0) {
            data.clear();
            return true;
        }
        if (n == m) return true;
        return resample(data, fs, n, m, [&](int64_t e) { return nearestframe(e * n, m); });
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

bool tass::reverse(int kind, std::string& data, std::string& error) {
    error = "Out of memory";
    try {
        const int64_t fs = framebytes(kind);
        if (fs == 0) return false;
        data.resize(static_cast<size_t>(wholeunits(static_cast<int64_t>(data.size()), fs)));
        const int64_t n = static_cast<int64_t>(data.size()) / fs;
        // Whole frames change places, so the channels inside each frame keep their order.
        return resample(data, fs, n, n, [&](int64_t e) { return n - 1 - e; });
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// The delay is in bytes: with 16-bit samples 10 bytes are 5 samples, cut to 4. A delay that comes
// out as 0 leaves the samples unchanged.
bool tass::echo(int kind, int64_t delay, std::string& error, std::string& data) {
    error = "Out of memory";
    try {
        const int64_t units = samplebytes(kind);
        if (units == 0) return false;
        data.resize(static_cast<size_t>(wholeunits(static_cast<int64_t>(data.size()), units)));
        // In samples; 16-bit delays stay even so stereo channels keep their places. A delay
        // below 0 would reach past the end.
        const int64_t d = units * ((std::max<int64_t>(delay, 0) / units) / units);
        const int64_t n = static_cast<int64_t>(data.size()) / units;
        // Each sample takes the already changed one d before it: the echo repeats and fades.
        for (int64_t e = d; d > 0 && e < n; ++e) {
            // Walking upward is what makes the echo repeat: with d 2, a lone 800 at sample 0
            // leaves 400 at sample 2, 200 at 4 and 100 at 6. The first d samples stay as they are.
            if (units == 2)
                put16(data, e, (get16(data, e) + get16(data, e - d)) / 2);
            else
                put8(data, e, (get8(data, e) + get8(data, e - d)) / 2);
        }
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// The result keeps the length of data. Where second is shorter, the rest of data stays at full
// level; where it is longer, its surplus is ignored.
bool tass::mix(int kind, std::string& data, std::string& error, const std::string& second) {
    error = "Out of memory";
    try {
        const int64_t units = samplebytes(kind);
        if (units == 0) return false;
        data.resize(static_cast<size_t>(wholeunits(static_cast<int64_t>(data.size()), units)));
        const int64_t count =
            std::min(static_cast<int64_t>(data.size()), wholeunits(static_cast<int64_t>(second.size()), units)) / units;
        for (int64_t i = 0; i < count; ++i) {
            if (units == 2)
                put16(data, i, (get16(data, i) + get16(second, i)) / 2);
            else
                put8(data, i, (get8(data, i) + get8(second, i)) / 2);
        }
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

bool tass::silence(int kind, int64_t length, std::string& error, std::string& data) {
    error = "Out of memory";
    try {
        const int64_t units = samplebytes(kind);
        if (units == 0) return false;
        // Emptied before the size check, so a length over the cap returns false with no data, not
        // with the old samples.
        data.clear();
        const int64_t bytes = wholeunits(length, units);
        if (bytes > maxaudiobytes) return false;
        // Silence is the middle of the range: 0x80 for unsigned 8-bit samples, zero bytes for
        // signed 16-bit ones.
        if (bytes > 0) data.assign(static_cast<size_t>(bytes), units == 1 ? '\x80' : '\0');
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

} // namespace tolvex
