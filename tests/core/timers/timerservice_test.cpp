#include "core/diag/frameworkstatistics.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/services/registry.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sys/time.h"

#include "platform/app/app.h"
#include "support/processstate.h"
#include "toolkit/forms/virtualform.h"

#include <gtest/gtest.h>

#include "toolkit/forms/virtualform.h"

#include <memory>
#include <vector>

namespace tolvex {
namespace {

constexpr int64_t ms = msfixed;

// The clock is an injected tick; the service is made without the loop's timer so that the
// test drives every tick itself.
class Timers : public frameworktest {
public:
    void SetUp() override {
        plat::sys::settickSource([this] { return now; });
        resettickclock();
        schedulertime = 0;
        timers = std::make_unique<tmt>(tmt::ticks::manual);
        timers->create();
    }
    void tickat(uint32_t t) {
        now = t;
        timers->tick(nullptr);
    }
    // A callback that records the tick time it ran at.
    tnotifyevent recorder(std::vector<uint32_t>& runs) {
        recorded = &runs;
        return {[](void* data, tobjectex*) {
                    auto* self = static_cast<Timers*>(data);
                    self->recorded->push_back(self->now);
                },
                this};
    }

    uint32_t now = 0;
    std::unique_ptr<tmt> timers;
    std::vector<uint32_t>* recorded = nullptr;
};

class TickClock : public frameworktest {};

TEST_F(TickClock, CarriesTheCounterOverItsWrap) {
    uint32_t reading = 0xFFFFFF00u;
    plat::sys::settickSource([&] { return reading; });
    resettickclock();
    EXPECT_EQ(tickms(), 4294967040LL * ms);
    reading = 0x100;
    EXPECT_EQ(tickms(), 4294967296LL * ms);
    EXPECT_EQ(tickmsraw(), 256 * ms);
    reading = 0x50; // a little behind is no wrap
    EXPECT_EQ(tickms(), (4294967040LL + 0x50) * ms);
}

TEST_F(Timers, SlotsRunOnTheirIntervalGrid) {
    std::vector<uint32_t> runs;
    now = 1050;
    const int kind = objectkindvalue(oktimer);
    const int slot = timers->addtimer(true, recorder(runs), 100 * ms);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(objectkindvalue(oktimer), kind + 1);
    tickat(1080);
    EXPECT_TRUE(runs.empty());
    tickat(1100);
    tickat(1150);
    tickat(1420); // three periods late: runs once
    EXPECT_EQ(runs, (std::vector<uint32_t>{1100, 1420}));
    EXPECT_EQ(timers->nextwait(), 80 * ms);
    EXPECT_EQ(timercount, 1);
    EXPECT_EQ(timerdue, 1);
    tickat(1499);
    tickat(1500);
    EXPECT_EQ(runs.back(), 1500u);
    EXPECT_EQ(runs.size(), 3u);
}

TEST_F(Timers, ASlotAlsoRunsOnceAtTheTimeAskedFor) {
    std::vector<uint32_t> runs;
    now = 1000;
    int slot = timers->addtimer(true, recorder(runs), 100 * ms);
    timers->runat(slot, 1042 * ms);
    timers->runat(slot, 1037 * ms); // replaces the first
    EXPECT_EQ(timers->nextrun(slot), 1037 * ms);
    tickat(1010);
    EXPECT_EQ(timers->nextwait(), 27 * ms) << "the wait ends at the run asked for";
    tickat(1037);
    EXPECT_EQ(timers->nextrun(slot), 0) << "the run clears it";
    EXPECT_EQ(timers->nextwait(), 63 * ms) << "then the boundary";
    tickat(1042);
    tickat(1100);
    timers->runat(slot, 900 * ms); // already past: the next tick
    tickat(1101);
    EXPECT_EQ(runs, (std::vector<uint32_t>{1037, 1100, 1101}));
    timers->removetimer(slot);
    EXPECT_EQ(timers->nextrun(slot), 0);
}

TEST_F(Timers, ShortIntervalsRunEveryTick) {
    std::vector<uint32_t> runs;
    const int slot = timers->addtimer(true, recorder(runs), ms / 2);
    EXPECT_EQ(timers->getinterval(slot), ms);
    tickat(10);
    tickat(10);
    tickat(11);
    EXPECT_EQ(runs.size(), 3u);
    EXPECT_EQ(timers->nextwait(), ms);
}

TEST_F(Timers, BadSlotNumbersChangeNothing) {
    std::vector<uint32_t> runs;
    int slot = timers->addtimer(false, recorder(runs), 100 * ms);
    for (int bad : {0, -1, 2}) {
        int s = bad;
        timers->removetimer(s);
        EXPECT_EQ(s, bad);
        timers->setinterval(bad, 5 * ms);
        EXPECT_EQ(timers->getinterval(bad), ms);
    }
    timers->setinterval(slot, 0);
    EXPECT_EQ(timers->getinterval(slot), ms);
    tickat(500);
    EXPECT_TRUE(runs.empty()); // disabled
    EXPECT_EQ(timerdue, 0);
    timers->removetimer(slot);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(timers->addtimer(true, recorder(runs), 100 * ms), 1); // reused
    programstate = 3;
    EXPECT_EQ(timers->addtimer(true, recorder(runs), 100 * ms), 0);
    programstate = 2;
    EXPECT_EQ(timers->getinterval(1), ms);
}

struct calls {
    tmt* timers = nullptr;
    int own = 0;
    int throwing = 0, removing = 0, reentering = 0, after = 0;
};

TEST_F(Timers, FaultyCallbacksDoNotStopTheTick) {
    expectswallowed();
    const int64_t swallowedbefore = swallowedcount();
    calls c;
    c.timers = timers.get();
    timers->addtimer(true,
                     {[](void* d, tobjectex*) {
                          ++static_cast<calls*>(d)->throwing;
                          throw 1;
                      },
                      &c},
                     ms);
    c.own = timers->addtimer(true,
                             {[](void* d, tobjectex*) {
                                  auto* k = static_cast<calls*>(d);
                                  ++k->removing;
                                  k->timers->removetimer(k->own);
                              },
                              &c},
                             ms);
    timers->addtimer(true,
                     {[](void* d, tobjectex*) {
                          auto* k = static_cast<calls*>(d);
                          if (++k->reentering == 1) k->timers->tick(nullptr); // a nested loop
                      },
                      &c},
                     ms);
    timers->addtimer(true, {[](void* d, tobjectex*) { ++static_cast<calls*>(d)->after; }, &c}, ms);
    tickat(5);
    EXPECT_EQ(c.throwing, 2); // once itself, once from the nested tick
    EXPECT_EQ(swallowedcount(), swallowedbefore + 2) << "each one is counted";
    EXPECT_EQ(c.removing, 1);
    EXPECT_EQ(c.own, 0);
    EXPECT_EQ(c.reentering, 1); // skipped inside its own call
    EXPECT_EQ(c.after, 2);
    std::vector<uint32_t> runs;
    EXPECT_EQ(timers->addtimer(true, recorder(runs), ms), 2); // the freed slot
}

TEST_F(Timers, NewIntervalKeepsTheOldPeriodIndex) {
    std::vector<uint32_t> runs;
    now = 1000;
    const int slot = timers->addtimer(true, recorder(runs), 100 * ms); // index 10
    timers->setinterval(slot, 200 * ms);
    tickat(1050); // 1050 / 200 = 5, not 10: due
    tickat(1100);
    tickat(1200);
    EXPECT_EQ(runs, (std::vector<uint32_t>{1050, 1200}));
}

TEST_F(Timers, BusySamplesMeasureTheTick) {
    struct busy {
        Timers* t;
    } b{this};
    // The callback takes 100 ms of the clock.
    timers->addtimer(true, {[](void* d, tobjectex*) { static_cast<busy*>(d)->t->now += 100; }, &b}, ms);
    tickat(1000);
    EXPECT_EQ(timers->lastbusysample(), 20);
    EXPECT_EQ(timers->busypercentage(), 1);
    EXPECT_EQ(timers->samples()[0], 20);
    const tframeworkstatistics s = frameworkstatistics();
    EXPECT_EQ(s.objectkinds[3].name, "timer");
    EXPECT_EQ(s.timercount, 1);
}

TEST_F(Timers, ClosingRunsEveryTimerEachTickUntilThePagesAreReady) {
    std::vector<uint32_t> runs;
    timers->addtimer(true, recorder(runs), 1000 * ms);
    static bool ready = false;
    ready = false;
    mainpages = new tvirtualform; // an open main window; the shutdown frees it
    mainpagesready = [] { return ready; };
    programstate = 1;
    tickat(10);
    tickat(20);
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(timers->nextwait(), 200 * ms);
    ready = true;
    tickat(30);
    EXPECT_EQ(programstate, 3); // the shutdown ran
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(Timers, MinutesCountOnTheTickClock) {
    tickat(59999);
    EXPECT_EQ(timers->minutes(), 0);
    tickat(60000);
    tickat(60001);
    EXPECT_EQ(timers->minutes(), 10000); // one minute in fixed point
    EXPECT_GE(schedulerminutes, 1);
    EXPECT_EQ(schedulertime, 60001 * ms);
}

TEST_F(Timers, StalledWorkerLetsTheCallerTick) {
    now = 500;
    timers->tickifstalled(); // the worker ticked at 0: not stalled yet
    EXPECT_EQ(schedulertime, 0);
    now = 1000;
    timers->tickifstalled();
    EXPECT_EQ(schedulertime, 1000 * ms);
}

TEST_F(Timers, IdleOwnersSlowDown) {
    int64_t stamp = 0;
    schedulertime = 100000 * ms;
    timers->markidle(stamp);
    EXPECT_EQ(timers->idleinterval(stamp, 50 * ms), 200 * ms);
    timers->markactive(stamp);
    EXPECT_EQ(timers->idleinterval(stamp, 50 * ms), 50 * ms);
    EXPECT_EQ(timers->idleinterval(stamp, 300 * ms), 300 * ms);
}

class TimerService : public frameworktest {};

TEST_F(TimerService, QuitProgramClosesThroughTheRegisteredService) {
    tmt* timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
    ASSERT_NE(timers, nullptr);
    EXPECT_EQ(gettimers(), timers);
    {
        tmt loose; // not the registered service: never closes the program
        loose.beginclose();
        EXPECT_EQ(programstate, 0);
    }
    quitprogram();
    EXPECT_EQ(programstate, 1);
    timers->tick(nullptr); // no main pages: the shutdown frees the service
    EXPECT_EQ(programstate, 3);
    EXPECT_EQ(timersslot, nullptr);
    EXPECT_TRUE(plat::app::terminated());
}

// The loop's timer ticks the service only when a slot is due: over a second of a fake clock the
// loop, sleeping as long as it says it would, wakes as often as the due slots and the 200 ms cap
// need and no more.
TEST_F(TimerService, IdleLoopWakesOnlyForDueSlots) {
    struct wakecase {
        const char* what;
        int64_t interval; // 0: no slot
        bool enabled;
        int wakeups, runs;
        int64_t second = 0;   // a second slot's interval (0: none)
        uint64_t cost = 0;    // clock milliseconds each run of the first slot takes
        bool retimes = false; // the first slot's run sets its interval anew (to 100 ms)
    };
    const wakecase cases[] = {
        {"only the cap", 0, false, 5, 0},
        {"a disabled 50 ms slot", 50 * ms, false, 5, 0},
        {"a 50 ms slot", 50 * ms, true, 20, 20},
        {"a 1 s slot", 1000 * ms, true, 5, 1},
        {"a 1 ms slot", ms, true, 1000, 1000},
        // The wait after a run counts from the run's end: the next wake stays on the grid.
        {"a 50 ms slot whose run takes 5 ms", 50 * ms, true, 20, 20, 0, 5},
        {"a 50 ms and a 250 ms slot", 50 * ms, true, 20, 20, 250 * ms},
        {"a 125 ms slot whose run takes 2 ms beside a 40 ms one", 125 * ms, true, 32, 8, 40 * ms, 2},
        {"a 50 ms slot that moves itself to 100 ms", 50 * ms, true, 11, 11, 0, 0, true},
    };
    uint64_t now = 1000000;
    plat::sys::settickSource([&] { return static_cast<uint32_t>(now); });
    plat::app::setclocksource([&] { return now; });
    resettickclock();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto timers = std::make_unique<tmt>();
        timers->create();
        ASSERT_NE(timers->looptimer(), 0);
        struct owner {
            const wakecase* c;
            uint64_t* now;
            tmt* timers;
            int slot = 0, runs = 0;
            std::vector<uint64_t> late; // runs that came after their boundary
        } o{&c, &now, timers.get(), 0, 0, {}};
        if (c.interval)
            o.slot = timers->addtimer(c.enabled,
                                      {[](void* d, tobjectex*) {
                                           auto* self = static_cast<owner*>(d);
                                           ++self->runs;
                                           const int64_t iv = self->timers->getinterval(self->slot) / ms;
                                           if (*self->now % static_cast<uint64_t>(iv) != 0)
                                               self->late.push_back(*self->now);
                                           *self->now += self->c->cost;
                                           if (self->c->retimes) self->timers->setinterval(self->slot, 100 * ms);
                                       },
                                       &o},
                                      c.interval);
        if (c.second) timers->addtimer(true, {[](void*, tobjectex*) {}, nullptr}, c.second);
        const uint64_t end = now + 1000;
        int wakeups = 0;
        for (;;) {
            const int wait = plat::app::timerwait();
            ASSERT_GT(wait, 0); // nothing is ever due at once at rest
            if (now + static_cast<uint64_t>(wait) > end) break;
            now += static_cast<uint64_t>(wait);
            plat::app::processmessages();
            ++wakeups;
        }
        EXPECT_EQ(wakeups, c.wakeups);
        EXPECT_EQ(o.runs, c.runs);
        EXPECT_TRUE(o.late.empty()) << o.late.size() << " late, the first at " << (o.late.empty() ? 0 : o.late.front());
        EXPECT_LT(timers->sinceworkertick(), 200 * ms); // the loop's timer is the ticking one
        timers.reset();
        EXPECT_EQ(plat::app::timerwait(), -1);          // the service took its timer with it
        now = (std::max(now, end) + 999) / 1000 * 1000; // the next case starts on a whole second
    }
    plat::app::setclocksource(nullptr);
    plat::sys::settickSource(nullptr);
    resettickclock();
    schedulertime = 0;
}

} // namespace
} // namespace tolvex
