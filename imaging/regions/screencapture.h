// Screen capture into bitmaps and the colours of single screen pixels.
#pragma once

#include "platform/gfx/bitmap.h"

namespace tolvex {

// Copies the source rectangle of the screen into the destination rectangle of the bitmap,
// stretched when the sizes differ; the bitmap becomes 24-bit of the destination's size.
// Negative left and top values count as 0, a negative width or height as the screen's.
bool capturescreen(int destleft, int desttop, int destwidth, int destheight, int sourceleft, int sourcetop,
                   int sourcewidth, int sourceheight, plat::bitmap* b);
// The whole screen at its size.
bool capturewholescreen(plat::bitmap* b);
// Fills a 24-bit bitmap with the screen area of its size centred on the mouse cursor; parts
// off the screen stay white.
bool captureatcursor(plat::bitmap* b);
// 0 on failure and off the screen.
plat::color screenpixel(int x, int y);
plat::color cursorpixel();

} // namespace tolvex
