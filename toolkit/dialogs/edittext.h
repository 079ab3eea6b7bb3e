// The framework's text editor window: a multi-line text in a sizeable stay-on-top window with
// "Cancel" and "Ok". Size preset 0 is 350 x 250, 1 is 550 x 400, any other keeps the form's
// size. The text takes the edit only when closed with Ok.
#pragma once

#include <string>

namespace tolvex {

bool edittextdialog(const std::string& title, const std::string& label, std::string& text, bool wrap, int preset);
// Without title and label.
bool edittext(std::string& text, bool wrap, int preset);

} // namespace tolvex
