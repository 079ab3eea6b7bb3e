// The edit commands of the lists: what each offers (the operations mask and the availability
// tests), the operations on the lines, the shared edit menu as a pop-up and the Ctrl shortcuts.
#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "platform/win/win.h"
#include "toolkit/dialogs/edittext.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/lists/virtualbaselist.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/editcommands.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

constexpr const char* taskfailed = "Task failed";
constexpr int printmarkersslot = 18;
const char* const tickpicture = "T1D00K00)3000000~0000000000G0O0O0O0O0OWPWp0(0u0m1010000000000#";

// Keeps pasted text from running into the line after it: "abc" becomes "abc" with a line break.
// Empty text stays empty, and text that already ends in a line feed isn't given a second one.
std::string withlinebreak(std::string text) {
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    return text;
}

} // namespace

// Availability.

bool tvirtualbaselist::canselectall() const {
    // Goes off once every line is selected, as there is nothing left to add.
    return (operations & opselectall) && multiselect && count > 0 && selcount() < count;
}
bool tvirtualbaselist::cancut() const {
    return (operations & opcut) && selcount() > 0 && !readonly;
}
bool tvirtualbaselist::cancopy() const {
    return (operations & opcopy) && selcount() > 0;
}
bool tvirtualbaselist::cancopyall() const {
    return (operations & opcopyall) && count > 0;
}
bool tvirtualbaselist::canpaste() const {
    // The clipboard is asked last, only when the mask and the readonly flag allow a paste.
    return (operations & oppaste) && !readonly && plat::win::hasclipboardtext();
}
bool tvirtualbaselist::candelete() const {
    return (operations & opdelete) && !readonly && selcount() > 0;
}
bool tvirtualbaselist::canupper() const {
    return (operations & opupper) && !readonly && selcount() > 0;
}
bool tvirtualbaselist::canlower() const {
    return (operations & oplower) && !readonly && selcount() > 0;
}
bool tvirtualbaselist::canedit() const {
    return (operations & opedit) && !readonly;
}
bool tvirtualbaselist::canshowmenu() const {
    // A menu still held in contextmenu_ blocks a second one for the same list.
    return contextmenu_ == nullptr && contextmenu;
}

// Texts around the selection.

std::string tvirtualbaselist::textbefore() {
    errortext = taskfailed;
    // With no selection the whole text counts as before and textafter gives nothing, so before +
    // after is still the complete text and a paste lands at the end.
    if (selcount() == 0) return gettext();
    std::string text;
    for (int i = 0; i < selstart() && i < count; ++i)
        text += itemtext(i) + "\r\n";
    return text;
}

std::string tvirtualbaselist::textselected() {
    errortext = taskfailed;
    return selcount() == 0 ? std::string() : selectedtext();
}

std::string tvirtualbaselist::textafter() {
    errortext = taskfailed;
    if (selcount() == 0) return {};
    std::string text;
    for (int i = selstart() + selcount(); i < count; ++i)
        text += itemtext(i) + "\r\n";
    return text;
}

// Removes the selected lines and returns where the cursor should go; the caller applies it with
// setitemindex. If a deletion throws, the position counted so far is returned.
int tvirtualbaselist::deleteselected() {
    int newcursor = cursor;
    try {
        // Taken once up front, because deleteitem lowers the count and can move the anchor and
        // with it the selection.
        const int first = selstart(), n = selcount();
        for (int line = first + n - 1; line >= first; --line) {
            deleteitem(line);
            if (newcursor > 0 && line <= newcursor) --newcursor;
        }
    } catch (...) {
        swallowed();
    }
    return newcursor;
}

// Operations.

bool tvirtualbaselist::cut() {
    // Stays set after a success as well, so errortext means something only when the result is
    // false.
    errortext = taskfailed;
    if (!cancopy()) return false;
    beginupdate();
    bool ok = false;
    try {
        // All three texts are read before any line goes, since deleting changes both the lines and
        // the selection.
        const std::string before = textbefore(), selected = textselected(), after = textafter();
        // The clipboard comes first: if it can't be filled, no line is removed.
        if (plat::win::setclipboardtext(selected)) {
            const int newcursor = deleteselected();
            settext(before + after);
            // With the range bits cleared, setitemindex moves the anchor along with the cursor, so
            // no old range is left selected.
            rangestate = 0;
            setitemindex(newcursor);
            ok = true;
        }
    } catch (...) {
        swallowed();
    }
    // Outside the try block, so the update lock taken above is released after an exception too.
    endupdate();
    return ok;
}

bool tvirtualbaselist::copy() {
    return copytoclipboard(errortext, [this] { return selectedtext(); });
}

bool tvirtualbaselist::copyall() {
    return copytoclipboard(errortext, [this] { return gettext(); });
}

bool tvirtualbaselist::paste() {
    errortext = taskfailed;
    std::string clip;
    if (!plat::win::getclipboardtext(clip)) return false;
    clip = withlinebreak(clip);
    beginupdate();
    bool ok = false;
    try {
        // The count decides the case. With lines A, B, C and X on the clipboard, no selection
        // gives A, B, C, X; B alone is kept and gives A, B, X, C; B and C together are replaced
        // and give A, X.
        const int n = selcount();
        const std::string before = textbefore(), selected = textselected(), after = textafter();
        if (n == 0) {
            settext(before + clip);
        } else if (n == 1) {
            settext(before + selected + clip + after);
        } else {
            const int newcursor = deleteselected();
            settext(before + clip + after);
            rangestate = 0;
            setitemindex(newcursor);
        }
        ok = true;
    } catch (...) {
        swallowed();
    }
    endupdate();
    return ok;
}

// Works like cut without the clipboard. It doesn't test readonly itself, so callers ask candelete
// first, as the Delete key in handleinput does.
bool tvirtualbaselist::deletelines() {
    errortext = taskfailed;
    beginupdate();
    bool ok = false;
    try {
        const std::string before = textbefore(), after = textafter();
        const int newcursor = deleteselected();
        settext(before + after);
        rangestate = 0;
        setitemindex(newcursor);
        ok = true;
    } catch (...) {
        swallowed();
    }
    endupdate();
    return ok;
}

bool tvirtualbaselist::casechange(bool toupper) {
    errortext = taskfailed;
    beginupdate();
    bool ok = false;
    try {
        const std::string before = textbefore(), selected = textselected(), after = textafter();
        // The number of lines is meant to stay the same, so unlike cut this leaves the cursor and
        // anchor alone.
        settext(before + (toupper ? upperascii(selected) : lowerascii(selected)) + after);
        ok = true;
    } catch (...) {
        swallowed();
    }
    endupdate();
    return ok;
}

bool tvirtualbaselist::upper() {
    return casechange(true);
}

bool tvirtualbaselist::lower() {
    return casechange(false);
}

bool tvirtualbaselist::edit() {
    errortext = taskfailed;
    try {
        std::string text = gettext();
        // The list is written only when the dialog returns true. A refused dialog still counts as
        // success here.
        if (edittextdialog("", "", text, false, editdialogsize)) settext(text);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualbaselist::selectall() {
    errortext = taskfailed;
    try {
        setstate(0, count - 1, true, rowheight, count, count - 1);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualbaselist::print() {
    errortext = taskfailed;
    tmisc* misc = getmisc();
    return misc != nullptr && misc->printobject(this, this);
}

bool tvirtualbaselist::toggleprintmarkers() {
    errortext = taskfailed;
    tvirtualstorage* storage = getstorage();
    if (storage == nullptr) return false;
    storage->setbool(printmarkersslot, storage->getbool(printmarkersslot) ? 0 : 1);
    storage->broadcast();
    return true;
}

// Each row ties a command code to its test and its operation. canrun and runcommand both work from
// this table, so the menu and the shortcuts follow the same tests. The print markers row has no
// test.
const editcommand<tvirtualbaselist> tvirtualbaselist::commands[] = {
    {editcut, &tvirtualbaselist::cancut, &tvirtualbaselist::cut},
    {editcopy, &tvirtualbaselist::cancopy, &tvirtualbaselist::copy},
    {editpaste, &tvirtualbaselist::canpaste, &tvirtualbaselist::paste},
    {editdelete, &tvirtualbaselist::candelete, &tvirtualbaselist::deletelines},
    {editupper, &tvirtualbaselist::canupper, &tvirtualbaselist::upper},
    {editlower, &tvirtualbaselist::canlower, &tvirtualbaselist::lower},
    {editedit, &tvirtualbaselist::canedit, &tvirtualbaselist::edit},
    {editselectall, &tvirtualbaselist::canselectall, &tvirtualbaselist::selectall},
    {editcopyall, &tvirtualbaselist::cancopyall, &tvirtualbaselist::copyall},
    {editprint, &tvirtualbaselist::canprint, &tvirtualbaselist::print},
    {editprintmarkers, nullptr, &tvirtualbaselist::toggleprintmarkers},
};

bool tvirtualbaselist::canrun(int32_t code) const {
    return caneditcommand<tvirtualbaselist>(*this, commands, code);
}

bool tvirtualbaselist::runcommand(int32_t code) {
    return runeditcommand<tvirtualbaselist>(*this, commands, code);
}

// The shared edit menu.

void tvirtualbaselist::showmenu() {
    errortext = taskfailed;
    // A handler set by the owner replaces the shared menu altogether and runs before canshowmenu
    // is asked.
    if (onmenu.assigned()) {
        callnotify(this, onmenu);
        return;
    }
    if (!canshowmenu() || form == nullptr) return;
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    try {
        // The menu entries are shared, so the caption and the tick are set anew for this list
        // before each showing. If that throws, no menu appears.
        menus->setcaption(menus->finditem(editmenu, editprint), printcaption());
        menus->seticon(menus->finditem(editmenu, editprintmarkers), printmarkers ? tickpicture : "");
    } catch (...) {
        swallowed();
        return;
    }
    // The two callbacks hold this list's pointer, so the menu must not outlive the list; the
    // destructor frees contextmenu_ for that reason.
    showeditmenu(
        form, contextmenu_, [this](int32_t c) { return canrun(c); }, [this](int32_t c) { return runcommand(c); },
        errortext);
}

bool tvirtualbaselist::shortcut(const std::string& key) {
    try {
        const std::string k = upperascii(key);
        // Several letters differ from common usage: T cuts, P pastes, X prints, A copies
        // everything and S selects everything.
        static const editshortcut rows[] = {
            {"CTRL+T", editcut, true},    {"CTRL+C", editcopy, true},   {"CTRL+A", editcopyall, true},
            {"CTRL+P", editpaste, true},  {"CTRL+D", editdelete, true}, {"CTRL+S", editselectall, true},
            {"CTRL+U", editupper, false}, {"CTRL+L", editlower, false}, {"CTRL+E", editedit, false},
            {"CTRL+X", editprint, false},
        };
        // Handled ahead of the table because opening the menu isn't one of the edit commands.
        if (k == "CTRL+M") {
            if (!canshowmenu()) return false;
            showmenu();
            return true;
        }
        return runeditshortcut(
            k, rows, [this](int32_t c) { return canrun(c); }, [this](int32_t c) { return runcommand(c); }, errortext);
    } catch (...) {
        swallowed();
    }
    return false;
}

} // namespace tolvex
