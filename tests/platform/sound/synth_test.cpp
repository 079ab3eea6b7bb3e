#include "platform/sound/synth.h"
#include "platform/sys/time.h"
#include "support/temproot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>
#include <unistd.h>

namespace plat::sound {
namespace {

std::string readall(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RenderDevice : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(defaultsoundfont, R_OK) != 0) GTEST_SKIP() << "no sound font";
        quietsoundlibraries();
    }
    void TearDown() override { plat::sys::settickSource(nullptr); }
    const testsupport::scratchfolder folder;
};

// Opening reads no font: the synthesiser is made by the first message, and the file holds the
// same samples as one whose synthesiser was made at the open.
TEST_F(RenderDevice, TheFirstMessageMakesTheSynthesiserWithTheSameSamples) {
    uint32_t now = 1000;
    plat::sys::settickSource([&] { return now; });
    auto render = [&](const std::string& name, bool loadatopen) {
        const std::string path = folder.path() + "/" + name;
        now = 1000;
        renderdevice device(path);
        EXPECT_TRUE(device.open(0)) << device.lasterror();
        EXPECT_TRUE(device.reset(0));
        if (loadatopen) {
            EXPECT_TRUE(device.send(0, 0x6407B0)); // volume 100, as it is already
        }
        EXPECT_EQ(device.loaded(), loadatopen);
        now += 700;
        EXPECT_TRUE(device.send(0, 0x0EC0)); // tubular bells
        EXPECT_TRUE(device.loaded());
        EXPECT_TRUE(device.send(0, 0x643C90));
        now += 400;
        EXPECT_TRUE(device.send(0, 0x003C80));
        EXPECT_TRUE(device.close(0));
        return readall(path);
    };
    const std::string early = render("early.wav", true), late = render("late.wav", false);
    EXPECT_GT(early.size(), 44u + 4 * samplerate);
    EXPECT_TRUE(early == late) << "the two renders differ";

    // A file closed before anything played still holds its silence and tail.
    now = 1000;
    const std::string path = folder.path() + "/silent.wav";
    {
        renderdevice device(path);
        ASSERT_TRUE(device.open(0));
        now += 500;
        EXPECT_TRUE(device.close(0));
    }
    EXPECT_EQ(readall(path).size(), 44 + 4 * (size_t(samplerate) * (500 + renderdevice::tailms) / 1000));
}

// Silence is written as zeros without the synthesiser: before the first note and once the
// voices and their echo have died away. The notes start at the same frames and sound as loud;
// only the synthesiser's dither and the slow sweep of its chorus and echo differ in phase.
TEST_F(RenderDevice, SilenceIsZerosAndTheNotesStartWhereTheyDid) {
    uint32_t now = 1000;
    plat::sys::settickSource([&] { return now; });
    const uint32_t starts[] = {300, 30700}; // ms from the open
    auto render = [&](const std::string& name, bool skip) {
        const std::string path = folder.path() + "/" + name;
        now = 1000;
        renderdevice device(path);
        device.skipquiet = skip;
        EXPECT_TRUE(device.open(0)) << device.lasterror();
        now += starts[0];
        EXPECT_TRUE(device.send(0, 0x0EC0)); // tubular bells
        for (uint32_t note : {0x3C, 0x3E}) {
            EXPECT_TRUE(device.send(0, 0x640090 | note << 8));
            now += 400;
            EXPECT_TRUE(device.send(0, 0x000080 | note << 8));
            now += 30000; // the bell's voices end in about 20 s
        }
        EXPECT_TRUE(device.close(0));
        const std::string bytes = readall(path);
        std::vector<int16_t> samples((bytes.size() - 44) / 2);
        std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
        return samples;
    };
    const std::vector<int16_t> skipped = render("skipped.wav", true), full = render("full.wav", false);
    ASSERT_EQ(skipped.size(), full.size());
    ASSERT_GT(skipped.size(), size_t(2) * samplerate * 64);
    const auto at = [](uint32_t ms) { return size_t(ms) * samplerate / 1000 * 2; };
    for (const uint32_t start : starts) {
        SCOPED_TRACE(start);
        // The 280 ms before the note: zeros where the synthesiser dithers.
        const auto zero = [](int16_t v) { return v == 0; };
        EXPECT_TRUE(std::all_of(skipped.begin() + long(at(start - 290)), skipped.begin() + long(at(start - 10)), zero));
        EXPECT_FALSE(std::all_of(full.begin() + long(at(start - 290)), full.begin() + long(at(start - 10)), zero));
        const auto onset = [&](const std::vector<int16_t>& s) {
            size_t i = at(start);
            while (i < s.size() && std::abs(int(s[i])) < 64)
                ++i;
            return i;
        };
        EXPECT_EQ(onset(skipped), onset(full));
        const auto energy = [&](const std::vector<int16_t>& s) {
            double sum = 0;
            for (size_t i = at(start); i < at(start + 2000); ++i)
                sum += double(s[i]) * s[i];
            return sum;
        };
        EXPECT_NEAR(std::sqrt(energy(skipped) / energy(full)), 1.0, 0.03);
    }
}

TEST_F(RenderDevice, ABlockNotOpenTakesNothingAndAMissingFontRefusesTheOpen) {
    renderdevice device(folder.path() + "/out.wav");
    EXPECT_FALSE(device.send(1, 0x643C90));
    EXPECT_FALSE(device.reset(1));
    EXPECT_FALSE(device.close(1));
    EXPECT_FALSE(device.loaded());
    renderdevice missing(folder.path() + "/missing.wav", folder.path() + "/none.sf2");
    EXPECT_FALSE(missing.open(0));
    EXPECT_NE(missing.lasterror().find("no sound font"), std::string::npos);
    EXPECT_FALSE(missing.send(0, 0x643C90));
}

} // namespace
} // namespace plat::sound
