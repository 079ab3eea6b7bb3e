// Pictures and pixel sets for the window-shape tests.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tolvex {

// A bitmap from rows of characters: '#' black, '.' white, 'k' the key red.
inline plat::bitmap picture(const std::vector<std::string>& rows) {
    plat::bitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const char c = rows[y][x];
            b.setpixel(x, y,
                       c == '#'   ? plat::rgb(0, 0, 0)
                       : c == 'k' ? plat::rgb(255, 0, 0)
                                  : plat::rgb(255, 255, 255));
        }
    return b;
}

// A black disc on white; inverted, the top-left pixel is black as well, so the disc's outside
// but for that pixel is what stays.
inline plat::bitmap discpicture(int width, int height, bool inverted) {
    plat::bitmap b(width, height);
    b.clear(0xFFFFFF);
    const double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) / 2.0 - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) b.setpixel(x, y, 0);
    if (inverted) b.setpixel(0, 0, 0);
    return b;
}

using pixelset = std::set<std::pair<int, int>>;

inline pixelset pixelsof(const std::vector<plat::rect>& rects) {
    pixelset p;
    for (const plat::rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                p.insert({x, y});
    return p;
}

// The pixels whose colour differs from the top-left pixel's.
inline pixelset keptpixels(const plat::bitmap& b) {
    pixelset p;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) != b.pixel(0, 0)) p.insert({x, y});
    return p;
}

} // namespace tolvex
