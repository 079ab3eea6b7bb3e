// The caption painter shared by the controls: a caption on one line, split into tab columns
// with their alignments, "&" underlining the accelerator letter.
#pragma once

#include <string>

#include "platform/gfx/canvas.h"

namespace tolvex {

class tdraws;
class tvirtualcontrol;

// Draws the caption centred vertically in the control's client area from x offset on.
void paintcaptionrow(tdraws* service, tvirtualcontrol* control, plat::canvas* canvas, int xoffset,
                     const std::string& caption);

// The text as the canvas's font fits it into width pixels: whole, or cut with "..." after the
// longest start that fits with it (never inside a UTF-8 character); empty when not even that fits.
std::string fitwithellipsis(plat::canvas& canvas, const std::string& text, int width);

} // namespace tolvex
