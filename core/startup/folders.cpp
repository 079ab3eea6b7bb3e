/*
 * Works out where the program's files belong, finds and starts sibling programs, and reads the
 * pack appended to the executable. Data paths start at dataroot or, when that is empty, at the
 * shell's programs folder, and makerfoldercreate joins the parts; whether folders get created
 * usually hangs on maywrite. The pack is located by a marker, cut into settings and payload, and
 * stored in program-wide values that the settings store and the option checks at the end read
 * later, so it has to be read before them. Failures mostly come back as empty text, a fallback
 * path or false.
 */
#include "core/startup/folders.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/pagevariables.h"
#include "core/general/randomsource.h"
#include "core/general/textcodecs.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/native/systemhelpers.h"
#include "core/services/misc.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "core/services/catalogue.h"

namespace tolvex {

const std::string makername = "Orvel Vavuzeruvuz";

namespace {

// Turns an exception into empty text. Callers building on the result test for fewer than 3
// characters, the length of "C:\", and then use a fallback.
std::string special(plat::sys::specialfolder which) {
    try {
        return plat::sys::withbackslash(plat::sys::getspecialfolder(which));
    } catch (...) {
        swallowed();
        return "";
    }
}

// Returns the folder with a closing backslash if it exists or could be created, otherwise the
// fallback exactly as given.
std::string createdor(const std::string& folder, const std::string& fallback) {
    return ensurefolder(folder, true) ? addbackslash(folder) : fallback;
}

// Changes ASCII letters and nothing else, whatever the locale; the two cases lie 32 apart.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}
bool isletter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The drive letter of the executable, upper case; 0 when unknown.
char exedrive() {
    // exename takes precedence over the path the system reports. A network path such as
    // "\\server\x.exe" has no colon in second place and gives 0.
    std::string exe = exename.empty() ? plat::sys::exepath() : exename;
    if (exe.size() < 2 || exe[1] != ':' || !isletter(exe[0])) return 0;
    return upper(exe[0]);
}

// Extensions are held in upper case without a dot, and the folder is relative to the maker's
// folder.
struct typefolder {
    std::vector<std::string> extensions;
    const char* folder;
};

// Built on the first call and shared afterwards. Rows are searched from the top, so an extension
// listed twice would always land in the upper row's folder.
const std::vector<typefolder>& typefolders() {
    static const std::vector<typefolder> table = {
        {{"SAN", "EAN", "AAN", "AAS", "CAN", "ATEP", "GIF"}, "Files\\Animations\\"},
        {{"ICO", "CUR", "ANI"}, "Files\\Cursors\\"},
        {{"MSG", "TXT", "RTF", "DOC"}, "Files\\Documents\\"},
        {{"FRM", "FRS"}, "Files\\Frames\\"},
        {{"MID", "RMI", "MIDI", "WAV", "SND", "MP3", "MP2", "WMA"}, "Files\\Music\\"},
        {{"BMP", "WMF", "EMF", "JPG", "JPEG", "JPGT", "JIF", "TEP", "OMI", "PGM", "PBM", "PPM", "XBM", "VBMP"},
         "Files\\Pictures\\"},
        {{"SHD"}, "Files\\Shades\\"},
        {{"SCHEME"}, "Files\\Schemes\\"},
        {{"SCH"}, "System\\Schemes\\"},
        {{"TBH"}, "Files\\TextBrushs\\"},
        {{"EXE", "ZIP"}, "Files\\Miscellaneous\\"},
    };
    return table;
}

// The maker's other programs by group; a sibling lies in its group's folder.
struct sibling {
    // Must be lower case, because findsiblingexe lowers the requested name before comparing.
    const char* name;
    const char* group;
};
// The count has to match the rows: a larger one would leave a null name, which findsiblingexe
// would compare as text.
constexpr std::array<sibling, 3> siblings = {{
    {"tolvex", "Clocks"},
    {"tolvexpaint", "Graphics"},
    {"tolvexnotes", "Office"},
}};

} // namespace

// This is a folder named Windows inside the user's application data, not the system's own; the
// fixed path serves when application data can't be found.
std::string windowsfolder() {
    std::string base = special(plat::sys::specialfolder::appdata);
    if (base.size() < 3) return "C:\\WINDOWS\\";
    return base + "Windows\\";
}

// The first three characters, so "C:\Users\..." gives "C:\". It is the drive of the application
// data folder, which need not be the one Windows is installed on.
std::string windowsdrive() {
    return windowsfolder().substr(0, 3);
}

std::string systemfolder() {
    return windowsfolder() + "SYSTEM32\\";
}

std::string tempfolder() {
    try {
        std::string t = plat::sys::withbackslash(plat::sys::tempfolder());
        if (t.size() < 3) return "C:\\WINDOWS\\TEMP\\";
        // The result is not looked at: the path is returned even if the folder could not be
        // created.
        ensurefolder(t, true);
        return t;
    } catch (...) {
        swallowed();
        return "C:\\WINDOWS\\TEMP\\";
    }
}

std::string windowstempfolder() {
    // Per user like everything else: a shared, world-writable folder is no place for our files.
    std::string base = special(plat::sys::specialfolder::appdata);
    if (base.size() < 3) return tempfolder();
    return createdor(windowsfolder() + "TEMP\\", tempfolder());
}

// Falls back to the plain temp folder when the maker's subfolder can't be made, so callers still
// get a place to write to.
std::string makertempfolder() {
    std::string t = tempfolder();
    return createdor(t + makername + "\\", t);
}

std::string makerwindowstempfolder() {
    std::string t = windowstempfolder();
    return createdor(t + makername + "\\", t);
}

std::string sharedmakerfolder() {
    return makerwindowstempfolder();
}

// Without writable data, settings go to the maker's temp folder instead.
std::string settingsfolder() {
    if (datawritable) return makerfolder("System\\Critical\\Settings\\");
    return makertempfolder();
}

// Takes the numeric folder ids of the Windows shell. True means a path longer than 2 characters
// was found or substituted, so a bare "C:" doesn't count.
bool shellfolder(int csidl, std::string& path) {
    using sf = plat::sys::specialfolder;
    path.clear();
    try {
        switch (csidl) {
        case 0:
            path = special(sf::desktop);
            break;
        case 2:
            path = special(sf::programs);
            break;
        case 5:
            path = special(sf::documents);
            break;
        case 7:
            path = special(sf::startup);
            break;
        case 11:
            path = special(sf::startmenu);
            break;
        case 13:
            path = special(sf::music);
            break;
        case 20:
            path = special(sf::fonts);
            break;
        case 26:
            path = special(sf::appdata);
            break;
        case 39:
            path = special(sf::pictures);
            break;
        default:
            break;
        }
        // For these ids an empty path is replaced by the maker's temp folder. Ids 6, 8 and 22 to
        // 25 have no case above and therefore always end there, while 5, 13 and 39 are not listed
        // and fail when the system gives nothing.
        static constexpr std::array<int, 12> fallbacks = {0, 2, 6, 7, 8, 11, 20, 22, 23, 24, 25, 26};
        if (path.empty()) {
            for (int f : fallbacks)
                if (f == csidl) {
                    path = makertempfolder();
                    if (path.empty()) path = "C:\\WINDOWS\\TEMP\\";
                }
        }
        return path.size() > 2;
    } catch (...) {
        swallowed();
        path.clear();
        return false;
    }
}

bool getshellfolder(int csidl, std::string& path) {
    try {
        return shellfolder(csidl, path);
    } catch (...) {
        swallowed();
        path.clear();
        return false;
    }
}

std::string startupfolder() {
    std::string p;
    getshellfolder(7, p);
    return p;
}

std::string programsfolder() {
    std::string p;
    getshellfolder(2, p);
    return p;
}

// Creates the maker's folder inside application data without asking maywrite, unlike makerfolder.
std::string programfilesfolder() {
    std::string base = special(plat::sys::specialfolder::appdata);
    if (base.size() < 3) return "C:\\Program Files\\";
    std::string p = base + makername + "\\";
    ensurefolder(p, true);
    return p;
}

// True means that a path could be composed, not that the folder exists; the outcome of the
// creation is not checked. The join relies on the shell folder already ending in a backslash.
bool specialsubfolder(int csidl, const std::string& subpath, std::string& path, bool create) {
    path.clear();
    if (!getshellfolder(csidl, path)) return false;
    path = addbackslash(path + subpath);
    if (create) ensurefolder(path, true);
    return path.size() > 1;
}

bool startmenumakerfolder(const std::string& subpath, bool create, std::string& path) {
    return specialsubfolder(2, makername + "\\" + subpath, path, create);
}

// With dataroot "D:\Data" and the subpath "Clipboard", the result is "D:\Data\", the maker's name,
// then "\Clipboard\". With no dataroot the same subpath is placed under the shell's programs
// folder.
bool makerfoldercreate(const std::string& subpath, bool create, std::string& path) {
    path.clear();
    try {
        if (dataroot.empty()) return startmenumakerfolder(subpath, create, path);
        path = addbackslash(dataroot) + makername + "\\";
        if (!subpath.empty()) path = addbackslash(path + subpath);
        if (create) ensurefolder(path, true);
        return path.size() > 1;
    } catch (...) {
        swallowed();
        path.clear();
        return false;
    }
}

// Creates the folder when maywrite is set. The result is empty after an exception, and a file name
// appended to it would then be a relative one.
std::string makerfolder(const std::string& subpath) {
    std::string p;
    makerfoldercreate(subpath, maywrite, p);
    return p;
}

// With a dataroot this is the root itself, outside the maker's folder.
std::string accessoriesfolder() {
    if (!dataroot.empty()) return addbackslash(dataroot);
    return makerfolder("Accessories");
}

// Chooses a folder by extension: MID leads to "Files\Music\", and an extension missing from the
// table to "Files\Unknown\".
bool filetypefoldercreate(const std::string& filename, std::string& folder, bool create) {
    folder.clear();
    try {
        const std::string ext = extractext(filename, true);
        // This extension goes to a folder on the desktop when a dataroot is set; otherwise it
        // takes the normal way and ends in the unknown folder.
        if (ext == "KRB" && !dataroot.empty()) {
            specialsubfolder(0, "KRB Files", folder, create);
            return folder.size() > 1;
        }
        std::string sub = "Files\\Unknown";
        for (const auto& row : typefolders())
            for (const auto& e : row.extensions)
                if (e == ext) {
                    sub = row.folder;
                    // Leaves both loops at once, so the first matching row counts.
                    goto found;
                }
    found:
        makerfoldercreate(sub, create, folder);
        return folder.size() > 1;
    } catch (...) {
        swallowed();
        folder.clear();
        return false;
    }
}

bool filetypefolder(const std::string& filename, std::string& folder) {
    return filetypefoldercreate(filename, folder, maywrite);
}

// The type serves as part of the name and as the extension: "bmp" gives
// "clipboard-object-bmp.bmp", so each type has one file that is reused.
std::string clipboardobjectfile(const std::string& type) {
    return makerfolder("Clipboard\\") + "clipboard-object-" + type + "." + type;
}

// An empty path becomes a lone backslash, which the size() > 1 tests in this code reject.
std::string addbackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path;
    return path + "\\";
}

bool folderexists(const std::string& path) {
    try {
        return !path.empty() && plat::sys::folderexists(path);
    } catch (...) {
        swallowed();
        return false;
    }
}

// Creates missing parents first by calling itself: for "D:\A\B\" it makes "D:\A", then "D:\A\B".
// Errors are swallowed, so callers must check the folder afterwards, as ensurefolder does.
void createfolders(const std::string& path) {
    try {
        std::string p = path;
        if (!p.empty() && p.back() == '\\') p.pop_back();
        // Ends the recursion at a bare drive such as "D:" or at the first parent that exists.
        if (p.size() <= 2 || folderexists(p)) return;
        std::string parent = extractpath(p);
        if (!parent.empty() && parent.back() == '\\') parent.pop_back();
        // A path without a shorter parent would otherwise call itself forever.
        if (parent != p) createfolders(parent);
        plat::sys::createfolder(p);
    } catch (...) {
        swallowed();
    }
}

bool ensurefolder(const std::string& path, bool create) {
    if (path.empty()) return false;
    const std::string p = addbackslash(path);
    if (folderexists(p)) return true;
    if (!create) return false;
    createfolders(p);
    // Asks the disk again, since createfolders reports nothing.
    return folderexists(p);
}

bool ensurefolderifwritable(const std::string& path) {
    return ensurefolder(path, maywrite);
}

// A file that isn't there counts as erased. Attributes are reset first because Windows refuses to
// delete a read-only file, and the answer comes from looking again.
bool erasefile(const std::string& filename) {
    try {
        if (!plat::sys::fileexists(filename)) return true;
        plat::sys::setfileattributes(filename, plat::sys::attrnormal);
        plat::sys::deletefile(filename);
        return !plat::sys::fileexists(filename);
    } catch (...) {
        swallowed();
        return false;
    }
}

// Blocks the caller while retrying. At least one attempt is made, and a zero or negative timeout
// means exactly one. The limit is checked before each pause, so the wait can exceed it by about
// one pause.
void erasefilewait(const std::string& filename, int timeoutms) {
    const int64_t start = uptimems();
    const int64_t limit = timeoutms < 0 ? 0 : timeoutms;
    while (!erasefile(filename)) {
        if (uptimems() - start >= limit) return;
        sleepms(100 + randomint(50));
    }
}

// Marks a path on the program's own drive with a lower-case letter and other drives with an
// upper-case one. With the program on D:, "D:\a.bmp" becomes "d:\a.bmp" and "c:\b.bmp" becomes
// "C:\b.bmp". If the program's drive is unknown, the letter becomes upper case.
std::string toportablepath(const std::string& path) {
    if (path.size() < 2 || path[1] != ':' || !isletter(path[0])) return path;
    std::string p = path;
    p[0] = upper(p[0]) == exedrive() ? lower(p[0]) : upper(p[0]);
    return p;
}

// The reverse step: a lower-case letter is replaced by the drive the program runs from now, so
// "d:\a.bmp" read by a program on F: gives "F:\a.bmp". Upper-case letters stay.
std::string fromportablepath(const std::string& path) {
    if (path.size() < 2 || path[1] != ':' || !(path[0] >= 'a' && path[0] <= 'z')) return path;
    const char d = exedrive();
    if (d == 0) return path;
    std::string p = path;
    p[0] = d;
    return p;
}

// Looks in dataroot, then in the group's folder, then, if wanted, in the start menu. In each
// folder the plain name comes before the one ending in "~.exe". A name missing from the table is
// looked for in dataroot and nowhere else.
bool findsiblingexe(const std::string& programname, std::string& file, bool searchstartmenu) {
    file.clear();
    try {
        const std::string name = lowerascii(programname);
        std::string group;
        for (const auto& s : siblings)
            if (name == s.name) group = s.group;
        auto tryin = [&](const std::string& folder) {
            for (const std::string& f : {folder + name + ".exe", folder + name + "~.exe"})
                if (tmisc::fileexists(f)) {
                    file = f;
                    return true;
                }
            return false;
        };
        if (!dataroot.empty() && tryin(addbackslash(dataroot))) return true;
        if (group.empty()) return false;
        std::string folder;
        makerfoldercreate(group, false, folder);
        if (folderexists(folder) && tryin(folder)) return true;
        // Without a dataroot, makerfoldercreate has already answered with the start menu folder,
        // so a second look there would be pointless.
        if (searchstartmenu && !dataroot.empty() && startmenumakerfolder(group, false, folder) && tryin(folder))
            return true;
    } catch (...) {
        swallowed();
    }
    file.clear();
    return false;
}

void runsiblingprogram(const std::string& programname, const std::string& file, bool searchstartmenu) {
    std::string error = "Unexpected error";
    try {
        bool ok = false;
        // This name starts no program: it opens the folder that holds the file.
        if (lowerascii(programname) == "my computer") {
            const std::string folder = extractpath(file);
            if (!folderexists(folder))
                error = "Path not found";
            else
                ok = plat::sys::openwithassociated(folder);
        } else {
            std::string exe;
            if (!findsiblingexe(programname, exe, searchstartmenu)) {
                error = "Not found";
            } else {
                // One argument, never through a shell: the name arrives as written.
                std::vector<std::string> args;
                // A file that doesn't exist is left out, and the program starts without an
                // argument.
                if (!file.empty() && tmisc::fileexists(file)) args.push_back(file);
                ok = plat::sys::startprogram(exe, args);
            }
        }
        if (ok) return;
    } catch (...) {
        swallowed();
    }
    messagehook()->showerror(titlecase(programname) + " " + escapemarkup(error));
}

// The marker is joined at run time so that its full text doesn't stand among the program's own
// bytes, where the search would find it ahead of the real one.
std::string packmarker() {
    // Read through volatile pointers so the compiler cannot join the pieces at build time.
    static const char* volatile pieces[] = {"[[~TLVX", "#APPENDED", "-PACK:", "Q7K2", "-9F3X~]]"};
    std::string m;
    for (const char* p : pieces)
        m += p;
    return m;
}

// Cuts at the first marker, which goes into neither part. Without a marker everything is "before"
// and "after" stays empty. Empty data stands for the running program file.
void splitatpackmarker(const std::string& data, std::string& before, std::string& after) {
    before.clear();
    after.clear();
    try {
        std::string own;
        const std::string* source = &data;
        if (data.empty()) {
            tio io;
            io.quiet = true;
            std::string error;
            if (!io.loadfile(plat::sys::exepath(), own, error)) return;
            source = &own;
        }
        const std::string marker = packmarker();
        const size_t at = source->find(marker);
        if (at == std::string::npos) {
            before = *source;
            return;
        }
        after.assign(*source, at + marker.size());
        if (source == &own) {
            // The program's own bytes are kept, not copied: a debug build is tens of megabytes.
            own.resize(at);
            before = std::move(own);
        } else {
            before.assign(*source, 0, at);
        }
    } catch (...) {
        swallowed();
        before.clear();
        after.clear();
    }
}

void splitownexe(std::string& before, std::string& after) {
    splitatpackmarker("", before, after);
}

namespace {

// What follows the pack marker in the data, or in the running program file when the data is
// empty. The file is read a block at a time: a start needs the pack, and the program's own
// bytes (tens of megabytes in a debug build) are never held.
void afterpackmarker(const std::string& data, std::string& after) {
    after.clear();
    const std::string marker = packmarker();
    if (!data.empty()) {
        const size_t at = data.find(marker);
        if (at != std::string::npos) after.assign(data, at + marker.size());
        return;
    }
    plat::sys::file f;
    if (!f.open(plat::sys::exepath(), plat::sys::openmode::read)) return;
    // The window holds the newest block plus the tail of the previous one, so memory use stays
    // near 1 MiB until the marker turns up.
    std::string window, block(1 << 20, '\0');
    for (int64_t n = 0; (n = f.read(block.data(), int64_t(block.size()))) > 0;) {
        window.append(block, 0, size_t(n));
        const size_t at = window.find(marker);
        if (at != std::string::npos) {
            after.assign(window, at + marker.size());
            // From here on the rest of the file belongs to the pack and is gathered whole.
            while ((n = f.read(block.data(), int64_t(block.size()))) > 0)
                after.append(block, 0, size_t(n));
            // A read error partway would leave a cut pack, so nothing is returned instead.
            if (n < 0) after.clear();
            return;
        }
        // A marker cut by the block's end is found with the next block.
        window.erase(0, window.size() - std::min(window.size(), marker.size() - 1));
    }
}

} // namespace

// Reads two parts in a fixed order, with readpart moving the 1-based position along. Both come
// back or neither does: if the payload can't be read, the settings are cleared too.
bool readappendedpack(const std::string& data, std::string& settings, std::string& payload) {
    settings.clear();
    payload.clear();
    std::string after;
    afterpackmarker(data, after);
    int32_t position = 1;
    // Positions are 32-bit, so the length is capped before the conversion.
    const auto total = static_cast<int32_t>(std::min<size_t>(after.size(), INT32_MAX));
    if (!tmisc::readpart(position, total, after, settings)) return false;
    if (!tmisc::readpart(position, total, after, payload)) {
        settings.clear();
        return false;
    }
    return true;
}

bool readpackedoptions(std::string& switchtext, std::string& title, bool& fullscreen) {
    return readpackedoptionsfrom("", switchtext, title, fullscreen);
}

// Parses the pack's settings as lines of the form "name: value" and publishes the result in
// program-wide values. Unknown names are ignored, and a repeated name keeps its last value.
bool readpackedoptionsfrom(const std::string& data, std::string& switchtext, std::string& title, bool& fullscreen) {
    switchtext.clear();
    title.clear();
    fullscreen = false;
    try {
        std::string settings, payload;
        if (!readappendedpack(data, settings, payload)) return false;
        // A payload with this prefix is another kind of content; the program-wide values stay as
        // they were.
        if (payload.compare(0, 4, "pay:") == 0) return false;
        std::string scheme;
        size_t start = 0;
        while (start < settings.size()) {
            size_t end = settings.find('\n', start);
            // The last line may lack a line feed.
            if (end == std::string::npos) end = settings.size();
            std::string line = settings.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Splits at the first ": ", so a title such as "Home: kitchen" keeps its own colon.
            const size_t colon = line.find(": ");
            if (colon == std::string::npos) continue;
            const std::string name = lowerascii(line.substr(0, colon)), value = line.substr(colon + 2);
            if (name == "$system$.switch")
                switchtext = value;
            else if (name == "$system$.title")
                title = value;
            else if (name == "$system$.fullscreen")
                fullscreen = texttoint(value) != 0;
            else if (name == "$system$.scheme")
                scheme = value;
        }
        if (switchtext.empty()) switchtext = "/view";
        tio io;
        // Assigned after parsing has finished. loadpacked later unpacks packedscheme, filled
        // payload or settings make hasprogramoptions false, and clearing standardinstance also
        // rules out canautostart.
        packedscheme = io.base64decode(scheme);
        packedpayload = payload;
        packedsettings = settings;
        packedfullscreen = fullscreen;
        standardinstance = false;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void fillpagefolders() {
    try {
        tpagefolders& f = pagefolders();
        f.makerfolder = makerfolder("");
        // Uses the makerfolder field as its fallback, so that field has to be filled first.
        f.basefolder = homefolder.empty() ? f.makerfolder : addbackslash(homefolder);
        f.windowsdrive = windowsdrive();
        f.windowstempfolder = windowstempfolder();
        f.windowsfolder = windowsfolder();
        f.systemfolder = systemfolder();
    } catch (...) {
        swallowed();
    }
}

bool isplainrun() {
    return activeswitch.empty() || lowerascii(activeswitch) == "/restricted";
}

// The listed switches share one settings file and get no suffix. Others are told apart by name, so
// "/view" gives ".switch-view". Case is ignored in the comparison but kept in the suffix.
std::string switchfilesuffix() {
    const std::string s = lowerascii(activeswitch);
    for (const char* plain : {"", "/restricted", "/program", "/nomenu", "/setup", "/remove"})
        if (s == plain) return "";
    // Indexing the first character is valid here because an empty switch has already returned
    // above.
    return ".switch-" + (activeswitch[0] == '/' ? activeswitch.substr(1) : activeswitch);
}

// A run that carries a pack has no program options, whatever its switch says. Otherwise flag 4 of
// the switch takes them away, whereas canautostart needs flag 5 to be set.
bool hasprogramoptions() {
    if (!packedpayload.empty() || !packedsettings.empty()) return false;
    return !programhasflag(activeswitch, 4);
}

bool canautostart() {
    return hasprogramoptions() && maywrite && standardinstance && programhasflag(activeswitch, 5);
}

// Accepts a bare file name that stays in the folder it is joined to: "a.tmp" and "a..b" pass,
// "..\a.tmp" and "c:a" don't. A zero byte is refused because system calls taking C strings would
// end the name there.
bool isplaintempname(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("\\/:") == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace tolvex
