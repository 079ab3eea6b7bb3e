// The realtime report of the options and information page: seven pages of status markup built
// from one snapshot of the running program, the row writers they share, the table converter and
// the memory history that marks changes and new peaks.
#pragma once

#include "core/diag/frameworkstatistics.h"
#include "platform/sys/host.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tolvex {

// The report pages, index 0..6.
constexpr int reportpagecount = 7;
const std::array<const char*, reportpagecount>& reportpagenames();
// The stored page text as a page: a decimal (empty counts as 0) clamped to 0..6; any other text
// is the program page.
int reportpageof(const std::string& stored);

// A value from outside the program written so that the status viewer shows its characters and
// nothing else: "&", "[", "]" and "$" become character references, and for a peer's value ":"
// too, so that neither tags, variables nor automatic links come of it.
std::string statusliteral(const std::string& text, bool peer);

// What the report shows, read at once; tests fix it through setreportsnapshothook.
struct treportsnapshot {
    // Program page.
    std::string name, activeprogram, commandline, category, mode, modestate, filename, instanceid, basefolder,
        rootfolder, tempfolder, commontempfolder, publisher;
    bool maywritesettings = false, mediumwritable = false;
    int64_t filesize = 0;
    int mainwidth = 0, mainheight = 0, screenwidth = 0, screenheight = 0;
    // System page.
    tframeworkstatistics statistics;
    std::string boottime;
    int64_t uptime = 0, idletime = 0; // fixed-point ms
    int systemimages = 0, lookupthreads = 0, mappings = 0;
    int64_t tickraw = 0, tick = 0; // fixed-point ms
    std::vector<std::string> printers; // descriptions, the byte 1 between name and details
    std::vector<std::pair<std::string, std::string>> servers; // name, url of those with a url
    // Connection and traffic pages: rows by line feed, fields by byte 1, a title row first.
    std::string sockettable, traffictable;
    // Memory page.
    plat::sys::heapfigures heap;
    int64_t now = 0; // fixed-point ms of the tick clock
};

// The live values.
treportsnapshot readreportsnapshot();
// Runs after each reading (tests make the snapshot fixed); nullptr for none.
void setreportsnapshothook(std::function<void(treportsnapshot&)> hook);

// One memory row's history: 64-bit, so a heap above 4 GiB shows no false fall or peak.
struct tmemoryhistory {
    uint64_t current = 0, peak = 0, lastpeak = 0;
    int64_t peaktime = 0; // fixed-point ms of the tick clock when the peak last rose
};
constexpr int memoryrowcount = 9;
using tmemoryhistories = std::array<tmemoryhistory, memoryrowcount>;

// The row writers: each appends to one growing buffer, cut to its used length by finish.
class treportbuffer {
public:
    void append(const std::string& text);
    std::string finish();

    void reportsection(const std::string& title);
    void reportrow(const std::string& label, const std::string& value);
    void reportboldrow(const std::string& label, const std::string& value);
    void sysinforow4(const std::string& a, const std::string& b, const std::string& c, const std::string& d);
    void reportboldrow4(const std::string& a, const std::string& b, const std::string& c, const std::string& d);
    void reportheader(int page);
    // The current, peak and idle columns of one heap row; the history moves on.
    void reportmemoryrow(const std::string& label, uint64_t current, tmemoryhistory& history, int64_t now);

private:
    std::string buffer_;
    int used_ = 0;
};

// " [[font size=-1 color=red]](+) 1 KB[[/font]]" for a rise, the same without the colour and
// with "-" for a fall, nothing when equal.
std::string reportchange(uint64_t now, uint64_t before);
// Table text to rows: stops from the first row (5 and 7 fields have their own), that row bold,
// an all-empty row a line break. Fields pass through statusliteral as a peer's values.
std::string tabletomarkup(const std::string& table);

// The whole text of one report page.
std::string buildreportpage(int page, const treportsnapshot& snapshot, tmemoryhistories& history);

} // namespace tolvex
