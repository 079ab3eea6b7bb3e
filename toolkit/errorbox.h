// Error boxes, the desktop work area and the screen as the toolkit offers them. Until the toolkit's own
// dialog and screen objects exist they stand on the platform's message box and work area.
#pragma once

#include "core/general/generalroutines.h"

#include <string>

namespace tolvex {

// Shows an error text to the user and waits until it is dismissed.
void showerror(const std::string& text);
// Shows a notice under the title "Information" and waits until it is dismissed.
void infobox(const std::string& text);
// The part of the screen that panels leave free.
trect getworkarea();
// The whole primary screen: (0, 0, screen width, screen height).
trect getscreenrect();

} // namespace tolvex
