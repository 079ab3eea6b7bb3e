// Scale, mirror, flip, rotate, crop and tile: the geometry behind the named filters and the
// image services' callers. Rectangles here are inclusive on every side.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

#include <climits>
#include <string>

namespace tolvex {

struct tpixelrect {
    int left = 0, top = 0, right = 0, bottom = 0; // all inclusive
    bool operator==(const tpixelrect&) const = default;
};
constexpr tpixelrect wholebitmap{0, 0, INT_MAX, INT_MAX};

// Clamps the rectangle into the bitmap; unchanged when the bitmap is empty.
void cliprect(plat::bitmap* b, tpixelrect r, tpixelrect& out);

bool scalebitmap(plat::bitmap* b, int horizontal, int vertical, std::string& error);
bool mirrorrect(plat::bitmap* b, tpixelrect r, std::string& error);
bool mirrorbitmap(plat::bitmap* b, std::string& error);
bool fliprect(plat::bitmap* b, tpixelrect r, std::string& error);
bool flipbitmap(plat::bitmap* b, std::string& error);
// Direction 0 turns clockwise, 1 anticlockwise.
bool rotatebitmap90(plat::bitmap* b, int direction, std::string& error);
bool rotatebitmap(plat::bitmap* b, int angle, std::string& error);

// Copies the part of the bitmap inside r (inclusive, clamped) into the bitmap itself.
bool cropbitmap(plat::bitmap* b, tpixelrect r);

// Cuts the borders of one colour away; the top edge keeps up to topmargin border rows. The
// rectangle that was kept, in the bitmap's coordinates before the cut, goes to kept.
bool autocrop(plat::bitmap* b, color border, int topmargin, bool keeptopleft, std::string& error);
bool autocrop(plat::bitmap* b, color border, int topmargin, bool keeptopleft, std::string& error, tpixelrect& kept);
// Crops by each corner's colour in turn (TL, TR, BR, BL); passes of 0 or less: until nothing
// changes. kept is the part of the original picture that remains.
bool autocropcorners(plat::bitmap* b, int passes, int topmargin, bool keeptopleft, std::string& error);
bool autocropcorners(plat::bitmap* b, int passes, int topmargin, bool keeptopleft, std::string& error,
                     tpixelrect& kept);
bool autocropall(plat::bitmap* b, int passes, std::string& error);
bool autocropall(plat::bitmap* b, int passes, std::string& error, tpixelrect& kept);

// Repeats the source over the rectangle of the target, skipping source pixels of the key.
bool tilebitmap(tpixelrect r, plat::bitmap* target, plat::bitmap* source, color key, std::string& error);

} // namespace tolvex
