// Colour value arithmetic shared by every image routine. A colour value holds red in bits 0-7,
// green in 8-15 and blue in 16-23; clnone (0x1FFFFFFF) means "no colour".
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/syscolors.h"

#include <cstdint>

namespace tolvex {

using plat::clnone;
using plat::color;

// One pixel of a 24-bit row, in memory order.
struct pixeltriple {
    uint8_t b = 0, g = 0, r = 0;
    bool operator==(const pixeltriple&) const = default;
};

inline pixeltriple readtriple(const uint8_t* p) {
    return {p[0], p[1], p[2]};
}
inline void writetriple(uint8_t* p, pixeltriple t) {
    p[0] = t.b;
    p[1] = t.g;
    p[2] = t.r;
}
inline color tripletocolor(pixeltriple t) {
    return t.r | (t.g << 8) | (t.b << 16);
}
// A triple read as a little-endian integer: blue + green x 256 + red x 65,536.
inline int32_t tripletoint(pixeltriple t) {
    return t.b | (t.g << 8) | (t.r << 16);
}
inline pixeltriple inttotriple(int32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

pixeltriple colortopixel(color c);

// Matches pixels of a key colour; clnone and values beyond 24 bits match nothing.
struct keymatch {
    explicit keymatch(color key) : active(key != clnone && (key & ~0xFFFFFF) == 0), triple(colortopixel(key)) {}
    bool operator()(const uint8_t* p) const {
        return active && p[0] == triple.b && p[1] == triple.g && p[2] == triple.r;
    }
    bool active;
    pixeltriple triple;
};

void splitrgb(color c, uint8_t& red, uint8_t& green, uint8_t& blue);
int32_t swaprb(int32_t v);
// A negative threshold means 30.
bool channelsdiffer(int a, int b, int threshold);
bool colorsdiffer(color a, color b, int threshold);
color contrastcolor(color c, color background, int threshold);
color nearcolor(color c);
bool colortwinpixels(color c, pixeltriple& own, pixeltriple& twin);

} // namespace tolvex
