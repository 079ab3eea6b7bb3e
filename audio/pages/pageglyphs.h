// Small pieces the audio pages share: their two-cell glyphs and captions set only on change.
#pragma once

#include <string>

namespace tolvex {

class tvirtualcontrol;

// A built-in icon as two cells that alternate every 750 ms.
std::string blinkingicon(const char* icon);
// Sets the caption only when it differs, so an unchanged label is not repainted.
void setcaptionifchanged(tvirtualcontrol* control, const std::string& text);

} // namespace tolvex
