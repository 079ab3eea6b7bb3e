// Text drawn without smoothed edges, and multi-line text drawn as stacked layers graded from a
// shadow colour to a front colour for a three-dimensional look. A bitmap has no font of its
// own here, so the font to draw with is passed along.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"

#include <string>

namespace tolvex {

// Lines are separated by CR LF. Each layer moves by the directions times step; measure only
// answers the size the drawing would need in outwidth and outheight and draws nothing.
bool drawtext3dex(plat::bitmap* b, const std::string& text, color front, color shadow, int depth, int left, int top,
                  int hdir, int vdir, int step, int& outwidth, int& outheight, bool measureonly, bool clear,
                  bool centre, bool soften, std::string& error, const plat::font& font = {});
bool drawtext3d(plat::bitmap* b, const std::string& text, color front, color shadow, int depth, int left, int top,
                int hdir, int vdir, std::string& error, const plat::font& font = {});
// The style is the depth (0..1,024), both directions 1: colour in front, accent as the shadow.
bool drawtext3d(plat::bitmap* b, const std::string& text, color c, color accent, int style, int x, int y,
                const plat::font& font = {});
// Every pixel the font's glyphs touch takes the font colour; no edge pixel is blended.
bool drawtextcrisp(plat::bitmap* b, int left, int top, const std::string& text, const plat::font& font = {});

} // namespace tolvex
