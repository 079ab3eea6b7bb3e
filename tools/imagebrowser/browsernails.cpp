/*
 * Joins a folder tree and a thumbnail grid in a split page and adds the toolbar and settings menu
 * that act on them. The tree does not call the grid: the timer tick compares the tree's folder
 * with a remembered one and, on a change, hands it over, flags the grid and saves the state.
 * Opening an image ends in one handler, chosen during construction, that either sends a request to
 * a linked host or uses the shell. The sort order and cache choices live in the grid's own fields,
 * where the settings menu changes them and from where they are stored.
 */
#include "tools/imagebrowser/browsernails.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/debug.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/general/freeobj.h"
#include "core/general/generalroutines.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/transfer/imageclipboard.h"
#include "platform/sys/files.h"
#include "shell/services/imageformattable.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/errorbox.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/menus/menus.h"
#include "toolkit/nav/virtualnav.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/popups/popmenu.h"
#include "tools/pages/picturesfolder.h"
#include "tools/thumbnails/virtualthumbnails.h"

namespace tolvex {

namespace {

const std::string crlf = "\r\n";

} // namespace

// A failure during construction is swallowed and leaves the later members null, so the methods
// test split, nav, grid and the links before using them.
tvirtualbrowsernails::tvirtualbrowsernails(tvirtualform* owner, const std::string& icon, const std::string& caption,
                                           int slot)
    : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::invalidsysptr, true);
        // This member and the three after it are the page's ways out to the host, the shell, the
        // printer and the user. They are replaceable, and their callers test for an empty function
        // first. The host object is looked up at each call, so a host that is gone gives false
        // instead of a stale pointer.
        hostsender = [](const std::string& text) {
            tpg* pg = getpg();
            return pg != nullptr && pg->sendtohost(text, true);
        };
        opener = [](const std::string& target) { return shellopen(target, ""); };
        printer = [this](const std::string& text) {
            tmisc* misc = getmisc();
            return misc != nullptr && misc->printtext(this, text);
        };
        asker = [this](const std::string& question) {
            tmisc* misc = getmisc();
            return misc != nullptr && misc->askyescancel(this, question);
        };
        // Step 1.
        nextstatustime = tickms();
        savename = picturesfolder() + "untitled.bmp";
        // Step 2.
        addtab(caption, icon, "&view", "Image Browser", builtinicon("*pix*"));
        maketoolbar();
        fullscreenlink = addtoolbutton("full screen", "", "Toggle full screen mode");
        navlink = addtoolbutton("nav.", "", "Show / hide navigation panel");
        favlink = addtoolbutton("fav", "", "Favourite folders");
        addtoolseparator();
        settingslink = addtoolbutton("settings", "", "Show settings menu");
        addtoolseparator();
        openlink = addtoolbutton("open", "", "Open image for editing");
        printlink = addtoolbutton("print", "", "Print image");
        copylink = addtoolbutton("copy", "", "Copy full image to clipboard");
        saveaslink = addtoolbutton("save as", "", "Save image");
        addtoolseparator();
        explorelink = addtoolbutton("explore", "", "Explore folder");
        refreshlink = addtoolbutton("refresh", "", "Refresh list");
        if (toolbar != nullptr) toolbar->setchildrenplacement(placeleft);
        // Step 3.
        split = dynamic_cast<tvirtualpagevsplit*>(addchild("pagehsplit", "", {}, placerow));
        // The cast gives null if the child is of another type or was not made. The page then has
        // its toolbar but neither tree nor grid.
        if (split != nullptr) {
            split->fillheight = 1;
            split->createpanes(false, false);
            split->setsidebyside(1);
            // Uses the same field that setpanelshown changes later, so the initial layout and a
            // toggled one follow one rule.
            split->setsplitsize(panelsplitsize);
        }
        // Step 4.
        if (split != nullptr && split->pane(0) != nullptr) {
            nav = dynamic_cast<tvirtualnav*>(split->pane(0)->addchild(
                "nav", "", {}, placerow, tolvex::hinttext("Select folder to view as thumbnails")));
            if (nav != nullptr) {
                nav->fillheight = 1;
                nav->includemasks = picturemasks();
                nav->showfiles = 0;
                // Row clicks arrive in click, which drops them; the folder change itself is
                // noticed by the tick.
                nav->onrowclicked = notifyof<&tvirtualbrowsernails::click>(this);
                // A rebuild can leave the folder the same, which the tick's comparison would miss,
                // so it is reported separately.
                nav->onrebuilt = notifyof<&tvirtualbrowsernails::folderrebuilt>(this);
            }
        }
        // Step 5.
        if (split != nullptr && split->pane(1) != nullptr) {
            grid = tvirtualcontrol::create<tvirtualthumbnails>(form);
            if (grid != nullptr) {
                // The grid is created on the form and then embedded in the right pane, unlike the
                // tree, which its pane creates by name.
                split->pane(1)->clientpage()->embed(grid);
                grid->placement = placerow;
                grid->fillheight = 1;
                // The tree and the grid get the same masks, so both agree on which files count as
                // pictures.
                grid->mask = picturemasks();
                // A double click runs the same method as the open button.
                grid->ondoubleclick = notifyof<&tvirtualbrowsernails::opencurrent>(this);
            }
        }
        // Step 6.
        if (tpg* pg = getpg(); pg != nullptr && pg->islinked())
            openhandler = [this] { return sendopen(); };
        else
            openhandler = [this] { return shellopenfile(); };
        settimer(100);
    } catch (...) {
        swallowed();
    }
}

tvirtualbrowsernails* tvirtualbrowsernails::create(tvirtualform* form, const std::string& icon,
                                                   const std::string& caption, int slot) {
    return tvirtualcontrol::create<tvirtualbrowsernails>(form, icon, caption, slot);
}

tvirtualbrowsernails::~tvirtualbrowsernails() {
    try {
        teardown();
        // Covers a page that is closed while its settings menu still exists.
        freeobj(settingsmenu);
    } catch (...) {
        swallowed();
    }
}

// An empty text stands for no selection and also for no grid, so callers need a single test.
std::string tvirtualbrowsernails::currentfile() const {
    return grid != nullptr ? grid->currentfile() : std::string();
}

// State.

std::string tvirtualbrowsernails::statedefaults() const {
    // In "sortby" the first character is the direction, 1 for ascending, and the rest is the key,
    // so "10" is ascending by name. The folder is kept in portable form and turned back by
    // applystate.
    return "nav: 1" + crlf + "cacheondemand: 0" + crlf + "cachetodisk: 1" + crlf +
           "folder: " + toportablepath(picturesfolder()) + crlf + "sortby: 10" + crlf;
}

void tvirtualbrowsernails::applystate(tdynamictext& state) {
    setpanelshown(stateflag(state, "nav"));
    // A folder given by the program switch wins over the stored one.
    std::string folder = switchargument.empty() ? fromportablepath(state.get("folder")) : switchargumentpath();
    // Both sides of the comparison below get a closing backslash; otherwise "C:\pics" and
    // "C:\pics\" would count as different and cause a needless rebuild.
    folder = addbackslash(folder);
    if (grid != nullptr) {
        grid->sorttext = state.get("sortby");
        grid->ondemand = stateflag(state, "cacheondemand") ? 1 : 0;
        grid->cachetodisk = stateflag(state, "cachetodisk") ? 1 : 0;
    }
    if (nav != nullptr && addbackslash(nav->currentfolder) != folder) {
        // The tree reads its target from this field, so it has to be set before the rebuild. The
        // grid follows on a later tick.
        nav->requestedfolder = folder;
        nav->rebuild(false);
    }
}

void tvirtualbrowsernails::storestate(tdynamictext& state) {
    // The split size doubles as the shown flag: 0 is hidden, anything else is shown.
    state.setbool("nav", panelsplitsize != 0);
    // Without a grid these keys are left as they are in the state instead of being overwritten
    // with defaults.
    if (grid != nullptr) {
        state.setbool("cacheondemand", grid->ondemand != 0);
        state.setbool("cachetodisk", grid->cachetodisk != 0);
        state.set("sortby", grid->sorttext);
    }
    if (nav != nullptr) state.set("folder", toportablepath(addbackslash(nav->currentfolder)));
}

void tvirtualbrowsernails::settingsnotify(int phase) {
    try {
        if (phase == 1) writestate();
        if (phase == 2) readstate();
        // In this phase the settings are saved and the open button is hidden when there is no
        // handler to run.
        if (phase == 3) {
            writestate();
            if (openlink != nullptr) openlink->setvisible(static_cast<bool>(openhandler));
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualbrowsernails::setpanelshown(bool shown) {
    // Set even when there is no split, because storestate and the toolbar toggle read the field.
    // Shown is stored as the negated panel width.
    panelsplitsize = shown ? -panelwidth : 0;
    if (split == nullptr) return;
    if (split->pane(0) != nullptr) split->pane(0)->setvisible(shown);
    split->setsplitsize(panelsplitsize);
    split->relayout(true);
}

// The tick.

void tvirtualbrowsernails::tick() {
    if (!maytick(tickafterstart)) return;
    try {
        // Polling merges several quick folder changes between two ticks into one reload of the
        // grid.
        if (nav != nullptr && grid != nullptr && nav->currentfolder != rememberedfolder) {
            // Remembered before the rest is done, so an exception further down does not repeat the
            // same change on each tick.
            rememberedfolder = nav->currentfolder;
            grid->folder = addbackslash(rememberedfolder);
            // Setting the folder alone is not enough after a rebuild, when the path can be the
            // same text; the flag tells the grid to load it again.
            grid->folderchanged = 1;
            writestate();
        }
        if (tickms() >= nextstatustime) {
            // The file and drive tests in updatelinks touch the disk, so they run at intervals and
            // not on each tick.
            nextstatustime = tickms() + 500 * msfixed;
            updatelinks();
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualbrowsernails::updatelinks() {
    const std::string file = currentfile();
    // The file can vanish while it is selected, so its existence is tested and not just the
    // selection.
    const bool exists = !file.empty() && tmisc::fileexists(file);
    if (openlink != nullptr) openlink->setenabled(exists && static_cast<bool>(openhandler));
    for (tvirtuallink* link : {printlink, copylink, saveaslink})
        if (link != nullptr) link->setenabled(exists);
    // Exploring needs a reachable drive but no selected file, so this button stays usable in an
    // empty folder.
    if (explorelink != nullptr) explorelink->setenabled(grid != nullptr && pathdriveready(grid->folder));
}

// The marker is a lone zero character, which no Windows path can contain, so the tick is bound to
// see a difference. An empty text would not do, as the tree's folder may be empty too.
void tvirtualbrowsernails::folderrebuilt(tobjectex*) {
    // The grid reloads on the next tick, also for a rebuild of the same folder.
    rememberedfolder = std::string(1, '\0');
}

// Toolbar.

void tvirtualbrowsernails::onbutton(tobjectex* sender) {
    click(sender);
}

void tvirtualbrowsernails::click(tobjectex* sender) {
    try {
        // Clicks from the tree share this handler but need no action here.
        if (sender == nullptr || sender == nav) return;
        const std::string file = currentfile();
        if (sender == saveaslink) {
            saveimagefileas(this, file, savename);
        } else if (sender == settingslink) {
            settingsmenushow();
        } else if (sender == explorelink) {
            if (grid != nullptr && opener) opener(addbackslash(grid->folder));
        } else if (sender == refreshlink) {
            if (nav != nullptr) nav->rebuild(true);
        } else if (sender == fullscreenlink) {
            // Only flips the request flag; the switch itself is not made here.
            if (tpg* pg = getpg()) pg->fullscreenrequest = pg->fullscreenrequest != 0 ? 0 : 1;
        } else if (sender == favlink) {
            std::string folder;
            // A cancelled or empty choice leaves the tree where it is.
            if (nav != nullptr && choosefavfolder(this, folder) && !folder.empty()) {
                nav->requestedfolder = addbackslash(folder);
                nav->refresh();
            }
        } else if (sender == navlink) {
            // Toggles from the current split size: 0 means hidden, so the panel is shown. The
            // result is saved at once.
            setpanelshown(panelsplitsize == 0);
            writestate();
        } else if (sender == openlink) {
            opencurrent();
        } else if (sender == copylink) {
            std::string error;
            // The message may hold a file name or other plain text, so it is escaped before the
            // error box shows it.
            if (!copyimagefiletoclipboard(file, true, false, error)) showerror(escapemarkup(error));
        } else if (sender == printlink) {
            // The button's enabled state is refreshed at intervals and may be out of date, so the
            // file is tested again here.
            if (!file.empty() && plat::sys::fileexists(file) && printer) printer(file);
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualbrowsernails::opencurrent(tobjectex*) {
    try {
        const std::string file = currentfile();
        // Double clicks get here without passing the open button, so its enabled state cannot be
        // relied on and the conditions are repeated.
        if (!openhandler || file.empty() || !plat::sys::fileexists(file)) return;
        tdebug* debug = getdebug();
        // The busy text is shown first because the handler may take a while; an empty text removes
        // it afterwards.
        if (debug != nullptr) debug->showbusy("Opening: " + extractname(file) + "...");
        openhandler();
        if (debug != nullptr) debug->showbusy("");
    } catch (...) {
        swallowed();
    }
}

// The outcome is also kept in openresult as 1 or 0. The tests run from left to right, so nothing
// is sent for an empty or unsuitable name or without a sender.
bool tvirtualbrowsernails::sendopen() {
    const std::string file = currentfile();
    // The host reads its request as lines: a line break in the name would carry another one.
    openresult = !file.empty() && file.find_first_of("\r\n") == std::string::npos && hostsender &&
                         hostsender("open: " + file)
                     ? 1
                     : 0;
    return openresult != 0;
}

// False for a missing file, an empty opener or a shell that refuses, without telling these apart.
bool tvirtualbrowsernails::shellopenfile() {
    const std::string file = currentfile();
    return !file.empty() && plat::sys::fileexists(file) && opener && opener(file);
}

// The settings menu.

std::string tvirtualbrowsernails::settingsmenutext() {
    std::string text;
    tmenus* menus = getmenus();
    if (menus == nullptr || grid == nullptr) return text;
    bool ascending = true;
    int key = 0;
    // The stored text is taken apart again for the bullets, so the menu shows what the grid is set
    // to and keeps no copy of its own.
    tvirtualthumbnails::parsesort(grid->sorttext, ascending, key);
    const auto item = [&](const char* caption, const std::string& icon, const char* hint, int32_t tag) {
        menus->additem(text, captiontext(caption), icon, tolvex::hinttext(hint), "", tag, true);
    };
    item("sort ascending", tmisc::bulleticon(ascending), "Sort in ascending order", tagascending);
    item("sort descending", tmisc::bulleticon(!ascending), "Sort in descending order", tagdescending);
    menus->addsep(text);
    const char* const keys[4][2] = {{"sort by name", "Sort by name"},
                                    {"sort by date", "Sort by date"},
                                    {"sort by size", "Sort by size"},
                                    {"sort by type", "Sort by type"}};
    // The row's position is the stored key, so the rows cannot be reordered without changing the
    // meaning of saved settings. The size row has k = 2, sends tagsortbyname + 2 and, when
    // ascending, ends up as "12".
    for (int k = 0; k < 4; ++k) item(keys[k][0], tmisc::bulleticon(key == k), keys[k][1], tagsortbyname + k);
    menus->addsep(text);
    item("cache on demand", tmisc::tickicon(grid->ondemand != 0),
         "Ticked: Update visible thumbnails. Not Ticked: Update all thumbnails", tagondemand);
    item("cache to disk", tmisc::tickicon(grid->cachetodisk != 0),
         "Ticked: Store cache to disk for persistent fast retrieval. Not Ticked: Cache to RAM only", tagtodisk);
    menus->addsep(text);
    item("resample thumbnails", builtinicon("*refresh*"), "Resample all thumbnails", tagresample);
    return text;
}

void tvirtualbrowsernails::settingsmenushow() {
    try {
        // A menu that is already open is not opened twice.
        if (settingsmenu != nullptr || form == nullptr) return;
        std::string text = settingsmenutext();
        const int32_t tag = popupmenutext(form, settingsmenu, text);
        // A tag of 0 means the menu was closed without a choice.
        if (tag != 0) menucommand(tag);
    } catch (...) {
        swallowed();
    }
}

void tvirtualbrowsernails::menucommand(int32_t tag) {
    if (grid == nullptr) return;
    bool ascending = true;
    int key = 0;
    tvirtualthumbnails::parsesort(grid->sorttext, ascending, key);
    // Direction and key share one text, so changing one has to carry the other over. From "12",
    // choosing descending gives "02", and then choosing the name gives "00".
    const std::string direction = ascending ? "1" : "0";
    if (tag == tagascending || tag == tagdescending) {
        grid->sorttext = (tag == tagascending ? "1" : "0") + std::to_string(key);
    } else if (tag >= tagsortbyname && tag <= tagsortbyname + 3) {
        grid->sorttext = direction + std::to_string(tag - tagsortbyname);
    } else if (tag == tagondemand) {
        grid->ondemand = grid->ondemand != 0 ? 0 : 1;
    } else if (tag == tagtodisk) {
        grid->cachetodisk = grid->cachetodisk != 0 ? 0 : 1;
    } else if (tag == tagresample) {
        // Resampling is a single request to the grid and not a setting, so it asks first and
        // returns without writing the state.
        if (asker && asker(escapemarkup("Resample all the thumbnails?"))) grid->resamplerequested = 1;
        return;
    } else {
        // Unknown tags leave before the write below, so only a real change is saved.
        return;
    }
    writestate();
}

} // namespace tolvex
