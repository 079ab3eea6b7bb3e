// Error boxes, the desktop work area and the screen as the toolkit offers them. Until the toolkit's own
// dialog and screen objects exist they stand on the platform's message box and work area.
#pragma once

#include "core/general/generalroutines.h"

#include <string>

namespace tolvex {

// Shows an error text to the user and waits until it is dismissed.
void showerror(const std::string& text);
// An information message, shown at most once at a time (a second one while the first is up
// is dropped); the message dialogs replace the platform box later.
void showinfoguarded(const std::string& text);
// The last text showinfoguarded was given (tests read it).
const std::string& lastinfotext();
// Shows a notice under the title "Information" and waits until it is dismissed.
void infobox(const std::string& text);
// The part of the screen that panels leave free.
trect getworkarea();
// The whole primary screen: (0, 0, screen width, screen height).
trect getscreenrect();

} // namespace tolvex
