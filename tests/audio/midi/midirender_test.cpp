// The player through the real synthesiser, rendered into a WAVE file with an injected clock and
// measured with sox: silence is dither, so every check is a floor, never an exact zero.
#include "audio/midi/midibasic.h"

#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sound/midiout.h"
#include "platform/sound/synth.h"
#include "platform/sys/time.h"
#include "smfbuilder.h"
#include "support/processstate.h"
#include "support/soxstat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace tolvex {
namespace {

using namespace smf;

class MidiRender : public frameworktest {
protected:
    void SetUp() override {
        if (::access(plat::sound::defaultsoundfont, R_OK) != 0) GTEST_SKIP() << "no sound font";
        plat::sys::settickSource([this] { return now; });
        resettickclock();
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
    }
    void TearDown() override {
        delete timers;
        plat::sound::usedevice(std::make_shared<plat::sound::nulldevice>());
    }
    // Plays the data from open to close with a tick every millisecond; the file's name.
    std::string render(const std::string& data, uint32_t playms, uint32_t closeafter) {
        const std::string path = folder + "/chime.wav";
        const auto device = std::make_shared<plat::sound::renderdevice>(path);
        plat::sound::usedevice(device);
        tmidibasic midi;
        midi.keepopen = true;
        now = 1000;
        midi.tick(nullptr);
        // The player holds its device open from the start; the sound font waits for the music.
        EXPECT_TRUE(midi.deviceopen);
        EXPECT_FALSE(device->loaded());
        std::string error;
        EXPECT_TRUE(midi.playmididata(data, error));
        while (now < 1000 + closeafter) {
            ++now;
            midi.tick(nullptr);
            if (now == 1000 + playms + 1) {
                EXPECT_FALSE(midi.playing);
            }
        }
        midi.keepopen = false;
        midi.tick(nullptr);
        EXPECT_FALSE(midi.deviceopen);
        return path;
    }

    uint32_t now = 0;
    const testsupport::scratchfolder scratch;
    const std::string folder = scratch.path();
    tmt* timers = nullptr;
};

// Tubular bells: three notes of 500 ms after one second of rest (5 ms ticks).
const std::string bells = header(0, 1) + track(ev(0, {0xC0, 14}) + on(200, 60) + off(100, 60) + on(0, 64) +
                                               off(100, 64) + on(0, 67) + off(100, 67) + endoftrack());
const std::string nobells =
    header(0, 1) + track(ev(0, {0xC0, 14}) + off(300, 60) + off(100, 64) + off(100, 67) + endoftrack());

TEST_F(MidiRender, NotesSoundAfterTheirRestAndTheFileEndsWithItsTail) {
    const std::string path = render(bells, 2500, 2600);
    const soxstat whole = measure(path);
    EXPECT_NEAR(whole.length, 2.6 + plat::sound::renderdevice::tailms / 1000.0, 0.010);
    const soxstat rest = measure(path, 0, 0.9);
    EXPECT_GE(rest.maximum, 0);
    EXPECT_LE(rest.maximum, 0.001);
    const soxstat notes = measure(path, 1.0, 1.5);
    EXPECT_GE(notes.rms, 0.003);
    // After the last note is released the bell dies away within the tail: 36 dB below its peak.
    const soxstat end = measure(path, 4.6, 1.0);
    EXPECT_LE(end.maximum, notes.maximum / 64);
}

TEST_F(MidiRender, WithoutItsNoteOnsTheSameFileStaysSilent) {
    const std::string path = render(nobells, 2500, 2600);
    const soxstat whole = measure(path);
    EXPECT_NEAR(whole.length, 5.6, 0.010);
    EXPECT_GE(whole.maximum, 0);
    EXPECT_LE(whole.maximum, 0.001);
}

} // namespace
} // namespace tolvex
