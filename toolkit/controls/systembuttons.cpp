/*
 * Gives buttons and links a numeric kind that decides their caption and what a click does. Setting
 * the kind fills in the caption, and on buttons the glyph and hint as well. A click first runs the
 * base control's click and then looks the kind up in one table of routines shared by the whole
 * program. Replacing an entry in that table therefore affects controls that already exist.
 */
#include "toolkit/controls/systembuttons.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/settings/storage.h"
#include "core/timers/timerservice.h"

namespace tolvex {

namespace {

constexpr const char* applyglyph =
    "T2D00K00)3000fOrPl()~000000000000000000GL10GgQ0Ggg6GgggHgggQPLLbbMLbMgLbQfQbgHgcg1agg10fg10GL100000000000000#";
constexpr const char* defaultsglyph =
    "T2D00K00)3000fOrPl()~000000000000000000GL10GgQ0Ggg6GgcgHgMfQfMLgbMLbMMLLPfgggHggg1agg10fg10GL100000000000000#";
constexpr const char* exitglyph =
    "T2B00K00))))0yF0)300~LLLLLLLLLLLLLLLLLLfLLfgLbQgLgLgfMLgQLLgLLfgLbQgLgLgfMLgQLLQLLLLLLLLLLLLLLL#";

tsystemactions defaultactions() {
    tsystemactions a;
    a.apply = [] {
        // The store is fetched when the action runs, not when the table is built, so the table can
        // be made before there is a store; without one the action does nothing.
        if (tvirtualstorage* s = getstorage()) s->changed();
    };
    a.defaults = [] {
        if (tvirtualstorage* s = getstorage()) s->restoreall(true);
    };
    a.defaultappearance = [] {
        if (tvirtualstorage* s = getstorage()) s->restoredefaults(true, false);
    };
    a.exit = [] { quitprogram(); };
    return a;
}

} // namespace

tsystemactions& systemactions() {
    // Built on first use and returned by reference, so a routine put in its place stays until
    // resetsystemactions() assigns all four again.
    static tsystemactions actions = defaultactions();
    return actions;
}

void resetsystemactions() {
    systemactions() = defaultactions();
}

std::string systembuttoncaption(int kind) {
    switch (kind) {
    case systemapply:
        return captiontext("Apply");
    case systemdefaults:
        return captiontext("Defaults");
    case systemdefaultappearance:
        return captiontext("Default Appearance");
    case systemexit:
        return captiontext("Exit");
    default:
        return "";
    }
}

void systembuttonaction(int kind) {
    try {
        const tsystemactions& a = systemactions();
        const std::function<void()>* routine = kind == systemapply               ? &a.apply
                                               : kind == systemdefaults          ? &a.defaults
                                               : kind == systemdefaultappearance ? &a.defaultappearance
                                               : kind == systemexit              ? &a.exit
                                                                                 : nullptr;
        // An unknown kind leaves the pointer null, and an empty std::function would throw when
        // called, so both are skipped. Exceptions from a routine end here and do not reach the
        // click.
        if (routine != nullptr && *routine) (*routine)();
    } catch (...) {
        swallowed();
    }
}

int systemkindof(const std::string& keyword) {
    // Upper-casing makes the match ignore case. The count is the length of the whole keyword,
    // which is more than can remain, so the ending is not cut short.
    const std::string rest = uppercase(copy(keyword, 4, static_cast<int>(keyword.size())));
    if (rest == "APPLY") return systemapply;
    if (rest == "DEFAULTS") return systemdefaults;
    if (rest == "DEFAULTAPPEARANCE") return systemdefaultappearance;
    return systemexit;
}

tvirtualsystembutton::tvirtualsystembutton(tvirtualform* owner) : tvirtualbutton(owner) {}

void tvirtualsystembutton::setkind(int value) {
    // A new button has kind 0, so any kind from 1 to 4 gets past this check and sets the button
    // up.
    if (value == kind) return;
    kind = static_cast<uint8_t>(value);
    setcaption(systembuttoncaption(kind));
    switch (kind) {
    case systemapply:
        setglyph(applyglyph);
        hinttext = "Implement all changes";
        break;
    case systemdefaults:
        setglyph(defaultsglyph);
        hinttext = "Restore Program defaults";
        break;
    case systemdefaultappearance:
        setglyph(defaultsglyph);
        hinttext = "Restore default appearance settings";
        break;
    case systemexit:
        setglyph(exitglyph);
        hinttext = "Shutdown program";
        break;
    default:
        break;
    }
}

void tvirtualsystembutton::click() {
    tvirtualbutton::click();
    // Tested after the base click, because its handlers may have disabled the control or begun its
    // destruction.
    if (!dying && isenabled()) systembuttonaction(kind);
}

tvirtualsystemlink::tvirtualsystemlink(tvirtualform* owner) : tvirtuallink(owner) {}

void tvirtualsystemlink::setkind(int value) {
    if (value == kind) return;
    kind = static_cast<uint8_t>(value);
    // A link takes just the caption from its kind; it sets no glyph or hint.
    setcaption(systembuttoncaption(kind));
}

void tvirtualsystemlink::click() {
    tvirtuallink::click();
    if (!dying && isenabled()) systembuttonaction(kind);
}

} // namespace tolvex
