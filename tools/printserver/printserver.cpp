/*
 * Runs a print server inside a program page: images arrive over HTTP from the local network, wait
 * as files in a job folder and are printed one per timer tick. The folder is the queue, and each
 * file name carries its job's print options, so waiting jobs survive a restart. The job list in
 * memory is just a snapshot of that folder, so code that adds or erases files reads it again
 * afterwards. A tick refreshes the status page, prints the oldest job unless paused, then
 * announces the printers to the network over UDP.
 */
#include "tools/printserver/printserver.h"

#include "core/containers/tdynamicvars.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/folderscan.h"
#include "core/general/generalroutines.h"
#include "core/general/httpresponse.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tio.h"
#include "core/native/lanaddress.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/misc.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageformats.h"
#include "net/http/httpmessage.h"
#include "net/server/serverbasic.h"
#include "net/sockets/network.h"
#include "net/tools/tools.h"
#include "net/udp/udpbasic.h"
#include "net/web/html.h"
#include "net/web/htmltemplate.h"
#include "net/web/toolreply.h"
#include "net/web/wec.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/gfx/bitmap.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpages.h"
#include "tools/pages/toolpage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <numeric>

namespace tolvex {

namespace {

const std::string crlf = "\r\n";

// The value has to be exactly "1"; a missing header or a word such as "true" counts as off.
bool headeron(const std::string& header, const char* name) {
    std::string value;
    return tmisc::headervalue(header, name, value) && value == "1";
}

std::string runningtitle() {
    return programtitle(activeswitch);
}

// The message is escaped because it can carry an error text from elsewhere; the colour goes in as
// it is and must be a plain colour word.
std::string coloured(const std::string& colour, const std::string& message) {
    return "<font color=" + colour + ">" + escapemarkup(message) + "</font>";
}

// The result can be null, so callers test it and then behave as if there were no printers.
ttools* tools() {
    ttools* t = gettools();
    if (t != nullptr) t->loadlocalprinters();
    return t;
}

void activity() {
    if (tpg* pg = getpg()) pg->showactivity();
}

} // namespace

// An exception ends construction early but leaves the page alive, which is why later methods test
// the server, the notifier and the buttons for null before using them.
tprintserver::tprintserver(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot)
    : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::stopprogram);
        addsettingchild("hidden", "", "", "", tvirtualstorage::typetext, slot, {}, placerow);
        tools(); // the local printers, read once
        if (tnetwork* network = getnetwork()) network->setidletimeout(120000 * msfixed);
        readjobs();
        server = new tserverbasic;
        server->rate = 10000000;
        server->pagepath = "/index.html";
        server->categorytext = "print";
        server->nametext = captiontext("print server");
        server->setslots(4);
        // Needs the printers loaded above: bodylimit() reads them through gettools() and does not
        // load them itself.
        server->setmaxbody(bodylimit());
        // The hook holds a bare pointer to this page, so destroy() has to take it away before the
        // page goes. It is set before the port is given, so that no request finds the server
        // without it.
        server->requesthook = [this](tclientremote& c, std::string& header, bool& pending, std::string& body) {
            request(c, header, pending, body);
        };
        server->setports("21999");
        notifier = new tudpbasic;
        notifier->description = "print notifier";
        notifier->setrate(500);
        notifier->setqueuecapacity(5000);
        // The same number as the server's port does not clash, since UDP and TCP ports are
        // separate.
        notifier->setports("21999");
        addtab(caption, icon, "&print server", "Print server");
        maketoolbar();
        pausebutton = addtoolbutton("pause", "", "Pause pending print jobs");
        deletelink = addtoolbutton("delete", "", "Delete pending print jobs");
        weblink = addtoolbutton("web panel", "", "Web panel page");
        folderlink = addtoolbutton("folder", "", escapemarkup("Show print job folder"));
        tvirtualpage* inner = scrollingpage(this);
        if (makeviewer(4, false, inner) != nullptr) {
            viewer->fillheight = 0;
            viewer->heightmode = 1; // room for the status lines
            viewer->height = 330;
        }
        settimer(1000);
        // Fills the viewer at once instead of leaving it empty until the first tick.
        showstatus();
    } catch (...) {
        swallowed();
    }
}

tprintserver* tprintserver::create(tvirtualform* form, const std::string& icon, const std::string& caption, int slot) {
    return tvirtualcontrol::create<tprintserver>(form, icon, caption, slot);
}

// The server and notifier go first, while the page is still whole, and the controls after them. No
// exception may leave a destructor, so both steps are guarded.
tprintserver::~tprintserver() {
    try {
        destroy();
        teardown();
    } catch (...) {
        swallowed();
    }
}

// The hook is cleared before the server is deleted, so that closing connections cannot call back
// into a page that is being freed. The pointers are set to null because other methods use them as
// the sign that the object exists, and so a second call does no harm.
void tprintserver::destroy() {
    if (server != nullptr) server->requesthook = nullptr;
    delete server;
    server = nullptr;
    delete notifier;
    notifier = nullptr;
    joblist.clear();
}

// Falls back to the temporary folder when the job folder has no path or cannot be made. Callers
// append a file name directly, so the path must end in a backslash.
void tprintserver::jobfolder(std::string& folder) const {
    folder = makerfolder("Files\\PServer\\");
    if (folder.empty() || !ensurefolder(folder, true)) folder = addbackslash(tempfolder());
}

// Gives the job names one per line, in the order they are to be printed. A failed folder scan
// gives an empty text, which reads as an empty queue.
void tprintserver::joblisttext(std::string& text) const {
    text.clear();
    try {
        std::string folder;
        jobfolder(folder);
        std::vector<std::string> names;
        std::vector<int64_t> times;
        tfolderlists lists;
        lists.names = &names;
        lists.write = &times;
        if (!scanfolderex(folder + "*" + jobextension, "", 0, 0, lists)) return;
        // Names and times are parallel lists, so positions are sorted instead of either list;
        // sorting one alone would pair names with the wrong times.
        std::vector<size_t> order(names.size());
        std::iota(order.begin(), order.end(), size_t(0));
        // Oldest first; jobs of one moment keep the order of their names.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            // A name without a time counts as 0 and sorts to the front, instead of reading past
            // the end of the shorter list.
            const int64_t ta = a < times.size() ? times[a] : 0, tb = b < times.size() ? times[b] : 0;
            return ta != tb ? ta < tb : names[a] < names[b];
        });
        // The extension is compared again because a Windows file pattern can also match longer
        // extensions through short file names. The name's extension is lowered first, so
        // jobextension itself must be in lower case.
        for (size_t i : order)
            if ("." + lowercase(extractext(names[i], false)) == jobextension) text += names[i] + crlf;
    } catch (...) {
        swallowed();
    }
}

// Replaces the snapshot with what the folder holds now. Positions in the list and references to
// its names are invalid after this call.
void tprintserver::readjobs() {
    std::string text;
    joblisttext(text);
    joblist.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(crlf, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) joblist.push_back(text.substr(start, end - start));
        // Skips the two characters of the line break. After a last line without one, this lands
        // past the end and finishes the loop.
        start = end + 2;
    }
}

// The largest request body the server accepts: room for an uncompressed picture of the biggest
// printer page, at three bytes per pixel and four extra per row. A page of 2480 by 3508 gives
// 26,099,520 + 14,032 + 65,536 = 26,179,088, unless minbodylimit is higher.
int32_t tprintserver::bodylimit() const {
    int64_t limit = minbodylimit;
    if (ttools* t = gettools())
        for (int i = 0; i < t->printercount; ++i) {
            const int64_t w = t->printerwidth(i) / fixedone, h = t->printerheight(i) / fixedone;
            limit = std::max(limit, 3 * w * h + 4 * h + 65536);
        }
    // The sum is made in 64 bits and capped here, because a very large page would overflow the
    // 32-bit result.
    return int32_t(std::min<int64_t>(limit, INT32_MAX));
}

// Builds options_copies_printer_stamp, the form splitjobname() takes apart again, so both must
// change together. An empty result refuses the job: too many waiting, too many bytes in the
// folder, no free name, or an exception.
std::string tprintserver::newjobname(const std::string& options, int copies, int printer, int64_t bytes) {
    try {
        std::string folder;
        jobfolder(folder);
        readjobs();
        if (int(joblist.size()) >= maxpending) return {};
        // Starts from the new job's own size, so the limit holds for the folder as it would be
        // after saving.
        int64_t total = bytes;
        for (const std::string& job : joblist)
            total += std::max<int64_t>(0, sizeoffile(folder + job));
        if (total > maxfolderbytes) return {};
        tdates* dates = getdates();
        const std::string base = options + "_" + std::to_string(copies) + "_" + std::to_string(printer) + "_" +
                                 (dates != nullptr ? dates->filestamp() : std::string("0"));
        // Jobs of one millisecond would share a name: later ones get a number.
        std::string name = base + jobextension;
        // The number follows the stamp, behind the third underscore, where splitjobname() no
        // longer looks. The bound keeps the search from running on without end, so the last name
        // tried is checked once more below.
        for (int n = 2; tmisc::fileexists(folder + name) && n < 10000; ++n)
            name = base + "-" + std::to_string(n) + jobextension;
        return tmisc::fileexists(folder + name) ? std::string() : name;
    } catch (...) {
        swallowed();
        return {};
    }
}

// Takes the result of newjobname() directly: an empty name means the job was refused. The error is
// set beforehand so that this case, and a missing tio, still report a reason.
bool tprintserver::storejob(const std::string& name, std::string& data, std::string& error) {
    error = "Capacity reached";
    if (name.empty()) return false;
    std::string folder;
    jobfolder(folder);
    tio* io = getio();
    return io != nullptr && io->savefile(folder + name, data, error);
}

// Reads the options back from a job's file name. "1012_3_2_..." gives greyscale on, smooth off,
// stretch on, orientation 2, three copies, printer 2. Missing or unreadable parts fall back to
// flags off, orientation 0, one copy and printer 1, so a file with a foreign name still gets
// usable values.
void tprintserver::splitjobname(const std::string& name, bool& greyscale, bool& smooth, bool& stretch, int& orientation,
                                int& copies, int& printer) {
    const std::string file = extractname(name);
    std::string tokens[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t bar = file.find('_', start);
        tokens[i] = file.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // With no underscore left, the start moves to the end of the name, where substr is still
        // legal and gives empty text for the remaining parts.
        start = bar == std::string::npos ? file.size() : bar + 1;
    }
    const std::string& o = tokens[0];
    greyscale = o.size() > 0 && o[0] == '1';
    smooth = o.size() > 1 && o[1] == '1';
    stretch = o.size() > 2 && o[2] == '1';
    // A single digit; 3 to 9 are lowered to 2.
    orientation = o.size() > 3 && o[3] >= '0' && o[3] <= '9' ? std::min(o[3] - '0', 2) : 0;
    copies = boundednumber(tokens[1], 1, maxcopies, 1);
    printer = boundednumber(tokens[2], 1, ttools::maxprinters, 1);
}

// The message goes into the page as markup, so the caller must have escaped it, as coloured()
// does. The form posts back to the given name, and its "data" field is the one request() looks
// for.
std::string tprintserver::panelpage(const std::string& name, const std::string& message) {
    const std::string title = runningtitle();
    const std::string version = programversion(activeswitch);
    std::string description = tmisc::escapeangles(programdescription(activeswitch));
    // The description stands inside quoted attributes below, where a double quote would end the
    // value early.
    description.erase(std::remove(description.begin(), description.end(), '"'), description.end());
    const colorset& c = standardcolors;
    std::string page = "<html>" + crlf + "<head>" + crlf + "<title>" + title + " - Web Panel</title>" + crlf +
                       "<link rel=\"shortcut icon\" href=\"/favicon.ico\">" + crlf;
    page += "<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">" + crlf +
            "<meta name=\"keywords\" content=\"";
    page += wordlist("web,panel,Tolvex,3.00.24100," + title + "," + version + "," + description, 100);
    page +=
        "\">" + crlf + "<meta name=\"description\" content=\"" + title + " Web Panel - " + description + "\">" + crlf;
    page += "<meta name=\"generator\" content=\"" + title + " v" + version + " - Orvel Vavuzeruvuz\">" + crlf +
            c.styletext + crlf;
    page += "</head>" + crlf + "<body wordwrap=false background=\"/background.gif\" bgcolor=" + c.backgroundhex +
            " text=" + c.fonthex + " link=" + c.linkhex + " vlink=" + c.visitedhex + " alink=" + c.activehex + ">" +
            crlf;
    page += "<center>" + crlf + "<font size=+2><img src=\"/favicon.gif\" width=32 height=32> " + title +
            " - Web Panel</font>" + crlf + "<br>" + crlf + "</center>" + crlf + "<br>" + crlf;
    page += "<form method=post enctype=\"multipart/form-data\" action=\"" + attributeescaped(name) + "\">" + crlf +
            "<br>" + crlf + "<b>" + captiontext("print image") + "</b><br>" + crlf + "<br>" + crlf;
    page += escapemarkup("Click \"Browse...\", select an image and click \"Print\".") + "<br>" + crlf;
    if (!message.empty()) page += "<b>" + message + "</b><br>" + crlf;
    std::string formend;
    thtmltemplate::endform("print", formend, false);
    page += "<input type=file size=32 name=data>" + crlf + formend + crlf;
    page += webfooter;
    return page;
}

// Header and body carry the request in and the reply out, so both are copied before they are
// cleared. Programs post an image to raw.html with its options in headers, while people use the
// form on index.html; both end in storejob(). Pending stays false because the reply is complete on
// return.
void tprintserver::request(tclientremote& connection, std::string& header, bool& pending, std::string& body) {
    pending = false;
    try {
        const std::string requestheader = header;
        std::string data = body;
        header.clear();
        body.clear();
        // Outside the local network: the empty reply, which the connection answers with 403.
        if (!islocalip(connection.clientaddress)) return;
        std::string folder;
        const std::string name = thttpmessage::requestedfile(requestheader, &folder);
        // Stays 404 for an unknown name, and also for a raw.html job that is refused.
        int status = 404;
        std::string mimename = "html";
        if (name == "raw.html") {
            std::string format, value;
            uint8_t binary = 1, pa = 1, pb = 1;
            // A body cut short is not the job that was sent.
            const bool whole = !tmisc::headervalue(requestheader, "Content-Length: ", value) ||
                               boundednumber(value, 0, INT_MAX, -1) == int(data.size());
            ttools* t = tools();
            const int printers = t != nullptr ? t->printercount : 0;
            // An index below 1 or no number becomes 1, but one above the printer count is refused
            // rather than lowered: "3" with two printers stores nothing, instead of printing on a
            // printer that was not asked for.
            int printer = 1;
            if (tmisc::headervalue(requestheader, "PO-PrinterIndex: ", value))
                printer = boundednumber(value, 1, INT_MAX, 1);
            if (whole && printer <= printers && imageformatof(data, format, binary, pa, pb)) {
                std::string options;
                // The order of these characters is the one splitjobname() reads: greyscale,
                // smooth, stretch, then orientation.
                options += headeron(requestheader, "PO-Greyscale: ") ? '1' : '0';
                options += headeron(requestheader, "PO-Smooth: ") ? '1' : '0';
                options += headeron(requestheader, "PO-Stretch: ") ? '1' : '0';
                int orientation = 0, copies = 1;
                if (tmisc::headervalue(requestheader, "PO-Orientation: ", value))
                    orientation = boundednumber(value, 0, 2, 0);
                if (tmisc::headervalue(requestheader, "PO-Copies: ", value))
                    copies = boundednumber(value, 1, maxcopies, 1);
                options += char('0' + orientation);
                std::string error;
                if (storejob(newjobname(options, copies, printer, int64_t(data.size())), data, error)) {
                    // "OK" means the job is queued, not printed; a later tick prints it, and a
                    // failure there shows up in the counters and lasterror.
                    status = 200;
                    mimename = "txt";
                    body = "OK";
                }
                activity();
            }
            // Makes the new job visible to the next tick, which works from the list and not from
            // the folder.
            readjobs();
        } else if (folder == "/" && (name == "favicon.ico" || name == "favicon.gif" || name == "favicon.jpg" ||
                                     name == "background.gif")) {
            std::string replyheader;
            if (thtml* html = gethtml()) {
                if (name == "background.gif")
                    html->backgroundreply(replyheader, body);
                else
                    html->iconreply(name, replyheader, body);
            }
            // Just the status is taken from the header made above; toolreply() writes the header
            // that is sent.
            status = httpstatuscode(replyheader);
            mimename = name;
        } else if (name == "index.html") {
            tdynamicvars variables;
            variables.parseformdata(requestheader, data);
            std::string message;
            // A form sent without its button (curl -F data=@file) is an upload too.
            const std::string pressed = thtmltemplate::pressedbutton(variables);
            if (pressed == "print" || (pressed.empty() && variables.exists("data"))) {
                std::string upload = variables.exists("data") ? variables.get("data") : std::string();
                std::string format, error;
                uint8_t binary = 1, pa = 1, pb = 1;
                // The form offers no options, so its job is named with all flags off, orientation
                // 0, one copy and the first printer.
                if (!imageformatof(upload, format, binary, pa, pb))
                    message = coloured("red", "Error: Unsupported image format");
                else if (storejob(newjobname("0000", 1, 1, int64_t(upload.size())), upload, error))
                    message = coloured("green", "Image has been queued for printing");
                else
                    message = coloured("red", "Error: " + error);
                readjobs();
                activity();
            }
            body = panelpage(name, message);
            // The page is sent as a success even when the upload failed; the error is part of its
            // text.
            status = 200;
        }
        toolreply(status, mimename, header, body);
    } catch (...) {
        swallowed();
        // Drops a half-built reply, so that an exception ends in the same empty reply as an
        // address outside the network.
        header.clear();
        body.clear();
    }
    pending = false;
}

// Handles at most one job per call, the front of the list, which is the oldest. If its file has
// gone in the meantime, nothing is counted and the list is just read again.
void tprintserver::processjob() {
    try {
        if (joblist.empty()) return;
        std::string folder;
        jobfolder(folder);
        const std::string file = folder + joblist.front();
        if (tmisc::fileexists(file)) {
            activity();
            plat::bitmap picture;
            std::string error;
            bool printed = false;
            if (loadimagefile(&picture, file, error)) {
                bool greyscale = false, smooth = false, stretch = false;
                int orientation = 0, copies = 1, printer = 1;
                splitjobname(joblist.front(), greyscale, smooth, stretch, orientation, copies, printer);
                ttools* t = tools();
                // Job names count printers from 1, printimage() from 0.
                printed = t != nullptr &&
                          t->printimage(printer - 1, &picture, error, copies, orientation, stretch ? 1 : 0, smooth,
                                        greyscale, runningtitle() + " v" + programversion(activeswitch));
                if (t == nullptr) error = "No Printer";
            }
            // A failed job is dropped too, so that it cannot hold up the queue.
            if (printed) {
                // This counter moves in steps of fixedone, unlike jobsfailed, which counts in
                // ones.
                jobsprinted += fixedone;
            } else {
                ++jobsfailed;
                lasterror = joblist.front() + ": " + error;
            }
        }
        // Erased after printing and not before, so a program that stops in the middle still finds
        // the job at its next start.
        if (tmisc::fileexists(file)) {
            erasefile(file);
            activity();
        }
    } catch (...) {
        swallowed();
    }
    // Stands outside the guarded part, so the list matches the folder after an exception too.
    readjobs();
}

// Tells other computers which printers are here, one message per printer and host. The network is
// swept a few hosts per tick, with announcementhost remembering where to go on.
void tprintserver::announce() {
    try {
        if (notifier == nullptr || !notifier->islistening()) return;
        // A new batch waits until the last one has left the queue, so that messages do not pile up
        // on a slow network.
        if (notifier->cansend() <= 0 || notifier->sendqueued() != 0) return;
        ttools* t = tools();
        if (t == nullptr || t->printercount == 0) return;
        auto sendall = [&](uint32_t host) {
            for (int i = 0; i < t->printercount; ++i) {
                std::string title;
                t->printertitle(i, title);
                // The title is cut to 100 characters to keep the message short. The file name must
                // stay the one request() accepts jobs under, and the size is the printer's page
                // with four decimals.
                const std::string text =
                    "title: " + title.substr(0, 100) + crlf + "style: print-image" + crlf + "filename: /raw.html" +
                    crlf + "width: " + numtotextdec(4, (long double)t->printerwidth(i) / fixedone) + crlf +
                    "height: " + numtotextdec(4, (long double)t->printerheight(i) / fixedone) + crlf;
                notifier->send(host, announceport, text);
            }
        };
        if (lanprefix.empty()) {
            // Without a network, just this computer is told, through its loopback address.
            sendall(0x0100007F);
            return;
        }
        for (int n = 0; n < hostspertick; ++n) {
            if (lanprefix.empty() || notifier->cansend() <= 0) break;
            const int hostnumber = announcementhost;
            // Moves on before the number is tested, so that the skipped 0 and 255 cannot hold the
            // sweep in place. After 255 it starts again at 0; at 16 hosts per tick, a full round
            // of 256 numbers would take 16 ticks.
            announcementhost = announcementhost >= 255 ? 0 : announcementhost + 1;
            // The network and broadcast addresses are no hosts.
            if (hostnumber == 0 || hostnumber == 255) continue;
            // The number is appended directly, so the prefix must end with its dot. A result of 0
            // is treated as no address and skipped.
            const uint32_t host = texttoip(lanprefix + std::to_string(hostnumber));
            if (host != 0) sendall(host);
        }
    } catch (...) {
        swallowed();
    }
}

// The button's pressed state is the pause state itself; no other field holds it. Without the
// button, the server counts as not paused.
bool tprintserver::paused() const {
    return pausebutton != nullptr && pausebutton->down != 0;
}

// Builds the whole page anew each time, and showstatusmarkup() passes it to the viewer when the
// text has changed. A value that changes every second, such as a clock, would make the viewer
// reload on each tick.
std::string tprintserver::statuspage() {
    ttools* t = tools();
    const int printers = t != nullptr ? t->printercount : 0;
    std::string system;
    if (printers > 0) {
        system = captiontext("online");
        if (paused()) system += " - " + captiontext("paused");
    } else {
        system = captiontext("offline") + " <img src=\"http://*/close.tep\"> - " + escapemarkup("no local printers");
    }
    std::string lines;
    // With no tools object the count is 0, so the loop never touches the null pointer.
    for (int i = 0; i < printers; ++i) {
        std::string description;
        t->printerdescription(i, "<tabto width=50%>", description);
        lines += std::to_string(i + 1) + ". " + description + "<br>" + crlf;
    }
    if (printers == 0) lines = captiontext("(none)") + "<br>" + crlf;
    return "<html>" + crlf +
           "<body wordwrap=true background=background.gif bgcolor=background text=font link=link alink=alink>" + crlf +
           "<font size=+1><b>" + captiontext("status") + "</b></font><br>" + crlf +
           statusrow("intranet access", intranetaccesstext()) + statusrow("print system", system) +
           statusrow("print jobs pending", std::to_string(joblist.size())) +
           statusrow("jobs printed", thousands64(jobsprinted)) + "<br>" + crlf + "<font size=+1><b>" +
           captiontext("installed printers") + "</b></font><br>" + crlf + lines + "</body>" + crlf + "</html>" + crlf;
}

void tprintserver::showstatus() {
    try {
        if (pausebutton != nullptr) {
            ttools* t = tools();
            const bool enabled = t != nullptr && t->printercount > 0;
            // This runs on every tick, so the button is touched just when its state has to change.
            if (pausebutton->isenabled() != enabled) pausebutton->setenabled(enabled);
            // Releases a pause when the last printer goes, since a disabled button would give the
            // user no way to end it.
            if (!enabled && pausebutton->down != 0) pausebutton->setdown(false);
        }
        if (deletelink != nullptr && deletelink->isenabled() != !joblist.empty())
            deletelink->setenabled(!joblist.empty());
        showstatusmarkup(statuspage());
    } catch (...) {
        swallowed();
    }
}

// Works while the page is hidden too, because jobs must be printed whether or not anyone is
// looking. Pausing holds back printing alone: jobs are still accepted and the printers still
// announced. The result of a job appears in the status at the next tick.
void tprintserver::tick() {
    if (!maytick(tickafterstart)) return;
    showstatus();
    if (!paused()) processjob();
    announce();
}

void tprintserver::deletejobs() {
    try {
        // Read first, so that jobs which came in after the last reading are deleted as well.
        readjobs();
        std::string folder;
        jobfolder(folder);
        for (const std::string& job : joblist)
            if (tmisc::fileexists(folder + job)) erasefile(folder + job);
    } catch (...) {
        swallowed();
    }
    // Read again rather than cleared, so a file that could not be erased stays in the list.
    readjobs();
}

void tprintserver::onbutton(tobjectex* control) {
    try {
        // A button that was never made is a null pointer, so a null sender would match it in the
        // comparisons below.
        if (control == nullptr) return;
        if (control == pausebutton) {
            // Flips the state by hand; showstatus() then updates the page and releases the button
            // again if there is no printer.
            pausebutton->setdown(pausebutton->down == 0);
            showstatus();
        } else if (control == deletelink) {
            tmisc* misc = getmisc();
            if (misc != nullptr && misc->askyescancel(this, escapemarkup("Delete pending print jobs?"))) deletejobs();
            showstatus();
        } else if (control == weblink) {
            std::string url;
            if (server != nullptr) server->localurl(url);
            // Without a server the address stays empty, and the button does nothing.
            if (tmisc* misc = getmisc(); misc != nullptr && !url.empty()) misc->runinstance("/view", url);
        } else if (control == folderlink) {
            std::string folder;
            // Also creates the folder when it is missing, so there is something to open before the
            // first job arrives.
            jobfolder(folder);
            shellopen(folder, "");
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
