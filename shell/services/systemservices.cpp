/*
 * Answers questions about printers, drives, folders, link files and addresses for the rest of the
 * program. The printer answer is kept after the first query, and sethasprinter can replace it; the
 * path routines work from their arguments and the state of the disk. Where a routine changes a
 * path passed by reference, it does so only on success, so callers can go on using the old one
 * after false. Exceptions caught here become false, zero or an empty name.
 */
#include "core/diag/frameworkstatistics.h"
#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/parseurl.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "platform/print/print.h"

#include <cctype>

namespace tolvex {

namespace {

bool ondrive(const std::string& path) {
    // The backslash is required, so "C:file", which depends on the drive's current folder, is not
    // accepted.
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

bool startswithtext(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && sametext(text.substr(0, start.size()), start);
}

} // namespace

bool tmisc::hasprinter() {
    // A negative value means not asked yet. Once it is 0 or 1 the system is not queried from here
    // again, so a printer added later shows only through sethasprinter.
    if (printerknown < 0) printerknown = defaultprinter() ? 1 : 0;
    return printerknown == 1;
}

void tmisc::sethasprinter(bool has) {
    printerknown = has ? 1 : 0;
}

bool tmisc::defaultprinter() {
    try {
        defaultprintername = plat::print::defaultprinter().substr(0, 79);
    } catch (...) {
        swallowed();
        // A failed query leaves no name, which counts as having no printer.
        defaultprintername.clear();
    }
    return !defaultprintername.empty();
}

std::string tmisc::basename(const std::string& path) {
    const std::string name = plat::sys::lastelement(path);
    // Only the last dot counts: "report.v2.txt" gives "report.v2", and ".profile" gives an empty
    // name.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int64_t tmisc::diskfree(const std::string& path) {
    try {
        std::string folder = path.empty() ? std::string("C:\\") : plat::sys::parentfolder(path);
        // Space to be written below a folder not made yet is that of the folder it will go in.
        while (!folder.empty() && !plat::sys::folderexists(folder)) {
            // The closing separator is cut off first, so that the parent is one level up and not
            // the same folder again. A root that is its own parent ends the climb.
            const std::string up = plat::sys::parentfolder(folder.substr(0, folder.size() - 1));
            if (up == folder) break;
            folder = up;
        }
        int64_t freebytes = 0, totalbytes = 0;
        if (folder.empty() || !plat::sys::diskspace(folder, freebytes, totalbytes) || freebytes < 0) return 0;
        // The result is the free bytes times 10000, so 5000 free bytes give 50000000. Capping
        // before the multiplication keeps it within 64 bits.
        constexpr int64_t most = INT64_MAX / 10000;
        return (freebytes > most ? most : freebytes) * 10000;
    } catch (...) {
        swallowed();
        return 0;
    }
}

bool tmisc::uniquefolder(const std::string& folder, std::string& result, std::string& error) {
    error = "Task failed";
    try {
        std::string path = plat::sys::withbackslash(folder);
        if (path.size() < 3 || path[1] != ':' || path[2] != '\\') {
            error = "Path not found";
            return false;
        }
        // A bare drive such as "C:\" has no name to number, so it gets one.
        if (path.size() <= 3) path += "Untitled\\";
        const std::string stem = path.substr(0, path.size() - 1);
        for (int number = 1; number <= 9999; ++number) {
            // If "C:\Docs\" exists, "C:\Docs (2)\" is tried next, up to 9999. The folder is not
            // created here; that is left to the caller.
            const std::string candidate = number == 1 ? path : stem + " (" + std::to_string(number) + ")\\";
            if (!plat::sys::folderexists(candidate)) {
                result = candidate;
                error.clear();
                return true;
            }
        }
    } catch (...) {
        swallowed();
    }
    return false;
}

std::string tmisc::userfolder() {
    if (datawritable) return makerfolder("Files\\" + productname + "\\" + apptitle + "\\");
    return makertempfolder();
}

bool tmisc::resolveurlfile(std::string& path) {
    try {
        // Seven characters are the least that can hold "C:\" and ".url".
        if (path.size() < 7 || !ondrive(path) || !sametext(path.substr(path.size() - 4), ".url")) return false;
        plat::sys::file f;
        if (!f.open(path, plat::sys::openmode::read)) return false;
        std::string text(1024000, '\0');
        const int64_t got = f.read(text.data(), int64_t(text.size()));
        // A failed read leaves the text empty, so no address is found. Anything past the first
        // 1024000 bytes is not looked at.
        text.resize(got > 0 ? size_t(got) : 0);
        std::string address;
        if (!inivalue(splitlines(text), "InternetShortcut", address, "URL=")) return false;
        path = address;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tmisc::inivalue(const std::vector<std::string>& lines, std::string section, std::string& value,
                     const std::string& key) {
    if (!section.empty() && section.front() != '[') section = "[" + section + "]";
    for (const std::string& line : lines) {
        if (startswithtext(line, key)) {
            value = line.substr(key.size());
            return true;
        }
    }
    return false;
}

bool tmisc::relocatepath(std::string& path) {
    try {
        if (path.size() < 2 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') return false;
        const auto found = [](const std::string& candidate) {
            const std::string folder = plat::sys::parentfolder(candidate);
            if (!plat::sys::folderexists(folder)) return false;
            // A path that ends in a separator names a folder, so the folder's existence is enough;
            // otherwise the file has to be there too.
            return plat::sys::lastelement(candidate).empty() || plat::sys::fileexists(candidate);
        };
        // While the folder exists on the path's own drive no other drive is tried, even if the
        // file is missing.
        if (plat::sys::folderexists(plat::sys::parentfolder(path))) return found(path);
        const std::string current = plat::sys::currentfolder();
        const char letter = current.empty() ? 'C' : current[0];
        if (std::toupper(static_cast<unsigned char>(letter)) == std::toupper(static_cast<unsigned char>(path[0])))
            return false;
        std::string moved = path;
        // With the current folder on E:, "D:\Work\a.txt" is looked for as "E:\Work\a.txt".
        moved[0] = letter;
        if (!found(moved)) return false;
        path = moved;
        ++frameworkcounters.fileremaps;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

uint32_t tmisc::hostip(const std::string& address) {
    try {
        const std::string host = parseurl(address, "", 0).host;
        uint32_t ip = 0;
        // Zero stands for no address, so the caller cannot tell an empty host from one that
        // parseip does not accept.
        return !host.empty() && parseip(host, ip) ? ip : 0;
    } catch (...) {
        swallowed();
        return 0;
    }
}

bool tmisc::isnotthumbcache(const std::string& folder) {
    std::string path = folder;
    // Closing separators would leave an empty last element, so they go first. The name is compared
    // in lower case, so the literal has to stay in lower case.
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return lowercase(plat::sys::lastelement(path)) != "zederovu.zr$";
}

} // namespace tolvex
