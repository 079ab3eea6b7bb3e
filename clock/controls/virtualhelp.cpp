#include "clock/controls/virtualhelp.h"

namespace tolvex {

tvirtualhelp::tvirtualhelp(tvirtualform* owner) : tvirtualpanel(owner) {
    heightmode = 3;
}

void tvirtualhelp::settext(const std::string& text) {
    setcaption(text);
}

} // namespace tolvex
