/*
 * Writes launcher entries: a removal entry for an installed program in the start menu folder, and
 * shortcuts at a place the caller names. The file name of a removal entry is derived from the
 * program's folder alone, so that adding and removing reach the same file without any record being
 * kept. Both writers fill a tdesktopentry and hand it to writedesktopentry. Errors and exceptions
 * stop here, so callers are not told whether an entry was written.
 */
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "shell/services/desktopentry.h"

#include <algorithm>

namespace tolvex {

namespace {

bool endswith(const std::string& text, const std::string& ending) {
    // The length check has to come first, because the comparison runs backwards over the whole
    // ending and would leave a shorter text.
    if (text.size() < ending.size()) return false;
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The formats desktops draw as launcher icons.
bool ispicturefile(const std::string& path) {
    for (const char* ending : {".png", ".svg", ".svgz", ".xpm"})
        if (endswith(path, ending)) return plat::sys::fileexists(path);
    return false;
}

std::string withoutending(const std::string& name, const std::string& ending) {
    return endswith(name, ending) ? name.substr(0, name.size() - ending.size()) : name;
}

} // namespace

// The key depends on the folder and not on the file: "C:\Tools\app.exe" gives "zr.C..Tools", and a
// second program in that folder gets the same key. Separators and the colon become dots so that
// the key can serve as a file name.
std::string tmisc::uninstallkeyname(const std::string& programfile) {
    std::string folder = plat::sys::parentfolder(programfile);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    std::string key = "zr." + folder;
    std::replace_if(
        key.begin(), key.end(), [](char c) { return c == '\\' || c == '/' || c == ':'; }, '.');
    return key;
}

std::string tmisc::uninstallentryfile(const std::string& programfile) {
    const std::string folder = plat::sys::getspecialfolder(plat::sys::specialfolder::startmenu);
    if (folder.empty()) return "";
    return plat::sys::withbackslash(folder) + uninstallkeyname(programfile) + ".desktop";
}

void tmisc::uninstallentry(const std::string& name, const std::string& version, const std::string& programfile,
                           const std::string& removalswitch, int mode) {
    try {
        const std::string filename = uninstallentryfile(programfile);
        if (filename.empty()) return;
        // Mode 0 deletes the entry, 1 writes it, and other values do nothing.
        if (mode == 0) {
            plat::sys::deletefile(filename);
            return;
        }
        if (mode != 1) return;
        const std::string program = plat::sys::nativepath(programfile);
        if (program.empty()) return;
        const std::string shown = name.empty() ? "-" : name;
        tdesktopentry entry;
        entry.name = captiontext("remove") + " " + shown;
        entry.exec = {program};
        if (!removalswitch.empty()) entry.exec.push_back(removalswitch);
        entry.extra = {{"X-Orvel-DisplayName", shown}, {"X-Orvel-DisplayIcon", program}};
        if (!version.empty()) entry.extra.emplace_back("X-Orvel-DisplayVersion", version);
        entry.extra.emplace_back("X-Orvel-Publisher", makername);
        // This line is built from entry.exec, so the removal switch has to be in there already.
        entry.extra.emplace_back("X-Orvel-UninstallString", execline(entry.exec));
        plat::sys::createfolder(plat::sys::parentfolder(filename));
        std::string error;
        writedesktopentry(filename, entry, false, error);
    } catch (...) {
        swallowed();
    }
}

void tmisc::makeshortcut(const std::string& linkfile, const std::string& target, const std::string& iconlocation,
                         const std::string& arguments) {
    try {
        std::string filename = linkfile;
        // A link name is turned into an entry name: "Editor.lnk" is written as "Editor.desktop"
        // and shown as "Editor".
        if (endswith(filename, ".lnk")) filename = filename.substr(0, filename.size() - 4) + ".desktop";
        const std::string program = plat::sys::nativepath(target);
        if (program.empty()) return;
        tdesktopentry entry;
        entry.name = withoutending(plat::sys::lastelement(filename), ".desktop");
        entry.exec = {program};
        // The arguments stay one element, however many words they hold.
        if (!arguments.empty()) entry.exec.push_back(arguments);
        entry.path = plat::sys::nativepath(plat::sys::parentfolder(target));
        if (ispicturefile(iconlocation)) entry.icon = plat::sys::nativepath(iconlocation);
        const std::string desktop = plat::sys::getspecialfolder(plat::sys::specialfolder::desktop);
        const std::string folder = plat::sys::parentfolder(filename);
        const std::string where = plat::sys::resolvedpath(folder);
        // Both folders are resolved first, so that two spellings of the same place compare equal.
        // The empty checks matter because two paths that fail to resolve would otherwise match
        // each other.
        const bool ondesktop = !desktop.empty() && !where.empty() && where == plat::sys::resolvedpath(desktop);
        std::string error;
        writedesktopentry(filename, entry, ondesktop, error);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
