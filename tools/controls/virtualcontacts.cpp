/*
 * Shows groups of contacts kept as text files and keeps the page in step with the disk. Selecting
 * a group leads through groupfile, which turns the selected row into a path, to showcurrent, which
 * reads the file into grouptext and derives addresslist and the two-column rows from it. Editing
 * and creating write to the file first and then read it back the same way, so the page shows what
 * was really stored. The state of the links depends on the selection, grouptext and onconnect, so
 * updatelinks has to run after any of them changes.
 */
#include "tools/controls/virtualcontacts.h"

#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/general/folderscan.h"
#include "core/general/lines.h"
#include "core/general/shellopen.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "platform/sys/files.h"
#include "platform/win/win.h"
#include "toolkit/dialogs/edittext.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "tools/controls/filenames.h"

namespace tolvex {

namespace {

// Shared by the heading label and the contact list, so that the captions stand over their columns.
constexpr const char* columns = "TABS:S5,L0,L200";

} // namespace

// Builds the title bar, the split page and both lists, then fills them. Child pointers stay null
// when a child can't be made, and an exception ends the building without leaving the constructor,
// which is why the other methods test the pointers before use.
tvirtualcontacts::tvirtualcontacts(tvirtualform* owner, const std::string& title) : tvirtualpage(owner) {
    try {
        setcaption(title);
        height = 300;
        fillheight = 1;
        const tnotifyevent handler = notifyof<&tvirtualcontacts::linkclicked>(this);
        if (tvirtualcontrol* bar = addchild("titlegrid", title.empty() ? captiontext("contacts") : title, {}, placerow)) {
            refreshlink = bar->addlinkright(captiontext("refresh"), builtinicon("*refresh*"), handler);
            folderlink = bar->addlinkright(captiontext("folder"), builtinicon("*nav*"), handler);
            connectlink = bar->addlinkright(captiontext("connect"), builtinicon("*start*"), handler);
            copylink = bar->addlinkright(captiontext("copy"), builtinicon("*copy*"), handler);
            editlink = bar->addlinkright(captiontext("edit"), builtinicon("*options*"), handler);
            newlink = bar->addlinkright(captiontext("new"), builtinicon("*new*"), handler);
            // A wider gap in front of "folder" and "connect".
            if (folderlink != nullptr) folderlink->gapafter = 10;
            if (connectlink != nullptr) connectlink->gapafter = 10;
        }
        split = dynamic_cast<tvirtualpagevsplit*>(addchild("pagehsplit", "", {}, placerow));
        if (split != nullptr) {
            split->createpanes(false, false);
            split->setsplitsize(220);
            if (split->firstpane != nullptr) {
                // The group list reports to linkclicked like the links do; the contact list gets
                // no handler, as choosing a contact changes nothing here.
                grouplist =
                    dynamic_cast<tvirtuallist*>(split->firstpane->addchild("list", captiontext("contacts"), handler, placerow));
                if (grouplist != nullptr) grouplist->setrowicon(builtinicon("*file*"));
            }
            if (split->secondpane != nullptr) {
                split->secondpane->addchild("label", captiontext("address") + "\t" + captiontext("name"), {}, placerow,
                                            "", columns);
                contactlist = dynamic_cast<tvirtuallist*>(split->secondpane->addchild("list", "", {}, placerow, "", columns));
                if (contactlist != nullptr) contactlist->setrowicon(builtinicon("*home*"));
            }
        }
        loadgroups();
        // onconnect can't be assigned yet at this point, so the connect link starts disabled and
        // stays so until updatelinks runs again after the owner has set the event.
        updatelinks();
    } catch (...) {
        swallowed();
    }
}

// Callers append a file name or mask directly to the result, so the trailing backslash must stay.
std::string tvirtualcontacts::contactsfolder() {
    return addbackslash(makerfolder("Files\\Contacts"));
}

// The rows hold file names with their ending, so the row's text completes the path. A non-empty
// result also guarantees that grouplist exists and has a valid selection, which editgroup relies
// on.
std::string tvirtualcontacts::groupfile() {
    if (grouplist == nullptr || grouplist->itemindex() < 0 || grouplist->itemindex() >= grouplist->count) return "";
    const std::string name = grouplist->itemtext(grouplist->itemindex());
    return name.empty() ? std::string() : contactsfolder() + name;
}

// Reads the folder again and keeps the selection by position, not by name. When the list has
// become too short for the old index, nothing is selected, and showcurrent then empties the
// contact side.
void tvirtualcontacts::loadgroups() {
    try {
        if (grouplist == nullptr) return;
        const int index = grouplist->itemindex();
        std::vector<std::string> names;
        for (const std::string& line : splitlines(foldertextsorted(contactsfolder() + "*.TXT", false)))
            if (!line.empty()) names.push_back(line);
        grouplist->setlines(std::move(names));
        grouplist->setitemindex(index < grouplist->count ? index : -1);
        showcurrent();
    } catch (...) {
        swallowed();
    }
}

// Reloads everything derived from the selected group. Without a selection, or when the file can't
// be read, grouptext, addresslist and the rows all end up empty, so no data of the group shown
// before remains.
void tvirtualcontacts::showcurrent() {
    try {
        grouptext.clear();
        const std::string file = groupfile();
        std::string error;
        tio* io = getio();
        if (!file.empty() && io != nullptr && !io->loadfile(file, grouptext, error)) grouptext.clear();
        addresslist.clear();
        std::vector<std::string> rows; // empty lines hold no contact
        for (const std::string& line : splitlines(grouptext)) {
            if (line.empty()) continue;
            rows.push_back(copyreplaceall(line, "=", "\t"));
            addresslist += line.substr(0, line.find('=')) + "\r\n";
        }
        if (contactlist != nullptr) contactlist->setlines(std::move(rows));
        updatelinks();
    } catch (...) {
        swallowed();
    }
}

// Editing needs just a selected file, so an empty group can still be filled. Connecting asks for a
// handler and some visible text, while copying accepts blank text too.
void tvirtualcontacts::updatelinks() {
    if (editlink != nullptr) editlink->setenabled(!groupfile().empty());
    if (copylink != nullptr) copylink->setenabled(!grouptext.empty());
    if (connectlink != nullptr) connectlink->setenabled(onconnect.assigned() && hasvisiblechar(grouptext));
}

void tvirtualcontacts::editgroup() {
    const std::string file = groupfile();
    if (file.empty()) return;
    const std::string help = escapemarkup("One domain/IP address and name label (optional) set per line") + "\r\n" +
                             escapemarkup("Example 1: 127.0.0.1=A Friend") + "\r\n" +
                             escapemarkup("Example 2: 127.0.0.1");
    // The dialog works on a copy, so cancelling leaves grouptext and the file as they were.
    std::string text = grouptext;
    if (!edittextdialog(captiontext("edit") + " - " + grouplist->itemtext(grouplist->itemindex()), help, text, false, 0))
        return;
    std::string error;
    tio* io = getio();
    if (io == nullptr || !io->savefile(file, text, error)) showerror(error.empty() ? "Task failed" : error);
    // Runs after a failed save as well, which brings the page back to what the file holds.
    showcurrent();
}

// Asks for a name until it is usable, creates an empty file, selects it and opens it for editing.
// The file exists before the editor opens, so cancelling the edit leaves an empty group behind.
void tvirtualcontacts::newgroup() {
    // Declared outside the loop so that a rejected name is still there to be corrected at the next
    // question.
    std::string name;
    for (;;) {
        if (!inputtext(name, captiontext("new contact"), "Type a name for new contact", captiontext("&create"), ""))
            return;
        const std::string file = dashfilename(name);
        const std::string path = contactsfolder() + file + ".txt";
        // The test for an existing file keeps the empty save below from wiping out another group.
        if (!hasvisiblechar(file) || plat::sys::fileexists(path)) {
            showerror("Name already exists, use another.");
            continue;
        }
        std::string empty, error;
        tio* io = getio();
        if (io == nullptr || !io->savefile(path, empty, error)) {
            showerror(error.empty() ? "Task failed" : error);
            return;
        }
        loadgroups();
        // loadgroups kept the old position, so the new file has to be found by name. This must
        // happen before editgroup, which works on the selected group.
        if (grouplist != nullptr) {
            const std::string wanted = file + ".txt";
            const int from = std::max(grouplist->itemindex(), 0);
            for (int i = 0; i < grouplist->count; ++i) {
                // Starts at the present row and wraps round: with five rows and from at 3, the
                // order is 3, 4, 0, 1, 2.
                const int line = (from + i) % grouplist->count;
                if (sametext(grouplist->itemtext(line), wanted)) {
                    grouplist->setitemindex(line);
                    break;
                }
            }
        }
        showcurrent();
        editgroup();
        return;
    }
}

// Phase 1 writes the selected file name to the slot, or an empty text without a selection; phase 2
// selects the stored name again. A negative sysptr means there is no slot to use.
void tvirtualcontacts::settingsnotify(int phase) {
    try {
        tvirtualstorage* storage = getstorage();
        if (sysptr < 0 || storage == nullptr || grouplist == nullptr) return;
        const int index = grouplist->itemindex();
        const std::string current = index >= 0 && index < grouplist->count ? grouplist->itemtext(index) : "";
        if (phase == 1) {
            storage->settext(sysptr, current);
        } else if (phase == 2) {
            const std::string stored = storage->gettext(sysptr);
            // An unchanged name returns early, which spares reading the file again.
            if (sametext(stored, current)) return;
            int line = -1;
            for (int i = 0; i < grouplist->count && line < 0; ++i)
                if (sametext(grouplist->itemtext(i), stored)) line = i;
            // A stored name that is no longer listed gives -1, which clears the selection and the
            // contacts shown.
            grouplist->setitemindex(line);
            showcurrent();
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualcontacts::linkclicked(tobjectex* sender) {
    try {
        // Without this test a null sender would match the first member whose child was not
        // created.
        if (sender == nullptr) return;
        if (sender == grouplist)
            showcurrent();
        else if (sender == refreshlink)
            loadgroups();
        else if (sender == folderlink)
            shellopen(contactsfolder(), "");
        else if (sender == copylink)
            plat::win::setclipboardtext(grouptext);
        else if (sender == connectlink)
            onconnect(this);
        else if (sender == editlink)
            editgroup();
        else if (sender == newlink)
            newgroup();
        updatelinks();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
