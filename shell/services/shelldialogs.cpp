// The shell's dialogs that other parts open by name. The print window does not exist yet: it
// answers that nothing was done.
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

} // namespace tolvex
