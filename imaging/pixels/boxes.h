// Boxes, margins and inverted text drawn on a canvas. Rectangles here leave out their right and
// bottom edges, as the canvas does.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"

#include <string>

namespace tolvex {

// Fills a client area of the size around a picture drawn at (left, top); clnone takes the
// canvas's brush colour. The toolkit's form of it takes the control (toolkit/controls/virtualpaint.h).
void fillaroundimage(plat::canvas* canvas, int clientwidth, int clientheight, color c, int top, int left,
                     const plat::bitmap* picture);
// Style 0: a filled rectangle and a one-pixel frame; style 1: a rounded box (10 x 13 corners).
// clnone leaves out the fill or the frame.
void drawbox(plat::canvas* canvas, plat::rect r, int style, color fill, color frame);
void drawnestedboxes(plat::canvas* canvas, plat::rect r, int count, int style, color fill, color frame);
plat::rect growrect(plat::rect r, int margin);
// Draws the text in white over a black box of width x height, combined with the canvas by
// inversion; the canvas keeps the inverting copy mode.
void xortext(plat::canvas* canvas, int x, int y, int width, int height, const std::string& text);

} // namespace tolvex
