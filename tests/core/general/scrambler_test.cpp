#include "core/general/randomsource.h"
#include "core/general/scrambler.h"
#include "core/startup/builtinkeys.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

using namespace tolvex;

namespace {

// Restores the default generator whatever a test injected.
class ScramblerTest : public frameworktest {
protected:
    void TearDown() override { setrandomsource(nullptr); }
};

std::string allbytesfrom(int first) {
    std::string s;
    for (int c = first; c <= 255; ++c)
        s += static_cast<char>(c);
    return s + "'quoted' ''twice''";
}

} // namespace

TEST_F(ScramblerTest, BytescrambleModes) {
    const std::string key = "\x05\xF0";
    EXPECT_EQ(bytescramble("\xFE\x20\x01", key, 0), "\x03\x10\x06");
    EXPECT_EQ(bytescramble("\x03\x10\x06", key, 1), "\xFE\x20\x01");
    EXPECT_EQ(bytescramble("\xFE\x20", key, 2), "\x11\x1E"); // 254+5-242, 32+240-242
    EXPECT_EQ(bytescramble("\x11\x1E", key, 3), "\xFE\x20");
    EXPECT_EQ(bytescramble("abc", key, 5), "abc");
    // The built-in key stands in for an empty one.
    EXPECT_EQ(bytescramble("aaa", "", 0), bytescramble("aaa", builtinkeys::bytescramblekey, 0));
}

TEST_F(ScramblerTest, BytescrambleModePairsUndoEachOther) {
    std::string any;
    for (int c = 0; c <= 255; ++c)
        any += static_cast<char>(c);
    EXPECT_EQ(bytescramble(bytescramble(any, "k3y!", 0), "k3y!", 1), any);
    const std::string safe = allbytesfrom(14);
    EXPECT_EQ(bytescramble(bytescramble(safe, "k3y!", 2), "k3y!", 3), safe);
}

TEST_F(ScramblerTest, BytescrambleintoStoresNothingWithoutKey) {
    std::string out = "kept";
    bytescrambleinto("text", "", 0, out);
    EXPECT_EQ(out, "kept");
}

TEST_F(ScramblerTest, HandAssembledTextUnscrambles) {
    const std::string onetime = "QWERTYUIOP";
    const std::string text = "It's 12 o'clock";
    const std::string& fixed = scramblerkey();
    std::string key, body;
    for (size_t i = 0; i < onetime.size(); ++i) { // key mode 3 under the fixed key
        const int d = static_cast<unsigned char>(onetime[i]) - static_cast<unsigned char>(fixed[i % fixed.size()]);
        key += static_cast<char>(d >= 14 ? d : d + 242);
    }
    for (size_t i = 0; i < text.size(); ++i) { // body mode 2 under the one-time key
        const int s = static_cast<unsigned char>(text[i]) + static_cast<unsigned char>(onetime[i % onetime.size()]);
        body += static_cast<char>(s <= 255 ? s : s - 242);
    }
    std::string assembled = static_cast<char>(10 + 14) + key + body, safe;
    for (char c : assembled)
        safe += (c == '\'') ? std::string("''") : std::string(1, c);

    std::string result;
    scrambletext(safe, 0, result);
    EXPECT_EQ(result, text);
}

TEST_F(ScramblerTest, BothFormsRoundTrip) {
    for (int keychoice : {0, 40}) { // one-time keys of 10 and 50 characters
        setrandomsource([keychoice](int range) { return range == 41 ? keychoice : 7 % range; });
        for (int form : {0, 1}) {
            const std::string text = form == 0 ? allbytesfrom(14) : allbytesfrom(0);
            std::string scrambled, back;
            scramble(text, 1, form, scrambled);
            ASSERT_FALSE(scrambled.empty());
            EXPECT_EQ(static_cast<unsigned char>(scrambled[0]), 10 + keychoice + 14);
            scramble(scrambled, 0, form, back);
            EXPECT_EQ(back, text) << "form " << form << " key " << keychoice;
        }
    }
}

TEST_F(ScramblerTest, ScramblingTwiceDiffers) {
    std::string a, b, back;
    scrambletext("the same text", 1, a);
    scrambletext("the same text", 1, b);
    EXPECT_NE(a, b);
    const int first = static_cast<unsigned char>(a[0]);
    EXPECT_GE(first, 24);
    EXPECT_LE(first, 64);
    scrambletext(b, 0, back);
    EXPECT_EQ(back, "the same text");
}

TEST_F(ScramblerTest, MalformedScrambledTextsGiveEmpty) {
    std::string result = "x";
    scramble("", 0, 1, result);
    EXPECT_EQ(result, "");
    scramble(std::string(1, '\x0D') + "abc", 0, 1, result); // first byte below 14
    EXPECT_EQ(result, "");
    scramble(std::string(1, static_cast<char>(64)) + "short", 0, 1, result); // says 50 key bytes
    EXPECT_EQ(result, "");
    scramble(std::string(1, static_cast<char>(14)) + "abc", 0, 1, result); // no key at all
    EXPECT_EQ(result, "");
}

TEST_F(ScramblerTest, OneTimeKeysUseFiftyCharacters) {
    setrandomsource([](int range) { return range - 1; });
    const std::string last = makeonetimekey();
    EXPECT_EQ(last.size(), 50u);
    setrandomsource([](int) { return 0; });
    const std::string first = makeonetimekey();
    EXPECT_EQ(first.size(), 10u);
    EXPECT_NE(first[0], last[0]);
    EXPECT_EQ(last.find('\''), std::string::npos);
}
