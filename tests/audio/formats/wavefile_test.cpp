/*
 * Checks the writing and reading of WAVE headers, first against bytes laid out by hand and then
 * against sox in both directions. The helpers below build files chunk by chunk, so a test can give
 * a chunk a false size or put chunks in an unusual order. Reading removes the header from the data
 * in place and yields a spec text of rate, bits and channels such as "22050 16 2". Three error
 * texts separate a file that is not recognised, one that is broken and one whose format is not
 * supported.
 */
#include "audio/formats/wavefile.h"
#include "audio/services/audioservices.h"
#include "audiotesting.h"
#include "core/general/littleendian.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvex {
namespace {

// The size is passed separately so that it can contradict the body. RIFF chunks start at even
// offsets, so an odd body gets a padding byte that the size does not count.
std::string chunk(const std::string& id, const std::string& body, uint32_t size) {
    std::string c = id;
    putle<uint32_t>(c, size);
    c += body;
    if (body.size() % 2) c += '\0';
    return c;
}
std::string chunk(const std::string& id, const std::string& body) {
    return chunk(id, body, static_cast<uint32_t>(body.size()));
}

// Builds the 16-byte format body with the byte rate and block size derived from the other values:
// 22050 Hz, 2 channels and 16 bits give 88200 and 4.
std::string formatbody(int tag, int channels, uint32_t rate, int bits) {
    std::string b;
    putle<uint16_t>(b, static_cast<uint16_t>(tag));
    putle<uint16_t>(b, static_cast<uint16_t>(channels));
    putle<uint32_t>(b, rate);
    putle<uint32_t>(b, rate * channels * bits / 8);
    putle<uint16_t>(b, static_cast<uint16_t>(channels * bits / 8));
    putle<uint16_t>(b, static_cast<uint16_t>(bits));
    return b;
}

std::string riff(const std::string& chunks) {
    std::string w = "RIFF";
    // The RIFF size leaves out its own 8-byte head but counts the "WAVE" tag, hence the 4.
    putle<uint32_t>(w, static_cast<uint32_t>(4 + chunks.size()));
    return w + "WAVE" + chunks;
}

// Four bytes make exactly one frame of 16-bit stereo, the format most table rows declare.
const std::string samples = "\x01\x02\x03\x04";

TEST(WaveFile, GoldenHeaderOfEightBitMono) {
    tass ass;
    const std::string head = ass.wavehead("8000 8 1", 1000);
    // The 58 bytes are 12 for RIFF and WAVE, 26 for an 18-byte format chunk, 12 for "fact" and 8
    // for the head of "data". The RIFF size is therefore 1000 + 50 = 1050, or 0x41A. The length is
    // given explicitly because the text contains zero bytes.
    const std::string want("RIFF\x1A\x04\0\0WAVEfmt \x12\0\0\0\x01\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0\0\0"
                           "fact\x04\0\0\0\xE8\x03\0\0data\xE8\x03\0\0",
                           58);
    EXPECT_EQ(head, want);
    std::string file(1000, '\x80'), spec = "8000 8 1", error;
    ASSERT_TRUE(ass.encodeaudio(file, spec, error, "C:\\x.wav"));
    EXPECT_EQ(file.size(), 1058u);
    EXPECT_EQ(file.substr(0, 58), want);
    // A trailing partial frame counts in the RIFF size only.
    const std::string stereo = ass.wavehead("44100 16 2", 1001);
    // With 1001 bytes of four-byte frames, RIFF counts 1001 + 50, "fact" holds 250 frames and
    // "data" only the 1000 bytes they fill.
    EXPECT_EQ(getle<uint32_t>(stereo, 4), 1051u);
    EXPECT_EQ(getle<uint32_t>(stereo, 46), 250u);
    EXPECT_EQ(getle<uint32_t>(stereo, 54), 1000u);
    EXPECT_EQ(getle<uint32_t>(stereo, 28), 176400u);
    EXPECT_EQ(getle<uint16_t>(stereo, 32), 4);
}

TEST(WaveFile, ReadsBackWhatItWritesWithEveryByteAfterTheHeader) {
    tass ass;
    std::string data = ass.wavehead("44100 16 2", 1001) + std::string(1001, '\x55');
    std::string spec, error;
    int headerlength = 0;
    ASSERT_TRUE(ass.readwavehead(data, spec, headerlength, error)) << error;
    EXPECT_EQ(spec, "44100 16 2");
    EXPECT_EQ(headerlength, 58);
    // The "data" size says 1000, yet the 1001st byte comes back too: what follows the header is
    // kept regardless of that size.
    EXPECT_EQ(data, std::string(1001, '\x55'));
}

TEST(WaveFile, HeaderCutAtEveryByteIsRefusedWithoutReadingPastIt) {
    tass ass;
    const std::string whole = ass.wavehead("8000 8 1", 2) + "\x80\x81";
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A copy of exactly the cut size, so the sanitizer sees any read past it.
        std::string data(whole.data(), cut), spec = "unchanged", error;
        const bool ok = ass.readwave(data, spec, error);
        // Below 12 bytes the RIFF and WAVE tags are incomplete, so the file is not recognised.
        // From 12 to 57 it is recognised but broken. At 58 the header is whole, and a sound with
        // no samples is accepted.
        if (cut < 12) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, "Unknown format");
        } else if (cut < 58) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, "Data corrupt");
        } else {
            ASSERT_TRUE(ok);
            EXPECT_EQ(data, whole.substr(58, cut - 58));
        }
        if (!ok) {
            EXPECT_EQ(spec, "unchanged");
        }
    }
}

TEST(WaveFile, ChunkLayoutsAndBadFields) {
    const std::string pcm = chunk("fmt ", formatbody(1, 2, 22050, 16));
    const struct {
        const char* name;
        std::string file;
        const char* error; // nullptr: read as 22050 16 2 with the samples after "data"
    } cases[] = {
        {"plain", riff(pcm + chunk("data", samples)), nullptr},
        {"junk first", riff(chunk("JUNK", std::string(28, 'j')) + pcm + chunk("data", samples)), nullptr},
        {"odd list padded", riff(pcm + chunk("LIST", "abc") + chunk("data", samples)), nullptr},
        {"extended format",
         riff(chunk("fmt ", formatbody(1, 2, 22050, 16) + std::string("\0\0", 2)) + chunk("data", samples)), nullptr},
        {"riff size past the file", "RIFF\xFF\xFF\xFF\xFFWAVE" + pcm + chunk("data", samples), nullptr},
        {"data size past the file", riff(pcm + chunk("data", samples, 0xFFFFFFFF)), nullptr},
        {"data at 196", riff(chunk("JUNK", std::string(152, 'j')) + pcm + chunk("data", samples)), nullptr},
        {"data at 198", riff(chunk("JUNK", std::string(154, 'j')) + pcm + chunk("data", samples)), "Unknown format"},
        {"data at 200", riff(chunk("JUNK", std::string(156, 'j')) + pcm + chunk("data", samples)), "Unknown format"},
        {"no tags", "RIFX" + riff(pcm + chunk("data", samples)).substr(4), "Unknown format"},
        {"not wave", "RIFF\x10\0\0\0AVI " + pcm + chunk("data", samples), "Unknown format"},
        {"format tag 3", riff(chunk("fmt ", formatbody(3, 2, 22050, 16)) + chunk("data", samples)), "Unknown format"},
        {"extensible", riff(chunk("fmt ", formatbody(0xFFFE, 2, 22050, 16)) + chunk("data", samples)),
         "Unknown format"},
        {"data before format", riff(chunk("data", samples) + pcm), "Data corrupt"},
        {"no format", riff(chunk("data", samples)), "Data corrupt"},
        {"format too small", riff(chunk("fmt ", formatbody(1, 2, 22050, 16).substr(0, 14)) + chunk("data", samples)),
         "Data corrupt"},
        {"huge format block", riff(chunk("fmt ", formatbody(1, 2, 22050, 16), 0xFFFFFFF0) + chunk("data", samples)),
         "Data corrupt"},
        {"chunk size wraps", riff(chunk("JUNK", "", 0xFFFFFFF8) + pcm + chunk("data", samples)), "Unknown format"},
        {"chunks end early", riff(pcm), "Data corrupt"},
        {"zero channels", riff(chunk("fmt ", formatbody(1, 0, 22050, 16)) + chunk("data", samples)),
         "Unsupported format"},
        {"three channels", riff(chunk("fmt ", formatbody(1, 3, 22050, 16)) + chunk("data", samples)),
         "Unsupported format"},
        {"zero rate", riff(chunk("fmt ", formatbody(1, 2, 0, 16)) + chunk("data", samples)), "Unsupported format"},
        {"rate 96000", riff(chunk("fmt ", formatbody(1, 2, 96000, 16)) + chunk("data", samples)), "Unsupported format"},
        {"rate wraps to 22050",
         riff(chunk("fmt ", formatbody(1, 2, 22050u + 0x80000000u, 16)) + chunk("data", samples)),
         "Unsupported format"},
        {"24 bits", riff(chunk("fmt ", formatbody(1, 2, 22050, 24)) + chunk("data", samples)), "Unsupported format"},
    };
    tass ass;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = c.file, spec, error;
        const bool ok = ass.readwave(data, spec, error);
        if (!c.error) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(spec, "22050 16 2");
            EXPECT_EQ(data, samples);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, c.error);
            // A refused file is handed back whole, header included.
            EXPECT_EQ(data, c.file);
        }
    }
}

TEST(WaveFile, WalkReportsTheDataChunkCutToTheFile) {
    twavechunks found;
    std::string error;
    const std::string file = riff(chunk("fmt ", formatbody(1, 1, 8000, 8)) + chunk("data", samples, 1000));
    ASSERT_TRUE(walkwavechunks(file, 200, found, error));
    // The data starts after 12 bytes of RIFF head, 24 of format chunk and 8 of data head. The
    // declared 1000 bytes are cut to the 4 present.
    EXPECT_EQ(found.datastart, 44u);
    EXPECT_EQ(found.datasize, 4u);
    EXPECT_EQ(found.blockalign, 1);
    // A reader that allows a longer header before "data" passes its own limit.
    const std::string late = riff(chunk("JUNK", std::string(400, 'j')) + file.substr(12));
    // The "data" id now stands at 12 + 408 + 24 = 444, past the first limit and within the second.
    EXPECT_FALSE(walkwavechunks(late, 200, found, error));
    EXPECT_TRUE(walkwavechunks(late, 1000, found, error));
}

// The fixture supplies scratch paths and runs sox, whose output serves as the reference.
class WaveFileSox : public SoxOracle {};

TEST_F(WaveFileSox, SoxReadsEveryFormatWeWrite) {
    tass ass;
    for (int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        for (int bits : {8, 16})
            for (int channels : {1, 2}) {
                const std::string spec = ass.spectext(rate, bits, channels);
                SCOPED_TRACE(spec);
                // A tenth of a second, rounded down: 11025 Hz gives 1102 frames, which is why the
                // length below is compared with frames / rate and not with 0.1.
                const int frames = rate / 10;
                std::string data;
                // Since 37 is odd, any 256 bytes in a row are all different, so a shifted or
                // swapped byte shows up in the raw comparison.
                for (int i = 0; i < frames * channels * bits / 8; ++i)
                    data += static_cast<char>((i * 37 + rate) & 0xFF);
                const std::string file = path("f.wav");
                write(file, ass.wavehead(spec, static_cast<int64_t>(data.size())) + data);
                const std::string i = must("sox --i " + file);
                EXPECT_EQ(info(i, "Sample Rate"), std::to_string(rate));
                EXPECT_EQ(info(i, "Channels"), std::to_string(channels));
                EXPECT_EQ(info(i, "Precision"), std::to_string(bits) + "-bit");
                EXPECT_NE(info(i, "Duration").find("= " + std::to_string(frames) + " samples"), std::string::npos)
                    << info(i, "Duration");
                EXPECT_NEAR(stat(must("sox " + file + " -n stat"), "Length (seconds)"),
                            static_cast<double>(frames) / rate, 1e-6);
                EXPECT_EQ(must("sox " + file + " -t raw -"), data);
            }
}

TEST_F(WaveFileSox, SoxFilesDecodeToTheirExactSamples) {
    // Sox marks files of more than 16 bits or two channels as extensible, so they fail on the
    // format tag. The 96000 and 6000 Hz files carry the plain tag and fail later, on the rate.
    const struct {
        int rate, bits, channels;
        const char* spec; // nullptr: refused with the error
        const char* error;
    } cases[] = {
        {8000, 8, 1, "8000 8 1", nullptr},           {11025, 16, 2, "11025 16 2", nullptr},
        {22050, 8, 2, "22050 8 2", nullptr},         {44100, 16, 1, "44100 16 1", nullptr},
        {48000, 16, 2, "48000 16 2", nullptr},       {12000, 8, 1, "12000 8 1", nullptr},
        {8000, 24, 1, nullptr, "Unknown format"},    {8000, 32, 2, nullptr, "Unknown format"},
        {8000, 16, 3, nullptr, "Unknown format"},    {96000, 16, 1, nullptr, "Unsupported format"},
        {6000, 8, 2, nullptr, "Unsupported format"},
    };
    tass ass;
    for (const auto& c : cases) {
        const std::string args =
            "-r " + std::to_string(c.rate) + " -b " + std::to_string(c.bits) + " -c " + std::to_string(c.channels);
        SCOPED_TRACE(args);
        const std::string file = path("f.wav");
        must("sox -D -n " + args + " " + file + " synth 0.25 sine 440");
        std::string data = read(file), spec, error;
        const bool ok = ass.decodeaudio(data, spec, error, "");
        if (c.spec) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(spec, c.spec);
            const std::string raw = must("sox " + file + " -t raw -");
            EXPECT_EQ(data.size(), raw.size());
            EXPECT_TRUE(data == raw);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, c.error);
            // Unlike readwave, decodeaudio empties both data and spec when it fails.
            EXPECT_TRUE(data.empty() && spec.empty());
        }
    }
}

} // namespace
} // namespace tolvex
