#include "core/general/general.h"
#include "core/timers/tickclock.h"
#include "platform/sys/time.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace tolvex;

namespace {

// The tick clock under the test's hand.
class GeneralTest : public frameworktest {
protected:
    void SetUp() override {
        plat::sys::settickSource([this] { return tick.load(); });
        resettickclock();
    }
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
    tick += 99;
    EXPECT_FALSE(elapsed100ms());
    tick += 1;
    EXPECT_TRUE(elapsed100ms());
    EXPECT_FALSE(elapsed100ms()); // renewed
    tick += 250;
    EXPECT_TRUE(elapsed100ms());
}

TEST_F(GeneralTest, PumpwaitRunsUntilTheTimeHasPassed) {
    plat::sys::settickSource([this] { return tick += 1; }); // every reading advances 1 ms
    resettickclock();
    const int64_t before = tickms();
    pumpwait(20);
    EXPECT_GE(tickms() - before, 20 * msfixed);
    pumpwait(0);
    pumpwait(-5);
}

TEST_F(GeneralTest, BeeprepeatClampsTheBeeps) {
    int beeps = 0;
    setbeephandler([&] { ++beeps; });
    beeprepeat(2, 1, 1); // at least 5 per series
    EXPECT_EQ(beeps, 10);
    beeps = 0;
    beeprepeat(1, 5, 9999);
    EXPECT_EQ(beeps, 500);
    beeps = 0;
    beeprepeat(0, 5, 5);
    EXPECT_EQ(beeps, 0);
}
