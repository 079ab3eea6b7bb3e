// The edit commands of the text controls: what each offers, the commands on the whole text,
// the shared edit menu as a pop-up and the Ctrl shortcuts. Text boxes have no Select All, no
// print markers and no Ctrl+A, S, E or X; their Print shortcut is Ctrl+R.
#include <vector>

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "platform/win/win.h"
#include "toolkit/dialogs/edittext.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/lists/virtualbaselist.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"
#include "toolkit/text/virtualbasetext.h"

namespace tolvex {

namespace {

// Stored in errortext before the work starts, so an early false or an exception already has its
// message. Cut and paste leave it there after a success too, so go by the returned bool and not by
// the text.
constexpr const char* taskfailed = "Task failed";

} // namespace

// Availability.

bool tvirtualbasetext::cancut() const {
    // Cut ends by clearing the control, so unlike copy it is refused on a read-only text.
    return (operations & opcut) && textsize() > 0 && !readonly;
}
bool tvirtualbasetext::cancopy() const {
    return (operations & opcopy) && textsize() > 0;
}
bool tvirtualbasetext::cancopyall() const {
    return (operations & opcopyall) && textsize() > 0;
}
bool tvirtualbasetext::canpaste() const {
    // An empty control can be pasted into, so the text size is not tested. The clipboard is asked
    // last, only when the mask and the read-only flag allow a paste.
    return (operations & oppaste) && !readonly && plat::win::hasclipboardtext();
}
bool tvirtualbasetext::candelete() const {
    return (operations & opdelete) && !readonly && textsize() > 0;
}
bool tvirtualbasetext::canupper() const {
    return (operations & opupper) && !readonly && textsize() > 0;
}
bool tvirtualbasetext::canlower() const {
    return (operations & oplower) && !readonly && textsize() > 0;
}

// Text boxes carry no Select All and no print markers.
const editcommand<tvirtualbasetext> tvirtualbasetext::commands[] = {
    {editcut, &tvirtualbasetext::cancut, &tvirtualbasetext::cut},
    {editcopy, &tvirtualbasetext::cancopy, &tvirtualbasetext::copy},
    {editpaste, &tvirtualbasetext::canpaste, &tvirtualbasetext::paste},
    {editdelete, &tvirtualbasetext::candelete, &tvirtualbasetext::deletetext},
    {editupper, &tvirtualbasetext::canupper, &tvirtualbasetext::upper},
    {editlower, &tvirtualbasetext::canlower, &tvirtualbasetext::lower},
    {editedit, &tvirtualbasetext::canedit, &tvirtualbasetext::edit},
    {editcopyall, &tvirtualbasetext::cancopyall, &tvirtualbasetext::copyall},
    {editprint, &tvirtualbasetext::canprint, &tvirtualbasetext::print},
};

// This and runcommand read the same table, so a command's test and its action stay together in one
// row.
bool tvirtualbasetext::canrun(int32_t code) const {
    return caneditcommand<tvirtualbasetext>(*this, commands, code);
}

// Commands.

bool tvirtualbasetext::cut() {
    errortext = taskfailed;
    try {
        // The clipboard is filled before the text is cleared, so a refusal there leaves the text
        // as it was. Cut takes the whole text even while a line is selected.
        if (!plat::win::setclipboardtext(gettext())) return false;
        clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualbasetext::copy() {
    return copytoclipboard(errortext, [this] {
        // An index outside the current lines falls back to the whole text: with 3 lines, index 2
        // copies that line, while 5 or -1 copies everything.
        const bool line = selectedline >= 0 && selectedline < linecount;
        return line ? selectedtext() : gettext();
    });
}

bool tvirtualbasetext::copyall() {
    return copytoclipboard(errortext, [this] { return gettext(); });
}

bool tvirtualbasetext::paste() {
    errortext = taskfailed;
    try {
        std::string clip;
        if (!plat::win::getclipboardtext(clip)) return false;
        // Paste replaces the whole text and keeps only what fits: with a maximum of 10, a clip of
        // 25 bytes leaves its first 10. The tolvex:: prefix is needed because plain copy names the
        // member command here.
        settext(tolvex::copy(clip, 1, effectivemaxlength()));
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualbasetext::deletetext() {
    errortext = taskfailed;
    try {
        clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualbasetext::upper() {
    errortext = taskfailed;
    try {
        settext(upperascii(gettext()));
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualbasetext::lower() {
    errortext = taskfailed;
    try {
        settext(lowerascii(gettext()));
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualbasetext::edit() {
    errortext = taskfailed;
    try {
        std::string text = gettext();
        // The dialog works on a local copy that is stored only when it answers true. A dismissed
        // dialog changes nothing and still counts as success.
        if (edittextdialog("", "", text, iswordwrap() && !nodialogwrap, editdialogsize)) settext(text);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualbasetext::print() {
    errortext = taskfailed;
    tmisc* misc = getmisc();
    // Without the service object the answer is false and errortext already holds the message.
    return misc != nullptr && misc->printobject(this, this);
}

bool tvirtualbasetext::runcommand(int32_t code) {
    return runeditcommand<tvirtualbasetext>(*this, commands, code);
}

// The shared edit menu.

void tvirtualbasetext::showmenu() {
    errortext = taskfailed;
    // An open menu blocks a second one through contextmenu_. The callbacks below capture this, so
    // the control must outlive the menu; the destructor frees one that is still open.
    if (!canshowmenu() || form == nullptr) return;
    // Print keeps its caption.
    showeditmenu(
        form, contextmenu_, [this](int32_t c) { return canrun(c); }, [this](int32_t c) { return runcommand(c); },
        errortext);
}

bool tvirtualbasetext::shortcut(const std::string& key) {
    try {
        const std::string k = upperascii(key);
        if (k == "CTRL+M") {
            // A false here tells the caller that the key was not used.
            if (!canshowmenu()) return false;
            showmenu();
            return true;
        }
        // Edit and Copy All have no row, so they are reached by the menu and not by a key. The key
        // names must be in upper case, because k is raised before the comparison.
        static const editshortcut rows[] = {
            {"CTRL+T", editcut, true},    {"CTRL+C", editcopy, true},   {"CTRL+P", editpaste, true},
            {"CTRL+D", editdelete, true}, {"CTRL+U", editupper, false}, {"CTRL+L", editlower, false},
            {"CTRL+R", editprint, false},
        };
        return runeditshortcut(
            k, rows, [this](int32_t c) { return canrun(c); }, [this](int32_t c) { return runcommand(c); }, errortext);
    } catch (...) {
        swallowed();
    }
    return false;
}

} // namespace tolvex
