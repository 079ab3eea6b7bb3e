// Date and time texts, file-time conversions, the offset of local time from UTC and packed
// time counts. Date-times are days since 30 December 1899 (the fraction is the time of day);
// durations and counts are fixed-point milliseconds (ms x 10,000).
#pragma once

#include "core/services/rootobject.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace plat::sys {
class file;
}

namespace tolvex {

// A time stamp (12 bytes when stored: year, month, day, hour, minute, second, millisecond, spare).
struct ttimestamp {
    int32_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint16_t millisecond = 0;
    uint8_t spare = 0;
    bool operator==(const ttimestamp&) const = default;
};

// The units of the packed count: months of 32 days and years of 13 months, so that counts with
// a date sort but do not measure.
namespace timeunits {
constexpr int64_t millisecond = 10'000;
constexpr int64_t second = 10'000'000;
constexpr int64_t minute = 600'000'000;
constexpr int64_t hour = 36'000'000'000;
constexpr int64_t day = 864'000'000'000;
constexpr int64_t month = 27'648'000'000'000;
constexpr int64_t year = 359'424'000'000'000;
} // namespace timeunits

// The process-wide date service (getdates).
class tdates : public trootobject {
public:
    tdates();

    // Where now comes from: the computer's local and universal date-times (tests inject them).
    struct tclock {
        std::function<double()> localnow;
        std::function<double()> utcnow;
    };
    void setclock(tclock clock); // an empty function restores the computer's clock
    // The program's own adjustment of the time, clamped to -23..23 h and -59..59 min and s.
    void setadjustment(int hours, int minutes, int seconds);

    // Mode 0 local time, 1 local time moved by the adjustment (calendar arithmetic), else 0.
    double now(int mode);
    double toutc(double localdatetime);
    void utcoffset(int& hours, int& minutes, int& sign);

    static void clampstamp(ttimestamp& record);
    static int64_t packstamp(ttimestamp& record);
    static int64_t stamptocount(ttimestamp record);
    static ttimestamp unpackstamp(int64_t count);
    static int64_t datetocount(double datetime);
    static double counttodate(int64_t count); // 0 when the date does not exist

    // hour is clamped to 0..23 and turned to 1..12; answers "AM" or "PM".
    std::string hour12(int& hour, bool names);
    std::string timetext12(int hour, int minute, bool names, const std::string& minutesep, const std::string& secondsep,
                           const std::string& ampmsep, int seconds);
    std::string timetext(const std::string& minutesep, const std::string& ampmsep, bool milliseconds, bool seconds,
                         bool names, double datetime);
    std::string timetextupper(bool names, bool seconds, bool milliseconds, double datetime);
    std::string datetext(const std::string& separator, bool names, int order, int namekind, double date);
    std::string datetextorder(bool names, int order, double date);
    std::string datetextupper(bool names, double date);
    std::string datetimetext(bool names, bool seconds, bool milliseconds, double datetime);
    std::string datetimeshort(bool names, double datetime);
    std::string monthname(int month, bool names);
    std::string shortmonthname(int month, bool names);
    std::string shortdayname(int day, bool names); // 1 = Sunday
    // Needs no names of the service: callers need no instance.
    static std::string durationtext(bool names, bool milliseconds, const std::string& separator, int64_t duration);
    static std::string durationtextms(bool names, const std::string& separator, int64_t duration);
    std::string filestamp();
    std::string filestampof(double datetime);
    std::string filestampwide();
    std::string datestamp(bool brackets);
    std::string datestampbracketed();
    std::string httpdate(bool names, double utcdatetime);
    std::string httpdatewith(bool names);
    std::string httpdatenow();

    // A UTC file time (100 ns units since 1601) as a local date-time in the DOS form (even
    // seconds); the current local time when it cannot be converted.
    double filetimetodate(int64_t filetime);
    // The same for the last-write time of an open file; the current time without one.
    double filedate(const plat::sys::file* file);

    void loadnames();

private:
    double localnow();
    double utcnow();

    tclock clock_;
    int adjusthours_ = 0, adjustminutes_ = 0, adjustseconds_ = 0;
    bool namesloaded_ = false;
    std::array<std::string, 12> months_, shortmonths_;
    std::array<std::string, 7> days_, shortdays_;
    std::string bc_, am_, pm_, gmt_;
};

tdates* getdates();

// The program's time offset as one integer setting keeps it: hours, minutes and seconds as
// signed bytes from the lowest up, the top byte 0 (+5 h 30 min is 7,685; -1 h is 255).
// Packing and unpacking both clamp each field to -23..23, -59..59 and -59..59.
int32_t packtimeoffset(int hours, int minutes, int seconds);
void unpacktimeoffset(int32_t packed, int& hours, int& minutes, int& seconds);

// Calendar helpers over date-times.
struct tdatefields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayofweek = 0; // 1 = Sunday
};
tdatefields decodedatetime(double datetime);
// False (and 0) when the date does not exist.
bool encodedatetime(int year, int month, int day, int hour, int minute, int second, int millisecond, double& datetime);

} // namespace tolvex
