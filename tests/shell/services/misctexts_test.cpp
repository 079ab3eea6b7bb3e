/*
 * Runs the tmisc routines that turn values into text and texts into lists, mostly as tables of
 * inputs with the exact output expected. Many outputs start with leftover text, so a routine that
 * appends or leaves its output untouched is caught. Text widths need a created tmisc object, while
 * the other routines are called without one.
 */
#include <gtest/gtest.h>

#include "core/native/counted.h"
#include "core/services/shellservices.h"
#include "support/processstate.h"

namespace tolvex {
namespace {

// Byte counts are passed as fixed-point integers with four decimals, so 1500 bytes go in as
// 15000000.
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
    // Negative counts keep their sign in every unit.
    EXPECT_EQ(tmisc::mbtext(true, -2 * fixed), "-0.000 MB");
    EXPECT_EQ(tmisc::mbtext(false, -2500000 * fixed), "-2.500");
    EXPECT_EQ(tmisc::sizetext(true, -3000000000LL * fixed), "-3.000 GB");
}

TEST(tmisc, WeightedLinesSplitTheirWeightAndExpandByteGroups) {
    struct row {
        std::string line;
        bool expand, accepted;
        std::string text;
        int32_t weight;
    } rows[] = {
        {"abc", false, true, "abc", 1},
        {"0=abc", false, true, "abc", 1},
        {"3=abc\r", false, true, "abc", 3},
        {"1234=x", false, true, "x", 1234},
        {"12345=x", false, true, "12345=x", 1},
        {"-4=x", false, true, "x", 1},
        {"//3=abc", false, false, "", 1},
        {"\r\r", false, false, "", 1},
        {"2=", false, false, "", 2},
        {"a[13,10]b", false, true, "a[13,10]b", 1},
        {"a[13, 10]b[300]", true, true, "a\r\nb\xFF", 1},
        {"[x]y[", true, true, "[x]y[", 1},
        {"2=[65][66]", true, true, "AB", 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        // Starting values that no row expects show that both outputs are set even when the line is
        // refused.
        std::string text = "old";
        int32_t weight = 0;
        EXPECT_EQ(tmisc::parseweightedline(r.line, r.expand, text, weight), r.accepted);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(weight, r.weight);
    }
}

TEST(tmisc, NumberListsRunBetweenTheBoundsWithTheirSeparator) {
    struct listcase {
        int low, high, width;
        char separator;
        const char* expected;
    };
    // Bounds given the wrong way round are swapped, so 5 and 1 count up from 1. The width pads
    // with zeros, and the separator also follows the last number. The first literal is split
    // because a hex escape would swallow the digits after it.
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

TEST(tmisc, PathsAreJoinedWithOneSeparatorOfTheChosenKind) {
    struct joincase {
        const char* folder;
        const char* name;
        char separator;
        const char* joined;
    };
    // A separator of 0 means the backslash. Slashes of both kinds are converted to the chosen one,
    // and those meeting at the join become one. An empty part still gets the separator, as in
    // "/name" and "folder\".
    for (const auto& c : {joincase{"C:\\data\\", "\\file.txt", 0, "C:\\data\\file.txt"},
                          {"C:\\data", "file.txt", '\\', "C:\\data\\file.txt"},
                          {"C:/mixed\\path", "sub/name", 0, "C:\\mixed\\path\\sub\\name"},
                          {"/site\\pages", "\\index.htm", '/', "/site/pages/index.htm"},
                          {"", "name", '/', "/name"},
                          {"folder", "", 0, "folder\\"}}) {
        std::string joined = "left";
        tmisc::joinpath(c.folder, c.name, joined, c.separator);
        EXPECT_EQ(joined, c.joined) << c.folder << " + " << c.name;
    }
}

TEST(tmisc, DuplicateLinesGoAndTheFirstOfEachStays) {
    tstringlist list;
    list.items = {"Alpha", "beta", "ALPHA", "gamma", "Beta", "alpha"};
    // Letter case is ignored in the comparison, and the lines that stay keep their order and
    // spelling.
    tmisc::dedupelines(&list);
    EXPECT_EQ(list.items, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    // A null list is accepted and does nothing.
    tmisc::dedupelines(nullptr);

    std::string text = "one\r\nTwo\r\nONE\r\ntwo\r\nthree";
    // Once there are lines to compare, the text is rebuilt and each line ends in a line end, the
    // last one too.
    tmisc::dedupetext(text);
    EXPECT_EQ(text, "one\r\nTwo\r\nthree\r\n");
    std::string single = "just one";
    tmisc::dedupetext(single);
    EXPECT_EQ(single, "just one"); // fewer than two lines stay as they are

    std::string base = "world";
    EXPECT_TRUE(tmisc::prepend(base, "hello "));
    EXPECT_EQ(base, "hello world");
    std::string yes, no;
    tmisc::yesno(true, yes);
    tmisc::yesno(false, no);
    EXPECT_EQ(yes + "/" + no, "Yes/No");
    std::string value;
    // The name matches in any letter case and the last line with a value wins: b replaces a, and
    // the blank third line does not replace b.
    EXPECT_TRUE(tmisc::headervaluecopy("Host: a\r\nhost: b\r\nHost:   \r\n", "host: ", value));
    EXPECT_EQ(value, "b");
}

TEST(tmisc, TextWidthsAreMeasuredInTheFont) {
    processstate state;
    tmisc misc;
    misc.create();
    tfont font;
    font.name = "Arial";
    font.size = 10;
    EXPECT_EQ(misc.textwidth(nullptr, "text"), 0);
    EXPECT_EQ(misc.textwidth(&font, ""), 0);
    const int plain = misc.textwidth(&font, "Measured");
    EXPECT_GT(plain, 20);
    // Widths add up without any adjustment between the two words.
    EXPECT_EQ(misc.textwidth(&font, "MeasuredMeasured"), 2 * plain);
    font.bold = true;
    EXPECT_GT(misc.textwidth(&font, "Measured"), plain);
    font.bold = false;
    font.size = 20;
    // Twice the font size has to give more than one and a half times the width.
    EXPECT_GT(misc.textwidth(&font, "Measured"), plain * 3 / 2);
}

} // namespace
} // namespace tolvex
