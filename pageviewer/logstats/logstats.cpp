// The log statistics report: one pass over a server access log fills tables by method, status
// code, extension, file, visitor and referrer, and the report page lists them. Every text taken
// from the log is outside input: it is always escaped, and only the report's own links are raw.
#include "pageviewer/logstats/logstats.h"

#include "pageviewer/viewer/pageviewer.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <numeric>
#include <string_view>
#include <vector>

#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/pagevariables.h"
#include "core/general/resulttexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"

namespace tolvex {

namespace {

// Turns the text of an access log into a finished report page. logstatspage hands the log to
// logstatsreport, which has tally cut it into lines, parse the usable ones into views and add them
// to one set of tables, then writes the ranked tables as sections of markup. The tables hold views
// into the log text, so that text must stay unchanged until the report is done. Byte amounts stay
// fixed point, in units of fixedone, from the parser to the cells, and the counters filled from
// the log stop at their limit. Cells are escaped before they reach row, which passes them on
// unchanged.
const char* const crlf = "\r\n";
constexpr size_t toplisted = 1000;

// The field from pos up to the separator, or to the end of the line; false when the line ended
// before the field. pos moves past the separator.
bool field(std::string_view line, size_t& pos, char separator, std::string_view& out) {
    // A separator at the very end leaves pos at line.size(), which still yields one empty field.
    // Only size() + 1, set below when no separator was found, means that the line is used up.
    if (pos > line.size()) return false;
    const size_t end = line.find(separator, pos);
    out = line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? line.size() + 1 : end + 1;
    return true;
}

// Needs b to be zero or more, as max - b would itself overflow with a negative b. parselineviews
// raises negative byte fields to 0, so the callers keep to this.
int64_t saturatedadd(int64_t a, int64_t b) {
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

int32_t saturatedinc(int32_t a) {
    return a == std::numeric_limits<int32_t>::max() ? a : a + 1;
}

struct counts {
    int32_t hits = 0;
    int64_t bytes = 0;
};

// A table keyed by text, in first-seen order, found through an open-addressing hash index
// that needs no allocation per key. Keys are views: of the log text, which outlives the table
// (stable), or of copies the table keeps for keys made while reading.
template <class Values> struct keyedtable {
    // keys, values and hashes run in parallel by entry number. Entries are never removed or moved
    // to another number, so the numbers in the slots stay good.
    std::vector<std::string_view> keys;
    std::vector<Values> values;
    // A deque leaves its strings in place when one is added. In a vector they would move, and
    // views of short texts held inside the string objects would dangle.
    std::deque<std::string> owned;
    // Entry number + 1 (0 for a free slot) and the hash's high half, at most half full.
    struct slot {
        // The low bits of the hash pick the slot, so the tag adds bits the position does not give
        // and can reject a foreign key without reading its text.
        uint32_t entry = 0, tag = 0;
    };
    std::vector<slot> slots;
    std::vector<uint64_t> hashes; // of each entry, for growing
    Values spare;                 // counts what no entry number could hold

    // Finds the key or adds it with zero counts; stable false makes a copy of the key. The
    // reference returned holds only until the next call, since a new entry can move values.
    Values& at(std::string_view key, bool stable) {
        if (keys.size() >= std::numeric_limits<uint32_t>::max() - 1) return spare;
        // Growing before the search ensures a free slot, without which the probe loop could run
        // forever. With 16 slots and 8 entries, 16 < 18 holds and the index doubles to 32, even if
        // the key turns out to be known.
        if (slots.size() < 2 * (keys.size() + 1)) grow();
        const uint64_t hash = std::hash<std::string_view>{}(key);
        const auto tag = static_cast<uint32_t>(hash >> 32);
        const size_t mask = slots.size() - 1;
        // Linear probing: the slot count is a power of two, so the mask cuts the hash to a slot
        // number and also wraps from the last slot to the first. As nothing is deleted, the first
        // free slot proves the key absent.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            slot& s = slots[i];
            if (s.entry == 0) {
                keys.push_back(stable ? key : std::string_view(owned.emplace_back(key)));
                values.emplace_back();
                hashes.push_back(hash);
                s.entry = static_cast<uint32_t>(keys.size());
                s.tag = tag;
                return values.back();
            }
            if (s.tag == tag && keys[s.entry - 1] == key) return values[s.entry - 1];
        }
    }
    // Sizes go 16, 32, 64 and on, staying powers of two for the mask. The stored hashes place the
    // entries again, and no keys are compared because they are known to differ.
    void grow() {
        std::vector<slot> larger(std::max<size_t>(slots.size() * 2, 16));
        const size_t mask = larger.size() - 1;
        for (size_t e = 0; e < keys.size(); ++e) {
            size_t i = hashes[e] & mask;
            while (larger[i].entry != 0)
                i = (i + 1) & mask;
            larger[i] = {static_cast<uint32_t>(e + 1), static_cast<uint32_t>(hashes[e] >> 32)};
        }
        slots = std::move(larger);
    }
    // At most limit entry numbers by the score, highest first; ties keep first-seen order.
    template <class Score> std::vector<size_t> ranked(Score score, size_t limit = SIZE_MAX) const {
        std::vector<size_t> order(keys.size());
        std::iota(order.begin(), order.end(), size_t{0});
        const auto before = [&](size_t a, size_t b) {
            const auto sa = score(values[a]), sb = score(values[b]);
            // Neither sort below is stable, so the entry number has to break ties. That also makes
            // a limited list exactly the start of the full one.
            return sa != sb ? sa > sb : a < b;
        };
        if (limit < order.size()) {
            std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(limit), order.end(), before);
            order.resize(limit);
        } else {
            std::sort(order.begin(), order.end(), before);
        }
        return order;
    }
};

struct filecounts {
    int64_t largest = 0;
    int32_t full = 0, partial = 0, other = 0;
    int64_t bytes = 0;
};

struct logtables {
    keyedtable<counts> methods, codes, extensions, visitors, referrers;
    keyedtable<filecounts> files;
    counts total;
    std::string firstdate, lastdate;
};

void count(counts& c, int64_t bytes) {
    c.hits = saturatedinc(c.hits);
    c.bytes = saturatedadd(c.bytes, bytes);
}

// The rules that tell full downloads from partial and other requests of one file.
void countfile(filecounts& f, int64_t bytes, int32_t status) {
    // An example in bytes: answers of 5000, 5000 and 5060 with status 200 give full 3 and largest
    // 5060, the last one being within 100 of the size before. An answer of 9000 then moves those 3
    // to other and leaves full 1 and largest 9000. Below 1024 bytes there is no such tolerance.
    if (bytes > 0 && status == 200) {
        if (bytes == f.largest) {
            f.full = saturatedinc(f.full);
        } else if (bytes >= 1024 * fixedone &&
                   (bytes > f.largest ? bytes - f.largest : f.largest - bytes) <= 100 * fixedone) {
            f.full = saturatedinc(f.full);
            f.largest = std::max(f.largest, bytes);
        } else if (bytes > f.largest) {
            // A clearly larger answer shows that the earlier ones were not the whole file, so
            // their count moves to other before full restarts at 1.
            f.other = f.other > std::numeric_limits<int32_t>::max() - f.full ? std::numeric_limits<int32_t>::max()
                                                                             : f.other + f.full;
            f.full = 1;
            f.largest = bytes;
        }
    } else if (bytes > 0 && status == 206) {
        f.partial = saturatedinc(f.partial);
    } else {
        f.other = saturatedinc(f.other);
    }
    f.bytes = saturatedadd(f.bytes, bytes);
}

bool skipped(std::string_view line) {
    return line.empty() || line[0] == '#' || line[0] == ' ' || line.substr(0, 2) == "//";
}

// parselogline with views of the line; "-" and "?" are views of literals.
bool parselineviews(std::string_view line, std::string_view& client, std::string_view& referrer, int64_t& bytes,
                    int32_t& status, std::string_view& target, std::string_view& method) {
    // Set before the first return, so a line that fails leaves nothing over from the line before;
    // tally reuses the same variables.
    referrer = "-";
    status = 0;
    bytes = 0;
    client = line.substr(0, line.find(' '));
    target = method = {};
    size_t pos = 0;
    std::string_view part;
    // For GET /a.zip?x=1 HTTP/1.1 in quotes, then 200 5120, the first call runs to the opening
    // quote and the second takes GET. The later calls give the path, cut to /a.zip, then 200 and
    // 5120.
    if (!field(line, pos, '"', part) || !field(line, pos, ' ', part)) return false;
    if (part == "-\"") {
        method = "GET";
        target = "?";
        status = 900;
        return true;
    }
    method = part;
    if (!field(line, pos, ' ', part)) return false;
    // Without its query and fragment, a file asked for with different parameters counts as one
    // entry.
    part = part.substr(0, part.find('?'));
    target = part.substr(0, part.find('#'));
    // Three steps reach the status: the rest of the request up to its closing quote, the empty
    // text between that quote and the space, then the number.
    if (!field(line, pos, '"', part) || !field(line, pos, ' ', part) || !field(line, pos, ' ', part)) return false;
    status = texttoint(std::string(part));
    if (!field(line, pos, ' ', part)) return false;
    bytes = std::max<int64_t>(0, texttofixed(std::string(part)));
    // Optional part: the gap before the quote, then the text inside. A line that ends after its
    // bytes keeps the "-" and still counts as read.
    if (field(line, pos, '"', part) && field(line, pos, '"', part)) referrer = part;
    return true;
}

void tally(const std::string& text, logtables& t) {
    std::string_view client, referrer, target, method;
    std::string date, file;
    int64_t bytes = 0;
    int32_t status = 0;
    bool lastdated = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (skipped(line)) continue;
        // Taken before the request is parsed, so a line with a time but an unreadable request
        // still counts for the date range.
        lastdated = logdatetext(line, date);
        if (lastdated) {
            if (t.firstdate.empty()) t.firstdate = date;
            t.lastdate = date;
        }
        if (!parselineviews(line, client, referrer, bytes, status, target, method)) continue;
        // A long target is shortened to first 20 + "..." + last 20 characters.
        const bool whole = target.size() <= 40;
        if (whole)
            file.assign(target);
        else
            file.assign(target.substr(0, 20)).append("...").append(target.substr(target.size() - 20));
        // A whole target is a view into the log and can be stored as it is. The shortened one sits
        // in file, which the next line overwrites, so the table must copy it.
        countfile(t.files.at(whole ? target : std::string_view(file), whole), bytes, status);
        // client, referrer and method are views of the log or of literals, hence true. The
        // extension and status texts are temporaries that end with their statement, hence false.
        count(t.visitors.at(client, true), bytes);
        count(t.referrers.at(referrer, true), bytes);
        count(t.extensions.at(extractext(file, false), false), bytes);
        count(t.codes.at(std::to_string(status), false), bytes);
        count(t.methods.at(method, true), bytes);
        count(t.total, bytes);
    }
    if (!lastdated) t.lastdate = t.firstdate;
}

// Texts from the log: always escaped, so a leading "[raw]" shows as text.
std::string logcell(const std::string& text) {
    return tmisc::escapeangles(text);
}

// The report's own words, through the caption rules.
std::string ownwords(const std::string& text) {
    return tmisc::escapeunlessraw(captiontext(text));
}

// An address from the log as a link target: nothing that could end the attribute or the tag.
std::string linkaddress(const std::string& address) {
    std::string out;
    out.reserve(address.size());
    for (char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        // A space becomes %20 and a quote %22. The percent sign is kept, so escapes already in the
        // address are not encoded twice.
        if (c < 33 || c > 126 || c == '"' || c == '<' || c == '>') {
            static const char* const hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string rawlink(const std::string& address, const std::string& text) {
    return "<a href=\"" + address + "\">" + text + "</a>";
}

std::string brk() {
    return std::string("<br>") + crlf;
}

std::string headline(const std::string& text, const std::string& note = "") {
    return "<font size=+2>" + ownwords(text) + "</font>" + note + "<br>" + crlf;
}

std::string noteof(const std::string& text) {
    return " (" + ownwords(text) + ")";
}

std::string sectionanchor(int section) {
    return "<a name=\"" + std::to_string(section) + "\"></a>" + crlf;
}

// Cells (already markup) joined by the tab stops of their column count, then a rule.
std::string row(const std::vector<std::string>& cells, bool title = false) {
    // n cells need n - 1 stops, so the cell count alone picks the list, and counts other than 2, 3
    // and 4 get the six-column one. A title row needs as many cells as the rows under it, or the
    // columns will not line up.
    static const std::vector<std::string> two{"30%"}, three{"30%", "50%"}, four{"30%", "50%", "70%"},
        six{"40%", "50%", "60%", "70%", "82%"};
    const std::vector<std::string>& stops = cells.size() == 2   ? two
                                            : cells.size() == 3 ? three
                                            : cells.size() == 4 ? four
                                                                : six;
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0 && i - 1 < stops.size()) out += "<tabto width=" + stops[i - 1] + ">";
        out += title ? "<b>" + cells[i] + "</b>" : cells[i];
    }
    return out + "<hr>" + crlf;
}

std::string titlerow(const std::vector<std::string>& words) {
    std::vector<std::string> cells;
    for (const std::string& w : words)
        cells.push_back(ownwords(w));
    return row(cells, true);
}

std::string bytescell(int64_t bytes) {
    // The division drops the fraction and the multiplication restores the scale, so 2.5 would show
    // as 2.
    return thousands64(bytes / fixedone * fixedone);
}

std::string threebreaks() {
    return brk() + brk() + brk();
}

std::string countsection(int number, const std::string& title, const std::vector<std::string>& columns,
                         const keyedtable<counts>& table, bool describe) {
    std::string out = sectionanchor(number) + headline(title) + brk() + titlerow(columns);
    // No limit is passed, so the whole table is listed. columns must name as many cells as are
    // built here: three, or four with describe.
    for (size_t i : table.ranked([](const counts& c) { return c.hits; })) {
        std::vector<std::string> cells{logcell(std::string(table.keys[i])), thousands(table.values[i].hits),
                                       bytescell(table.values[i].bytes)};
        if (describe) cells.push_back(downloadstatusline(texttoint(std::string(table.keys[i])), true));
        out += row(cells);
    }
    return out + threebreaks();
}

std::string fullcell(int64_t full, int64_t estimate) {
    // thousands takes a plain 32-bit count, but thousands64 takes a fixed-point amount, hence the
    // factor.
    const std::string text = full <= std::numeric_limits<int32_t>::max() ? thousands(static_cast<int32_t>(full))
                                                                         : thousands64(full * fixedone);
    if (estimate == full) return text;
    return text + " (" + thousands64(estimate * fixedone) + ")";
}

std::string filesection(int number, bool archives, const keyedtable<filecounts>& files) {
    std::string out = sectionanchor(number) +
                      headline(archives ? "file downloads #1" : "file downloads #2",
                               noteof(archives ? "exe/zip" : "remaining file types")) +
                      brk() + titlerow({"file download", "full", "partial", "other", "size", "bandwidth"});
    int64_t full = 0, estimates = 0, partial = 0, other = 0, bytes = 0;
    for (size_t i : files.ranked([](const filecounts& f) { return f.full; })) {
        const std::string ext = extractext(std::string(files.keys[i]), true);
        // The section is built once with archives true and once with false, so this test puts each
        // file in exactly one of the two.
        if ((ext == "EXE" || ext == "ZIP") != archives) continue;
        const filecounts& f = files.values[i];
        // Eighty partial requests are reckoned as one download: 3 full and 170 partial give 3 + 2
        // = 5, shown as "3 (5)". Dividing per file drops each remainder, so the total can be below
        // the summed partials divided by 80.
        const int64_t estimate = int64_t{f.full} + f.partial / 80;
        full += f.full, estimates += estimate, partial += f.partial, other += f.other;
        bytes = saturatedadd(bytes, f.bytes);
        out += row({logcell(std::string(files.keys[i])), fullcell(f.full, estimate), thousands(f.partial),
                    thousands(f.other), bytescell(f.largest), bytescell(f.bytes)});
    }
    out += row({ownwords("total"), fullcell(full, estimates), thousands64(partial * fixedone),
                thousands64(other * fixedone), "-", bytescell(bytes)},
               true);
    return out + threebreaks();
}

std::string sectionindex() {
    static const char* const names[] = {"methods",           "codes",    "extensions", "file downloads #1",
                                        "file downloads #2", "visitors", "referrers"};
    // The leading "[raw]" makes escapeunlessraw keep the links as markup. Each turn closes the
    // link of the turn before, and the return closes the last. The numbers must match those given
    // to sectionanchor.
    std::string out = "[raw]";
    for (int i = 0; i < 7; ++i) {
        if (i > 0) out += "</a>, ";
        out += "<a href=\"#" + std::to_string(i + 1) + "\">" + captiontext(names[i]);
    }
    return out + "</a>";
}

std::string topnote() {
    return " (" + ownwords("top") + " " + thousands(static_cast<int>(toplisted)) + ")";
}

std::vector<size_t> toplist(const keyedtable<counts>& table) {
    return table.ranked([](const counts& c) { return c.hits; }, toplisted);
}

} // namespace

bool parselogline(std::string_view line, std::string& client, std::string& referrer, int64_t& bytes, int32_t& status,
                  std::string& target, std::string& method) {
    // Copying the views into strings can throw, which also answers false. The outputs may be
    // partly filled on false, as bytes and status are written directly.
    try {
        std::string_view c, r, t, m;
        const bool read = parselineviews(line, c, r, bytes, status, t, m);
        client = c, referrer = r, target = t, method = m;
        return read;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool logdatetext(std::string_view line, std::string& date) {
    date.clear();
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    const size_t open = line.rfind('[', close);
    if (open == std::string_view::npos) return false;
    date = std::string(line.substr(open + 1, close - open - 1));
    std::replace(date.begin(), date.end(), '/', '-');
    const size_t colon = date.find(':');
    // Only the first colon changes, so a/b:c:d ends as "a-b, c:d" and the colons within the time
    // stay.
    if (colon != std::string::npos) date.replace(colon, 1, ", ");
    return true;
}

bool tpageviewer::logstatsreport(const std::string& text, std::string& out) {
    // out must not be the same string as text: it is emptied here, while the tables go on reading
    // from text.
    out.clear();
    if (text.empty()) return false;
    try {
        const int64_t started = tickms();
        logtables t;
        tally(text, t);
        const int64_t spent = tickms() - started;

        std::string full;
        fulladdress(currentaddressvalue, full);
        std::string address;
        currentaddress(address);
        const auto overview = [&](const std::string& label, const std::string& cell) {
            return row({ownwords(label), cell});
        };
        // A guess at the final size, to save regrowing. Visitors and referrers are capped because
        // at most toplisted rows of each are written, while the file sections list all files.
        out.reserve(4096 + 200 * (t.files.keys.size() + std::min(t.visitors.keys.size(), toplisted) +
                                  std::min(t.referrers.keys.size(), toplisted)));
        out += "<center><h1><img src=http://*/stats32.tep>" + captiontext("log statistics report") + "</h1></center>" +
               brk();
        out += headline("overview") + brk();
        out += overview("unique visitors", thousands(static_cast<int>(t.visitors.keys.size())));
        out += overview("unique referrers", thousands(static_cast<int>(t.referrers.keys.size())));
        out += overview("hits", thousands(t.total.hits));
        out += overview("bandwidth", tmisc::bytestext(true, t.total.bytes));
        out += overview("date range", logcell((t.firstdate.empty() ? "-" : t.firstdate) + " ... " +
                                              (t.lastdate.empty() ? "-" : t.lastdate)));
        out += overview("compilation time", tdates::durationtextms(true, " ", spent));
        out += overview("log size", tmisc::bytestext(true, static_cast<int64_t>(text.size()) * fixedone));
        out += overview("log filename", rawlink("http://*/uc.lview?" + linkaddress(address), logcell(full)));
        out += overview("report sections", tmisc::escapeunlessraw(sectionindex()));
        out += threebreaks();

        out += countsection(1, "methods", {"method", "instances", "bandwidth"}, t.methods, false);
        out += countsection(2, "codes", {"code", "instances", "bandwidth", "description"}, t.codes, true);
        out += countsection(3, "extensions", {"extension", "instances", "bandwidth"}, t.extensions, false);
        out += filesection(4, true, t.files);
        out += filesection(5, false, t.files);

        out += sectionanchor(6) + headline("visitors", topnote()) + brk() +
               row({ownwords("instances"), ownwords("bandwidth"), "IP / " + ownwords("address")}, true);
        for (size_t i : toplist(t.visitors))
            out += row({thousands(t.visitors.values[i].hits), bytescell(t.visitors.values[i].bytes),
                        logcell(std::string(t.visitors.keys[i]))});
        out += threebreaks();

        out += sectionanchor(7) + headline("referrers", topnote()) + titlerow({"instances", "bandwidth", "url"});
        for (size_t i : toplist(t.referrers)) {
            const std::string referrer(t.referrers.keys[i]);
            std::string normal;
            normaladdress(referrer, normal);
            // Only a web address becomes a link: a command, local or other address stays text.
            const bool web = sametext(referrer.substr(0, 7), "http://") || sametext(referrer.substr(0, 8), "https://");
            // The prefix test reads the referrer as logged and the kind test its normalized form;
            // both must pass. A short text such as "-" simply fails the prefix test.
            const bool link = web && addresskind(normal) == 3;
            out += row(
                {thousands(t.referrers.values[i].hits), bytescell(t.referrers.values[i].bytes),
                 link ? rawlink("http://*/uc.view?" + linkaddress(referrer), logcell(referrer)) : logcell(referrer)});
        }
        out += threebreaks();
        return true;
    } catch (...) {
        swallowed();
        out.clear();
        return false;
    }
}

bool tpageviewer::showslogreport() const {
    return logstats && !addressfilename(currentaddressvalue).empty();
}

void tpageviewer::logstatspage(std::string& text) {
    try {
        // Built in its own string because the tables point into text. text is replaced only after
        // the whole page is put together, so an empty log or an exception leaves it as it was.
        std::string report;
        if (!logstatsreport(text, report)) return;
        std::string title = tmisc::escapeangles(addressfilename(currentaddressvalue));
        if (title.empty()) title = tmisc::escapeangles(apptitle);
        text = std::string("<html>") + crlf + "<head>" + crlf + "<title>" + title + "</title>" + crlf +
               "<link rel=\"shortcut icon\" href=\"http://*/stats.tep\">" + crlf + "</head>" + crlf +
               "<body wordwrap=false background=\"http://*/background.gif\" bgcolor=background text=font "
               "link=link vlink=link alink=alink>" +
               crlf + report + "</body>" + crlf + "</html>" + crlf;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
