/*
 * Shows an error text in the platform's message box under a fixed title.
 */
#include "toolkit/dialogs/messages.h"

#include "platform/win/win.h"

namespace tolvex {

void showerror(const std::string& text) {
    plat::win::messagebox("Error!", text);
}

} // namespace tolvex
