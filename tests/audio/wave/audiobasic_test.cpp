/*
 * Drives the sound engine taudiobasic with a clock the tests move by hand, and checks what reaches
 * the devices, what comes back and when each device opens or closes. The engine tests share
 * engineenvironment, which sets up the tick source, timers and devices before the engine and takes
 * them down after it. Queued data leaves at a tick or when a finished buffer is reported, and
 * those reports are handled when the message loop runs. One group uses a memory device that moves
 * a step at a time; another runs the ALSA code against files and a missing card.
 */
#include "audio/wave/audiobasic.h"

#include "audio/formats/audiotesting.h"
#include "audio/services/audioservices.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/app/app.h"
#include "platform/sound/alsapcm.h"
#include "platform/sound/midiout.h"
#include "platform/sound/pcm.h"
#include "platform/sys/time.h"
#include "support/processstate.h"
#include "support/stderrcapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tolvex {
namespace {

using plat::sound::memorypcm;

// What every engine test stands on: a timer service of the test's own (the test ticks the
// engine itself), an injected tick, the given devices and the notices collected.
class engineenvironment {
public:
    // The engine is built last because a new engine already holds a timer and so needs the timer
    // service, and because its devices and tick source must be in place by then. Output and input
    // may be the same object, as in AudioBasic. The tick source and the notice handler capture
    // this, so teardown has to take them back before the object goes.
    void setup(std::shared_ptr<plat::sound::pcmdevice> output, std::shared_ptr<plat::sound::pcmdevice> input) {
        plat::sys::settickSource([this] { return now; });
        resettickclock();
        timersslot = nullptr;
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
        plat::sound::usepcmdevices(std::move(output), std::move(input));
        plat::sound::setnoticehandler([this](const std::string& line) { notices.push_back(line); });
        engine = std::make_unique<taudiobasic>();
    }
    void teardown() {
        if (timers == nullptr) return; // setup never ran
        // The engine goes first, while its timers and devices still exist. The message loop then
        // handles the reports already posted before the timers are deleted, and the hooks that
        // captured this are removed after that.
        engine.reset();
        plat::sound::usepcmdevice(std::make_shared<plat::sound::nullpcm>());
        plat::app::processmessages();
        delete timers;
        plat::sound::setnoticehandler(nullptr);
        plat::sys::settickSource(nullptr);
        resettickclock();
    }
    // The time is absolute, not a step. A call such as tickat(now + 200) works because the sum is
    // made before now is overwritten.
    void tickat(uint32_t t) {
        now = t;
        engine->tick(nullptr);
    }
    // After the first queue or take: the first tick takes back the reopen that setting the
    // format raised, the second opens the device.
    void opennow() {
        // The clock ends 200 ms further on, so a test that checks a ten-second deadline saves now
        // before it calls this.
        tickat(now);
        tickat(now + 200);
    }

    uint32_t now = 100000;
    tmt* timers = nullptr;
    std::unique_ptr<taudiobasic> engine;
    std::vector<std::string> notices;
};

// One memory device serves as output and input, so a single step moves both directions, and the
// test can look at what each side received.
class AudioBasic : public frameworktest, public engineenvironment {
protected:
    void SetUp() override {
        memory = std::make_shared<memorypcm>();
        setup(memory, memory);
    }
    void TearDown() override { teardown(); }
    // One step of the fake clock, with the reports it made handled.
    void step(int n = 1) {
        // The message loop runs after every single step, so the engine can refill the output
        // before the next one. Calling memory->step() directly leaves the report waiting, which
        // the destroy test relies on.
        for (int i = 0; i < n; ++i) {
            memory->step();
            plat::app::processmessages();
        }
    }
    // Takes a copy, so the caller's string can still be compared afterwards whatever queueplay
    // does with its argument.
    void queue(std::string data) { engine->queueplay(data); }

    std::shared_ptr<memorypcm> memory;
};

// Bytes that differ from their neighbours, so a lost, doubled or moved piece shows.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    // The factor 7 makes neighbours differ, but alone it would repeat every 256 bytes, since 256 x
    // 7 is a multiple of 256. The term i / 251 breaks that: byte 0 is 0 and byte 256 is 1792 + 1,
    // cut to 1.
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

// Builds unsigned 8-bit samples, where 128 is silence and 0 and 255 are the two extremes.
std::string bytes8(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

TEST_F(AudioBasic, FormatTextsGiveFormatsAndBufferSizes) {
    struct row {
        const char* text;
        const char* formattext;
        int buffersize, bytespersecond, channels;
        bool is16bit;
    };
    // A buffer holds a quarter of bytespersecond: 176000 / 4 = 44000 for "44100 16 2". A part that
    // is missing or not accepted falls back on its own, to 8000, 8 or 1, and the other parts are
    // kept. So "+44100 16 2" becomes "8000 16 2", and the returned text shows what is really used.
    const row rows[] = {
        {"44100 16 2", "44100 16 2", 44000, 176000, 2, true},
        {"11025 8 1", "11025 8 1", 2750, 11000, 1, false},
        {"48000 16 2", "48000 16 2", 48000, 192000, 2, true},
        {"22050 16 1", "22050 16 1", 11000, 44000, 1, true},
        {"", "8000 8 1", 2000, 8000, 1, false},
        {"96000 24 3", "8000 8 1", 2000, 8000, 1, false},
        {"44100  16 2", "44100 8 1", 11000, 44000, 1, false}, // a doubled blank: bits read ""
        {"44100 16", "44100 16 1", 22000, 88000, 1, true},
        {"44100 16 2 7", "44100 16 2", 44000, 176000, 2, true},
        {"+44100 16 2", "8000 16 2", 8000, 32000, 2, true},
        {"32000 016 02", "32000 16 2", 32000, 128000, 2, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        engine->setplayformat(r.text);
        EXPECT_EQ(engine->playformattext, r.formattext);
        EXPECT_EQ(engine->playbuffersize, r.buffersize);
        EXPECT_EQ(engine->playbytespersecond, r.bytespersecond);
        EXPECT_EQ(engine->playchannels, r.channels);
        EXPECT_EQ(engine->play16bit, r.is16bit);
        EXPECT_EQ(engine->playformat.blockalign, r.channels * (r.is16bit ? 2 : 1));
        // The device format keeps the exact rate, 44100 x 4 = 176400 bytes, while
        // playbytespersecond is the rounder 176000 that the buffer sizes come from.
        EXPECT_EQ(engine->playformat.avgbytespersec, engine->playformat.samplespersec * engine->playformat.blockalign);
        // The record side must read the same texts in the same way, so one table serves both.
        engine->setrecordformat(r.text);
        EXPECT_EQ(engine->recordformattext, r.formattext);
        EXPECT_EQ(engine->recordbuffersize, r.buffersize);
        EXPECT_EQ(engine->recordbytespersecond, r.bytespersecond);
        EXPECT_EQ(engine->record16bit, r.is16bit);
    }
}

TEST_F(AudioBasic, ANewEngineOpensAtItsSecondTickAndIsSilent) {
    // Replaces the engine from SetUp, so that the defaults of a fresh one are seen.
    engine = std::make_unique<taudiobasic>();
    EXPECT_TRUE(engine->playreopen);
    EXPECT_TRUE(engine->recordreopen);
    EXPECT_EQ(engine->playformattext, "44100 16 2");
    EXPECT_EQ(engine->recordformattext, "44100 16 1");
    EXPECT_EQ(engine->volume, 0);
    EXPECT_NE(engine->timer, 0);
    queue(bytes8({1, 2, 3, 4}));
    // The first tick only clears playreopen. No output exists yet, although data is waiting.
    tickat(now);
    EXPECT_TRUE(memory->outputs().empty());
    EXPECT_FALSE(engine->playreopen);
    tickat(now + 200);
    step();
    // The starting volume is 0, so the four bytes come out as 16-bit silence and not as 1, 2, 3,
    // 4.
    EXPECT_EQ(memory->played(), std::string(4, '\0'));
}

TEST_F(AudioBasic, TheSameFormatTextKeepsTheDeviceAndPendingDataAndANewOneReopens) {
    engine->setvolume(100);
    // Opening sends two buffers of 44,000 bytes, so 112,000 of the 200,000 stay pending. There
    // must be something left, or the check that the same format text keeps it would prove nothing.
    queue(pattern(200000));
    opennow();
    ASSERT_EQ(memory->outputs().size(), 1u);
    const int64_t pending = engine->pendingbytes();
    engine->setplayformat("44100 16 2");
    EXPECT_FALSE(engine->playreopen);
    EXPECT_EQ(engine->pendingbytes(), pending);
    tickat(now + 200);
    EXPECT_EQ(memory->outputs().size(), 1u);
    EXPECT_FALSE(memory->outputs()[0]->draining);

    // A new format throws away the pending bytes at once, since they were made for the old one,
    // but the device itself changes in the ticks: one closes it and the next opens it again.
    engine->setplayformat("22050 8 1");
    EXPECT_EQ(engine->pendingbytes(), 0);
    EXPECT_TRUE(engine->playreopen);
    tickat(now + 400); // closes the old device
    EXPECT_EQ(engine->waveout, 0);
    EXPECT_TRUE(memory->outputs()[0]->draining);
    // Queued after the change, so these bytes belong to the new format. Without them there would
    // be nothing to open the device for.
    queue(pattern(100));
    tickat(now + 600); // opens the new one
    ASSERT_EQ(memory->outputs().size(), 2u);
    EXPECT_EQ(memory->outputs()[1]->format, (plat::sound::pcmformat{22050, 8, 1}));
}

TEST_F(AudioBasic, TheVolumeScalesWhatIsPlayedInBothDepths) {
    struct row {
        const char* format;
        int volume;
        std::string in, out;
    };
    // Scaling works on the distance from silence. In 8 bits at 200, 90 lies 38 below 128, so it
    // becomes 128 - 76 = 52, and 0 would fall to -128 and stops at 0. Halves go to the even
    // neighbour: in 16 bits at 150, 1 gives 1.5 and so 2, 3 gives 4.5 and so 4, 5 gives 7.5 and so
    // 8. Results past the range stop at 32767 or -32768.
    const row rows[] = {
        {"8000 8 1", 100, bytes8({0, 1, 127, 128, 200, 255}), bytes8({0, 1, 127, 128, 200, 255})},
        {"8000 8 1", 0, bytes8({0, 1, 127, 128, 200, 255}), bytes8({128, 128, 128, 128, 128, 128})},
        {"8000 8 1", 200, bytes8({0, 90, 129, 138, 180, 255}), bytes8({0, 52, 130, 148, 232, 255})},
        {"8000 8 1", 150, bytes8({129, 131, 127, 125}), bytes8({130, 132, 126, 124})}, // 1.5 -> 2, 4.5 -> 4
        {"8000 16 1", 100, le16({0, 1, -1, 32767, -32768}), le16({0, 1, -1, 32767, -32768})},
        {"8000 16 1", 0, le16({0, 1, -1, 32767, -32768}), le16({0, 0, 0, 0, 0})},
        {"8000 16 1", 200, le16({1000, -1000, 20000, -20000, 16384}), le16({2000, -2000, 32767, -32768, 32767})},
        {"8000 16 1", 150, le16({1, 3, -1, -3, 5}), le16({2, 4, -2, -4, 8})},
        {"8000 16 1", 1000, le16({3276, 3277, -3277}), le16({32760, 32767, -32768})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.format) + " at " + std::to_string(r.volume));
        // The old engine goes before its device is swapped, and each row gets a new memory device,
        // so that played() holds this row's output alone.
        engine.reset();
        memory = std::make_shared<memorypcm>();
        plat::sound::usepcmdevice(memory);
        engine = std::make_unique<taudiobasic>();
        engine->setplayformat(r.format);
        engine->setvolume(r.volume);
        queue(r.in);
        opennow();
        step();
        EXPECT_EQ(memory->played(), r.out);
    }
}

TEST_F(AudioBasic, SetVolumeClampsTo0Through1000) {
    // A value out of range is moved to the nearest limit instead of being refused: 5000 sets 1000.
    for (const auto& [in, out] :
         std::vector<std::pair<int, int>>{{-5, 0}, {0, 0}, {150, 150}, {1000, 1000}, {5000, 1000}}) {
        engine->setvolume(in);
        EXPECT_EQ(engine->volume, out) << in;
    }
}

// level is called without an engine, so this test needs no fixture. It returns a peak from 0 to
// 100 that falls by one for each run of 30 quieter samples.
TEST(AudioBasicLevel, PeaksDecayAndSkipTheLastSample) {
    std::string decay50(1, char(128 + 32)); // |32 x 1.56| = 49.92 -> 50
    const std::string quiet30(30, char(128)), quiet29(29, char(128));
    struct row {
        const char* name;
        bool is16bit;
        std::string data;
        int level;
    };
    std::string square;
    // Alternates the two 16-bit extremes, so every sample is at full scale and the peak has no
    // chance to decay.
    for (int i = 0; i < 100; ++i)
        square += le16({i % 2 ? 32767 : -32768});
    // An 8-bit level is the distance from 128 times 1.56, rounded and stopped at 100: 140 gives 12
    // x 1.56 = 18.72 and so 19, while 0 gives 199.68 and so 100. Since the last sample is not
    // counted, most rows end with one extra sample; without it the 30 quiet samples of the decay
    // row would count as 29 and the level would stay at 50.
    const row rows[] = {
        {"8-bit silence", false, std::string(1000, char(128)), 0},
        {"16-bit silence", true, std::string(1000, '\0'), 0},
        {"full-scale square", true, square, 100},
        {"8-bit full scale", false, bytes8({0, 255, 128}), 100},
        {"8-bit 140 (18.72)", false, bytes8({140, 128}), 19},
        {"8-bit 116 (-18.72)", false, bytes8({116, 128}), 19},
        {"8-bit 153 (39 exactly)", false, bytes8({153, 128}), 39},
        {"16-bit 1670 and -1669", true, le16({1670, -1669, 0}), 10},
        {"16-bit -1669 cut toward zero", true, le16({-1669, 0}), 9},
        {"the last sample is skipped", false, bytes8({128, 255}), 0},
        {"the last 16-bit sample is skipped", true, le16({0, 32767}), 0},
        {"a trailing odd byte is no sample", true, le16({0, 32767}) + "\x7f", 0},
        {"29 quiet samples keep the peak", false, decay50 + quiet29 + bytes8({128}), 50},
        {"the 30th quiet sample lowers it", false, decay50 + quiet30 + bytes8({128}), 49},
        {"60 quiet samples lower it twice", false, decay50 + quiet30 + quiet30 + bytes8({128}), 48},
        {"empty", false, "", 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(taudiobasic::level(r.is16bit, r.data), r.level) << r.name;
}

TEST_F(AudioBasic, NeedsDataAndPlayIdleMeasurePending) {
    // No tick runs in this test, so nothing is sent to a device and pendingbytes is exactly what
    // was queued.
    EXPECT_TRUE(engine->needsdata(0)); // at least one byte is wanted
    EXPECT_TRUE(engine->playidle());
    // Nine bytes still count as idle and the tenth ends it. The wish for data is measured
    // separately, in milliseconds of sound.
    queue(std::string(9, 'x'));
    EXPECT_TRUE(engine->playidle());
    EXPECT_FALSE(engine->needsdata(0));
    queue(std::string(1, 'x'));
    EXPECT_FALSE(engine->playidle());
    EXPECT_TRUE(engine->needsdata(1)); // 176 bytes for a millisecond of "44100 16 2"
    // Brings the total to 10 + 166 = 176 bytes, exactly one millisecond, which is enough for 1 but
    // not for the 352 bytes of 2.
    queue(std::string(166, 'x'));
    EXPECT_FALSE(engine->needsdata(1));
    EXPECT_TRUE(engine->needsdata(2));
    EXPECT_EQ(engine->pendingbytes(), 176);
    engine->clearplay();
    EXPECT_EQ(engine->pendingbytes(), 0);
}

TEST_F(AudioBasic, ThreeSecondsPlayInOrderWithAtMostTwoBuffersOut) {
    engine->setvolume(100);
    // The sound is 529,200 bytes: 12 buffers of 44,000 make 528,000 and leave 1,200 for the
    // thirteenth write.
    const std::string sound = pattern(3 * 176400);
    queue(sound);
    opennow(); // opens and writes the first two buffers; the rest comes from the reports
    int steps = 0;
    // The step limit ends the loop if the engine stops feeding the device; the comparison below
    // then fails instead of the test hanging.
    while (memory->played().size() < sound.size() && steps++ < 100) {
        step();
        EXPECT_LE(engine->queued, 2);
    }
    EXPECT_EQ(memory->played(), sound);
    const auto& out = *memory->outputs().at(0);
    // Counted by the device itself, so it also catches a third buffer that was there only for a
    // moment between two checks of queued.
    EXPECT_EQ(out.mostheld, 2u);
    EXPECT_EQ(out.writes.size(), 13u); // 12 whole buffers and the 1,200 bytes left
    for (size_t size : out.writes)
        EXPECT_LE(size, 44000u);
    EXPECT_EQ(engine->playlevel, 0);
    EXPECT_FALSE(engine->writing);
}

TEST_F(AudioBasic, NoReportOfTheOldDeviceReachesTheEngineAfterAFormatChange) {
    engine->setvolume(100);
    // Large enough that neither format runs dry: the second needs 2 + 4 buffers of 48,000 bytes,
    // 288,000 in all. A falling queued can then only mean a wrongly counted report.
    queue(pattern(500000));
    opennow();
    ASSERT_EQ(memory->outputs().at(0)->held.size(), 2u);
    engine->setplayformat("48000 16 2");
    tickat(now + 200);
    queue(pattern(500000));
    tickat(now + 400);
    ASSERT_EQ(memory->outputs().size(), 2u);
    // Each step plays a buffer of both; only the new device's report may feed the engine.
    for (int i = 0; i < 4; ++i) {
        step();
        EXPECT_EQ(engine->queued, 2);
    }
    EXPECT_EQ(memory->outputs()[1]->mostheld, 2u);
    EXPECT_TRUE(memory->outputs()[0]->closed);
    // The two 44,000-byte buffers the old device held at the change still play to their end before
    // it closes.
    EXPECT_EQ(memory->outputs()[0]->played.size(), 88000u);
}

TEST_F(AudioBasic, SixteenBitDataOfOddLengthPlaysWholeFrames) {
    // A frame is four bytes here, two channels of two bytes, so the seven bytes make one whole
    // frame and leave three.
    engine->setplayformat("8000 16 2");
    engine->setvolume(100);
    queue("abcdefg");
    opennow();
    step();
    EXPECT_EQ(memory->played(), "abcd");
    EXPECT_EQ(engine->pending, "efg");
    EXPECT_FALSE(engine->writing); // a part of a frame is not worth a write
    // Completes the waiting frame. The device had no buffer left to report, so it takes a tick to
    // start the writing again.
    queue("h");
    tickat(now + 200);
    step();
    EXPECT_EQ(memory->played(), "abcdefgh");
    // Half a frame can never be played by itself. It waits until the output closes, ten seconds
    // after this queue call.
    queue("ij");
    tickat(now + 11000); // the deadline passed: what is left is dropped
    EXPECT_EQ(engine->pendingbytes(), 0);
}

TEST_F(AudioBasic, TheOutputClosesTenSecondsAfterTheLastQueueAndDropsTheRest) {
    engine->setplayformat("8000 8 1"); // 2,000-byte buffers
    engine->setvolume(100);
    queue(pattern(20 * 8000));
    // The deadline counts from the last queue call, which was made at this time, and not from the
    // opening 200 ms later.
    const uint32_t start = now;
    opennow();
    // The device moves by steps and not by the clock: ten buffers are played here, two more are
    // held, and the later ticks play nothing.
    step(10);
    tickat(start + 5000);
    std::string nothing;
    // Without this call the output would close at start + 10000; made at 5000, it moves the close
    // to 15000, which the next two ticks bracket to the millisecond.
    EXPECT_FALSE(engine->queueplay(nothing)); // an empty queue still pushes the deadline
    tickat(start + 14999);
    EXPECT_NE(engine->waveout, 0);
    tickat(start + 15000);
    EXPECT_EQ(engine->waveout, 0);
    EXPECT_EQ(engine->pendingbytes(), 0);
    step(3);
    EXPECT_EQ(memory->openoutputs(), 0);
    EXPECT_EQ(memory->played(), pattern(12 * 2000)); // 10 played while open, 2 held at the close
    tickat(start + 15200);
    EXPECT_EQ(memory->outputs().size(), 1u); // nothing reopens without new data
}

TEST_F(AudioBasic, RecordedBuffersArriveInOrderWithTheirLevel) {
    engine->setrecordformat("8000 8 1"); // 2,000-byte buffers
    std::string taken;
    // The first take returns nothing but tells the engine that recording is wanted; the input
    // opens in the ticks that follow.
    EXPECT_FALSE(engine->takerecorded(taken));
    EXPECT_FALSE(engine->isrecording());
    opennow();
    ASSERT_TRUE(engine->isrecording());
    EXPECT_EQ(memory->inputs().at(0)->buffersize, 2000);
    const std::string loud(2000, char(255)), quiet(2000, char(140));
    // The input is 4,003 bytes: two full buffers and three bytes of a third, which the memory
    // device fills up with silence.
    memory->giveinput(loud + quiet + "abc");
    step();
    EXPECT_EQ(engine->recordlevel, 100);
    step(2);
    // The peak of "abc" comes from 'a', 31 x 1.56 = 48.36. It falls by one for every 30 quiet
    // samples, so the nearly 2,000 that follow bring it to 0 within the same buffer.
    EXPECT_EQ(engine->recordlevel, 0); // the rest of the bytes, then silence
    EXPECT_TRUE(engine->takerecorded(taken));
    EXPECT_EQ(taken, loud + quiet + "abc" + std::string(1997, char(128)));
    EXPECT_TRUE(engine->recorded.empty());
    engine->clearrecorded();
}

TEST_F(AudioBasic, TheBacklogStopsAtAboutFiveSecondsAndTheInputClosesTenSecondsAfterTheLastTake) {
    std::string taken;
    engine->takerecorded(taken);
    const uint32_t start = now;
    opennow();
    step(40);                                         // 10 s of 22,000-byte buffers of "44100 16 1"
    // Five seconds are 440,000 bytes, or 20 buffers. At exactly that size one more is still
    // appended, which gives 21, and the rest are dropped.
    EXPECT_EQ(engine->recorded.size(), 21u * 22000);  // appended while at most 5 s were kept
    EXPECT_EQ(memory->inputs().at(0)->delivered, 40); // the rest was dropped, not lost by the device
    tickat(start + 9999);
    EXPECT_TRUE(engine->isrecording());
    tickat(start + 10000);
    EXPECT_FALSE(engine->isrecording());
    EXPECT_TRUE(engine->recorded.empty());
    EXPECT_EQ(memory->openinputs(), 0);
    step();
    EXPECT_TRUE(engine->recorded.empty());
    // The clock moves on without a tick, then a new take asks for the input again. One tick is
    // enough this time because no format change has raised a reopen.
    now += 20000;
    engine->takerecorded(taken);
    tickat(now);
    EXPECT_TRUE(engine->isrecording());
    EXPECT_EQ(memory->inputs().size(), 2u);
}

TEST_F(AudioBasic, ARecordFormatChangeClosesTheInputAndTheNextTickReopensIt) {
    std::string taken;
    engine->takerecorded(taken);
    opennow();
    step();
    engine->setrecordformat("16000 8 2");
    // What was recorded in the old format goes at once, so a later take can't mix two formats.
    EXPECT_TRUE(engine->recorded.empty());
    tickat(now + 200);
    EXPECT_FALSE(engine->isrecording());
    // No new take is needed, since the earlier one is still less than ten seconds old. The new
    // buffer is a quarter of 32,000 bytes.
    tickat(now + 400);
    ASSERT_EQ(memory->inputs().size(), 2u);
    EXPECT_EQ(memory->inputs()[1]->format, (plat::sound::pcmformat{16000, 8, 2}));
    EXPECT_EQ(memory->inputs()[1]->buffersize, 8000);
}

TEST_F(AudioBasic, DestroyWithTwoBuffersQueuedReturnsAtOnceAndTheyPlayOut) {
    engine->setvolume(100);
    const std::string sound = pattern(176400);
    queue(sound);
    std::string taken;
    engine->takerecorded(taken);
    opennow();
    ASSERT_EQ(engine->queued, 2);
    // Calls the device directly and not step(), so that the report is posted but not yet handled
    // when the engine is destroyed.
    memory->step(); // a report on its way when the engine goes
    engine.reset();
    EXPECT_EQ(memory->openinputs(), 0); // the input closes at once
    EXPECT_EQ(memory->openoutputs(), 1);
    plat::app::processmessages(); // the late reports find nobody
    step(2);
    EXPECT_EQ(memory->openoutputs(), 0);
    EXPECT_EQ(memory->played(), sound.substr(0, 88000));
    // Still two writes: the late reports did not make anything send a third buffer of the sound.
    EXPECT_EQ(memory->outputs()[0]->writes.size(), 2u);
}

TEST_F(AudioBasic, DevicesThatDoNotOpenAreTriedAtEveryTickAndToldOnce) {
    memory->failoutput = memory->failinput = true;
    std::string taken;
    queue("abcd");
    engine->takerecorded(taken);
    const uint32_t start = now;
    // The first tick only clears the reopen, so the first attempt falls on the second tick. With
    // those at 400 and 600 that makes three attempts for each device, but a single notice for
    // each.
    opennow();
    tickat(start + 400);
    tickat(start + 600);
    EXPECT_EQ(memory->outputattempts, 3);
    EXPECT_EQ(memory->inputattempts, 3);
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_FALSE(engine->isrecording());
    memory->failoutput = false;
    tickat(start + 800);
    step();
    // Only the size is compared, because the volume is still 0 and the bytes come out as silence.
    // The data had stayed pending through the failed attempts.
    EXPECT_EQ(memory->played().size(), 4u);
}

TEST_F(AudioBasic, WaveWrappersCountDevicesAsWaveObjects) {
    const int before = objectkindvalue(okwave);
    std::string taken;
    queue("abcd");
    engine->takerecorded(taken);
    opennow();
    EXPECT_EQ(objectkindvalue(okwave), before + 2);
    // The count drops as soon as the engine goes, although no step has played the output's buffer
    // yet.
    engine.reset();
    EXPECT_EQ(objectkindvalue(okwave), before);
    twaveformat bad;
    bad.bitspersample = 24;
    int64_t handle = 0;
    // Refused formats, a null one among them, and unknown handles must return an error and leave
    // the object count as it was.
    EXPECT_NE(openwaveout(handle, 0, &bad, 0, 0, 0), 0);
    EXPECT_NE(openwavein(handle, -1, nullptr, 0, 0, 0), 0);
    EXPECT_NE(closewaveout(12345), 0);
    EXPECT_NE(closewavein(12345), 0);
    EXPECT_EQ(objectkindvalue(okwave), before);
}

// The real ALSA code on ALSA's file plugin in front of its null device: output is written into
// a file, input is read from one, so no sound card is needed.
class AudioBasicAlsa : public SoxOracle, public engineenvironment {
protected:
    void TearDown() override {
        teardown();
        SoxOracle::TearDown();
    }
    std::string filedevice(const std::string& name, const std::string& out, const std::string& in = "") {
        // Gives the text of an ALSA configuration entry. The infile part is added only when an
        // input file is named, because only the recording test reads from one.
        return "pcm." + name + " { type file slave.pcm \"null\" file \"" + out + "\" " +
               (in.empty() ? "" : "infile \"" + in + "\" ") + "format \"raw\" }\n";
    }
    // Handles what the workers post until done holds, for at most 10 s.
    template <class F> bool pumpuntil(F done) {
        // Measured with the real clock, since the ALSA workers run in real time while the test's
        // own now stands still. The condition is checked before each wait, so one that already
        // holds returns at once, and a timeout gives false for the caller to assert on.
        const auto start = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(AudioBasicAlsa, QueuedSamplesReachTheFileAndTheDeviceClosesAfterTheDrain) {
    must("sox -n -r 44100 -b 16 -c 2 -e signed-integer '" + path("tone.wav") + "' synth 1 sine 440 sine 660");
    std::string sound = read(path("tone.wav")), spec, error;
    // Turns the WAVE file in sound into bare samples and puts their format into spec. One second
    // of 44,100 frames at four bytes makes the 176,400 checked below.
    ASSERT_TRUE(getaudiostreams()->readwave(sound, spec, error)) << error;
    ASSERT_EQ(spec, "44100 16 2");
    ASSERT_EQ(sound.size(), 176400u);
    auto alsa = std::make_shared<plat::sound::alsapcm>("tolvexout", filedevice("tolvexout", path("out.raw")));
    setup(alsa, std::make_shared<plat::sound::nullpcm>());
    engine->setvolume(100);
    // The engine gets a copy, as sound is needed whole for the comparison with the file.
    std::string data = sound;
    engine->queueplay(data);
    opennow();
    ASSERT_NE(engine->waveout, 0) << (notices.empty() ? "" : notices[0]);
    ASSERT_TRUE(pumpuntil([&] { return engine->pendingbytes() == 0 && engine->queued == 0; }));
    // Running out of data does not close the device; that takes the engine's end or its deadline.
    EXPECT_EQ(alsa->outputsclosed(), 0);
    engine.reset();
    ASSERT_TRUE(pumpuntil([&] { return alsa->outputsclosed() == 1; }));
    const std::string written = read(path("out.raw"));
    ASSERT_GE(written.size(), sound.size());
    // The file may be longer than the sound, so only its first bytes are compared.
    EXPECT_TRUE(written.compare(0, sound.size(), sound) == 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(AudioBasicAlsa, RecordingReadsTheInputFileInOrder) {
    must("sox -n -r 44100 -b 16 -c 1 -e signed-integer '" + path("in.raw") + "' synth 0.5 sine 300");
    const std::string source = read(path("in.raw"));
    ASSERT_EQ(source.size(), 44100u);
    auto alsa = std::make_shared<plat::sound::alsapcm>("tolvexin",
                                                       filedevice("tolvexin", path("captured.raw"), path("in.raw")));
    setup(std::make_shared<plat::sound::nullpcm>(), alsa);
    const int before = objectkindvalue(okwave);
    std::string all, taken;
    engine->takerecorded(taken);
    opennow();
    ASSERT_TRUE(engine->isrecording()) << (notices.empty() ? "" : notices[0]);
    EXPECT_EQ(objectkindvalue(okwave), before + 1);
    // Data arrives in buffers of 22,000 bytes, so 44,100 bytes need three of them. The repeated
    // takes also collect the pieces in order.
    ASSERT_TRUE(pumpuntil([&] {
        if (engine->takerecorded(taken)) all += taken;
        return all.size() >= source.size();
    }));
    // After the file's bytes the plugin hands on what its null device gives: only the file's part counts.
    EXPECT_TRUE(all.compare(0, source.size(), source) == 0);
    EXPECT_EQ(all.size() % 22000, 0u);
    engine.reset();
    EXPECT_EQ(objectkindvalue(okwave), before);
    // The object count falls at once, but the device is closed a little later, so the test waits
    // for that separately.
    ASSERT_TRUE(pumpuntil([&] { return alsa->inputsclosed() == 1; }));
}

TEST_F(AudioBasicAlsa, AMissingDeviceIsToldOnceAndAlsaLibPrintsNothing) {
    // Captures stderr before the device is set up, so that anything ALSA's library prints while
    // opening is caught.
    testsupport::stderrcapture err;
    auto missing = std::make_shared<plat::sound::alsapcm>("hw:99");
    setup(missing, missing);
    std::string data = "abcd", taken;
    engine->queueplay(data);
    engine->takerecorded(taken);
    for (int i = 0; i < 5; ++i)
        tickat(now + 200);
    EXPECT_EQ(engine->waveout, 0);
    EXPECT_FALSE(engine->isrecording());
    EXPECT_EQ(err.restore(), "");
    // Every tick after the first tries both devices again, yet each is told once. Within a tick
    // the output is tried before the input, which fixes the order of the two notices.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("output does not open (ALSA hw:99"), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("input does not open (ALSA hw:99"), std::string::npos) << notices[1];
}

} // namespace
} // namespace tolvex
