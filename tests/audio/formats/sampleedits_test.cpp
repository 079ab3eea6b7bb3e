/*
 * Feeds small hand-made strings of raw sound bytes to the editing calls of tass and compares the
 * outcome with values worked out by hand, then checks reversal against the sox program. The edits
 * work in place: one string carries the sound in and the result out, and a second receives the
 * error text. The first argument is a kind number whose meaning depends on the call: for speed,
 * stretch and reverse it gives the frame size (0 is two bytes, 1 is four, 2 is one), for echo, mix
 * and silence the sample width (0 is 8-bit, 1 is 16-bit). The argument order also differs between
 * calls, and since data and error are both strings, swapping them still compiles.
 */
#include "audio/services/audioservices.h"
#include "audiotesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvex {
namespace {

// Frames numbered 0, 1, 2, ... of the given size (the number in each frame's first byte pair).
std::string numbered(int frames, int framesize) {
    // Frame 300 of size 4 becomes 2C 01 55 55. With a frame size of 1 the high byte is lost, so
    // numbers repeat after 256 frames.
    std::string s;
    for (int f = 0; f < frames; ++f)
        for (int b = 0; b < framesize; ++b)
            s += static_cast<char>(b == 0 ? f & 0xFF : b == 1 ? (f >> 8) & 0xFF : 0x55);
    return s;
}

// The frame numbers back.
std::vector<int> numbers(const std::string& data, int framesize) {
    // A leftover shorter than a frame is skipped. One-byte frames need their own branch, because
    // reading data[at + 1] would take in the next frame.
    std::vector<int> out;
    for (size_t at = 0; at + framesize <= data.size(); at += framesize)
        out.push_back(framesize == 1
                          ? static_cast<unsigned char>(data[at])
                          : static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8));
    return out;
}

TEST(SampleEdits, SpeedPicksFrames) {
    tass ass;
    std::string error, data = numbered(1000, 4);
    ASSERT_TRUE(ass.changespeed(1, 200, error, data));
    // At 200 percent, result frame e is source frame 2e, so 1000 frames shrink to 500. At 50
    // percent below, each source frame appears twice.
    std::vector<int> got = numbers(data, 4);
    ASSERT_EQ(got.size(), 500u);
    for (int e = 0; e < 500; ++e)
        ASSERT_EQ(got[e], 2 * e);
    data = numbered(1000, 2);
    ASSERT_TRUE(ass.changespeed(0, 50, error, data));
    got = numbers(data, 2);
    ASSERT_EQ(got.size(), 2000u);
    for (int e = 0; e < 2000; ++e)
        ASSERT_EQ(got[e], e / 2);
    // 8-bit mono frames of one byte; a trailing partial frame is cut first.
    data = std::string("\x01\x02\x03\x04\x05", 5);
    ASSERT_TRUE(ass.changespeed(2, 250, error, data));
    EXPECT_EQ(data, "\x01\x03"); // L = 40: frames 0 and 2.5, halves down
    const std::string untouched = numbered(7, 4) + "\x09";
    data = untouched;
    ASSERT_TRUE(ass.changespeed(1, 100, error, data));
    EXPECT_EQ(data, untouched.substr(0, 28));
    data = "\x01\x02";
    ASSERT_TRUE(ass.changespeed(0, 10000, error, data)); // L = 1: at least one frame
    EXPECT_EQ(data, "\x01\x02");
}

TEST(SampleEdits, SpeedErrors) {
    tass ass;
    const struct {
        int kind, percent;
        bool ok;
        // The limits fit 10000 / percent rounded to nearest with halves going down: 20000 gives
        // 0.5 and so 0, which is refused, while 19999 gives slightly more than 0.5 and so 1. Zero
        // percent and an unknown kind report a different error from a negative percent.
        const char* error;
    } cases[] = {
        {1, 0, false, "Out of memory"},
        {1, -5, false, "Index out of range"},
        {1, 20000, false, "Index out of range"},
        {1, 19999, true, ""},
        {1, 1, true, ""},
        {3, 50, false, "Out of memory"},
    };
    for (const auto& c : cases) {
        std::string error, data = numbered(10, 4);
        EXPECT_EQ(ass.changespeed(c.kind, c.percent, error, data), c.ok) << c.percent;
        if (!c.ok) {
            EXPECT_EQ(error, c.error) << c.percent;
        }
    }
    std::string error, data;
    EXPECT_TRUE(ass.changespeed(1, 50, error, data));
    EXPECT_TRUE(data.empty());
}

TEST(SampleEdits, StretchToALength) {
    tass ass;
    std::string error, data = numbered(1000, 4);
    // The target is in bytes, and its last 3 make no whole frame. Result frame e takes source
    // frame e * 2 / 3 rounded to nearest: 0, 0.67 and 1.33 give 0, 1, 1.
    ASSERT_TRUE(ass.stretch(1, 1500 * 4 + 3, error, data));
    const std::vector<int> got = numbers(data, 4);
    ASSERT_EQ(got.size(), 1500u);
    for (int e = 0; e < 1500; e += 3) { // 0 1 1, 2 3 3, ...: every second frame twice
        EXPECT_EQ(got[e], e / 3 * 2);
        EXPECT_EQ(got[e + 1], e / 3 * 2 + 1);
        EXPECT_EQ(got[e + 2], e / 3 * 2 + 1);
    }
    data = numbered(4, 2);
    ASSERT_TRUE(ass.stretch(0, 8, error, data));
    EXPECT_EQ(data, numbered(4, 2));
    // A target smaller than one frame, even a negative one, succeeds with empty data rather than
    // failing.
    for (int64_t target : {int64_t{1}, int64_t{0}, int64_t{-8}}) {
        data = numbered(4, 2);
        ASSERT_TRUE(ass.stretch(0, target, error, data));
        EXPECT_TRUE(data.empty()) << target;
    }
    data = "\x01";
    ASSERT_TRUE(ass.stretch(0, 100, error, data));
    EXPECT_TRUE(data.empty());
    data = numbered(4, 1);
    ASSERT_TRUE(ass.stretch(2, 8, error, data));
    // The positions are 0, 0.5, 1, 1.5 and so on, and halves go down, so each frame is doubled.
    EXPECT_EQ(numbers(data, 1), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
    data = numbered(4, 4);
    EXPECT_FALSE(ass.stretch(1, int64_t{1} << 40, error, data)); // far above the cap
    EXPECT_EQ(error, "Out of memory");
    // A refused stretch leaves the sound as it was.
    EXPECT_EQ(data, numbered(4, 4));
}

TEST(SampleEdits, ReverseKeepsFramesWhole) {
    tass ass;
    std::string error, data = "ABCDEFGHIJ";
    // Ten bytes hold two whole four-byte frames. The trailing IJ is dropped before the swap, and
    // the bytes inside a frame keep their order.
    ASSERT_TRUE(ass.reverse(1, data, error));
    EXPECT_EQ(data, "EFGHABCD");
    data = "ABCDE";
    ASSERT_TRUE(ass.reverse(0, data, error));
    EXPECT_EQ(data, "CDAB");
    data = "ABC";
    ASSERT_TRUE(ass.reverse(2, data, error));
    EXPECT_EQ(data, "CBA");
    data = "ABC";
    ASSERT_TRUE(ass.reverse(1, data, error));
    EXPECT_TRUE(data.empty());
}

TEST(SampleEdits, EchoAddsTheDelayedSound) {
    tass ass;
    const struct {
        const char* name;
        int kind;
        int64_t delay;
        std::string data, want;
    } cases[] = {
        {"16-bit fades", 1, 4, le16({1000, 0, 0, 0, 0, 0, -7}), le16({1000, 0, 500, 0, 250, 0, 121})},
        {"16-bit delay 8 bytes is 4 samples", 1, 8, le16({400, 2, 0, 0, 0, 0, 0, 0, 0}),
         le16({400, 2, 0, 0, 200, 1, 0, 0, 100})},
        {"16-bit delay 3 bytes is none", 1, 3, le16({100, 0, 0}), le16({100, 0, 0})},
        {"16-bit toward zero", 1, 4, le16({-3, 0, 0}), le16({-3, 0, -1})},
        {"8-bit changes the later sample", 0, 1, "\xC0\x80\x80\x80", "\xC0\xA0\x90\x88"},
        {"8-bit delay 0", 0, 0, "\xC0\x80", "\xC0\x80"},
        {"8-bit negative delay", 0, -1000, "\xC0\x80\x01", "\xC0\x80\x01"},
        {"16-bit negative delay", 1, -1000, le16({1, 2}), le16({1, 2})},
        {"delay beyond the data", 1, 2147483647, le16({5, 6}), le16({5, 6})},
        {"a partial sample is cut", 1, 4, le16({100, 0, 0}) + "\x01", le16({100, 0, 50})},
        {"empty", 0, 3, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error, data = c.data;
        ASSERT_TRUE(ass.echo(c.kind, c.delay, error, data));
        EXPECT_EQ(data, c.want);
    }
}

TEST(SampleEdits, MixAndSilence) {
    tass ass;
    std::string error;
    std::string data = le16({100, -100, 7, 7, 1, 2, 3, 4, 5, 6});
    // Overlapping samples are averaged toward zero, so (-100 - 101) / 2 is -100 and (7 - 8) / 2 is
    // 0. Samples past the end of the second sound stay unchanged.
    ASSERT_TRUE(ass.mix(1, data, error, le16({0, -101, -8, 9})));
    EXPECT_EQ(data, le16({50, -100, 0, 8, 1, 2, 3, 4, 5, 6}));
    // The explicit lengths keep the zero bytes, at which a plain literal would end.
    data = std::string("\xFF\x00\x80", 3);
    ASSERT_TRUE(ass.mix(0, data, error, std::string("\xFF\x00", 2)));
    EXPECT_EQ(data, std::string("\xFF\x00\x80", 3));
    data = "\x90\x70";
    ASSERT_TRUE(ass.mix(0, data, error, "\x81\x7E\x00"));
    EXPECT_EQ(data, "\x88\x77");
    data = "\x90";
    ASSERT_TRUE(ass.mix(0, data, error, ""));
    EXPECT_EQ(data, "\x90");

    // Silence replaces the old content. It is zero at 16 bits but 0x80, the middle of the unsigned
    // range, at 8 bits; an odd byte count is rounded down to whole 16-bit samples.
    ASSERT_TRUE(ass.silence(1, 7, error, data));
    EXPECT_EQ(data, std::string(6, '\0'));
    ASSERT_TRUE(ass.silence(0, 3, error, data));
    EXPECT_EQ(data, "\x80\x80\x80");
    ASSERT_TRUE(ass.silence(1, 1, error, data));
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(ass.silence(1, tass::maxaudiobytes + 2, error, data));
    EXPECT_FALSE(ass.silence(2, 4, error, data));
    EXPECT_EQ(error, "Out of memory");
}

class SampleEditsSox : public SoxOracle {};

TEST_F(SampleEditsSox, ReverseMatchesSox) {
    const struct { int bits, channels, kind; } cases[] = {{16, 2, 1}, {8, 2, 0}, {16, 1, 0}, {8, 1, 2}};
    tass ass;
    for (const auto& c : cases) {
        const std::string args = "-r 8000 -b " + std::to_string(c.bits) + " -c " + std::to_string(c.channels);
        SCOPED_TRACE(args);
        // The long fade-out makes the sound differ from its own reversal, and the two tones tell
        // stereo channels apart. Dither is off (-D), so the bytes can match exactly.
        must("sox -D -n " + args + " " + path("in.wav") + " synth 0.3 sine 300 sine 500 fade 0 0.3 0.2");
        must("sox -D " + path("in.wav") + " " + path("out.wav") + " reverse");
        std::string data = read(path("in.wav")), want = read(path("out.wav")), spec, error;
        ASSERT_TRUE(ass.decodeaudio(data, spec, error, ""));
        ASSERT_TRUE(ass.decodeaudio(want, spec, error, ""));
        ASSERT_TRUE(ass.reverse(c.kind, data, error));
        EXPECT_EQ(data.size(), want.size());
        // Comparing to a bool keeps a failure from printing the whole sound.
        EXPECT_TRUE(data == want);
    }
}

} // namespace
} // namespace tolvex
