/*
 * Sets up plain panels and pages, frees a page's children along with it, and makes the page's own
 * tab set when tabs is first called.
 */
#include "toolkit/pages/virtualpage.h"

#include "core/diag/swallowed.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualpages.h"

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

tvirtualpages* tvirtualpage::tabs() {
    if (tabset != nullptr || form == nullptr || dying) return tabset;
    try {
        tvirtualpages* set = tvirtualcontrol::create<tvirtualpages>(form);
        if (set == nullptr) return nullptr;
        clientpage()->embed(set);
        set->barinset = 0;
        set->uselinktabs();
        // Stored last, so an exception during the setup leaves tabset null and the next call tries
        // again.
        tabset = set;
    } catch (...) {
        swallowed();
    }
    return tabset;
}

} // namespace tolvex
