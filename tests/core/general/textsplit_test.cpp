/*
 * Pins the helpers for splitting, mask matching, padding, simple arithmetic and cleaning of text.
 * Text positions count from 1 and 0 means not found. Much of what is fixed here is deliberate
 * narrowness, such as masks that do not backtrack and padding with an upper limit, so a more
 * general routine put in their place would change results.
 */
#include "core/general/randomsource.h"
#include "core/general/textsplit.h"

#include <gtest/gtest.h>

using namespace tolvex;

TEST(Splitting, SplitatAndFindtextfrom) {
    std::string before, after;
    // A separator of 0 stands for the bar, and only the first one splits.
    splitat("key|value|x", 0, before, after);
    EXPECT_EQ(before, "key");
    EXPECT_EQ(after, "value|x");
    splitat("novalue", '=', before, after);
    EXPECT_EQ(before, "novalue");
    EXPECT_EQ(after, "");

    // The position is both input and output: it moves to the match, found without regard to case,
    // and keeps its value on failure. From 5 only "BC" is left, too short for "abc".
    int position = 2;
    EXPECT_TRUE(findtextfrom(position, "abcABC", "abc"));
    EXPECT_EQ(position, 4);
    position = 5;
    EXPECT_FALSE(findtextfrom(position, "abcABC", "abc"));
    EXPECT_EQ(position, 5);
    EXPECT_FALSE(findtextfrom(position, "ab", "abc"));
    EXPECT_FALSE(findtextfrom(position, "", "a"));
}

TEST(Masks, MatchmasksTakesTheFirstOccurrenceOfEachSegment) {
    struct row {
        const char* name;
        const char* masks;
        bool match;
    };
    // Masks are separated by semicolons, and empty ones are skipped. A segment takes its first
    // occurrence and is not tried further on: in "abab" the mask "*ab" finds the first "ab", text
    // remains, and the match fails. The question mark is an ordinary character, and an empty name
    // matches nothing, not even "*".
    const row rows[] = {
        {"x.BMP", ";;*.bmp;", true},   {"aa", "a*a", true},       {"aba", "a*a", true},
        {"ab", "a*a", false},          {"A.TXT", "*.txt", true},  {"a.txt.bak", "*.txt", false},
        {"a.txt.txt", "*.txt", false}, {"abab", "*ab", false},    {"a.txt", "*.t*", true},
        {"abc", "ab", false},          {"abc", "abc*xyz", false}, {"anything", "*", true},
        {"anything", "**", true},      {"", "*", false},          {"a", "", false},
        {"a?c", "a?c", true},          {"abc", "a?c", false},     {"my file.doc", "*.txt;my *", true},
        {"ABCdef", "abc**", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(matchmasks(r.name, r.masks), r.match) << r.name << " / " << r.masks;
}

TEST(Masks, AnOverlongSegmentFailsOnlyItsMask) {
    // A segment may have 2000 characters. One more makes its mask fail even against an equal name,
    // but the next mask in the list is still tried.
    const std::string longsegment(2001, 'a');
    EXPECT_FALSE(matchmasks(longsegment, longsegment));
    EXPECT_TRUE(matchmasks(longsegment, longsegment + ";a*"));
    const std::string limit(2000, 'a');
    EXPECT_TRUE(matchmasks(limit, limit));
}

TEST(Padding, ZeropadCapsTheZeros) {
    EXPECT_EQ(zeropad(7, 3), "007");
    EXPECT_EQ(zeropad(12345, 3), "12345");
    // The sign counts as a character and the zeros go before it: "-7" has two, so width 3 adds one
    // zero.
    EXPECT_EQ(zeropad(-7, 3), "0-7");
    // At most 10 zeros are added to a number and 40 to a text, however large the width.
    EXPECT_EQ(zeropad(1, 31), std::string(10, '0') + "1");
    EXPECT_EQ(zeropadtext("ab", 100), std::string(40, '0') + "ab");
    EXPECT_EQ(zeropadtext("ab", 1), "ab");
}

TEST(Helpers, SetIfChanged) {
    int i = 3;
    EXPECT_FALSE(setifchanged(3, i));
    EXPECT_TRUE(setifchanged(4, i));
    EXPECT_EQ(i, 4);
    std::string t = "a";
    // The comparison is exact, so a change of case alone is stored and reported.
    EXPECT_TRUE(settextifchanged("A", t));
    EXPECT_EQ(t, "A");
    int64_t w = 0;
    EXPECT_TRUE(setint64ifchanged(1, w));
    uint8_t b = 1;
    EXPECT_FALSE(setbyteifchanged(1, b));
}

TEST(Helpers, ArithmeticEdges) {
    EXPECT_EQ(absint(-5), 5);
    // The smallest value has no positive counterpart in 32 bits, so the largest stands in for it.
    EXPECT_EQ(absint(INT32_MIN), INT32_MAX);
    EXPECT_TRUE(isnear(10, 12, 2));
    EXPECT_FALSE(isnear(9, 12, 2));
    EXPECT_TRUE(isnear(INT32_MAX, INT32_MAX, 1)); // no overflow at the ends
    EXPECT_TRUE(isnear64(INT64_MIN, INT64_MIN, 5));
    int c = INT32_MAX;
    // Going past the largest value wraps round to the smallest. A plain signed increment would be
    // undefined there.
    incint(c);
    EXPECT_EQ(c, INT32_MIN);
}

TEST(Helpers, CharacterSearches) {
    EXPECT_EQ(charpos("a.b.c", '.'), 2);
    EXPECT_EQ(lastcharpos("a.b.c", '.'), 4);
    EXPECT_EQ(charpos("abc", '.'), 0);
    EXPECT_EQ(beforefirst("a.b.c", '.'), "a");
    EXPECT_EQ(afterlast("a.b.c", '.'), "c");
    // Without the separator the whole text comes back, not an empty one.
    EXPECT_EQ(afterlast("abc", '.'), "abc");
    EXPECT_TRUE(hasanychar("abc", "xyc"));
    EXPECT_FALSE(hasanychar("abc", ""));
    // The byte 0xA0, a non-breaking blank in Latin-1, counts as blank.
    EXPECT_FALSE(notblank(" \xA0 "));
    EXPECT_TRUE(notblank(" x"));
}

TEST(Helpers, WordsAndCleaning) {
    EXPECT_EQ(trimdashes("--a-b--"), "a-b");
    EXPECT_EQ(trimdashes("---"), "");
    // Every word is followed by a comma, the last one too, and a limit of 0 takes them all. A
    // group made up of dashes alone is dropped and does not use up the limit, as the third case
    // shows.
    EXPECT_EQ(wordlist("Hello, --big-- world! it's", 0), "Hello,big,world,it's,");
    EXPECT_EQ(wordlist("one two three", 2), "one,two,");
    EXPECT_EQ(wordlist("-- x", 1), "x,");
    std::string s = std::string("a\x01\tb\n\x1F", 6);
    // An empty replacement falls back to "?", and tab and line feed are kept.
    replacecontrolchars(s, "");
    EXPECT_EQ(s, "a?\tb\n?");
    removechars(s, "?\n");
    EXPECT_EQ(s, "a\tb");
    EXPECT_EQ(cutatnul(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(repeatchar(3, '-'), "---");
    EXPECT_EQ(repeatchar(-1, '-'), "");
}

TEST(Helpers, RandomtextUsesDigitsAndLowerLetters) {
    int calls = 0;
    // Each character takes two draws: the 0 chooses digits over letters, and the highest value
    // then chooses "9". The function holds a reference to calls, so it is taken out before the
    // test ends.
    setrandomsource([&](int range) { return (calls++ % 2 == 0) ? 0 : range - 1; });
    EXPECT_EQ(randomtext(2), "99");
    setrandomsource(nullptr);
    const std::string t = randomtext(200);
    ASSERT_EQ(t.size(), 200u);
    for (char c : t)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << c;
}

TEST(Lines, LineHelpers) {
    const std::string text = "one\r\n\r\nthree\nfour";
    EXPECT_EQ(linecount(text), 4);
    EXPECT_EQ(linecount(""), 0);
    // Line numbers start at 1, and 0 is taken as 1. The empty line counts, which makes "three" the
    // third.
    EXPECT_EQ(lineat(0, text), "one");
    EXPECT_EQ(lineat(3, text), "three");
    EXPECT_EQ(lineat(5, text), "");
    EXPECT_EQ(firstnonemptyline("\n\r\nx\n"), "x");
    // Only the line feed ends a raw line, so the carriage return before it stays.
    EXPECT_EQ(firstlineraw("ab\r\ncd"), "ab\r");
    EXPECT_EQ(firstlineraw("ab"), "ab");
}

TEST(Titlecase, WordsBeginWithACapital) {
    struct row {
        const char* in;
        const char* out;
    };
    // A letter becomes a capital after a blank or one of the signs shown, and the others become
    // small. Bytes above 0x7F are unchanged and do not begin a new word, so the "t" after one
    // stays small.
    const row rows[] = {
        {"hELLO wORLD", "Hello World"},
        {"&file", "&File"},
        {"x-ray", "X-Ray"},
        {"a_b~c/d\\e'f\"g", "A_B~C/D\\E'F\"G"},
        {"&", "&"},
        {"  two  ", "  Two  "},
        {"\xE9t\xC9", "\xE9t\xC9"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(titlecase(r.in), r.out) << r.in;
}
