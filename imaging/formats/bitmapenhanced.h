// The bitmap every image routine passes around: a 24-bit picture that also carries what the
// loaders found out about it (format, frames, flags) and, for movies, the movie itself.
#pragma once

#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tolvex {

class tvirtualmoviebasic;

struct tanimationinformation {
    std::string format;    // upper-case format name, "BMP", "GIF", "TEP", "ANM" ...
    std::string subformat; // inner format name
    std::string reserved;  // cleared by every load
    std::string framelist; // frame sequence of a de-duplicated strip
    uint8_t transparent = 0;
    uint8_t flipv = 0;
    uint8_t fliph = 0;
    int32_t delay = 0; // milliseconds
    int32_t currentcell = 0;
    int32_t frames = 1; // frames side by side in the bitmap
    uint8_t depth = 24;
    uint8_t binary = 1;
    int32_t hotx = 0;
    int32_t hoty = 0;
    uint8_t icon32 = 0;
    uint8_t wasbase64 = 0;
    uint8_t savebase64 = 0;
    int32_t headerlength = 0;
    int32_t cellwidth = 0;
    int32_t cellheight = 0;
};

void resetaniminfo(tanimationinformation& info);

class tbitmapenhanced : public plat::bitmap {
public:
    tbitmapenhanced();
    tbitmapenhanced(int width, int height);
    ~tbitmapenhanced() override;
    tbitmapenhanced(const tbitmapenhanced&) = delete;
    tbitmapenhanced& operator=(const tbitmapenhanced&) = delete;

    tanimationinformation info;
    uint8_t defaulttransparent = 0;
    uint8_t allowmovie = 0;
    std::string scriptpath;
    uint8_t softalpha = 0;
    std::unique_ptr<tvirtualmoviebasic> movie; // owned
    uint8_t hasmovie = 0;
};

} // namespace tolvex
