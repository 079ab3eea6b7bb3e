// Colour counting, the colour depth a picture needs, and palette lists.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

#include <array>
#include <cstdint>

namespace tolvex {

class tbitmapenhanced;
class tobjectex;
class tvirtualbitmapanimated;

// Entry i of colors and triples describes the same colour.
struct tpalettelist {
    static constexpr int capacity = 256;
    int count = 0;
    std::array<color, capacity> colors{};
    std::array<pixeltriple, capacity> triples{};
};

// Exact number of distinct colours; 0 on failure.
int countcolors24(plat::bitmap* b);
int countcolors(plat::bitmap* b);
// A picture that plays from a movie has no colours of its own to count.
int countcolors(tbitmapenhanced* b);
// An animated picture's colours are those of its whole cell strip.
int countcolors(tvirtualbitmapanimated* picture);
// Framework objects: only animated pictures have colours to count.
int countcolors(tobjectex* object);
// Stops counting as soon as the count passes min(limit - 1, 65,535).
int countcolorsupto(plat::bitmap* b, int limit);
// Bits per pixel for the count: 1, 4, 8 or 24; a count of 0 or less is counted first.
int depthforcount(plat::bitmap* image, int count);
int neededdepth(plat::bitmap* image);

bool collectpalette(plat::bitmap* b, tpalettelist& list, int limit);
// colour as a triple integer: blue + green x 256 + red x 65,536.
int paletteindex(const tpalettelist& list, int32_t triplecolor);
int addpalettecolor(tpalettelist& list, int32_t triplecolor);

} // namespace tolvex
