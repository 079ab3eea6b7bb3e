/*
 * Edits text by 1-based positions, copies, sizes and cleans up files, and describes drives and
 * special folders. The drive functions build on each other: upperletter turns input into A to Z or
 * 0, drivelabel picks a label or a fallback, drivedescription chooses that fallback from the
 * drive's kind and drivecaption adds the letter. Exceptions inside the try blocks go to swallowed
 * and end as a plain result, so callers see such a failure only in what is returned.
 */
#include "core/general/filehelpers.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/misc.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/datetime.h"
#include "platform/sys/drives.h"
#include "platform/sys/files.h"
#include "platform/sys/find.h"
#include "platform/sys/time.h"

namespace tolvex {

namespace {

// The result 0 marks a character that is not an ASCII letter; the drive functions test for it
// before asking the platform.
char upperletter(char c) {
    if (c >= 'a' && c <= 'z') return char(c - 32);
    return c >= 'A' && c <= 'Z' ? c : 0;
}

} // namespace

std::string dashfilename(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' || c == '\\' || c == '|')
            c = '-';
    return out;
}

std::string ifempty(const std::string& text, const std::string& fallback) {
    return text.empty() ? fallback : text;
}

std::string overwritetext(const std::string& newtext, const std::string& text, int position) {
    if (position < 1 || position > int(text.size())) return text;
    std::string out = text;
    // The number of replaced characters is capped at what is left, so a longer new text runs past
    // the end: "XYZ" at position 3 of "abcd" gives "abXYZ".
    out.replace(size_t(position - 1), std::min(newtext.size(), out.size() - size_t(position - 1)), newtext);
    return out;
}

// The position must fall on an existing character, so this cannot append or fill an empty text.
// The size difference is added to lengthchange, letting a caller sum several edits: replacing 2
// characters at position 3 of "abcdef" with "X" gives "abXef" and adds -1.
bool replacespan(const std::string& newtext, std::string& text, int position, int count, int& lengthchange) {
    try {
        if (position < 1 || position > int(text.size())) return false;
        const int old = int(text.size());
        if (count > 0) text.erase(size_t(position - 1), size_t(count));
        if (!newtext.empty()) text.insert(size_t(position - 1), newtext);
        lengthchange += int(text.size()) - old;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool copyfileex(const std::string& source, const std::string& target, std::string& error) {
    // The text is set before the step it describes, so an early return leaves the matching one. It
    // is not cleared on success, which makes the returned bool the only sign of failure.
    error = "File not found";
    try {
        if (!tmisc::fileexists(source)) return false;
        // A file copied onto itself, letter case aside, counts as done before its attributes or
        // contents are touched.
        if (lowerascii(source) == lowerascii(target)) return true;
        error = "Path not found";
        if (!ensurefolder(extractpath(target), true)) return false;
        error = "File in use / access denied";
        // The old target stays until the copy is complete: the layer copies into a temporary
        // file beside it and renames that over it. Here it only has to be replaceable.
        if (plat::sys::fileexists(target)) {
            // Attributes go back to normal first because a read-only target would refuse the
            // read-write open below.
            if (!plat::sys::setfileattributes(target, plat::sys::attrnormal)) return false;
            plat::sys::file probe;
            if (!probe.open(target, plat::sys::openmode::readwrite, plat::sys::sharemode::denynone)) return false;
        } else if (plat::sys::pathexists(target)) {
            return false;
        }
        error = "Out of disk space";
        return plat::sys::copyfile(source, target, true);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool copyfile(const std::string& source, const std::string& target) {
    std::string error;
    return copyfileex(source, target, error);
}

void deleteoldfiles(const std::string& pathmask, int hours) {
    try {
        const std::string folder = extractpath(pathmask);
        if (!folderexists(folder)) return;
        // Hours become a fraction of a day to match the date-times: 12 gives 0.5. The minimum of 1
        // keeps zero or negative hours from wiping files just written.
        const double tolerance = std::max(hours, 1) / 24.0;
        const double now = plat::sys::localnow();
        plat::sys::finder find;
        plat::sys::findentry e;
        // Read-only, hidden, system and archive files; folders are left alone.
        for (bool more = find.first(pathmask, 39, e); more; more = find.next(e)) {
            if (e.attributes & plat::sys::attrfolder) continue;
            const double stamp = plat::sys::filetimetodosdatetime(e.lastwrite);
            if (stamp < now - tolerance || stamp > now + tolerance) erasefile(folder + e.name);
        }
        find.close();
    } catch (...) {
        swallowed();
    }
}

bool ensurefilesize(const std::string& filename, int64_t size) {
    // A negative size asks for nothing and leaves the disk untouched.
    if (size < 0) return true;
    try {
        plat::sys::file f;
        if (!plat::sys::fileexists(filename)) {
            if (!f.open(filename, plat::sys::openmode::create, plat::sys::sharemode::denynone)) return false;
            return f.setsize(size);
        }
        if (!f.open(filename, plat::sys::openmode::readwrite, plat::sys::sharemode::denynone)) return false;
        const int64_t now = f.size();
        // A negative value means the size could not be read; without this test such a file would
        // be resized.
        if (now < 0) return false;
        return now >= size || f.setsize(size);
    } catch (...) {
        swallowed();
        return false;
    }
}

std::string drivelist() {
    try {
        std::string letters = plat::sys::driveletters();
        std::sort(letters.begin(), letters.end());
        return letters;
    } catch (...) {
        swallowed();
        return "";
    }
}

bool driveready(char letter) {
    const char d = upperletter(letter);
    if (d == 0) return false;
    try {
        return plat::sys::driveready(d);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool pathdriveready(const std::string& path) {
    return !path.empty() && driveready(path[0]);
}

uint32_t volumeserial(char letter) {
    try {
        const char d = upperletter(letter);
        plat::sys::driveinfo info;
        // The root folder must exist before the drive is queried, so a drive without one answers
        // 0, as does a character that is no letter.
        if (d == 0 || !folderexists(std::string(1, d) + ":\\") || !plat::sys::getdrive(d, info)) return 0;
        return info.serial;
    } catch (...) {
        swallowed();
        return 0;
    }
}

std::string drivelabel(char letter, const std::string& fallback) {
    try {
        plat::sys::driveinfo info;
        const char d = upperletter(letter);
        std::string label;
        if (d != 0 && plat::sys::getdrive(d, info))
            label = info.label.substr(0, std::min<size_t>(260, info.label.find('\0')));
        if (!label.empty()) return label;
        if (!fallback.empty()) return fallback;
        return captiontext("untitled");
    } catch (...) {
        swallowed();
        return "";
    }
}

std::string networkdrivetext(char letter) {
    // No drive here is a network connection: the label or the network caption.
    return drivelabel(letter, captiontext("network disk"));
}

std::string drivedescription(const std::string& path) {
    try {
        // An empty path means C, but a path that starts with something other than a letter gives 0
        // and ends at the local disk caption.
        const char d = path.empty() ? 'C' : upperletter(path[0]);
        plat::sys::driveinfo info;
        if (d == 0 || !plat::sys::getdrive(d, info)) return drivelabel(d, captiontext("local disk"));
        if (info.kind == plat::sys::drivekind::removable)
            return drivelabel(d, captiontext(d == 'A' || d == 'B' ? "floppy disk" : "removable disk"));
        return drivelabel(d, captiontext("local disk"));
    } catch (...) {
        swallowed();
        return "";
    }
}

std::string drivecaption(const std::string& path) {
    const char d = path.empty() ? 'C' : upperletter(path[0]);
    // A drive labelled Data reads "Data (D:)"; a path without a drive letter ends in "(:)".
    return drivedescription(path) + " (" + (d ? std::string(1, d) : std::string()) + ":)";
}

bool specialfolder(int index, std::string& path, std::string& caption) {
    path.clear();
    caption.clear();
    try {
        const char* name = nullptr;
        switch (index) {
        case 0:
            getshellfolder(0, path);
            name = "desktop";
            break;
        case 1:
            getshellfolder(11, path);
            name = "start menu";
            break;
        case 2:
            getshellfolder(2, path);
            name = "programs";
            break;
        case 3:
            path = tempfolder();
            name = "temp";
            break;
        case 4:
            path = windowstempfolder();
            name = "common temp";
            break;
        case 5:
            makerfoldercreate("", false, path);
            name = "orvel vavuzeruvuz";
            break;
        case 6:
            // homefolder wins when it is set; makerfolder is asked only when it is empty.
            path = homefolder.empty() ? makerfolder("") : homefolder;
            name = "base folder";
            break;
        case 7:
            makerfoldercreate("Files\\Animations\\", false, path);
            name = "animations";
            break;
        case 8:
            makerfoldercreate("Files\\Cursors\\", false, path);
            name = "cursors";
            break;
        case 9:
            makerfoldercreate("Files\\Schemes\\", false, path);
            name = "schemes";
            break;
        default:
            return false;
        }
        caption = captiontext(name);
        // The caption is filled even when no path was found, so false can come with a usable
        // caption.
        return !path.empty();
    } catch (...) {
        swallowed();
        path.clear();
        caption.clear();
        return false;
    }
}

} // namespace tolvex
