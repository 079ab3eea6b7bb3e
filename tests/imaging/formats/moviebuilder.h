// Small movies built in memory for the movie tests: images with a white key at the top left
// and frames of placements.
#pragma once

#include "imaging/formats/virtualmoviebasic.h"

#include <memory>
#include <string>
#include <vector>

namespace tolvex::moviebuilder {

struct placement {
    int x, y, image;
};

// A solid w x h image of colour c whose top-left pixel is the white key; returns its index.
inline int addimage(tvirtualmoviebasic& m, int w, int h, plat::color c, bool keycorner = true) {
    auto image = std::make_unique<tbitmapenhanced>(w, h);
    image->clear(c);
    if (keycorner) image->setpixel(0, 0, 0xFFFFFF);
    m.imagenames.push_back(std::to_string(m.imagelist.size()) + ".bmp");
    m.imagelist.push_back(std::move(image));
    return static_cast<int>(m.imagelist.size()) - 1;
}

inline void addframe(tvirtualmoviebasic& m, const std::vector<placement>& placements) {
    const int first = static_cast<int>(m.xs.size());
    for (const placement& p : placements) {
        m.xs.push_back(p.x);
        m.ys.push_back(p.y);
        m.images.push_back(p.image);
    }
    m.frames.push_back({first, static_cast<int>(m.xs.size()) - 1});
    m.empty = false;
}

inline void setup(tvirtualmoviebasic& m, int w, int h, plat::color c) {
    m.clear();
    m.setwidth(w);
    m.setheight(h);
    m.setcolor(c);
    m.applysettings();
}

// One character per pixel: the key's character for the listed colours, "?" for any other.
inline std::vector<std::string> picture(const plat::bitmap& b, const std::vector<std::pair<plat::color, char>>& key) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.height(); ++y) {
        std::string row;
        for (int x = 0; x < b.width(); ++x) {
            char ch = '?';
            for (const auto& [c, k] : key)
                if (b.pixel(x, y) == c) ch = k;
            row += ch;
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace tolvex::moviebuilder
