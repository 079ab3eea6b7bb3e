// The framework's text edit dialog: a multi-line text in a sizeable stay-on-top window with
// "Cancel" and "Ok". The dialog windows are not built yet: the text is left as it is and the
// answer is false, as if cancelled.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

class tobjectex;

bool edittextdialog(const std::string& label, tobjectex* anchor, std::string& text, uint8_t sizepreset, bool wordwrap);

} // namespace tolvex
