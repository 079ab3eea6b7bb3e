#include "clock/controls/alarmbasic.h"

#include "audio/player/virtualmusicplayer.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "platform/sound/mediadevice.h"
#include "toolkit/pages/virtualpages.h"

#include "tests/clock/controls/controlsfixture.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include <cstdlib>

namespace tolvex {
namespace {

constexpr int alarmslot = 515;

class AlarmBasic : public controlsfixture {
protected:
    talarmbasic* make(const std::string& prefix = "") {
        return dynamic_cast<talarmbasic*>(
            form->newcontrol("alarm", "", prefix, "", placerow, page, testing::counter(rings), alarmslot, 0, "", ""));
    }
    // Stores the alarm and lets the control read it back, as the settings page does.
    void store_(talarmbasic* alarm, int enabled, int h, int m, int s) {
        store->setint(alarmslot, talarmvalue{uint8_t(enabled), uint8_t(h), uint8_t(m), uint8_t(s)}.pack());
        alarm->settingsnotify(2);
        alarm->settingsnotify(3);
    }
    int rings = 0;
};

TEST(talarmvalue, PacksOneByteEachAndLimitsEachToItsRange) {
    const talarmvalue v{1, 7, 30, 15};
    EXPECT_EQ(v.pack(), 0x0F1E0701);
    EXPECT_EQ(talarmvalue::unpack(0x0F1E0701), v);
    EXPECT_EQ(v.ofday(), (7 * 3600 + 30 * 60 + 15) * 1000);
    struct clampcase {
        uint32_t packed;
        talarmvalue value;
    };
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
    alarm->settingsnotify(2);
    EXPECT_EQ(alarm->alarm, (talarmvalue{1, 7, 30, 59}));
    alarm->settingsnotify(3);
    EXPECT_EQ(alarm->caption(), "07:30.59 / 07:30.59 AM");

    alarm->alarm = {0, 18, 5, 0};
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
        for (uint32_t t = 0; t < c.runms; t += 50) {
            const int before = rings;
            advance(50);
            if (before == 0 && rings == 1) first = t;
        }
        EXPECT_EQ(rings, c.rings);
        if (c.rings > 0) {
            EXPECT_LE(std::abs(int(first) - int(c.firstring)), 500) << first;
        }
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
    runfor(1000);
    EXPECT_EQ(rings, 1);
}

TEST_F(AlarmBasic, RingsByTheAdjustedTimeInModeOne) {
    talarmbasic* alarm = make();
    ASSERT_NE(alarm, nullptr);
    alarm->timemode = 1;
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
    EXPECT_FALSE(player->applystoredplay);
    settime(6, 29, 59, 0);
    store_(alarm, 1, 6, 30, 0);
    runfor(900);
    EXPECT_EQ(rings, 0);
    EXPECT_FALSE(player->isplaying());
    runfor(800); // the ring, then the player's restart over its next ticks
    EXPECT_EQ(rings, 1);
    EXPECT_TRUE(player->isplaying());
    form.reset();
    plat::sound::usemediadevice(nullptr);
}

using AlarmBasicDeathTest = AlarmBasic;

TEST_F(AlarmBasicDeathTest, ANegativeSlotStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The error is answered, then the program stops.
    EXPECT_EXIT(testing::answering({testing::press(1)},
                                   [&] {
                                       talarmbasic alarm(form.get(), "", -1);
                                       return 0;
                                   }),
                ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace tolvex
