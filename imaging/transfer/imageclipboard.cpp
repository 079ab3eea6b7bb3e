/*
 * Puts a picture on the clipboard and, when asked, writes a second copy of it to a private file.
 * Both copy routines build a local picture, one from an image object and one from a file, and hand
 * it to toclipboard. The error text is set before the steps it describes and cleared only at the
 * end, so an early return or a throw still leaves a reason.
 */
#include "imaging/transfer/imageclipboard.h"

#include "core/diag/swallowed.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageload.h"
#include "platform/sys/files.h"
#include "platform/win/win.h"

namespace tolvex {

namespace {

bool toclipboard(tbitmapenhanced& picture, bool privatecopy, std::string& error) {
    error = "Task failed";
    // The clipboard comes first: if the private copy then fails, the result is false although the
    // picture is already on the clipboard.
    if (!plat::win::setclipboardpicture(picture)) return false;
    if (privatecopy && !saveclipboardsan(&picture, error)) return false;
    error.clear();
    return true;
}

} // namespace

std::string clipboardsanfile() {
    return makerfolder("Clipboard\\") + "clipboard-object-SAN.SAN";
}

bool copyimagetoclipboard(timagesource source, bool allframes, bool privatecopy, std::string& error) {
    try {
        error = "Out of memory";
        tbitmapenhanced picture;
        if (!imagefromobject(&picture, source, allframes, true, error)) return false;
        return toclipboard(picture, privatecopy, error);
    } catch (...) {
        swallowed();
        if (error.empty()) error = "Out of memory";
        return false;
    }
}

bool copyimagefiletoclipboard(const std::string& filename, bool allframes, bool privatecopy, std::string& error) {
    try {
        error = "File not found";
        if (!plat::sys::fileexists(filename)) return false;
        error = "Out of memory";
        tbitmapenhanced picture;
        if (!loadimagefile(&picture, filename, error)) {
            // The loader's own text wins; this one only fills in when it gave none.
            if (error.empty()) error = "Out of memory";
            return false;
        }
        if (picture.width() < 1 || picture.height() < 1) return false;
        if (!allframes) firstframeonly(&picture);
        return toclipboard(picture, privatecopy, error);
    } catch (...) {
        swallowed();
        if (error.empty()) error = "Out of memory";
        return false;
    }
}

bool saveclipboardsan(tbitmapenhanced* image, std::string& error) {
    try {
        error = "Unexpected error";
        if (image == nullptr) return false;
        // The record chooses the encoding. The caller's picture keeps this format afterwards, even
        // when saving fails, which does no harm to the local pictures handed in by toclipboard.
        image->info.format = "SAN";
        image->info.subformat.clear();
        std::string data;
        if (!saveimage(image, data, error)) return false;
        std::string folder;
        tio* io = getio();
        // The folder has to exist before the file named by clipboardsanfile can be written into
        // it.
        if (io == nullptr || !makerfoldercreate("Clipboard\\", true, folder)) return false;
        if (!io->savefile(clipboardsanfile(), data, error)) return false;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
