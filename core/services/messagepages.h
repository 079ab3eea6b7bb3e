// Error messages as page windows, for the layers below the shell (the shell service shows them).
// With no display the text goes to standard error.
#pragma once

#include <string>

namespace tolvex {

class tobjectex;

// The error page with the message markup at the anchor (none: centred); false unless a command
// link closed it accepted.
bool showerrorpage(tobjectex* anchor, const std::string& markup, bool wordwrap);
// Without an anchor, word wrap on.
bool showerrorpage(const std::string& markup);

} // namespace tolvex
