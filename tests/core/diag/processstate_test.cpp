/*
 * Checks the guard that isolates tests from each other. A processstate remembers process-wide
 * values when it is made and, when its scope ends, puts them back and reports swallowed exceptions
 * that do not match what was expected. The checks therefore sit after the inner scope closes.
 */
#include "support/processstate.h"

#include "core/diag/debug.h"
#include "toolkit/forms/virtualform.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvex {
namespace {

void swallowone() {
    try {
        throw std::runtime_error("lost in a callback");
    } catch (...) {
        swallowed();
    }
}

TEST(ProcessState, FailsATestThatSwallowedAnExceptionUnexpectedly) {
    EXPECT_NONFATAL_FAILURE(
        {
            processstate state;
            swallowone();
        },
        "lost in a callback");
    {
        processstate state;
        state.expectswallowed();
        swallowone();
    }
    EXPECT_NONFATAL_FAILURE(
        {
            processstate state;
            state.expectswallowed();
        },
        "expected a swallowed exception");
}

// Lives outside the test because the hook's lambda captures nothing.
int hookruns = 0;

TEST(ProcessState, PutsBackValuesAndSlotsAndFreesTheServicesMade) {
    const std::string name = programname;
    const int64_t objects = sysinfo.liveobjects;
    {
        processstate state;
        programname = "changed";
        programstate = 1;
        // Made after the guard and so destroyed before it; mainpages is reset once the form is
        // already gone.
        tvirtualform pages;
        mainpages = &pages;
        ASSERT_NE(getdebug(), nullptr);
        plat::app::addprepollhook([] {
            ++hookruns;
            return false;
        });
        plat::app::processmessages();
        ASSERT_EQ(hookruns, 1);
        plat::sys::settickSource([] { return 5u; });
    }
    // A second pump proves the removal: a surviving hook would raise the count to 2.
    plat::app::processmessages();
    EXPECT_EQ(hookruns, 1) << "the hook the test added is gone";
    EXPECT_EQ(programname, name);
    EXPECT_EQ(programstate, 0);
    EXPECT_EQ(mainpages, nullptr);
    EXPECT_EQ(debugslot, nullptr) << "the service the test made is freed";
    EXPECT_EQ(sysinfo.liveobjects, objects);
    EXPECT_NE(tickms(), 5 * msfixed) << "the tick source is the clock again";
}

} // namespace
} // namespace tolvex
