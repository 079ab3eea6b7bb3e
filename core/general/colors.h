// Colour values: red in the low byte, then green, then blue; the top byte is carried along.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

using tcolor = int32_t;
constexpr tcolor clwhite = 0xFFFFFF;
constexpr tcolor clblack = 0;

struct trgbpixel {
    uint8_t red = 0, green = 0, blue = 0;
};

int brightestchannel(tcolor color);
int maxchannel(tcolor color);
// p percent of first and the rest of second per channel; above 100 first is lightened towards
// white by p - 100 percent.
tcolor colormix(int p, tcolor first, tcolor second);
// Mode 0 the inverse; mode 1 the inverse except white for mid-bright colours; else unchanged.
tcolor invertcolor(tcolor color, int mode);
tcolor blendcolor(int percentage, tcolor first, tcolor second);
trgbpixel blendpixel(int percentage, tcolor first, tcolor second);

tcolor hextocolor(const std::string& text); // "RRGGBB", "#" optional, missing digits F
std::string colortohex(tcolor color, bool hash);
// Lightens or darkens by amount, turning the other way when that would change too little.
tcolor shiftcolor(tcolor color, int amount);

} // namespace tolvex
