// The dial menu and the dial's shortcuts. Every menu entry is carried out as its shortcut
// text, so the menu, CTRL+ keys and the hover menu share one table.
#include "clock/dial/dialmenuicons.h"
#include "clock/dial/tolvexface.h"
#include "clock/page/tolvex.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/gfx/bitmap.h"
#include "platform/win/win.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/popups/popmenu.h"

#include <memory>

namespace tolvex {

namespace {

// Both dialmenu, which reads this slot to choose the lock picture, and CTRL+L, which flips it, go
// through this constant and so act on the same flag.
constexpr int slotlock = 525;

// The cast gives null when there is no main form or it is of another type, so a caller tests the
// result before using it.
tvirtualform* mainwindow() {
    return dynamic_cast<tvirtualform*>(mainform());
}

} // namespace

// Also true when there is no main form, which is why showmenu tests the main form again: true here
// does not mean that a menu can open.
bool ttolvexface::menuclosed() {
    return menu == nullptr || mainform() == nullptr;
}

// Rebuilds the whole menu text on each call, so enabled states and the lock picture are current
// when it opens. Without the menu service the text stays empty.
void ttolvexface::dialmenu(std::string& text) {
    text.clear();
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    // A bitmap one pixel wide or high counts as not painted: 1 x 200 leaves print and copy
    // disabled, 2 x 2 enables them.
    const bool painteddial = painted != nullptr && painted->width() > 1 && painted->height() > 1;
    tvirtualstorage* storage = getstorage();
    const bool locked = storage != nullptr && storage->getbool(slotlock);
    // The shortcut given here is what showmenu hands to shortcut() after a pick, so it must match
    // a branch there exactly; a text without a branch does nothing.
    auto item = [&](int id, const char* caption, const char* shortcut, const char* help, bool enabled,
                    const std::string& icon) {
        menus->additem(text, captiontext(caption), icon, hinttext(help), shortcut, id, enabled);
    };
    item(10, "&settings...", "CTRL+S", "Show settings", true, dialmenuicon(10));
    menus->addsep(text);
    item(620, "system menu", "CTRL+Y", "Show system menu", true, dialmenuicon(620));
    item(500, "&print...", "CTRL+P", "Print dial", painteddial, dialmenuicon(500));
    item(501, "&copy", "CTRL+O", "Copy dial to clipboard", painteddial, dialmenuicon(501));
    item(600, "set time...", "CTRL+T", "Set computer time and independent time zone", true, dialmenuicon(600));
    // Without a page the entry is left out; with a page that is silent it is there but disabled.
    if (page != nullptr)
        item(602, "silence chime/&alarms", "CTRL+A", "Stop chime and alarms", page->sounding(), dialmenuicon(602));
    item(11, "mi&nimise", "CTRL+N", "Hide", true, dialmenuicon(11));
    item(603, "help", "CTRL+H", "Launch Help", true, dialmenuicon(603));
    menus->addsep(text);
    // No checked state is passed: the tick is the entry's picture, swapped for a blank one of the
    // same 14 x 14 size.
    item(601, "lock position", "CTRL+L", "Lock dial on screen", true, locked ? dialmenuicon(601) : dialmenublank());
    item(612, "center dial", "CTRL+C", "Center dial on screen ", true, dialmenuicon(612));
    item(611, "restore defaults", "CTRL+D", "Restore program default settings", true, dialmenuicon(611));
    menus->addsep(text);
    item(116, "e&xit", "CTRL+X", "Close", programstate == 0, "");
}

// While a popup is open, menu points at it, so a second call, such as CTRL+M from the keyboard,
// returns at the first test.
void ttolvexface::showmenu() {
    if (!menuclosed() || mainform() == nullptr) return;
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    // The menu runs its own loop: the dial may be freed before it returns.
    const std::shared_ptr<bool> alive = alive_;
    // The text and the popup pointer are locals, not members, so the cleanup at the end works even
    // if the dial is gone by then.
    std::string text;
    tpopmenu* shown = nullptr;
    try {
        dialmenu(text);
        shown = new tpopmenu(this);
        menu = shown;
        shown->usemenu(&text);
        const int32_t tag = shown->popupatcursor(this);
        if (*alive) {
            // The tag leads to the entry and the entry to its shortcut: picking id 612 gives
            // CTRL+C, which centres the dial. An empty shortcut runs nothing.
            const std::string picked = menus->shortcutof(menus->finditem(text, tag));
            if (!picked.empty()) shortcut(picked);
        }
    } catch (...) {
        swallowed();
    }
    // Tested again because a shortcut may have run since the last test. Clearing comes before the
    // delete, so the member is not left pointing at a freed popup.
    if (*alive) menu = nullptr;
    delete shown;
    menus->freemenu(text);
}

void ttolvexface::mouseup(tobjectex*) {
    if (ismouseinput() && phase == phaserelease && currentkey == 2) showmenu();
}

// Returns true in every case, also for unknown text, after an exception, and when the program
// state or a dying dial makes it ignore the request.
bool ttolvexface::shortcut(const std::string& text) {
    if (programstate != 0 || dying) return true;
    try {
        tmisc* misc = getmisc();
        if (text == "CTRL+P" || text == "CTRL+O") {
            // The picture is whatever the dial has; before its first paint a 1 x 1 one.
            auto picture = std::make_unique<plat::bitmap>(1, 1);
            // The key colour around the dial becomes white here, and the surround is cropped
            // unless only the hands are shown, so print and clipboard get the same picture.
            dialimage(picture.get());
            if (text == "CTRL+P") {
                if (misc != nullptr) misc->printobject(nullptr, picture.get());
            } else {
                plat::win::setclipboardpicture(*picture);
            }
        } else if (text == "CTRL+N") {
            if (tpg* pg = getpg()) pg->setminimised(1);
        } else if (text == "CTRL+S") {
            if (tvirtualform* settings = mainwindow()) settings->show();
        } else if (text == "CTRL+T") {
            if (misc != nullptr) misc->settimedialog(nullptr, 1);
        } else if (text == "CTRL+H") {
            if (misc != nullptr) misc->runinstance("/help", "");
        } else if (text == "CTRL+L") {
            if (tvirtualstorage* storage = getstorage()) {
                // Stored before the broadcast, so a listener that reads the slot in response finds
                // the new state.
                storage->setbool(slotlock, storage->getbool(slotlock) ? 0 : 1);
                storage->broadcast();
            }
        } else if (text == "CTRL+A") {
            if (page != nullptr) page->silence();
        } else if (text == "CTRL+M") {
            showmenu();
        } else if (text == "CTRL+D") {
            tvirtualstorage* storage = getstorage();
            // The dial moves to the top-left corner only if the restore reports success; its size
            // is read after the restore.
            if (storage != nullptr && storage->restoreall(true)) setbounds({0, 0, width(), height()});
        } else if (text == "CTRL+C") {
            center();
        } else if (text == "CTRL+Y") {
            if (header != nullptr && header->head != nullptr) header->head->showlaunchmenu();
        } else if (text == "CTRL+X") {
            quitprogram();
        }
    } catch (...) {
        swallowed();
    }
    return true;
}

} // namespace tolvex
