// Error and information messages, the desktop work area and the screen as the toolkit offers
// them. The messages open the framework's dialog; while the program is closing, or before the
// UI font map exists, they fall back to the platform's message box.
#pragma once

#include "core/general/generalroutines.h"

#include <string>

namespace tolvex {

// The error dialog ("Error!", OK pressing itself after 60 seconds). true when accepted, with
// the system box, and after any failure.
bool showerror(const std::string& text);
// The same titled "Information".
bool showinfo(const std::string& text);
// showinfo with every failure caught.
bool showinfoguarded(const std::string& text);
// The platform's message box at once, titled "Error!" or "Information".
void errorbox(const std::string& text);
void infobox(const std::string& text);
// The part of the screen that panels leave free.
trect getworkarea();
// The whole primary screen: (0, 0, screen width, screen height).
trect getscreenrect();

} // namespace tolvex
