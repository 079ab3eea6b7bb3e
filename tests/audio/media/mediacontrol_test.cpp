/*
 * Runs the media player tmm against a fake device that records each command, then once against the
 * real file device with a synthesiser rendering to disk. In the fake tests a file has to exist on
 * disk, while its length comes from a table in the device keyed by path. Commands go to the device
 * from playfile and stop, and from tick, which carries out pending seeks and handles the end of
 * the file. The device, the timers and the clocks are shared by the whole process, so each is put
 * back after use.
 */
#include "audio/media/mediacontrol.h"

#include "audio/midi/smfbuilder.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/app/app.h"
#include "platform/sound/mediadevice.h"
#include "platform/sound/midiout.h"
#include "platform/sound/pcm.h"
#include "platform/sound/synth.h"
#include "platform/sys/paths.h"
#include "platform/sys/time.h"
#include "support/processstate.h"
#include "support/soxstat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace tolvex {
namespace {

using namespace smf;
using strings = std::vector<std::string>;

// A timer service of the test's own, a folder of small files and the onstop calls counted; the
// test runs the player's tick itself.
class MediaControl : public frameworktest {
public:
    void SetUp() override { timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual); }
    void TearDown() override {
        delete timers;
        // Uninstalls the fake so that the next test does not inherit it and its recorded commands.
        plat::sound::usemediadevice(nullptr);
    }
    // The content rarely matters, so it defaults to one byte. The result is the path in system
    // form, which is what playfile and the length table take.
    std::string write(const std::string& name, const std::string& data = "x") {
        const std::string path = folder + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        return sys(name);
    }
    // The name in the test folder as the system writes paths.
    std::string sys(const std::string& name) { return plat::sys::systempath(folder + "/" + name); }
    // The handler is a static function and reaches the counter through the data pointer that watch
    // stores, so the fixture must outlive any player it watches.
    static void stopped(void* data, tobjectex*) { ++*static_cast<int*>(data); }
    void watch(tmm& mm) { mm.onstop = {&MediaControl::stopped, &onstops}; }

    // Members are initialised in the order they are declared, so scratch has to stand before
    // folder, which asks it for the path.
    const testsupport::scratchfolder scratch;
    const std::string folder = scratch.path();
    int onstops = 0;
    tmt* timers = nullptr;
};

TEST_F(MediaControl, PlaysStopsSeeksAndEndsOnTheFakeDevice) {
    struct scenario {
        const char* name;
        // Runs after the first playfile, whose return value is what result describes. The later
        // fields describe the player once this step is over.
        std::function<void(tmm&, plat::sound::fakemediadevice&, MediaControl&)> run;
        bool result;
        const char* error; // after the last playfile
        uint8_t state;
        int onstops;
        int64_t length;
        strings commands; // "<dir>" stands for the test folder
    };
    std::vector<scenario> scenarios = {
        {"missing file",
         [](tmm&, plat::sound::fakemediadevice&, MediaControl&) {},
         false,
         "File not found",
         tmm::stateidle,
         1,
         0,
         {}},
        {"plays",
         [](tmm&, plat::sound::fakemediadevice&, MediaControl&) {},
         true,
         "Unexpected error",
         tmm::stateplaying,
         0,
         12340,
         {"open <dir>/a.wav", "play -1"}},
        {"second play stops the first",
         [](tmm& mm, plat::sound::fakemediadevice&, MediaControl& t) {
             std::string error;
             EXPECT_TRUE(mm.playfile(t.sys("b.wav"), error));
         },
         true,
         "Unexpected error",
         tmm::stateplaying,
         1,
         10000,
         {"open <dir>/a.wav", "play -1", "stop", "close", "open <dir>/b.wav", "play -1"}},
        {"seek beyond the length",
         [](tmm& mm, plat::sound::fakemediadevice&, MediaControl&) {
             // A negative seek leaves nothing pending. One past the end waits for the tick, which
             // restarts play at the last position, length - 1 = 12339.
             mm.seek(-5);
             EXPECT_EQ(mm.seekpos, -1);
             mm.seek(99999);
             mm.tick(nullptr);
             EXPECT_EQ(mm.seekpos, -1);
             EXPECT_EQ(mm.position(), 12339);
         },
         true,
         "Unexpected error",
         tmm::stateplaying,
         0,
         12340,
         {"open <dir>/a.wav", "play -1", "stop", "play 12339"}},
        {"loop restarts at the next tick",
         [](tmm& mm, plat::sound::fakemediadevice& fake, MediaControl&) {
             mm.loop = true;
             mm.stopatend = true; // loop wins
             // The device reports 12345 ms but the player keeps a length of 12340, so this
             // position is past the end. The first tick only requests a seek to 0, and the second
             // performs it as "stop" and "play 0".
             fake.positionms = 12345;
             mm.tick(nullptr);
             EXPECT_EQ(mm.seekpos, 0);
             mm.tick(nullptr);
             EXPECT_EQ(mm.position(), 0);
         },
         true,
         "Unexpected error",
         tmm::stateplaying,
         0,
         12340,
         {"open <dir>/a.wav", "play -1", "stop", "play 0"}},
        {"stopatend stops",
         [](tmm& mm, plat::sound::fakemediadevice& fake, MediaControl&) {
             mm.stopatend = true;
             fake.positionms = 12000;
             mm.tick(nullptr);
             EXPECT_TRUE(mm.isactive());
             fake.positionms = 12340;
             mm.tick(nullptr);
             EXPECT_EQ(mm.length, 0);
         },
         true,
         "Unexpected error",
         tmm::stateidle,
         1,
         0,
         {"open <dir>/a.wav", "play -1", "stop", "close"}},
        {"neither stays at the end",
         [](tmm& mm, plat::sound::fakemediadevice& fake, MediaControl&) {
             // The position is capped at the length even though the device claims more, and the
             // ticks send no command.
             fake.positionms = 20000;
             mm.tick(nullptr);
             mm.tick(nullptr);
             EXPECT_EQ(mm.position(), 12340);
         },
         true,
         "Unexpected error",
         tmm::stateplaying,
         0,
         12340,
         {"open <dir>/a.wav", "play -1"}},
        {"cd audio track",
         [](tmm& mm, plat::sound::fakemediadevice&, MediaControl& t) {
             std::string error;
             // The track number comes from the file name. This path has no entry in the length
             // table, and after the failed open there is no "stop" or "close", unlike the empty
             // file in the next row, which did open. The two onstop calls are the end of a.wav and
             // this failed start.
             EXPECT_FALSE(mm.playfile(t.write("Track03.cda"), error));
             EXPECT_EQ(error, "Task failed");
             EXPECT_TRUE(mm.cdaudio);
             EXPECT_EQ(mm.track, 3);
         },
         true,
         "Unexpected error",
         tmm::stateidle,
         2,
         0,
         {"open <dir>/a.wav", "play -1", "stop", "close", "open <dir>/Track03.cda"}},
        {"no length",
         [](tmm& mm, plat::sound::fakemediadevice&, MediaControl& t) {
             std::string error;
             EXPECT_FALSE(mm.playfile(t.sys("empty.wav"), error));
             EXPECT_EQ(error, "Unexpected error");
         },
         true,
         "Unexpected error",
         tmm::stateidle,
         2,
         0,
         {"open <dir>/a.wav", "play -1", "stop", "close", "open <dir>/empty.wav", "stop", "close"}},
        {"failing play",
         [](tmm& mm, plat::sound::fakemediadevice& fake, MediaControl& t) {
             // The device is already open when play fails, so the player still has to stop and
             // close it.
             fake.failplay = true;
             std::string error;
             EXPECT_FALSE(mm.playfile(t.sys("b.wav"), error));
             EXPECT_EQ(error, "Unexpected error");
         },
         true,
         "Unexpected error",
         tmm::stateidle,
         2,
         0,
         {"open <dir>/a.wav", "play -1", "stop", "close", "open <dir>/b.wav", "play -1", "stop", "close"}},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        // A new device for each row starts with an empty command list, so the comparison below
        // sees this row alone.
        auto fake = std::make_shared<plat::sound::fakemediadevice>();
        plat::sound::usemediadevice(fake);
        fake->lengths[sys("a.wav")] = 12345;
        fake->lengths[sys("b.wav")] = 10000;
        fake->lengths[sys("empty.wav")] = 0;
        write("a.wav");
        write("b.wav");
        write("empty.wav");
        onstops = 0;
        const int32_t counted = objectkindvalue(okmultimedia);
        {
            // The inner block destroys the player before the object counter is checked for its old
            // value.
            tmm mm;
            EXPECT_EQ(objectkindvalue(okmultimedia), counted + 1);
            watch(mm);
            std::string error;
            const bool first = mm.playfile(sys(std::string(s.name) == "missing file" ? "none.wav" : "a.wav"), error);
            s.run(mm, *fake, *this);
            EXPECT_EQ(first, s.result);
            // This string holds the text from the first playfile. A successful call leaves
            // "Unexpected error" in it, so the text means something only when the call returned
            // false.
            if (std::string(s.name) == "missing file" || std::string(s.name) == "plays") {
                EXPECT_EQ(error, s.error);
            }
            EXPECT_EQ(mm.state, s.state);
            EXPECT_EQ(onstops, s.onstops);
            EXPECT_EQ(mm.length, s.length);
            strings expected;
            for (std::string c : s.commands) {
                if (const auto at = c.find("<dir>/"); at != std::string::npos)
                    c = c.substr(0, at) + sys(c.substr(at + 6));
                expected.push_back(c);
            }
            EXPECT_EQ(fake->commands, expected);
            // Removing the handler first means nothing done during destruction can reach the
            // counter.
            mm.onstop = {};
        }
        EXPECT_EQ(objectkindvalue(okmultimedia), counted);
    }
}

TEST_F(MediaControl, StopFiresOnstopOnlyWhenSomethingIsActive) {
    auto fake = std::make_shared<plat::sound::fakemediadevice>();
    plat::sound::usemediadevice(fake);
    fake->lengths[write("a.wav")] = 500;
    tmm mm;
    watch(mm);
    EXPECT_TRUE(mm.canstart());
    EXPECT_FALSE(mm.isstoppable());
    // Stopping an idle player is silent, as is the second of the two stops further down. By
    // contrast, canstart stays true even during play.
    mm.stop();
    EXPECT_EQ(onstops, 0);
    std::string error;
    ASSERT_TRUE(mm.playfile(sys("a.wav"), error));
    EXPECT_TRUE(mm.isstoppable());
    EXPECT_TRUE(mm.canstart());
    mm.stop();
    mm.stop();
    EXPECT_EQ(onstops, 1);
    EXPECT_EQ(mm.position(), 0);
    EXPECT_EQ(fake->openid, 0);
}

// The real file device under the player: the MIDI output through the synthesiser rendered into
// a WAVE file on an injected clock, measured with sox (silence is dither: floors, not zeros).
TEST_F(MediaControl, MidiFileSoundsWhilePlayingAndFallsSilentAfterStop) {
    if (::access(plat::sound::defaultsoundfont, R_OK) != 0) GTEST_SKIP() << "no sound font";
    if (std::system("sox --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sox";
    uint64_t now = 1000;
    // Both time sources read the same local variable by reference, so they move together and must
    // be reset before the test returns.
    plat::sys::settickSource([&] { return uint32_t(now); });
    plat::app::setclocksource([&] { return now; });
    const auto mark = plat::app::markloop();
    const std::string render = folder + "/render.wav";
    plat::sound::usedevice(std::make_shared<plat::sound::renderdevice>(render));
    // Tubular bells, a note every 96 ticks for four seconds.
    std::string notes = ev(0, {0xC0, 14});
    for (int i = 0; i < 8; ++i)
        notes += on(0, 60 + i) + off(96, 60 + i);
    const std::string song = write("bells.mid", header(0, 1, 96) + track(tempo(0, 500000) + notes + endoftrack()));
    {
        tmm mm;
        std::string error;
        ASSERT_TRUE(mm.playfile(song, error)) << error;
        EXPECT_EQ(mm.length, 4000);
        // Time advances one millisecond per pass, with the message loop run after each step, so
        // the player stands at exactly 2000.
        for (int i = 0; i < 2000; ++i) {
            ++now;
            plat::app::processmessages();
        }
        EXPECT_EQ(mm.position(), 2000);
        mm.stop();
        // The clock runs on for two seconds after the stop, so that the fading sound is rendered
        // as well.
        for (int i = 0; i < 2000; ++i) {
            ++now;
            plat::app::processmessages();
        }
    }
    // The swap has to come before the measurements, which read the finished file.
    plat::sound::usedevice(std::make_shared<plat::sound::nulldevice>()); // finishes the file
    plat::app::restoreloop(mark);
    plat::sys::settickSource(nullptr);
    plat::app::setclocksource(nullptr);
    // The window from 0.1 to 1.9 s lies wholly within the two seconds of play.
    const soxstat playing = measure(render, 0.1, 1.8);
    EXPECT_GE(playing.rms, 0.003);
    // The released bells ring out: 1.5 s after the stop they lie 36 dB below what played.
    const soxstat after = measure(render, 3.5, 1.0);
    EXPECT_GE(after.maximum, 0);
    // A factor of 64 in amplitude is 20 * log10(64), about 36 dB.
    EXPECT_LE(after.maximum, playing.maximum / 64);
}

} // namespace
} // namespace tolvex
