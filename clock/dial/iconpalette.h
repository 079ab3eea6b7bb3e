// The colours and the line helper the clock's small pictures are drawn with.
#pragma once

#include "platform/gfx/canvas.h"

namespace tolvex::iconpalette {

constexpr plat::color ink = plat::rgb(50, 50, 50);
constexpr plat::color paper = plat::rgb(250, 250, 250);
constexpr plat::color blue = plat::rgb(40, 90, 190);
constexpr plat::color green = plat::rgb(30, 150, 60);
constexpr plat::color gold = plat::rgb(220, 170, 30);
constexpr plat::color white = plat::rgb(255, 255, 255);

inline void line(plat::canvas& c, int x0, int y0, int x1, int y1) {
    c.moveto(x0, y0);
    c.lineto(x1, y1);
}

} // namespace tolvex::iconpalette
