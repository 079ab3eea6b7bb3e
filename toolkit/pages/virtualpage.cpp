#include "toolkit/pages/virtualpage.h"

#include "core/diag/swallowed.h"

namespace tolvex {

tvirtualpanel::tvirtualpanel(tvirtualform* owner) : tvirtualcontrol(owner) {
    interaction = 0;
    cursorkind = 0;
}

tvirtualpage::tvirtualpage(tvirtualform* owner) : tvirtualpanel(owner) {}

tvirtualpage::~tvirtualpage() {
    try {
        teardown();
        freechildren();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
