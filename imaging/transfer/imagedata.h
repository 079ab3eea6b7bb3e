// Small routines on pictures and image data for icons and text pictures: previews, fitting a
// picture to a size, colour replacement and two-frame blink icons.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "imaging/transfer/imagetransfer.h"
#include "platform/gfx/bitmap.h"

#include <string>

namespace tolvex {

// The top-left part of the source, cut (not scaled) to the limits, as text-picture text;
// empty on failure.
void teppreview(timagesource source, int maxwidth, int maxheight, std::string& text);
// Brings the bitmap to the size: mode 1 stretches it over all of it, mode 0 scales it to fit,
// centred on its key colour (the top-left pixel); other modes keep the size. Only the first
// frame is kept, and a filter list, when given, is applied first.
bool fitimage(plat::bitmap* b, const std::string& filters, int width, int height, int mode, std::string& error);
// The image scaled to fit, centred on its key colour, as text-picture data; empty on failure.
void tepthumbnail(const std::string& data, const std::string& filters, int width, int height, std::string& out);
// The image with the colour at (x, y) replaced everywhere, in its own format; the input on
// failure or for clnone.
void swapimagecolor(const std::string& data, int x, int y, color newcolor, std::string& out);
// The picture followed by an empty frame of its key colour, as "ANM:" text-picture data;
// the input on failure.
void makeblinkicon(const std::string& data, int delay, std::string& out);
// Every pixel of the old colour becomes the new one (system colours resolved first).
bool replacecolor(plat::bitmap* b, color oldcolor, color newcolor, std::string& error);

} // namespace tolvex
