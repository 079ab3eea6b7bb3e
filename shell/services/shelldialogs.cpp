// The shell's dialogs that other parts open by name. The report page does not exist yet: it
// only keeps what it was given.
#include "core/services/shellservices.h"

#include "core/services/getters.h"
#include "net/tools/tools.h"

namespace tolvex {

bool tmisc::printobject(tobjectex* anchor, tobjectex* object) {
    ttools* tools = gettools();
    return tools != nullptr && tools->printdialog(anchor, object);
}

bool tmisc::printobject(tobjectex* anchor, plat::bitmap* picture) {
    ttools* tools = gettools();
    return tools != nullptr && tools->printdialog(anchor, picture);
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
