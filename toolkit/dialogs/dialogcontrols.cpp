/*
 * Passes text and choices between dialogs and controls they know only by the base type. Each
 * function finds the real kind with dynamic_cast, so a null or unsuitable control is no error:
 * setters do nothing and getters give an empty text or null. Exceptions from setting or reading
 * are swallowed here.
 */
#include "toolkit/dialogs/dialogcontrols.h"

#include "core/diag/swallowed.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/text/virtualbasetext.h"
#include "toolkit/text/virtualdroplist.h"
#include "toolkit/text/virtualedit.h"

namespace tolvex {

void setcontroltext(tvirtualcontrol* control, const std::string& text) {
    try {
        if (auto* box = dynamic_cast<tvirtualbasetext*>(control))
            box->settext(text);
        else if (auto* drop = dynamic_cast<tvirtualdroplist*>(control))
            drop->settext(text);
    } catch (...) {
        swallowed();
    }
}

std::string controltext(tvirtualcontrol* control) {
    try {
        if (auto* box = dynamic_cast<tvirtualbasetext*>(control)) return box->gettext();
        if (auto* drop = dynamic_cast<tvirtualdroplist*>(control)) return drop->gettext();
    } catch (...) {
        swallowed();
    }
    // Reached for a control of another kind and after an exception, so an empty result does not
    // prove that the field was empty.
    return {};
}

tvirtualedit* asedit(tvirtualcontrol* control) {
    return dynamic_cast<tvirtualedit*>(control);
}

void setdroplist(tvirtualcontrol* control, const std::string& text, const std::string& choices,
                 const std::string& rowicon) {
    auto* drop = dynamic_cast<tvirtualdroplist*>(control);
    if (drop == nullptr) return;
    try {
        // The choices go in before the text, so the text is set last and stands as the final
        // value.
        drop->setitems(itemslines(choices));
        drop->settext(text);
        drop->rowicontext = rowicon;
    } catch (...) {
        swallowed();
    }
}

void setdropliststatic(tvirtualcontrol* control, int index, const std::string& choices) {
    auto* drop = dynamic_cast<tvirtualdropliststatic*>(control);
    if (drop == nullptr) return;
    try {
        drop->setitems(itemslines(choices));
        // The index counts in the new choices, so it must follow setitems.
        drop->setitemindex(index);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
