// Pixel geometry of rounded rectangles and ellipses, shared by regions and the canvas so that
// a window cut with a round-rect region and a round-rect painted on its canvas cover the very
// same pixels.
//
// The rule: the shape covers the box [left, right) x [top, bottom) (right and bottom exclusive,
// a reversed box is put the right way round). Each corner is a quarter of an ellipse that is ew
// pixels wide and eh high (each clamped to the box; 0 or less gives square corners). A pixel
// belongs to the shape when its centre lies inside or on that ellipse, so the corners are exact
// mirror images of each other. An ellipse is the round-rect whose corner ellipse is the box.
#pragma once

#include "platform/gfx/region.h"

#include <vector>

namespace plat {

// One row of pixels, x0 <= x < x1.
struct span {
    int y = 0, x0 = 0, x1 = 0;
    bool operator==(const span&) const = default;
};

// Coordinates beyond this are pulled in first, which keeps the arithmetic exact; no bitmap or
// screen comes near it.
constexpr int maxshapecoord = 1 << 24;

// The rows of the shape from top to bottom, one span for each row, none empty. Only the part
// inside clip is produced (rows and columns), so a huge shape costs only what is visible.
std::vector<span> roundrectspans(const rect& r, int ew, int eh, const rect* clip = nullptr);
std::vector<span> ellipsespans(const rect& r, const rect* clip = nullptr);
// The same shape as rectangles, one a row in the corners and one for all the rows between
// (rows alike are joined), top to bottom: what a region is made of.
std::vector<rect> roundrectpieces(const rect& r, int ew, int eh);

// The one-pixel outline of a shape given as one span per row (sorted by y, as the routines
// above answer): the pixels of the shape that have a neighbour above, below, left or right
// outside it; one or two spans a row, sorted by y then x. Frames drawn by the canvas with a
// one-pixel pen use this. When the shape was clipped, clip it one pixel larger than needed
// and drop the extra afterwards, so the clip edge itself does not read as outline.
std::vector<span> outlinespans(const std::vector<span>& shape);

} // namespace plat
