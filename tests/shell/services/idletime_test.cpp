/*
 * Replaces the tick source with a counter moved by hand, so idle times since mouse moves and noted
 * input come out as exact milliseconds.
 */
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "platform/sys/time.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

class IdleTime : public frameworktest {
protected:
    void SetUp() override {
        plat::win::useheadless();
        plat::sys::settickSource([this] { return tick; });
        resettickclock();
        tickms();
    }
    void TearDown() override {
        // The installed source captures this fixture, so it must be removed before the fixture is
        // destroyed.
        plat::sys::settickSource(nullptr);
        resettickclock();
    }
    void wait(uint32_t ms) {
        tick += ms;
        tickms();
    }
    // Integer division drops any fraction of a millisecond.
    static int64_t ms(int64_t fixed) { return fixed / msfixed; }

    uint32_t tick = 5'000'000;
    tpg pg;
};

TEST_F(IdleTime, CountsFromTheLastMoveSeenAndTheLastInputNoted) {
    plat::win::setcursorpos(10, 10);
    pg.noteinput();
    EXPECT_EQ(ms(pg.mouseidletime()), 0); // the first call sees the position
    wait(1500);
    EXPECT_EQ(ms(pg.mouseidletime()), 1500);
    EXPECT_EQ(ms(pg.inputidletime()), 1500);
    // A move counts only from the call that sees it.
    plat::win::setcursorpos(11, 10);
    wait(300);
    // Input is 1800 ms old here, but the move is first seen by this call, so the shorter time, 0,
    // wins.
    EXPECT_EQ(ms(pg.idletime()), 0);
    wait(700);
    EXPECT_EQ(ms(pg.mouseidletime()), 700);
    EXPECT_EQ(ms(pg.inputidletime()), 2500);
    pg.noteinput();
    wait(200);
    // Now the input is the newer: 200 ms against 900 for the mouse.
    EXPECT_EQ(ms(pg.idletime()), 200);
    plat::win::setcursorpos(11, 12);
    EXPECT_EQ(ms(pg.idletime()), 0);
}

} // namespace
} // namespace tolvex
