/*
 * Forwards edittext to edittextdialog with an empty title and label, passing its result back.
 */
#include "toolkit/dialogs/edittext.h"

namespace tolvex {

bool edittextdialog(const std::string&, const std::string&, std::string&, bool, int) {
    return false;
}

bool edittext(std::string& text, bool wrap, int preset) {
    return edittextdialog("", "", text, wrap, preset);
}

} // namespace tolvex
