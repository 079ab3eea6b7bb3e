/*
 * Calculates with colours packed into one integer: the helpers take out channels 0 to 2, work on
 * each as a plain number and pack the results again. The two mixing functions share mixchannels
 * and differ in the top byte, which colormix clears and blendcolor takes from its first colour.
 */
#include "core/general/colors.h"

#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "platform/gfx/syscolors.h"

#include <algorithm>
#include <cstdlib>

namespace tolvex {

namespace {

int channel(tcolor c, int index) {
    return (static_cast<uint32_t>(c) >> (8 * index)) & 255;
}

tcolor fromchannels(int r, int g, int b, uint32_t top) {
    return static_cast<tcolor>((static_cast<uint32_t>(r) & 255) | ((static_cast<uint32_t>(g) & 255) << 8) |
                               ((static_cast<uint32_t>(b) & 255) << 16) | (top & 0xFF000000u));
}

uint32_t topbyte(tcolor c) {
    return static_cast<uint32_t>(c) & 0xFF000000u;
}

// Mixes channel by channel; results are clamped so that no channel spills into the next.
tcolor mixchannels(long long p, tcolor first, tcolor second, uint32_t top) {
    // With p 25, channels of 200 and 100 give (5000 + 7500) / 100 = 125. A p outside 0 to 100 runs
    // past the two colours until the clamp stops it.
    int v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<int>(
            std::clamp<long long>((p * channel(first, i) + (100 - p) * channel(second, i)) / 100, 0, 255));
    return fromchannels(v[0], v[1], v[2], top);
}

} // namespace

int brightestchannel(tcolor color) {
    return std::max({channel(color, 0), channel(color, 1), channel(color, 2)});
}
int maxchannel(tcolor color) {
    return brightestchannel(color);
}

tcolor colormix(int p, tcolor first, tcolor second) {
    // A p of 130 mixes 30 percent white with 70 percent of first, and second plays no part. The
    // inner p is at most 100, so this recurses just once.
    if (p > 100) return colormix(std::clamp(p - 100, 0, 100), clwhite, first);
    return mixchannels(p, first, second, 0);
}

tcolor invertcolor(tcolor color, int mode) {
    if (mode != 0 && mode != 1) return color;
    if (mode == 1) {
        const int b = brightestchannel(color);
        // The inverse of a middle tone lies close to the tone itself, as 128 turns into 127, and
        // would hardly stand out against it.
        if (b >= 100 && b <= 156) return clwhite;
    }
    return fromchannels(255 - channel(color, 0), 255 - channel(color, 1), 255 - channel(color, 2), topbyte(color));
}

tcolor blendcolor(int percentage, tcolor first, tcolor second) {
    return mixchannels(percentage, first, second, topbyte(first));
}

trgbpixel blendpixel(int percentage, tcolor first, tcolor second) {
    const tcolor c = blendcolor(percentage, first, second);
    return {static_cast<uint8_t>(channel(c, 0)), static_cast<uint8_t>(channel(c, 1)),
            static_cast<uint8_t>(channel(c, 2))};
}

tcolor hextocolor(const std::string& text) {
    std::string s = (!text.empty() && text[0] == '#') ? text.substr(1) : text;
    // The six Fs make sure that three pairs exist whatever the length. "ABC" is read as AB, CF,
    // FF, not as a three-digit short form.
    s = uppercase(s + "FFFFFF");
    int v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = hextobyte(s.substr(static_cast<size_t>(2 * i), 2));
    return fromchannels(v[0], v[1], v[2], 0);
}

std::string colortohex(tcolor color, bool hash) {
    const tcolor c = plat::colortorgb(color);
    std::string out = hash ? "#" : "";
    for (int i = 0; i < 3; ++i)
        out += bytetohex(static_cast<uint8_t>(channel(c, i)));
    return out;
}

tcolor shiftcolor(tcolor color, int amount) {
    const tcolor base = plat::colortorgb(color);
    if (amount == 0) return base;
    auto shifted = [&](long long by) {
        int v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = static_cast<int>(std::clamp<long long>(channel(base, i) + by, 0, 255));
        return fromchannels(v[0], v[1], v[2], topbyte(base));
    };
    // A shift must move the brightest channel by more than half the amount. A grey of 250 with
    // amount 40 only reaches 255, a move of 5 against a tolerance of 20, so it is darkened to 210
    // instead. The reverse shift is returned without a second test.
    const long long tolerance = std::llabs(static_cast<long long>(amount)) / 2;
    const tcolor result = shifted(amount);
    bool channelmoved = false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(channel(result, i) - channel(base, i)) > tolerance) channelmoved = true;
    if (std::abs(brightestchannel(result) - brightestchannel(base)) > tolerance && channelmoved) return result;
    return shifted(-static_cast<long long>(amount));
}

} // namespace tolvex
