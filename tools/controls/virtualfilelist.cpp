/*
 * Lists the files of one folder with one ending and lets the owner load and save them through
 * callbacks. Row 0 is "(none)"; the rows after it show title-cased names, while files_ holds the
 * real file names at the same indexes. Both are replaced together in rebuild, which everything
 * that changes the folder, the ending or the files goes through. The callbacks deal with the
 * content, and the reading and writing of the files happens here.
 */
#include "tools/controls/virtualfilelist.h"

#include "core/diag/swallowed.h"
#include "core/general/folderscan.h"
#include "core/general/lines.h"
#include "core/general/parseurl.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/general/windowhelpers.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"
#include "tools/controls/filenames.h"

#include <algorithm>

namespace tolvex {

tvirtualfilelist::tvirtualfilelist(tvirtualform* owner, const std::string& title, const std::string& kind)
    : tvirtualpage(owner), kindlabel(kind) {
    try {
        setcaption(title);
        height = 300;
        fillheight = 1;
        border = 0;
        const tnotifyevent handler = notifyof<&tvirtualfilelist::linkclicked>(this);
        if (tvirtualcontrol* bar = addchild("titlegrid", title, {}, placerow)) {
            saveaslink = bar->addlinkright(captiontext("save as"), builtinicon("*saveas*"), handler);
            savelink = bar->addlinkright(captiontext("save"), builtinicon("*floppydisk*"), handler);
            loadlink = bar->addlinkright(captiontext("load"), builtinicon("*open*"), handler);
            folderlink = bar->addlinkright(captiontext("folder"), builtinicon("*nav*"), handler);
            refreshlink = bar->addlinkright(captiontext("refresh"), builtinicon("*refresh*"), handler);
        }
        list = dynamic_cast<tvirtuallist*>(addchild("list", "", handler, placerow));
        if (list != nullptr) list->setitemindex(0);
        refresh();
        updatelinks();
        // The callbacks are not passed to the constructor, so the links can't be right yet; tick
        // brings them up to date once the owner has set them.
        settimer(1000);
    } catch (...) {
        swallowed();
    }
}

// Accepts "*.txt", ".txt" and "txt" alike and keeps "txt". With an empty ending the list shows
// just "(none)".
void tvirtualfilelist::setfilter(const std::string& filter) {
    std::string ext = trim(filter);
    if (ext.rfind("*.", 0) == 0)
        ext.erase(0, 2);
    else if (ext.rfind('.', 0) == 0)
        ext.erase(0, 1);
    extension = ext;
    refresh();
}

// The folder changes before the refresh, which still takes the selected name from the old rows, so
// a file of the same name in the new folder stays selected.
void tvirtualfilelist::setfolder(const std::string& path) {
    folderpath = path.empty() ? std::string("\\") : path;
    refresh();
    updatelinks();
}

void tvirtualfilelist::setrowicon(const std::string& icon) {
    if (list != nullptr) list->setrowicon(icon);
}

// Asking for the path can create the folder. A failure to create it is swallowed and the path
// returned all the same, so a result doesn't prove that the folder exists.
std::string tvirtualfilelist::folder() {
    const std::string path = addbackslash(folderpath);
    try {
        if (hasfolder() && maywrite && !folderexists(path)) createfolders(path);
    } catch (...) {
        swallowed();
    }
    return path;
}

// Takes one ending off, so with "txt" the name "Note.txt" gives "Note" and "Note" stays as it is.
// Callers may therefore pass names with or without the ending.
std::string tvirtualfilelist::barename(const std::string& filename) const {
    std::string name = plat::sys::lastelement(filename);
    const std::string ending = "." + extension;
    if (name.size() >= ending.size() && sametext(name.substr(name.size() - ending.size()), ending))
        name.resize(name.size() - ending.size());
    return name;
}

// Empty for "(none)" and without a selection, which the callers use as the test for a chosen file.
std::string tvirtualfilelist::currentpath() {
    if (!hasfolder() || list == nullptr || list->itemindex() <= 0) return "";
    const auto line = static_cast<size_t>(list->itemindex());
    // The real name comes from files_ because the row shows a title-cased one; the row's text
    // serves only when files_ has no entry for it.
    return folder() + (line < files_.size() ? files_[line] : list->itemtext(list->itemindex()) + "." + extension);
}

std::string tvirtualfilelist::currentname() {
    return barename(currentpath());
}

void tvirtualfilelist::selectname(const std::string& filename) {
    try {
        const std::string name = barename(filename);
        if (list == nullptr || name == currentname()) return;
        // Row 0 is the fallback, so a name that isn't listed selects "(none)".
        int line = 0;
        for (int i = 1; i < list->count && line == 0; ++i)
            if (sametext(list->itemtext(i), name)) line = i;
        list->setitemindex(line);
    } catch (...) {
        swallowed();
    }
}

// Reads the folder again, selects the given name, or "(none)" when it is gone, and reports a
// change even if the selection is the same as before.
void tvirtualfilelist::rebuild(const std::string& selectedname) {
    try {
        if (list == nullptr) return;
        const std::string name = barename(selectedname);
        std::vector<std::pair<std::string, std::string>> found; // shown name, file name
        if (hasfolder() && !extension.empty()) {
            const std::string text = foldertextsorted(folder() + "*." + extension, false);
            for (const std::string& line : splitlines(text))
                if (!line.empty()) found.emplace_back(titlecase(barename(line)), line);
            // Sorted again by the shown name, with the file name deciding between equal ones.
            // Sorting pairs keeps each shown name with its file.
            std::sort(found.begin(), found.end());
        }
        std::vector<std::string> names{"(" + captiontext("none") + ")"};
        // The empty first entry matches the "(none)" row; without it every row would lead to the
        // file of its neighbour.
        files_.assign(1, std::string());
        for (auto& [shown, file] : found) {
            names.push_back(shown);
            files_.push_back(file);
        }
        int line = 0;
        for (size_t i = 1; i < names.size() && line == 0; ++i)
            if (sametext(names[i], name)) line = static_cast<int>(i);
        // The names are moved away here, so the search for the selected row has to come first.
        list->setlines(std::move(names));
        list->setitemindex(line);
        changed();
    } catch (...) {
        swallowed();
    }
}

// The current name is taken before rebuild replaces the rows and files_ it depends on.
void tvirtualfilelist::refresh() {
    rebuild(currentname());
}

// Loading is possible without a selected file, as load handles "(none)" too. Saving needs a file
// to replace, while saving under a new name needs just a folder.
void tvirtualfilelist::updatelinks() {
    const bool current = hasfolder() && !currentpath().empty();
    if (folderlink != nullptr) folderlink->setenabled(hasfolder());
    if (loadlink != nullptr) loadlink->setenabled(bool(onload));
    if (savelink != nullptr) savelink->setenabled(bool(onsave) && current);
    if (saveaslink != nullptr) saveaslink->setenabled(bool(onsave) && hasfolder());
}

void tvirtualfilelist::tick() {
    updatelinks();
}

void tvirtualfilelist::changed() {
    tvirtualpage::changed();
    // An owner that has set only onclick still learns of the change; with onchanged assigned,
    // onclick is left out.
    if (!onchanged.assigned()) onclick(this);
}

// Phase 1 stores the name without folder and ending, phase 2 selects it again. An empty text
// stands for "(none)".
void tvirtualfilelist::settingsnotify(int phase) {
    try {
        if (sysptr < 0) return;
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr) return;
        if (phase == 1)
            storage->settext(sysptr, currentname());
        else if (phase == 2)
            selectname(storage->gettext(sysptr));
    } catch (...) {
        swallowed();
    }
}

void tvirtualfilelist::linkclicked(tobjectex* sender) {
    try {
        if (sender == nullptr) return;
        if (sender == list)
            changed();
        else if (sender == refreshlink)
            refresh();
        else if (sender == folderlink && hasfolder())
            shellopen(folder(), "");
        else if (sender == loadlink)
            load();
        else if (sender == savelink)
            save();
        else if (sender == saveaslink)
            saveas();
        updatelinks();
    } catch (...) {
        swallowed();
    }
}

// With "(none)" selected nothing is read, and the callback gets an empty path and empty content. A
// change is reported only when the callback accepts.
void tvirtualfilelist::load() {
    if (!onload) return;
    std::string error;
    const std::string path = currentpath();
    std::string content;
    tio* io = getio();
    if (!path.empty() && (io == nullptr || !io->loadfile(path, content, error))) {
        showifnotok(error.empty() ? "Unexpected error" : error);
        return;
    }
    std::string refusal; // the read leaves its error text even when it succeeds
    if (onload(this, path, refusal, content))
        changed();
    else
        showifnotok(refusal.empty() ? "Unexpected error" : refusal);
}

void tvirtualfilelist::save() {
    const std::string path = currentpath();
    if (!onsave || !hasfolder() || path.empty()) return;
    std::string content, error;
    // The content is fetched before the question, so a refusal by the owner comes up without
    // asking about replacing first.
    if (!onsave(this, path, error, content)) {
        showifnotok(error);
        return;
    }
    // A file that has vanished since it was listed is written again without a question.
    if (plat::sys::fileexists(path)) {
        std::string question = captiontext("replace");
        if (!kindlabel.empty()) question += " " + kindlabel;
        question += ":\r\n" + barename(path) + "?";
        if (!askquerytimed(question, -60)) return;
    }
    tio* io = getio();
    if (io != nullptr && io->savefile(path, content, error))
        changed();
    else
        showifnotok(error.empty() ? "Task failed" : error);
}

// Only a name without visible characters leads to another question; a refusal by the owner or a
// failed write ends the attempt.
void tvirtualfilelist::saveas() {
    if (!onsave || !hasfolder()) return;
    const std::string prompt =
        kindlabel.empty() ? captiontext("file name") : kindlabel + " " + captiontext("name");
    std::string name;
    for (;;) {
        if (!inputtexttimed(name, captiontext("save as"), prompt, captiontext("&save"), "", -60)) return;
        name = cleanedname(name);
        if (!hasvisiblechar(name)) {
            showerror("Bad file name");
            continue;
        }
        const std::string path = folder() + name + "." + extension;
        std::string content, error;
        if (!onsave(this, path, error, content)) {
            showifnotok(error);
            return;
        }
        tio* io = getio();
        if (io == nullptr || !io->savefile(path, content, error)) {
            showifnotok(error.empty() ? "Task failed" : error);
            return;
        }
        // Passes the new name because refresh would keep the old selection. rebuild also reports
        // the change, so no call of changed is needed here.
        rebuild(name);
        return;
    }
}

} // namespace tolvex
