#include "platform/sys/datetime.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

namespace plat::sys {

namespace {

// The zone's answer to one conversion, kept for the second it was asked in. Callers ask the same
// conversion many times a second (the dial's tick, the web server's Last-Modified), and the C
// library looks the zone up each time; the zone setting (TZ) is part of the key, and a changed
// zone file is seen within the second.
template <class input, class answer> class zonememo {
public:
    const answer* find(const input& in) {
        const char* zone = std::getenv("TZ");
        const int64_t now = nowsecond();
        if (valid && second == now && key == in && haszone == (zone != nullptr) && (zone == nullptr || name == zone))
            return &kept;
        return nullptr;
    }
    void keep(const input& in, const answer& value) {
        const char* zone = std::getenv("TZ");
        key = in;
        kept = value;
        second = nowsecond();
        haszone = zone != nullptr;
        name = zone != nullptr ? zone : "";
        valid = true;
    }

private:
    static int64_t nowsecond() {
        using namespace std::chrono;
        return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
    }
    input key{};
    answer kept{};
    int64_t second = -1;
    std::string name;
    bool haszone = false, valid = false;
};

constexpr int64_t msperday = 86400000;
constexpr int64_t unixto1601 = 11644473600LL; // seconds from 1601-01-01 to 1970-01-01

// Days from 1 March of year 0 style civil arithmetic, proleptic Gregorian.
int64_t daysfromcivil(int64_t y, int m, int d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468; // days since 1970-01-01
}

void civilfromdays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y += m <= 2;
}

const int64_t originunix = daysfromcivil(1899, 12, 30); // the origin in days since 1970

// Milliseconds of the day held in the fraction, 0..86399999.
int64_t msofday(datetime value) {
    double frac = std::fabs(value - std::trunc(value));
    int64_t ms = std::llround(frac * double(msperday));
    return ms >= msperday ? msperday - 1 : ms;
}

datetime combine(int64_t day, int64_t ms) {
    double t = double(ms) / double(msperday);
    return day >= 0 ? double(day) + t : double(day) - t;
}

bool inrange(datetime v) {
    return std::isfinite(v) && v > -693594.0 && v < 2958466.0;
} // years 1..9999

} // namespace

bool isleapyear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysinmonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isleapyear(year) ? 29 : days[month - 1];
}

bool encodedate(int year, int month, int day, datetime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysinmonth(year, month)) return false;
    out = double(daysfromcivil(year, month, day) - originunix);
    return true;
}

bool encodetime(int hour, int minute, int second, int millisecond, datetime& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    out = double(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / double(msperday);
    return true;
}

bool encodedatetime(int year, int month, int day, int hour, int minute, int second, int millisecond, datetime& out) {
    datetime d, t;
    if (!encodedate(year, month, day, d) || !encodetime(hour, minute, second, millisecond, t)) return false;
    out = d >= 0 ? d + t : d - t;
    return true;
}

bool decodedate(datetime value, int& year, int& month, int& day) {
    year = month = day = 0;
    if (!inrange(value)) return false;
    int64_t y;
    civilfromdays(int64_t(std::trunc(value)) + originunix, y, month, day);
    year = int(y);
    return true;
}

void decodetime(datetime value, int& hour, int& minute, int& second, int& millisecond) {
    int64_t ms = std::isfinite(value) ? msofday(value) : 0;
    millisecond = int(ms % 1000);
    second = int(ms / 1000 % 60);
    minute = int(ms / 60000 % 60);
    hour = int(ms / 3600000);
}

bool decodedatetime(datetime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond) {
    decodetime(value, hour, minute, second, millisecond);
    return decodedate(value, year, month, day);
}

int dayofweek(datetime value) {
    int64_t day = std::isfinite(value) ? int64_t(std::trunc(value)) : 0;
    return int(((day + 6) % 7 + 7) % 7) + 1; // the origin was a Saturday
}

datetime dateof(datetime value) {
    return std::trunc(value);
}

datetime timeof(datetime value) {
    return std::fabs(value - std::trunc(value));
}

datetime fromtm(const struct tm& t, int millisecond) {
    int64_t day = daysfromcivil(int64_t(t.tm_year) + 1900, t.tm_mon + 1, t.tm_mday) - originunix;
    int sec = t.tm_sec > 59 ? 59 : t.tm_sec; // a leap second shows as :59
    int64_t ms = ((int64_t(t.tm_hour) * 60 + t.tm_min) * 60 + sec) * 1000 + millisecond;
    return combine(day, ms);
}

bool totm(datetime value, struct tm& t, int& millisecond) {
    int y, mo, d, h, mi, s;
    if (!decodedatetime(value, y, mo, d, h, mi, s, millisecond)) return false;
    t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_wday = dayofweek(value) - 1;
    t.tm_yday = int(daysfromcivil(y, mo, d) - daysfromcivil(y, 1, 1));
    t.tm_isdst = -1;
    return true;
}

filetime filetimefromtimespec(const struct timespec& ts) {
    return (int64_t(ts.tv_sec) + unixto1601) * 10000000LL + ts.tv_nsec / 100;
}

struct timespec timespecfromfiletime(filetime ft) {
    int64_t secs = ft / 10000000LL, rest = ft % 10000000LL;
    if (rest < 0) {
        rest += 10000000LL;
        --secs;
    }
    struct timespec ts {};
    ts.tv_sec = time_t(secs - unixto1601);
    ts.tv_nsec = long(rest * 100);
    return ts;
}

datetime filetimetolocal(filetime ft) {
    struct timespec ts = timespecfromfiletime(ft);
    thread_local zonememo<time_t, struct tm> memo;
    if (const struct tm* kept = memo.find(ts.tv_sec)) return fromtm(*kept, int(ts.tv_nsec / 1000000));
    struct tm t {};
    if (!localtime_r(&ts.tv_sec, &t)) return 0;
    memo.keep(ts.tv_sec, t);
    return fromtm(t, int(ts.tv_nsec / 1000000));
}

datetime filetimetoutc(filetime ft) {
    struct timespec ts = timespecfromfiletime(ft);
    int64_t day = int64_t(ts.tv_sec) / 86400, secs = int64_t(ts.tv_sec) % 86400;
    if (secs < 0) {
        secs += 86400;
        --day;
    }
    return combine(day - originunix, secs * 1000 + ts.tv_nsec / 1000000);
}

namespace {

bool convertlocal(datetime local, filetime& ft) {
    struct tm t {};
    int ms;
    if (!totm(local, t, ms)) return false;
    struct tm want = t;
    time_t secs = mktime(&t);
    if (secs == time_t(-1) && !(want.tm_year == 69 && want.tm_mon == 11 && want.tm_mday == 31)) return false;
    // A time that the clock skips (moving to summer time) comes back altered: it does not exist.
    if (t.tm_hour != want.tm_hour || t.tm_min != want.tm_min || t.tm_mday != want.tm_mday) return false;
    struct timespec ts {
        secs, long(ms) * 1000000L
    };
    ft = filetimefromtimespec(ts);
    return true;
}

} // namespace

bool localtofiletime(datetime local, filetime& ft) {
    struct converted {
        bool ok = false;
        filetime ft = 0;
    };
    thread_local zonememo<datetime, converted> memo;
    if (const converted* kept = memo.find(local)) {
        if (kept->ok) ft = kept->ft;
        return kept->ok;
    }
    const bool ok = convertlocal(local, ft);
    memo.keep(local, {ok, ok ? ft : 0});
    return ok;
}

bool datetimetodos(datetime value, uint32_t& dos) {
    int y, mo, d, h, mi, s, ms;
    if (!decodedatetime(value, y, mo, d, h, mi, s, ms) || y < 1980 || y > 2107) return false;
    uint32_t date = uint32_t((y - 1980) << 9 | mo << 5 | d);
    uint32_t time = uint32_t(h << 11 | mi << 5 | s / 2);
    dos = date << 16 | time;
    return true;
}

bool dostodatetime(uint32_t dos, datetime& value) {
    uint32_t date = dos >> 16, time = dos & 0xFFFF;
    return encodedatetime(int(date >> 9) + 1980, int(date >> 5 & 15), int(date & 31), int(time >> 11),
                          int(time >> 5 & 63), int(time & 31) * 2, 0, value);
}

} // namespace plat::sys
