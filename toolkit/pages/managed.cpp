/*
 * Turns a page's definition text into line-feed form, parses it into an object the page owns, and
 * on destruction tears the page down before releasing that object.
 */
#include "toolkit/pages/managed.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "toolkit/errorbox.h"

namespace tolvex {

tmanaged::tmanaged(tvirtualform* owner, const std::string& definitiontext, int slot) : tvirtualpage(owner) {
    border = 0;
    height = 250;
    sysptr = slot;
    try {
        if (slot < 0) showerror(captiontext("Index out of range"));
        std::string text = definitiontext;
        if (!text.empty() && text[0] != '\n') {
            // The separator is copied because the loop overwrites text[0] first. With ";a=1;b=2"
            // both semicolons become line feeds, leaving an empty first line.
            const char separator = text[0];
            for (char& c : text)
                if (c == separator) c = '\n';
        }
        definition = std::make_unique<tdynamictext>();
        definition->vars().reportmisses = true;
        definition->vars().title = classname();
        definition->readtext(text, true);
    } catch (...) {
        swallowed();
    }
}

tmanaged::~tmanaged() {
    try {
        teardown();
        freedefinition();
    } catch (...) {
        swallowed();
    }
}

void tmanaged::freedefinition() {
    definition.reset();
}

} // namespace tolvex
