/*
 * Converts date-times, held as a double counting days, into fields, packed counts, shifted times
 * and texts. The text functions split the value with decodedatetime and join padded numbers with
 * names, which the names flag picks from the fixed English tables or from the copies that
 * loadnames fetched through captiontext. The current time comes through localnow and utcnow, which
 * prefer the clock given to setclock, so what is built on them follows that clock. The stored
 * adjustment takes effect only in now(1).
 */
#include "core/general/dates.h"

#include "core/general/datetimeminutes.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/services/getters.h"
#include "platform/sys/datetime.h"
#include "platform/sys/files.h"
#include "platform/sys/time.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

constexpr int64_t msperday = 86'400'000;

constexpr const char* englishmonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
constexpr const char* englishshortmonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Day 1 is Sunday; shortdayname takes one off to get the index.
constexpr const char* englishdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* englishshortdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A date-time as milliseconds on a straight line (before 1899 too), for calendar arithmetic.
int64_t linearms(double datetime) {
    // Values that aren't finite or lie more than 3 million days out count as day 0, which keeps
    // the conversion to int64_t within range.
    if (!std::isfinite(datetime) || std::fabs(datetime) > 3e6) datetime = 0;
    const double day = plat::sys::dateof(datetime);
    // Rounding may bring the time up to a full 86,400,000 ms; the cap keeps it inside the same
    // day.
    const int64_t ms = std::min<int64_t>(std::llround(plat::sys::timeof(datetime) * msperday), msperday - 1);
    return static_cast<int64_t>(day) * msperday + ms;
}

double fromlinearms(int64_t linear) {
    // Rounds down for negative values too, so that the time within the day is never negative:
    // -21,600,000 ms gives day -1 and a remainder of 64,800,000 ms, which is 0.75 of a day.
    const int64_t days = linear >= 0 ? linear / msperday : -((-linear + msperday - 1) / msperday);
    const double t = static_cast<double>(linear - days * msperday) / msperday;
    // Before day 0 the fraction points away from zero while the time still runs forwards, so day
    // -1 with 0.75 is written as -1.75 and not as -0.25.
    return days < 0 ? static_cast<double>(days) - t : static_cast<double>(days) + t;
}

std::string two(int v) {
    return zeropad(v, 2);
}
std::string three(int v) {
    return zeropad(v, 3);
}
std::string four(int v) {
    return zeropad(v, 4);
}

} // namespace

tdatefields decodedatetime(double datetime) {
    tdatefields f;
    // The weekday is asked for only after a successful split; otherwise it keeps its default from
    // tdatefields.
    if (plat::sys::decodedatetime(datetime, f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond))
        f.dayofweek = plat::sys::dayofweek(datetime);
    return f;
}

bool encodedatetime(int year, int month, int day, int hour, int minute, int second, int millisecond, double& datetime) {
    datetime = 0;
    if (plat::sys::encodedatetime(year, month, day, hour, minute, second, millisecond, datetime)) return true;
    // Clears whatever the failed call may have left, so that a false answer comes with 0.
    datetime = 0;
    return false;
}

tdates::tdates() {
    loadnames();
}

void tdates::setclock(tclock clock) {
    clock_ = std::move(clock);
}

int32_t packtimeoffset(int hours, int minutes, int seconds) {
    const auto field = [](int value, int bound, int shift) {
        // Each part becomes one signed byte, hours lowest. Going through uint8_t stops a negative
        // value from spreading its sign bits into the bytes above: -1 hour and 30 minutes pack to
        // 0x1EFF.
        return static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int8_t>(std::clamp(value, -bound, bound))))
               << shift;
    };
    return static_cast<int32_t>(field(hours, 23, 0) | field(minutes, 59, 8) | field(seconds, 59, 16));
}

void unpacktimeoffset(int32_t packed, int& hours, int& minutes, int& seconds) {
    const auto field = [packed](int shift, int bound) {
        // Reading the byte as int8_t brings the sign back, so 0xFF is -1 again. The clamp matters
        // for values that packtimeoffset didn't make, whose bytes can hold -128 to 127.
        const int value = static_cast<int8_t>(static_cast<uint8_t>((static_cast<uint32_t>(packed) >> shift) & 0xFF));
        return std::clamp(value, -bound, bound);
    };
    hours = field(0, 23);
    minutes = field(8, 59);
    seconds = field(16, 59);
}

void tdates::setadjustment(int hours, int minutes, int seconds) {
    adjusthours_ = std::clamp(hours, -23, 23);
    adjustminutes_ = std::clamp(minutes, -59, 59);
    adjustseconds_ = std::clamp(seconds, -59, 59);
}

double tdates::localnow() {
    // Each of the two clock functions may be empty on its own; the platform's time then takes its
    // place.
    return clock_.localnow ? clock_.localnow() : plat::sys::localnow();
}
double tdates::utcnow() {
    return clock_.utcnow ? clock_.utcnow() : plat::sys::utcnow();
}

double tdates::now(int mode) {
    if (mode == 0) return localnow();
    if (mode != 1) return 0;
    const double local = localnow();
    // The parts carry their signs separately: -1 hour and 30 minutes add up to -1,800,000 ms.
    const int64_t shift = adjusthours_ * 3'600'000LL + adjustminutes_ * 60'000LL + adjustseconds_ * 1000LL;
    // Without a shift the time goes back as it was read, not rounded to milliseconds.
    if (shift == 0) return local;
    // The sum is made in linear milliseconds because adding a fraction to a double before day 0
    // would move its time of day backwards.
    return fromlinearms(linearms(local) + shift);
}

// Uses the offset that holds now, whatever date is passed: a summer date converted in winter gets
// the winter offset.
double tdates::toutc(double localdatetime) {
    if (!clock_.localnow && !clock_.utcnow) {
        double local = 0, utc = 0;
        // One call delivers both times; with two readings the moment between them would slip into
        // the offset.
        plat::sys::localandutcnow(local, utc);
        return localdatetime - (local - utc);
    }
    return localdatetime - (localnow() - utcnow());
}

void tdates::utcoffset(int& hours, int& minutes, int& sign) {
    int difference = datetimeminutes(localnow()) - datetimeminutes(utcnow());
    // The sign has to be taken before abs removes it: a difference of -330 minutes gives sign -1,
    // hours 5 and minutes 30.
    sign = difference < 0 ? -1 : (difference == 0 ? 0 : 1);
    difference = std::abs(difference);
    hours = difference / 60;
    minutes = difference % 60;
}

// Cuts each field to its highest value. A month or day of 0 passes; counttodate is where it is
// raised to 1.
void tdates::clampstamp(ttimestamp& r) {
    r.year = std::clamp(r.year, -25000, 25000);
    r.month = std::min<uint8_t>(r.month, 12);
    r.day = std::min<uint8_t>(r.day, 31);
    r.hour = std::min<uint8_t>(r.hour, 23);
    r.minute = std::min<uint8_t>(r.minute, 59);
    r.second = std::min<uint8_t>(r.second, 59);
    r.millisecond = std::min<uint16_t>(r.millisecond, 999);
}

// Changes the record it is given, which ends up clamped and with a positive year. stamptocount
// therefore takes its record by value.
int64_t tdates::packstamp(ttimestamp& r) {
    const bool negative = r.year < 0;
    // The sign of the year stands for the whole stamp: the fields are added up as positive numbers
    // and the sum is negated at the end. INT32_MIN has no positive counterpart, so it becomes
    // INT32_MAX, which clampstamp then cuts to 25000.
    if (negative) r.year = r.year == INT32_MIN ? INT32_MAX : -r.year;
    clampstamp(r);
    using namespace timeunits;
    // Month and day go in as written, without taking off one, and unpackstamp divides them out
    // again in the same way.
    const int64_t count = r.millisecond * millisecond + r.second * second + r.minute * minute + r.hour * hour +
                          r.day * day + r.month * month + r.year * year;
    return negative ? -count : count;
}

int64_t tdates::stamptocount(ttimestamp record) {
    return packstamp(record);
}

ttimestamp tdates::unpackstamp(int64_t count) {
    using namespace timeunits;
    ttimestamp r;
    const bool negative = count < 0;
    // Negated as unsigned because the smallest int64_t has no positive counterpart.
    uint64_t rest = negative ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
    // Takes one unit out of rest and leaves the remainder for the next, so the calls must run from
    // the largest unit to the smallest. What exceeds high is dropped and not handed down to the
    // smaller units.
    auto take = [&](int64_t unit, uint64_t high) {
        const uint64_t q = rest / static_cast<uint64_t>(unit);
        rest %= static_cast<uint64_t>(unit);
        return std::min(q, high);
    };
    r.year = static_cast<int32_t>(take(year, 25000));
    r.month = static_cast<uint8_t>(take(month, 12));
    r.day = static_cast<uint8_t>(take(day, 31));
    r.hour = static_cast<uint8_t>(take(hour, 23));
    r.minute = static_cast<uint8_t>(take(minute, 59));
    r.second = static_cast<uint8_t>(take(second, 59));
    r.millisecond = static_cast<uint16_t>(take(millisecond, 999));
    if (negative) r.year = -r.year;
    return r;
}

int64_t tdates::datetocount(double datetime) {
    const tdatefields f = decodedatetime(datetime);
    ttimestamp r;
    r.year = f.year;
    r.month = static_cast<uint8_t>(f.month);
    r.day = static_cast<uint8_t>(f.day);
    r.hour = static_cast<uint8_t>(f.hour);
    r.minute = static_cast<uint8_t>(f.minute);
    r.second = static_cast<uint8_t>(f.second);
    r.millisecond = static_cast<uint16_t>(f.millisecond);
    return packstamp(r);
}

double tdates::counttodate(int64_t count) {
    const ttimestamp r = unpackstamp(count);
    double datetime = 0;
    // The count may hold a month or day of 0 or a year outside 1900 to 9999, so these are moved to
    // the nearest allowed value. The answer needs no check, as encodedatetime leaves 0 in datetime
    // when it fails.
    encodedatetime(std::clamp(r.year, 1900, 9999), std::clamp<int>(r.month, 1, 12), std::clamp<int>(r.day, 1, 31),
                   r.hour, r.minute, r.second, r.millisecond, datetime);
    return datetime;
}

void tdates::loadnames() {
    // The names are fetched once per object, by the constructor; later calls change nothing.
    if (namesloaded_) return;
    for (int i = 0; i < 12; ++i) {
        months_[i] = captiontext(englishmonths[i]);
        shortmonths_[i] = captiontext(englishshortmonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        days_[i] = captiontext(englishdays[i]);
        shortdays_[i] = captiontext(englishshortdays[i]);
    }
    bc_ = uppercase(escapemarkup("BC"));
    am_ = uppercase(escapemarkup("AM"));
    pm_ = uppercase(escapemarkup("PM"));
    gmt_ = uppercase(escapemarkup("GMT"));
    namesloaded_ = true;
}

std::string tdates::hour12(int& hour, bool names) {
    hour = std::clamp(hour, 0, 23);
    // Decided before the hour is changed to the 12-hour scale: 0 becomes 12 AM, 12 stays 12 PM and
    // 15 becomes 3 PM.
    const bool pm = hour >= 12;
    if (hour == 0)
        hour = 12;
    else if (hour > 12)
        hour -= 12;
    if (names) return pm ? pm_ : am_;
    return pm ? "PM" : "AM";
}

std::string tdates::timetext12(int hour, int minute, bool names, const std::string& minutesep,
                               const std::string& secondsep, const std::string& ampmsep, int seconds) {
    // Must come before the text is built, because hour12 also changes hour to the value printed
    // next.
    const std::string ampm = hour12(hour, names);
    std::string out = two(hour) + minutesep + two(std::clamp(minute, 0, 59));
    // A negative seconds leaves the part out, together with its separator.
    if (seconds >= 0) out += secondsep + two(std::clamp(seconds, 0, 59));
    return out + ampmsep + ampm;
}

std::string tdates::timetext(const std::string& minutesep, const std::string& ampmsep, bool milliseconds, bool seconds,
                             bool names, double datetime) {
    const std::string sep = minutesep.empty() ? ":" : minutesep;
    // Empty separators are replaced here, while timetext12 uses its own as they are given.
    const std::string ampmgap = ampmsep.empty() ? " " : ampmsep;
    const tdatefields f = decodedatetime(datetime);
    int hour = f.hour;
    const std::string ampm = hour12(hour, names);
    std::string out = two(hour) + sep + two(f.minute);
    if (seconds) out += sep + two(f.second);
    if (milliseconds) out += sep + three(f.millisecond);
    return out + ampmgap + ampm;
}

std::string tdates::timetextupper(bool names, bool seconds, bool milliseconds, double datetime) {
    return uppercase(timetext(":", " ", milliseconds, seconds, names, datetime));
}

std::string tdates::datetext(const std::string& separator, bool names, int order, int namekind, double date) {
    // An unknown order or namekind gives an empty text and not some default form.
    if ((order != 0 && order != 1) || (namekind != 0 && namekind != 1)) return {};
    const std::string sep = separator.empty() ? " " : separator;
    const tdatefields f = decodedatetime(date);
    const std::string month = namekind == 0 ? monthname(f.month, names) : shortmonthname(f.month, names);
    if (order == 0) return two(f.day) + sep + month + sep + four(f.year);
    return four(f.year) + sep + month + sep + two(f.day);
}

std::string tdates::datetextorder(bool names, int order, double date) {
    // With English names, day 5 of month 3 in 2024 reads 05-MAR-2024 in order 0 and 2024-MAR-05 in
    // order 1.
    return uppercase(datetext("-", names, order, 1, date));
}

std::string tdates::datetextupper(bool names, double date) {
    return datetextorder(names, 0, date);
}

std::string tdates::datetimetext(bool names, bool seconds, bool milliseconds, double datetime) {
    return datetextupper(names, datetime) + ", " + timetextupper(names, seconds, milliseconds, datetime);
}

std::string tdates::datetimeshort(bool names, double datetime) {
    return datetimetext(names, false, false, datetime);
}

std::string tdates::monthname(int month, bool names) {
    // Keeps the index inside the table: month 0 reads as January and 13 as December.
    const int i = std::clamp(month, 1, 12) - 1;
    return names ? months_[i] : englishmonths[i];
}

std::string tdates::shortmonthname(int month, bool names) {
    const int i = std::clamp(month, 1, 12) - 1;
    return names ? shortmonths_[i] : englishshortmonths[i];
}

std::string tdates::shortdayname(int day, bool names) {
    const int i = std::clamp(day, 1, 7) - 1;
    return names ? shortdays_[i] : englishshortdays[i];
}

// The unit words are the same in the framework's label copies.
std::string tdates::durationtext(bool, bool milliseconds, const std::string& separator, int64_t duration) {
    // Negative durations count as 0, and what is left below a millisecond is dropped.
    int64_t ms = std::max<int64_t>(duration, 0) / timeunits::millisecond;
    const int64_t days = ms / msperday;
    ms %= msperday;
    const int64_t hours = ms / 3'600'000;
    ms %= 3'600'000;
    const int64_t minutes = ms / 60'000;
    ms %= 60'000;
    const int64_t seconds = ms / 1000;
    ms %= 1000;
    std::string out;
    // Once a unit is written, the smaller ones down to seconds follow even when they are 0: an
    // hour gives 01h, 00m and 00s, but five seconds give just 05s.
    bool written = false;
    auto part = [&](bool show, const std::string& text) {
        if (!show) return;
        if (!out.empty()) out += separator;
        out += text;
        written = true;
    };
    part(days >= 1, std::to_string(days) + "dy");
    part(hours >= 1 || written, two(static_cast<int>(hours)) + "h");
    part(minutes >= 1 || written, two(static_cast<int>(minutes)) + "m");
    // Seconds are forced when milliseconds are off, so that a duration of 0 still gives 00s and
    // not an empty text.
    part(seconds >= 1 || written || !milliseconds, two(static_cast<int>(seconds)) + "s");
    part(milliseconds, three(static_cast<int>(ms)) + "ms");
    return out;
}

std::string tdates::durationtextms(bool names, const std::string& separator, int64_t duration) {
    return durationtext(names, true, separator, duration);
}

std::string tdates::filestamp() {
    return filestampof(now(0));
}

std::string tdates::filestampof(double datetime) {
    const tdatefields f = decodedatetime(datetime);
    // Contains no colon, which a Windows file name can't hold. The units run from largest to
    // smallest with padded numbers, so stamps with four-digit years sort by time as plain text.
    return four(f.year) + "y-" + two(f.month) + "m-" + two(f.day) + "d_" + two(f.hour) + "h-" + two(f.minute) + "m-" +
           two(f.second) + "s-" + three(f.millisecond) + "ms";
}

std::string tdates::filestampwide() {
    const tdatefields f = decodedatetime(now(0));
    return four(f.year) + "y-" + two(f.month) + "m-" + two(f.day) + "d____" + two(f.hour) + "h-" + two(f.minute) +
           "m-" + two(f.second) + "s__" + three(f.millisecond) + "ms";
}

std::string tdates::datestamp(bool brackets) {
    // Mode 0 is the time without the stored adjustment, so setadjustment doesn't move the stamp.
    const tdatefields f = decodedatetime(now(0));
    const std::string stamp = "y" + four(f.year) + "-m" + two(f.month) + "-d" + two(f.day);
    return brackets ? "-[" + stamp + "]" : stamp;
}

std::string tdates::datestampbracketed() {
    return datestamp(true);
}

std::string tdates::httpdate(bool names, double utcdatetime) {
    const tdatefields f = decodedatetime(utcdatetime);
    // Without names the text depends on the second alone: servers ask for the same few
    // seconds (now, a file's date) many times a second.
    struct remembered {
        tdatefields fields;
        std::string text;
    };
    // Kept per thread, so no lock is needed. The two entries are overwritten in turn, which lets
    // two alternating dates both stay remembered.
    thread_local remembered last[2];
    thread_local int next = 0;
    const auto same = [&f](const tdatefields& g) {
        // Milliseconds are left out because the text doesn't show them; comparing them would make
        // nearly every lookup miss.
        return g.second == f.second && g.minute == f.minute && g.hour == f.hour && g.day == f.day &&
               g.month == f.month && g.year == f.year && g.dayofweek == f.dayofweek;
    };
    // An empty text marks an entry not filled yet. Texts with names are neither looked up nor
    // stored, since the entries are shared by the thread's tdates objects while the loaded names
    // belong to one object.
    if (!names)
        for (const remembered& r : last)
            if (!r.text.empty() && same(r.fields)) return r.text;
    std::string text = shortdayname(f.dayofweek, names) + ", " + two(f.day) + " " + shortmonthname(f.month, names) + " " +
           four(f.year) + " " + two(f.hour) + ":" + two(f.minute) + ":" + two(f.second) + " " +
           (names ? gmt_ : std::string("GMT"));
    if (!names) {
        last[next] = {f, text};
        next = 1 - next;
    }
    return text;
}

std::string tdates::httpdatewith(bool names) {
    // Starts from local time and converts it with toutc, where httpdatenow reads UTC directly.
    return httpdate(names, toutc(now(0)));
}
std::string tdates::httpdatenow() {
    return httpdate(false, utcnow());
}

double tdates::filetimetodate(int64_t filetime) {
    return plat::sys::filetimetodosdatetime(filetime);
}

double tdates::filedate(const plat::sys::file* file) {
    // No file, a closed one or a write time of 0 gives the current local time, so the caller gets
    // a usable date in each of these cases.
    if (file == nullptr || !file->isopen()) return now(0);
    const plat::sys::filetime written = file->lastwrite();
    return written == 0 ? now(0) : filetimetodate(written);
}

tdates* getdates() {
    return getservice<tdates>(&datesslot);
}

} // namespace tolvex
