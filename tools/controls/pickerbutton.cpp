/*
 * Holds one text value and carries it between the button and its settings slot, writing in phase 1
 * and reading in phase 2.
 */
#include "tools/controls/pickerbutton.h"

#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"

namespace tolvex {

tpickerbutton::tpickerbutton(tvirtualform* owner, const std::string& placeholdertext, const std::string& hint,
                             const std::string& glyph)
    : tvirtualbutton(owner), placeholder(placeholdertext) {
    try {
        hinttext = hint;
        cursorkind = 1; // the link cursor
        setglyph(glyph);
    } catch (...) {
        swallowed();
    }
}

bool tpickerbutton::setvalue(const std::string& text) {
    if (text == value_) return false;
    value_ = text;
    // A captionchangeeffect of 1 asks for a new layout, as the caption's length may differ;
    // otherwise a repaint is enough.
    if (captionchangeeffect == 1)
        relayout(true);
    else
        invalidate();
    return true;
}

void tpickerbutton::settingsnotify(int phase) {
    try {
        if (sysptr < 0) return;
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr) return;
        if (phase == 1) {
            storage->settext(sysptr, storedform(value_));
        } else if (phase == 2) {
            // Converted before the comparison, so a slot that differs only in form causes no
            // update. setvalue is virtual, so an override also sees values loaded from the
            // settings.
            const std::string stored = storedform(storage->gettext(sysptr));
            if (stored != value_) setvalue(stored);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
