/*
 * Shows a file search as a page and turns the links of that page into changes to the search. The
 * constructor makes the engine and the viewer, and a timer then calls tick(), which renders at
 * most about twice a second from the engine's current fields. A click comes back through
 * oncommand() as the word after uc.cmd?, changes the engine or a view flag, and shows at a later
 * render. The engine scans on a timer of its own, so the page reads its state and does not wait
 * for it.
 */
#include "tools/filefind/filefind.h"

#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/shellopen.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/filedialogs.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "tools/filefind/filefinder.h"

#include <algorithm>

namespace tolvex {

namespace {

const std::string crlf = "\r\n";
const std::string tabto = "<tabto width=30%>";
const std::string q = "\"";

// Disk paths, masks and names may hold quotes and markup characters: in text they are escaped.
std::string safe(const std::string& text) {
    return attributeescaped(text);
}

// A link whose address is a disk path goes in the quotes the viewer's attribute reader honours,
// so it reaches its command exactly; one that no quotes can hold shows without a link.
std::string pathlink(const std::string& address, const std::string& inner) {
    std::string quoted;
    if (!tpageviewer::quotedtarget(address, quoted)) return inner;
    return "<a href=" + quoted + ">" + inner + "</a>";
}

// Without a backslash, find_last_of gives npos, npos + 1 wraps to 0 and the whole text comes back.
// A path ending in a backslash gives an empty name.
std::string nameof(const std::string& path) {
    return path.substr(path.find_last_of('\\') + 1);
}

// The command goes into the address unescaped, so it must be a fixed word without quotes or
// markup.
std::string commandlink(const std::string& command, const std::string& caption) {
    return "<a href=" + q + "http://*/uc.cmd?" + command + q + ">" + caption + "</a>";
}

// Label and value are taken as finished markup, since both may hold links; disk text must go
// through safe() before it gets here.
std::string optionline(const std::string& label, const std::string& value) {
    return "<li>" + label + tabto + value + crlf + crlf;
}

// Unlike optionline(), this takes the caption as plain words and passes them through captiontext;
// the value is still finished markup.
std::string statline(const std::string& caption, const std::string& value) {
    return "<li>" + captiontext(caption) + tabto + value + crlf;
}

const std::string maskhint = "An example mask of \"*titled.txt\" would apply to all files ending in \"titled.txt\" | "
                             "Seperate multiple masks by a semi-colon \";\". Example: \"*.bmp;*.jpeg;*titled.txt\"";

struct maskcommand {
    const char* command;
    const char* mask;
};
// The words must be in lower case, because oncommand() lowers the command before comparing. Each
// word linked in optionsmarkup() needs an entry here, or its click does nothing. A click on jpeg
// sets the mask to *.jpg;*.jpeg;*.jif.
const maskcommand maskcommands[] = {
    {"html", "*.htm;*.html"},
    {"jpeg", "*.jpg;*.jpeg;*.jif"},
    {"gif", "*.gif"},
    {"bmp", "*.bmp"},
    {"images", "*.bmp;*.vbmp;*.wmf;*.emf;*.jpg;*.jpeg;*.jpgt;*.jif;*.gif;*.ico;*.cur;*.ani;*.ppm;*.pgm;*.pbm;*.xbm;"
               "*.tep;*.atep;*.omi;*.san;*.can;*.ean"},
    {"all files", "*"},
};

} // namespace

// The timer is set last, so that the first tick finds the engine, viewer and questions ready. An
// exception is swallowed and can leave the engine or viewer null, which is why the handlers and
// render() test for it.
tfilefind::tfilefind(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot)
    : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::stopprogram);
        title = caption.empty() ? captiontext("file find") : caption;
        // Ampersands mark shortcut letters in captions. They are removed so that the title can
        // stand as page text, and addtab gets a single one in front.
        title.erase(std::remove(title.begin(), title.end(), '&'), title.end());
        engine = new tfilefinder(slot);
        lastdroppedfile = windowsdrive();
        addtab("&" + title, icon, "file find", "Scan drive for specific files");
        border = 1;
        // This assignment is what makes the engine read its stored results and settings: its timer
        // notices the new folder on its next run and loads them.
        engine->storagefolder = makerfolder("Files\\" + programname + "\\");
        if (!switchargument.empty()) engine->setfolder(tfilefinder::switchfolder());
        if (makeviewer(13, true) != nullptr) {
            viewer->showtoolbar = false;
            viewer->offermonitor = viewer->offerservicesmap = 0;
        }
        asktext = [](std::string& text, const std::string& caption, const std::string& label, const std::string& hint) {
            return inputtext(text, caption, label, "", hint);
        };
        askfolderfor = [this](std::string& folder) { return askfolder(this, folder); };
        acceptsdrops = 1;
        settimer(200);
    } catch (...) {
        swallowed();
    }
}

tfilefind* tfilefind::create(tvirtualform* form, const std::string& icon, const std::string& caption, int slot) {
    return tvirtualcontrol::create<tfilefind>(form, icon, caption, slot);
}

// The page is torn down while the engine still exists, since rendering reads through the engine
// pointer.
tfilefind::~tfilefind() {
    try {
        teardown();
        delete engine;
        engine = nullptr;
    } catch (...) {
        swallowed();
    }
}

// Zero is offered as an empty field. Other values are offered with thousands separators, so 1,500
// has its comma removed before it is read as 1500. Negative input becomes 0, which for the size
// turns the size test off.
void tfilefind::asknumber(bool scope) {
    const int32_t value = scope ? engine->sizescope : engine->size;
    std::string text = value == 0 ? std::string() : thousands(value);
    if (!asktext(text, captiontext(scope ? "size scope" : "size"), "",
                 scope ? "Type +/- file size leeway in bytes, default=500" : "Type file size in bytes to find"))
        return;
    removechar(text, ',');
    const int32_t n = std::max(texttoint(text), 0);
    if (scope) {
        engine->setsizescope(n);
    } else {
        // While a dropped file is set, the engine takes the size from that file whenever it
        // normalises, and would overwrite the typed number. The file therefore has to go first.
        engine->dragfile.clear();
        engine->setsize(n);
    }
}

// Only the inclusion mask needs the setter, which turns an empty text into *. An empty exclusion
// mask is a valid value and excludes nothing.
void tfilefind::askmask(bool exclude) {
    std::string text = exclude ? engine->emask : engine->mask;
    if (!asktext(text, captiontext(exclude ? "exclusion mask" : "mask"),
                 exclude ? "Type an exclusion search mask" : "Type an inclusion search mask", maskhint))
        return;
    if (exclude)
        engine->emask = text;
    else
        engine->setmask(text);
}

// Mask words are tried first, then the other commands; an unknown one is ignored. Changing a
// setting does not restart a scan under way: new masks and sizes apply to the files still to be
// examined, while a new folder counts from the next start.
void tfilefind::oncommand(const std::string& given) {
    try {
        if (engine == nullptr) return;
        const std::string command = lowercase(given);
        for (const maskcommand& m : maskcommands)
            if (command == m.command) {
                engine->setmask(m.mask);
                return;
            }
        if (command == "view results" || command == "hide results") {
            resultsview = command == "view results";
            viewchanged = true;
        } else if (command == "folder") {
            shellopen(engine->folder, "");
        } else if (command == "stop") {
            engine->stop();
        } else if (command == "start" || command == "resume") {
            // Both words ask for a new scan from the start folder; neither continues where the
            // last one ended.
            engine->start();
        } else if (command == "size" || command == "sizescope") {
            asknumber(command == "sizescope");
        } else if (command == "mask" || command == "emask") {
            askmask(command == "emask");
        } else if (command == "subfolders") {
            engine->subfolders = !engine->subfolders;
        } else if (command == "search folder") {
            std::string folder = engine->folder;
            if (askfolderfor(folder)) engine->setfolder(folder);
        } else if (command == "refresh") {
            engine->touch();
        }
    } catch (...) {
        swallowed();
        showerror(escapemarkup("Unexpected error"));
    }
}

// A folder becomes the place to search, and anything else the file whose size is searched for. The
// old scan is stopped first, so its results are saved with the settings they were found under.
bool tfilefind::dropfile(tvirtualform*, const std::string& filename, int, int, const std::string&) {
    try {
        if (engine == nullptr) return false;
        engine->stop();
        if (folderexists(filename)) {
            engine->setfolder(filename);
        } else {
            lastdroppedfile = filename;
            engine->setdragfile(filename);
        }
        engine->start();
    } catch (...) {
        swallowed();
    }
    // Not taken: of several items only the first counts.
    return false;
}

// nextrender moves on only after render() returns, so a render that throws is tried again at the
// next tick.
void tfilefind::tick() {
    try {
        if (!maytick(tickalways)) return;
        const int64_t now = tickms();
        if (now < nextrender) return;
        render();
        nextrender = now + 500 * msfixed;
    } catch (...) {
        swallowed();
    }
}

// Opens the page for both views; the callers close body and html themselves.
std::string tfilefind::head() {
    std::string s = "<html>\r\n<head>\r\n<title>" + safe(title) + "</title>" + crlf + "</head>" + crlf +
                    "<body background=http://*/background.gif wordwrap=false>" + crlf;
    if (activeswitch.empty()) s += "<h2><img src=http://*/world32.tep>" + safe(title) + "</h2><hr>" + crlf;
    return s + captiontext("find options") + " - ";
}

// The command serves as both address and caption, so its words must match those in oncommand(). A
// disabled button keeps its caption but has neither icon nor link.
std::string tfilefind::button(const std::string& command, const std::string& icon, bool enabled) {
    std::string s = "&nbsp;";
    if (enabled)
        s += "<a href=" + q + "http://*/uc.cmd?" + command + q + ">" + "<img src=" + q + "http://*/" + icon + q + ">";
    s += captiontext(command);
    if (enabled) s += "</a>";
    return s + "&nbsp;&nbsp;";
}

// n is cut to the number of results there are, so a short list is no error. Each row links to
// viewing the file, opening its folder and running the file.
std::string tfilefind::resultsmarkup(const std::string& caption, int n) {
    std::string s = "<font color=green><b>" + caption + "</b> </font><br>";
    n = std::min(n, engine->resultcount());
    for (int i = 0; i < n; ++i) {
        const std::string path = engine->results.item(i);
        // The trailing backslash is kept: C:\a\b.txt gives C:\a\.
        const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
        s += pathlink("http://*/uc.view?" + path, "<img src=" + q + "http://*/web.tep" + q + " height=20>") +
             pathlink("http://*/uc.run?" + folder, "<img src=" + q + "http://*/folder.tep" + q + " height=20>") +
             pathlink("http://*/uc.run?" + path,
                      "<img src=" + q + "http://*/start.tep" + q + " height=20>" + safe(path)) +
             "<br>" + crlf;
    }
    return s;
}

// Equal state must give equal text, since render() compares the page with the last one to decide
// whether to show it.
std::string tfilefind::optionsmarkup() {
    tfilefinder& e = *engine;
    const bool running = e.isrunning();
    std::string s = head();
    s += button("stop", "stop.tep", running) + button("start", "find.tep", !running) +
         button("folder", "folder.tep", true) + button("view results", "filetxt.tep", true) + "<hr>\r\n";

    s += optionline(commandlink("search folder", captiontext("search folder")), safe(e.folder));
    std::string size;
    if (!e.dragfile.empty()) size = safe(nameof(e.dragfile)) + " " + captiontext("of") + " ";
    size += thousands(e.size) + " b" + " <font size=-1><a href=" + q + "http://*/uc.cmd?sizescope" + q + ">+/-" +
            thousands(e.sizescope) + " b (leeway)</a></font>";
    s += optionline(commandlink("size", captiontext("file size")), size);
    std::string shortcuts;
    for (const char* word : {"jpeg", "gif", "bmp", "images", "html", "all files"})
        shortcuts += (shortcuts.empty() ? "" : ", ") + commandlink(word, word);
    s += optionline(commandlink("mask", captiontext("inclusion mask")), safe(e.mask) + " - " + shortcuts);
    s += optionline(commandlink("emask", captiontext("exclusion mask")), e.emask.empty() ? "-" : safe(e.emask));
    std::string yesno;
    tmisc::yesno(e.subfolders, yesno);
    s += optionline(commandlink("subfolders", captiontext("include subfolders")), yesno);

    if (running) s += statline("current folder", "<font color=fuchsia>" + safe(e.currentfolder) + "</font>");
    s += statline("found", "<font color=green>" + thousands(e.resultcount()) + "</font>");
    s += statline("files scaned", thousands64(e.filesexamined));
    s += statline("folders scaned", thousands64(e.foldersfound));
    if (running) s += statline("folders to go", thousands(e.queuecount()));
    // The engine writes its results file only when data is writable, so otherwise there is no link
    // to offer.
    if (datawritable) {
        const std::string file = e.resultsfile();
        s += statline("results", pathlink("http://*/uc.run?" + file,
                                          "<img src=" + q + "http://*/filetxt.tep" + q + ">" + safe(nameof(file))));
    }
    s += statline("state", running ? "<font color=green>Scanning with throttle of " + std::to_string(e.throttle()) +
                                         "%...</font>"
                                   : "<font color=red>" + captiontext("stopped") + "</font>");
    // The number is used as text and as the width of a rule that forms the progress bar: 40 draws
    // a line across 40% of the width.
    const std::string progress = std::to_string(e.progress());
    s += "<br>" + captiontext("progress") + " " + progress + "%" + crlf + "<font color=blue><hr width=" + progress +
         "% align=left height=10></font>";
    s += resultsmarkup(captiontext("top 20"), listedresults);
    return s + crlf + "</body>" + crlf + "</html>" + crlf;
}

// The result list is drawn once per view command and stays as it was then, even if the scan finds
// more. The options page is rebuilt on each call but shown only when its markup differs, which
// spares the viewer needless reloads.
void tfilefind::render() {
    if (engine == nullptr || viewer == nullptr) return;
    if (resultsview) {
        if (!viewchanged) return;
        viewchanged = false;
        const std::string markup = head() + button("hide results", "filetxt.tep", true) + "<hr>\r\n" +
                                   resultsmarkup(captiontext("all results") + " - " + thousands(engine->resultcount()),
                                                 engine->resultcount()) +
                                   "</body>" + crlf + "</html>" + crlf;
        viewer->showmarkup(markup);
        // The options view shows again after "hide results".
        lastmarkup.clear();
        return;
    }
    viewchanged = false;
    const std::string markup = optionsmarkup();
    if (markup == lastmarkup) return;
    lastmarkup = markup;
    viewer->showmarkup(markup);
}

} // namespace tolvex
