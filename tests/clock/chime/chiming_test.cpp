/*
 * Tests how the clock face picks a chime sequence for the time and how tchiming plays it. The dial
 * turns the adjusted time into keys and looks them up in the tables of the chosen style and mode.
 * The chime notices a new key on its timer, expands the sequence into a queue and works through
 * the letters, sending notes to the MIDI device. Most tests advance a simulated clock with runto
 * and compare note times to the millisecond; the last one renders a chime to a WAVE file and
 * measures the sound.
 */
#include "clock/clockfixture.h"

#include "audio/midi/midibasic.h"
#include "platform/sound/synth.h"
#include "platform/win/headless.h"
#include "support/soxstat.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace tolvex {
namespace {

using notes = std::vector<std::pair<uint32_t, int>>;

// Each part is one note with its own pitch, so a recorded note tells which part played: 60 the
// intro, 72 a strike, 48 the ending. The second number is its length in milliseconds, which
// decides when the next part can start.
const std::string intro = smfbytes({{60, 500}}), strike = smfbytes({{72, 300}}), ending = smfbytes({{48, 400}});

// Chime 0 has all three parts, chime 1 only its main part; style 0 and mode 0 as the
// quarters and hours chime, with a selection table in the others.
const std::vector<std::pair<std::string, std::string>> chimestore = {
    {"0three.mid", intro},
    {"1three.mid", strike},
    {"2three.mid", ending},
    {"1single.mid", strike},
    {"Tquarters.txt", "15: i\r\n0300: i 9p sss\r\n"},
    {"Thourly.txt", "1300: x1300\r\n0100: x0100\r\n"},
    {"Tevening.txt", "0100: x0100\r\ntest: d s\r\n"},
    {"Tquarter.txt", "00: q00\r\n15: q15\r\n1500: x1500\r\n0300: x0300\r\n"},
    {"Tonly00.txt", "00: q00\r\n"},
    {"Mquarters.txt", "00: 1\r\n15: 1\r\n"},
    {"Mall.txt", "00: 1\r\n15: 1\r\n30: 1\r\n45: 1\r\n"},
    {"Mnone.txt", "00: 0\r\n"},
    {"Mhours.txt", "00: 1\r\n"},
};

class Chiming : public clockfixture {
protected:
    void SetUp() override {
        clockfixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be checked
        // here before its results are used.
        if (HasFatalFailure()) return;
        makedial(chimestore);
        // The chime does nothing until the dial has applied its settings, so this is set by hand.
        dial->applied = true;
        chime = dial->chime;
    }
    // Queues the sequence now; the chime's next tick is on the next half second.
    void queueat(const std::string& sequence) {
        chime->setsequence(sequence);
        EXPECT_EQ(chime->progress(), 0);
    }
    tchiming* chime = nullptr;
};

TEST_F(Chiming, SelectionFollowsStyleModeAndTime) {
    const struct {
        int style, mode, hour, minute;
        std::string sequence;
    } cases[] = {
        {1, 2, 13, 0, "x1300"}, // a style without quarters ignores the mode
        {1, 2, 1, 0, "x0100"},  {1, 2, 13, 1, ""},     {2, 2, 13, 0, "x0100"}, {2, 2, 1, 0, "x0100"},
        {3, 1, 15, 0, "x1500"}, {3, 1, 15, 15, "q15"}, {3, 1, 3, 0, "x0300"},  {3, 1, 15, 30, ""},
        {3, 2, 15, 0, ""},      {3, 2, 15, 15, ""},    {4, 3, 7, 0, "q00"},    {4, 3, 7, 15, ""},
        {4, 2, 7, 0, ""},       {9, 3, 7, 0, ""}, // no such style
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.mode) + " " + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute));
        store->setint(511, c.style);
        store->setint(512, c.mode);
        settime(c.hour, c.minute, 0, 0);
        // Starts with some text, so that a lookup that finds nothing must be seen to empty it.
        std::string sequence = "left";
        dial->chimesequence(sequence);
        EXPECT_EQ(sequence, c.sequence);
    }
}

TEST_F(Chiming, KeysAndSampleSequences) {
    const struct {
        int hour, minute;
        std::string key12, key24, minute_;
    } cases[] = {
        {12, 5, "0005", "1205", "05"},
        {23, 45, "1145", "2345", "45"},
        {0, 0, "0000", "0000", "00"},
        {11, 59, "1159", "1159", "59"},
    };
    for (const auto& c : cases) {
        settime(c.hour, c.minute, 30, 999);
        std::string key;
        dial->chimekey(false, key);
        EXPECT_EQ(key, c.key12);
        dial->chimekey(true, key);
        EXPECT_EQ(key, c.key24);
        dial->minutekey(key);
        EXPECT_EQ(key, c.minute_);
    }
    // The program's own time adjustment moves the key.
    settime(12, 5, 0, 0);
    // One hour and ten minutes on top of 12:05 give 13:15.
    getdates()->setadjustment(1, 10, 0);
    std::string key;
    dial->chimekey(true, key);
    EXPECT_EQ(key, "1315");
    std::string sequence;
    store->setint(511, 2);
    dial->samplesequence(sequence);
    // Style 2 has a "test" line of its own; style 1 has none and gets the built-in sample.
    EXPECT_EQ(sequence, "d s");
    store->setint(511, 1);
    dial->samplesequence(sequence);
    EXPECT_EQ(sequence, "i ss ss ss");
}

TEST_F(Chiming, ChimesTheQuartersAndHoursOnTime) {
    chime->on = true;
    const struct {
        int hour, minute, second;
        uint32_t minuteat; // ms from the start to the minute that chimes
        notes heard;       // ms after that minute, and the note
    } cases[] = {
        {15, 14, 58, 2000, {{100, 60}}},
        // The intro, a blank, "9", the 450 ms pause and a blank, then three strikes each
        // after the previous one has ended.
        {14, 59, 59, 1000, {{100, 60}, {1200, 72}, {1500, 72}, {1800, 72}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        recorder->messages.clear();
        settime(c.hour, c.minute, c.second, 0);
        const uint32_t start = tick;
        // The starting minutes, 15:14 and 14:59, have no entry in the table, so nothing may sound
        // until just before the next one.
        runto(start + c.minuteat - 50);
        EXPECT_EQ(noteons(start), notes{});
        runto(start + c.minuteat + 3000);
        EXPECT_EQ(noteons(start + c.minuteat), c.heard);
        EXPECT_FALSE(chime->busy());
        EXPECT_EQ(chime->progress(), 100);
    }
}

TEST_F(Chiming, TheKeyChangesWhenTheAdjustedMinuteDoes) {
    chime->on = true;
    settime(12, 0, 59, 998);
    // The call also stores the new key, so a second call in the same minute returns false.
    EXPECT_TRUE(chime->keychanged());
    EXPECT_EQ(chime->lastkey, "1200");
    // The tick is moved by hand and not with runto, so that the chime's own timer can't take the
    // change before the test asks.
    tick += 1;
    EXPECT_FALSE(chime->keychanged()) << "the same minute";
    tick += 1; // 12:01:00.000
    EXPECT_TRUE(chime->keychanged());
    EXPECT_EQ(chime->lastkey, "1201");
    EXPECT_FALSE(chime->keychanged());
    // The program's own adjustment moves the key at once, within the minute.
    getdates()->setadjustment(0, 1, 0);
    EXPECT_TRUE(chime->keychanged());
    EXPECT_EQ(chime->lastkey, "1202");
    getdates()->setadjustment(0, 0, 0);
    EXPECT_TRUE(chime->keychanged());
    EXPECT_EQ(chime->lastkey, "1201");
}

TEST_F(Chiming, NothingChimesBeforeTheDialAppliesItsSettingsOrWithChimesOff) {
    settime(14, 59, 59, 0);
    dial->applied = false;
    chime->on = true;
    // Runs past 15:00 with chimes on but the settings not applied, then on with the two the other
    // way round. Either one alone must hold the chime back.
    runto(tick + 1500);
    chime->on = false;
    dial->applied = true;
    runto(tick + 3000);
    EXPECT_EQ(noteons(0), notes{});
    // The key isn't even stored while the chime is held back.
    EXPECT_EQ(chime->lastkey, "");
}

TEST_F(Chiming, AMissingEndingBecomesTwoStrikesAndAPause) {
    // Chime 1 has no ending, so "d" has to be replaced.
    store->setint(510, 1);
    const uint32_t start = tick;
    queueat("d");
    runto(start + 560);
    EXPECT_EQ(chime->queue, "SSP-#");
    // The strikes start at 600 and 900 and the second ends at 1200; what keeps the chime busy
    // until after 3150 is the pause.
    runto(start + 3150);
    EXPECT_TRUE(chime->busy());
    runto(start + 3300);
    EXPECT_FALSE(chime->busy());
    EXPECT_EQ(noteons(start), (notes{{600, 72}, {900, 72}}));
}

TEST_F(Chiming, MissingPartsAreBlankedAndUnknownLettersCostATick) {
    store->setint(510, 1);
    const uint32_t start = tick;
    queueat("i?s");
    runto(start + 560);
    // The missing intro turns into a blank, while the unknown letter stays in the queue and is
    // passed over when its turn comes.
    EXPECT_EQ(chime->queue, " ?S-#");
    runto(start + 1200);
    // "+" at 550, the blank at 600, "?" at 650, the strike at 700.
    EXPECT_EQ(noteons(start), (notes{{700, 72}}));
}

TEST_F(Chiming, PausesScaleWithTheSpeed) {
    const struct {
        int asked, speed;
        uint32_t strikeat;
    } cases[] = {{100, 100, 900}, {200, 200, 800}, {25, 25, 1500}, {10, 25, 1500}, {1000, 400, 750}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        recorder->messages.clear();
        chime->setspeed(c.asked);
        EXPECT_EQ(chime->tempo(), c.speed);
        // Every row has to start at the same point of the half-second timer, or the strike times
        // would shift from row to row.
        runto((tick / 500 + 1) * 500 - 1); // just before a half second
        const uint32_t start = tick - 499;
        queueat("4p s");
        // Stop at 500, "+" 550, "4" 600, "P" 650, then the blank once 200 ms x 100 / speed
        // have passed, and the strike 50 ms later.
        runto(start + 2500);
        ASSERT_FALSE(noteons(start).empty());
        EXPECT_EQ(noteons(start).front(), (std::pair<uint32_t, int>{c.strikeat, 72}));
    }
}

TEST_F(Chiming, SilenceStopsAPlayingPartWithinATick) {
    // The strike starts at 600 and would last until 1200, so an end seen by 750 can only come from
    // silence().
    const std::string longstrike = smfbytes({{72, 600}});
    dial->data->set("1three.mid", longstrike);
    const uint32_t start = tick;
    queueat("s");
    runto(start + 700);
    ASSERT_TRUE(chime->midi->playing);
    const size_t resets = recorder->resetticks.size();
    chime->silence();
    EXPECT_EQ(chime->progress(), 0);
    runto(start + 750);
    EXPECT_FALSE(chime->midi->playing);
    // A new device reset after the call shows that the sounding note was really cut off.
    ASSERT_GT(recorder->resetticks.size(), resets);
    EXPECT_GT(recorder->resetticks.back(), start + 700);
    EXPECT_LE(recorder->resetticks.back(), start + 750);
    // Still before 1200, so the queue didn't wait for the part's natural end.
    runto(start + 1100);
    EXPECT_FALSE(chime->busy());
    EXPECT_EQ(chime->progress(), 100);
}

TEST_F(Chiming, TheDeviceIsReleasedTenSecondsAfterTheLastChimeUnlessAlwaysOn) {
    for (const bool always : {false, true}) {
        SCOPED_TRACE(always);
        store->setbool(521, always);
        chime->keepdevice();
        // Moves to a half second, so that the strike and the end of the queue fall at fixed times
        // after start.
        runto((tick / 500 + 1) * 500);
        const uint32_t start = tick;
        const int closes = recorder->closes;
        queueat("s");
        runto(start + 1000); // the strike ends at 900, the queue at 950
        EXPECT_FALSE(chime->busy());
        runto(start + 10500);
        EXPECT_TRUE(chime->midi->deviceopen);
        EXPECT_EQ(recorder->closes, closes);
        runto(start + 12000);
        // The ten seconds run from the end of the queue at about 950, so the device is still open
        // at 10500 and released by 12000, unless slot 521 keeps it.
        EXPECT_EQ(chime->midi->deviceopen, always);
        EXPECT_EQ(recorder->closes, closes + (always ? 0 : 1));
    }
}

TEST_F(Chiming, TimerRunsFastOnlyWhileLettersRemain) {
    // Idle, the timer ticks every 500 ms to watch for a new minute; while a queue is played it
    // ticks every 50 ms, the step that the letters are timed by.
    EXPECT_EQ(timers->getinterval(chime->timer), 500 * msfixed);
    const uint32_t start = tick;
    queueat("s");
    runto(start + 510);
    EXPECT_EQ(timers->getinterval(chime->timer), 50 * msfixed);
    runto(start + 1500);
    EXPECT_EQ(timers->getinterval(chime->timer), 500 * msfixed);
}

TEST(ChimingDeathTest, AFaceWithoutItsDataStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 5 is used below to mark that the constructor came back, so any other code counts
    // as having stopped the program.
    auto stopped = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 5; };
    auto tell = [] {
        // EXPECT_EXIT matches its text against stderr, so the message boxes are printed there when
        // the program exits. std::_Exit skips this handler.
        std::atexit([] {
            for (const auto& box : plat::win::headless::messageboxes())
                std::fprintf(stderr, "box: %s\n", box.text.c_str());
        });
    };
    EXPECT_EXIT(
        {
            tell();
            tchiming chime(nullptr);
            std::_Exit(5);
        },
        stopped, "box: Invalid face");
    EXPECT_EXIT(
        {
            tell();
            ttolvexface dial;
            delete dial.data;
            dial.data = nullptr;
            tchiming chime(&dial);
            std::_Exit(5);
        },
        stopped, "box: Invalid core");
}

// The 15:15 chime through the synthesiser into a WAVE file, measured by sox.
// The time in seconds of the first sample louder than the level, in a 16-bit PCM WAVE file.
double firstloud(const std::string& path, double level) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto le = [&](size_t at, int n) {
        // WAVE numbers have their low byte first, so the bytes are joined from the last one down:
        // 0x44 0xAC gives 0xAC44, which is 44100.
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | uint8_t(bytes[at + i]);
        return v;
    };
    uint32_t channels = 1, rate = 1;
    // Chunks begin after the 12-byte RIFF header, each with a 4-byte name and a 4-byte size. An
    // odd-sized chunk is followed by a padding byte, hence size & 1. The "fmt " chunk has to come
    // before "data", or the channel count and rate would still be 1.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = le(at + 4, 4);
        if (id == "fmt ") {
            channels = le(at + 10, 2);
            rate = le(at + 12, 4);
        } else if (id == "data") {
            const size_t end = std::min(bytes.size(), at + 8 + size);
            for (size_t p = at + 8; p + 1 < end; p += 2)
                if (std::abs(int16_t(le(p, 2))) / 32768.0 > level) return double((p - at - 8) / 2 / channels) / rate;
            return -1;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

TEST_F(Chiming, TheQuarterSoundsThroughTheSynthesiserOnTime) {
    if (::access(plat::sound::defaultsoundfont, R_OK) != 0) GTEST_SKIP() << "no sound font";
    if (std::system("sox --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sox";
    const std::string path = native + "/chime.wav";
    // The first dial goes before the device is swapped, and a new one is made on the rendering
    // device. The fixture's chime pointer isn't renewed, so the rest goes through dial->chime.
    delete dial;
    dial = nullptr;
    plat::sound::usedevice(std::make_shared<plat::sound::renderdevice>(path));
    store->setbool(521, true);
    settime(15, 14, 58, 0);
    makedial(chimestore);
    dial->applied = true;
    dial->chime->on = true;
    // The device opens at 15:14:58 and stays open.
    dial->chime->keepdevice();
    // Opens the device now and not at some later timer tick, so that the start of the file matches
    // the start of the run.
    dial->chime->midi->tick(nullptr);
    ASSERT_TRUE(dial->chime->midi->deviceopen);
    const uint32_t start = tick;
    runto(start + 3000);
    delete dial; // closes the device and finishes the file
    dial = nullptr;
    // The file must be silent until shortly before the chime is due, so nothing sounds early.
    const soxstat quiet = measure(path, 0, 1.9);
    EXPECT_GE(quiet.maximum, 0);
    EXPECT_LE(quiet.maximum, 0.001);
    // The intro is due at 15:15:00.100, 2.1 s into the file.
    EXPECT_GE(measure(path, 2.1, 0.5).rms, 0.003);
    // Allows 60 ms either way, since the first sample above the level comes a little after the
    // note starts.
    EXPECT_NEAR(firstloud(path, 0.01), 2.1, 0.060);
}

} // namespace
} // namespace tolvex
