// The program's icon object: one picture with alpha taken from ICO or CUR data, drawn through
// its alpha and handed to the window system as the window's icon.
#pragma once

#include "platform/win/win.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class canvas;
}

namespace tolvex {

class tstreamstr;

class ticon {
public:
    int width = 0, height = 0, hotx = 0, hoty = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, rows top to bottom

    bool empty() const { return width <= 0 || height <= 0; }
    void clear();

    // Takes the entry nearest 32 x 32, with the most colours among equals, from ICO or CUR
    // data: BMP entries with their AND mask or alpha, and PNG entries. On failure the icon is
    // left as it was and the error is "Unknown format".
    bool loadfromdata(const std::string& data, std::string& error);
    // The rest of the stream from its position.
    bool loadfromstream(tstreamstr& stream, std::string& error);

    // Blends the picture over the canvas at (x, y) in logical coordinates, within its clip.
    void draw(plat::canvas& canvas, int x, int y) const;
    // The picture as the window system takes it (invalid when empty).
    plat::win::picture32 picture() const;
};

} // namespace tolvex
