/*
 * Checks the log of swallowed exceptions, which adds to a count and stores text and place from
 * inside a catch block. Reports from the core and from the platform layer land in the same log.
 * Count and log are shared by the whole process, so the tests compare with a count taken
 * beforehand or look at the newest entries.
 */
#include "core/diag/swallowed.h"

#include "platform/sys/swallowed.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvex {
namespace {

void failquietly() {
    try {
        throw std::runtime_error("disk on fire");
    } catch (...) {
        swallowed();
    }
}

TEST(Swallowed, CountsAndKeepsTheTextAndPlace) {
    const int64_t before = swallowedcount();
    failquietly();
    try {
        throw 42; // no text of its own
    } catch (...) {
        swallowed("timer callback");
    }
    EXPECT_EQ(swallowedcount(), before + 2);
    const auto last = swallowedlast();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2].what, "disk on fire");
    // Only the start is compared, which leaves the line number after the colon free to change.
    EXPECT_EQ(last[last.size() - 2].place.rfind("failquietly (swallowed_test.cpp:", 0), 0u)
        << last[last.size() - 2].place;
    EXPECT_EQ(last.back().what, "");
    EXPECT_EQ(last.back().place.rfind("timer callback (", 0), 0u) << last.back().place;
}

TEST(Swallowed, ThePlatformLayersReportsJoinTheSameCount) {
    const int64_t before = swallowedcount();
    try {
        throw std::logic_error("bad band");
    } catch (...) {
        plat::sys::swallowed("region");
    }
    EXPECT_EQ(swallowedcount(), before + 1);
    EXPECT_EQ(swallowedlast().back().what, "bad band");
}

TEST(Swallowed, KeepsOnlyTheLastFew) {
    for (int i = 0; i < swallowedkept + 3; ++i) {
        try {
            throw std::runtime_error("failure " + std::to_string(i));
        } catch (...) {
            swallowed();
        }
    }
    const auto last = swallowedlast();
    ASSERT_EQ(last.size(), static_cast<size_t>(swallowedkept));
    // Three more than the log holds are reported, so failures 0, 1 and 2 drop out.
    EXPECT_EQ(last.front().what, "failure 3");
    EXPECT_EQ(last.back().what, "failure " + std::to_string(swallowedkept + 2));
}

} // namespace
} // namespace tolvex
