// Error and information messages as the toolkit offers them. The messages open the framework's
// dialog; while the program is closing, or before the UI font map exists, they fall back to the
// platform's message box (errorbox and infobox, core/diag/messages.h).
#pragma once

#include <string>

namespace tolvex {

// The error dialog ("Error!", OK pressing itself after 60 seconds). true when accepted, with
// the system box, and after any failure.
bool showerror(const std::string& text);
// The same titled "Information".
bool showinfo(const std::string& text);
// showinfo with every failure caught.
bool showinfoguarded(const std::string& text);

} // namespace tolvex
