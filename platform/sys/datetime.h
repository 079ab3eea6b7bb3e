// Date-times as the system counts them: a double holding whole days since 30 December 1899
// (0.0 is that midnight, 1 January 2000 is 36526) with the time of day as the fraction.
// Before the origin the whole part counts backwards and the fraction is still the time of day:
// -1.25 is 29 December 1899 06:00.
//
// File times are the designed form too: 100-nanosecond steps since 1 January 1601 UTC.
#pragma once

#include <cstdint>
#include <ctime>

namespace plat::sys {

using datetime = double;
using filetime = int64_t;

bool isleapyear(int year);
int daysinmonth(int year, int month); // 0 for a month outside 1..12

// Years 1 to 9999. False for an invalid date or time (30 February, hour 25, minute 60).
bool encodedate(int year, int month, int day, datetime& out);
bool encodetime(int hour, int minute, int second, int millisecond, datetime& out);
bool encodedatetime(int year, int month, int day, int hour, int minute, int second, int millisecond, datetime& out);
// Decoding of a value outside years 1..9999 answers false and zeroes.
bool decodedate(datetime value, int& year, int& month, int& day);
// The time of day to the millisecond (rounded; a value that rounds up to midnight gives 23:59:59.999).
void decodetime(datetime value, int& hour, int& minute, int& second, int& millisecond);
bool decodedatetime(datetime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond);
// 1 = Sunday ... 7 = Saturday.
int dayofweek(datetime value);
// The whole-day part and the time-of-day part, following the rule for values before the origin.
datetime dateof(datetime value);
datetime timeof(datetime value);

// Broken-down time (as from localtime_r or gmtime_r) with milliseconds, and back.
datetime fromtm(const struct tm& t, int millisecond);
bool totm(datetime value, struct tm& t, int& millisecond);

// File times and the file system's clock.
filetime filetimefromtimespec(const struct timespec& ts);
struct timespec timespecfromfiletime(filetime ft);
// A file time read as UTC, shown as a local date-time (to the millisecond).
datetime filetimetolocal(filetime ft);
datetime filetimetoutc(filetime ft);
// A local date-time to a file time (UTC); false when the local time does not exist.
bool localtofiletime(datetime local, filetime& ft);

// The DOS form: date in the high 16 bits (years from 1980, month, day), time in the low 16
// bits (hour, minute, seconds / 2). Years outside 1980..2107 answer false.
bool datetimetodos(datetime value, uint32_t& dos);
bool dostodatetime(uint32_t dos, datetime& value);
// A file time as local time in the DOS form and back to a date-time, so its seconds are even;
// the current local time when that fails.
datetime filetimetodosdatetime(filetime ft);

} // namespace plat::sys
