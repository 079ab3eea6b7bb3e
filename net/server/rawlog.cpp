/*
 * Turns finished requests and bans into text lines, gathers them in two memory buffers and moves
 * these to files from a timer. logrequest works out the fields from the request and reply headers,
 * logline formats them, and writeline puts the result in the access buffer; logbanned fills the
 * other buffer. create registers the timer, whose tick calls flush once flushperiod has passed,
 * and the destructor flushes a last time. flush builds the file names anew on each write and
 * remembers them, so the viewing methods open what was last written, without the lines still in
 * memory.
 */
#include "net/server/rawlog.h"

#include "core/general/buffers.h"
#include "core/general/dates.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/parseurl.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "net/server/securityip.h"

#include <algorithm>

namespace tolvex {

namespace {

// Two seconds in tick units: how long exists() may repeat an answer before it looks at the disk
// again.
constexpr int64_t existscache = 2000 * msfixed;

std::string firstline(const std::string& text) {
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

// A field inside double quotes: a quote would end it early and shift the fields a log reader
// counts, so it is written as %22; other control bytes become blanks.
std::string quoted(const std::string& text) {
    // Bytes from 128 up pass unchanged. The cast to unsigned char below is what keeps them: where
    // char is signed they are negative and would count as control bytes.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += "%22";
        else if (static_cast<unsigned char>(c) < 32)
            out += ' ';
        else
            out += c;
    }
    return out + "\"";
}

// Keeps just the last two digits: 7 gives "07" and 123 gives "23". A negative value would not
// yield digits.
std::string two(int value) {
    return std::string(1, char('0' + value / 10 % 10)) + char('0' + value % 10);
}

// The lines of a text, line breaks of either kind, without the empty lines at its end.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        // After a last line without a break, end is text.size(), so start passes the size and the
        // loop ends.
        start = end + 1;
    }
    // Empty lines inside the text stay: "a\r\n\r\nb\n\n" gives "a", "" and "b".
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

} // namespace

trawlog::trawlog() : flushperiod(10000 * msfixed) {
    const int64_t now = tickms();
    // With the check times set to now, exists() gives its initial answers for the first two
    // seconds, without a look at the disk.
    accesschecked_ = bannedchecked_ = trafficchecked_ = lastflush_ = now;
}

// The timer runs each second, more often than flushperiod, so a changed period takes effect at the
// next tick.
void trawlog::create() {
    if (tmt* timers = gettimers()) timer_ = timers->addtimer(true, notifyof<&trawlog::tick>(this), 1000 * msfixed);
}

trawlog::~trawlog() {
    try {
        // The timer goes first, as it holds a notice bound to this object. What is still buffered
        // is then written below.
        if (timer_ != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timer_);
        flush();
    } catch (...) {
        swallowed();
    }
}

std::string trawlog::logtime(double time) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const tdatefields f = decodedatetime(time);
    int hours = 0, minutes = 0, sign = 0;
    if (tdates* dates = getdates()) dates->utcoffset(hours, minutes, sign);
    // An offset of one and a half hours east gives "+0130", so a full result reads like
    // "05/Mar/2024:09:07:02 +0130".
    const std::string zone = (sign > 0 ? "+" : sign < 0 ? "-" : "") + two(hours) + two(minutes);
    return two(f.day) + "/" + months[std::clamp(f.month, 1, 12) - 1] + "/" + std::to_string(f.year) + ":" +
           two(f.hour) + ":" + two(f.minute) + ":" + two(f.second) + " " + zone;
}

// Works line by line and replaces the value of the two credential headers, keeping the header name
// as the client spelled it. "Authorization: Basic abc" becomes "Authorization: [redacted]"; other
// lines are copied unchanged.
std::string trawlog::redacted(const std::string& request) {
    std::string out;
    out.reserve(request.size());
    size_t start = 0;
    while (start < request.size()) {
        size_t end = request.find('\n', start);
        // Each line keeps its break, so the parts joined again give the same text wherever nothing
        // was replaced.
        end = end == std::string::npos ? request.size() : end + 1;
        std::string line = request.substr(start, end - start);
        for (const char* name : {"authorization:", "proxy-authorization:"}) {
            const size_t n = std::string(name).size();
            if (line.size() >= n && sametext(line.substr(0, n), name)) {
                std::string ending;
                // The line's own ending is put back after the replacement; without it the next
                // header would run into this one.
                if (!line.empty() && line.back() == '\n') ending = "\n";
                if (line.size() >= 2 && line[line.size() - 2] == '\r') ending = "\r\n";
                line = line.substr(0, n) + " [redacted]" + ending;
                break;
            }
        }
        out += line;
        start = end;
    }
    return out;
}

void trawlog::writeline(const std::string& text) {
    try {
        if (!recordlines) return;
        std::string line = text;
        // Header values come from the client. With breaks turned into blanks, one call adds
        // exactly one line to the log.
        std::replace(line.begin(), line.end(), '\r', ' ');
        std::replace(line.begin(), line.end(), '\n', ' ');
        bufferappend(accesslength_, accessbuffer_, line + "\r\n");
    } catch (...) {
        swallowed();
    }
}

// bodybytes is the body size multiplied by msfixed, as tclientremote::close passes it, and start
// is a tickms() value. request and reply hold headers.
void trawlog::logrequest(const std::string& request, const std::string& reply, int64_t start, int64_t bodybytes,
                         uint32_t peer, int32_t status) {
    try {
        std::string requestline = "-", referrer = "-", agent = "-";
        int64_t received = int64_t(request.size());
        const int64_t sent = int64_t(reply.size()) + std::max<int64_t>(0, bodybytes) / msfixed;
        // At least one millisecond, so the rate below does not divide by zero for a request
        // answered within the same tick.
        const int64_t duration = std::max<int64_t>(msfixed, tickms() - start);
        std::string value;
        if (!request.empty()) {
            requestline = firstline(request);
            if (tmisc::headervalue(request, "Referer: ", value)) referrer = value;
            if (tmisc::headervalue(request, "User-Agent: ", value)) agent = value;
        }
        int64_t bytes = bodybytes;
        // A HEAD reply has no body; -1 makes logline write "-" instead of a size.
        if (requestline.size() >= 5 && sametext(requestline.substr(0, 5), "HEAD ")) bytes = -1;
        // The request text has no body in it, so the announced length stands in for the body; a
        // negative one counts as 0.
        if (tmisc::headervalue(request, "content-length: ", value))
            received += std::max<int64_t>(0, texttoint(trim(value)));
        std::string comment;
        auto part = [&comment](const std::string& text) { comment += (comment.empty() ? "" : ", ") + text; };
        if (tmisc::headervalue(reply, "Content-Encoding: ", value) && sametext(trim(value), "gzip")) part("gzipped");
        tdates* dates = getdates();
        part("transaction-time: " + (dates != nullptr ? dates->durationtextms(true, " ", duration) : std::string()));
        part("client-host: " + (tmisc::headervalue(request, "host: ", value) ? value : std::string("-")));
        part("recv: " + std::to_string(received));
        part("sent: " + std::to_string(sent));
        // Bytes per second in both directions: 500 received and 1500 sent in 250 ms give 2000 *
        // 1000 / 250 = 8000.
        part("rate: " + std::to_string((received + sent) * 1000 / (duration / msfixed)));
        // The line starts with the peer unless proxysourcecounts accepts a client named by the
        // request; then both addresses are also noted in the comment field.
        uint32_t client = peer;
        if (tmisc::proxysourcecounts(request, peer, client)) {
            part("client-ip: " + iptotext(client));
            part("proxy-ip: " + iptotext(peer));
        }
        logline(client, requestline, request, comment, agent, referrer, bytes, status,
                dates != nullptr ? dates->now(0) : 0.0);
    } catch (...) {
        swallowed();
    }
}

void trawlog::logline(uint32_t client, const std::string& requestline, const std::string& request,
                      const std::string& comment, const std::string& agent, const std::string& referrer, int64_t bytes,
                      int32_t status, double time) {
    try {
        // Also covers a header that is present but empty: a field left blank would be harder to
        // tell from a missing one.
        auto orhyphen = [](const std::string& text) {
            const std::string line = firstline(text);
            return line.empty() ? std::string("-") : line;
        };
        writeline(iptotext(client) + " - - [" + logtime(time) + "] " + quoted(orhyphen(requestline)) + " " +
                  std::to_string(status) + " " + (bytes < 0 ? std::string("-") : std::to_string(bytes / msfixed)) +
                  " " + quoted(orhyphen(referrer)) + " " + quoted(orhyphen(agent)) + " " + quoted(comment));
        // The dump comes after the access line it belongs to. Any status but 200 and 206 counts as
        // failed here, so redirects such as 304 are dumped too.
        if (dumpfailedheaders && status != 200 && status != 206) dumpheader(request);
    } catch (...) {
        swallowed();
    }
}

void trawlog::dumpheader(const std::string& request) {
    // Credentials travel base64-encoded, which a dump would only repeat, so they go first.
    const std::string text = redacted(request);
    std::string encoded;
    if (tio* io = getio()) encoded = io->base64encode(text, 0);
    writeline(">-- input header --");
    writeline(">base64: " + encoded);
    writeline(">raw:");
    // One call per line, because writeline would flatten the breaks of the whole text into blanks.
    // The ">" in front sets dump lines apart from access lines.
    for (const std::string& line : lines(text))
        writeline(">" + line);
    writeline(">-- end --");
    writeline("");
}

void trawlog::logbanned(uint32_t client, int32_t hits, int64_t bytes, int32_t errors) {
    try {
        if (!recordlines || !bannedlogenabled) return;
        tdates* dates = getdates();
        bufferappend(bannedlength_, bannedbuffer_,
                     iptotext(client) + " [" + logtime(dates != nullptr ? dates->now(0) : 0.0) + "] " +
                         thousands(errors) + " errors / " + thousands(hits) + " hits / " + thousands64(bytes) +
                         " bytes\r\n");
    } catch (...) {
        swallowed();
    }
}

void trawlog::tick(tobjectex*) {
    try {
        const int64_t now = tickms();
        // A flushperiod of 0 writes at every tick.
        if (flushperiod != 0 && now - lastflush_ < flushperiod) return;
        flush();
        lastflush_ = now;
    } catch (...) {
        swallowed();
    }
}

// Modes 1 and 2 have folders of their own, beside the program and in the temporary folder; the
// default folder needs datawritable.
bool trawlog::maywritefiles() const {
    return datawritable || foldermode == 1 || foldermode == 2;
}

void trawlog::flush() {
    try {
        std::string error;
        tio* io = getio();
        const bool write = maywritefiles() && io != nullptr;
        if (accesslength_ > 0) {
            // The length kept beside the buffer says how much of it is in use, so just that part
            // is taken.
            std::string text = accessbuffer_.substr(0, size_t(accesslength_));
            // Emptied before the write and even when writing is not allowed: the lines are then
            // dropped, memory does not grow, and a failed write cannot repeat them.
            accessbuffer_.clear();
            accesslength_ = 0;
            if (write) {
                const std::string name = accesslogname();
                if (!name.empty()) {
                    io->appendfile(name, text, error);
                    accesslogfile_ = name;
                }
                // The traffic table is renewed only along with new access lines, so an idle server
                // leaves its file alone.
                if (trafficreportenabled)
                    if (auto* limits = dynamic_cast<tsecurityip*>(ipsecurityslot)) {
                        std::string table;
                        limits->reporttable(true, "\t", table, "\r\n");
                        const std::string traffic = trafficlogname();
                        if (!traffic.empty()) {
                            io->savefile(traffic, table, error);
                            trafficlogfile_ = traffic;
                        }
                    }
            }
        }
        if (bannedlength_ > 0) {
            std::string text = bannedbuffer_.substr(0, size_t(bannedlength_));
            bannedbuffer_.clear();
            bannedlength_ = 0;
            // Checked again because the switch may have been turned off since logbanned stored the
            // lines.
            if (write && bannedlogenabled) {
                const std::string name = bannedlogname();
                if (!name.empty()) {
                    io->appendfile(name, text, error);
                    bannedlogfile_ = name;
                }
            }
        }
    } catch (...) {
        swallowed();
    }
}

std::string trawlog::logfolder() {
    try {
        std::string folder;
        switch (foldermode) {
        case 1:
            folder = addbackslash(extractpath(exename)) + "Logs\\";
            ensurefolder(folder, true);
            break;
        case 2:
            folder = makertempfolder() + "Logs\\";
            ensurefolder(folder, true);
            break;
        default:
            folder = makerfolder("Files\\Logs\\" + productname + "\\");
            break;
        }
        return folder;
    } catch (...) {
        swallowed();
        return {};
    }
}

// Title "Web" on port 8080 gives "Web-port8080", the date stamp and ".TXT"; port 0 leaves the port
// part out. The stamp is taken at each call, so the name follows the date.
std::string trawlog::basename() {
    std::string name = safefilename(apptitle.empty() ? productname : apptitle, false);
    if (port != 0) name += "-port" + std::to_string(port);
    if (tdates* dates = getdates()) name += dates->datestamp(true);
    return name + ".TXT";
}

std::string trawlog::accesslogname() {
    const std::string folder = logfolder();
    return folder.empty() ? std::string() : tmisc::rolloverfile(folder + basename(), rolloverlimit);
}

// The suffix follows the complete base name, so these names end in ".TXT-BANNED.TXT".
std::string trawlog::bannedlogname() {
    const std::string folder = logfolder();
    return folder.empty() ? std::string() : tmisc::rolloverfile(folder + basename() + "-BANNED.TXT", rolloverlimit);
}

std::string trawlog::trafficlogname() {
    const std::string folder = logfolder();
    return folder.empty() ? std::string() : folder + basename() + "-TRAFFIC.TXT";
}

// checked and answer belong to the caller and form the cache for one kind of log, so two logs must
// not share a pair. An empty name gives false and leaves the cache as it was.
bool trawlog::exists(const std::string& file, int64_t& checked, bool& answer) {
    try {
        if (file.empty()) return false;
        const int64_t now = tickms();
        // Checked at 5.0 s, the answer is repeated at 6.9 s and renewed at 7.0 s. A clock behind
        // the last check also forces a new look, else the old answer could stay for long.
        if (now - checked >= existscache || now < checked) {
            answer = isfile(file);
            checked = now;
        }
        return answer;
    } catch (...) {
        swallowed();
        return false;
    }
}

void trawlog::viewaccesslog() {
    if (hasaccesslog())
        if (tmisc* misc = getmisc()) misc->runinstance("/lview", accesslogfile_);
}

void trawlog::openbannedlog() {
    if (hasbannedlog()) shellopen(bannedlogfile_, "");
}

void trawlog::opentrafficlog() {
    if (hastrafficlog()) shellopen(trafficlogfile_, "");
}

void trawlog::openlogfolder() {
    const std::string folder = logfolder();
    if (!folder.empty()) shellopen(folder, "");
}

// Callers test the result for null before use, as tclientremote::close does.
trawlog* getrawlog() {
    return getservice<trawlog>(&rawlogslot);
}

} // namespace tolvex
