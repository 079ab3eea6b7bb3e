/*
 * Turns the source text of a help or status page into its shown form in two passes.
 * expandvariables first splits the page into lines and lets ifline drop or shorten the conditional
 * ones, then scans the joined result for names between delimiters and puts in what textvariable or
 * imagevariable returns. The values come from program globals, from services, and from the folder
 * record and command-line argument kept here in function-local statics, so both have to be filled
 * before a page that shows them is expanded.
 */
#include "core/general/pagevariables.h"

#include "core/diag/swallowed.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "net/services/netservices.h"
#include "platform/sys/folders.h"

#include <map>

namespace tolvex {

namespace {

constexpr const char* makersite = "https://www.orvelvavuzeruvuz.example/";

// Built on first use, so it can be set or read during start-up whatever the order in which other
// static objects are constructed.
std::string& commandlineargument() {
    static std::string argument;
    return argument;
}

std::string dashifempty(const std::string& text) {
    return text.empty() ? "-" : text;
}

std::string anglesasentities(const std::string& text) {
    return getmisc()->escapeangles(text);
}

std::string internallink(const std::string& address, const std::string& caption) {
    return "<a href=\"" + address + "\">" + caption + "</a>";
}

std::string modeletters() {
    return getpg()->modeletters();
}

// Compares the name exactly. expandvariables passes names in lower case, so a new name has to be
// written in lower case here. An unknown name gives a visible marker in place of a value.
std::string textvariable(const std::string& name, bool& found) {
    found = true;
    const tpagefolders& folders = pagefolders();
    if (name == "namehard") return "Tolvex";
    if (name == "name") return productname;
    if (name == "title") return apptitle;
    if (name == "version") return "3.00.24100";
    if (name == "category") return "Accessories";
    if (name == "web") return std::string(makersite) + "tolvex/";
    if (name == "lines") return "173,000+";
    if (name == "des") return dashifempty(escapemarkup(productdescription));
    if (name == "contact") return std::string(makersite) + "contact/";
    if (name == "zr" || name == "orvel" || name == "orvelvavuzeruvuz") return makersite;
    if (name == "appexe") return exename.empty() ? plat::sys::exepath() : exename;
    if (name == "programlist") return programlisthtml("", "<br>", false, true, false);
    if (name == "programlistline") return programlisthtml("", ", ", false, true, false);
    if (name == "sl") return std::string(makersite) + "language/";
    if (name == "ps") return std::string(makersite) + "printserver/";
    if (name == "lsm") return std::string(makersite) + "localservices/";
    if (name == "localservicesmap") return dashifempty(gettools()->lsmurl());
    if (name == "webpanel") return dashifempty(gettools()->webpanelurl());
    // Installed and portable copies show the menu path as plain text; otherwise the same text
    // becomes a link to the Accessories folder under makerfolder.
    if (name == "startbutton") {
        const std::string text = "<img src=\"http://*/start.tep\"> Start > Programs > Orvel Vavuzeruvuz > Accessories";
        if (isinstalled || isportable) return text;
        return folderlink(text, folders.makerfolder + "Accessories\\", true);
    }
    if (name == "systemmenu") return internallink("http://*/uc.sysmenu", escapemarkup("system menu"));
    if (name == "programmenu") return internallink("http://*/uc.pgmenu", escapemarkup("program menu"));
    if (name == "showvolumes") {
        // Without a volume control the variable vanishes from the page: an empty text replaces it,
        // not the not-found marker.
        if (!getpg()->hasvolumecontrol()) return {};
        return internallink("http://*/uc.run?" + getpg()->volumecontrolpath(),
                            "<img src=\"http://*/volumes.tep\">" + captiontext("show volumes"));
    }
    if (name == "basefolder") return folderlink("", folders.basefolder, true);
    if (name == "rootfolder") return folderlink("", folders.makerfolder, true);
    if (name == "windrive") return folderlink("", folders.windowsdrive, true);
    if (name == "wintemp") return folderlink("", plat::sys::tempfolder(), true);
    if (name == "wincommontemp") return folderlink("", folders.windowstempfolder, true);
    if (name == "winroot") return folderlink("", folders.windowsfolder, true);
    if (name == "winsystem") return folderlink("", folders.systemfolder, true);
    if (name == "mode") return getpg()->modetext();
    if (name == "modestate") return modeletters();
    if (name == "commandline")
        return dashifempty(packedpayload.empty() ? getmisc()->escapeangles(commandlineargument()) : "");
    if (name == "rootgui") return anglesasentities("Tolvex - " + productdescription);
    if (name == "activegui")
        return anglesasentities((switchtitle.empty() ? std::string("Tolvex") : switchtitle) + " - " +
                                programdescription(activeswitch));
    if (name == "instanceid") return std::to_string(apphandle);
    found = false;
    return "***[var_not_found]***";
}

std::string imagevariable(const std::string& name) {
    static const std::map<std::string, std::string> resources = {
        {"start", "start.tep"},   {"icon", "icon.gif"},   {"exeicon", "exeicon.ico"}, {"orgicon", "orgicon.ico"},
        {"folder", "folder.tep"}, {"setup", "setup.tep"}, {"remove", "setup.tep"},    {"world32", "world32.tep"},
    };
    // The prefix "stored." has 7 characters and something must follow it: "stored.logo.gif"
    // becomes the resource "stored/logo.gif", while "stored." alone is not found.
    std::string resource;
    if (const auto it = resources.find(name); it != resources.end())
        resource = it->second;
    else if (name.rfind("stored.", 0) == 0 && name.size() > 7)
        resource = "stored/" + name.substr(7);
    else
        return "[var_not_found]";
    return "<img src=\"http://*/" + resource + "\" align=bottom>";
}

// An unknown condition counts as false, so "#if." drops its line and "#ifnot." keeps it.
bool conditionholds(const std::string& condition) {
    if (condition == "normal") return modeletters().find('N') != std::string::npos;
    if (condition == "installed") return isinstalled;
    if (condition == "portable") return isportable;
    if (condition == "duplicate") return false; // nothing sets that start-up flag
    if (condition == "restricted") return modeletters().find('R') != std::string::npos;
    return false;
}

bool isdelimiter(char c) {
    return c == '$' || c == '!';
}
// A blank or line end before the closing delimiter means that the opening one was ordinary text,
// as in "costs $5 today". The byte A0 is the no-break space of single-byte code pages.
bool cancelsname(char c) {
    return c == ' ' || c == '\xA0' || c == '\r' || c == '\n';
}

} // namespace

tpagefolders& pagefolders() {
    static tpagefolders folders;
    return folders;
}

void setcommandlineargument(const std::string& argument) {
    commandlineargument() = argument;
}

std::string commandlineargumenttext() {
    return commandlineargument();
}

// Double quotes are taken out of the path because it stands inside a quoted attribute, which one
// of them would end early. The caption goes in unescaped, so callers can pass markup such as the
// start button's image.
std::string folderlink(const std::string& caption, const std::string& folderpath, bool link) {
    const std::string path = copyremovechar(folderpath, '"');
    return "<a href=\"" + std::string(link ? "http://*/uc.run?" : "") + path + "\">" +
           (caption.empty() ? path : caption) + "</a>";
}

bool ifline(std::string& line) {
    if (line.empty() || line[0] != '#') return true;
    // For "#ifnot.portable:Text" the dot is at 6 and the colon at 15, giving the keyword "ifnot"
    // and the condition "portable". A line lacking either mark, or with another keyword, is
    // ordinary text and stays unchanged.
    const size_t dot = line.find('.');
    if (dot == std::string::npos) return true;
    const size_t colon = line.find(':', dot + 1);
    if (colon == std::string::npos) return true;
    const std::string keyword = lowercase(line.substr(1, dot - 1));
    const std::string condition = lowercase(line.substr(dot + 1, colon - dot - 1));
    if (keyword != "if" && keyword != "ifnot") return true;
    const bool holds = conditionholds(condition);
    if (holds != (keyword == "if")) return false;
    line = line.substr(colon + 1);
    return true;
}

std::string expandvariables(const std::string& page) {
    try {
        std::string text;
        size_t i = 0;
        while (i < page.size()) {
            size_t end = page.find_first_of("\r\n", i);
            if (end == std::string::npos) end = page.size();
            std::string line = page.substr(i, end - i);
            if (ifline(line)) text += line + "\r\n";
            i = end;
            // CR LF is stepped over as a single line end; taken as two it would add an empty line
            // to the page.
            if (i < page.size()) i += (page[i] == '\r' && i + 1 < page.size() && page[i + 1] == '\n') ? 2 : 1;
        }
        // Variables are replaced only after the conditional lines are settled, so a value that
        // begins with "#if." is never taken for a condition.
        size_t p = 0;
        while (p < text.size()) {
            // Of two delimiters in a row the first is plain text: in "$$name$" the second one
            // opens the name.
            if (!isdelimiter(text[p]) || p + 1 >= text.size() || isdelimiter(text[p + 1])) {
                ++p;
                continue;
            }
            size_t q = p + 1;
            while (q < text.size() && !isdelimiter(text[q]) && !cancelsname(text[q]))
                ++q;
            if (q >= text.size() || cancelsname(text[q])) {
                // Scanning resumes at the character that cancelled the name, so a later delimiter
                // can still open one.
                p = q;
                continue;
            }
            const std::string name = lowercase(text.substr(p + 1, q - p - 1));
            bool found = false;
            // The closing delimiter alone picks the kind: "$icon!" gives the image just as
            // "!icon!" does.
            const std::string value = text[q] == '$' ? textvariable(name, found) : imagevariable(name);
            text.replace(p, q - p + 1, value);
            // Stepping over the inserted value keeps its own "$" and "!" from being read as
            // variables. For "$version$" 9 characters give way to 10, and the scan goes on 10
            // further.
            p += value.size();
        }
        return text;
    } catch (...) {
        // A failure gives an empty page, not a half-expanded one.
        swallowed();
        return {};
    }
}

} // namespace tolvex
