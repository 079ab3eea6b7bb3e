/*
 * Builds the pages of the system report as markup text. The figures are gathered once by
 * readreportsnapshot, and buildreportpage then has one page function write its rows from that
 * snapshot into a treportbuffer, whose finish hands over the text. The memory page alone needs
 * something from earlier builds: the histories passed in by the caller, which it reads and
 * updates. Values that may contain markup characters pass through statusliteral, and the
 * connection and traffic tables are turned into rows by tabletomarkup.
 */
#include "tools/sysinfo/sysinforeport.h"

#include "core/diag/swallowed.h"
#include "core/general/buffers.h"
#include "core/general/dates.h"
#include "core/general/lines.h"
#include "core/general/numbertexts.h"
#include "core/general/pagevariables.h"
#include "core/general/resulttexts.h"
#include "core/general/scrambler.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/native/systemhelpers.h"
#include "core/services/catalogue.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "net/lookups/lookups.h"
#include "net/server/securityip.h"
#include "net/server/serverbasic.h"
#include "net/sockets/network.h"
#include "net/tools/tools.h"
#include "platform/sys/folders.h"
#include "platform/sys/paths.h"
#include "platform/win/win.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/systemimages.h"

#include <algorithm>
#include <limits>

namespace tolvex {

namespace {

// The tick clock counts msfixed units to the millisecond, so this is ten seconds on that clock.
constexpr int64_t markerwindow = 10000 * msfixed; // the red "#" after a new peak
const std::string crlf = "\r\n";

// The publisher's name as the program keeps it.
const std::string scrambledpublisher = std::string(
    "\x24\x13\xE7\xF5\x37\x3C\x39\x16\x16\xDB\xDD\xBC\xBE\xFC\x26\xDF\xC9\x44\x24\xF3\x14\x46\x1E\x99\xDF\xA6\xD0\xDE"
    "\x86\xA4\xA8\xC1\xD6\xAB\x9E\xCA\xC1\xC0\xC3\xEB",
    40);

// A comma goes before a digit when the digits left, itself included, are a multiple of three:
// 1234567 gets one with six left and one with three left, giving 1,234,567. The test for i keeps
// 123456 from starting with a comma.
std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string grouped(int64_t value) {
    if (value >= 0) return grouped(uint64_t(value));
    // The sign is turned in unsigned arithmetic, where it is defined for every value. Negating the
    // lowest 64-bit number as a signed value would overflow; here it gives
    // 9,223,372,036,854,775,808 after the minus.
    return "-" + grouped(uint64_t(0) - uint64_t(value));
}

std::string bold(const std::string& text) {
    return "[[b]]" + text + "[[/b]]";
}

std::string onoff(bool online) {
    return captiontext(online ? "online" : "offline");
}

// The hook lives inside the function so that it is built at first use, whatever the start-up order
// of the source files. The reference lets the setter and the reader share it.
std::function<void(treportsnapshot&)>& snapshothook() {
    static std::function<void(treportsnapshot&)> hook;
    return hook;
}

// The fields of a table row at byte 1.
std::vector<std::string> fieldsof(const std::string& row) {
    // There is one field more than there are separators, so empty fields keep their places: a,
    // separator, separator, b gives three fields. An empty row gives one empty field, not none.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = row.find('\x01', start);
        fields.push_back(row.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return fields;
        start = at + 1;
    }
}

void programpage(treportbuffer& out, const treportsnapshot& s) {
    const auto row = [&](const char* label, const std::string& value) { out.reportrow(captiontext(label), value); };
    out.reportsection(captiontext("general"));
    row("original name", "Tolvex");
    row("current name", statusliteral(s.name, false));
    row("main program", std::string("Tolvex v") + productversion);
    row("active program", statusliteral(s.activeprogram, false));
    // An empty command line shows as a dash. The snapshot also leaves it empty when the program
    // carries a packed payload.
    row("command line", statusliteral(s.commandline.empty() ? "-" : s.commandline, false));
    row("category", statusliteral(s.category, false));
    row("mode", statusliteral(s.mode + " (" + s.modestate + ")", false));
    row("disk access", captiontext(s.maywritesettings ? "read / write" : "read only"));
    row("filename", statusliteral(s.filename, false));
    row("size", grouped(s.filesize) + " " + "bytes");
    row("instance id", statusliteral(s.instanceid, false));
    row("code", lowercase(escapemarkup(std::string("173,000+") + " " + "lines")));
    // The two folders show as a dash when the medium cannot be written to.
    row("base folder", s.mediumwritable ? statusliteral(s.basefolder, false) : "-");
    row("system folder", s.mediumwritable ? statusliteral(s.rootfolder, false) : "-");
    row("temporary folder", statusliteral(s.tempfolder, false));
    row("common temporary folder", statusliteral(s.commontempfolder, false));
    row("language", captiontext("english"));
    row("publisher", statusliteral(s.publisher, false));
    row("dimensions", std::to_string(s.mainheight) + " h x " + std::to_string(s.mainwidth) + " w");
    row("screen dimensions", std::to_string(s.screenheight) + " h x " + std::to_string(s.screenwidth) + " w");
    out.reportrow("", "");
    out.reportsection(captiontext("infrastructure"));
    // Each line holds a name and a value parted by a tab. A line without a tab is passed over.
    for (const std::string& line : splitlines(s.statistics.componentlist)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        out.reportrow(statusliteral(line.substr(0, tab), false), statusliteral(line.substr(tab + 1), false));
    }
    out.reportrow("", "");
}

void systempage(treportbuffer& out, const treportsnapshot& s) {
    const tframeworkstatistics& st = s.statistics;
    const tframeworkcounters& c = st.counters;
    const auto row = [&](const char* label, const std::string& value) { out.reportrow(captiontext(label), value); };
    // Widened to 64 bits so that the call picks one overload of grouped clearly; a 32-bit number
    // would fit the signed and the unsigned one equally well.
    const auto history = [](int32_t created, int32_t destroyed) {
        return grouped(int64_t(created)) + " " + escapemarkup("created") + " / " + grouped(int64_t(destroyed)) + " " +
               escapemarkup("destroyed");
    };
    out.reportsection(captiontext("system values"));
    row("cpu load / average load",
        std::to_string(st.busysample) + "% / " + std::to_string(st.busypercentage) + "%");
    row("boot time", statusliteral(s.boottime, false));
    row("up time", tdates::durationtextms(true, " ", s.uptime));
    row("idle time", tdates::durationtextms(true, " ", s.idletime));
    row("threads", grouped(int64_t(st.workerthreads) + 1));
    row("virtual threads", grouped(int64_t(c.virtualthreads)) + " / " + grouped(int64_t(c.virtualthreads2)));
    row("virtual instructions executed", grouped(c.virtualinstructions));
    row("virtual images", thousands64(c.virtualimages));
    row("virtual animations", thousands64(c.virtualanimations));
    row("system images", grouped(int64_t(s.systemimages)));
    row("virtual clicks", grouped(c.virtualclicks));
    row("virtual key strokes", grouped(c.virtualkeys));
    row("file remaps", grouped(int64_t(c.fileremaps)));
    out.reportsection(captiontext("system timers"));
    row("32bit", thousands64(s.tickraw));
    row("64bit", thousands64(s.tick));
    row("load", grouped(int64_t(st.timercount)) + " / " + grouped(int64_t(st.timerdue)));
    out.reportsection(captiontext("system controls"));
    row("load", grouped(int64_t(c.nativecontrolsinuse)));
    row("history", history(c.nativecontrolscreated, c.nativecontrolsdestroyed));
    out.reportsection(captiontext("virtual controls"));
    row("load", grouped(int64_t(c.controlsinuse)));
    row("history", history(c.controlscreated, c.controlsdestroyed));
    out.reportsection(captiontext("network"));
    row("private address", iptotext(c.privateaddress) + " / " + onoff(c.privateonline));
    row("public address", iptotext(c.publicaddress) + " / " + onoff(c.publiconline));
    row("any address", iptotext(c.anyaddress) + " / " + onoff(c.anyonline));
    row("dedicated lookup threads", grouped(int64_t(s.lookupthreads)));
    row("lookup", grouped(c.lookups));
    row("mappings", grouped(int64_t(s.mappings)));
    row("outbound requests", grouped(c.requestsout));
    row("inbound requests", grouped(c.requestsin));
    row("outbound bandwidth", grouped(c.bandwidthout));
    row("inbound bandwidth", grouped(c.bandwidthin));
    if (!s.printers.empty()) {
        out.reportsection(captiontext("local printers"));
        int n = 0;
        for (const std::string& description : s.printers) {
            // The name comes before byte 1 and the details after it, as the snapshot asked for
            // them. Without that byte the whole text is the name and the details stay empty.
            const size_t at = description.find('\x01');
            const std::string name = description.substr(0, at);
            const std::string rest = at == std::string::npos ? std::string() : description.substr(at + 1);
            out.reportrow(std::to_string(++n) + ". " + statusliteral(name, true), statusliteral(rest, true));
        }
    }
    out.reportsection(captiontext("shareable services"));
    // Counts only the servers shown, so the numbers run without gaps, and zero covers both an
    // empty list and one in which no server has an address.
    int n = 0;
    for (const auto& [name, url] : s.servers)
        if (!url.empty()) out.reportrow(std::to_string(++n) + ". " + statusliteral(name, true), statusliteral(url, true));
    if (n == 0) out.reportrow("(" + escapemarkup("none") + ")", "");
}

void codespage(treportbuffer& out) {
    out.reportsection(captiontext("server codes"));
    out.append(statuslines(0, "[[hr]]", "[[tabto width=10%]]", ""));
    out.reportsection(captiontext("client codes"));
    out.append(statuslines(1, "[[hr]]", "[[tabto width=10%]]", ""));
}

void conditionpage(treportbuffer& out, const treportsnapshot& s) {
    out.reportsection("QLN " + captiontext("system condition"));
    out.reportboldrow(captiontext("resource type"), captiontext("load"));
    // The total goes above the rows, so it takes a pass of its own. Both passes skip unnamed
    // kinds, which makes the total the sum of the rows shown.
    int64_t total = 0;
    for (const tcountedkind& kind : s.statistics.objectkinds)
        if (!kind.name.empty()) total += kind.value;
    out.reportrow("*. " + captiontext("total"), grouped(total));
    int n = 0;
    for (const tcountedkind& kind : s.statistics.objectkinds)
        if (!kind.name.empty()) out.reportrow(std::to_string(++n) + ". " + captiontext(kind.name), grouped(kind.value));
}

void memorypage(treportbuffer& out, const treportsnapshot& s, tmemoryhistories& history) {
    const plat::sys::heapfigures& h = s.heap;
    out.reportsection(captiontext("memory consumption"));
    out.reportboldrow4(captiontext("type"), captiontext("current"), captiontext("peak"), captiontext("peak idle time"));
    // A row's place is also its index in the histories. Changing the order while histories are
    // kept would compare a figure with the peak of another, and a count raised without a new row
    // here would leave a null caption.
    const std::pair<const char*, int64_t> rows[memoryrowcount] = {
        {"total address space", h.addressspace}, {"total committed", h.committed}, {"total uncommitted", h.uncommitted},
        {"total allocated", h.allocated},        {"total free", h.free},           {"free small", h.freesmall},
        {"free big", h.freebig},                 {"unused", h.unused},             {"overhead", h.overhead}};
    // Negative figures are raised to zero before the conversion; as an unsigned number, -1 would
    // show as more than 18 quintillion and stay as the peak.
    for (int i = 0; i < memoryrowcount; ++i)
        out.reportmemoryrow(captiontext(rows[i].first), uint64_t(std::max<int64_t>(rows[i].second, 0)),
                            history[size_t(i)], s.now);
    out.sysinforow4(captiontext("heap error code"), std::to_string(h.errorcode), "-", "-");
    out.reportsection(captiontext("managed memory"));
    out.reportboldrow4(captiontext("type"), captiontext("current"), "", "");
    int n = 0;
    for (const tcountedkind& kind : s.statistics.memory)
        if (!kind.name.empty())
            out.sysinforow4(std::to_string(++n) + ". " + captiontext(kind.name), grouped(kind.value), "", "");
}

} // namespace

const std::array<const char*, reportpagecount>& reportpagenames() {
    // The place in this list is the page number used by the header links and by the switch in
    // buildreportpage, so all of them must keep the same order.
    static const std::array<const char*, reportpagecount> names = {
        "program", "system", "connection", "traffic", "network codes", "condition", "memory"};
    return names;
}

// Turns a stored text into a valid page number. Empty text, or text with anything but digits, a
// minus sign included, gives page 0; a number past the end gives the last page.
int reportpageof(const std::string& stored) {
    if (stored.empty() || !std::all_of(stored.begin(), stored.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    int64_t value = 0;
    // The value is capped after every digit, so a text of any length cannot overflow. With seven
    // pages, "12" goes 1, then 12 capped to 7, and the return brings it down to 6.
    for (char c : stored)
        value = std::min<int64_t>(value * 10 + (c - '0'), reportpagecount);
    return int(std::min<int64_t>(value, reportpagecount - 1));
}

// Writes the characters that have a meaning in the markup as numeric references, so that a name
// with brackets shows as text and does not open a tag. One pass over the input means that the
// ampersands it writes are not escaped again. The callers set peer for printers, servers and table
// fields, and colons are then replaced as well.
std::string statusliteral(const std::string& text, bool peer) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&#38;"; break;
        case '[': out += "&#91;"; break;
        case ']': out += "&#93;"; break;
        case '$': out += "&#36;"; break;
        case ':':
            out += peer ? "&#58;" : ":";
            break;
        default: out += c;
        }
    }
    return out;
}

// Each service is looked up on its own, and one that is absent leaves its fields as they were. All
// the reading sits in one try block, so an exception ends it there and the caller gets what was
// gathered until then.
treportsnapshot readreportsnapshot() {
    treportsnapshot s;
    try {
        // Read once and used again for the 64-bit timer row and the peak times, so the figures of
        // one report belong to the same moment.
        s.now = tickms();
        s.name = productname;
        const std::string title = programtitle(activeswitch);
        s.activeprogram = (title.empty() ? std::string("Tolvex") : title) + " v" + programversion(activeswitch);
        s.commandline = packedpayload.empty() ? commandlineargumenttext() : std::string();
        s.category = "Accessories";
        if (tpg* pg = getpg()) {
            s.mode = pg->modetext();
            s.modestate = pg->modeletters();
            s.idletime = pg->idletime();
        }
        if (tvirtualstorage* storage = getstorage()) s.maywritesettings = storage->maywritefile;
        s.mediumwritable = maywrite;
        s.filename = exename.empty() ? plat::sys::exepath() : exename;
        s.filesize = exesize;
        s.instanceid = std::to_string(apphandle);
        const tpagefolders& folders = pagefolders();
        s.basefolder = folders.basefolder;
        s.rootfolder = folders.makerfolder;
        s.tempfolder = plat::sys::tempfolder();
        s.commontempfolder = folders.windowstempfolder;
        scrambletext(scrambledpublisher, 0, s.publisher);
        if (mainpages != nullptr) {
            s.mainwidth = mainpages->width();
            s.mainheight = mainpages->height();
        }
        s.screenwidth = plat::win::screenwidth();
        s.screenheight = plat::win::screenheight();
        s.statistics = frameworkstatistics();
        if (tdates* dates = getdates()) {
            // The boottime figure is a span since the start, not a date. Dividing by msfixed gives
            // milliseconds, and by 86,400,000 gives days, the unit of the date value it is taken
            // from: 43,200,000 ms is 0.5, half a day before now.
            const double bootdays = double(s.statistics.boottime) / (double(msfixed) * 86400000.0);
            s.boottime = dates->datetimetext(true, true, false, dates->now(0) - bootdays);
        }
        s.uptime = uptimems() * msfixed;
        // These slots hold a general object type. The cast gives null for an empty slot as well as
        // for an object of another kind, so one test covers both.
        if (auto* images = dynamic_cast<tsystemimages*>(systemimagesslot)) s.systemimages = images->count();
        if (auto* lookups = dynamic_cast<tlookupmanagement*>(lookupsslot)) s.lookupthreads = lookups->workersalive();
        if (auto* mapper = dynamic_cast<tmapperip*>(ipmapperslot)) s.mappings = mapper->count();
        s.tickraw = tickmsraw();
        s.tick = s.now;
        if (auto* tools = dynamic_cast<ttools*>(toolsslot))
            for (int i = 0; i < tools->printercount; ++i) {
                std::string description;
                // Byte 1 is the separator at which systempage splits the description again.
                tools->printerdescription(i, "\x01", description);
                s.printers.push_back(description);
            }
        for (tobjectex* entry : servertable)
            if (auto* server = dynamic_cast<tserverbasic*>(entry)) {
                std::string name, url;
                server->url(url);
                if (url.empty()) continue;
                server->name(name);
                s.servers.emplace_back(name, url);
            }
        // Byte 1 between fields and a line feed between rows is the form that tabletomarkup reads;
        // the traffic table below is asked for in the same form.
        if (auto* network = dynamic_cast<tnetwork*>(networkslot)) s.sockettable = network->statustable(true, "\x01", "\n");
        if (auto* security = dynamic_cast<tsecurityip*>(ipsecurityslot))
            security->reporttable(true, "\x01", s.traffictable, "\n");
        heapstatus(s.heap);
        // Runs last, so the hook sees the finished snapshot and can replace any value in it.
        if (snapshothook()) snapshothook()(s);
    } catch (...) {
        swallowed();
    }
    return s;
}

void setreportsnapshothook(std::function<void(treportsnapshot&)> hook) {
    snapshothook() = std::move(hook);
}

void treportbuffer::append(const std::string& text) {
    // The length in use is counted in used_, apart from the size of the string, which may be
    // larger until finish trims it.
    bufferappend(used_, buffer_, text);
}

// Cuts the string to the part in use, then moves it out without copying. The count returns to
// zero, so the old length is not applied to a buffer that has been given away.
std::string treportbuffer::finish() {
    buffer_.resize(size_t(std::max(used_, 0)));
    used_ = 0;
    return std::move(buffer_);
}

void treportbuffer::reportsection(const std::string& title) {
    append(crlf + crlf + "[[font size=+2]][[b]]" + title + "[[/b]][[/font]]");
}

void treportbuffer::reportrow(const std::string& label, const std::string& value) {
    append("[[hr]]" + label + "[[tabto width=42%]]" + value);
}

void treportbuffer::reportboldrow(const std::string& label, const std::string& value) {
    reportrow(bold(label), bold(value));
}

void treportbuffer::sysinforow4(const std::string& a, const std::string& b, const std::string& c,
                                const std::string& d) {
    // The first column starts at the left edge and the others at 35, 60 and 85 percent. Headings
    // use the same method through reportboldrow4, so they stay in line with their figures.
    append("[[hr]]" + a + "[[tabto width=35%]]" + b + "[[tabto width=60%]]" + c + "[[tabto width=85%]]" + d);
}

void treportbuffer::reportboldrow4(const std::string& a, const std::string& b, const std::string& c,
                                   const std::string& d) {
    sysinforow4(bold(a), bold(b), bold(c), bold(d));
}

// The page indexes the names directly and must be in range; buildreportpage clamps it before the
// call.
void treportbuffer::reportheader(int page) {
    const std::string name = reportpagenames()[size_t(page)];
    std::string text = "[[center]][[h1]]" + captiontext(name);
    // A name of one word gets "information" after it, so "memory" is extended while "network
    // codes" stands as it is.
    if (name.find(' ') == std::string::npos) text += " " + captiontext("information");
    text += "[[/h1]][[/center]]" + crlf + "[[center]]";
    for (int n = 0; n < reportpagecount; ++n) {
        if (n > 0) text += " | ";
        if (n == page) text += "[[b]]";
        // The page number follows the question mark. The current page is set in bold but remains a
        // link.
        text += "[[a href=\"http://*/uc.str?" + std::to_string(n) + "\"]]" + captiontext(reportpagenames()[size_t(n)]) +
                "[[/a]]";
        if (n == page) text += "[[/b]]";
    }
    append(text + "[[/center]]" + crlf + crlf);
}

// The columns are worked out against the old history, which is overwritten only at the end. With a
// last value of 100 and a peak of 150, a new value of 180 shows a rise of 80 in the current column
// and of 30 in the peak column, and sets the peak time to now. A following 170 shows a fall of 10
// and leaves the peak alone.
void treportbuffer::reportmemoryrow(const std::string& label, uint64_t current, tmemoryhistory& history,
                                    int64_t now) {
    const uint64_t peak = std::max(history.peak, current);
    const std::string currentcolumn = grouped(current) + reportchange(current, history.current);
    const std::string peakcolumn = grouped(peak) + reportchange(peak, history.lastpeak);
    if (history.lastpeak < peak) history.peaktime = now;
    const int64_t idle = now - history.peaktime;
    // A recent peak is marked in red. The mark goes once the peak is ten seconds old, even if the
    // value stays at its height.
    std::string idlecolumn = idle < markerwindow ? "[[font color=red]]#[[/font]] " : "";
    idlecolumn += tdates::durationtextms(true, " ", idle);
    sysinforow4(label, currentcolumn, peakcolumn, idlecolumn);
    // Must come after the columns are built; stored earlier, the new values would be compared with
    // themselves and no change would ever show.
    history.current = current;
    history.peak = peak;
    history.lastpeak = peak;
}

// Equal values give empty text, so the column shows the bare figure. Otherwise the change follows
// in small type with its sign, in red for a rise.
std::string reportchange(uint64_t now, uint64_t before) {
    if (now == before) return {};
    const bool rose = now > before;
    // The size text counts in fixed point; a difference beyond its range shows at its end.
    constexpr uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max() / 10000);
    // The smaller is taken from the larger, since an unsigned difference the other way would wrap
    // to a huge number. The cap of 922,337,203,685,477 is the largest value that still fits in 64
    // bits after the multiplication by 10,000. A rise from 1,000 to 1,500 gives 500 and then
    // 5,000,000.
    const uint64_t magnitude = std::min(rose ? now - before : before - now, limit);
    const int64_t difference = (rose ? 1 : -1) * int64_t(magnitude) * 10000;
    return std::string(" [[font size=-1") + (rose ? " color=red" : "") + "]](" + (rose ? "+" : "-") + ") " +
           tmisc::sizetext(true, difference) + "[[/font]]";
}

// Takes the first row as the heading: it is set in bold, and its number of fields fixes the tab
// stops for the rows below.
std::string tabletomarkup(const std::string& table) {
    std::string out;
    try {
        std::vector<int> stops;
        bool first = true;
        size_t start = 0;
        // The test admits a start equal to the size, so an empty table, or the end of one that
        // closes with a line feed, gives one more empty row and thus a line break. The break at
        // the end of the loop stops it after that row.
        while (start <= table.size()) {
            size_t end = table.find('\n', start);
            if (end == std::string::npos) end = table.size();
            const std::vector<std::string> fields = fieldsof(table.substr(start, end - start));
            if (first) {
                static const std::vector<int> five = {0, 20, 40, 60, 80}, seven = {0, 20, 31, 46, 55, 70, 78};
                // Tables of five or seven columns have set positions. Any other width gets zeros
                // from the resize below, and a zero means that no tab is written, so those fields
                // follow each other directly. At most 100 columns are kept.
                stops = fields.size() == 5 ? five : fields.size() == 7 ? seven : std::vector<int>();
                stops.resize(std::min<size_t>(fields.size(), 100), 0);
            }
            // A row with nothing in its fields serves as a spacer and gets no rule.
            const bool empty = std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); });
            if (empty) {
                out += "[[br]]";
            } else {
                out += "[[hr]]";
                // Fields beyond the width of the heading are dropped, as there is no stop for
                // them.
                for (size_t i = 0; i < fields.size() && i < stops.size(); ++i) {
                    if (stops[i] > 0) out += "[[tabto width=" + std::to_string(stops[i]) + "%]]";
                    const std::string text = statusliteral(fields[i], true);
                    out += first ? bold(text) : text;
                }
            }
            first = false;
            if (end == table.size()) break;
            start = end + 1;
        }
    } catch (...) {
        swallowed();
    }
    return out;
}

// Writes the header and then the one page asked for. If something fails on the way, the text
// written so far is still returned. The histories change only when the memory page is built, so a
// peak is the highest value seen at those builds; a rise and fall between two of them leaves no
// trace.
std::string buildreportpage(int page, const treportsnapshot& snapshot, tmemoryhistories& history) {
    treportbuffer out;
    try {
        page = std::clamp(page, 0, reportpagecount - 1);
        out.reportheader(page);
        switch (page) {
        case 0: programpage(out, snapshot); break;
        case 1: systempage(out, snapshot); break;
        case 2:
            out.reportsection(captiontext("active connections") + " - " + "IP" + " " +
                              iptotext(snapshot.statistics.counters.anyaddress));
            out.append(tabletomarkup(snapshot.sockettable));
            break;
        case 3:
            out.reportsection(captiontext("traffic history"));
            out.append(tabletomarkup(snapshot.traffictable));
            break;
        case 4: codespage(out); break;
        case 5: conditionpage(out, snapshot); break;
        // After the clamp, the memory page is the one number without a case of its own. A page
        // added to the names needs a case here, or it would show the memory figures.
        default: memorypage(out, snapshot, history); break;
        }
    } catch (...) {
        swallowed();
    }
    return out.finish();
}

} // namespace tolvex
