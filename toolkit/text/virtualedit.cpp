/*
 * Stores the text of two single-line boxes. Every text passes through the same reduction to one
 * line of limited length before it is compared with the held one, so an input that reduces to the
 * current text counts as no change. The setters notify, while the constructor of the password box
 * stores quietly.
 */
#include "toolkit/text/virtualedit.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"

namespace tolvex {

namespace {

// The first non-empty line, cut to the length.
std::string singleline(const std::string& text, int maximum) {
    // The first character has position 1 here, not 0.
    return copy(firstnonemptyline(text), 1, maximum);
}

} // namespace

tvirtualedit::tvirtualedit(tvirtualform* owner) : tvirtualbasetext(owner) {}

void tvirtualedit::settext(const std::string& text) {
    store(text, true);
}

bool tvirtualedit::store(const std::string& text, bool notify) {
    try {
        std::string value = singleline(text, effectivemaxlength());
        if (value == text_) return false;
        text_ = std::move(value);
        if (notify) textchanged();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

tvirtualpassword::tvirtualpassword(tvirtualform* owner) : tvirtualbasetext(owner) {
    operations = 0x00F0;
    store("", '#', false);
}

void tvirtualpassword::settext(const std::string& text) {
    store(text, mask_, true);
}

void tvirtualpassword::setmaskchar(char c) {
    store(text_, c, true);
}

bool tvirtualpassword::store(const std::string& text, char mask, bool notify) {
    try {
        std::string value = singleline(text, effectivemaxlength());
        // A new mask alone counts as a change, since it alters what is shown while the text stays
        // the same.
        if (value == text_ && mask == mask_) return false;
        text_ = std::move(value);
        mask_ = mask;
        if (notify) textchanged();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
