/*
 * Tests wildcard lists for file names, and a pair of such lists where one includes and the other
 * excludes. Setting the masks compiles them, so options such as full-path matching and the prefix
 * are set beforehand. By default only the part after the last backslash takes part, both in the
 * mask and in the name.
 */
#include "core/containers/tmasks.h"

#include <gtest/gtest.h>

#include "core/containers/tdualmask.h"

namespace tolvex {
namespace {

TEST(TMasks, MatchesNamesAgainstMaskLists) {
    // A star takes the first spot where the following text fits and never retries. "*ab" therefore
    // fails on "abab": it stops at the first "ab" and has "ab" left over. "*.*" also accepts names
    // without a dot. Case is ignored for plain letters but not for the bytes \xc4 and \xe4.
    struct {
        std::string masks, name;
        bool want;
    } cases[] = {
        {"*.bmp;*.jpg", "X.JPG", true},
        {"*.bmp;*.jpg", "x.gif", false},
        {"*.*", "noext", true},
        {"*", "", true},
        {"*.TXT", "a.txt", true},
        {"A?C", "abc", true},
        {"A?C", "ac", false},
        {"A?C", "abcd", false},
        {"*ab", "abab", false},
        {"*ab", "xab", true},
        {"a*", "abc", true},
        {"a*c", "abc", true},
        {"a*c", "abcx", false},
        {"?", "", false},
        {"*.txt\r\n*.doc", "r.DOC", true},
        {"\xc4*", "\xe4x", false},
        {"*.txt", "C:\\docs\\a.txt", true},
        {"a*.txt", "C:\\x\\abc.txt", true},
    };
    for (const auto& c : cases) {
        TMasks m;
        m.setmasks(c.masks);
        EXPECT_EQ(m.matches(c.name), c.want) << c.masks << " / " << c.name;
    }
}

TEST(TMasks, CompilesTheNamePartAndTokens) {
    TMasks m;
    EXPECT_TRUE(m.matchall());
    m.setmasks("C:\\pics\\*.bmp");
    EXPECT_EQ(m.masks(), "*.bmp");
    EXPECT_EQ(m.count(), 1);
    // Tokens come out in upper case, one per line, with each wildcard on its own.
    EXPECT_EQ(TMasks::tokenize("ab*?c.d"), "AB\r\n*\r\n?\r\nC.D\r\n");
    // One "*.*" makes the whole list match everything, so no single masks are kept.
    m.setmasks("*.a;*.*;*.b");
    EXPECT_TRUE(m.matchall());
    EXPECT_EQ(m.count(), 0);
}

TEST(TMasks, EmptyListsMatchNothingAndAtMost500Masks) {
    TMasks m;
    // An empty list set on purpose matches nothing, unlike a new object, which matches everything.
    m.setdefaultmasks("");
    EXPECT_FALSE(m.matches("a"));
    std::string list;
    for (int i = 0; i < 600; ++i)
        list += "n" + std::to_string(i) + ";";
    m.setmasks(list);
    EXPECT_EQ(m.count(), TMasks::maxmasks);
    EXPECT_TRUE(m.matches("n499"));
    EXPECT_FALSE(m.matches("n500"));
}

TEST(TMasks, FullPathMasksEndingInASlashCountDepth) {
    TMasks m;
    m.matchfullpath = true;
    m.setmasks("c:\\pics\\*\\");
    EXPECT_TRUE(m.matches("C:\\PICS\\holiday\\"));
    // With a slash at the end of the mask, the star stands for one folder level only.
    EXPECT_FALSE(m.matches("C:\\pics\\holiday\\deeper\\"));
    int changes = 0;
    m.onchange = [&](TMasks*) { ++changes; };
    // Setting the same masks again is no change, so only the next call raises the event.
    m.setmasks("c:\\pics\\*\\");
    m.setmasks("*.x");
    EXPECT_EQ(changes, 1);
}

TEST(tdualmask, IncludeAndExcludeSets) {
    tdualmask d;
    EXPECT_TRUE(d.matches("anything"));
    d.setmasks("*.txt", "");
    EXPECT_TRUE(d.matches("a.txt"));
    EXPECT_FALSE(d.matches("a.doc"));
    // A side given as empty has no mask object and is not tested, so callers must expect null
    // here.
    EXPECT_EQ(d.exclude(), nullptr);
    d.setmasks("", "*.tmp");
    EXPECT_EQ(d.include(), nullptr);
    EXPECT_TRUE(d.matches("a.doc"));
    EXPECT_FALSE(d.matches("b.TMP"));

    std::unique_ptr<tdualmask> made(newdualmask("*.txt;*.md", "secret*"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->matches("readme.md"));
    // The name fits both lists, and exclusion wins.
    EXPECT_FALSE(made->matches("secret.txt"));
}

TEST(tdualmask, PrefixAndSuffixWrapEachMask) {
    tdualmask d;
    // The mask becomes "*\*.txt", so a name without a backslash can't match.
    d.prefix = "*\\";
    d.matchfullpath = true;
    d.setmasks("*.txt", "");
    EXPECT_TRUE(d.include()->matchfullpath);
    EXPECT_TRUE(d.matches("c:\\a\\b.txt"));
    EXPECT_FALSE(d.matches("b.txt"));
}

} // namespace
} // namespace tolvex
