// Filling bitmaps and masks with a colour. Rectangles here include their right and bottom edges.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"

#include <string>

namespace tolvex {

// Clipped to the bitmap, reversed edges swapped; false for clnone or an invalid bitmap.
bool fillrect24(plat::bitmap* b, plat::rect r, color c);
bool fillbitmap(plat::bitmap* b, color c, const std::string& fillstyle = "", int stylevalue = 0);
// Fills where the mask byte equals the mask value; a mask smaller than the target is not used.
bool fillmasked(plat::bitmap* b, plat::bitmap* mask, const std::string& fillstyle, int stylevalue, color c,
                int maskvalue);
bool fillmasked8(plat::bitmap* b, plat::bitmap* mask, color c, int maskvalue);
bool fillthroughmask(plat::bitmap* b, plat::bitmap* mask, const std::string& fillstyle, color c);
bool fillthroughmaskvalue(plat::bitmap* b, plat::bitmap* mask, const std::string& fillstyle, color c, int maskvalue);
// mask: 0 where the pixel is the key colour, 255 elsewhere (all 255 for clnone).
bool maskfromcolor(plat::bitmap* b, plat::bitmap* mask, color key);

} // namespace tolvex
