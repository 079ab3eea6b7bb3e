// Window regions: shapes cut from a bitmap (every pixel that differs from the top-left pixel
// stays) and plain or rounded rectangles for the framework windows.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"

#include <memory>
#include <vector>

namespace plat::win {
class window;
}

namespace tolvex {

class tvirtualform;

// What the shapes need of a framework window: its native window once it has one (else none)
// and its size. The toolkit defines it with its forms.
struct tformwindow {
    plat::win::window* window = nullptr;
    int width = 0, height = 0;
};
tformwindow formwindow(tvirtualform* form);

// One rectangle (x0, y, x1, y + 1) per maximal run of pixels differing from the top-left pixel,
// rows from the top and runs from the left; right and bottom exclusive. Empty for no bitmap.
std::vector<plat::rect> shaperects(plat::bitmap* b);

// Gives the form's window the shape of the bitmap, one bitmap pixel for one window pixel from
// its top-left corner, and puts it on screen again when asked. Nothing happens without a
// bitmap, without a form or before the form has its window.
void setwindowshape(tvirtualform* form, plat::bitmap* b, bool redraw);

// A rectangle region (right and bottom outside) or a rounded one with a 10 x 13 corner
// ellipse, corrected by the image services' measurement of rounded regions; none on failure.
std::unique_ptr<plat::region> makeregion(int left, int top, int right, int bottom, bool rounded);
void freeregion(std::unique_ptr<plat::region>& region);

// Gives the form's window the region of its own size, rounded or plain.
void setroundshape(tvirtualform* form, bool rounded, bool redraw);

} // namespace tolvex
