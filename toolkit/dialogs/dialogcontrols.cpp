#include "toolkit/dialogs/dialogcontrols.h"

#include "core/diag/swallowed.h"
#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

void setcontroltext(tvirtualcontrol*, const std::string&) {}

std::string controltext(tvirtualcontrol*) {
    return {};
}

tvirtualedit* asedit(tvirtualcontrol*) {
    return nullptr;
}

void setdroplist(tvirtualcontrol*, const std::string&, const std::string&, const std::string&) {}

void setdropliststatic(tvirtualcontrol*, int, const std::string&) {}

} // namespace tolvex
