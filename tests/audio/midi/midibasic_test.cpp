/*
 * Exercises tmidibasic from the bytes of a Standard MIDI File to the messages that reach the
 * output device. The loading cases build a file in memory, load it and compare the event records
 * of its tracks, whose times are fixed-point milliseconds. The playback cases move an injected
 * clock, tick the player by hand and read what a recording device noted. The wake-up cases let the
 * timer service choose the moments and demand the same messages at the same ticks as a poll each
 * millisecond. Player and service read one shared clock value, so it must be advanced before the
 * tick that is to see it.
 */
#include "audio/midi/midibasic.h"

#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sound/midiout.h"
#include "platform/sys/time.h"
#include "smfbuilder.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tolvex {
namespace {

using namespace smf;
using entry = plat::sound::recordingdevice::entry;

std::vector<tmidirecord> eventsof(const tmidibasic& midi, int track) {
    std::vector<tmidirecord> out;
    const auto& list = midi.eventlist(track);
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.item(i));
    return out;
}

// Whole milliseconds: the division drops any fraction, so a case that cares about fractions must
// compare the records themselves.
std::vector<int64_t> timesof(const tmidibasic& midi, int track) {
    std::vector<int64_t> out;
    for (const auto& e : eventsof(midi, track))
        out.push_back(e.time / msfixed);
    return out;
}

// A velocity of 0 stands for the note's end. The record has no channel; that belongs to the track.
tmidirecord note(int number, int velocity, int64_t ms) {
    return {midinote, uint8_t(number), uint8_t(velocity), ms * msfixed};
}

tmidirecord endat(int64_t ms) {
    return {midiendoftrack, 0, 0, ms * msfixed};
}

// A player on a timer service of the test's own (no worker thread), the recording device and an
// injected tick; the test runs the player's tick itself.
class MidiBasic : public frameworktest {
protected:
    // The order matters: the clock source comes first, then the timer service, then device and
    // notice handler, and the player last, because it takes a timer slot and must find the
    // recorder in place.
    void SetUp() override {
        plat::sys::settickSource([this] { return now; });
        resettickclock();
        timersslot = nullptr;
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
        recorder = std::make_shared<plat::sound::recordingdevice>();
        plat::sound::usedevice(recorder);
        plat::sound::setnoticehandler([this](const std::string& line) { notices.push_back(line); });
        midi = std::make_unique<tmidibasic>();
    }
    // The player goes first: its destructor gives back its timer slot and closes its device, so
    // service and recorder must still be there. The tick source and the notice handler capture
    // this fixture and have to be removed before it dies.
    void TearDown() override {
        midi.reset();
        delete timers;
        plat::sound::usedevice(std::make_shared<plat::sound::nulldevice>());
        plat::sound::setnoticehandler(nullptr);
        plat::sys::settickSource(nullptr);
        resettickclock();
    }
    // Only loads; playback needs start(), or playmididata, which does both.
    bool load(const std::string& data) {
        std::string error;
        const bool ok = midi->loadsmf(data, error);
        lasterror = error;
        return ok;
    }
    // Sets the clock, then ticks the player directly, so the timer service has no say in whether a
    // tick was due.
    void tickat(uint32_t t) {
        now = t;
        midi->tick(nullptr);
    }
    // Ticks every step ms up to and including t.
    void runto(uint32_t t, uint32_t step = 1) {
        // Where step does not divide the distance, the last tick falls short of t: from 1000 with
        // step 300 to 1700 the ticks are 1300 and 1600. A step of 0 would never end.
        while (now + step <= t)
            tickat(now + step);
    }
    // Takes a message count noted earlier and copies what came since, so messages sent later do
    // not alter the result.
    std::vector<entry> sentafter(size_t first) const {
        return {recorder->messages.begin() + long(first), recorder->messages.end()};
    }

    // Starts at 1000, so an event at 500 ms of a file started at once is due at tick 1500.
    uint32_t now = 1000;
    tmt* timers = nullptr;
    std::shared_ptr<plat::sound::recordingdevice> recorder;
    std::vector<std::string> notices;
    std::unique_ptr<tmidibasic> midi;
    std::string lasterror;
};

TEST_F(MidiBasic, DeltaTicksLastTempoOver120000Milliseconds) {
    struct testcase {
        const char* name;
        std::string events;
        std::vector<int64_t> times;
    };
    // One file tick lasts tempo / 120000 ms, whatever the header's division says. Tempo 500000
    // gives 4.17 ms: 120 ticks make 500, one more makes 4, hence 504. Each delta is rounded by
    // itself before it is added: at 2.5 ms a tick, deltas of 1, 1 and 3 give 2, 2 and 8 (2.5 to 2,
    // 7.5 to 8), so the times are 2, 4 and 12.
    const testcase cases[] = {
        {"division 96 at tempo 500000", tempo(0, 500000) + on(120, 60) + off(1, 60), {500, 504}},
        {"no tempo: 5 ms", on(100, 60) + off(3, 60), {500, 515}},
        {"tempo 0: 5 ms", tempo(0, 0) + on(10, 60), {50}},
        {"below 1 ms: 1 ms", tempo(0, 60000) + on(10, 60), {10}},
        {"each delta rounds half to even", tempo(0, 300000) + on(1, 60) + off(1, 60) + on(3, 60), {2, 4, 12}},
        {"a short Set Tempo is ignored", ev(0, {0xFF, 0x51, 0x02, 0x07, 0xA1}) + on(10, 60), {50}},
        {"a tempo change holds from there on", on(10, 60) + tempo(0, 1200000) + off(10, 60), {50, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(header(0, 1, 96) + track(c.events)));
        EXPECT_EQ(timesof(*midi, 0), c.times);
    }
}

// Track 0 starts at 240000, which is 2 ms a tick, and turns to 10 ms a tick for its last note: 200
// + 10 * 10 = 300. Track 1 inherits 2 ms, so its note comes at 200; its own tempo of 3 ms a tick
// then puts the note's end at 500. Track 2 gets the 2 ms again, untouched by the later tempos of
// the other two.
TEST_F(MidiBasic, TrackZerosFirstTempoSeedsTheLaterTracks) {
    const std::string data = header(1, 3) +
                             track(tempo(0, 240000) + on(0, 60) + off(100, 60) + tempo(0, 1200000) + on(10, 62)) +
                             track(on(100, 64) + tempo(0, 360000) + off(100, 64)) + track(on(100, 67));
    ASSERT_TRUE(load(data));
    EXPECT_EQ(timesof(*midi, 0), (std::vector<int64_t>{0, 200, 300}));   // no end event in track 0
    EXPECT_EQ(timesof(*midi, 1), (std::vector<int64_t>{200, 500, 500})); // its own tempo, then its end
    EXPECT_EQ(eventsof(*midi, 2), (std::vector<tmidirecord>{note(67, 100, 200), endat(200)}));
    EXPECT_EQ(midi->tempo, 240000);
    // A tempo after track 0's second note is not its first: later tracks keep the default.
    ASSERT_TRUE(load(header(1, 2) + track(on(0, 60) + on(0, 62) + tempo(0, 240000)) + track(on(100, 64))));
    // The default 5 ms a tick: 100 ticks make 500 ms.
    EXPECT_EQ(timesof(*midi, 1), (std::vector<int64_t>{500, 500}));
}

// An end for a note that is not sounding is dropped, though its delta still counts. A second start
// of a sounding note first inserts an end at the same time, here at 10 ms. The bytes 0x3E, 0x50
// have no status and reuse the note-on before them, giving note 62 at velocity 80. Data bytes
// above 127 are clamped, so 0xC8 and 0xFF both become 127.
TEST_F(MidiBasic, NotesFollowTheNoteRule) {
    ASSERT_TRUE(load(header(0, 1) + track(off(0, 60) + on(1, 60) + on(1, 60, 90) + off(1, 60) + off(1, 60) +
                                          on(1, 61, 0) + ev(1, {0x3E, 0x50}) + ev(1, {0x90, 0xC8, 0xFF}))));
    EXPECT_EQ(eventsof(*midi, 0), (std::vector<tmidirecord>{note(60, 100, 5), note(60, 0, 10), note(60, 90, 10),
                                                            note(60, 0, 15), note(62, 80, 30), note(127, 127, 35)}));
    // Starts and ends both count, the inserted end included.
    EXPECT_EQ(midi->tracks[0].notecount, 6);
}

// Volume and pan set before the second note are stored twice, as the track's settings and as
// events; the program is stored only as a setting. Controllers 39 and 42 act like 7 and 10, the
// coarse volume and pan. After the second note the settings are fixed: pan 99 is just an event,
// and program 20 leaves no trace. Controller 11 is ignored, and the modulation value 0x85 is
// clamped to 127.
TEST_F(MidiBasic, SettingsBeforeTheSecondNoteAreTheTracksOwn) {
    const std::string early = ev(0, {0xC3, 14}) + ev(0, {0xB3, 7, 80}) + ev(0, {0xB3, 42, 20}) + on(0, 60, 100, 3) +
                              on(0, 62, 100, 5) + ev(0, {0xB3, 10, 99}) + ev(0, {0xC3, 20}) + ev(0, {0xB5, 1, 0x85}) +
                              ev(0, {0xB3, 64, 127}) + ev(0, {0xB3, 11, 50}) + ev(0, {0xB3, 39, 70});
    ASSERT_TRUE(load(header(0, 1) + track(early)));
    const tmiditrack& t = midi->tracks[0];
    EXPECT_EQ(t.channel, 3);
    EXPECT_EQ(t.program, 14);
    EXPECT_EQ(t.volume, 80);
    EXPECT_EQ(t.pan, 20);
    const std::vector<tmidirecord> expected{
        {midivolume, 80, 0, 0}, {midipan, 20, 0, 0},         note(60, 100, 0),         note(62, 100, 0),
        {midipan, 99, 0, 0},    {midimodulation, 127, 0, 0}, {midisustain, 127, 0, 0}, {midivolume, 70, 0, 0}};
    EXPECT_EQ(eventsof(*midi, 0), expected);
    EXPECT_EQ(t.eventcount, 8);
    // Nothing offered: channel 0, program 0, volume 100, pan 63.
    ASSERT_TRUE(load(header(0, 1) + track(on(0, 60) + on(0, 61) + ev(0, {0xC7, 30}) + ev(0, {0xB7, 7, 10}))));
    // The program and volume on channel 7 come after the second note, so even their channel has no
    // effect.
    EXPECT_EQ(midi->tracks[0].channel, 0);
    EXPECT_EQ(midi->tracks[0].program, 0);
    EXPECT_EQ(midi->tracks[0].volume, 100);
    EXPECT_EQ(midi->tracks[0].pan, 63);
}

TEST_F(MidiBasic, AFormatZeroTrackPlaysOnItsFirstChannel) {
    ASSERT_TRUE(load(header(0, 1) + track(ev(0, {0xC2, 14}) + on(0, 60, 100, 2) + on(10, 64, 100, 5) +
                                          on(10, 67, 100, 9) + endoftrack())));
    midi->keepopen = true;
    midi->start();
    // Counted after start(), so that the setup messages it may send are left out of the
    // comparison.
    const size_t first = recorder->messages.size();
    runto(now + 200);
    std::vector<uint32_t> sent;
    for (const auto& e : sentafter(first))
        sent.push_back(e.message);
    // Status is the low byte, then note, then velocity: 0x643C92 is note 60 at velocity 100 on
    // channel 2. The notes written for channels 5 and 9 leave on channel 2 as well.
    EXPECT_EQ(sent, (std::vector<uint32_t>{0x643C92, 0x644092, 0x644392}));
    EXPECT_FALSE(midi->playing);
}

TEST_F(MidiBasic, MalformedTracksKeepWhatCouldBeRead) {
    struct testcase {
        const char* name;
        std::string data;
        std::vector<tmidirecord> events;
    };
    // Damage ends the track at the point where reading fails, and the events before it stay. An
    // oversized chunk length is cut to the data there is. The SysEx scan must begin after the
    // status byte: an event that itself starts with 0xF7 would otherwise end at once and leave its
    // body to be read as events.
    const testcase cases[] = {
        {"chunk size 0xFFFFFFFF",
         header(0, 1) + "MTrk" + be(0xFFFFFFFF, 4) + on(0, 60) + off(10, 60),
         {note(60, 100, 0), note(60, 0, 50)}},
        {"meta length 2^28 - 1",
         header(0, 1) + track(on(0, 60) + ev(0, {0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}) + on(0, 61)),
         {note(60, 100, 0)}},
        {"SysEx without its end",
         header(0, 1) + track(on(0, 60) + ev(0, {0xF0, 0x7E, 0x90, 0x3D, 0x40})),
         {note(60, 100, 0)}},
        {"SysEx scans from after its status",
         header(0, 1) + track(ev(0, {0xF0, 0x01, 0xF7}) + ev(0, {0xF7, 0x02, 0xF7}) + on(0, 61)),
         {note(61, 100, 0)}},
        {"a note cut short", header(0, 1) + track(on(0, 60) + ev(0, {0x90, 0x3D})), {note(60, 100, 0)}},
        {"meta with no type", header(0, 1) + track(on(0, 60) + ev(0, {0xFF})), {note(60, 100, 0)}},
        {"a tempo cut short", header(0, 1) + track(on(0, 60) + ev(0, {0xFF, 0x51, 0x03, 0x01})), {note(60, 100, 0)}},
        {"skipped statuses",
         header(0, 1) + track(ev(0, {0xA0, 1, 2}) + ev(0, {0xD0, 1}) + ev(0, {0xE0, 0, 64}) + ev(0, {0xF8}) +
                              ev(0, {0xF3}) + on(2, 60)),
         {note(60, 100, 10)}},
        {"a last chunk of one byte is not read",
         header(0, 2) + track(on(0, 60)) + chunk("MTrk", std::string(1, '\0')),
         {note(60, 100, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Damage inside a track is no load error; only the header decides about refusal.
        EXPECT_TRUE(load(c.data));
        EXPECT_EQ(eventsof(*midi, 0), c.events);
        EXPECT_TRUE(eventsof(*midi, 1).empty());
    }
}

TEST_F(MidiBasic, TheFirstHundredTracksPlayAndOtherChunksAreSkipped) {
    // One track more than can be held, with foreign chunks before the first track and after track
    // 50. Each track's note number is its index, so a chunk wrongly counted as a track would shift
    // the notes from there on.
    std::string data = header(1, 101) + chunk("XFIH", "abcdef");
    for (int t = 0; t < 101; ++t)
        data += track(on(0, t)) + (t == 50 ? chunk("JUNK", std::string(10, '\x90')) : "");
    ASSERT_TRUE(load(data));
    for (int t : {0, 1, 50, 51, 99}) {
        SCOPED_TRACE(t);
        ASSERT_FALSE(eventsof(*midi, t).empty());
        EXPECT_EQ(eventsof(*midi, t)[0], note(t, 100, 0));
    }
    // The note and the track's end; had track 101 been added to the last one, there would be more.
    EXPECT_EQ(eventsof(*midi, 99).size(), 2u); // the 101st track went nowhere
}

TEST_F(MidiBasic, DataThatIsNoMidiFileIsRefused) {
    // The explicit length of 6 keeps the two zero bytes, which would otherwise end the literal.
    const std::string cases[] = {
        "", "MTh", "RIFF" + be(4, 4) + "WAVE", "MThd", std::string("MThd\0\0", 6), "MTrk" + be(2, 4) + "ab"};
    for (const auto& data : cases) {
        SCOPED_TRACE(data);
        // A good file is loaded first, so that the empty event list below proves the reset.
        ASSERT_TRUE(load(header(0, 1) + track(on(0, 60))));
        std::string error;
        EXPECT_FALSE(midi->playmididata(data, error));
        EXPECT_EQ(error, "Unknown format");
        EXPECT_TRUE(eventsof(*midi, 0).empty()); // the player was reset
        EXPECT_FALSE(midi->playing);
    }
    std::string error;
    EXPECT_TRUE(midi->playmididata(header(0, 0), error)); // a header alone is a file without tracks
    EXPECT_TRUE(midi->playing);
    // Playback with nothing to play still counts as playing until a tick notices.
    tickat(now + 1);
    EXPECT_FALSE(midi->playing);
}

// ---- playback

TEST_F(MidiBasic, EveryMessageGoesOutAtItsTime) {
    midi->keepopen = true;
    tickat(1000);
    ASSERT_TRUE(midi->deviceopen);
    EXPECT_EQ(recorder->resets, 1); // the open resets
    EXPECT_EQ(objectkindvalue(okmidi), 1);
    std::string error;
    ASSERT_TRUE(midi->playmididata(
        header(1, 2) + track(ev(0, {0xC0, 14}) + on(0, 60) + off(100, 60)) +
            track(ev(0, {0xB1, 10, 20}) + on(40, 64, 90, 1) + ev(0, {0xB1, 64, 127}) + off(40, 64, 1)),
        error));
    EXPECT_EQ(recorder->resets, 4); // loading stops twice (the player and the parser reset), starting resets
    // Starting sends program, pan and volume for each track in turn: 0x3F0AB0 is controller 10 at
    // 63 on channel 0, the default pan.
    std::vector<entry> expected{{1000, 0, 0x0EC0}, {1000, 0, 0x3F0AB0}, {1000, 0, 0x6407B0},
                                {1000, 0, 0x00C1}, {1000, 0, 0x140AB1}, {1000, 0, 0x6407B1}};
    EXPECT_EQ(recorder->messages, expected);
    runto(1600);
    // Events at 0 ms leave at 1001, the first tick after the start. Pan 20 goes out a second time
    // because it is also stored as an event. Note ends are sent as note-ons with velocity 0, as in
    // 0x004091, and end-of-track records send nothing.
    expected.insert(expected.end(), {{1001, 0, 0x643C90},
                                     {1001, 0, 0x140AB1},
                                     {1200, 0, 0x5A4091},
                                     {1200, 0, 0x7F40B1},
                                     {1400, 0, 0x004091},
                                     {1500, 0, 0x003C90}});
    EXPECT_EQ(recorder->messages, expected);
    EXPECT_FALSE(midi->playing);
    EXPECT_EQ(recorder->resets, 5); // the end stops, and stopping resets
    EXPECT_EQ(recorder->resetticks.back(), 1500u);
}

TEST_F(MidiBasic, EventsDueTogetherGoOutInOneTick) {
    midi->keepopen = true;
    std::string error;
    ASSERT_TRUE(
        midi->playmididata(header(1, 2) + track(on(0, 60) + on(10, 61) + on(10, 62)) + track(on(15, 70)), error));
    const size_t first = recorder->messages.size();
    tickat(1000 + 500);
    const auto sent = sentafter(first);
    ASSERT_EQ(sent.size(), 4u);
    for (const auto& e : sent)
        EXPECT_EQ(e.tick, 1500u);
    // Passes over the tracks: each track's next event per pass.
    EXPECT_EQ(sent[0].message, 0x643C90u);
    // Note 70, due at 75 ms, overtakes note 61, due at 50 ms: within one late tick the pass
    // decides the order, not the time.
    EXPECT_EQ(sent[1].message, 0x644690u);
    EXPECT_EQ(sent[2].message, 0x643D90u);
    EXPECT_EQ(sent[3].message, 0x643E90u);
}

TEST_F(MidiBasic, ASpeedChangeKeepsThePosition) {
    midi->keepopen = true;
    std::string error;
    ASSERT_TRUE(midi->playmididata(header(0, 1) + track(on(200, 60) + off(200, 60)), error)); // 1000 and 2000 ms
    runto(1400);
    // The position counts from the start at 1000, not from the first tick at 1001.
    EXPECT_EQ(midi->position, 400 * msfixed);
    midi->settempo(200);
    const size_t first = recorder->messages.size();
    runto(2000);
    // The tick that sees the change keeps the position it had (400 ms at 1401); from there the
    // file runs at double speed, so its note at 1000 ms comes at 1701.
    ASSERT_EQ(sentafter(first).size(), 1u);
    // The remaining 600 ms take 300 at double speed: 1401 + 300 = 1701.
    EXPECT_EQ(sentafter(first)[0].tick, 1701u);
    // At half speed the last 402 ms take 804: 2001 + 804 = 2805.
    midi->settempo(50);
    runto(4000);
    // At 2000 the file stood at 1598 ms; from 2001 the last 402 ms run at half speed.
    EXPECT_EQ(recorder->messages.back().tick, 2805u);
    // The percentage is held between 10 and 1000.
    for (auto [asked, got] : {std::pair{5, 10}, std::pair{5000, 1000}, std::pair{-3, 10}, std::pair{100, 100}}) {
        midi->settempo(asked);
        EXPECT_EQ(midi->tempopercent, got);
    }
}

TEST_F(MidiBasic, StopSendsTheResetAndTheTimerSleepsUntilTheNextEvent) {
    midi->keepopen = true;
    tickat(1000);
    EXPECT_EQ(timers->getinterval(midi->timer), 100 * msfixed);
    std::string error;
    ASSERT_TRUE(midi->playmididata(header(0, 1) + track(on(0, 60) + off(1000, 60)), error));
    EXPECT_EQ(timers->nextrun(midi->timer), 1000 * msfixed) << "the first events are due at once";
    tickat(1010);
    // No poll: the interval stays, and the timer is armed for the note's end 5 s on.
    EXPECT_EQ(timers->getinterval(midi->timer), 100 * msfixed);
    // 1000 file ticks at 5 ms are 5000 ms after the start at 1000.
    EXPECT_EQ(timers->nextrun(midi->timer), 6000 * msfixed);
    const int resets = recorder->resets;
    midi->stop();
    EXPECT_EQ(recorder->resets, resets + 1);
    EXPECT_FALSE(midi->playing);
    tickat(1020);
    EXPECT_EQ(midi->position, 0);
    EXPECT_EQ(timers->getinterval(midi->timer), 100 * msfixed);
}

// Playback as the program runs it: the timer service wakes only when a slot is due, each
// wake-up one tick of the service. The messages must leave at the ticks a player polled every
// millisecond would send them at.
class MidiWakeups : public MidiBasic {
protected:
    // Plays the data to its end; the messages sent, their ticks counted from the start, and
    // the service's wake-ups in wakeups (with polled, a tick of the player every millisecond
    // instead).
    std::vector<entry> play(const std::string& data, int tempo, bool polled, int& wakeups) {
        // A new player for each run, so that no tempo or position carries over from the one
        // before.
        midi = std::make_unique<tmidibasic>();
        midi->keepopen = true;
        tickat(now + 1000);
        const uint32_t start = now;
        midi->settempo(tempo);
        std::string error;
        EXPECT_TRUE(midi->playmididata(data, error)) << error;
        // Taken after the start, which leaves the setup messages out of the result.
        const size_t first = recorder->messages.size();
        wakeups = 0;
        // The limit of 60 s turns a player that never finishes into a failed check below instead
        // of an endless loop.
        for (const uint32_t end = now + 60000; midi->playing && now < end;) {
            ++wakeups;
            // Ticks before advancing, so that the first poll falls on the start itself, just as
            // the service's first tick does.
            if (polled) {
                midi->tick(nullptr);
                ++now;
                continue;
            }
            // The wait is rounded up, since waking early would find the event not yet due. At
            // least 1 ms must pass, or a wait of 0 would leave the clock standing and the loop
            // spinning.
            timers->tick(nullptr);
            // The loop's timer takes whole milliseconds, rounded up.
            now += uint32_t(std::max<int64_t>((timers->nextwait() + msfixed - 1) / msfixed, 1));
        }
        EXPECT_FALSE(midi->playing);
        std::vector<entry> sent = sentafter(first);
        // Ticks relative to the start make runs at different clock times comparable.
        for (entry& e : sent)
            e.tick -= start;
        return sent;
    }
};

TEST_F(MidiWakeups, EventsLeaveAtTheTicksAPollWouldFindWithOneWakeUpADueTime) {
    // Two tracks with events at shared and separate times, some a tick apart (5 ms a tick).
    const std::string tune = header(1, 2) + track(on(0, 60) + off(50, 60) + on(0, 62) + off(20, 62) + on(100, 64) +
                                                  off(1, 64)) +
                             track(on(50, 70) + off(3, 70) + on(0, 71) + off(160, 71));
    // The speeds 300 and 70 put due times between whole milliseconds: the event at 250 ms falls
    // due after 83.3 ms at 300 percent, so a poll first finds it at 84.
    for (int tempo : {100, 300, 70}) {
        SCOPED_TRACE(tempo);
        int polls = 0, wakeups = 0;
        const std::vector<entry> polled = play(tune, tempo, true, polls);
        const std::vector<entry> armed = play(tune, tempo, false, wakeups);
        EXPECT_EQ(armed, polled);
        // Seven distinct event times, the 100 ms ticks between, and the last.
        const int lengthms = int(polled.back().tick - polled.front().tick);
        // The seven times are 0, 250, 265, 350, 850, 855 and 1065 ms. At 100 percent that allows 7
        // + 10 + 2 = 19 wake-ups where polling takes over a thousand.
        EXPECT_LE(wakeups, 7 + lengthms / 100 + 2) << "of " << polls << " polls";
    }
}

TEST_F(MidiWakeups, TenThousandEventsInASecondWakeOncePerDistinctTime) {
    // A hundred times 10 ms apart, a hundred notes at each: 10,000 events.
    std::string events;
    // Only the first note of a group carries a delta, 2 ticks or 10 ms; the rest share its time,
    // each ending as it starts. The last group is at 990 ms.
    for (int t = 0; t < 100; ++t)
        for (int n = 0; n < 50; ++n)
            events += on(n == 0 && t > 0 ? 2 : 0, 20 + n) + off(0, 20 + n);
    int polls = 0, wakeups = 0;
    const std::vector<entry> polled = play(header(0, 1) + track(events), 100, true, polls);
    const std::vector<entry> armed = play(header(0, 1) + track(events), 100, false, wakeups);
    EXPECT_EQ(armed.size(), polled.size());
    EXPECT_EQ(armed, polled);
    EXPECT_LE(wakeups, 100 + 10 + 2);
}

// The player is never told to keep the device open, so playback is accepted but the first tick
// ends it without asking for a device.
TEST_F(MidiBasic, WithoutKeepOpenNothingSoundsAndPlaybackEnds) {
    std::string error;
    ASSERT_TRUE(midi->playmididata(header(0, 1) + track(on(0, 60) + off(100, 60)), error));
    EXPECT_TRUE(midi->playing);
    EXPECT_FALSE(midi->shortmessage(0x90, 60, 100, 0));
    tickat(1001);
    EXPECT_FALSE(midi->playing);
    EXPECT_EQ(recorder->openattempts, 0);
    EXPECT_TRUE(recorder->messages.empty());
    EXPECT_EQ(midi->tracks[0].nextevent, 0); // not consumed
}

TEST_F(MidiBasic, ClearingKeepOpenStopsAndClosesAtTheNextTick) {
    midi->keepopen = true;
    std::string error;
    ASSERT_TRUE(midi->playmididata(header(0, 1) + track(on(0, 60) + off(1000, 60)), error));
    runto(1100);
    EXPECT_TRUE(midi->playing);
    // Clearing the flag does nothing by itself; the next tick stops the playback, closes the
    // device and takes it out of the okmidi count.
    midi->keepopen = false;
    tickat(1101);
    EXPECT_FALSE(midi->playing);
    EXPECT_FALSE(midi->deviceopen);
    EXPECT_EQ(recorder->closes, 1);
    EXPECT_EQ(objectkindvalue(okmidi), 0);
}

TEST_F(MidiBasic, AnUnopenableDeviceEndsEachPlaybackWithOneLineInAll) {
    recorder->failopen = true;
    midi->keepopen = true;
    std::string error;
    // The second round falls within the pause after the failed open, so it ends without another
    // attempt or notice.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(midi->playmididata(header(0, 1) + track(on(0, 60)), error));
        EXPECT_TRUE(midi->playing);
        tickat(now + 1);
        EXPECT_FALSE(midi->playing);
    }
    EXPECT_EQ(recorder->openattempts, 1); // later opens wait out the pause
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(objectkindvalue(okmidi), 0);
    // After the pause the device is asked again and, once it opens, plays.
    recorder->failopen = false;
    // keepopen is still set, so a plain tick is enough to open the device, with no new playback.
    tickat(now + plat::sound::retryms);
    EXPECT_TRUE(midi->deviceopen);
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(MidiBasic, AFailedCloseIsTriedAgainAtTheNextTick) {
    midi->keepopen = true;
    tickat(1001);
    recorder->failclose = true;
    midi->keepopen = false;
    tickat(1002);
    // A failed close must leave both the flag and the handle in place, since the next tick needs
    // them to try again.
    EXPECT_TRUE(midi->deviceopen);
    EXPECT_NE(midi->device, 0);
    recorder->failclose = false;
    tickat(1003);
    EXPECT_FALSE(midi->deviceopen);
    EXPECT_EQ(midi->device, 0);
    EXPECT_EQ(recorder->closeattempts, 2);
}

TEST_F(MidiBasic, ChannelMessagesAreClamped) {
    midi->keepopen = true;
    tickat(1001);
    struct testcase {
        bool (tmidibasic::*op)(int, int);
        int channel, value;
        uint32_t message;
    };
    // Channels are held to 0..15 and values to 0..127: channel 20 with program 200 becomes 0x7FCF,
    // channel 15 and program 127.
    const testcase cases[] = {
        {&tmidibasic::setprogram, 3, 14, 0x0EC3},       {&tmidibasic::setprogram, 20, 200, 0x7FCF},
        {&tmidibasic::setpan, -1, 64, 0x400AB0},        {&tmidibasic::setvolume, 15, -5, 0x0007BF},
        {&tmidibasic::setmodulation, 1, 300, 0x7F01B1},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(((*midi).*c.op)(c.channel, c.value));
        EXPECT_EQ(recorder->messages.back().message, c.message);
    }
    EXPECT_TRUE(midi->setsustain(2, true));
    EXPECT_EQ(recorder->messages.back().message, 0x7F40B2u);
    EXPECT_TRUE(midi->setsustain(2, false));
    EXPECT_EQ(recorder->messages.back().message, 0x0040B2u);
    // Four raw bytes are packed with the first one lowest, without any channel being mixed in.
    EXPECT_TRUE(midi->shortmessage(0xF0, 1, 2, 3));
    EXPECT_EQ(recorder->messages.back().message, 0x030201F0u);
}

TEST_F(MidiBasic, DestructionClosesTheDeviceAndTheTickStopsWhenShuttingDown) {
    midi->keepopen = true;
    tickat(1001);
    ASSERT_TRUE(midi->deviceopen);
    // While this value stands, ticks return without acting, so clearing keepopen does not close
    // the device.
    programstate = 3;
    tickat(1002);
    midi->keepopen = false;
    tickat(1003);
    EXPECT_TRUE(midi->deviceopen); // the tick did nothing
    programstate = 0;
    // Set again so that the close counted below is the destructor's and not a tick's.
    midi->keepopen = true;
    // Copied now, because the slot number has to outlive the player to show that it was released.
    const int slot = midi->timer;
    ASSERT_TRUE(timers->validslot(slot));
    midi.reset();
    EXPECT_EQ(recorder->closes, 1);
    EXPECT_EQ(objectkindvalue(okmidi), 0);
    EXPECT_FALSE(timers->validslot(slot));
}

} // namespace
} // namespace tolvex
