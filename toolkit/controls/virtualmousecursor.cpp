/*
 * Lets the user swap one cursor for a file's content and keeps that content in cursordata. Binding
 * a kind loads the data from its settings slot, and a click changes only cursordata and tells the
 * storage that something changed. The slot itself is written in phase 1 of settingsnotify and read
 * back in phase 2. The tick glyph is worked out from cursordata, so refresh has to follow a change
 * to it.
 */
#include "toolkit/controls/virtualmousecursor.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/look/cursors.h"

namespace tolvex {

namespace {

constexpr const char* capacityreached = "Capacity reached";

// The whole file, refused before reading when it is larger than a cursor may be.
bool loadcursorfile(const std::string& filename, std::string& data, std::string& error) {
    data.clear();
    // A file of exactly maxcursorbytes still passes, here and in the second check.
    if (plat::sys::filesize(plat::sys::nativepath(filename)) > maxcursorbytes) {
        error = capacityreached;
        return false;
    }
    tio* io = getio();
    if (io == nullptr || !io->loadfile(filename, data, error)) return false;
    // The size on disk was taken before the read and may differ from what was loaded, so the
    // loaded length is checked as well.
    if (static_cast<int64_t>(data.size()) > maxcursorbytes) {
        data.clear();
        error = capacityreached;
        return false;
    }
    return true;
}

} // namespace

tvirtualmousecursor::tvirtualmousecursor(tvirtualform* owner) : tvirtualbutton(owner) {
    glyphstyle = glyphcentred;
    cursorkind = 0;
    extrawidth = 6;
    cursorfolder = makerfolder("Files\\Cursors\\");
    hinttext = "Bullet: Custom cursor selected - click to restore default. No bullet: Default cursor selected - click "
               "to customise. An \"Open\" window will display, select cursor and click \"Open\" button. Note: Button "
               "displays current cursor";
    refresh();
}

void tvirtualmousecursor::setcursor(uint8_t kind) {
    cursorkind = kind;
    setcaption(cursorkindname(kind));
    // A negative slot means there is none: the data is then empty and iscustom answers false.
    sysptr = cursorslot(kind);
    if (tvirtualstorage* storage = getstorage(); storage != nullptr && sysptr >= 0)
        cursordata = storage->gettext(sysptr);
    else
        cursordata.clear();
    refresh();
}

bool tvirtualmousecursor::iscustom() const {
    if (sysptr < 0) return false;
    tvirtualstorage* storage = getstorage();
    // Content is compared, not file names, so choosing a file identical to the default counts as
    // not custom.
    return storage != nullptr && cursordata != storage->getdefault(sysptr);
}

void tvirtualmousecursor::reset() {
    tvirtualstorage* storage = getstorage();
    // Changes the data only; the caller does the refresh and tells the storage.
    cursordata = storage != nullptr && sysptr >= 0 ? storage->getdefault(sysptr) : std::string();
}

void tvirtualmousecursor::refresh() {
    setglyph(iscustom() ? tvirtualtick::checkedglyph : tvirtualtick::uncheckedglyph);
    if (cursorkind < cursorkindcount) setcaption(cursorkindname(cursorkind));
}

void tvirtualmousecursor::click() {
    tvirtualbutton::click();
    // The inherited click has run by now and may have changed the control's state, so this is
    // tested after it and not before.
    if (dying || !isenabled()) return;
    try {
        bool chosen = false;
        if (iscustom()) {
            if (askquery(escapemarkup(captiontext("Reinstate default cursor") + "?"))) {
                reset();
                chosen = true;
            }
        } else {
            std::string path = cursorfolder;
            if (opencursordialog(this, path)) {
                // The folder keeps its last backslash: "C:\Cur\a.cur" gives "C:\Cur\". With no
                // backslash, npos + 1 wraps to 0, the folder comes out empty and the previous one
                // stays.
                const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
                if (!folder.empty()) cursorfolder = folder;
                std::string data, error;
                if (loadcursorfile(path, data, error)) {
                    cursordata = data;
                    chosen = true;
                } else {
                    // This branch starts from a control that is not custom, so with a slot and a
                    // storage the data already equals the default. The choice does not count, and
                    // the storage is not told of a change.
                    reset();
                    showerror(error);
                }
            }
        }
        refresh();
        if (chosen)
            if (tvirtualstorage* storage = getstorage()) storage->changed();
    } catch (...) {
        swallowed();
    }
}

void tvirtualmousecursor::settingsnotify(int phase) {
    if (sysptr < 0) return;
    tvirtualstorage* storage = getstorage();
    if (storage == nullptr) return;
    if (phase == 1) {
        storage->settext(sysptr, cursordata);
    } else if (phase == 2) {
        const std::string stored = storage->gettext(sysptr);
        // Equal text needs no new glyph, so the refresh is kept for a slot that was changed
        // elsewhere.
        if (stored != cursordata) {
            cursordata = stored;
            refresh();
        }
    }
}

} // namespace tolvex
