/*
 * Lists the image files of one folder beside a preview of the selected one and keeps the chosen
 * path in a settings slot. setpath splits a path in two: setfolder refills the list through
 * rebuildlist, then selectname picks the row. A row change comes back through click to
 * loadselected, which reads the file, stores the path and fills the preview. Row 0 is the "none"
 * entry, so files start at row 1 and an index of 0 or less means no selection.
 */
#include "tools/controls/virtualanimationviewer.h"

#include "core/diag/swallowed.h"
#include "core/general/folderscan.h"
#include "core/general/lines.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "imaging/loading/imageformats.h"
#include "platform/sys/paths.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <algorithm>

namespace tolvex {

namespace {

std::string supportfolder(const char* name) {
    return addbackslash(makerfolder(std::string("Files\\") + name));
}

// The folder part of a path, up to and with its last backslash.
std::string folderpart(const std::string& path) {
    // "C:\a\b.ani" gives "C:\a\", and a bare "b.ani" gives an empty text, which setfolder takes as
    // no folder.
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

tvirtualanimationviewer::tvirtualanimationviewer(tvirtualform* owner, const std::string& title)
    : tvirtualpage(owner), folderlabel(captiontext("folder")), listlabel(captiontext("files")) {
    try {
        const std::string shown = title.empty() ? captiontext("images") : title;
        setcaption(shown);
        height = 200;
        border = 0;
        const tnotifyevent handler =
            notifyof<static_cast<void (tvirtualanimationviewer::*)(tobjectex*)>(&tvirtualanimationviewer::click)>(this);
        toolbar = addchild("titlegrid", shown, {}, placerow);
        if (toolbar != nullptr) {
            animationslink = toolbar->addlinkright(captiontext("animations"), builtinicon("*fileani*"), handler,
                                                   "Load Animations Support Folder");
            pictureslink = toolbar->addlinkright(captiontext("pictures"), builtinicon("*pix*"), handler,
                                                 "Load Pictures Support Folder");
            cursorslink = toolbar->addlinkright(captiontext("cursors"), builtinicon("*filecur*"), handler,
                                                "Load Cursors Support Folder");
            refreshlink =
                toolbar->addlinkright(captiontext("refresh"), builtinicon("*refresh*"), handler, "Update list");
            folderlink =
                toolbar->addlinkright(captiontext("folder"), builtinicon("*nav*"), handler, "View current Folder");
        }
        folderline = addchild("link", "", handler, placerow, "Change current Folder");
        if (folderline != nullptr) folderline->setvisible(false);
        splitpage = dynamic_cast<tvirtualpagevsplit*>(addchild("pagevsplit", "", {}, placerow));
        if (splitpage != nullptr) {
            splitpage->fillheight = 1;
            splitpage->createpanes(false, false);
            splitpage->setsidebyside(1);
            splitpage->setsplitpercent(50);
            if (tvirtualpage* pane = splitpage->firstpane) {
                pane->addchild("label", captiontext("preview"), {}, placerow);
                preview = dynamic_cast<tvirtualbutton*>(
                    pane->addchild("button", "", {}, placerow, "View of current animation/image"));
                if (preview != nullptr) {
                    preview->setinteraction(0);
                    preview->fillheight = 1;
                }
            }
            if (tvirtualpage* pane = splitpage->secondpane) {
                namelink = pane->addchild("labellink", listlabel, handler, placerow,
                                          "Name of current animation/image. Click to scroll name into view.");
                list = dynamic_cast<tvirtuallist*>(
                    pane->addchild("list", "", handler, placerow, "List of available animations/images"));
                if (list != nullptr) {
                    list->fillheight = 1;
                    // The index change shares the click handler, so a row reached in another way
                    // than by a click loads its file too.
                    list->onindexchange = handler;
                    list->setitemindex(0);
                }
            }
        }
        // No folder is set yet, so this leaves just the "none" row. The direct call of tick then
        // disables the folder and refresh links without waiting a second for the timer.
        rebuildlist();
        tick();
        settimer(1000);
    } catch (...) {
        swallowed();
    }
}

void tvirtualanimationviewer::showsupportlinks(bool on) {
    supportlinks = on ? 1 : 0;
    for (tvirtualcontrol* link : {animationslink, pictureslink, cursorslink})
        if (link != nullptr) link->setvisible(on);
}

void tvirtualanimationviewer::setsupportonly(bool on) {
    if ((supportonly != 0) == on) return;
    supportonly = on ? 1 : 0;
    // Sending the current path through setpath again applies the new rule: when the option goes
    // on, a folder outside the three support folders is swapped for the animations folder. The
    // flag must be set before this call.
    setpath(currentpath());
}

void tvirtualanimationviewer::setpath(const std::string& path) {
    try {
        // The folder goes first, because selectname looks the name up in the list that setfolder
        // has just filled.
        setfolder(folderpart(path));
        selectname(path);
    } catch (...) {
        swallowed();
    }
}

void tvirtualanimationviewer::setfolder(const std::string& path) {
    try {
        // An empty path stays empty and means no folder; with a backslash added it would name the
        // root of the current drive.
        std::string wanted = path.empty() ? std::string() : addbackslash(path);
        bool replaced = false;
        if (supportonly != 0) {
            const std::string animations = supportfolder("Animations");
            if (!sametext(wanted, animations) && !sametext(wanted, supportfolder("Pictures")) &&
                !sametext(wanted, supportfolder("Cursors"))) {
                wanted = animations;
                // A swapped folder skips the test below, so the list is read again even if the
                // animations folder was already the current one.
                replaced = true;
            }
        }
        // An unchanged folder is not scanned again here; the refresh link calls rebuildlist
        // directly for that.
        if (!replaced && sametext(wanted, folder_)) return;
        folder_ = wanted;
        // Called for its side effect: a missing folder is created before the list is read from it.
        folder();
        rebuildlist();
    } catch (...) {
        swallowed();
    }
}

std::string tvirtualanimationviewer::folder() {
    try {
        // The folder is created on first use, and only where writing is allowed. If that fails the
        // path is still returned, so callers cannot take it as proof that the folder exists.
        if (!folder_.empty() && maywrite && !folderexists(folder_)) createfolders(folder_);
    } catch (...) {
        swallowed();
    }
    return folder_;
}

std::string tvirtualanimationviewer::currentpath() {
    return folder() + selectedname();
}

std::string tvirtualanimationviewer::selectedname() const {
    // The "none" row yields an empty name, which makes currentpath the folder alone.
    if (list == nullptr || list->itemindex() <= 0) return "";
    return list->itemtext(list->itemindex());
}

void tvirtualanimationviewer::rebuildlist() {
    try {
        if (list == nullptr) return;
        // The selection is remembered by name, because row numbers shift. If "b.ani" is in row 2
        // after "a.ani" and a new "a2.ani" sorts between them, it must be found again in row 3.
        const std::string remembered = selectedname();
        std::vector<std::string> names;
        if (!folder_.empty())
            for (const std::string& line : splitlines(foldertextsorted(folder() + "*", false)))
                if (!line.empty() && isimagesourceext(line)) names.push_back(line);
        names.insert(names.begin(), "(" + captiontext("none") + ")");
        list->setlines(std::move(names));
        // Under an update lock the row is left to the caller, as selectname does when it asks for
        // a rebuild. Otherwise the remembered file is selected again, or row 0 if it is gone.
        if (list->updatelockcount == 0) {
            int line = 0;
            for (int i = 1; i < list->count && line == 0 && !remembered.empty(); ++i)
                if (sametext(list->itemtext(i), remembered)) line = i;
            list->setitemindex(line);
        }
        updatecaptions();
    } catch (...) {
        swallowed();
    }
}

void tvirtualanimationviewer::selectname(const std::string& name, bool rebuild) {
    if (list == nullptr) return;
    const std::string file = plat::sys::lastelement(name);
    // Without a rebuild, a name that is already selected needs no work and its preview is not
    // loaded again.
    if (!rebuild && file == selectedname()) return;
    if (rebuild) {
        // The lock covers both the refill and the choice of the row, and it keeps rebuildlist from
        // selecting a row of its own.
        list->beginupdate();
        rebuildlist();
    }
    try {
        int line = 0;
        for (int i = 1; i < list->count && line == 0 && !file.empty(); ++i)
            if (sametext(list->itemtext(i), file)) line = i;
        const int before = list->itemindex();
        list->setitemindex(line);
        list->settoprow(line);
        // Setting the same index again is no index change, so the load is started by hand. After a
        // rebuild, row 3 may hold another file than before although the number is the same. Row 0
        // has no file to load.
        if (before == line && line != 0) loadselected();
    } catch (...) {
        swallowed();
    }
    // Outside the try block, so that the lock is released even when selecting the row fails.
    if (rebuild) list->endupdate();
}

void tvirtualanimationviewer::loadselected() {
    try {
        const std::string name = selectedname();
        const std::string path = folder() + name;
        std::string content, error;
        tio* io = getio();
        if (!name.empty() && io != nullptr) {
            const int64_t size = sizeoffile(path);
            // A file of unknown size, one larger than maxpreview or one that cannot be read leaves
            // the content empty. The preview then goes blank instead of showing half a file or the
            // previous picture.
            if (size < 0 || size > maxpreview || !io->loadfile(path, content, error)) content.clear();
        }
        // Stored for the "none" row as well, where the path is just the folder, so the folder is
        // remembered without a file.
        if (sysptr >= 0)
            if (tvirtualstorage* storage = getstorage()) storage->settext(sysptr, path);
        if (preview != nullptr) preview->setglyph(content);
        updatecaptions();
        tick();
    } catch (...) {
        swallowed();
    }
}

void tvirtualanimationviewer::updatecaptions() {
    if (namelink != nullptr) namelink->setcaption(listlabel);
    if (folderline != nullptr) folderline->setcaption(folderlabel + ": " + folder_);
}

void tvirtualanimationviewer::click(tobjectex* sender) {
    try {
        if (sender == nullptr) return;
        if (sender == list) {
            loadselected();
        } else if (sender == folderline) {
            // The variable works both ways: it gives the dialog its starting folder and receives
            // the one chosen.
            std::string chosen = folder();
            if (askfolder(this, chosen)) {
                setfolder(chosen);
                // A new folder may leave the selection on row 0, with no load to store the path.
                // The storage is therefore told of the change here, and phase 1 writes the path.
                if (sysptr >= 0)
                    if (tvirtualstorage* storage = getstorage()) storage->changed();
            }
        } else if (sender == animationslink) {
            setfolder(supportfolder("Animations"));
        } else if (sender == pictureslink) {
            setfolder(supportfolder("Pictures"));
        } else if (sender == cursorslink) {
            setfolder(supportfolder("Cursors"));
        } else if (sender == namelink) {
            // With nothing selected the index can be below 0, and the list then scrolls to its
            // first row.
            if (list != nullptr) list->settoprow(std::max(list->itemindex(), 0));
        } else if (sender == refreshlink) {
            rebuildlist();
        } else if (sender == folderlink) {
            // folder() is used instead of folder_ so that a missing folder is created, where
            // allowed, before it is opened.
            if (!folder_.empty()) shellopen(folder(), "");
        }
        tick();
    } catch (...) {
        swallowed();
    }
}

void tvirtualanimationviewer::settingsnotify(int phase) {
    try {
        if (sysptr < 0) return;
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr) return;
        // Reading goes through setpath and so obeys supportonly: a stored path outside the support
        // folders comes back as the animations folder.
        if (phase == 1)
            storage->settext(sysptr, currentpath());
        else if (phase == 2)
            setpath(storage->gettext(sysptr));
    } catch (...) {
        swallowed();
    }
}

// The folder changes by several routes, so the links' state is worked out from folder_ each time
// instead of being set by each route.
void tvirtualanimationviewer::tick() {
    for (tvirtualcontrol* link : {folderlink, refreshlink})
        if (link != nullptr) link->setenabled(!folder_.empty());
}

} // namespace tolvex
