// The shell's dialogs that other parts open by name. Neither the print window nor the report
// page exists yet: each answers that nothing was done.
#include "core/services/shellservices.h"

#include "core/services/getters.h"
#include "net/services/netservices.h"

namespace tolvex {

bool tmisc::printobject(tobjectex*, tobjectex*) {
    return false;
}

bool tmisc::printobject(tobjectex*, plat::bitmap*) {
    return false;
}

bool tmisc::printtext(tobjectex* anchor, const std::string& text) {
    ttools* tools = gettools();
    return tools != nullptr && tools->printtext(anchor, text);
}

void tmisc::showreport(tobjectex*, const std::string& title, const std::string& text) {
    reporttitle = title;
    reporttext = text;
}

} // namespace tolvex
