#include <gtest/gtest.h>

#include "core/services/shellservices.h"

namespace tolvex {
namespace {

constexpr int64_t fixed = 10000;

TEST(tmisc, SizeTextsPickTheirUnitAndCutTheirDecimals) {
    struct row {
        int64_t bytes;
        std::string plain, withunit;
    } rows[] = {
        {0, "0", "0 b"},
        {999, "999", "999 b"},
        {1000, "1.0", "1.0 KB"},
        {1999, "1.9", "1.9 KB"},
        {999999, "999.9", "999.9 KB"},
        {1000000, "1.000", "1.000 MB"},
        {1234567, "1.234", "1.234 MB"},
        {999999999, "999.999", "999.999 MB"},
        {1000000000, "1.000", "1.000 GB"},
        {5368709120LL, "5.368", "5.368 GB"},
        {1234567890123LL, "1,234.567", "1,234.567 GB"},
        {-999, "-999", "-999 b"},
        {-1500, "-1.5", "-1.5 KB"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(tmisc::formatsize(r.bytes * fixed, false), r.plain) << r.bytes;
        EXPECT_EQ(tmisc::sizetext(true, r.bytes * fixed), r.withunit) << r.bytes;
    }
    EXPECT_EQ(tmisc::bytestext(true, 1234567 * fixed), "1,234,567 b");
    EXPECT_EQ(tmisc::kbtext(false, 1234567 * fixed), "1,234.5");
    // A count below -1 byte reads as the largest 32-bit count in megabytes.
    EXPECT_EQ(tmisc::mbtext(true, -2 * fixed), "2,147.483 MB");
}

TEST(tmisc, CountedLinesSplitTheirCountAndDecodeByteGroups) {
    struct row {
        std::string line;
        bool nobrackets, accepted;
        std::string text;
        int32_t count;
    } rows[] = {
        {"abc", true, true, "abc", 1},
        {"0=abc", true, true, "abc", 1},
        {"3=abc\r", true, true, "abc", 3},
        {"1234=x", true, true, "x", 1234},
        {"12345=x", true, true, "12345=x", 1},
        {"-4=x", true, true, "x", 1},
        {"//3=abc", true, false, "", 1},
        {"\r\r", true, false, "", 1},
        {"2=", true, false, "", 2},
        {"a[13,10]b", true, true, "a[13,10]b", 1},
        {"a[13, 10]b[300]", false, true, "a\r\nb\xFF", 1},
        {"[x]y[", false, true, "[x]y[", 1},
        {"2=[65][66]", false, true, "AB", 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        std::string text = "old";
        int32_t count = 0;
        EXPECT_EQ(tmisc::countedline(r.line, text, r.nobrackets, count), r.accepted);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(count, r.count);
    }
}

TEST(tmisc, NumberListsRunBetweenTheBoundsWithTheirSeparator) {
    struct listcase {
        int low, high, width;
        char separator;
        const char* expected;
    };
    const listcase cases[] = {
        {5, 1, 2, '\x01',
         "01\x01"
         "02\x01"
         "03\x01"
         "04\x01"
         "05\x01"},
        {8, 11, 0, ',', "8,9,10,11,"},
        {7, 7, 3, '|', "007|"},
        {-2, 1, 0, ' ', "-2 -1 0 1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string text = "old";
        tmisc::numberlistpadded(c.low, c.high, text, c.width, c.separator);
        EXPECT_EQ(text, c.expected);
    }
    std::string plain;
    tmisc::numberlist(1, 3, plain, ';');
    EXPECT_EQ(plain, "1;2;3;");
}

} // namespace
} // namespace tolvex
