// Colour mixing, inversion and vertical gradients.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

#include <string>

namespace tolvex {

// pct percent of the way from a to b (0..100), keeping b's top byte.
color mixcolor(color a, color b, int pct);
bool invertbitmap(plat::bitmap* b, std::string& error);
// Rows run from the top colour (white for clnone) to the bottom colour (grey for clnone). A
// positive limit paints only the top limit percent, a negative one only the bottom -limit percent.
bool paintgradient(plat::bitmap* target, color top, color bottom, int limit, std::string& error);
// On a canvas: rows 0 to the clip rectangle's bottom, each a line in the pen colour (which
// stays changed).
bool paintgradient(plat::canvas* target, color top, color bottom, int limit, std::string& error);
// The base colour lightened toward white at the top and darkened toward black at the bottom.
bool paintcolorgradient(plat::bitmap* target, color base, int lightpct, int darkpct, bool swap, std::string& error);
bool paintcolorgradient(plat::canvas* target, color base, int lightpct, int darkpct, bool swap, std::string& error);

namespace gradient {
// Colour of row g of rows 0..e, or clnone when the limit leaves the row out; stop is set when
// no later row can be painted either.
color rowcolor(int g, int e, color top, color bottom, int limit, bool& stop);
void resolve(color& top, color& bottom);
void colorends(color base, int lightpct, int darkpct, bool swap, color& top, color& bottom);
} // namespace gradient

} // namespace tolvex
