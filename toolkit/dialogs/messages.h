// The message routines through which every failure reaches the user.
#pragma once

#include <string>

namespace tolvex {

// Shows an error (title "Error!"). Until the dialog windows exist this is the plain
// message box of the platform.
void showerror(const std::string& text);

} // namespace tolvex
