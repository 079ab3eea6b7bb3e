// Window shapes cut from a bitmap: every pixel that differs from the top-left pixel stays.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"

#include <vector>

namespace plat::win {
class window;
}

namespace tolvex {

// One rectangle (x0, y, x1, y + 1) per maximal run of pixels differing from the top-left pixel,
// rows from the top and runs from the left; right and bottom exclusive. Empty for no bitmap.
std::vector<plat::rect> shaperects(plat::bitmap* b);

// Gives the window the shape of the bitmap, one bitmap pixel for one window pixel from its
// top-left corner. Nothing happens without a window or a bitmap.
void setwindowshape(plat::win::window* w, plat::bitmap* b);

} // namespace tolvex
