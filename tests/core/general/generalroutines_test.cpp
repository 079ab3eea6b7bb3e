/*
 * Checks small independent helpers for paths, number limits, byte order, callbacks and C strings.
 * Most cases sit at an edge: empty lists, input that is too short, unknown modes, or separators in
 * awkward places.
 */
#include "core/general/generalroutines.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tolvex;

TEST(GeneralRoutines, PathsAndExtensions) {
    EXPECT_EQ(extractpath("C:\\a\\b.txt"), "C:\\a\\");
    EXPECT_EQ(extractpath("file"), "");
    EXPECT_EQ(extractname("C:\\a\\b.txt"), "b.txt");
    EXPECT_EQ(extractname("C:b.txt"), "b.txt");
    struct row {
        const char* name;
        const char* ext;
    };
    // The last dot decides, even behind a question mark, so v=1.5 yields 5; otherwise the
    // extension ends at the question mark. A dot before a path separator does not count.
    const row rows[] = {{"archive.tar.gz", "gz"}, {"folder.d\\file", ""}, {"page.php?x=1", "php"},
                        {"page.php?v=1.5", "5"},  {"dir.x/name", ""},     {"noext", ""}};
    for (const auto& r : rows)
        EXPECT_EQ(extractext(r.name, false), r.ext) << r.name;
    EXPECT_EQ(extractext("a.Txt", true), "TXT");
    // Positions start at 1 and 0 is left for none: the backslash is the fourth character.
    EXPECT_EQ(lastdelimiter("\\:", "a:b\\c"), 4);
}

TEST(GeneralRoutines, SplitlastAndStripscheme) {
    std::string after, before;
    EXPECT_TRUE(splitlast("a.b.c", '.', '/', after, before, '\\'));
    EXPECT_EQ(before, "a.b");
    EXPECT_EQ(after, "c");
    // Searching from the end meets the slash before a dot, so there is nothing to split.
    EXPECT_FALSE(splitlast("a.b/c", '.', '/', after, before, '\\'));
    EXPECT_FALSE(splitlast("abc", '.', '/', after, before, '\\'));
    // Both prefixes go, one after the other and in either case; the flag decides whether the query
    // goes too.
    EXPECT_EQ(stripscheme("HTTP://mailto:x@y?subject=1", false), "x@y?subject=1");
    EXPECT_EQ(stripscheme("http://host/page?q", true), "host/page");
}

TEST(GeneralRoutines, MinMaxClamp) {
    EXPECT_EQ(min64array({}), INT64_MAX);
    // The result for an empty list is one above the smallest value, not the smallest itself.
    EXPECT_EQ(max64array({}), INT64_MIN + 1);
    EXPECT_EQ(max64array({-5, 3, 2}), 3);
    EXPECT_EQ(min64array({-5, 3, 2}), -5);
    EXPECT_EQ(clampint(5, 0, 3), 3);
    EXPECT_EQ(clamp64(-5, 0, 3), 0);
    EXPECT_DOUBLE_EQ(clampfloat(1.5, 0, 3), 1.5);
    EXPECT_EQ(maxof(2, 3), 3);
    EXPECT_EQ(minof(2, 3), 2);
}

TEST(GeneralRoutines, BytePacking) {
    EXPECT_EQ(bytestoword("\xFF\xFF", 0), 65535);
    // Mode 1 reads the same two bytes as a signed number, mode 0 as unsigned.
    EXPECT_EQ(bytestoword("\xFF\xFF", 1), -1);
    EXPECT_EQ(bytestoword("\xFF", 0), 0);
    EXPECT_EQ(bytestoword("\xFF\xFF", 2), 0);
    EXPECT_EQ(wordtobytes(0x1234, 0), "\x34\x12");
    // An unknown mode gives two zero bytes; the length is stated because a literal would end at
    // the first zero.
    EXPECT_EQ(wordtobytes(0x1234, 3), std::string(2, '\0'));
    EXPECT_EQ(inttobytes(0x01020304), "\x04\x03\x02\x01");
    EXPECT_EQ(bytestoint("\x04\x03\x02\x01"), 0x01020304);
    EXPECT_EQ(bytestoint("\x04\x03\x02"), 0);
    uint16_t w = 0x1234;
    swapbytes16(w);
    EXPECT_EQ(w, 0x3412);
    uint32_t d = 0x12345678;
    swapbytes32(d);
    EXPECT_EQ(d, 0x78563412u);
}

TEST(GeneralRoutines, SmallOnes) {
    struct counter {
        int calls = 0;
        tobjectex* last = nullptr;
        static void count(void* data, tobjectex* sender) {
            auto* c = static_cast<counter*>(data);
            ++c->calls;
            c->last = sender;
        }
        static void fail(void*, tobjectex*) { throw std::runtime_error("swallowed"); }
    } c;
    tobjectex sender;
    callnotify(&sender, {&counter::count, &c});
    // The exception must not leave callnotify, and the empty handler after it is simply skipped.
    callnotify(&sender, {&counter::fail, &c});
    callnotify(&sender, {});
    EXPECT_EQ(c.last, &sender);
    const int calls = c.calls;
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(isodd(-3));
    const char text[] = "abc";
    EXPECT_EQ(strscan(text, 'b'), text + 1);
    // Searching for zero finds the terminator, as strchr does.
    EXPECT_EQ(strscan(text, 0), text + 3);
    EXPECT_EQ(strscan(text, 'z'), nullptr);
    EXPECT_EQ(cstrlen(text), 3);
    // Only a to z change; the byte 0xE9 passes through.
    EXPECT_EQ(upperascii("a\xE9z"), "A\xE9Z");
    EXPECT_TRUE(textisone("1"));
    EXPECT_FALSE(textisone("01"));
    EXPECT_TRUE(isone(1));
    EXPECT_EQ(boolchar(false), '0');
    EXPECT_EQ(makerect(1, 2, 3, 4).height(), 2);
}
