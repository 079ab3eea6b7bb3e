/*
 * Presents the scheme folder as a file list and applies, saves or restores program schemes through
 * the shared storage object. The list calls back into the page: opening an entry applies its
 * appearance, buildmenu adds the menu items and command receives the tag of the chosen one. Those
 * tags are the link between the two methods, so an item needs a case in command to have any
 * effect. Loading and writing are left to the storage, and the page supplies the path and whether
 * everything or only the appearance is meant.
 */
#include "tools/schemes/virtualschemes.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "toolkit/errorbox.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/menus/menus.h"
#include "toolkit/nav/virtualnav.h"

namespace tolvex {

namespace {

std::string schemesfolder() {
    return makerfolder("Files\\Schemes\\");
}

} // namespace

tvirtualschemes::tvirtualschemes(tvirtualform* owner) : tvirtualpage(owner) {
    try {
        border = 0;
        placement = placerow;
        const std::string hint = tolvex::hinttext("Scheme Management | Double click a scheme file to implement color "
                                                  "appearance on program | Right click for options menu");
        hinttext = hint;
        nav = dynamic_cast<tvirtualnav*>(addchild("nav", "", {}, placerow, tolvex::hinttext("Schemes")));
        // Without the list the page stays empty. The methods that use it therefore test the
        // pointer first.
        if (nav == nullptr) return;
        nav->border = 0;
        nav->fillheight = 1;
        nav->hinttext = hint;
        // Masks, folder and handlers are all set before the refresh at the end, so the first
        // listing already follows them.
        nav->includemasks = allmask;
        nav->requestedfolder = schemesfolder();
        nav->setmultiselect(true);
        nav->onopen = notifyof<&tvirtualschemes::openentry>(this);
        // The handlers capture this page's pointer, so the list must not call them after the page
        // is gone.
        nav->onmenuextension = [this](tvirtualnav*, std::string& menu) { buildmenu(menu); };
        nav->onmenucommand = [this](tvirtualnav*, int32_t tag) { command(tag); };
        nav->refresh();
    } catch (...) {
        swallowed();
    }
}

void tvirtualschemes::buildmenu(std::string& menu) {
    try {
        tmenus* menus = getmenus();
        if (menus == nullptr || nav == nullptr) return;
        // With a folder or nothing selected, both apply items are shown disabled.
        const bool file = nav->isfile(nav->itemindex());
        const auto item = [&](int32_t tag, const char* caption, const char* hint, const std::string& icon,
                              bool enabled) {
            menus->additem(menu, captiontext(caption), icon, tolvex::hinttext(hint), "", tag, enabled);
        };
        item(tagapplyappearance, "apply appearance", "Implement selected scheme appearance", builtinicon("*colors*"),
             file);
        item(tagapply, "apply", "Implement selected scheme ", builtinicon("*filescheme*"), file);
        item(tagsaveas, "save as...", "Save program appearance and settings to disk as a scheme",
             builtinicon("*saveas*"), true);
        item(tagsaveappearance, "save appearance as...", "Save program appearance to disk as a scheme",
             builtinicon("*saveas*"), true);
        menus->addsep(menu);
        item(tagcopy, "copy", "Copy current program scheme to clipboard as plain text", builtinicon("*copy*"), true);
        // The clipboard is tested while the menu is built, so the item shows the state at the
        // moment of opening.
        item(tagpaste, "paste", "Paste and implement plain text scheme from clipboard", builtinicon("*paste*"),
             clipboardhastext());
        item(taggroup, "group", "Tick: List program specific schemes. No Tick: List all schemes for all programs",
             group != 0 ? builtinicon("*ticked*") : std::string(), true);
        menus->addsep(menu);
        item(tagrestoreappearance, "restore appearance...", "Restore default appearance", builtinicon("*undo*"), true);
        item(tagrestoreall, "restore defaults...", "Restore all defaults", builtinicon("*undo*"), true);
    } catch (...) {
        swallowed();
    }
}

void tvirtualschemes::command(int32_t tag) {
    try {
        // May be null. The cases that use it here test it, while apply and save fetch and test
        // their own.
        tvirtualstorage* storage = getstorage();
        switch (tag) {
        case tagapplyappearance: apply(false); break;
        case tagapply: apply(true); break;
        case tagsaveas: save(true); break;
        case tagsaveappearance: save(false); break;
        case tagcopy:
            if (storage != nullptr) storage->copyscheme();
            break;
        case tagpaste:
            if (storage != nullptr) storage->pasteclipboard();
            break;
        // Passes the opposite of the present state, so choosing the item again switches grouping
        // back.
        case taggroup: setgroup(group == 0); break;
        case tagrestoreappearance:
            if (storage != nullptr) storage->restoredefaults(true, false);
            break;
        case tagrestoreall:
            if (storage != nullptr) storage->restoreall(true);
            break;
        default: break;
        }
    } catch (...) {
        swallowed();
    }
}

std::string tvirtualschemes::currentfile() const {
    // Empty stands for "no file" and makes apply return quietly. The list allows several selected
    // items, but only the one at itemindex is used.
    if (nav == nullptr || !nav->isfile(nav->itemindex())) return {};
    return plat::sys::withbackslash(nav->currentfolder) + nav->itemcaption(nav->itemindex());
}

void tvirtualschemes::openentry(tobjectex*) {
    // A double click changes only the appearance. Applying the rest of a scheme takes the menu's
    // "apply" item.
    apply(false);
}

void tvirtualschemes::apply(bool all) {
    try {
        const std::string file = currentfile();
        if (file.empty()) return;
        // Filled in beforehand because a missing file or missing storage ends the condition below
        // before loadfile can supply a text. The file is tested again since it may have been
        // deleted after it was listed.
        std::string error = "Task failed";
        tvirtualstorage* storage = getstorage();
        if (!plat::sys::fileexists(file) || storage == nullptr || !storage->loadfile(file, error, false, all))
            showerror(escapemarkup(error));
    } catch (...) {
        swallowed();
    }
}

void tvirtualschemes::save(bool all) {
    try {
        if (nav == nullptr) return;
        if (lastfile.empty()) lastfile = plat::sys::withbackslash(nav->currentfolder) + "Tolvex" + ".scheme";
        // The dialog proposes the last folder and name, but with grouping on the name is replaced
        // by the prefix. After saving My.scheme, the next proposal is My.scheme, or Tolvex__ in
        // the same folder when grouped, ready for the user to complete.
        std::string path = plat::sys::parentfolder(lastfile) +
                           (group != 0 ? std::string("Tolvex__") : plat::sys::lastelement(lastfile));
        std::string entry;
        const std::string formats = safecaptiontext("application scheme") + " (scheme)";
        if (!savefiledialog(this, formats, schemesfolder(), path, entry, "")) return;
        // Stored once the dialog is confirmed and before anything is written, so a later save
        // proposes this path even if the write fails.
        lastfile = path;
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr) return;
        std::string error;
        const bool ok = all ? storage->savefile(path, error) : storage->writefile(path, false, error);
        // The list is rebuilt only if the new file lies in the folder it shows. Upper and lower
        // case are ignored, and withbackslash gives the shown folder the same ending as
        // parentfolder's result.
        if (ok && sametext(plat::sys::parentfolder(path), plat::sys::withbackslash(nav->currentfolder)))
            nav->rebuild(true);
    } catch (...) {
        swallowed();
    }
}

void tvirtualschemes::setgroup(bool on) {
    try {
        // Set before the list is tested, because the menu's tick and the proposed file name both
        // read this field.
        group = on ? 1 : 0;
        if (nav == nullptr) return;
        // The masks must change before the rebuild, which lists the folder again with them.
        nav->includemasks = on ? groupmask : allmask;
        nav->rebuild(true);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
