/*
 * Checks the alarm control from its packed setting through to the sound it sets off. The fixture
 * makes the control on a form, writes the alarm to its slot and has the control read it back. The
 * tests then move an injected clock and count rings, so times are exact and no test waits for real
 * time. Later tests attach a music player and look at its state, at recorded MIDI messages or at a
 * rendered WAVE file. The last ones drive the dialog that edits the alarm and the error for a
 * negative slot.
 */
#include "clock/controls/alarmbasic.h"

#include "audio/midi/smfbuilder.h"
#include "audio/player/virtualmusicplayer.h"
#include "clock/clockstartup.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "platform/app/app.h"
#include "platform/sound/mediadevice.h"
#include "platform/sound/midiout.h"
#include "platform/sound/synth.h"
#include "platform/sys/paths.h"
#include "support/soxstat.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/text/virtualdroplist.h"

#include "tests/clock/controls/controlsfixture.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tolvex {
namespace {

// The stored default of "0" unpacks to a disabled alarm at 00:00:00.
constexpr int alarmslot = 515;

class AlarmBasic : public controlsfixture {
protected:
    // The cast gives null if the form returns no control or one of another type, so callers assert
    // on the result before using it. The control reports its rings through the counter on `rings`.
    talarmbasic* make(const std::string& prefix = "") {
        return dynamic_cast<talarmbasic*>(
            form->newcontrol("alarm", "", prefix, "", placerow, page, testing::counter(rings), alarmslot, 0, "", ""));
    }
    // Stores the alarm and lets the control read it back, as the settings page does.
    void store_(talarmbasic* alarm, int enabled, int h, int m, int s) {
        // The order matters: the slot must hold the packed value before notification 2 makes the
        // control read it, and notification 3 then rebuilds the caption from what was read.
        // Writing the slot alone would leave these steps to whatever else notifies the control.
        store->setint(alarmslot, talarmvalue{uint8_t(enabled), uint8_t(h), uint8_t(m), uint8_t(s)}.pack());
        alarm->settingsnotify(2);
        alarm->settingsnotify(3);
    }
    // Shared by every alarm a test makes, so tests that loop over cases set it back to 0 between
    // them.
    int rings = 0;
};

TEST(talarmvalue, PacksOneByteEachAndLimitsEachToItsRange) {
    // The enabled byte is lowest, then hour, minute and second: 15 is 0x0F, 30 is 0x1E, 7 is 0x07
    // and 1 is 0x01, which gives 0x0F1E0701. `ofday` counts milliseconds since midnight, here
    // 27,015,000, and leaves the enabled byte out.
    const talarmvalue v{1, 7, 30, 15};
    EXPECT_EQ(v.pack(), 0x0F1E0701);
    EXPECT_EQ(talarmvalue::unpack(0x0F1E0701), v);
    EXPECT_EQ(v.ofday(), (7 * 3600 + 30 * 60 + 15) * 1000);
    struct clampcase {
        uint32_t packed;
        talarmvalue value;
    };
    // The second case puts each byte one above its limit (second 60, minute 60, hour 24, enabled
    // 2), and the third puts the time exactly on its limits, so an error of one in either
    // direction shows.
    const clampcase cases[] = {
        {0xFFFFFFFF, {1, 23, 59, 59}},
        {0x3C3C1802, {1, 23, 59, 59}},
        {0x3B3B1700, {0, 23, 59, 59}},
        {0x00000000, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        EXPECT_EQ(talarmvalue::unpack(static_cast<int32_t>(c.packed)), c.value);
    }
}

TEST_F(AlarmBasic, DeclaresItsSlotAndTradesItsValueWithIt) {
    talarmbasic* alarm = make();
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->sysptr, alarmslot);
    EXPECT_EQ(store->slottype(alarmslot), tvirtualstorage::typeint);
    EXPECT_EQ(store->getdefault(alarmslot), "0");
    EXPECT_EQ(alarm->hinttext, "Set alarm");
    alarm->settingsnotify(3);
    EXPECT_EQ(alarm->caption(), "Set Alarm...");

    // Out-of-range bytes are limited on reading; the caption shows the alarm once enabled.
    store->setint(alarmslot, static_cast<int32_t>(0x401E0709));
    // Of the bytes 0x40, 0x1E, 0x07 and 0x09, the second 64 comes down to 59 and the enabled value
    // 9 to 1, while 07:30 is kept.
    alarm->settingsnotify(2);
    EXPECT_EQ(alarm->alarm, (talarmvalue{1, 7, 30, 59}));
    alarm->settingsnotify(3);
    EXPECT_EQ(alarm->caption(), "07:30.59 / 07:30.59 AM");

    alarm->alarm = {0, 18, 5, 0};
    // Notification 1 goes the other way and writes the control's value to the slot: 18 is 0x12, so
    // a disabled 18:05:00 becomes 0x00051200.
    alarm->settingsnotify(1);
    EXPECT_EQ(store->getint(alarmslot), 0x00051200);
    alarm->captionprefix = "alarm 1";
    alarm->settingsnotify(3);
    EXPECT_EQ(alarm->caption(), "alarm 1 - Set Alarm...");
}

TEST_F(AlarmBasic, RingsOnceWithinItsMinuteWindow) {
    struct ringcase {
        const char* name;
        int alarmh, alarmm, alarms; // the alarm
        int h, m, s;                // the clock when the test starts
        uint32_t runms;             // how long it runs
        int rings;                  // rings expected
        uint32_t firstring;         // ms after the start of the first ring (within 500 ms)
    };
    // An alarm may ring from its time until a minute later. Enabling 10:00:00 at 10:00:40 is 40 s
    // in and rings at once, but at 10:01:01 it is 61 s late and stays silent. The window wraps
    // around midnight: 00:00:30 is 31 s after 23:59:59. The runs of 70 s and more also go past the
    // end of the window, to show that no second ring follows.
    const ringcase cases[] = {
        {"rings at its time and once only", 7, 0, 0, 6, 59, 50, 90'000, 1, 10'000},
        {"before midnight, not again after it", 23, 59, 30, 23, 59, 20, 80'000, 1, 10'000},
        {"at midnight", 0, 0, 0, 23, 59, 50, 20'000, 1, 10'000},
        {"enabled within its minute rings at once", 10, 0, 0, 10, 0, 40, 5'000, 1, 0},
        {"after its minute, nothing", 10, 0, 0, 10, 1, 1, 30'000, 0, 0},
        {"a minute window past midnight of an earlier alarm", 23, 59, 59, 0, 0, 30, 5'000, 1, 0},
        {"hold-off over, rings in its next day window", 12, 0, 0, 11, 59, 59, 70'000, 1, 1'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rings = 0;
        talarmbasic* alarm = make();
        ASSERT_NE(alarm, nullptr);
        settime(c.h, c.m, c.s, 0);
        store_(alarm, 1, c.alarmh, c.alarmm, c.alarms);
        uint32_t first = 0;
        // Steps of 50 ms place the first ring closely. `first` takes the start of the step that
        // rang, so it can be up to 50 ms early, well within the 500 ms allowed below.
        for (uint32_t t = 0; t < c.runms; t += 50) {
            const int before = rings;
            advance(50);
            if (before == 0 && rings == 1) first = t;
        }
        EXPECT_EQ(rings, c.rings);
        if (c.rings > 0) {
            EXPECT_LE(std::abs(int(first) - int(c.firstring)), 500) << first;
        }
        // Each case makes its own alarm. One left alive would still add to the same `rings` and
        // could spoil the next case's count.
        tvirtualcontrol* unused = alarm;
        tvirtualcontrol::freecontrol(unused);
    }
}

TEST_F(AlarmBasic, DisablingAndEnablingWithinTheMinuteRingsAgain) {
    talarmbasic* alarm = make();
    ASSERT_NE(alarm, nullptr);
    settime(9, 15, 0, 0);
    store_(alarm, 1, 9, 15, 0);
    runfor(1000);
    EXPECT_EQ(rings, 1);
    runfor(5000);
    EXPECT_EQ(rings, 1); // held off
    // Disabling ends the hold-off. By now 6 s have passed and the disabled second adds one more,
    // so the alarm is enabled again at 09:15:07, still inside its minute, and rings a second time.
    store_(alarm, 0, 9, 15, 0);
    runfor(1000);
    store_(alarm, 1, 9, 15, 0);
    runfor(1000);
    EXPECT_EQ(rings, 2);
}

TEST_F(AlarmBasic, NothingRingsWhileClosingOrStarting) {
    talarmbasic* alarm = make();
    ASSERT_NE(alarm, nullptr);
    settime(9, 15, 0, 0);
    store_(alarm, 1, 9, 15, 0);
    // The alarm is due from the first tick, so only the starting flag, and after it the closing
    // state, keeps it silent.
    getpg()->starting = 1;
    runfor(2000);
    getpg()->starting = 0;
    programstate = 1; // closing: the timer service would end the program, so tick by hand
    for (int i = 0; i < 4; ++i) {
        now += 500;
        alarm->tick();
    }
    EXPECT_EQ(rings, 0);
    programstate = 0;
    // Blocked ticks do not use up the ring. After 2 s of starting and 2 s of closing the clock is
    // at 09:15:04, inside the window, so the alarm rings as soon as it may.
    runfor(1000);
    EXPECT_EQ(rings, 1);
}

TEST_F(AlarmBasic, RingsByTheAdjustedTimeInModeOne) {
    talarmbasic* alarm = make();
    ASSERT_NE(alarm, nullptr);
    alarm->timemode = 1;
    // One hour is added, so a local time of 08:00 meets the 09:00 alarm in time mode 1.
    getdates()->setadjustment(1, 0, 0);
    settime(8, 0, 0, 0); // 09:00 adjusted
    store_(alarm, 1, 9, 0, 0);
    runfor(1000);
    EXPECT_EQ(rings, 1);
    alarm->timemode = 0;
    store_(alarm, 1, 10, 0, 0);
    runfor(1000);
    EXPECT_EQ(rings, 1);
}

TEST_F(AlarmBasic, ARingRestartsItsPlayerWhichNeverStartsByItself) {
    plat::sound::usemediadevice(std::make_shared<plat::sound::fakemediadevice>());
    add("pages", "", "", root());
    tvirtualmusicplayer* player = tvirtualmusicplayer::createsysptr(form.get(), 540, "", "", false);
    ASSERT_NE(player, nullptr);
    talarmbasic* alarm = make();
    ASSERT_NE(alarm, nullptr);
    alarm->setplayer(player);
    // Attaching the player to an alarm turns off its use of the stored play setting, so that
    // loading the settings cannot start the tune; a ring does.
    EXPECT_FALSE(player->applystoredplay);
    settime(6, 29, 59, 0);
    store_(alarm, 1, 6, 30, 0);
    // This stops at 06:29:59.9, just short of the alarm. The 800 ms after it reach 06:30:00.7.
    runfor(900);
    EXPECT_EQ(rings, 0);
    EXPECT_FALSE(player->isplaying());
    runfor(800); // the ring, then the player's restart over its next ticks
    EXPECT_EQ(rings, 1);
    EXPECT_TRUE(player->isplaying());
    // The form goes first, so the player on it is destroyed while the media device it used is
    // still in place.
    form.reset();
    plat::sound::usemediadevice(nullptr);
}

// The whole path to the speaker: the ring restarts the alarm's player over a folder holding a
// tune, and the synthesiser renders what it plays into a WAVE file on the test's clock.
TEST_F(AlarmBasic, ARingSoundsItsPlayersTuneAndNothingSoundsBefore) {
    using namespace smf;
    const testsupport::scratchfolder scratch;
    const std::string folder = scratch.path(), wav = folder + "/rendered.wav";
    {
        // Program 14, a note every half second for three seconds.
        std::string events = tempo(0, 500000) + ev(0, {0xC0, 14});
        // A quarter note is 500,000 microseconds and 96 ticks, so 48 ticks hold each note for 250
        // ms. The next note starts as the last one ends, and the six take 1.5 s.
        for (int note : {72, 76, 79, 84, 79, 76})
            events += on(0, note) + off(48, note);
        const std::string song = header(0, 1, 96) + track(events + endoftrack());
        std::FILE* f = std::fopen((folder + "/tune.mid").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(song.data(), 1, song.size(), f);
        std::fclose(f);
    }
    plat::sound::usemediadevice(nullptr); // files play through the MIDI output
    plat::sound::usedevice(std::make_shared<plat::sound::renderdevice>(wav));
    // The application's clock follows the test's own, so its timed work moves only when the test
    // advances `now`.
    plat::app::setclocksource([this] { return uint64_t(now); });
    const auto mark = plat::app::markloop();

    add("pages", "", "", root());
    tvirtualmusicplayer* player = addalarmplayer(form.get(), 1);
    ASSERT_NE(player, nullptr);
    // The stored text asks for playing with "play: 1", yet the first measurement below still
    // expects silence until the alarm.
    store->settext(540, "folder: " + plat::sys::systempath(folder + "/") + "\r\nmask: *.mid\r\nplay: 1\r\n");
    store->broadcast();
    talarmbasic* alarm = make();
    ASSERT_NE(alarm, nullptr);
    alarm->setplayer(player);

    // The file starts here, two seconds before the alarm.
    plat::sound::midihandle handle = 0;
    // Opening the output here ties second 0 of the file to 07:29:58, which puts the alarm at
    // second 2. The handle stays open until the player is gone, so the recording has one
    // continuous time line.
    ASSERT_EQ(plat::sound::midiopen(handle), plat::sound::midiok);
    settime(7, 29, 58, 0);
    store_(alarm, 1, 7, 30, 0);
    // 45 steps of 100 ms run to 07:30:02.5, or 4.5 s of sound, enough for the measurement from 2 s
    // to 4 s. The rounds of messages in each step let queued work be handled before the clock
    // moves on.
    for (int i = 0; i < 45; ++i) {
        advance(100);
        for (int j = 0; j < 20; ++j)
            plat::app::processmessages();
    }
    EXPECT_EQ(rings, 1);
    EXPECT_TRUE(player->isplaying());
    player->setplaying(false);
    advance(100);
    // The order matters: the player goes with the form, then the test's own handle is closed, and
    // replacing the device finishes the file. Measuring before that could read an incomplete file.
    form.reset();
    plat::sound::midiclose(handle);
    plat::sound::usedevice(std::make_shared<plat::sound::nulldevice>()); // finishes the file
    plat::app::restoreloop(mark);
    plat::app::setclocksource(nullptr);
    plat::sound::usemediadevice(nullptr);

    // The silent part ends 50 ms short of the alarm, so the first note's attack cannot fall into
    // it.
    EXPECT_LE(measure(wav, 0, 1.95).maximum, 0.001);
    EXPECT_GE(measure(wav, 2, 2).rms, 0.003);
}

// An alarm whose player has nothing it can play rings the fallback tune (the clock's default
// chime) through the same MIDI output until the player is stopped; a folder with a playable
// tune plays that instead.
TEST_F(AlarmBasic, WithNothingPlayableTheDefaultChimeRingsUntilSilenced) {
    using namespace smf;
    // Two different notes, so the recorded messages tell which tune was played.
    constexpr int chimenote = 77, tunenote = 72;
    auto song = [](int note) {
        // With no tempo event the MIDI default of 500 ms a quarter note holds: 30 of 96 ticks last
        // about 156 ms.
        return header(0, 1, 96) + track(ev(0, {0xC0, 14}) + on(0, note) + off(30, note) + endoftrack());
    };
    const struct {
        const char* name;
        std::string file; // in the player's folder: a name and its bytes, or none
        std::string bytes;
        bool fallback;
    } cases[] = {
        {"an empty folder", "", "", true},
        {"only a broken file", "broken.mid", "MThd nothing", true},
        {"a playable tune", "tune.mid", song(tunenote), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/tolvex-alarmfallback-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        if (!c.file.empty()) {
            std::FILE* f = std::fopen((folder + "/" + c.file).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::fclose(f);
        }
        auto recorder = std::make_shared<plat::sound::recordingdevice>();
        plat::sound::usemediadevice(nullptr); // files play through the MIDI output
        plat::sound::usedevice(recorder);
        plat::app::setclocksource([this] { return uint64_t(now); });
        const auto mark = plat::app::markloop();
        // Each case ends by destroying the form, so the next needs a new one, with a new `page`
        // for `make` to place the alarm on. The recorder is already in use by then, so the new
        // player's output goes to it.
        form = std::make_unique<tvirtualform>();
        form->setbounds({0, 0, 580, 640});
        page = add("page", "", "", root());
        add("pages", "", "", root());
        tvirtualmusicplayer* player = addalarmplayer(form.get(), 1);
        ASSERT_NE(player, nullptr);
        store->settext(540, "folder: " + plat::sys::systempath(folder + "/") + "\r\nmask: *.mid\r\n");
        store->broadcast();
        talarmbasic* alarm = make();
        ASSERT_NE(alarm, nullptr);
        alarm->setplayer(player);
        alarm->fallbacktune = song(chimenote);
        // Counts the note-ons of one note on any channel. The status is in the low byte, then the
        // note, then the velocity: note 77 at velocity 100 on the first channel is 0x644D90.
        // Velocity 0 is skipped because in MIDI it means note-off.
        auto notes = [&](int note) {
            int count = 0;
            for (const auto& e : recorder->messages)
                if ((e.message & 0xF0) == 0x90 && (e.message >> 16 & 0xFF) != 0 && int(e.message >> 8 & 0x7F) == note)
                    ++count;
            return count;
        };
        auto run = [&](int tenths) {
            for (int i = 0; i < tenths; ++i) {
                advance(100);
                for (int j = 0; j < 20; ++j)
                    plat::app::processmessages();
            }
        };
        settime(7, 29, 59, 0);
        store_(alarm, 1, 7, 30, 0);
        // Nine tenths reach 07:29:59.9, just before the alarm; the next fifty reach 07:30:04.9.
        run(9);
        EXPECT_EQ(notes(chimenote), 0); // nothing before the alarm
        run(50);
        EXPECT_EQ(rings, 1);
        EXPECT_TRUE(player->isplaying());
        if (c.fallback) {
            // The 150 ms tune again and again, as long as the alarm rings.
            EXPECT_GE(notes(chimenote), 4);
        } else {
            EXPECT_EQ(notes(chimenote), 0);
            EXPECT_GE(notes(tunenote), 1);
        }
        // "Silence Chime/Alarms" stops the player; the fallback stops with it.
        player->setplaying(false);
        // Two tenths let the stop take effect before the count is taken. The 3 s after it end at
        // 07:30:08.1, still inside the alarm's minute, so this also shows that the stopped alarm
        // does not start again.
        run(2);
        const int heard = notes(chimenote);
        run(30);
        EXPECT_EQ(notes(chimenote), heard);
        form.reset();
        plat::app::restoreloop(mark);
        plat::app::setclocksource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        rings = 0;
    }
}

// The Set Alarm dialog's tick and its three lists, in order.
struct alarmdialog {
    tvirtualtick* enable = nullptr;
    std::vector<tvirtualdropliststatic*> lists;
};
// The lists come in the order of the dialog's children: hour, minute, second. A dialog without a
// main body gives a null tick and no lists, so callers that aren't sure of the dialog check both.
alarmdialog partsof(tvirtualdlg& d) {
    alarmdialog parts;
    for (int i = 0; d.mainbody != nullptr && i < d.mainbody->children->count(); ++i) {
        tvirtualcontrol* c = d.mainbody->children->item(i);
        if (auto* tick = dynamic_cast<tvirtualtick*>(c)) parts.enable = tick;
        if (auto* list = dynamic_cast<tvirtualdropliststatic*>(c)) parts.lists.push_back(list);
    }
    return parts;
}

TEST_F(AlarmBasic, TheSetAlarmDialogShowsAndTakesTheAlarm) {
    talarmbasic* alarm = make();
    ASSERT_NE(alarm, nullptr);
    alarm->alarm = {0, 7, 45, 30};
    int width = 0;
    bool second = true;
    std::vector<int> shown;
    const bool accepted = testing::answering({[&](tvirtualdlg& d) {
                                                  width = d.width();
                                                  // Asks for a second dialog while the first is open.
                                                  // It must be refused with false, and `second` starts
                                                  // as true so that a call that never happened would
                                                  // fail the check.
                                                  second = alarm->editalarm();
                                                  alarmdialog parts = partsof(d);
                                                  ASSERT_NE(parts.enable, nullptr);
                                                  ASSERT_EQ(parts.lists.size(), 3u);
                                                  EXPECT_FALSE(parts.enable->checked());
                                                  for (auto* list : parts.lists)
                                                      shown.push_back(list->itemindex());
                                                  EXPECT_EQ(parts.lists[0]->itemtext(), "07 / 07 AM");
                                                  EXPECT_EQ(d.focused, parts.lists[0]);
                                                  parts.enable->setchecked(true);
                                                  // Each list's index is its value, so 19 is 7 PM. The
                                                  // minute list is left alone to show that its 45 is
                                                  // carried through to the accepted alarm.
                                                  parts.lists[0]->setitemindex(19);
                                                  parts.lists[2]->setitemindex(0);
                                              },
                                              testing::press(1)},
                                             [&] { return alarm->editalarm(); });
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(second); // one dialog at a time
    EXPECT_EQ(width, 400);
    EXPECT_EQ(shown, (std::vector<int>{7, 45, 30}));
    EXPECT_EQ(alarm->alarm, (talarmvalue{1, 19, 45, 0}));
    EXPECT_FALSE(alarm->editing);
    EXPECT_EQ(alarm->caption(), "19:45.00 / 07:45.00 PM");

    // Cancelled, or left alone for 120 s: the alarm stays as it was.
    for (testing::dialogstep last :
         {testing::press(2), testing::dialogstep([this](tvirtualdlg&) { runfor(121'000, 1000); })}) {
        // Both ways out first move the hour to 3, so a change that leaked into the alarm would
        // show as 03:45:00. The idle case runs 121 s, one second past the limit.
        EXPECT_FALSE(testing::answering({[](tvirtualdlg& d) { partsof(d).lists[0]->setitemindex(3); }, last},
                                        [&] { return alarm->editalarm(); }));
        EXPECT_EQ(alarm->alarm, (talarmvalue{1, 19, 45, 0}));
        EXPECT_FALSE(alarm->editing);
    }
}

using AlarmBasicDeathTest = AlarmBasic;

TEST_F(AlarmBasicDeathTest, ANegativeSlotStopsTheProgram) {
    // This style runs the test program afresh for the child process instead of only forking it, so
    // threads already running in the parent cannot upset the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The error is answered, then the program stops.
    EXPECT_EXIT(testing::answering({testing::press(1)},
                                   [&] {
                                       // The constructor is called directly with the bad slot. It
                                       // has to end the process with code 1; if it came back, the
                                       // return would let the child go on and the test would fail.
                                       talarmbasic alarm(form.get(), "", -1);
                                       return 0;
                                   }),
                ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace tolvex
