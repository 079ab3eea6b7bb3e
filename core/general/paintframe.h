// Gradient frames, rings and stripes painted into a bitmap from a short band description.
//
// The band text holds one band per line ("|" also ends a line; empty lines and lines
// beginning with "//" are skipped): share, start colour, end colour, separated by ",".
// The share is a percentage of the frame's depth, "d" (100) or "r" (what remains); a colour is
// "d" (the base colour), "s" and a percentage of the base colour (above 100 lightened towards
// white) or a decimal colour value.
#pragma once

#include "core/general/colors.h"

#include <string>

namespace plat {
class bitmap;
}

namespace tolvex {

struct tframeinfo {
    tcolor basecolor = 0; // a negative value counts as 0
    int size = 0;         // depth of the frame in pixels from the bitmap's edges
    std::string bands;
    int style = 0;    // 1 rectangles, 2 ellipses, other non-zero horizontal lines, 0 nothing
    std::string text; // carried along, not used by the painter
};

// A number that cannot be read ends the painting; what was drawn stays.
void paintframe(const tframeinfo& frame, plat::bitmap* bitmap);

} // namespace tolvex
