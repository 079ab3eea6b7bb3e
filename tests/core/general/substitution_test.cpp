/*
 * Pins the text substitution helpers: what counts as a match, when case matters, and where added
 * text lands. The in-place forms report whether they exchanged something, so several cases check
 * both the result and the text.
 */
#include "core/general/substitution.h"

#include <gtest/gtest.h>

using namespace tolvex;

TEST(Substitution, Characters) {
    EXPECT_EQ(copyreplacechar("a.b.c", '.', '/'), "a/b/c");
    EXPECT_EQ(copyremovechar("a.b.c", '.'), "abc");
    std::string s;
    replacechar(s, 'a', 'b');
    EXPECT_EQ(s, "");
}

TEST(Substitution, ReplaceallNeverRescansInsertedText) {
    std::string s = "aaa";
    // A rescan of the inserted "aa" would find an "a" again and again and not end.
    EXPECT_TRUE(replaceall(s, "a", "aa"));
    EXPECT_EQ(s, "aaaaaa");
    EXPECT_EQ(copyreplaceall("x''y'", "''", "'"), "x'y'");
    EXPECT_EQ(copyreplaceall("Abc", "a", "z"), "Abc"); // exact comparison
    std::string t = "abc";
    EXPECT_FALSE(replaceall(t, "", "z"));
    EXPECT_FALSE(replaceall(t, "q", "z"));
}

TEST(Substitution, ReplacetextPlainIgnoresCase) {
    std::string s = "Cat cat CAT";
    EXPECT_TRUE(replacetext(s, "cat", false, true, "", "", "dog"));
    EXPECT_EQ(s, "dog dog dog");
}

TEST(Substitution, ReplacetextWrapsOccurrences) {
    std::string s = "see <a title=see>see</a> seen";
    // The closing text stands before the opening one in the arguments, and "!" follows the found
    // word inside both.
    EXPECT_TRUE(replacetext(s, "see", true, true, "</b>", "<b>", "!"));
    EXPECT_EQ(s, "<b>see!</b> <a title=see><b>see!</b></a> seen");
    std::string none = "seen";
    EXPECT_FALSE(replacetext(none, "see", false, true, "]", "[", ""));
    EXPECT_EQ(none, "seen");
}

TEST(Substitution, PositionLimitLooksOnlyAtTheStart) {
    std::string s = "##a ##b";
    // Only a match at the very start counts here.
    EXPECT_TRUE(replacetextex(s, "##", 999, false, false, "", "", "*"));
    EXPECT_EQ(s, "*a ##b");
    std::string t = "a ##";
    EXPECT_FALSE(replacetextex(t, "##", 999, false, false, "", "", "*"));
}
