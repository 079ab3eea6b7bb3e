/*
 * These helpers wrap platform calls and small conversions so that callers get a plain result
 * instead of an exception: the functions that reach the system catch everything, report it through
 * swallowed() and answer a neutral value. The heap figures pass through one shared cache with a
 * time limit, which the two setters can expire. Sockets opened or accepted here are counted in the
 * shared "socket" counter and must be closed through freesocket to keep it level; the port probe
 * follows that path itself.
 */
#include "core/native/systemhelpers.h"

#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/numbers.h"
#include "core/general/pathtexts.h"
#include "core/io/tio.h"
#include "core/services/counters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "net/session/netsession.h"
#include "platform/sys/files.h"
#include "platform/sys/sockets.h"

namespace tolvex {

namespace {

struct heapcache {
    theapstatus copy;
    int64_t validuntil = 0; // tick clock; 0 = nothing kept
    std::function<plat::sys::heapfigures()> reader;
};

// The function-local static is built on the first call, so the cache is ready even when another
// file's static initialiser asks for it.
heapcache& cache() {
    static heapcache c;
    return c;
}

} // namespace

void setheapreader(std::function<plat::sys::heapfigures()> reader) {
    cache().reader = std::move(reader);
    // Expiring the copy makes the next heapstatus call use the new reader instead of figures from
    // the old one.
    cache().validuntil = 0;
}

void resetheapstatus() {
    cache().validuntil = 0;
}

void heapstatus(theapstatus& status) {
    try {
        auto& c = cache();
        const int64_t now = tickms();
        if (c.validuntil != 0 && now <= c.validuntil) {
            status = c.copy;
            return;
        }
        c.copy = c.reader ? c.reader() : plat::sys::heap();
        // The limit counts from the time taken before the read. If the reader throws, this line is
        // not reached, so the caller gets empty figures and the next call reads again.
        c.validuntil = now + 500 * msfixed;
        status = c.copy;
    } catch (...) {
        swallowed();
        status = {};
    }
}

int64_t uptimems() {
    try {
        const int64_t t = (tickms() - uptimebase) / msfixed;
        // The result would be negative if uptimebase lay ahead of the clock.
        return t < 0 ? 0 : t;
    } catch (...) {
        swallowed();
        return 0;
    }
}

// Zero and negative times become 1 and 90,000 becomes 60,000, so one call can neither skip the
// sleep nor block for more than about a minute.
int sleepclamp(int milliseconds) {
    return milliseconds < 1 ? 1 : milliseconds > 60000 ? 60000 : milliseconds;
}

void sleepms(int milliseconds) {
    try {
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepclamp(milliseconds)));
    } catch (...) {
        swallowed();
    }
}

double intdegtorad(int degrees) {
    // Multiplying by pi first turns the integer into a double, so no fraction is lost: 90 gives
    // about 1.5708.
    return degrees * std::numbers::pi / 180.0;
}

double degtorad(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

double radtodeg(double radians) {
    return radians * 360.0 / (2.0 * std::numbers::pi);
}

int okorcancel(int dialogresult) {
    return dialogresult == 1 || dialogresult == 6 ? 1 : 2;
}

// Unlike okorcancel, this keeps 7 as an answer of its own: 7 and 51 give 7 here, while okorcancel
// turns both into 2.
int foldanswer(int dialogresult) {
    if (dialogresult == 1 || dialogresult == 6 || dialogresult == 50) return 1;
    if (dialogresult == 7 || dialogresult == 51) return 7;
    return 2;
}

// With "|one|two" the breaker is "|" and the result is "one", a line feed, "two". A text of one
// character has a breaker but no content, so it gives an empty string.
std::string unpacklines(const std::string& text) {
    if (text.size() <= 1) return "";
    std::string rest = text.substr(1);
    const char breaker = text[0];
    if (breaker == '\0') return rest;
    for (char& c : rest)
        if (c == breaker) c = '\n';
    return rest;
}

int opensocket(int family, int type, int protocol) {
    try {
        const int s = plat::sys::socketopen(family, type, protocol);
        if (s != plat::sys::invalidsocket) countobjectkind(oksocket, countup);
        return s;
    } catch (...) {
        swallowed();
        return 0;
    }
}

int acceptsocket(int socket, void* address, uint32_t* length) {
    try {
        const int s = plat::sys::socketaccept(socket, address, length);
        // The accepted socket is counted apart from the listening one, so each needs its own
        // freesocket.
        if (s != plat::sys::invalidsocket) countobjectkind(oksocket, countup);
        return s;
    } catch (...) {
        swallowed();
        return 0;
    }
}

int freesocket(int socket) {
    try {
        // The count drops before the close and whatever the close answers; an invalid handle was
        // never counted up, so it is not counted down.
        if (socket != plat::sys::invalidsocket) countobjectkind(oksocket, countdown);
        return plat::sys::socketclose(socket);
    } catch (...) {
        swallowed();
        return 0;
    }
}

// One socket is tried on the ports in list order until a bind succeeds. It is closed again before
// returning, so the port is found but not reserved.
int probeports(const std::string& portlist, int kind, int& lastport) {
    lastport = -1;
    int found = -1;
    try {
        // Leaving before start() keeps the start and stop calls paired.
        if (portlist.empty()) return -1;
        tnetsession::start();
        const int s = opensocket(AF_INET, kind == 1 ? SOCK_DGRAM : SOCK_STREAM, 0);
        if (s >= 0) {
            size_t start = 0;
            while (start <= portlist.size()) {
                size_t end = portlist.find(',', start);
                if (end == std::string::npos) end = portlist.size();
                const std::string item = portlist.substr(start, end - start);
                start = end + 1;
                // A trailing comma ends the list instead of being read as a port: "5000," tries
                // 5000, then stops with lastport still 5000.
                if (item.empty() && end == portlist.size()) break;
                const int port = texttoint(item);
                lastport = port;
                if (port >= 0 && plat::sys::socketbindport(s, port)) {
                    found = port;
                    break;
                }
            }
            freesocket(s);
        }
        tnetsession::stop();
    } catch (...) {
        swallowed();
    }
    return found;
}

int firstfreeport(const std::string& portlist, int kind) {
    int last = 0;
    return probeports(portlist, kind, last);
}

void recordstartupshortcut() {
    try {
        if (!maywrite || startupshortcut.empty() || !plat::sys::fileexists(startupshortcut)) return;
        const std::string file =
            makerfolder("System\\Critical\\Installed\\") + stripext(extractname(exename)) + ".startup";
        tio io;
        io.quiet = true;
        std::string text, error;
        io.loadfile(file, text, error); // a missing file counts as empty
        // The new entry goes last. With an empty file this leaves a blank first line, which the
        // loop skips.
        text += "\r\n" + startupshortcut;
        std::string unique;
        std::vector<std::string> seen;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            bool dup = false;
            // Lines are compared ignoring case and the first spelling stays: "A", "B" plus a new
            // "a" is saved as "A", "B".
            for (const auto& s : seen)
                if (lowerascii(s) == lowerascii(line)) dup = true;
            if (dup) continue;
            seen.push_back(line);
            if (!unique.empty()) unique += "\r\n";
            unique += line;
        }
        io.savefile(file, unique, error);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
