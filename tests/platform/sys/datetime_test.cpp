/*
 * Checks the conversions between a day-count datetime and calendar fields, DOS stamps and file
 * times, and the refusal to set the clock to bad or unpermitted times. The plain tests encode a
 * value, compare it with a known number, then decode it again, so an error in one direction cannot
 * hide in the other. The tests that depend on the time zone run on a fixture that changes TZ for
 * the whole process and puts it back afterwards. The test of a refused clock setting runs in a
 * forked child and hands its result back through the exit status.
 */
#include "platform/sys/datetime.h"
#include "platform/sys/errors.h"
#include "platform/sys/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace plat::sys;

// One calendar date with its day number, counted from 30 December 1899 as 0, and its weekday.
struct knowndate {
    int y, m, d;
    double value;
    int dayofweek; // 1 = Sunday
};

TEST(datetime, knownDatesBothWays) {
    // The rows include both ends of the range, year 1 and year 9999, the day on either side of the
    // origin, and a leap day.
    const knowndate table[] = {
        {1899, 12, 30, 0, 7},    {1899, 12, 31, 1, 1},   {1900, 1, 1, 2, 2},         {2000, 1, 1, 36526, 7},
        {1970, 1, 1, 25569, 5},  {2012, 2, 6, 40945, 2}, {2024, 2, 29, 45351, 5},    {1899, 12, 29, -1, 6},
        {1800, 1, 1, -36522, 4}, {1, 1, 1, -693593, 2},  {9999, 12, 31, 2958465, 6},
    };
    for (auto& c : table) {
        // A start value that no row expects shows that encodedate wrote the result, even for the
        // row whose value is 0.
        datetime v = 12345;
        ASSERT_TRUE(encodedate(c.y, c.m, c.d, v)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(v, c.value) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        ASSERT_TRUE(decodedate(c.value, y, m, d));
        // Packing the fields into one number compares all three at once: 1 January 2000 becomes
        // 20000101.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.value;
        // The weekday is the day number modulo 7 with 0 read as 7: 40945 leaves 2, a Monday, and
        // -1 wraps round to 6, a Friday.
        EXPECT_EQ(dayofweek(c.value), c.dayofweek) << c.value;
    }
}

TEST(datetime, timeOfDayAndNegativeValues) {
    datetime v;
    ASSERT_TRUE(encodetime(12, 0, 0, 0, v));
    EXPECT_EQ(v, 0.5);
    ASSERT_TRUE(encodedatetime(2000, 1, 1, 18, 0, 0, 0, v));
    EXPECT_EQ(v, 36526.75);
    // Before the origin the whole part counts back, the fraction is still the time of day.
    ASSERT_TRUE(encodedatetime(1899, 12, 29, 6, 0, 0, 0, v));
    // Day -1 with 6 hours, or 0.25 of a day, is -1.25 and not -0.75: the fraction is added away
    // from zero. Plain addition of date and time is therefore wrong for negative values.
    EXPECT_EQ(v, -1.25);
    int y, mo, d, h, mi, s, ms;
    ASSERT_TRUE(decodedatetime(-1.25, y, mo, d, h, mi, s, ms));
    EXPECT_EQ(std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(d), "1899-12-29");
    EXPECT_EQ(h * 100 + mi, 600);
    EXPECT_EQ(dayofweek(-1.25), 6);
    // The date part keeps its sign and is cut towards zero, where a floor would give -2; the time
    // part comes back positive.
    EXPECT_EQ(dateof(-1.25), -1.0);
    EXPECT_EQ(timeof(-1.25), 0.25);

    ASSERT_TRUE(encodedatetime(2012, 2, 6, 13, 5, 9, 7, v));
    ASSERT_TRUE(decodedatetime(v, y, mo, d, h, mi, s, ms));
    // The time packs as 1305, then 130509, then 130509007, so one comparison covers hour, minute,
    // second and millisecond.
    EXPECT_EQ((((h * 100 + mi) * 100 + s) * 1000) + ms, 130509007);
    decodetime(36526.99999999999, h, mi, s, ms); // rounds to midnight: stays on the same day
    EXPECT_EQ(h * 10000 + mi * 100 + s, 235959);
}

TEST(datetime, invalidDatesAndTimesFailToEncode) {
    // 1900 and 2023 have no 29 February, 1900 because a century is a leap year only when 400
    // divides it. Years 0 and 10000 lie one step outside the accepted range.
    const int dates[][3] = {{2011, 2, 30}, {1900, 2, 29}, {2023, 2, 29}, {2000, 13, 1}, {2000, 0, 1},
                            {2000, 4, 31}, {0, 1, 1},     {10000, 1, 1}, {2000, 1, 0}};
    for (auto& c : dates) {
        // A failed encode must leave the caller's value alone, which the 99 shows.
        datetime v = 99;
        EXPECT_FALSE(encodedate(c[0], c[1], c[2], v)) << c[0] << "-" << c[1] << "-" << c[2];
        EXPECT_EQ(v, 99);
    }
    datetime v;
    EXPECT_TRUE(encodedate(2000, 2, 29, v));
    EXPECT_FALSE(encodetime(25, 0, 0, 0, v));
    EXPECT_FALSE(encodetime(24, 0, 0, 0, v));
    EXPECT_FALSE(encodetime(0, 60, 0, 0, v));
    EXPECT_FALSE(encodetime(0, 0, 60, 0, v));
    EXPECT_FALSE(encodetime(0, 0, 0, 1000, v));
    int y, m, d;
    EXPECT_FALSE(decodedate(NAN, y, m, d));
    // Three million lies beyond 2958465, the number of the last day of year 9999.
    EXPECT_FALSE(decodedate(3e6, y, m, d));
}

TEST(datetime, dosFormRoundsSecondsDownToEven) {
    datetime v;
    ASSERT_TRUE(encodedatetime(2012, 2, 6, 13, 5, 9, 500, v));
    uint32_t dos = 0;
    ASSERT_TRUE(datetimetodos(v, dos));
    // The date is the high word: years since 1980 from bit 9, the month from bit 5, the day in the
    // low five bits. For 6 February 2012 that is 32, 2 and 6.
    EXPECT_EQ(dos >> 16, uint32_t((2012 - 1980) << 9 | 2 << 5 | 6));
    // Seconds are stored in units of two, so 9.5 seconds becomes 4 and decodes as 8.
    EXPECT_EQ(dos & 0xFFFF, uint32_t(13 << 11 | 5 << 5 | 4));
    datetime back;
    ASSERT_TRUE(dostodatetime(dos, back));
    datetime want;
    encodedatetime(2012, 2, 6, 13, 5, 8, 0, want);
    EXPECT_EQ(back, want);
    // The year field counts from 1980 and has no form for an earlier year.
    ASSERT_TRUE(encodedate(1979, 12, 31, v));
    EXPECT_FALSE(datetimetodos(v, dos));
    EXPECT_FALSE(dostodatetime(uint32_t(2 << 5 | 30) << 16, v)); // 30 February 1980
}

// Lets a test choose its time zone. TZ belongs to the whole process, so the earlier setting is
// restored after each test, including the case that it was not set at all.
class localzone : public ::testing::Test {
protected:
    void use(const char* tz) {
        // The C library reads TZ again in tzset, so the two calls belong together.
        setenv("TZ", tz, 1);
        tzset();
    }
    void TearDown() override {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void SetUp() override {
        const char* t = std::getenv("TZ");
        had = t != nullptr;
        // The text is copied because a later setenv may invalidate the pointer from getenv.
        if (t) old = t;
    }

private:
    bool had = false;
    std::string old;
};

TEST_F(localzone, fileTimesAndTheLocalOffset) {
    const filetime unixorigin = 116444736000000000LL;
    EXPECT_EQ(filetimetoutc(unixorigin), 25569.0);
    // One file time unit is 100 nanoseconds, so 12345 units are 1234500 ns, which a timespec holds
    // exactly and the round trip loses nothing.
    EXPECT_EQ(filetimefromtimespec(timespecfromfiletime(unixorigin + 12345)), unixorigin + 12345);

    use("XST-1:30"); // ninety minutes east of Greenwich
    EXPECT_EQ(localoffsetminutes(), 90);
    datetime local = filetimetolocal(unixorigin);
    EXPECT_DOUBLE_EQ(local, 25569.0 + 90.0 / 1440.0);
    filetime back = 0;
    ASSERT_TRUE(localtofiletime(local, back));
    EXPECT_EQ(back, unixorigin);

    // The same second as above under another zone, then later in that second.
    use("EST5");
    // TZ counts hours west of Greenwich as positive, while localoffsetminutes counts east as
    // positive, so EST5 gives -300.
    EXPECT_EQ(localoffsetminutes(), -300);
    EXPECT_DOUBLE_EQ(filetimetolocal(unixorigin), 25569.0 - 300.0 / 1440.0);
    // At ten million units to the second, 2500000 units are a quarter of a second. The fraction
    // must survive although the offset is found for whole seconds.
    EXPECT_DOUBLE_EQ(filetimetolocal(unixorigin + 2500000), 25569.0 - 300.0 / 1440.0 + 0.25 / 86400.0);

    // The DOS form of a file time: local, even seconds.
    use("UTC0");
    datetime stamp;
    ASSERT_TRUE(encodedatetime(2012, 2, 6, 13, 5, 9, 0, stamp));
    filetime ft;
    ASSERT_TRUE(localtofiletime(stamp, ft));
    datetime even;
    encodedatetime(2012, 2, 6, 13, 5, 8, 0, even);
    EXPECT_EQ(filetimetodosdatetime(ft), even);
}

TEST_F(localzone, nowAgreesWithItself) {
    use("XST-1:30");
    datetime local = localnow(), utc = utcnow();
    // The two clock readings are taken one after the other, so the difference is allowed half a
    // minute.
    EXPECT_NEAR((local - utc) * 1440.0, 90.0, 0.5);
    EXPECT_GT(utc, 45000.0); // after 2023
}

TEST(clock, settingAnInvalidTimeFails) {
    EXPECT_FALSE(setlocaltime(NAN));
    // This value is far below -693593, the first day of year 1, so it has no calendar date.
    EXPECT_FALSE(setutctime(-1e9));
}

TEST(clock, aRefusedSettingIsReportedAsFailure) {
    // In a child without privilege (root gives its privilege up first), so the real clock of
    // the machine is never touched.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (getuid() == 0 && setuid(65534) != 0) _exit(3);
        bool ok = setutctime(utcnow());
        // _exit ends the child without running the exit handlers and output buffers it inherited
        // from the test program. The status carries the verdict, since expectations recorded in
        // the child would not reach the parent.
        _exit(ok ? 1 : lasterror() == syserror::accessdenied ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as set, 2: wrong error kind, 3: could not drop privilege";
}

} // namespace
