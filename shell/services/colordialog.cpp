#include "shell/services/colordialog.h"

namespace tolvex {

// The picker window is not part of the program yet: nothing is chosen.
bool colordialog(tvirtualcolor*, tcolor&) {
    return false;
}

} // namespace tolvex
