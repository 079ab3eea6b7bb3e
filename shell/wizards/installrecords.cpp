/*
 * Keeps the small text records that setup and removal share, and works out where a path really
 * lies before something is written or deleted there. The record functions are layered:
 * readrecordlines() loads a list, putfirstinlist() and addtomanifest() change it in memory, and
 * writerecordlines() saves it whole. The path checks rest on reallocation(), which resolves the
 * folder part alone, so a link is judged by its own place and not by its target.
 */
#include "shell/wizards/installrecords.h"

#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"

namespace tolvex {

const char* const recordssubfolder = "Orvel Vavuzeruvuz\\System\\Critical\\Installed\\";
const char* const manifestname = "installed.manifest";

std::string entryfilename(const std::string& programfile) {
    std::string name = plat::sys::lastelement(programfile);
    const size_t dot = name.rfind('.');
    // A dot at position 0 belongs to the name: ".tool" stays whole, while "Tolvex.exe" becomes
    // "Tolvex".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + " - Orvel Vavuzeruvuz.desktop";
}

std::string commandlinkfile() {
    const std::string home = plat::sys::getspecialfolder(plat::sys::specialfolder::home);
    return home.empty() ? "" : home + ".local\\bin\\tolvex";
}

std::vector<std::string> readrecordlines(const std::string& filename) {
    std::vector<std::string> lines;
    try {
        tio io;
        io.quiet = true;
        std::string text, error;
        if (!plat::sys::fileexists(filename) || !io.loadfile(filename, text, error)) return lines;
        for (const std::string& line : splitlines(text))
            if (!line.empty()) lines.push_back(line);
    } catch (...) {
        swallowed();
        // A throw halfway drops the lines already collected, so callers get a full list or an
        // empty one.
        lines.clear();
    }
    return lines;
}

bool writerecordlines(const std::string& filename, const std::vector<std::string>& lines, std::string& error) {
    try {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        tio io;
        io.quiet = true;
        return io.savefile(filename, text, error);
    } catch (...) {
        swallowed();
        error = "Task failed";
        return false;
    }
}

bool putfirstinlist(const std::string& listfile, const std::string& path, std::string& error) {
    // With b, a, c on file, putting a first gives a, b, c.
    std::vector<std::string> lines{path};
    for (const std::string& line : readrecordlines(listfile))
        if (line != path) lines.push_back(line);
    return writerecordlines(listfile, lines, error);
}

void addtomanifest(const std::string& recordsfolder, const std::string& path) {
    std::vector<std::string> lines = readrecordlines(recordsfolder + manifestname);
    for (const std::string& line : lines)
        if (line == path) return;
    // New paths go to the end; removebymanifest() depends on that order when it removes folders in
    // reverse.
    lines.push_back(path);
    std::string error;
    writerecordlines(recordsfolder + manifestname, lines, error);
}

// If "c:\a" is a link to "d:\x", then "c:\a\b\" becomes "d:\x\b\". The trailing backslash is set
// aside for the split and put back at the end.
std::string reallocation(const std::string& path) {
    const bool folder = !path.empty() && path.back() == '\\';
    const std::string bare = folder ? path.substr(0, path.size() - 1) : path;
    const std::string parent = plat::sys::parentfolder(bare);
    if (parent.empty()) return "";
    const std::string where = plat::sys::resolvedpath(parent);
    if (where.empty()) return "";
    const std::string last = plat::sys::lastelement(bare);
    if (last.empty()) return where; // a drive's root
    return plat::sys::withbackslash(where) + last + (folder ? "\\" : "");
}

bool liesinside(const std::string& path, const std::string& folder, bool orself) {
    if (path.find("\\..\\") != std::string::npos || path.find("\\.\\") != std::string::npos) return false;
    const std::string where = reallocation(path), base = plat::sys::resolvedpath(folder);
    if (where.empty() || base.empty()) return false;
    // The closing backslash makes the prefix match on whole names: "c:\app2\f" does not count as
    // inside "c:\app\".
    const std::string root = plat::sys::withbackslash(base);
    if (orself && plat::sys::withbackslash(where) == root) return true;
    return where.size() > root.size() && where.compare(0, root.size(), root) == 0;
}

bool inscratchfolder(const std::string& path) {
    static const std::string scratch = "c:\\123orvel\\";
    // The path is tested as written and then as resolved, so a link leading into the scratch
    // folder counts too. The added backslash lets the folder itself match.
    const std::string lower = lowercase(plat::sys::withbackslash(path));
    if (lower.compare(0, scratch.size(), scratch) == 0) return true;
    const std::string where = lowercase(plat::sys::withbackslash(reallocation(path)));
    return where.compare(0, scratch.size(), scratch) == 0;
}

bool isprogramfilein(const std::string& path, const std::string& folder) {
    const std::string name = plat::sys::lastelement(path);
    // The name needs a character before the ending, so a bare ".exe" fails.
    return name.size() > 4 && lowercase(name.substr(name.size() - 4)) == ".exe" &&
           plat::sys::parentfolder(path) == plat::sys::withbackslash(folder);
}

} // namespace tolvex
