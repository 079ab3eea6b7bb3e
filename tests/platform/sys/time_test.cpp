/*
 * Checks the millisecond tick counter, first with an injected reading to force the 32-bit wrap,
 * then with the real clock.
 */
#include "platform/sys/time.h"

#include <gtest/gtest.h>

namespace {

using namespace plat::sys;

TEST(tick, injectedSourceWrapsAt32Bits) {
    uint32_t reading = 0xFFFFFFF0u;
    settickSource([&] { return reading; });
    uint32_t before = tickcount();
    reading += 0x20; // passes 2^32
    uint32_t after = tickcount();
    // The injected source refers to a local variable, so it has to go before the test returns.
    settickSource(nullptr);
    EXPECT_EQ(before, 0xFFFFFFF0u);
    EXPECT_EQ(after, 0x10u);
    EXPECT_EQ(uint32_t(after - before), 0x20u); // the system's carry logic relies on this
}

TEST(tick, realSourceAdvancesInMilliseconds) {
    settickSource(nullptr);
    uint32_t a = tickcount();
    sleepms(5);
    uint32_t b = tickcount();
    EXPECT_GE(uint32_t(b - a), 5u);
    EXPECT_LT(uint32_t(b - a), 60000u);
}

} // namespace
