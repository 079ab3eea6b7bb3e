// Copies with a key colour, masked and alpha overlays, wrap-around shifts and softening.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"

namespace tolvex {

// The destination is sized to the source; source pixels land where the destination holds the
// key (or, inverted, where it does not); the colour to replace is written as the replacement.
bool copywherecolor(plat::bitmap* destination, plat::bitmap* source, bool invert, color replacement, color toreplace,
                    color destinationkey);
// Source rectangle inclusive; mode 1 mirrors it left to right.
void copyrect24(int x, int y, plat::rect sourcerect, plat::bitmap* destination, plat::bitmap* source, color key);
void copyrectmirror(int x, int y, int mirrormode, color key, plat::rect sourcerect, plat::bitmap* destination,
                    plat::bitmap* source);

bool drawtransparent(int x, int y, plat::bitmap* destination, plat::bitmap* source, color key);
bool drawmasked(int x, int y, color key, plat::bitmap* alphamask, plat::bitmap* sourcemask,
                plat::bitmap* destinationmask, plat::bitmap* source, plat::bitmap* destination);
bool drawmaskedvalues(int x, int y, int sourcemaskvalue, int destinationmaskvalue, color key, plat::bitmap* alphamask,
                      plat::bitmap* sourcemask, plat::bitmap* destinationmask, plat::bitmap* source,
                      plat::bitmap* destination);
// Draws the source at (x, y). The source and destination masks are enlarged to their bitmaps'
// sizes when smaller; the alpha mask counts only when it covers the source. The clip rectangle
// includes its edges.
bool overlaybitmap(int x, int y, int sourcemaskvalue, int destinationmaskvalue, color key, plat::bitmap* alphamask,
                   plat::bitmap* sourcemask, plat::bitmap* destinationmask, plat::bitmap* source,
                   plat::bitmap* destination, bool clip, plat::rect cliprect);

// Moves the content right by dx and down by dy, wrapping around.
bool rollbitmap(int dx, int dy, plat::bitmap* b);
// Averages each pixel with its four neighbours in place; power 0..100 (negative: 100).
bool smoothbitmap(plat::bitmap* b, int power, color key, bool invert);

} // namespace tolvex
