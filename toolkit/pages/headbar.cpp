// The head bar's buttons and glyphs, their state, the input that moves and sizes the window,
// and the options and category menus.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/diag/swallowed.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/windowhelpers.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/runswitch.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/sys/files.h"
#include "platform/sys/find.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/popups/poplist.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

constexpr const char* closeglyph = "T1H00H00))))0000~0000000003OW3EWZ3Wx0WF0W30u30k3WZ3uW3CW1000000000#";
constexpr const char* fullscreenglyph = "T1H00H00))))0000~000000000)VW)Fm)78024012W01GW08G04802y)1000000000#";
constexpr const char* floatingglyph = "T1H00H00))))0000~000000000uF0y7002uF1yd02I01DWW0GG0uF0000000000000#";
constexpr const char* hideglyph = "T1H00H00))))0000~0000000000000000000000000000000mV0uF0y70000000000#";
constexpr const char* resizepicture =
    "anm:t1,c2,d500#T1K00A00))))0000~000G00W300V00G000X00460m)00W100200#";
constexpr const char* categorypicture = "anm:t1,c2,d500#T1I00900))))0000~000(30000(30000(30000(30000#";
constexpr const char* menuglyph =
    "T2I00K00)3000fOr))))~00000000LL000Kgg500fLLQ0GMLLb1aLbML6aLbML6PLLLLPPLLLLPPLbMLPPLbMLPPLbMLPPLbMLPaLbML6aLbML6"
    "GMLLb10fLLQ00Kgg5000LL00000000#";
constexpr const char* categoryicon = "T2A00E00)3000fOrPl()~000GL5GgQ1fgPagMLggQfggbggMggQfggbggMggQKLL0000#";

// Options menu tags.
enum : int32_t {
    // buildoptionsmenu puts these tags on its entries and optionsaction switches on the one that
    // comes back, so a new command needs both. A tag outside the list ends in the default case and
    // does nothing.
    tagabout = 100,
    tagcompact = 101,
    tagprevious = 109,
    tagnext = 110,
    tagfirst = 119,
    taglast = 120,
    tagrestoreall = 203,
    tagrestoreappearance = 204,
    tagguide = 250,
    taghelp = 251
};

// The form is the program's main form or the main framework window.
bool ismainwindow(const tvirtualform* form) {
    // The null test comes first because mainpages or firstmainform() may itself be null, and a
    // null form would then compare equal and pass for a main window.
    return form != nullptr && (form == static_cast<tvirtualform*>(firstmainform()) || form == mainpages);
}

bool running() {
    return programstate == 0;
}

} // namespace

// All the buttons share one click handler, and buttonclick tells them apart by comparing the
// sender with the fields assigned here. addchild may give null, which stays in the field, so the
// other methods test these pointers before use.
void tvirtualhead::makechildren() {
    if (form == nullptr) return;
    const tnotifyevent click = notifyof<&tvirtualhead::buttonclick>(this);
    auto button = [&](const char* hint, const char* tip, const char* glyph, int gap) {
        // hinttext is also a member of this class, so the function of that name has to be called
        // with its namespace.
        tvirtualcontrol* b = addchild("toolbut", "", click, placeright, tolvex::hinttext(hint), glyph);
        if (b == nullptr) return b;
        b->tooltiptext = captiontext(tip);
        b->margin = 3;
        b->heightmode = 8;
        b->gapafter = gap;
        b->buffered = buffered;
        return b;
    };
    closebutton = button("Close", "Close", closeglyph, 0);
    fullscreenbutton = button("Full screen Window", "full screen", fullscreenglyph, -5);
    floatingbutton = button("Floating Window", "floating", floatingglyph, -5);
    hidebutton = button("Hide (minimise) Window", "hide", hideglyph, -5);
    toolpage = addchild("page", "", {}, placeright);
    if (toolpage != nullptr) {
        toolpage->margin = 3;
        toolpage->gapafter = -5;
        toolpage->heightmode = 8;
        toolpage->widthmode = 1;
        toolpage->width = 25;
        auto glyph = [&](const char* hint, const std::string& tip, const char* picture) {
            tvirtualcontrol* g = toolpage->addchild("glyph", "", click, placerow, tolvex::hinttext(hint), picture);
            // A child of another type, or null, skips these settings and is still returned for the
            // field.
            if (auto* b = dynamic_cast<tvirtualbutton*>(g)) {
                b->tooltiptext = tip;
                b->border = 0;
                b->heightmode = 0;
                b->setglyphanimating(false);
            }
            return g;
        };
        resizeglyph = glyph("Hold down left mouse button and drag to resize Window, or right click, to center Window",
                            captiontext("resize window") + " / " + captiontext("center window"), resizepicture);
        categoryglyph = glyph("Click for dropdown Category list, or right click for Category Folder",
                              captiontext("category list") + " / " + captiontext("category folder"), categorypicture);
        if (resizeglyph != nullptr) {
            resizeglyph->cursorkind = 4;
            // The drag needs press, move and release, which a click handler does not see. A plain
            // click on this glyph still arrives in buttonclick, matches no branch there and only
            // causes a refresh.
            resizeglyph->oninput = notifyof<&tvirtualhead::resizeinput>(this);
        }
        if (categoryglyph != nullptr) categoryglyph->oninput = notifyof<&tvirtualhead::categoryinput>(this);
    }
    menubutton = button("Show program menu", "program menu", menuglyph, -5);
}

// Enabling follows the program and window state, visibility follows the kind of form. A running,
// floating window has resize, hide and full screen enabled and the floating button disabled.
// Nothing here watches for changes, so code that alters the window state calls this afterwards.
void tvirtualhead::refresh() {
    if (dying || form == nullptr) return;
    try {
        const uint8_t mode = form->windowstate();
        const bool floating = mode == statenormal, full = mode == statefull, minimised = mode == stateminimized;
        auto enable = [](tvirtualcontrol* c, bool on) {
            if (c != nullptr) c->setenabled(on);
        };
        enable(categoryglyph, running());
        enable(closebutton, running());
        enable(resizeglyph, running() && floating);
        enable(hidebutton, running() && !minimised);
        enable(floatingbutton, running() && !floating);
        enable(fullscreenbutton, running() && !full);
        const bool main = ismainwindow(form), free = form->fixedframe == 0, plain = form->plainviewer != 0;
        // A main window with a fixed frame still gets the glyphs, while the hide, floating and
        // full screen buttons below need free and so disappear.
        const bool glyphs = (main || free) && !plain;
        auto show = [](tvirtualcontrol* c, bool on) {
            if (c != nullptr) c->setvisible(on);
        };
        show(resizeglyph, glyphs);
        show(categoryglyph, glyphs);
        // Both glyphs are children of toolpage, so categorybutton governs the resize glyph too and
        // not just the category one.
        show(toolpage, glyphs && !plain && categorybutton);
        show(menubutton, running());
        show(hidebutton, free);
        show(floatingbutton, free && !plain);
        show(fullscreenbutton, free && !plain);
        std::string help;
        if (launchmenu == nullptr) help += "Click program icon or right click for system menu\r\n";
        // This reads the visibility that the show calls above have just set, so the help text must
        // be built after them.
        if (floatingbutton != nullptr && floatingbutton->visible)
            help += "Double left click to toggle Window between floating and full screen mode\r\n";
        if (floating) {
            help += "Hold down left mouse button and drag to position Window | Drag window to screen edge (left, "
                    "top, right or bottom) for automatic resize\r\n";
            help += "Click to focus Window. Use keyboard arrow keys to position, and depress shift key for "
                    "precision. \"Page Up\"/\"Page Down\" keys quickly position Window vertically. \"Home\" key "
                    "centers Window\r\n";
        }
        hinttext = tolvex::hinttext(help);
    } catch (...) {
        swallowed();
    }
}

// A new window state changes which buttons apply, so they are set before the repaint; a font
// change needs the repaint alone.
void tvirtualhead::onformstate(tobjectex*) {
    refresh();
    invalidate();
}

void tvirtualhead::onformfont(tobjectex*) {
    invalidate();
}

// Phases other than 3 are ignored. The tab bar is touched only for the main framework window, but
// the buttons are refreshed for whatever form this head belongs to.
void tvirtualhead::settingsnotify(int phase) {
    if (phase != 3 || dying || form == nullptr) return;
    try {
        if (form == mainpages && form->pageset != nullptr) {
            auto* pages = dynamic_cast<tvirtualpages*>(form->pageset);
            tpg* pg = getpg();
            // Compact look, a full screen request or a packed copy each hide the tabs on their
            // own. Otherwise a fixed frame of 0 shows them without looking at showtabs, and any
            // other value needs showtabs to be nonzero.
            const bool shown = !compactlook && !(pg != nullptr && pg->fullscreenrequest) && !ispackedcopy() &&
                               (form->fixedframe == 0 || form->showtabs != 0);
            if (pages != nullptr && pages->bar != nullptr) pages->bar->setvisible(shown);
        }
        refresh();
    } catch (...) {
        swallowed();
    }
}

// The close branch depends on the form: a main window ends the program, a form in a modal run or
// its own loop gets endmodal(2) so that its caller can go on, and any other form is just hidden.
// Hiding goes through the program's tpg object when there is one and else minimises the form
// directly.
void tvirtualhead::buttonclick(tobjectex* sender) {
    if (dying || form == nullptr) return;
    try {
        if (sender == menubutton) {
            showoptionsmenu();
        } else if (sender == categoryglyph) {
            showcategorylist();
        } else if (sender == hidebutton) {
            if (tpg* pg = getpg())
                pg->setminimised(1);
            else
                form->setwindowstate(stateminimized);
        } else if (sender == floatingbutton) {
            form->setwindowstate(statenormal);
        } else if (sender == fullscreenbutton) {
            form->setwindowstate(statefull);
        } else if (sender == closebutton) {
            // Closing a form that is not the main one must not end the program.
            if (ismainwindow(form))
                quitprogram();
            else if (form->standardrun || form->ownloop)
                form->endmodal(2);
            else
                form->hide();
        }
        refresh();
    } catch (...) {
        swallowed();
    }
}

void tvirtualhead::toggledisplay(tobjectex*) {
    if (form == nullptr || floatingbutton == nullptr || fullscreenbutton == nullptr) return;
    // Forms that hide either button may not change mode this way, so their visibility doubles as
    // the permission.
    if (!floatingbutton->visible || !fullscreenbutton->visible) return;
    // Only full screen leads to floating; a minimised window would go to full screen.
    form->setwindowstate(form->windowstate() == statefull ? statenormal : statefull);
    refresh();
}

// Mouse input is dealt with first and returns, so the key codes further down are never compared
// with mouse button numbers, which travel in the same currentkey field.
void tvirtualhead::handleinput() {
    if (form == nullptr || dying) return;
    try {
        const bool floating = form->windowstate() == statenormal;
        if (form->ismouseinput()) {
            if (form->buttondown && form->currentkey == 0 && floating) form->dragmove();
            if (isclicked()) {
                click();
                // The launcher area is a square at the left edge, as wide as the bar is high plus
                // 3. With a client height of 28 and visiblerect.left at 0, x = 30 opens the menu
                // and x = 31 does not.
                if (form->mousepos.x - visiblerect.left < clientheight() + 3) showlaunchmenu();
                // A completed click ends here, so oninput is not called for it; other mouse input
                // does reach oninput below.
                return;
            }
            if (form->phase == phaserelease && form->currentkey == 2) oncontext(this);
            callnotify(this, oninput);
            return;
        }
        if (form->source == sourcekey && form->phase == phasepress) {
            const int key = form->currentkey;
            const int step = form->shiftdown ? 1 : 10;
            const plat::rect b = form->bounds();
            auto moveby = [&](int dx, int dy) {
                // Both opposite edges get the same offset, which keeps the window's size.
                form->setbounds({b.left + dx, b.top + dy, b.right + dx, b.bottom + dy});
            };
            // Enter works in every window state, the movement keys only while floating. From a
            // minimised window it leads to floating, unlike toggledisplay, which would go to full
            // screen.
            if (key == 13) {
                form->setwindowstate(floating ? statefull : statenormal);
                refresh();
            } else if (floating) {
                switch (key) {
                // Without shift, step is 10 and a page key moves the window by 50; with shift it
                // moves by 1, the same as an arrow key.
                case 33: moveby(0, -(form->shiftdown ? 1 : 5 * step)); break;
                case 34: moveby(0, form->shiftdown ? 1 : 5 * step); break;
                case 38: moveby(0, -step); break;
                case 40: moveby(0, step); break;
                case 37: moveby(-step, 0); break;
                case 39: moveby(step, 0); break;
                case 36: form->center(); break;
                default: break;
                }
            }
        }
        callnotify(this, oninput);
    } catch (...) {
        swallowed();
    }
}

void tvirtualhead::mousewheel() {
    tvirtualcontrol::mousewheel();
    if (form == nullptr) return;
    // Only whole notches are used and the fraction stays for the next turn: 1.75 moves the window
    // up by 10 and leaves 0.75, while 0.4 moves nothing and is kept.
    const float whole = std::trunc(form->wheelaccumulator);
    // The whole part is taken off before the state is tested, so turns made in full screen are
    // dropped and do not pile up into a jump once the window floats again.
    form->wheelaccumulator -= whole;
    if (whole == 0 || form->windowstate() != statenormal) return;
    const plat::rect b = form->bounds();
    const int dy = -10 * static_cast<int>(whole);
    form->setbounds({b.left, b.top + dy, b.right, b.bottom + dy});
}

// This handles the animation while the left button is down and the right click that opens the
// folder. The left click that shows the list comes through buttonclick.
void tvirtualhead::categoryinput(tobjectex*) {
    auto* glyph = dynamic_cast<tvirtualbutton*>(categoryglyph);
    if (glyph == nullptr || form == nullptr || !form->ismouseinput()) return;
    if (form->phase == phasepress && form->currentkey == 0) glyph->setglyphanimating(true);
    if (form->phase == phaserelease) {
        glyph->setglyphanimating(false);
        if (form->currentkey == 2) shellopen(accessoriesfolder(), "");
    }
}

void tvirtualhead::resizeinput(tobjectex*) {
    auto* glyph = dynamic_cast<tvirtualbutton*>(resizeglyph);
    if (glyph == nullptr || form == nullptr || !form->ismouseinput()) return;
    // Release is tested first and for any button, so a drag cannot outlast it: the animation
    // stops, resizing is switched off if it was on, and a right button release also centres the
    // window.
    if (form->phase == phaserelease) {
        glyph->setglyphanimating(false);
        if (form->resizing) form->setresizing(false);
        if (form->currentkey == 2) form->center();
    } else if (form->phase == phasepress && form->currentkey == 0 && form->borderresizable) {
        glyph->setglyphanimating(true);
        // The resizing flag set here is what lets the later move events resize the form, so a move
        // without a press on this glyph has no effect.
        form->setresizing(true);
    } else if (form->phase == phasemove && form->buttondown && form->resizing) {
        form->resizeby(4);
    }
}

void tvirtualhead::showcategorylist() {
    if (categorylist != nullptr || dying || form == nullptr) return;
    // The popup may outlast this head bar. The local copy of the shared flag stays readable even
    // if the object is destroyed meanwhile, so it must be tested after the popup returns and
    // before a member is touched.
    const std::shared_ptr<bool> alive = alive_;
    try {
        const std::string folder = accessoriesfolder();
        std::vector<std::string> names;
        plat::sys::finder find;
        plat::sys::findentry entry;
        // The folder is joined to the mask and later to the chosen name without a separator, so
        // accessoriesfolder() has to end in one. Only bare file names are collected.
        for (bool more = find.first(folder + "*.EXE", 0, entry); more; more = find.next(entry))
            names.push_back(entry.name);
        // The order is by byte value, so capitals come first: "Zip.exe" stands before "alpha.exe".
        std::sort(names.begin(), names.end());
        std::string lines;
        for (const auto& n : names) lines += n + "\r\n";
        auto list = std::make_unique<tpoplist>(form);
        list->titletext = "category folder";
        list->linestext = lines;
        list->selectedtext = lastcategory;
        list->visiblerows = 15;
        list->setrowicon(categoryicon);
        // This pointer does not own the list; it marks it as open, which stops a second call at
        // the top, and has to be cleared on every path that leaves the object alive.
        categorylist = list.get();
        const plat::rect b = form->bounds();
        const bool picked = list->popupsized(form, b.left + visiblerect.left, b.top + visiblerect.top, height, width);
        if (!*alive) return;
        categorylist = nullptr;
        if (!picked) return;
        // The choice is copied out before the list is freed, and is kept for preselecting the same
        // row next time. The file is then checked again, since it may have gone while the list was
        // open.
        lastcategory = list->selectedtext;
        list.reset();
        if (!lastcategory.empty() && plat::sys::fileexists(folder + lastcategory))
            shellopen(folder + lastcategory, "");
    } catch (...) {
        swallowed();
        // An exception can also come after the head bar is gone, so the flag is tested here as
        // well.
        if (*alive) categorylist = nullptr;
    }
}

namespace {

// The entries are appended to one menu text in the order shown. The tab commands need a main
// window with program options and tabs, and a packed copy gets no support or user management
// section.
std::string buildoptionsmenu(tmenus& menus, tvirtualform* form) {
    std::string menu = "MENU";
    menus.addtitle(menu, "program options", "", "Program specific options");
    if (ismainwindow(form) && hasprogramoptions() && (form->fixedframe == 0 || form->showtabs != 0)) {
        menus.additem(menu, "main tab", "", "Show main tab", "", tagfirst, true);
        menus.additem(menu, "help tab", "", "Show help tab", "", taglast, true);
        menus.additem(menu, "prev tab", "", "Show previous tab", "", tagprevious, true);
        menus.additem(menu, "next tab", "", "Show next tab", "", tagnext, true);
        menus.additem(menu, "compact", compactlook ? builtinicon("*bullet*") : std::string(), "Bullet: Compact GUI. No bullet: Standard GUI",
                      "", tagcompact, true);
    }
    menus.additem(menu, "about", "", "Program information", "", tagabout, true);
    if (!ispackedcopy()) {
        std::string help;
        // A successful lookup with an empty text counts as no help. The help entry is then still
        // listed but disabled.
        const bool hashelp = programhelp(activeswitch, help) && !help.empty();
        menus.addtitle(menu, "support", "", "Program support");
        menus.additem(menu, "program guide", "", "Show Program Guide", "", tagguide, true);
        menus.additem(menu, "help", "", "Show Help", "", taghelp, standardinstance && hashelp);
        menus.addtitle(menu, "user management", "", "User Management");
        menus.additem(menu, "restore appearance...", "", "Restore default appearance", "", tagrestoreappearance,
                      true);
        menus.additem(menu, "restore defaults...", "", "Restore all defaults", "", tagrestoreall, true);
    }
    return menu;
}

} // namespace

void tvirtualhead::optionsaction(int32_t tag) {
    // The cast gives null for a missing page set or one of another type, and the page commands
    // then do nothing.
    auto* pages = form != nullptr ? dynamic_cast<tvirtualpages*>(form->pageset) : nullptr;
    tvirtualstorage* storage = getstorage();
    tmisc* misc = getmisc();
    switch (tag) {
    case tagabout:
        if (tpg* pg = getpg()) pg->showabout();
        break;
    case tagcompact:
        if (storage != nullptr) {
            storage->setbool(114, !storage->getbool(114));
            // The changed value is stored before the broadcast, so that listeners reading the
            // setting find the new one.
            storage->broadcast();
        }
        break;
    case tagprevious:
        if (pages != nullptr) pages->previouspage();
        break;
    case tagnext:
        if (pages != nullptr) pages->nextpage();
        break;
    case tagfirst:
        if (pages != nullptr) pages->firstpage();
        break;
    case taglast:
        if (pages != nullptr) pages->lastpage();
        break;
    case tagrestoreall:
        if (storage != nullptr) storage->restoreall(true);
        break;
    case tagrestoreappearance:
        if (storage != nullptr) storage->restoredefaults(true, false);
        break;
    case tagguide:
        if (misc != nullptr) misc->runinstance("/pguide", "");
        break;
    case taghelp:
        // The switch of the running program follows a "~": an empty switch gives "~/program",
        // while "/menu" would give "~/menu".
        if (misc != nullptr)
            misc->runinstance("/help", "~" + (activeswitch.empty() ? std::string("/program") : activeswitch));
        break;
    default:
        break;
    }
}

void tvirtualhead::showoptionsmenu() {
    if (optionsmenu != nullptr || dying || form == nullptr) return;
    const std::shared_ptr<bool> alive = alive_;
    try {
        tmenus* menus = getmenus();
        if (menus == nullptr) return;
        // The form is copied to a local so that nothing has to be read from this object while the
        // popup runs.
        tvirtualform* owner = form;
        auto popup = std::make_unique<tpopmenu>(owner);
        popup->setmenu(buildoptionsmenu(*menus, owner));
        optionsmenu = popup.get();
        const int32_t tag = popup->popupatcursor(owner);
        if (*alive) optionsmenu = nullptr;
        // The popup is freed before the command runs, because a command may open windows of its
        // own. optionsaction uses members, so it is called only if the head bar still exists.
        popup.reset();
        if (*alive) optionsaction(tag);
    } catch (...) {
        swallowed();
        if (*alive) optionsmenu = nullptr;
    }
}

} // namespace tolvex
