// The head bar's launcher menu: a new instance of the running program and the catalogue's
// programs by section, started through the shell when picked.
#include <memory>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "imaging/transfer/imagedata.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

// A program's tag is 500 plus its index, so the 33 programs use 500 to 532 and stay clear of the
// new instance tag.
constexpr int newinstancetag = 100, programtag = 500, programcount = 33;

bool isoneof(const std::string& sw, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (sw == name) return true;
    return false;
}

// The menu of 3.206: a new instance, then the listed programs, each enabled one after the
// title of its section (each section once).
std::string buildlaunchmenu(tmenus& menus) {
    std::string menu = "MENU";
    bool support = false, builtin = false, setup = false;
    // The support title may be made here or later at "/pguide"; the flag keeps it from appearing
    // twice.
    if (canrunnewinstance()) {
        menus.addtitle(menu, "support", "", "Program support");
        menus.additem(menu, "new instance", "", "Run new program instance", "", newinstancetag, true);
        support = true;
    }
    std::string helptext;
    const bool runninghelp = programhelp(activeswitch, helptext) && !helptext.empty();
    std::string fallbackicon; // made when first needed
    for (int i = 0; i < programcount; ++i) {
        std::string sw;
        tcatalogueentry entry;
        // The switch must be found before its catalogue entry can be looked up. Entries without
        // flag 1 are left out, and outside a standard instance those without flag 8 as well.
        if (!programswitch(i, sw) || !programcatalogue(sw, entry) || (entry.flags & 1) == 0) continue;
        if (!standardinstance && (entry.flags & 8) == 0) continue;
        bool enabled = true;
        // These programs remain in the menu when they cannot be started, but disabled.
        if (isoneof(sw, {"/remove", "/menu"}) || sw.empty())
            enabled = standardinstance;
        else if (sw == "/help")
            enabled = standardinstance && runninghelp;
        std::string icon = entry.smallicon;
        if (icon.empty()) {
            // The thumbnail is made for the first entry without an icon and then reused, so a
            // catalogue with all its icons never pays for it.
            if (fallbackicon.empty()) tepthumbnail(producticon, "soften", 20, 20, fallbackicon);
            icon = fallbackicon;
        }
        // A disabled entry opens no section and lands under whatever title came before. An enabled
        // one opens at most one: a "/setup" entry with flag 2 opens the built-in section if that
        // is still missing, and not the setup section.
        if (enabled) {
            if (sw == "/pguide" && !support) {
                menus.addtitle(menu, "support", "", "Program support");
                support = true;
            } else if ((entry.flags & 2) != 0 && !builtin) {
                menus.addtitle(menu, "built-in programs", "", "Available built-in programs");
                builtin = true;
            } else if (isoneof(sw, {"/menu", "/remove", "/setup"}) && !setup) {
                menus.addtitle(menu, "setup", "", "Program setup/remove options");
                setup = true;
            }
        }
        std::string hint = "Launch " + entry.title;
        if (!entry.description.empty()) hint += "\r\n" + entry.description;
        // The tag comes from the loop index and not from the number of rows added, so skipped
        // programs do not shift it: index 4 is always 504, and launch subtracts 500 to find it
        // again.
        menus.additem(menu, escapemarkup(entry.title), icon, hinttext(hint), "", programtag + i, enabled);
    }
    return menu;
}

// Starts what the tag names.
void launch(int32_t tag) {
    tmisc* misc = getmisc();
    if (misc == nullptr) return;
    if (tag == newinstancetag) {
        misc->runinstance(activeswitch, "");
        return;
    }
    // This also drops the result of a menu closed without a choice.
    if (tag < programtag) return;
    std::string sw;
    tcatalogueentry entry;
    if (!programswitch(tag - programtag, sw) || !programcatalogue(sw, entry)) return;
    if (sw == "/help") {
        misc->runinstance("/help", "~" + (activeswitch.empty() ? std::string("/program") : activeswitch));
        return;
    }
    std::string argument;
    tpg* pg = getpg();
    // A program with flag 4 is told the host's handle only if a receiver exists; handle 1234 gives
    // "host:host.1234.tmp". Otherwise the argument stays empty.
    if ((entry.flags & 4) != 0 && pg != nullptr && pg->hashostreceiver())
        argument = "host:host." + std::to_string(apphandle) + ".tmp";
    misc->runinstance(sw, argument);
}

} // namespace

void tvirtualhead::showlaunchmenu() {
    if (launchmenu != nullptr || dying) return;
    const std::shared_ptr<bool> alive = alive_;
    try {
        tmenus* menus = getmenus();
        if (menus == nullptr) return;
        auto popup = std::make_unique<tpopmenu>(form);
        popup->setmenu(buildlaunchmenu(*menus));
        launchmenu = popup.get();
        const int32_t tag = popup->popupatcursor(form);
        if (*alive) launchmenu = nullptr;
        popup.reset(); // frees the menu's entries
        // launch uses no member of this object, so it can run even if the head bar was destroyed
        // while the menu was open.
        launch(tag);
    } catch (...) {
        swallowed();
        if (*alive) launchmenu = nullptr;
    }
}

} // namespace tolvex
