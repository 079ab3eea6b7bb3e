// The sealed text block: its start line's count, its line layout, finding it inside a longer
// text and the password's cut.
#include "tools/safeviewer/sealedtext.h"

#include "core/io/tio.h"
#include "core/services/getters.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

class SealedText : public frameworktest {};

const std::string endline = "[halt]--{ End of protected content }\r\n";

TEST_F(SealedText, TheStartLineCountsTheBlockWithItsLineBreaks) {
    const std::string b51 = getio()->base64encode(std::string(51, 'x'), 0);
    ASSERT_EQ(b51.size(), 68u);
    // A block of exactly one line ends with its line break, and an empty line follows.
    EXPECT_EQ(sealedtext(std::string(51, 'x')),
              "[Safe]--{ Password protected content - 70 b }\r\n" + b51 + "\r\n\r\n" + endline);
    const std::string b52 = getio()->base64encode(std::string(52, 'x'), 0);
    EXPECT_EQ(sealedtext(std::string(52, 'x')), "[Safe]--{ Password protected content - 74 b }\r\n" +
                                                    b52.substr(0, 68) + "\r\n" + b52.substr(68) + "\r\n" + endline);
    // 4,000 characters in 58 full lines and a short one; thousands separators.
    EXPECT_EQ(sealedtext(std::string(3000, 'x')).substr(0, 48), "[Safe]--{ Password protected content - 4,116 b }");
}

TEST_F(SealedText, TheBlockIsFoundInsideOtherTextAndReadAsFarAsItGoes) {
    const std::string sealed = sealedtext("secret bytes");
    const std::string block = getio()->base64encode("secret bytes", 0);
    const struct {
        std::string content;
        std::string block;
    } rows[] = {
        {sealed, block},
        // Notes before and after, as in a quoted mail.
        {"Hello,\r\nsee below.\r\n" + sealed + "Regards\r\n", block},
        // Markers in any case; without an end line it runs to the last line.
        {"[SAFE]--x\r\nab\r\ncd\r\n[HALT]--\r\nef", "abcd"},
        {"[safe]--x\nab\ncd", "abcd"},
        // A marker that does not begin its line opens nothing; the first start line counts.
        {"note [Safe]--\r\nab", ""},
        {"[Safe]--\r\nab\r\n[Safe]--\r\ncd", "ab[Safe]--cd"},
        // A header alone.
        {"[Safe]--{ Password protected content - 0 b }\r\n", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.content);
        EXPECT_EQ(sealedblock(r.content), r.block);
    }
    const struct {
        std::string content;
        bool sealed;
    } heads[] = {
        {sealed, true},
        {"note [sAfE]--", true},
        {std::string(900, ' ') + "[Safe]--", true},
        {std::string(1000, ' ') + "[Safe]--", false},
        {"[Safe]-", false},
        {"", false},
    };
    for (const auto& r : heads) {
        SCOPED_TRACE(r.content.substr(0, 40));
        EXPECT_EQ(issealed(r.content), r.sealed);
    }
}

TEST_F(SealedText, ALongPasswordKeepsItsMiddlePart) {
    std::string p104, p101;
    for (int i = 1; i <= 104; ++i)
        p104 += char(i);
    p101 = p104.substr(0, 101);
    EXPECT_EQ(sealpassword(p104), p104.substr(1, 100)); // characters 2 to 101
    EXPECT_EQ(sealpassword(p101), p101.substr(0, 100)); // characters 1 to 100
    EXPECT_EQ(sealpassword("k"), "k");
    EXPECT_EQ(sealpassword(std::string(5000, 'a') + "b"), std::string(100, 'a'));
}

} // namespace
} // namespace tolvex
