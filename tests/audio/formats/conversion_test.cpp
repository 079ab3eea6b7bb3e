/*
 * Checks conversion between sample rates, sample sizes and channel counts, first against values
 * worked out by hand and then against sox. 8-bit samples are unsigned around 128, 16-bit samples
 * signed with the low byte first. The expected results fix the order of the work: the sample size
 * changes before channels are averaged, and a rate change repeats or drops whole frames. The sox
 * tests create a tone, decode it, convert it and compare either the samples or the measured
 * frequency.
 */
#include "audio/services/audioservices.h"
#include "audiotesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace tolvex {
namespace {

// Halving the rate keeps frames 0 and 2 and drops the others: (-301 + 0) / 2 gives -150 and (1000
// + 3000) / 2 gives 2000. The last case proves the order: -255 and -257 become 0 and -1 in 8 bits,
// and their average cut toward zero is 0, stored as 0x80; averaging first would give -256 and then
// 0x7F. Three bytes of 16-bit stereo are less than one frame of four, so nothing remains.
TEST(Conversion, TableOfFormatChanges) {
    const struct {
        const char* name;
        const char* from;
        const char* to;
        std::string data, want;
    } cases[] = {
        {"one frame to a higher rate", "8000 8 1", "12000 8 1", "\x90", "\x90\x90"},
        {"no data", "8000 8 1", "16000 16 2", "", ""},
        {"a partial frame only", "8000 16 2", "8000 8 1", "\x01\x02\x03", ""},
        {"a trailing partial frame is cut", "8000 16 1", "8000 8 1", le16({512}) + "\x07", "\x82"},
        {"same format untouched", "8000 8 1", "8000  8 1", "\x90\x91\x92", "\x90\x91\x92"},
        {"halved rate averages the channels", "44100 16 2", "22050 16 1", le16({-301, 0, 5, 5, 1000, 3000, 7, 7}),
         le16({-150, 2000})},
        {"doubled rate repeats every frame once", "8000 8 1", "16000 16 2", "\x80\x81\x82",
         le16({0, 0, 0, 0, 256, 256, 256, 256, 512, 512, 512, 512})},
        {"16 to 8 bits divides toward zero", "8000 16 1", "8000 8 1", le16({-1, -256, -257, 32767, -32768, 255}),
         std::string("\x80\x7F\x7F\xFF\x00\x80", 6)},
        {"8-bit stereo to 16-bit mono", "8000 8 2", "8000 16 1", std::string("\x00\xFF\x81\x82\x7F\x80", 6),
         le16({-128, 384, -128})},
        {"mono to stereo repeats the value", "8000 16 1", "8000 8 2", le16({1024, -1024}), "\x84\x84\x7C\x7C"},
        {"stereo 8 to mono after the bits", "8000 16 2", "8000 8 1", le16({255, 255, -255, -257}), "\x80\x80"},
    };
    tass ass;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = c.data, error;
        ASSERT_TRUE(ass.convert(c.from, c.to, error, data)) << error;
        EXPECT_EQ(data, c.want);
    }
}

// The new count is frames * new rate / old rate, with halves going to the even number: 3 * 12000 /
// 8000 = 4.5 gives 4, while 1.5 gives 2. 1000 * 44100 / 48000 = 918.75 simply rounds to 919.
TEST(Conversion, FrameCountsRoundToEven) {
    tass ass;
    const struct {
        const char* from;
        const char* to;
        int frames, want;
    } cases[] = {
        {"8000 8 1", "12000 8 1", 1, 2},       {"8000 8 1", "12000 8 1", 3, 4}, // 4.5 to even
        {"12000 8 1", "8000 8 1", 3, 2},       {"44100 8 1", "48000 8 1", 44100, 48000},
        {"48000 8 1", "44100 8 1", 1000, 919}, {"11025 8 1", "8000 8 1", 11025, 8000},
        {"22050 8 1", "11025 8 1", 5, 2}, // 2.5 to even
    };
    for (const auto& c : cases) {
        // All these formats have one byte per frame, so the size of the string is the frame count.
        std::string data(static_cast<size_t>(c.frames), '\x80'), error;
        ASSERT_TRUE(ass.convert(c.from, c.to, error, data));
        EXPECT_EQ(static_cast<int>(data.size()), c.want) << c.from << " -> " << c.to << " of " << c.frames;
    }
}

TEST(Conversion, ResultAboveTheCapFailsBeforeAllocating) {
    tass ass;
    // Six times the frames at four bytes instead of one: 6000000 bytes would grow to 144000000.
    // The failure also drops the input.
    std::string data(6000000, '\x80'), error;
    EXPECT_FALSE(ass.convert("8000 8 1", "48000 16 2", error, data));
    EXPECT_EQ(error, "Out of memory");
    EXPECT_TRUE(data.empty());
}

class ConversionSox : public SoxOracle {
protected:
    // A sox-made sine and its samples as we decode them.
    std::string fixture(const std::string& name, int rate, int bits, int channels, std::string& spec,
                        const std::string& tones = "sine 440 sine 660") {
        const std::string file = path(name);
        // The -D option turns off dithering, whose random noise would make an exact comparison
        // impossible. Different tones for the two channels reveal a swapped or ignored channel.
        must("sox -D -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " +
             std::to_string(channels) + " " + file + " synth 0.5 " + tones);
        std::string data = read(file), error;
        // A check that carries on, since the fatal form cannot be used in a function returning a
        // value.
        EXPECT_TRUE(ass.decodeaudio(data, spec, error, "")) << error;
        return data;
    }
    // The samples of a file sox wrote.
    std::string samplesof(const std::string& file) {
        std::string data = read(file), spec, error;
        EXPECT_TRUE(ass.decodeaudio(data, spec, error, "")) << error;
        return data;
    }
    // The largest difference between two sample strings of the same layout.
    static int maxdifference(const std::string& a, const std::string& b, int bits) {
        EXPECT_EQ(a.size(), b.size());
        int worst = 0;
        // Stops at the shorter string, because the size check above reports a mismatch without
        // ending the function.
        for (size_t i = 0; i + bits / 8 <= std::min(a.size(), b.size()); i += bits / 8) {
            // The cast to int16_t restores the sign: the bytes FF FF join to 65535 and become -1.
            auto value = [&](const std::string& s) {
                return bits == 8 ? static_cast<unsigned char>(s[i])
                                 : static_cast<int16_t>(static_cast<unsigned char>(s[i]) |
                                                        (static_cast<unsigned char>(s[i + 1]) << 8));
            };
            worst = std::max(worst, std::abs(value(a) - value(b)));
        }
        return worst;
    }
    tass ass;
};

// Widening to 16 bits is exact, so it allows no difference. Narrowing and averaging discard a
// remainder that may be rounded differently, which can move a sample by one unit of the target
// size.
TEST_F(ConversionSox, BitsAndChannelsAgreeWithSox) {
    const struct {
        int rate, bits, channels;
        const char* soxargs;
        int tobits, tochannels, tolerance;
    } cases[] = {
        {22050, 8, 2, "-b 16", 16, 2, 0}, {8000, 8, 1, "-b 16", 16, 1, 0},  {44100, 16, 2, "-b 8", 8, 2, 1},
        {16000, 16, 1, "-b 8", 8, 1, 1},  {44100, 16, 2, "-c 1", 16, 1, 1}, {11025, 8, 2, "-c 1", 8, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.bits) + " " + std::to_string(c.channels) + " " +
                     c.soxargs);
        std::string spec, error;
        std::string data = fixture("in.wav", c.rate, c.bits, c.channels, spec);
        must("sox -D " + path("in.wav") + " " + c.soxargs + " " + path("out.wav"));
        const std::string want = samplesof(path("out.wav"));
        ASSERT_TRUE(ass.convert(spec, ass.spectext(c.rate, c.tobits, c.tochannels), error, data));
        // Comparing inside a plain condition keeps a failure from printing both sample strings.
        if (c.tolerance == 0) {
            EXPECT_TRUE(data == want);
        }
        EXPECT_LE(maxdifference(data, want, c.tobits), c.tolerance);
    }
}

// Repeating or dropping frames adds high overtones, so both measurements take the first channel
// through a 1500 Hz low-pass before the frequency is estimated.
TEST_F(ConversionSox, RateChangesKeepTheFrequency) {
    const struct {
        int rate, bits, channels;
        const char* to;
    } cases[] = {
        {44100, 16, 2, "22050 16 1"}, {8000, 8, 1, "48000 16 2"},  {48000, 16, 1, "44100 16 1"},
        {22050, 8, 2, "11025 8 2"},   {11025, 16, 1, "12000 8 1"}, {32000, 16, 2, "24000 16 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " to " + c.to);
        std::string spec, error;
        std::string data = fixture("in.wav", c.rate, c.bits, c.channels, spec, "sine 440");
        const double before =
            stat(must("sox " + path("in.wav") + " -n remix 1 lowpass 1500 stat"), "Rough   frequency");
        // Counted before the conversion, which replaces data.
        const int64_t frames = static_cast<int64_t>(data.size()) / (c.bits / 8 * c.channels);
        ASSERT_TRUE(ass.convert(spec, c.to, error, data));
        int rate, bits, channels;
        ass.parsespec(c.to, rate, bits, channels);
        EXPECT_EQ(static_cast<int64_t>(data.size()) / (bits / 8 * channels),
                  static_cast<int64_t>(std::nearbyint(static_cast<double>(frames) * rate / c.rate)));
        // The converted samples carry no head of their own, and sox needs one to know their
        // format.
        write(path("out.wav"), ass.wavehead(c.to, static_cast<int64_t>(data.size())) + data);
        const double after =
            stat(must("sox " + path("out.wav") + " -n remix 1 lowpass 1500 stat"), "Rough   frequency");
        // A missing measurement reads as -1, so the starting value is checked as well. The allowed
        // 2 percent is about 9 Hz at 440.
        EXPECT_GT(before, 400);
        EXPECT_NEAR(after, before, before * 0.02);
    }
}

} // namespace
} // namespace tolvex
