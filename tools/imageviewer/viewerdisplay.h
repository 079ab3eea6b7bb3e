// How the image viewer puts its picture on screen: the four views (best, scale, centre, top
// left) and the six adjustments (none, rotate right, rotate left, flip horizontally, flip
// vertically, invert). The designed steps build a target bitmap of the area's size (or of a
// cell in the top-left view), draw the cell into it, adjust the whole target and copy it to the
// area; here each pixel of the visible area is traced back through those steps to the cell, so
// a repaint costs the area's pixels, never the picture's.
#pragma once

#include "platform/gfx/bitmap.h"

#include <cstdint>

namespace tolvex {

class tvirtualbitmapanimated;

enum : int32_t { viewbest = 0, viewscale = 1, viewcentre = 2, viewtopleft = 3 };
enum : int32_t {
    adjustnone = 0,
    adjustrotateright = 1,
    adjustrotateleft = 2,
    adjustmirror = 3,
    adjustflip = 4,
    adjustinvert = 5
};

struct viewgeometry {
    int32_t view = viewbest;
    int32_t adjustment = adjustnone;
    int32_t areawidth = 0, areaheight = 0;
    int32_t offsetx = 0, offsety = 0; // where the target lies in the top-left view
    plat::color background = 0xFFFFFF;
};

// The target's size before the adjustment: one cell in the top-left view, else the area's size
// with the sides exchanged for a quarter turn. Cell sides count as at least 1.
void viewtargetsize(const viewgeometry& g, int cellwidth, int cellheight, int& width, int& height);
// The size of the target as drawn on the area, after the adjustment.
void viewdrawnsize(const viewgeometry& g, int cellwidth, int cellheight, int& width, int& height);
// Where the drawn target lies on the area: the offset in the top-left view, else (0, 0).
void viewdrawnorigin(const viewgeometry& g, int& x, int& y);

// Fills out (24-bit, kept at its size) with the area's pixels from (originx, originy) on: the
// drawn target where it lies, the background around it. False when out is not 24-bit.
bool renderview(tvirtualbitmapanimated& picture, const viewgeometry& g, plat::bitmap& out, int originx = 0,
                int originy = 0);
// The drawn target alone, as the snapshot puts it on the clipboard.
bool rendertarget(tvirtualbitmapanimated& picture, const viewgeometry& g, plat::bitmap& out);

} // namespace tolvex
