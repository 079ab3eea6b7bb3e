/*
 * Opens the texture window on a click, keeps the chosen name with its path characters replaced,
 * and reports the pick through onpicked after the base click has run.
 */
#include "tools/controls/virtualtexture.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "toolkit/icons/builtinicons.h"

namespace tolvex {

tvirtualtexture::tvirtualtexture(tvirtualform* owner)
    : tpickerbutton(owner, captiontext("(none)"), "Click to show texture window", builtinicon("*pix*")) {}

// Replaces one character by one, so the length stays: "a/b:c" becomes "a-b-c".
std::string tvirtualtexture::cleanname(const std::string& name) {
    std::string clean = name;
    for (char& c : clean)
        if (c == '/' || c == '\\' || c == ':' || c == '*') c = '-';
    return clean;
}

bool tvirtualtexture::setvalue(const std::string& text) {
    // changed() runs only when the base setter returns true.
    if (!tpickerbutton::setvalue(text)) return false;
    changed();
    return true;
}

void tvirtualtexture::click() {
    try {
        bool picked = false;
        if (isenabled()) {
            std::string name = value();
            tmisc* misc = getmisc();
            if (misc != nullptr && misc->texturedialog(this, name)) {
                settexture(cleanname(name));
                picked = true;
            }
        }
        tpickerbutton::click();
        // Comes last, and is skipped once the control is marked as dying.
        if (picked && !dying) onpicked(this);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
