// Animation data for the program icon's tests: cells side by side, each one solid colour.
#pragma once

#include "imaging/loading/imageload.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvex::testing {

inline const plat::color cellcolours[] = {plat::rgb(200, 30, 10), plat::rgb(20, 160, 90), plat::rgb(40, 40, 220)};

// Image data of frames cells of width x height side by side, each one solid colour.
inline std::string animation(int frames, int width, int height, int delay) {
    tbitmapenhanced b;
    EXPECT_TRUE(b.setsize(width * frames, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * frames; ++x)
            b.setpixel(x, y, cellcolours[x / width % 3]);
    b.info.format = frames > 1 ? "ANM" : "BMP";
    b.info.subformat = frames > 1 ? "BMP" : "";
    b.info.frames = frames;
    b.info.cellwidth = width;
    b.info.cellheight = height;
    b.info.delay = delay;
    std::string data, error;
    EXPECT_TRUE(saveimage(&b, data, error)) << error;
    return data;
}

} // namespace tolvex::testing
