// The shell's dialogs that other parts open by name: the print window through the tools service.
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

} // namespace tolvex
