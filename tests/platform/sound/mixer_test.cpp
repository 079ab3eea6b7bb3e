/*
 * Checks the system mixer, the choice of mixer for a sound setting, and the effect of the
 * synthesiser's volume share on rendered sound. The share is process-wide: the mixer's MIDI pair
 * reads and writes it, and a renderer's output follows it. Tests that change it or the clock
 * therefore set both back.
 */
#include "platform/sound/mixer.h"
#include "platform/sound/synth.h"
#include "platform/sys/time.h"
#include "support/soxstat.h"
#include "support/stderrcapture.h"
#include "support/temproot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace plat::sound {
namespace {

class SystemMixer : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("ALSA_CONFIG_PATH");
        // Keeps apart a variable that was unset and one that was set but empty, so that TearDown
        // restores the right one. The value is copied because later changes to the environment may
        // invalidate the pointer.
        had = old != nullptr;
        if (had) saved = old;
        plat::sys::settickSource([this] { return now; });
    }
    void TearDown() override {
        if (had)
            setenv("ALSA_CONFIG_PATH", saved.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
        plat::sys::settickSource(nullptr);
        setsynthvolume(fullvolume);
    }
    uint32_t now = 100000;
    std::string saved;
    bool had = false;
};

TEST_F(SystemMixer, WithoutAMixerEveryCallFailsQuietly) {
    // A card that does not exist stands for a machine without sound.
    testsupport::stderrcapture capture;
    systemmixer m("hw:97");
    volumes v;
    EXPECT_FALSE(m.getvolumes(v));
    EXPECT_FALSE(m.setvolumes(volumes::all(1000)));
    now += systemmixer::retryms; // and when it tries again
    EXPECT_FALSE(m.getvolumes(v));
    EXPECT_EQ(m.element(), "");
    EXPECT_EQ(capture.restore(), "");
}

TEST_F(SystemMixer, TheMidiPairIsTheSynthesisersShareAndARenderingRunKeepsItsOwnWavePair) {
    systemmixer m("default", true);
    EXPECT_EQ(m.name(), "synth");
    volumes v;
    ASSERT_TRUE(m.getvolumes(v));
    EXPECT_EQ(v, volumes::all(uint16_t(fullvolume)));
    // One gain serves both MIDI channels: the lower one wins.
    ASSERT_TRUE(m.setvolumes({1000, 2000, 40000, 30000}));
    // The last two values are the MIDI pair: of 40000 and 30000 the share takes 30000, and both
    // channels then read back as 30000. The first two, the wave pair, come back unchanged.
    EXPECT_EQ(synthvolume(), 30000);
    ASSERT_TRUE(m.getvolumes(v));
    EXPECT_EQ(v, (volumes{1000, 2000, 30000, 30000}));
}

TEST(MixerChoice, TheSoundSettingPicksTheMixer) {
    EXPECT_EQ(mixerfor("null")->name(), "null");
    EXPECT_EQ(mixerfor("wav:/tmp/x.wav")->name(), "synth");
    EXPECT_EQ(mixerfor("auto")->name(), "alsa:default");
    EXPECT_EQ(mixerfor("")->name(), "alsa:default");
}

// A note rendered at the synthesiser's normal gain and at half of it: the amplitude halves.
TEST(SynthVolume, TheShareScalesWhatTheSynthesiserRenders) {
    if (::access(defaultsoundfont, R_OK) != 0) GTEST_SKIP() << "no sound font";
    const testsupport::scratchfolder scratch;
    const std::string folder = scratch.path();
    uint32_t now = 1000;
    plat::sys::settickSource([&] { return now; });
    auto render = [&](uint16_t share, const std::string& name) {
        const std::string path = folder + "/" + name;
        renderdevice device(path);
        setsynthvolume(share);
        // Both runs start from the same tick, so the two files differ only in the share.
        now = 1000;
        // EXPECT is used here because ASSERT returns without a value and cannot stand in a lambda
        // that returns a result.
        EXPECT_TRUE(device.open(0)) << device.lasterror();
        EXPECT_TRUE(device.send(0, 0x0000C0 | 19 << 8)); // organ: a steady tone
        EXPECT_TRUE(device.send(0, 0x643C90));
        // The note sounds for one second of the fake clock; the measurement starts 0.2 seconds in,
        // past the attack.
        now += 1000;
        EXPECT_TRUE(device.send(0, 0x003C80));
        EXPECT_TRUE(device.close(0));
        return tolvex::measure(path, 0.2, 0.6);
    };
    const tolvex::soxstat full = render(uint16_t(fullvolume), "full.wav");
    const tolvex::soxstat half = render(uint16_t(fullvolume / 2), "half.wav");
    // The globals are put back before the assertion below, which may leave the test early; the
    // clock also refers to a local variable.
    setsynthvolume(uint16_t(fullvolume));
    plat::sys::settickSource(nullptr);
    // Rules out silence first, since the ratio below would mean nothing for it.
    ASSERT_GT(full.rms, 0.003);
    EXPECT_NEAR(half.rms / full.rms, 0.5, 0.05);
}

} // namespace
} // namespace plat::sound
