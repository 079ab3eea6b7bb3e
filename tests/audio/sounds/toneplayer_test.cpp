/*
 * Tests the tones that stand in for speaker beeps and system sounds, from the text handed to the
 * audio service down to the samples. The samples land in a memory device whose clock moves only
 * when a test steps it, so playing takes no real time and a piece can be caught halfway. What was
 * played is then read back as runs of tone and silence, or written to a WAV file whose pitch and
 * level sox measures.
 */
#include "audio/sounds/toneplayer.h"

#include "audio/services/audioservices.h"
#include "core/general/general.h"
#include "core/services/getters.h"
#include "platform/win/headless.h"
#include "tests/audio/formats/audiotesting.h"
#include "tests/audio/sounds/tonetesting.h"

#include <gtest/gtest.h>

#include <set>

namespace tolvex {
namespace {

// The output member is built before SetUp and destroyed after TearDown, so the memory device is in
// place before any tone can start and still there when stoptones ends the last one.
class ToneplayerTest : public SoxOracle {
protected:
    void SetUp() override {
        SoxOracle::SetUp();
        usetonesforbeeps();
        audio = getaudiostreams();
        ASSERT_NE(audio, nullptr);
    }
    void TearDown() override {
        stoptones();
        SoxOracle::TearDown();
    }
    memoryoutput output;
    tass* audio = nullptr;
};

constexpr tonerun tone(int ms) {
    return {true, ms};
}
constexpr tonerun gap(int ms) {
    return {false, ms};
}

TEST_F(ToneplayerTest, TunesSoundAsRunsOfToneAndSilence) {
    // Each group is one burst of 100 beeps, 500 ms, so 10,000 of them would last 5000 s; the 60 s
    // limit is reached after 120.
    std::string manygroups = "PCS1#";
    for (int i = 0; i < 10000; ++i)
        manygroups += "1,0,100|";
    // A group is bursts, gap in ms, beeps per burst, and a beep lasts 5 ms: 10,50,50 is ten tones
    // of 250 ms with nine gaps of 50 ms. No gap follows a group's last burst, so two groups meet
    // as one longer tone: 300 + 300 = 600 ms. A gap of 0 between bursts still lasts 5 ms, as the
    // row with the negative item shows.
    const struct {
        const char* name;
        std::string text;
        std::vector<tonerun> runs;
    } rows[] = {
        {"one burst of 60 beeps", "PCS1#1,50,60", {tone(300)}},
        {"ten bursts 50 ms apart", "PCS1#10,50,50", repeated({tone(250), gap(50)}, 9, {tone(250)})},
        {"two groups meet", "PCS1#1,100,60|2,200,60", {tone(600), gap(200), tone(300)}},
        {"no items: the default group", "PCS1#", {tone(300), gap(50), tone(300)}},
        {"too few items: the default group", "PCS1#1,2", {tone(300), gap(50), tone(300)}},
        {"not a tune: the default group", "hello", {tone(300), gap(50), tone(300)}},
        {"codes in lower case", "pcs1#1,50,60", {tone(300)}},
        {"no bursts", "PCS1#0,0,0", {}},
        {"at least 5 beeps", "PCS1#1,0,0", {tone(25)}},
        {"clamped to 20 bursts of 100, 500 ms apart", "PCS1#99,900,900",
         repeated({tone(500), gap(500)}, 19, {tone(500)})},
        {"junk items read as 0, the incomplete group ignored", "PCS1#a,,|x", {}},
        {"a trailing incomplete group is ignored", "PCS1#1,50,60|2,50", {tone(300)}},
        {"negative items are 0", "PCS1#2,-5,60", {tone(300), gap(5), tone(300)}},
        {"10,000 groups stop at 60 s", manygroups, {tone(60000)}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const size_t before = output.device->outputs().size();
        audio->playpcspeaker(r.text);
        if (r.runs.empty()) {
            EXPECT_EQ(output.device->outputs().size(), before); // nothing opened
            continue;
        }
        // The device keeps closed outputs in its list, so a piece shows as one more entry. Without
        // this stop, back() could be the output of an earlier row.
        ASSERT_EQ(output.device->outputs().size(), before + 1);
        const auto& out = output.device->outputs().back();
        EXPECT_EQ(out->format, (plat::sound::pcmformat{16000, 16, 1}));
        EXPECT_TRUE(out->played.empty()); // returned before the fake clock moved
        output.playall();
        EXPECT_TRUE(runsmatch(runsof(out->played), r.runs));
        EXPECT_FALSE(tonessounding());
        EXPECT_TRUE(out->closed); // the output is given back once all played
    }
}

TEST_F(ToneplayerTest, SystemSoundsAreSixTonesOfTheirOwnPitch) {
    const struct {
        const char* text;
        tonekind kind;
    } rows[] = {
        {"SSD1#asterisk", tonekind::asterisk},
        {"SSD1#exclamation", tonekind::exclamation},
        {"SSD1#criticalstop", tonekind::criticalstop},
        {"SSD1#Question more words", tonekind::question},
        {"SSD1#defaultsound\r\n", tonekind::defaultsound},
        {"SSD1#beep", tonekind::beep},
    };
    std::set<int> pitches;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        audio->playsystemsound(r.text);
        output.playall();
        const std::string played = output.lastplayed();
        const tonesound expected = toneof(r.kind);
        EXPECT_TRUE(runsmatch(runsof(played), {tone(expected.ms)}));
        EXPECT_GE(expected.ms, 100);
        EXPECT_LE(expected.ms, 300);
        const std::string file = path("tone.wav");
        // The samples carry no header, so one is put in front with the rate, width and channel
        // count the tones are played in; sox needs it to read them.
        write(file, audio->wavehead("16000 16 1", int64_t(played.size())) + played);
        const std::string report = must("sox '" + file + "' -n stat");
        EXPECT_NEAR(stat(report, "Rough   frequency"), expected.hertz, expected.hertz * 0.02);
        EXPECT_NEAR(stat(report, "Maximum amplitude"), 0.5, 0.02); // about -6 dBFS
        pitches.insert(expected.hertz);
    }
    // A set drops equal values, so six entries mean that no two sounds share a pitch.
    EXPECT_EQ(pitches.size(), 6u);
}

// An unknown or missing name after the SSD1 code gives the simple beep, but text with another code
// plays nothing. This differs from playpcspeaker, which plays its default group for text that is
// not a tune.
TEST_F(ToneplayerTest, SystemSoundNamesFallBackToTheSimpleBeep) {
    const struct {
        const char* text;
        int hertz; // 0: nothing plays
    } rows[] = {
        {"SSD1#", toneof(tonekind::beep).hertz},
        {"SSD1#other", toneof(tonekind::beep).hertz},
        {"SSD1#asterisk\tmore", toneof(tonekind::beep).hertz}, // a tab does not end the name
        {"ssd1#ASTERISK\nmore", toneof(tonekind::asterisk).hertz},
        {"PCS1#1,50,60", 0},
        {"", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const size_t before = output.device->outputs().size();
        audio->playsystemsound(r.text);
        if (r.hertz == 0) {
            EXPECT_EQ(output.device->outputs().size(), before);
            continue;
        }
        output.playall();
        const std::string played = output.lastplayed();
        const std::string file = path("tone.wav");
        write(file, audio->wavehead("16000 16 1", int64_t(played.size())) + played);
        EXPECT_NEAR(stat(must("sox '" + file + "' -n stat"), "Rough   frequency"), r.hertz, r.hertz * 0.02);
    }
}

TEST_F(ToneplayerTest, ANewPieceCutsTheOneThatSounds) {
    audio->playpcspeaker("PCS1#10,50,50");
    // The number of the piece just started. With it tonessounding asks about that piece alone;
    // without it, about whichever piece is current.
    const int64_t first = lasttonepiece();
    output.device->step(3);
    plat::app::processmessages();
    EXPECT_TRUE(tonessounding(first));
    audio->playsystemsound("SSD1#question");
    ASSERT_EQ(output.device->outputs().size(), 2u);
    EXPECT_TRUE(output.device->outputs()[0]->closed);
    // At 16000 samples a second, 16 bits, one channel, a millisecond is 32 bytes, so 300 ms are
    // 9600. The rest of the first piece is dropped, not played out.
    EXPECT_EQ(output.device->outputs()[0]->played.size(), size_t(300 * tonebytesperms)); // 3 steps of 100 ms
    EXPECT_FALSE(tonessounding(first));
    EXPECT_TRUE(tonessounding(lasttonepiece()));
    audio->playpcspeaker("PCS1#0,0,0"); // nothing to play: the question goes on
    EXPECT_TRUE(tonessounding());
    stoptones();
    EXPECT_FALSE(tonessounding());
    EXPECT_EQ(plat::sound::pcmopenhandles(), 0);
}

TEST_F(ToneplayerTest, WithoutAnOutputTheDisplayBellRingsOncePerCall) {
    // With no output to open, a call rings the bell once however many bursts its text asks for:
    // ten bursts and one system sound add 2 to the running count.
    output.device->failoutput = true;
    const int before = plat::win::headless::beepcount();
    audio->playpcspeaker("PCS1#10,50,50");
    audio->playsystemsound("SSD1#question");
    EXPECT_EQ(plat::win::headless::beepcount(), before + 2);
    EXPECT_FALSE(tonessounding());
}

TEST_F(ToneplayerTest, TheCoreBeepSeriesSoundsAsOnePiece) {
    {
        // Tones asked for while a batch lives are gathered and start when the outermost one is
        // destroyed, so the inner block's end must not open an output. The 20 beeps last 100 ms
        // and the question tone follows without a gap, which reads back as one run. The outer
        // block has to close before the outputs are counted.
        tonebatch outer;
        beeprepeat(1, 50, 20);
        {
            tonebatch inner; // nested: still one piece
            playtone(tonekind::question);
        }
        EXPECT_TRUE(output.device->outputs().empty());
    }
    ASSERT_EQ(output.device->outputs().size(), 1u);
    output.playall();
    EXPECT_TRUE(runsmatch(runsof(output.lastplayed()), {tone(100 + toneof(tonekind::question).ms)}));
}

} // namespace
} // namespace tolvex
