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

} // namespace tolvex
