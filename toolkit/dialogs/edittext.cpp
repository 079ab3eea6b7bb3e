#include "toolkit/dialogs/edittext.h"

namespace tolvex {

bool edittextdialog(const std::string&, tobjectex*, std::string&, uint8_t, bool) {
    return false;
}

} // namespace tolvex
