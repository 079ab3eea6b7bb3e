/*
 * Publishes web content through its own server, either from a packed archive or from a folder on
 * disk, and shows the server's state and settings as a page of links in a viewer. The constructor
 * ties a twebserver to a tserverbasic and picks the mode: an archive brings its own settings text,
 * while folder mode reads and writes stored state. The setters only change fields and raise
 * settingschanged; the next tick passes the values on to the server, so ports change there and not
 * in the setter. The links carry the command words that oncommand handles. Saving packs the shared
 * folder and the present settings into a program, using the same port, lsm and log keys that the
 * constructor reads in archive mode.
 */
#include "tools/webserver/webserverpage.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/debug.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "imaging/transfer/imagetransfer.h"
#include "net/server/rawlog.h"
#include "net/server/serverbasic.h"
#include "net/web/virtualfiles.h"
#include "net/webserver/webserver.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/paths.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/popups/popmenu.h"
#include "tools/pages/toolpage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tolvex {

namespace {

const std::string crlf = "\r\n";
// The storage slot through which applysettings passes the announce flag on.
constexpr int announceslot = 124;
// The least gap between two rebuilds of the status page, in the unit tick gets from tickms() /
// msfixed.
constexpr int64_t refreshevery = 500;

// Puts all three texts in unchanged, so callers must hand over a caption that is already escaped.
// An empty icon leaves the image out.
std::string commandlink(const std::string& command, const std::string& icon, const std::string& caption) {
    std::string link = "<a href=\"http://*/uc.cmd?" + command + "\">";
    if (!icon.empty()) link += "<img src=\"http://*/" + icon + "\">";
    return link + caption + "</a>";
}

std::string heading(const std::string& text) {
    return "<font size=+2>" + captiontext(text) + "</font><br>" + crlf;
}

// Only the label goes through captiontext. The value goes in as markup, because several rows pass
// links or coloured text, so a plain value must be escaped by the caller.
std::string row(const std::string& label, const std::string& value) {
    return "<li>" + captiontext(label) + "<tabto width=35%>" + value + crlf;
}

std::string yesnotext(bool flag) {
    std::string text;
    tmisc::yesno(flag, text);
    return text;
}

void setlogport(int port) {
    if (trawlog* log = getrawlog()) log->port = port;
}

// Includes the null test, so code that got true here can use getrawlog() directly, as oncommand
// does.
bool hasaccesslog() {
    trawlog* log = getrawlog();
    return log != nullptr && log->hasaccesslog();
}

void showprogress(const std::string& text) {
    if (tdebug* debug = getdebug()) debug->showtext(text);
}

} // namespace

// A null packed pointer selects folder mode. The order matters: site must exist before the
// settings are read, because applystate writes the shared folder into it, and argumentfolder must
// be set by then too. An exception ends the setup but still leaves a constructed page, which is
// why the destructor tests server and site for null.
twebserverpage::twebserverpage(tvirtualform* owner, const std::string* packed, const std::string& packedsettings,
                               const std::string& icon, const std::string& givencaption, int slot)
    : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::stopprogram, true);
        caption = givencaption.empty() ? captiontext("web server") : givencaption;
        // Ampersands are taken out here because addtab below gets one of its own in front of the
        // caption, and the status page shows the same text in its title.
        caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
        savename = makerfolder("Files\\Documents\\") + "untitled";
        foldermode = packed == nullptr;
        site = std::make_unique<twebserver>();
        site->foldermode = foldermode;
        site->sharedfolder.clear();
        if (tdates* dates = getdates()) site->startdate = dates->httpdatenow();
        if (trawlog* log = getrawlog()) {
            log->bannedlogenabled = false;
            log->trafficreportenabled = false;
            log->foldermode = 1;
        }
        if (!foldermode) {
            site->files = new tvirtualfiles;
            std::string error;
            site->files->beginload();
            site->files->loadarchive(*packed, error);
            site->files->endload();
            tdynamictext settings;
            settings.settext(packedsettings);
            // The bounds let 0 through, and the next line turns it into the default port: "port:
            // 0" listens on defaultport, "port: 8080" on 8080.
            const int p = boundednumber(settings.get("port"), 0, highestport, defaultport);
            port = p == 0 ? defaultport : p;
            setlogport(port);
            announce = settings.get("lsm") == "1";
            logmode = boundednumber(settings.get("log"), 0, 2, 0);
            // No port is opened here. The flag makes the first working tick do it through
            // applysettings.
            settingschanged = true;
        }
        // Owned by this page through a plain pointer and deleted in the destructor.
        server = new tserverbasic;
        server->rate = 10240000;
        server->setslots(100);
        server->setlogging(false);
        server->programsown = true;
        server->nametext = "Web Servers";
        site->install(*server);
        // "/wserver:" and a folder shares that folder.
        if (foldermode && activeswitch == "/wserver" && !switchargument.empty())
            argumentfolder = shareablefolder(switchargumentpath());
        addtab("&" + caption, icon, "", caption);
        tvirtualpage* inner = scrollingpage(this);
        if (makeviewer(10, true, inner) != nullptr) {
            viewer->showtoolbar = false;
            viewer->fillheight = 0;
            viewer->heightmode = 1; // room for the status and settings
            viewer->height = 470;
        }
        // Must follow the switch handling above, since applystate prefers argumentfolder to the
        // stored folder.
        if (foldermode) readsettings();
        settimer(200);
    } catch (...) {
        swallowed();
    }
}

twebserverpage* twebserverpage::create(tvirtualform* form, const std::string* packed, const std::string& packedsettings,
                                       const std::string& icon, const std::string& caption, int slot) {
    return tvirtualcontrol::create<twebserverpage>(form, packed, packedsettings, icon, caption, slot);
}

// The server loses its hooks and is deleted before the files are freed, so it is gone by the time
// the content it serves disappears. The site object itself goes last, when the members are
// destroyed after this body.
twebserverpage::~twebserverpage() {
    try {
        teardown();
        if (server != nullptr) {
            server->requesthook = nullptr;
            server->needdatahook = nullptr;
            server->closedhook = {};
        }
        delete server;
        server = nullptr;
        if (site != nullptr) {
            delete site->files;
            site->files = nullptr;
        }
    } catch (...) {
        swallowed();
    }
}

// Returns the folder with a trailing backslash, or an empty text when it may not be shared, so
// callers can append a file name directly. The root test looks at the resolved path, but the path
// as given is returned. A folder that resolves to "C:\" has three characters with a colon second
// and is refused; "C:\Sites" passes this test.
std::string twebserverpage::shareablefolder(const std::string& path) {
    try {
        if (path.empty() || !folderexists(path)) return {};
        const std::string real = plat::sys::resolvedpath(addbackslash(path));
        // Sharing the whole file system would publish every readable file of the computer.
        if (real.empty() || real == "\\" || real == "/" || (real.size() == 3 && real[1] == ':')) return {};
        return addbackslash(path);
    } catch (...) {
        swallowed();
        return {};
    }
}

// Uses 0 as the mark for "no port given": an answer of "0" becomes defaultport, "8080" stays 8080.
int twebserverpage::portanswer(const std::string& text) {
    const int n = boundednumber(text, 0, highestport, 0);
    return n == 0 ? defaultport : n;
}

const std::string& twebserverpage::sharedfolder() const {
    return site->sharedfolder;
}

// While readingsettings is set, writesettings stores nothing, so a setter reached during the read
// cannot save half-loaded values over the stored ones. The same flag stops a nested read.
void twebserverpage::readsettings() {
    if (readingsettings) return;
    readingsettings = true;
    if (foldermode) readstate();
    settingschanged = true;
    readingsettings = false;
}

// Holds the same four keys that applystate reads and storestate writes; a new setting has to be
// added in all three places.
std::string twebserverpage::statedefaults() const {
    return "folder: " + crlf + "port: " + std::to_string(defaultport) + crlf + "lsm: 0" + crlf + "log: 0" + crlf;
}

// A folder from the command line wins over the stored one, and the next storestate then saves it
// as the stored folder. The stored path is checked again on each load, because the folder may have
// gone since it was saved; it then comes back empty and nothing is served.
void twebserverpage::applystate(tdynamictext& state) {
    site->sharedfolder = !argumentfolder.empty() ? argumentfolder : shareablefolder(statepath(state, "folder"));
    port = stateint(state, "port", 1, highestport, defaultport);
    setlogport(port);
    announce = stateflag(state, "lsm");
    logmode = stateint(state, "log", 0, 2, 0);
}

// The flag is raised before the early return, so in archive mode a change still reaches the server
// at the next tick but is not stored.
void twebserverpage::writesettings() {
    settingschanged = true;
    if (!foldermode || readingsettings) return;
    writestate();
}

void twebserverpage::storestate(tdynamictext& state) {
    setstatepath(state, "folder", site->sharedfolder);
    state.setint("port", port);
    state.setbool("lsm", announce);
    state.setint("log", logmode);
}

// Both phases also raise settingschanged, so the server gets the values again at the next tick.
void twebserverpage::settingsnotify(int phase) {
    if (phase == 1) writesettings();
    if (phase == 2) readsettings();
}

// A folder that shareablefolder refuses clears the shared folder instead of keeping the old one,
// and the next applysettings then stops listening.
void twebserverpage::setfolder(const std::string& path) {
    site->sharedfolder = shareablefolder(path);
    writesettings();
}

// Clamps and does not apply the default: 0 becomes port 1. Typed answers therefore go through
// portanswer first. The log learns the port at once, the server only at the next tick.
void twebserverpage::setport(int n) {
    port = std::clamp(n, 1, highestport);
    setlogport(port);
    writesettings();
}

void twebserverpage::setlsm(bool flag) {
    announce = flag;
    writesettings();
}

// 0 is off, 1 logs to the program folder and 2 to the temporary folder; logmenutext and statuspage
// depend on these numbers.
void twebserverpage::setlog(int n) {
    logmode = std::clamp(n, 0, 2);
    writesettings();
}

// A dropped folder is shared itself, a dropped file shares the folder it lies in:
// "C:\Site\index.html" gives "C:\Site\". Archive mode ignores drops, as its content is fixed.
bool twebserverpage::dropfile(tvirtualform*, const std::string& filename, int, int, const std::string&) {
    try {
        if (!foldermode) return false;
        if (folderexists(filename))
            setfolder(filename);
        else if (tmisc::fileexists(filename))
            setfolder(filename.substr(0, filename.find_last_of('\\') + 1));
    } catch (...) {
        swallowed();
    }
    // Not taken: of several items only the first is handed over.
    return false;
}

void twebserverpage::applysettings() {
    // Cleared before the work, so that a change raised while the lines below run stays marked for
    // the next tick.
    settingschanged = false;
    // Without a folder nothing is shared, so nothing listens.
    const bool serving = !foldermode || !site->sharedfolder.empty();
    // Modes 0 and 1 both give 1 here; whether anything is logged is decided by the setlogging call
    // below.
    if (trawlog* log = getrawlog()) log->foldermode = logmode == 2 ? 2 : 1;
    server->setports(serving ? std::to_string(port) : std::string());
    server->pagepath = announce ? "/" : "";
    server->setlogging(logmode != 0);
    // The slot is written before the broadcast, so whoever reacts to it finds the new value.
    if (tvirtualstorage* store = getstorage()) {
        store->setbool(announceslot, announce ? 1 : 0);
        store->broadcast();
    }
    if (announce) gettools();
}

// Rebuilds the status page at intervals but looks at settingschanged on every permitted tick, so a
// changed setting does not wait for the refresh. The page is built before the settings are
// applied, so their effect on the server shows at a later refresh.
void twebserverpage::tick() {
    try {
        if (!maytick(tickalways)) return;
        const int64_t now = tickms() / msfixed;
        if (now >= nextrefresh) {
            // Moved on before the page is built, so an exception there is not repeated until the
            // interval has passed. With now at 1000 the next refresh is due at 1500.
            nextrefresh = now + refreshevery;
            site->sizeblocks(*server);
            showstatusmarkup(statuspage());
        }
        if (settingschanged) applysettings();
    } catch (...) {
        swallowed();
    }
}

// Counts up through the reference, so the numbers have no gap when a step is left out: the port
// step is "2. " in folder mode and "1. " in archive mode, where there is no folder step.
std::string twebserverpage::stepnumber(int& step) const {
    return std::to_string(++step) + ". ";
}

// Builds the whole page anew from the live counters and settings on each call, so nothing on it
// needs separate updating. The state is the first case that fits, which makes the order of the
// tests matter.
std::string twebserverpage::statuspage() {
    std::string state;
    // Tested before islistening, because after the folder is cleared the server can go on
    // listening until the next tick applies it.
    if (foldermode && site->sharedfolder.empty()) {
        state = captiontext("offline") + " - " + escapemarkup("no folder chosen");
    } else if (server->islistening()) {
        std::string url;
        server->localurl(url);
        state = "<font color=green>" + escapemarkup("Online and broadcasting") + "</font> - " +
                commandlink("preview", "", captiontext("view site")) + " / <a href=\"http://*/uc.run?" +
                attributeescaped(url) + "\">" + captiontext("default browser") + "</a>";
    } else if (server->portfailure && server->portinuse == port) {
        // Reached only when the port that failed is the one now set. After the user picks another
        // port, the old failure no longer matches and the page shows the initialising text until
        // the server listens.
        state = "<font color=red>" + captiontext("offline") + " - " +
                escapemarkup("can't broadcast, port " + std::to_string(port) + " in use") + "</font>";
    } else {
        state = captiontext("initialising port...");
    }
    std::string boot;
    if (tdates* dates = getdates()) boot = dates->datetimetext(true, true, false, startdatetime);
    const int32_t inuse = server->connectioncount(true);
    std::string logs = "-";
    if (logmode != 0) {
        logs.clear();
        // The view and statistics links need an access log to open, so they wait for hasaccesslog;
        // the folder link is there whenever logging is on.
        if (hasaccesslog())
            logs = commandlink("logview", "lview.tep", captiontext("view log")) + " &nbsp; " +
                   commandlink("logstats", "lstats.tep", captiontext("view statistics")) + " &nbsp; ";
        logs += commandlink("logfolder", "folder.tep", captiontext("log folder"));
    }
    std::string page = "<html><head><title>" + htmlescaped(escapemarkup(caption)) +
                       "</title></head><body background=http://*/background.gif wordwrap=true>" + crlf;
    page += heading("broadcast status");
    page += row("state", state);
    page += row("boot time", boot);
    page += row("hits", thousands64(server->connectionsaccepted));
    page += row("bandwidth", tmisc::sizetext(true, server->bytessent + server->bytesreceived));
    page += row("connections in use", thousands(inuse) + " / " + thousands(server->slots()));
    page += row("content source", captiontext(foldermode ? "local folder" : "internal folder"));
    page += row("traffic log", logs);
    page += "<br>" + crlf + heading("broadcast settings");
    int step = 0;
    if (foldermode) {
        // The folder name comes from the file system, so it is escaped here before commandlink
        // puts it in unchanged.
        const std::string shown =
            site->sharedfolder.empty() ? captiontext("(none)") : htmlescaped(escapemarkup(site->sharedfolder));
        page += stepnumber(step) + escapemarkup("Select folder to broadcast over the internet") + " " +
                commandlink("broadcastfolder", "folder.tep", shown) + "<br>" + crlf;
    }
    page += stepnumber(step) + escapemarkup("Select service port to deliver content (80 is standard)") + " " +
            commandlink("broadcastport", "settings.tep", captiontext("port")) + " " + std::to_string(port) + "<br>" +
            crlf;
    page += stepnumber(step) + escapemarkup("Optional - List service on Local Services Map") + " " +
            commandlink("broadcastlsm", "status.tep", yesnotext(announce)) + " - " +
            escapemarkup("requires LSM server") + "<br>" + crlf;
    page += stepnumber(step) + escapemarkup("Optional - Record traffic log") + " " +
            commandlink("logs", logmode != 0 ? "reca.tep" : "stop.tep", yesnotext(logmode != 0));
    if (logmode == 1) page += escapemarkup(" - store in program folder");
    if (logmode == 2) page += escapemarkup(" - store in temporary folder");
    page += "<br>" + crlf;
    if (foldermode) {
        page += "<br>" + crlf + "<u>" + captiontext("important note") + "</u><br>" + crlf +
                escapemarkup("Make sure if you are broadcasting a website that its main page (start page) is named "
                             "as \"index.html\".") +
                "<br>" + crlf + "<br>" + crlf + heading("options");
        page += commandlink("save", "saveas.tep", escapemarkup("Save to file")) +
                escapemarkup(" as a standalone, website and internet server, installation free ") +
                "<img src=\"http://*/start.tep\">" + escapemarkup("executable program.") +
                escapemarkup(" Website folder content and subfolders are included to a limit of ") + "300 MB." +
                "<br>" + crlf;
    }
    page += "</body></html>";
    return page;
}

// Compares in lower case and ignores commands it does not know. The folder and save commands test
// foldermode again, so they do nothing in archive mode even if they arrive without a link on the
// page.
void twebserverpage::oncommand(const std::string& given) {
    try {
        const std::string command = lowercase(given);
        tmisc* misc = getmisc();
        if (command == "broadcastfolder" && foldermode) {
            // The dialog works on a copy, so the shared folder stays as it is when no choice is
            // made.
            std::string folder = site->sharedfolder;
            if (askfolder(this, folder)) setfolder(folder);
        } else if (command == "broadcastport") {
            std::string answer = std::to_string(port);
            if (misc != nullptr &&
                misc->asktext(this, tolvex::hinttext("Type a service port of 1-32767 or leave blank for default port"),
                              captiontext("service port"), answer))
                setport(portanswer(answer));
        } else if (command == "broadcastlsm") {
            setlsm(!announce);
        } else if (command == "folder") {
            if (!site->sharedfolder.empty()) shellopen(site->sharedfolder, "");
        } else if (command == "preview") {
            // Stays empty while the server is not listening, and the next test then opens no
            // viewer.
            std::string url;
            if (server->islistening()) server->localurl(url);
            if (misc != nullptr && !url.empty()) misc->runinstance("/view", url);
        } else if (command == "save" && foldermode) {
            saveportable();
        } else if (command == "logs") {
            logmenu();
        } else if (command == "logview") {
            if (hasaccesslog()) getrawlog()->viewaccesslog();
        } else if (command == "logstats") {
            if (hasaccesslog() && misc != nullptr) misc->runinstance("/lstats", getrawlog()->accesslogfile());
        } else if (command == "logfolder") {
            if (trawlog* log = getrawlog()) log->openlogfolder();
        }
    } catch (...) {
        swallowed();
    }
}

// Item i carries the tag 500 + i, which logmenupick turns back into the log mode, so the order of
// the items must match the mode numbers. The item of the present mode is the one that gets false
// as its last argument. Without a menu object the bare "MENU" text is returned.
std::string twebserverpage::logmenutext() const {
    std::string menu = "MENU";
    tmenus* menus = getmenus();
    if (menus == nullptr) return menu;
    const struct {
        const char *caption, *hint;
    } items[] = {
        {"&no", "Turn off traffic logging"},
        {"&record log - portable", "Turn on traffic logging and store log in program (EXE) folder"},
        {"&record log - temporary folder", "Turn on traffic logging and store log in temporary folder"},
    };
    for (int i = 0; i < 3; ++i)
        menus->additem(menu, captiontext(items[i].caption), "", tolvex::hinttext(items[i].hint), "", 500 + i,
                       i != logmode);
    return menu;
}

// Tag 502 sets mode 2. Anything outside 500 to 502 changes nothing, which covers an answer that is
// none of the items.
void twebserverpage::logmenupick(int32_t tag) {
    if (tag >= 500 && tag <= 502) setlog(tag - 500);
}

void twebserverpage::logmenu() {
    try {
        // A holder that is already set means the menu is still up, so a second request is dropped.
        if (logmenuholder != nullptr || form == nullptr) return;
        std::string menu = logmenutext();
        logmenupick(popupmenutext(form, logmenuholder, menu));
    } catch (...) {
        swallowed();
    }
}

// Written for the constructor's archive mode, which reads port, lsm and log back. With port 80,
// announcing on and temporary logging the last three lines are "port: 80", "lsm: 1" and "log: 2".
// The scheme stays empty if storage or tio is missing, but its key is still written.
std::string twebserverpage::portablesettings() const {
    std::string scheme;
    if (tvirtualstorage* store = getstorage())
        if (tio* io = getio()) scheme = io->base64encode(store->storageblock(false), 0);
    return "$system$.scheme: " + scheme + crlf + "port: " + std::to_string(port) + crlf +
           "lsm: " + (announce ? "1" : "0") + crlf + "log: " + std::to_string(logmode) + crlf;
}

// Packs the folder into an archive, builds a program around it and writes that to the chosen path.
// Each stage runs only if the one before succeeded, and all failures meet at the single message at
// the end.
void twebserverpage::saveportable() {
    // Preset because an exception brings no text of its own; the stages below get this same
    // variable for their error text.
    std::string error = "Out of memory";
    bool failed = false;
    try {
        if (!foldermode || site->sharedfolder.empty()) return;
        std::string path = savename, entry;
        // The dialog starts in the documents folder, which a new user does not have yet.
        const std::string documents = makerfolder("Files\\Documents\\");
        ensurefolder(documents, true);
        if (!savefiledialog(this, safecaptiontext("portable website"), documents, path, entry, "")) return;
        // Kept only once the dialog is accepted, so the next save starts from this name and a
        // cancelled one changes nothing.
        savename = path;
        std::string title = plat::sys::lastelement(path);
        // Cuts at the last dot only: "My.Site.exe" gives "My.Site". A name without a dot is kept
        // whole, and ".exe" gives an empty title, which the next line replaces.
        title = title.substr(0, title.rfind('.'));
        if (title.empty()) title = captiontext("untitled");
        tio* io = getio();
        tmisc* misc = getmisc();
        if (io == nullptr || misc == nullptr) {
            showerror(escapemarkup(error));
            return;
        }
        std::string favicon, foldericon, ignored;
        const std::string faviconfile = site->sharedfolder + "favicon.ico";
        // The icon is optional: a failed load is cleared so that no partial data is packed, and
        // the save goes on.
        if (tmisc::fileexists(faviconfile) && !io->loadfile(faviconfile, favicon, ignored)) favicon.clear();
        fileicondata(site->sharedfolder, foldericon, ignored);
        showprogress(captiontext("Packing folder..."));
        std::string archive, program;
        // The shared folder ends in a backslash, as shareablefolder returns it, so the wildcard
        // can be appended directly.
        failed = !tmisc::archivefolder(site->sharedfolder + "*", true, packlimit * fixedone, archive, error);
        if (!failed) {
            showprogress(captiontext("Creating EXE..."));
            failed = !misc->packprogram("/wserver", "", title, portablesettings(), favicon, foldericon, "", archive,
                                        false, program, error, programbytes);
        }
        if (!failed) {
            // The program and its archive are held twice at the peak: let the archive go first.
            std::string().swap(archive);
            showprogress(captiontext("Saving..."));
            // The file is marked executable only after it was written, and the save counts as
            // failed unless both steps work.
            failed = !io->savefile(path, program, error) || !plat::sys::setexecutable(path);
        }
    } catch (...) {
        swallowed();
        failed = true;
    }
    // Reached after success, failure and exception alike, so the last progress text is replaced in
    // each case.
    showprogress("");
    if (failed) showerror(escapemarkup(error.empty() ? std::string("Out of memory") : error));
}

} // namespace tolvex
