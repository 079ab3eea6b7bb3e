// The clock's controls on a headless framework window: the tick clock and the local time move
// together from `advance`, which also runs the timer service once.
#pragma once

#include "core/general/dates.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "platform/sys/datetime.h"
#include "tests/toolkit/factory/pagefixture.h"

namespace tolvex {

class controlsfixture : public testing::pagetest {
protected:
    void SetUp() override {
        pagetest::SetUp();
        settime(12, 0, 0, 0);
        getdates()->setclock({[this] { return localat(); }, [this] { return localat(); }});
        getdates()->setadjustment(0, 0, 0);
        if (tpg* pg = getpg()) pg->starting = 0;
        page = add("page", "", "", root());
    }
    void TearDown() override {
        getdates()->setclock({});
        getdates()->setadjustment(0, 0, 0);
        pagetest::TearDown();
    }
    // The local time at the present tick becomes h:m:s.ms (17 December 2026).
    void settime(int h, int m, int s, int ms) {
        plat::sys::encodedatetime(2026, 12, 17, h, m, s, ms, timebase);
        timetick = now;
    }
    double localat() const { return timebase + (double(now) - double(timetick)) / 86'400'000.0; }
    // Moves on in steps of at most the given size, running the timers after each.
    void runfor(uint32_t ms, uint32_t step = 50) {
        for (uint32_t done = 0; done < ms;) {
            const uint32_t d = std::min(step, ms - done);
            advance(d);
            done += d;
        }
    }

    tvirtualcontrol* page = nullptr;
    double timebase = 0;
    uint32_t timetick = 0;
};

} // namespace tolvex
