// The shell's dialogs that other parts open by name. Neither the set-time dialog nor the print
// window exists yet: each answers that nothing was done.
#include "shell/services/shellservices.h"

namespace tolvex {

bool tmisc::settimedialog(tobjectex*, uint8_t) {
    return false;
}

bool tmisc::printobject(tobjectex*, tobjectex*) {
    return false;
}

bool tmisc::printobject(tobjectex*, plat::bitmap*) {
    return false;
}

} // namespace tolvex
