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

constexpr const char* taskfailed = "Task failed";

} // namespace

// Availability.

bool tvirtualbasetext::cancut() const {
    return (operations & opcut) && textsize() > 0 && !readonly;
}
bool tvirtualbasetext::cancopy() const {
    return (operations & opcopy) && textsize() > 0;
}
bool tvirtualbasetext::cancopyall() const {
    return (operations & opcopyall) && textsize() > 0;
}
bool tvirtualbasetext::canpaste() const {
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

bool tvirtualbasetext::canrun(int32_t code) const {
    switch (code) {
    case editcut:
        return cancut();
    case editcopy:
        return cancopy();
    case editcopyall:
        return cancopyall();
    case editpaste:
        return canpaste();
    case editdelete:
        return candelete();
    case editupper:
        return canupper();
    case editlower:
        return canlower();
    case editedit:
        return canedit();
    case editprint:
        return printable != 0;
    default:
        return false; // Select All and print markers
    }
}

// Commands.

bool tvirtualbasetext::cut() {
    errortext = taskfailed;
    try {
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
    return misc != nullptr && misc->printobject(this, this);
}

bool tvirtualbasetext::runcommand(int32_t code) {
    switch (code) {
    case editcut:
        return cut();
    case editcopy:
        return copy();
    case editpaste:
        return paste();
    case editdelete:
        return deletetext();
    case editupper:
        return upper();
    case editlower:
        return lower();
    case editedit:
        return edit();
    case editcopyall:
        return copyall();
    case editprint:
        return print();
    default:
        return true;
    }
}

// The shared edit menu.

void tvirtualbasetext::showmenu() {
    errortext = taskfailed;
    if (!canshowmenu() || form == nullptr) return;
    // Text boxes offer no Select All and no print markers; Print keeps its caption.
    int32_t code = 0;
    try {
        std::vector<std::pair<int32_t, bool>> offers;
        for (int32_t c : {editcut, editcopyall, editcopy, editpaste, editdelete, editselectall, editupper, editlower,
                          editedit, editprint, editprintmarkers})
            offers.emplace_back(c, canrun(c));
        code = popupeditmenu(form, contextmenu_, offers);
    } catch (...) {
        swallowed();
    }
    if (code != 0 && !runcommand(code)) showerror(escapemarkup(errortext));
}

bool tvirtualbasetext::shortcut(const std::string& key) {
    try {
        const std::string k = upperascii(key);
        if (k == "CTRL+M") {
            if (!canshowmenu()) return false;
            showmenu();
            return true;
        }
        struct row {
            const char* key;
            int32_t code;
            bool reports; // a failure shows its error text
        };
        static const row rows[] = {
            {"CTRL+T", editcut, true},    {"CTRL+C", editcopy, true},   {"CTRL+P", editpaste, true},
            {"CTRL+D", editdelete, true}, {"CTRL+U", editupper, false}, {"CTRL+L", editlower, false},
            {"CTRL+R", editprint, false},
        };
        for (const row& r : rows) {
            if (k != r.key) continue;
            if (!canrun(r.code)) return false;
            if (!runcommand(r.code) && r.reports) showerror(escapemarkup(errortext));
            return true;
        }
    } catch (...) {
        swallowed();
    }
    return false;
}

} // namespace tolvex
