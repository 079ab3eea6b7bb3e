/*
 * Converts colour values between packed numbers, separate channels and pixels, and compares or
 * slightly shifts them channel by channel, keeping no state between calls.
 */
#include "imaging/pixels/colorvalues.h"

#include "core/general/colors.h"

#include <algorithm>
#include <cstdlib>

namespace tolvex {

pixeltriple colortopixel(color c) {
    return {static_cast<uint8_t>(plat::getb(c)), static_cast<uint8_t>(plat::getg(c)),
            static_cast<uint8_t>(plat::getr(c))};
}

void splitrgb(color c, uint8_t& red, uint8_t& green, uint8_t& blue) {
    red = static_cast<uint8_t>(plat::getr(c));
    green = static_cast<uint8_t>(plat::getg(c));
    blue = static_cast<uint8_t>(plat::getb(c));
}

int32_t swaprb(int32_t v) {
    // 0x112233 becomes 0x332211; bits above the lower 24 are dropped.
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

bool channelsdiffer(int a, int b, int threshold) {
    if (threshold < 0) threshold = 30;
    // The threshold itself counts as different: with 30, channels 100 and 130 differ but 100 and
    // 129 do not.
    return std::abs((a & 255) - (b & 255)) >= threshold;
}

bool colorsdiffer(color a, color b, int threshold) {
    return channelsdiffer(plat::getr(a), plat::getr(b), threshold) ||
           channelsdiffer(plat::getg(a), plat::getg(b), threshold) ||
           channelsdiffer(plat::getb(a), plat::getb(b), threshold);
}

color contrastcolor(color c, color background, int threshold) {
    return colorsdiffer(c, background, threshold) ? c : invertcolor(c, 1);
}

color nearcolor(color c) {
    if (c == clnone) return 0;
    // Red is the lowest byte, so stepping down from a non-zero red never borrows from green; a
    // zero red steps up instead.
    return plat::getr(c) == 0 ? (c | 1) : c - 1;
}

bool colortwinpixels(color c, pixeltriple& own, pixeltriple& twin) {
    own = twin = {};
    if (c == clnone) return false;
    own = colortopixel(c);
    if (own == pixeltriple{}) {
        // Black has no channel to lower, so its twin goes up. Any other colour has a non-zero
        // channel, which makes its twin differ: red 255, green 0, blue 10 gives 254, 0, 9.
        twin = {1, 1, 1};
        return true;
    }
    auto lower = [](uint8_t v) { return static_cast<uint8_t>(v ? v - 1 : 0); };
    twin = {lower(own.b), lower(own.g), lower(own.r)};
    return true;
}

} // namespace tolvex
