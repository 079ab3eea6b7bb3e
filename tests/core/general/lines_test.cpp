#include "core/general/buffers.h"
#include "core/general/datetimeminutes.h"
#include "core/general/lines.h"
#include "core/general/namehash.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvex {
namespace {

TEST(Lines, NextLineSplitsAtLineFeeds) {
    using v = std::vector<std::string>;
    EXPECT_EQ(splitlines("a\r\nb"), (v{"a", "b"}));
    EXPECT_EQ(splitlines("a\r\n"), (v{"a"}));
    EXPECT_EQ(splitlines("a\rb\n\nc"), (v{"a\rb", "", "c"}));
    EXPECT_EQ(splitlines("\r\n"), (v{""}));
    EXPECT_EQ(splitlines(""), v{});
    EXPECT_EQ(joinlines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(joinlines({}), "");
}

TEST(Lines, NextLinePosRefusesPositionsOutsideTheText) {
    int start = -1, length = -1;
    for (int pos : {0, -3, 4}) {
        int p = pos;
        EXPECT_FALSE(nextlinepos(p, "abc", start, length)) << pos;
    }
    int p = 2;
    ASSERT_TRUE(nextlinepos(p, "ab\ncd", start, length));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(p, 4);
}

TEST(NameHash, WeighsByFourthPowerOfPosition) {
    EXPECT_EQ(namehash(""), 0);
    EXPECT_EQ(namehash("x"), 0);
    EXPECT_EQ(namehash("abc"), 11380000);
    EXPECT_EQ(namehash("ABC"), namehash("abc"));
    EXPECT_EQ(namehash("zbc"), namehash("abc"));
    EXPECT_EQ(powertable(256), 4294967296LL * 10000);
    EXPECT_EQ(powertable(257), 0);
    // Only the first 256 bytes count.
    const std::string longname(300, 'a');
    EXPECT_EQ(namehash(longname), namehash(longname.substr(0, 256)));
}

TEST(Buffers, GrowInStepsAndCutWhenFinished) {
    int used = 0;
    std::string buffer;
    ASSERT_TRUE(bufferappend(used, buffer, "0123456789"));
    EXPECT_EQ(used, 10);
    EXPECT_EQ(buffer.size(), 1024000u);
    ASSERT_TRUE(bufferappend(used, buffer, ""));
    EXPECT_EQ(buffer, "0123456789");
    used = -1;
    EXPECT_FALSE(bufferappend(used, buffer, "x"));
    EXPECT_EQ(used, -1);
}

TEST(Buffers, CapKeepsTheUsedLengthWithinTheLimit) {
    int used = 0;
    std::string buffer;
    ASSERT_TRUE(bufferappendcap(used, 4, 6, buffer, "abcd"));
    ASSERT_TRUE(bufferappendcap(used, 4, 6, buffer, "efgh"));
    ASSERT_TRUE(bufferappendcap(used, 4, 6, buffer, "ijk"));
    EXPECT_EQ(used, 6);
    ASSERT_TRUE(bufferappendcap(used, 4, 3, buffer, ""));
    EXPECT_EQ(used, 3);
    EXPECT_EQ(buffer, "abc");
    ASSERT_TRUE(bufferappendcap(used, 4, -1, buffer, "xyz"));
    ASSERT_TRUE(bufferappendcap(used, 4, -1, buffer, ""));
    EXPECT_EQ(buffer, "abcxyz");
}

TEST(DateTimeMinutes, RoundsToWholeMinutesAtLeastOne) {
    EXPECT_EQ(datetimeminutes(1.0), 1440);
    EXPECT_EQ(datetimeminutes(0.0), 1);
    EXPECT_EQ(datetimeminutes(-5.0), 1);
    EXPECT_EQ(datetimeminutes(1.5 / 1440), 2); // a half rounds to even
    EXPECT_EQ(datetimeminutes(2.5 / 1440), 2);
    EXPECT_EQ(datetimeminutes(1e300), 0);
}

} // namespace
} // namespace tolvex
