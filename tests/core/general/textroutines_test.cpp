/*
 * Pins the basic text routines, whose positions count from 1 and where 0 means not found. The
 * cases concentrate on positions and counts outside the text, which must give a defined result and
 * not an error. The set searches are the exception: they count from 0 and are compared directly
 * with the standard library.
 */
#include "core/general/textroutines.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(TextRoutines, CopyClampsLikeTheClassLibrary) {
    // An index below 1 is taken as 1 without shortening the count: -5 with 2 still gives "ab".
    struct row {
        const char* s;
        int index, count;
        const char* want;
    } rows[] = {
        {"abcdef", 1, 3, "abc"}, {"abcdef", 4, 99, "def"}, {"abcdef", 0, 2, "ab"}, {"abcdef", -5, 2, "ab"},
        {"abcdef", 7, 1, ""},    {"abcdef", 2, 0, ""},     {"abcdef", 2, -1, ""},  {"", 1, 1, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(copy(r.s, r.index, r.count), r.want) << r.s << " " << r.index << " " << r.count;
    EXPECT_EQ(copyfrom("abcdef", 3), "cdef");
    EXPECT_EQ(copyfrom("abcdef", 9), "");
}

TEST(TextRoutines, PosFindsFirstFromOffset) {
    EXPECT_EQ(pos("b", "abcabc"), 2);
    EXPECT_EQ(pos("", "abc"), 0);
    EXPECT_EQ(pos("x", "abc"), 0);
    // The result counts from the start of the whole text, not from the offset.
    EXPECT_EQ(posex("b", "abcabc", 3), 5);
    EXPECT_EQ(posex("b", "abcabc", 0), 0);
    EXPECT_EQ(posex("b", "abcabc", 7), 0);
}

TEST(TextRoutines, FirstAndLastOfASetAnswerAsTheStandardSearches) {
    // The rows include starts past the end, a zero byte in the set and bytes above 0x7F, which are
    // negative where char is signed and would spoil a table lookup.
    struct row {
        std::string s, set;
        size_t from;
    } rows[] = {
        {"GET / HTTP/1.0\r\nHost: a\r\n", "\r\n", 0},
        {"line\nwith\rboth", "\r\n", 0},
        {"line\nwith\rboth", "\r\n", 5},
        {"no breaks", "\r\n", 0},
        {"a/b\\c?d#e", "/\\?#", 0},
        {"a/b\\c?d#e", "#?", 3},
        {"abc", "x", 0},
        {"abc", "", 0},
        {"", "ab", 0},
        {"abc", "c", 3},
        {"abc", "a", 9},
        {std::string("a\0b", 3), std::string("\0", 1), 0},
        {"\xff\x80z", "\x80", 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(firstof(r.s, r.set, r.from), r.s.find_first_of(r.set, r.from)) << r.s << " / " << r.set;
        EXPECT_EQ(lastof(r.s, r.set), r.s.find_last_of(r.set)) << r.s << " / " << r.set;
    }
}

TEST(TextRoutines, DeleteAndInsert) {
    std::string s = "abcdef";
    deletetext(s, 2, 2);
    EXPECT_EQ(s, "adef");
    // Deleting at 0 or past the end does nothing, while too large a count is cut at the end.
    // Inserting differs: its position is moved to the nearest end.
    deletetext(s, 0, 2);
    deletetext(s, 5, 1);
    deletetext(s, 3, 100);
    EXPECT_EQ(s, "ad");
    inserttext("XY", s, 2);
    EXPECT_EQ(s, "aXYd");
    inserttext("<", s, -3);
    inserttext(">", s, 99);
    EXPECT_EQ(s, "<aXYd>");
}

TEST(TextRoutines, CaseAndTrimTouchAsciiOnly) {
    EXPECT_EQ(uppercase("a\xe9z"), "A\xe9Z");
    EXPECT_EQ(lowercase("A\xc9Z"), "a\xc9z");
    EXPECT_TRUE(sametext("Arial", "aRIAL"));
    EXPECT_FALSE(sametext("Arial", "Arial "));
    EXPECT_EQ(trim("\t a b \r\n"), "a b");
    EXPECT_EQ(trimleft("  x "), "x ");
    EXPECT_EQ(trimright("  x "), "  x");
}

} // namespace
} // namespace tolvex
