/*
 * Shows a folder as a list under a toolbar: the way back to home, the subfolders, then the files,
 * or drives and special folders when the folder is empty. Navigation writes requestedfolder,
 * sometimes rowtoselect, and calls refresh(); rebuild() turns the request into currentfolder and
 * fills parallel vectors with one element per row, which the list callbacks and the row getters
 * read. The history stores folder and row together, and inhistory keeps back and forward from
 * recording themselves. Menu choices come back as tags and run through command().
 */
#include "toolkit/nav/virtualnav.h"

#include <algorithm>

#include "core/diag/debug.h"
#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/general/folderscan.h"
#include "core/general/generalroutines.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "platform/app/app.h"
#include "platform/sys/files.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/icons/systemimages.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

// showfolder() compares this with a lowercased name, so it has to stay in lower case.
constexpr const char* cachefolder = "zederovu.zr$";

// Tags that command() drops without telling onmenucommand. The gaps count: 110 to 114, 151, 160
// and 161 are not in the ranges and do reach the handler unless command() has a case for them.
bool nothingtag(int32_t tag) {
    return (tag >= 105 && tag <= 109) || (tag >= 115 && tag <= 150) || (tag >= 152 && tag <= 159) ||
           (tag >= 162 && tag <= 199);
}

// The last folder name of a path, with or without its trailing "\".
std::string lastfoldername(std::string path) {
    // "C:\Users\Docs\" gives "Docs". A drive root gives an empty text, as "C:\" is cut to "C:" and
    // nothing follows the colon; rebuild() therefore names the first level itself.
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    const size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

tvirtualnav::tvirtualnav(tvirtualform* owner) : tvirtualpage(owner) {
    try {
        icons = std::make_unique<tsystemimages>();
        icons->createset(false);
        toolbar = owner->addcontrol("titlegrid", "", "", "", placerow, this, {});
        const tnotifyevent onlink = notifyof<&tvirtualnav::linkclick>(this);
        auto link = [&](const char* caption, const char* icon, const char* hint) {
            tvirtualcontrol* c = toolbar != nullptr ? toolbar->addlinkleft(captiontext(caption), builtinicon(icon),
                                                                           onlink, tolvex::hinttext(hint))
                                                    : nullptr;
            // The result is null when the toolbar is missing or the link is no button, which is
            // why updatetoolbar() tests each link before use.
            return dynamic_cast<tvirtualbutton*>(c);
        };
        previous = link("back", "*undo*", "Go back");
        next = link("forward", "*redo*", "Go forward");
        fav = link("fav", "*fav*", "Favourite folders");
        menulink = link("menu", "*nav*", "Show menu");
        refreshlink = link("refresh", "*refresh*", "Refresh list");
        list = dynamic_cast<tvirtuallist*>(owner->addcontrol("list", "", "", "", placerow, this, {}));
        if (list != nullptr) {
            list->border = 0;
            list->fillheight = 1;
            list->indentrows = true;
            list->setrowheight(20);
            list->rownumbers = 1;
            list->contextmenu = 1;
            list->onitemindent = [this](tvirtualbaselist*, int row, uint16_t& indent) {
                // Negative indents are raised to 0 first, since the cast to 16 unsigned bits would
                // turn -1 into 65535.
                indent = static_cast<uint16_t>(validrow(row) ? std::max(indents[static_cast<size_t>(row)], 0) : 0);
            };
            list->onrowicon = [this](tvirtualcontrol*, int row, int& cell, tvirtualimage*& image) {
                cell = -1;
                image = nullptr;
                if (!validrow(row)) return;
                // The sign tells which image set the number belongs to. A negative one is decoded
                // for the panel's own set, so -1 is image 0 and -5 is image 4; 0 and up index the
                // shared system set. rebuild() does the encoding.
                const int n = iconindexes[static_cast<size_t>(row)];
                tsystemimages* set = n < 0 ? icons.get() : getsystemimages();
                if (set != nullptr) image = set->image(n < 0 ? -1 - n : n);
            };
            list->onrownumber = [this](tvirtualcontrol*, int& number, bool& show, int& count) {
                // The list counts from 1 over all rows, the panel from 1 over files only. With
                // firstfile 5, list number 6 is row 5 and shows as 1; rows before it show no
                // number.
                const int row = number - 1;
                show = isfile(row);
                number = row - firstfile + 1;
                count = filecount;
            };
            list->onclick = notifyof<&tvirtualnav::listclick>(this);
            list->ondoubleclick = notifyof<&tvirtualnav::openitem>(this);
            list->onenter = notifyof<&tvirtualnav::openitem>(this);
            list->onmenu = notifyof<&tvirtualnav::listmenu>(this);
        }
        // As the lowest child of its page the panel takes the rest of the page's height.
        fillheight = 1;
        acceptsdrops = 1;
        settimer(500);
        updatetoolbar();
    } catch (...) {
        swallowed();
    }
}

tvirtualnav::~tvirtualnav() {
    try {
        teardown();
        tvirtualform::freeform(menu);
    } catch (...) {
        swallowed();
    }
}

// The one place where rows are added. The five vectors and rowcount must grow together, because
// validated row numbers index them directly. Folder rows built from currentfolder carry a full
// path ending in "\", the home row an empty path, and file rows just the name, which itempath()
// completes.
void tvirtualnav::addrow(const std::string& text, const std::string& path, int indent, bool isfolder, int icon) {
    texts_.push_back(text);
    paths.push_back(path);
    indents.push_back(indent);
    folderlike.push_back(isfolder ? 1 : 0);
    iconindexes.push_back(icon);
    ++rowcount;
}

void tvirtualnav::rebuild(bool reselect) {
    // A rebuild started from within a rebuild would clear the vectors while the outer one is
    // filling them, so it is ignored.
    if (rebuilding) return;
    rebuilding = 1;
    try {
        if (!requestedfolder.empty()) requestedfolder = addbackslash(requestedfolder);
        // Has to be worked out before currentfolder is overwritten below; both history calls
        // depend on it.
        const bool changed = !sametext(requestedfolder, currentfolder);
        // Asked of the list itself, as itemindex() answers -1 while rebuilding is set.
        const int oldrow = list != nullptr ? list->itemindex() : -1;
        // Stores the row the user leaves behind. recordhistory() finds the same folder at the
        // current position and rewrites that entry, so leaving "C:\A\" at row 3 makes a later
        // back() return to row 3. The new folder gets its own entry after the list is filled.
        if (historyon && !inhistory && changed) recordhistory(oldrow, currentfolder);
        currentfolder = requestedfolder;
        icons->reset();
        texts_.clear();
        paths.clear();
        indents.clear();
        folderlike.clear();
        iconindexes.clear();
        rowcount = firstfile = foldercount = filecount = 0;

        if (currentfolder.empty()) {
            for (char letter : drivelist()) {
                const std::string path = std::string(1, letter) + ":\\";
                addrow(drivecaption(path), path, 0, true, 0);
            }
            std::string path, caption;
            // Special folders are numbered from 0, and the first index that answers false ends
            // them.
            for (int index = 0; specialfolder(index, path, caption); ++index)
                addrow(caption, path, 0, true, 0);
        } else {
            addrow(captiontext("home"), "", 0, true, 0);
            int level = 0;
            // Adds one row per backslash, each 8 deeper than the one before. "C:\Users\Docs\"
            // gives "C:\" at 8, "C:\Users\" at 16 and "C:\Users\Docs\" at 24, below home at 0. The
            // closing backslash added above is what brings in the last folder.
            for (size_t at = currentfolder.find('\\'); at != std::string::npos; at = currentfolder.find('\\', at + 1)) {
                ++level;
                const std::string path = currentfolder.substr(0, at + 1);
                std::string text = level == 1 ? path.substr(0, path.size() - 1) : lastfoldername(path);
                // Three characters are a drive root such as "C:\"; its drive caption replaces the
                // plain "C:" unless it is empty.
                if (path.size() == 3) {
                    const std::string caption = drivecaption(path);
                    if (!caption.empty()) text = caption;
                }
                addrow(text, path, 8 * level, true, 0);
            }
            std::vector<std::string> names;
            std::vector<int32_t> attributes;
            std::vector<std::string> folders, files;
            // When the drive is not ready or the scan fails, the rows leading up to the folder
            // still stand, so the user can get out again.
            if (pathdriveready(currentfolder) &&
                scanfolder(currentfolder + "*", "", 1, &names, nullptr, nullptr, nullptr, &attributes)) {
                // Sorts positions instead of names, so that names[i] and attributes[i] keep
                // belonging together. Names that differ only in case stay in scan order.
                std::vector<size_t> order(names.size());
                for (size_t i = 0; i < order.size(); ++i)
                    order[i] = i;
                std::stable_sort(order.begin(), order.end(),
                                 [&](size_t a, size_t b) { return lowercase(names[a]) < lowercase(names[b]); });
                for (size_t i : order) {
                    const std::string& name = names[i];
                    if (name == "." || name == "..") continue;
                    // Bit 0x10 marks a folder. A name without an attribute counts as a file.
                    const bool isfolder = i < attributes.size() && (attributes[i] & 0x10) != 0;
                    if (isfolder) {
                        // The masks apply to files alone; folders are held back only by
                        // showfolder().
                        if (showfolder(currentfolder + name + "\\")) folders.push_back(name);
                    } else if (matchmasks(name, includemasks) &&
                               (excludemasks.empty() || !matchmasks(name, excludemasks))) {
                        files.push_back(name);
                    }
                }
            }
            foldercount = static_cast<int32_t>(folders.size());
            filecount = static_cast<int32_t>(files.size());
            if (showfolders)
                for (const std::string& name : folders)
                    addrow(name, currentfolder + name + "\\", 0, true, 0);
            // Marks where the file rows begin. Row numbers and dropfile() count from here, so no
            // folder row may be added after it.
            firstfile = rowcount;
            tsystemimages* global = getsystemimages();
            if (showfiles)
                for (const std::string& name : files)
                    addrow(name, name, 0, false, global != nullptr ? global->fileicon(name) : 0);
            // The count is shown with the row numbers, so it covers files that have rows.
            // foldercount keeps the number found even when showfolders is off.
            if (!showfiles) filecount = 0;
        }
        // The home list has no files; with firstfile equal to rowcount, dropfile() finds no file
        // row in it.
        if (currentfolder.empty()) firstfile = rowcount;
        for (int row = 0; row < rowcount; ++row)
            if (folderlike[static_cast<size_t>(row)]) {
                const std::string& path = paths[static_cast<size_t>(row)];
                // Index 0 becomes -1 and 4 becomes -5, so a folder icon can't be mistaken for one
                // of the shared set. The home row has no path and asks for the icon of "*".
                iconindexes[static_cast<size_t>(row)] = -1 - icons->pathicon(path.empty() ? "*" : path);
            }

        if (list != nullptr) {
            list->setlines(texts_);
            // Cleared before the selection is set, so that code run by the selection, and the
            // itemindex() call for the history below, get the real row and not -1.
            rebuilding = 0;
            if (reselect)
                list->setitemindex(rowtoselect);
            else
                list->setitemindex(std::min(oldrow, rowcount - 1));
        }
        rebuilding = 0;
        if (historyon && !inhistory && changed) recordhistory(itemindex(), currentfolder);
    } catch (...) {
        swallowed();
    }
    // Repeated for the path through the catch; left set, it would block all later rebuilds.
    rebuilding = 0;
    // A row to select is good for one rebuild. The next folder opened without one starts at row 0.
    rowtoselect = 0;
    updatetoolbar();
    callnotify(this, onrebuilt);
}

int tvirtualnav::itemindex() const {
    if (list == nullptr || rebuilding) return -1;
    return list->itemindex();
}

void tvirtualnav::setitemindex(int row) {
    if (list == nullptr) return;
    // -1 means no selection, and is also the result for an empty list.
    list->setitemindex(std::clamp(row, -1, rowcount - 1));
}

int tvirtualnav::selstart() const {
    return list != nullptr ? list->selstart() : -1;
}

int tvirtualnav::selcount() const {
    return list != nullptr ? list->selcount() : 0;
}

void tvirtualnav::setmultiselect(bool flag) {
    if (list != nullptr) list->setmultiselect(flag);
}

void tvirtualnav::selectall() {
    if (list != nullptr) list->selectall();
}

std::string tvirtualnav::itemcaption(int row) const {
    return validrow(row) ? texts_[static_cast<size_t>(row)] : std::string();
}

std::string tvirtualnav::itempath(int row) const {
    if (!validrow(row)) return {};
    const std::string& path = paths[static_cast<size_t>(row)];
    // A file row is joined to currentfolder, which rebuild() has given its closing backslash.
    return folderlike[static_cast<size_t>(row)] ? path : currentfolder + path;
}

bool tvirtualnav::isfile(int row) const {
    // False for an invalid row too, so it is not simply the opposite of isfolderlike().
    return validrow(row) && !folderlike[static_cast<size_t>(row)];
}

bool tvirtualnav::isfolderlike(int row) const {
    return validrow(row) && folderlike[static_cast<size_t>(row)];
}

bool tvirtualnav::showfolder(const std::string& path) const {
    return !(folderfilter && lowercase(lastfoldername(path)) == cachefolder);
}

// History.

std::string tvirtualnav::historyfolder(const std::string& entry) {
    // An entry is the row as 4 bytes and then the folder. Exactly 4 bytes is a valid entry: the
    // home list, whose folder is empty.
    return entry.size() > 4 ? entry.substr(4) : std::string();
}

int tvirtualnav::historyrow(const std::string& entry) {
    return entry.size() >= 4 ? bytestoint(entry.substr(0, 4)) : 0;
}

void tvirtualnav::recordhistory(int row, std::string folder) {
    try {
        if (!folder.empty()) folder = addbackslash(folder);
        const int n = static_cast<int>(history.size());
        historyposition = n == 0 ? 0 : std::clamp(historyposition, 0, n - 1);
        // Going somewhere new drops what lay ahead. With five entries at position 2, three stay
        // and the new one becomes index 3.
        if (n > 0) history.resize(static_cast<size_t>(historyposition) + 1);
        const std::string entry = inttobytes(row) + folder;
        // The same folder at the current position is overwritten, which updates its row and avoids
        // two equal neighbours.
        if (!history.empty() && sametext(historyfolder(history[static_cast<size_t>(historyposition)]), folder))
            history[static_cast<size_t>(historyposition)] = entry;
        else
            history.push_back(entry);
        historyposition = static_cast<int32_t>(history.size()) - 1;
    } catch (...) {
        swallowed();
    }
}

void tvirtualnav::back() {
    if (historyposition <= 0 || history.empty()) return;
    // The minimum pulls a position beyond the end back into range: position 7 with 3 entries
    // becomes 2, the last one. In range it is one step back, 2 to 1.
    historyposition = std::min<int32_t>(historyposition, static_cast<int32_t>(history.size())) - 1;
    gohistory();
    updatetoolbar();
}

void tvirtualnav::forward() {
    if (historyposition + 1 >= static_cast<int32_t>(history.size())) return;
    ++historyposition;
    gohistory();
    updatetoolbar();
}

void tvirtualnav::gohistory() {
    if (historyposition < 0 || historyposition >= static_cast<int32_t>(history.size())) return;
    // Tells rebuild() not to record this visit, which would cut off the entries ahead. It covers
    // just the refresh() call, so the rebuild has to happen inside it.
    inhistory = 1;
    try {
        const std::string& entry = history[static_cast<size_t>(historyposition)];
        requestedfolder = historyfolder(entry);
        rowtoselect = historyrow(entry);
        refresh();
    } catch (...) {
        swallowed();
    }
    inhistory = 0;
}

void tvirtualnav::tick() {
    try {
        if (static_cast<int>(history.size()) > historylimit) {
            // One at a time at positions 0 to 99 of the shrinking list.
            for (int i = 0; i < 100 && i < static_cast<int>(history.size()); ++i)
                history.erase(history.begin() + i);
            // The erases have shifted the entries, so the old position no longer names the same
            // one; the newest becomes current.
            historyposition = static_cast<int32_t>(history.size()) - 1;
        }
    } catch (...) {
        swallowed();
    }
    // Repeated on each tick, so changes to fields such as showtoolbar, historyon or showmenulink
    // show up without a setter.
    updatetoolbar();
}

void tvirtualnav::updatetoolbar() {
    try {
        if (toolbar != nullptr) toolbar->setvisible(showtoolbar != 0);
        const int n = static_cast<int>(history.size());
        if (previous != nullptr) {
            previous->setvisible(historyon != 0);
            // The same limits as in back() and forward(). With 3 entries at position 2, back is
            // enabled and forward is not.
            previous->setenabled(historyposition > 0 && n > 0);
        }
        if (next != nullptr) {
            next->setvisible(historyon != 0);
            next->setenabled(historyposition + 1 < n);
        }
        if (menulink != nullptr) menulink->setvisible(showmenulink != 0);
        if (list != nullptr) list->hinttext = hinttext;
    } catch (...) {
        swallowed();
    }
}

// Clicks and opening.

void tvirtualnav::linkclick(tobjectex* sender) {
    if (sender == previous)
        back();
    else if (sender == next)
        forward();
    else if (sender == menulink)
        showmenu();
    else if (sender == fav)
        favourite();
    else if (sender == refreshlink)
        rebuild(false);
}

void tvirtualnav::favourite() {
    // The dialog works on a copy, so a cancelled choice leaves requestedfolder alone.
    std::string folder = requestedfolder;
    if (!choosefavfolder(fav, folder)) return;
    requestedfolder = folder;
    refresh();
}

void tvirtualnav::listclick(tobjectex*) {
    // For a file row onfilechosen comes first; onrowclicked follows for rows of either kind.
    if (isfile(itemindex())) callnotify(this, onfilechosen);
    callnotify(this, onrowclicked);
}

void tvirtualnav::openitem(tobjectex*) {
    const int row = itemindex();
    if (isfolderlike(row)) {
        // The home row has an empty path, so opening it leads to the list of drives and special
        // folders.
        requestedfolder = itempath(row);
        refresh();
    } else if (isfile(row)) {
        callnotify(this, onopen);
    }
}

void tvirtualnav::listmenu(tobjectex*) {
    showmenu();
}

bool tvirtualnav::dropfile(tvirtualform*, const std::string& filename, int, int, const std::string& text) {
    if (!showfolders) return false;
    try {
        // Here text is the folder to open and filename the full path of the file to select in it.
        // When both are the same, or the file isn't listed, the first file row is selected, if
        // there is one.
        requestedfolder = text;
        refresh();
        int row = rowcount > firstfile ? firstfile : -1;
        if (!sametext(filename, text))
            for (int r = firstfile; r < rowcount; ++r)
                if (sametext(itempath(r), filename)) {
                    row = r;
                    break;
                }
        if (row >= 0) setitemindex(row);
    } catch (...) {
        swallowed();
    }
    return false;
}

// The menu.

void tvirtualnav::showmenu() {
    // A menu pointer still set means a pop-up of this panel exists, and no second one is opened.
    if (menu != nullptr || form == nullptr) return;
    tmenus* menus = getmenus();
    if (menus == nullptr) return;
    std::string text = "MENU";
    int32_t tag = 0;
    try {
        const int row = itemindex();
        const bool hasfile = isfile(row);
        // False for the home row, which has no path to run or to open in a new window.
        const bool haspath = validrow(row) && !paths[static_cast<size_t>(row)].empty();
        bool selectedfile = false, lastselectedfile = false;
        // The selection is a run of rows: start 4 and count 3 cover 4, 5 and 6. A start of -1, as
        // without a list, ends the loop at once.
        for (int r = selstart(), end = selstart() + selcount(); r >= 0 && r < end; ++r)
            if (isfile(r)) selectedfile = true;
        if (selcount() > 0) lastselectedfile = isfile(selstart() + selcount() - 1);
        const int n = static_cast<int>(history.size());
        const auto add = [&](int32_t t, const char* caption, const char* hint, const char* icon, bool enabled) {
            menus->additem(text, captiontext(caption), builtinicon(icon), tolvex::hinttext(hint), "", t, enabled);
        };
        add(cmdhome, "home", "Go home", "*home*", true);
        if (historyon) {
            add(cmdback, "back", "Go back", "*undo*", historyposition > 0 && n > 0);
            add(cmdforward, "forward", "Go forward", "*redo*", historyposition + 1 < n);
        }
        if (haspath) {
            add(cmdrunlink, "run link", "Open link using system resource", "*open*", true);
            add(cmdopennew, "open in new window", "Open link in a new window", "*new*", true);
        }
        add(cmdnewwindow, "new window", "Open new window", "*new*", true);
        if (lastselectedfile)
            add(cmdcopynames, "copy filename(s)", "Copy selected filename(s) to clipboard as plain text", "*copy*",
                true);
        if (hasfile) {
            add(cmdbase64, "copy base64", "Copy file to clipboard as base64 encoded text - 68 character lines",
                "*copy*", true);
            add(cmdbase64k, "copy base64 (1K)", "Copy file to clipboard as base64 encoded text - 1,000 character lines",
                "*copy*", true);
        }
        add(cmdshowfolder, "show folder", "Explore folder", "*folder*", !currentfolder.empty());
        add(cmdrefresh, "refresh", "Refresh list", "*refresh*", true);
        if (hasfile || selectedfile) menus->addsep(text);
        if (hasfile) add(cmdsendone, "send one...", "Send selected file to folder", "*saveas*", true);
        if (selectedfile) add(cmdsendselection, "send selection...", "Send selected files to folder", "*saveas*", true);
        if (onmenuextension) {
            menus->addsep(text);
            // The handler can append its own entries to the text. Their tags come back through the
            // default case of command(), so they have to avoid the cmd values and the ranges in
            // nothingtag().
            onmenuextension(this, text);
        }
        tag = popupmenutext(form, menu, text);
    } catch (...) {
        swallowed();
        // The entries added so far live in the registry, not in the text, and would keep their
        // slots if the text were just dropped.
        menus->freemenu(text);
    }
    command(tag);
}

void tvirtualnav::command(int32_t tag) {
    try {
        switch (tag) {
        case cmdhome:
            requestedfolder.clear();
            refresh();
            break;
        case cmdrefresh:
            rebuild(false);
            break;
        case cmdback:
            back();
            break;
        case cmdforward:
            forward();
            break;
        case cmdshowfolder:
            if (!currentfolder.empty()) shellopen(currentfolder, "");
            break;
        case cmdsendone:
            sendone();
            break;
        case cmdsendselection:
            sendselection();
            break;
        case cmdbase64:
            copybase64(68);
            break;
        case cmdbase64k:
            copybase64(1000);
            break;
        case cmdcopynames:
            copyfilenames(true);
            break;
        case cmdrunlink:
            // The row is read afresh here, since the menu was built from an earlier look at the
            // selection.
            if (validrow(itemindex())) shellopen(itempath(itemindex()), "");
            break;
        case cmdopennew:
            if (tmisc* misc = getmisc(); misc != nullptr && validrow(itemindex()))
                misc->runinstance("/view", itempath(itemindex()));
            break;
        case cmdnewwindow:
            if (tmisc* misc = getmisc()) misc->runinstance("/view", "");
            break;
        default:
            // What is neither a command of the panel nor a reserved tag belongs to the owner's
            // menu extension.
            if (nothingtag(tag)) break;
            if (onmenucommand) onmenucommand(this, tag);
            break;
        }
    } catch (...) {
        swallowed();
    }
}

// Clipboard and copies.

void tvirtualnav::copyfilenames(bool fullpaths) {
    try {
        std::string text;
        for (int r = selstart(), end = selstart() + selcount(); r >= 0 && r < end; ++r)
            if (isfile(r)) text += (fullpaths ? itempath(r) : itemcaption(r)) + "\r\n";
        // With no file selected the clipboard keeps what it had. Otherwise each name, the last one
        // included, ends in a line break.
        if (!text.empty()) plat::win::setclipboardtext(text);
    } catch (...) {
        swallowed();
    }
}

void tvirtualnav::copybase64(int linelength) {
    std::string error;
    try {
        const int row = itemindex();
        if (!isfile(row)) return;
        const std::string filename = itempath(row);
        // Base64 takes 4 bytes for every 3 plus a line break per line: known before loading.
        const int64_t size = filesize(filename);
        // A negative size skips the estimate and leaves it to loadfile to report the trouble.
        if (size >= 0) {
            const int64_t encoded = (size + 2) / 3 * 4;
            // 100 bytes make 34 groups of 4, so 136 characters; at 68 a line that is 136 / 68 + 1
            // = 3 breaks of 2 bytes, 142 in all. The maximum with 1 prevents a division by zero.
            const int64_t total = encoded + (encoded / std::max(linelength, 1) + 1) * 2;
            if (total > static_cast<int64_t>(plat::win::maxclipboardbytes)) {
                showerror(escapemarkup("Capacity reached"));
                return;
            }
        }
        tio* io = getio();
        std::string data, text;
        if (io == nullptr || !io->loadfile(filename, data, error)) {
            showerror(escapemarkup(error.empty() ? "Out of memory" : error));
            return;
        }
        if (!io->base64encode(std::move(data), linelength, text) || !plat::win::setclipboardtext(text))
            showerror(escapemarkup("Task failed"));
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Task failed"));
    }
}

void tvirtualnav::sendone() {
    try {
        const int row = itemindex();
        if (!isfile(row)) return;
        const std::string name = itemcaption(row);
        std::string path = addbackslash(lastfolder) + name, entry;
        const std::string filter = safecaptiontext("document") + " (" + extractext(name, false) + ")";
        if (!savefiledialog(this, filter, "", path, entry, "")) return;
        // Remembered before the copy, so the next send starts in the chosen folder even when this
        // copy fails.
        lastfolder = extractpath(path);
        if (!copyfile(itempath(row), path)) showerror(escapemarkup("Task failed"));
    } catch (...) {
        swallowed();
    }
}

void tvirtualnav::sendselection() {
    tdebug* debug = getdebug();
    try {
        std::string folder = lastfolder;
        if (!askfolder(nullptr, folder)) return;
        folder = addbackslash(folder);
        lastfolder = folder;
        tmisc* misc = getmisc();
        bool skipall = false, replaceall = false;
        std::string report;
        // A cancel left over from earlier work would otherwise end this run at its first file.
        if (debug != nullptr) debug->cancelrequested = 0;
        for (int r = selstart(), end = selstart() + selcount(); r >= 0 && r < end; ++r) {
            if (!isfile(r)) continue;
            const std::string target = folder + itemcaption(r);
            if (debug != nullptr) debug->showbusy(captiontext("sending") + ": \r\n" + target);
            // Lets a click on the busy display's button be handled, so it must come before the
            // test of cancelrequested.
            plat::app::processmessages();
            if (debug != nullptr && debug->cancelrequested) break;
            if (plat::sys::fileexists(target) && !replaceall) {
                // Without anyone to ask, the answer stays cancel and the run stops at an existing
                // target instead of overwriting it. Once skipall is set, existing targets are
                // skipped without a question.
                int answer = skipall ? tmisc::skipall : tmisc::cancel;
                if (!skipall && misc != nullptr)
                    answer = misc->askskipreplace(debug != nullptr ? debug->busybutton() : nullptr,
                                                  escapemarkup("Replace existing file") + ":\r\n" + target);
                if (answer == tmisc::cancel) break;
                if (answer == tmisc::skipall) skipall = true;
                // From the next file on, the test for an existing target is bypassed. This file,
                // like one with a single replace, falls through to the copy.
                if (answer == tmisc::replaceall) replaceall = true;
                if (answer == tmisc::skiponce || answer == tmisc::skipall) {
                    report += captiontext("skipped") + " - " + target + "\r\n";
                    continue;
                }
            }
            std::string error;
            // A failed copy is noted and the run goes on with the next file; the notes are shown
            // together at the end.
            if (!copyfileex(itempath(r), target, error)) report += escapemarkup(error) + " - " + target + "\r\n";
        }
        // Reached after a cancel as well, and repeated in the catch, so the busy display isn't
        // left showing the last target.
        if (debug != nullptr) debug->showbusy("");
        if (!report.empty() && misc != nullptr) misc->showreport(nullptr, captiontext("files not copied"), report);
    } catch (...) {
        swallowed();
        if (debug != nullptr) debug->showbusy("");
    }
}

} // namespace tolvex
