/*
 * Checks the routines that depend on time: the shared 100 ms progress stamp, the wait that keeps
 * messages running, and the repeated beep. A hand-driven tick source replaces the system clock, so
 * no test waits in real time. The tick clock is reset after each change of source, so it does not
 * carry on from readings of the old one.
 */
#include "core/general/general.h"
#include "core/timers/tickclock.h"
#include "platform/sys/time.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace tolvex;

namespace {

// The tick clock under the test's hand.
class GeneralTest : public frameworktest {
protected:
    void SetUp() override {
        plat::sys::settickSource([this] { return tick.load(); });
        resettickclock();
    }
    // The source calls into this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override {
        plat::sys::settickSource(nullptr);
        resettickclock();
        setbeephandler(nullptr);
    }
    std::atomic<uint32_t> tick{1000};
};

} // namespace

TEST_F(GeneralTest, Elapsed100msKeepsOneStamp) {
    ASSERT_NE(getgeneral(), nullptr);
    getgeneral()->progressstamp = tickms();
    // The stamp is at 1000: 1099 is 99 ms later and too early, 1100 is exactly enough.
    tick += 99;
    EXPECT_FALSE(elapsed100ms());
    tick += 1;
    EXPECT_TRUE(elapsed100ms());
    EXPECT_FALSE(elapsed100ms()); // renewed
    tick += 250;
    EXPECT_TRUE(elapsed100ms());
}

TEST_F(GeneralTest, PumpwaitRunsUntilTheTimeHasPassed) {
    // The wait ends by reading the clock, so with a tick that stood still it would not return.
    plat::sys::settickSource([this] { return tick += 1; }); // every reading advances 1 ms
    resettickclock();
    const int64_t before = tickms();
    pumpwait(20);
    EXPECT_GE(tickms() - before, 20 * msfixed);
    pumpwait(0);
    pumpwait(-5);
}

TEST_F(GeneralTest, BeeprepeatHandsTheClampedSeriesOverAtOnce) {
    struct call {
        int series, pause, beeps;
        bool operator==(const call&) const = default;
    };
    std::vector<call> calls;
    setbeephandler([&](int series, int pause, int beeps) { calls.push_back({series, pause, beeps}); });
    const struct {
        int series, pause, beeps;
        std::vector<call> expected;
    } rows[] = {
        {2, 1, 1, {{2, 5, 5}}},            // at least 5 ms and 5 beeps
        {1, 9999, 9999, {{1, 2000, 500}}}, // at most 2,000 ms and 500 beeps
        {3, 50, 60, {{3, 50, 60}}},        // in range: unchanged
        {0, 5, 5, {}},                     // no series: nothing sounds
        {-4, 5, 5, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.series);
        calls.clear();
        const uint32_t before = tick;
        beeprepeat(r.series, r.pause, r.beeps);
        EXPECT_EQ(calls, r.expected);
        EXPECT_EQ(tick, before); // nothing waits
    }
}
