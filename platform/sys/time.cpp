/*
 * Reads a monotonic tick, the process's CPU time and the wall clock, and sets the computer's
 * clock. Readings of the present pass through realnow(), which adds a start offset taken from the
 * environment, and then through a filetime to a date-time. The setters go the opposite way,
 * through a filetime to clock_settime. An injected tick source, once stored, takes the place of
 * the monotonic clock for readers on any thread.
 */
#include "platform/sys/time.h"

#include "platform/sys/errors.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

namespace plat::sys {

namespace {

using ticksource = std::function<uint32_t()>;

// The injected source is read without a lock; replaced sources stay alive (they are few and
// only tests replace them), so a reader on another thread never sees a freed one.
std::atomic<const ticksource*> injected{nullptr};
std::mutex sourceslock;
std::vector<const ticksource*>* keptsources = new std::vector<const ticksource*>;

} // namespace

// Differences must be taken as unsigned 32-bit values to survive the wrap: 5 - 4294967290 gives
// 11.
uint32_t tickcount() {
    if (const ticksource* s = injected.load(std::memory_order_acquire)) return (*s)();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return uint32_t(ms); // wraps after 2^32 ms, as the system expects
}

int64_t processcpumicroseconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return -1;
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The lock orders writers alone. The release store pairs with the acquire load in tickcount(), so
// a reader that sees the new pointer also sees the finished function. An empty source stores null.
void settickSource(std::function<uint32_t()> source) {
    std::lock_guard<std::mutex> g(sourceslock);
    const ticksource* fresh = nullptr;
    if (source) {
        fresh = new ticksource(std::move(source));
        keptsources->push_back(fresh);
    }
    injected.store(fresh, std::memory_order_release);
}

void sleepms(uint32_t ms) {
    // 2500 ms becomes 2 s and 500000000 ns. A signal leaves the remaining time in ts, so the loop
    // sleeps the rest rather than the whole time again.
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {
    }
}

} // namespace plat::sys

namespace plat::sys {

namespace {

struct timespec systemnow() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

// TOLVEX_TIME ("YYYY-MM-DD hh:mm:ss", local time) starts the program's clock there; from then
// on it runs at real speed. For tests of the built program; the scripts never set it.
int64_t startoffsetns() {
    const char* text = std::getenv("TOLVEX_TIME");
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char end = 0;
    // The final %c has to find nothing: six fields mean the text ended after the seconds, seven
    // mean something followed.
    if (text == nullptr ||
        std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &end) != 6)
        return 0;
    datetime local = 0;
    filetime ft = 0;
    if (!encodedatetime(year, month, day, hour, minute, second, 0, local) || !localtofiletime(local, ft)) return 0;
    const struct timespec at = timespecfromfiletime(ft), now = systemnow();
    return (int64_t(at.tv_sec) - now.tv_sec) * 1000000000LL + (int64_t(at.tv_nsec) - now.tv_nsec);
}

struct timespec realnow() {
    // Computed once, at the first reading of the clock, so that is the moment the requested time
    // begins.
    static const int64_t offset = startoffsetns();
    struct timespec ts = systemnow();
    if (offset == 0) return ts;
    const int64_t ns = int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec + offset;
    ts.tv_sec = time_t(ns / 1000000000LL);
    ts.tv_nsec = long(ns % 1000000000LL);
    // Division rounds toward zero, so -1 ns in total gives 0 s and -1 ns, turned here into -1 s
    // and 999999999 ns.
    if (ts.tv_nsec < 0) ts.tv_nsec += 1000000000L, --ts.tv_sec;
    return ts;
}

} // namespace

datetime localnow() {
    return filetimetolocal(filetimefromtimespec(realnow()));
}

datetime utcnow() {
    return filetimetoutc(filetimefromtimespec(realnow()));
}

void localandutcnow(datetime& local, datetime& utc) {
    const filetime now = filetimefromtimespec(realnow());
    local = filetimetolocal(now);
    utc = filetimetoutc(now);
}

int localoffsetminutes() {
    struct timespec ts = realnow();
    struct tm t {};
    if (!localtime_r(&ts.tv_sec, &t)) return 0;
    // tm_gmtoff is in seconds: 19800 gives 330.
    return int(t.tm_gmtoff / 60);
}

namespace {
bool setrealtime(filetime ft) {
    struct timespec ts = timespecfromfiletime(ft);
    if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
        seterrno(errno);
        return false;
    }
    return true;
}
} // namespace

bool setlocaltime(datetime local) {
    filetime ft;
    if (!localtofiletime(local, ft)) {
        setlasterror(syserror::other);
        return false;
    }
    return setrealtime(ft);
}

bool setutctime(datetime utc) {
    int y, mo, d, h, mi, s, ms;
    if (!decodedatetime(utc, y, mo, d, h, mi, s, ms)) {
        setlasterror(syserror::other);
        return false;
    }
    datetime origin;
    encodedate(1970, 1, 1, origin);
    datetime day;
    encodedate(y, mo, d, day);
    // Both dates are midnights, so the difference is whole days. 2 January 1970 01:00 gives 1 day
    // and 90000 seconds.
    int64_t days = int64_t(day - origin);
    struct timespec ts {};
    ts.tv_sec = time_t(days * 86400 + (h * 60 + mi) * 60 + s);
    ts.tv_nsec = long(ms) * 1000000L;
    return setrealtime(filetimefromtimespec(ts));
}

datetime filetimetodosdatetime(filetime ft) {
    uint32_t dos;
    datetime v;
    // Reached when either conversion refuses the time; the caller gets the present instead of an
    // error.
    if (datetimetodos(filetimetolocal(ft), dos) && dostodatetime(dos, v)) return v;
    return localnow();
}

} // namespace plat::sys
