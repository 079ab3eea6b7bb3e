// The shell's dialogs that other parts open by name. Neither the print window nor the report
// page exists yet: each answers that nothing was done.
#include "core/services/shellservices.h"

namespace tolvex {

bool tmisc::printobject(tobjectex*, tobjectex*) {
    return false;
}

bool tmisc::printobject(tobjectex*, plat::bitmap*) {
    return false;
}

void tmisc::showreport(tobjectex*, const std::string& title, const std::string& text) {
    reporttitle = title;
    reporttext = text;
}

} // namespace tolvex
