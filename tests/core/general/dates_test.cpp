/*
 * Checks the date service and the calendar functions beneath it: encoding, clock adjustment, UTC
 * offsets, packed counts, texts and file times. Dates are doubles that count days, with the time
 * of day as the fraction. Tests of the current time first inject a pair of clocks, local and UTC,
 * and the service derives its offset from the difference. Out-of-range input is mostly clamped,
 * while a date that does not exist is refused.
 */
#include "core/general/dates.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace tolvex;

namespace {

// Builds the expected dates from calendar fields; a date that cannot be encoded fails the calling
// test instead of passing as day zero.
double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    double dt = 0;
    EXPECT_TRUE(encodedatetime(y, mo, d, h, mi, s, ms, dt));
    return dt;
}

// A service of its own with an injected clock: local time a fixed offset from UTC.
class DatesTest : public frameworktest {
protected:
    // The offset is divided by the 1440 minutes of a day; an offset of 90 puts UTC an hour and a
    // half behind local time.
    void setclock(double local, int offsetminutes) {
        dates.setclock({[=] { return local; }, [=] { return local - offsetminutes / 1440.0; }});
    }
    tdates dates;
};

} // namespace

TEST(DateCalendar, EncodeDecodeRoundTrips) {
    EXPECT_DOUBLE_EQ(at(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(at(1970, 1, 1), 25569.0);
    const tdatefields f = decodedatetime(at(2012, 2, 6, 13, 5, 9, 7));
    EXPECT_EQ(f.year, 2012);
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.day, 6);
    EXPECT_EQ(f.hour, 13);
    EXPECT_EQ(f.minute, 5);
    EXPECT_EQ(f.second, 9);
    EXPECT_EQ(f.millisecond, 7);
    EXPECT_EQ(f.dayofweek, 2); // Monday
    // Starts at 1 so that the check below shows a refused date clearing the result.
    double dt = 1;
    EXPECT_FALSE(encodedatetime(2011, 2, 29, 0, 0, 0, 0, dt));
    EXPECT_EQ(dt, 0);
    EXPECT_TRUE(encodedatetime(2012, 2, 29, 0, 0, 0, 0, dt));
}

TEST_F(DatesTest, Hour12) {
    struct row {
        int in, out;
        const char* ampm;
    };
    // Hours are clamped to 0 to 23 before conversion: 30 becomes 23 and then 11 PM, -4 becomes 0
    // and then 12 AM. The hour is rewritten in place.
    const row rows[] = {{0, 12, "AM"}, {12, 12, "PM"}, {23, 11, "PM"}, {30, 11, "PM"}, {-4, 12, "AM"}, {9, 9, "AM"}};
    for (const auto& r : rows) {
        int hour = r.in;
        EXPECT_EQ(dates.hour12(hour, true), r.ampm) << r.in;
        EXPECT_EQ(hour, r.out) << r.in;
    }
}

TEST_F(DatesTest, NowModes) {
    setclock(at(2012, 4, 30, 23, 30), 0);
    EXPECT_DOUBLE_EQ(dates.now(0), at(2012, 4, 30, 23, 30));
    EXPECT_EQ(dates.now(2), 0);
    dates.setadjustment(1, 0, 0);
    EXPECT_DOUBLE_EQ(dates.now(1), at(2012, 5, 1, 0, 30));
    // An added hour has to carry through day, month and year: 23:30 on 31 December becomes 00:30
    // on 1 January.
    setclock(at(2012, 12, 31, 23, 30), 0);
    EXPECT_DOUBLE_EQ(dates.now(1), at(2013, 1, 1, 0, 30));
    setclock(at(2012, 5, 1, 0, 30), 0);
    dates.setadjustment(-1, 0, 0);
    EXPECT_DOUBLE_EQ(dates.now(1), at(2012, 4, 30, 23, 30));
    dates.setadjustment(-99, 90, -90); // clamped to -23 h, 59 min, -59 s
    // From 00:30 on 1 May, 23 hours back is 01:30 the day before, 59 minutes on is 02:29, and 59
    // seconds back is 02:28:01.
    EXPECT_DOUBLE_EQ(dates.now(1), at(2012, 4, 30, 2, 28, 1));
}

TEST_F(DatesTest, UtcOffsetAndToutc) {
    struct row {
        int offset, hours, minutes, sign;
    };
    // Hours and minutes come back without a sign, which is given separately: -300 minutes reads as
    // 5, 0 and -1.
    const row rows[] = {{90, 1, 30, 1}, {-300, 5, 0, -1}, {0, 0, 0, 0}};
    for (const auto& r : rows) {
        setclock(at(2012, 2, 6, 12), r.offset);
        // None of these start values is an expected result, so an output left unwritten is
        // noticed.
        int h = -1, m = -1, s = -2;
        dates.utcoffset(h, m, s);
        EXPECT_EQ(h, r.hours);
        EXPECT_EQ(m, r.minutes);
        EXPECT_EQ(s, r.sign);
    }
    setclock(at(2012, 2, 6, 12), 90);
    // 15:00 less the 90 minutes is 13:30. The tolerance of 1e-9 days is below a tenth of a
    // millisecond and absorbs rounding in the offset.
    EXPECT_NEAR(dates.toutc(at(2012, 2, 6, 15)), at(2012, 2, 6, 13, 30), 1e-9);
}

TEST_F(DatesTest, HttpDates) {
    EXPECT_EQ(dates.httpdate(false, at(2012, 2, 6, 13, 5, 9)), "Mon, 06 Feb 2012 13:05:09 GMT");
    EXPECT_EQ(dates.httpdate(true, at(2012, 2, 5, 13, 5, 9)), "Sun, 05 Feb 2012 13:05:09 GMT");
    // 14:35:09 local less 90 minutes gives 13:05:09 GMT, and the 400 ms are dropped.
    setclock(at(2012, 2, 6, 14, 35, 9, 400), 90);
    EXPECT_EQ(dates.httpdatenow(), "Mon, 06 Feb 2012 13:05:09 GMT");
    // Texts are kept for the seconds asked last: each new second, and one asked again after
    // others, still reads right.
    const struct {
        double at;
        const char* text;
    } rows[] = {
        {at(2012, 2, 6, 13, 5, 9, 999), "Mon, 06 Feb 2012 13:05:09 GMT"},
        {at(2012, 2, 6, 13, 5, 10), "Mon, 06 Feb 2012 13:05:10 GMT"},
        {at(2013, 2, 6, 13, 5, 10), "Wed, 06 Feb 2013 13:05:10 GMT"},
        {at(2012, 3, 6, 13, 5, 10), "Tue, 06 Mar 2012 13:05:10 GMT"},
        {at(2012, 2, 6, 13, 5, 9), "Mon, 06 Feb 2012 13:05:09 GMT"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(dates.httpdate(false, row.at), row.text);
}

TEST_F(DatesTest, PackedCounts) {
    ttimestamp r{2012, 2, 6, 13, 5, 9, 7, 0};
    const int64_t count = dates.packstamp(r);
    // Day and month enter as whole numbers times their unit, not as days elapsed, so each field
    // can be divided out again.
    EXPECT_EQ(count, 7 * 10'000LL + 9 * timeunits::second + 5 * timeunits::minute + 13 * timeunits::hour +
                         6 * timeunits::day + 2 * timeunits::month + 2012 * timeunits::year);
    EXPECT_EQ(tdates::unpackstamp(count), r);

    ttimestamp wild{30000, 40, 99, 99, 99, 99, 5000, 0};
    const int64_t clamped = tdates::packstamp(wild);
    // Packing clamps the caller's own record too, so it matches what the count unpacks to.
    EXPECT_EQ(wild, (ttimestamp{25000, 12, 31, 23, 59, 59, 999, 0}));
    EXPECT_EQ(tdates::unpackstamp(clamped), wild);

    ttimestamp negative{-5, 1, 2, 3, 4, 5, 6, 0}, positive{5, 1, 2, 3, 4, 5, 6, 0};
    // A negative year turns the sign of the whole count, not just of its year part; unpacking
    // gives the sign back to the year.
    EXPECT_EQ(tdates::stamptocount(negative), -tdates::stamptocount(positive));
    EXPECT_EQ(tdates::unpackstamp(tdates::stamptocount(negative)).year, -5);

    // 30 February can be packed as fields but is no calendar date, so conversion gives 0.
    EXPECT_EQ(tdates::counttodate(tdates::stamptocount({2011, 2, 30, 0, 0, 0, 0, 0})), 0);
    const double dt = at(2012, 2, 6, 13, 5, 9, 7);
    EXPECT_DOUBLE_EQ(tdates::counttodate(tdates::datetocount(dt)), dt);
    // A time of day alone is the real time since midnight.
    EXPECT_EQ(tdates::stamptocount({0, 0, 0, 1, 0, 0, 0, 0}), 3'600'000LL * 10'000);
}

TEST_F(DatesTest, DurationTexts) {
    const int64_t ms = 10'000;
    const int64_t all = (86'400'000 + 3'600'000 + 60'000 + 1000 + 1) * ms;
    EXPECT_EQ(dates.durationtext(true, true, " ", all), "1dy 01h 01m 01s 001ms");
    // Milliseconds are cut off, not rounded: 59,999 ms stays at 59s.
    EXPECT_EQ(dates.durationtext(false, false, " ", 59'999 * ms), "59s");
    EXPECT_EQ(dates.durationtextms(false, " ", 59'999 * ms), "59s 999ms");
    EXPECT_EQ(dates.durationtext(false, false, " ", 0), "00s");
    // A negative duration reads as zero, and the smallest unit is still written.
    EXPECT_EQ(dates.durationtextms(false, " ", -5), "000ms");
    // Once a larger unit is shown, the smaller ones follow even when they are zero.
    EXPECT_EQ(dates.durationtext(false, false, ":", 3'600'000 * ms), "01h:00m:00s");
    EXPECT_EQ(dates.durationtextms(false, "", 1'000 * ms), "01s000ms");
}

TEST_F(DatesTest, DateAndTimeTexts) {
    const double dt = at(2012, 1, 5, 13, 5, 9, 42);
    EXPECT_EQ(dates.datetimetext(true, true, false, dt), "05-JAN-2012, 01:05:09 PM");
    EXPECT_EQ(dates.datetimeshort(false, dt), "05-JAN-2012, 01:05 PM");
    EXPECT_EQ(dates.timetext("", "", true, true, false, dt), "01:05:09:042 PM");
    EXPECT_EQ(dates.timetext(".", "-", false, false, false, at(2012, 1, 5, 0, 7)), "12.07-AM");
    // Minute 75 is clamped to 59, and seconds of -1 leave the seconds out.
    EXPECT_EQ(dates.timetext12(0, 75, false, ":", ":", " ", -1), "12:59 AM");
    EXPECT_EQ(dates.timetext12(15, 4, true, "h", "m", "", 3), "03h04m03PM");
    EXPECT_EQ(dates.datetext("", false, 0, 0, dt), "05 January 2012");
    EXPECT_EQ(dates.datetext("/", true, 1, 1, dt), "2012/Jan/05");
    EXPECT_EQ(dates.datetext("/", true, 2, 1, dt), "");
    EXPECT_EQ(dates.datetextorder(false, 1, dt), "2012-JAN-05");
    // Numbers past either end take the nearest name: month 13 is December, month 0 January, day 9
    // Saturday.
    EXPECT_EQ(dates.monthname(13, false), "December");
    EXPECT_EQ(dates.shortmonthname(0, true), "Jan");
    EXPECT_EQ(dates.shortdayname(9, false), "Sat");
    EXPECT_EQ(dates.filestampof(at(2012, 2, 1, 13, 5, 9, 7)), "2012y-02m-01d_13h-05m-09s-007ms");
}

TEST_F(DatesTest, StampsOfNow) {
    setclock(at(2012, 2, 1, 13, 5, 9, 7), 0);
    EXPECT_EQ(dates.filestamp(), "2012y-02m-01d_13h-05m-09s-007ms");
    EXPECT_EQ(dates.filestampwide(), "2012y-02m-01d____13h-05m-09s__007ms");
    EXPECT_EQ(dates.datestamp(false), "y2012-m02-d01");
    EXPECT_EQ(dates.datestampbracketed(), "-[y2012-m02-d01]");
}

TEST_F(DatesTest, FileTimesBecomeLocalDosTimes) {
    const char* saved = std::getenv("TZ");
    // Copied at once, because changing the variable may invalidate the pointer from getenv.
    const std::string keep = saved ? saved : "";
    setenv("TZ", "XYZ-1", 1); // one hour east of UTC, no daylight saving
    tzset();
    // 2012-02-06 13:05:09.5 UTC in 100 ns steps since 1601 (109,205 days before the origin).
    const int64_t days = static_cast<int64_t>(at(2012, 2, 6)) + 109205;
    const int64_t ms = days * 86'400'000LL + ((13 * 60 + 5) * 60 + 9) * 1000LL + 500;
    // One hour east makes 14:05:09.5; DOS times count in steps of two seconds, so it falls to
    // 14:05:08.
    EXPECT_DOUBLE_EQ(dates.filetimetodate(ms * 10'000), at(2012, 2, 6, 14, 5, 8));
    setclock(at(2012, 2, 6, 12), 60);
    EXPECT_DOUBLE_EQ(dates.filedate(nullptr), at(2012, 2, 6, 12));
    if (saved)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library must read the restored zone again, or later tests would run an hour off.
    tzset();
}

TEST(TimeOffset, PacksSignedBytesAndClampsBothWays) {
    struct offsetcase {
        int hours, minutes, seconds;
        int32_t packed;
    };
    // Hours take the lowest byte, minutes the next, seconds the third, each in two's complement. 5
    // h 30 min is 5 + 30 * 256 = 7685; -5 h -30 min is 251 + 226 * 256 = 58107.
    const offsetcase cases[] = {
        {5, 30, 0, 7685}, {-5, -30, 0, 58107}, {0, 0, -1, 16711680},     {-1, 0, 0, 255},
        {1, 0, 0, 1},     {0, 0, 0, 0},        {23, 59, 59, 0x003B3B17}, {-23, -59, -59, 0x00C5C5E9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        EXPECT_EQ(packtimeoffset(c.hours, c.minutes, c.seconds), c.packed);
        int h = 99, m = 99, s = 99;
        unpacktimeoffset(c.packed, h, m, s);
        EXPECT_EQ(h, c.hours);
        EXPECT_EQ(m, c.minutes);
        EXPECT_EQ(s, c.seconds);
    }
    // Out of range: 100 h packs as 23; a stored byte of 100 reads as 23; the top byte is ignored.
    EXPECT_EQ(packtimeoffset(100, -100, 60), packtimeoffset(23, -59, 59));
    int h = 0, m = 0, s = 0;
    unpacktimeoffset(static_cast<int32_t>(0x7F000064), h, m, s);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);
}
