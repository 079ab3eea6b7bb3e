/*
 * Tests a list of event handlers that are called in the order they were added. Each probe notes
 * its call and also posts a piece of work, which runs only if the list lets the message loop turn;
 * that shows when a pass pumps messages. A fake tick source makes the timing exact.
 */
#include "core/containers/tnotifylist.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/timers/tickclock.h"
#include "platform/app/app.h"
#include "platform/sys/time.h"
#include "support/processstate.h"

namespace tolvex {
namespace {

struct recorder {
    std::vector<int> calls;
    int pumped = 0; // posted work seen run by the time of each call
    int posted = 0;
};

struct probe {
    recorder* r;
    int id;
    bool fail = false;
    void fired(tobjectex* sender) {
        EXPECT_NE(dynamic_cast<tnotifylist*>(sender), nullptr);
        r->calls.push_back(id);
        // Posted work runs only when the list lets the loop process messages.
        ++r->posted;
        // The posted work holds a plain pointer to the recorder, so it must run while the fixture
        // is alive; TearDown drains the queue for that reason.
        plat::app::post([rec = r] { ++rec->pumped; });
        if (fail) throw std::runtime_error("handler failed");
    }
};

struct notifyfixture : frameworktest {
    uint32_t now = 1000;
    recorder rec;
    std::vector<std::unique_ptr<probe>> probes;
    void SetUp() override {
        // The fake source has to be in place before the clock is reset, so that the clock starts
        // from it.
        plat::sys::settickSource([this] { return now; });
        resettickclock();
        plat::app::processmessages();
    }
    void TearDown() override {
        plat::app::processmessages();
        plat::sys::settickSource(nullptr);
        resettickclock();
    }
    tnotifyevent event(int id, bool fail = false) {
        // The event keeps the probe's address. Separate allocations hold that address steady while
        // the vector grows.
        probes.push_back(std::make_unique<probe>(probe{&rec, id, fail}));
        return notifyof<&probe::fired>(probes.back().get());
    }
};

TEST_F(notifyfixture, RemovedEntriesAreHolesThatStay) {
    tnotifylist list;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.add(event(i)), i);
    int index = 1;
    list.remove(index);
    EXPECT_EQ(index, -1);
    int outside = 7;
    list.remove(outside);
    EXPECT_EQ(outside, -1);
    list.notify();
    EXPECT_EQ(rec.calls, (std::vector<int>{0, 2}));
    // Holes are not reused, so indexes already handed out stay valid.
    EXPECT_EQ(list.add(event(3)), 3);
    EXPECT_EQ(rec.pumped, 0); // notify never pumps
}

TEST_F(notifyfixture, AFailingEventEndsThePass) {
    expectswallowed();
    tnotifylist list;
    list.add(event(0));
    list.add(event(1, true));
    list.add(event(2));
    list.notify();
    // The failing handler noted its call before throwing. The third is never reached, and nothing
    // escapes notify.
    EXPECT_EQ(rec.calls, (std::vector<int>{0, 1}));
}

TEST_F(notifyfixture, PacedNotificationPumpsByInterval) {
    tnotifylist list;
    for (int i = 0; i < 4; ++i)
        list.add(event(i));
    list.notifypaced(0);
    EXPECT_EQ(rec.pumped, 4); // after every call

    rec.pumped = rec.posted = 0;
    rec.calls.clear();
    tnotifylist paced;
    for (int i = 0; i < 4; ++i)
        paced.add(event(i));
    paced.notifypaced(500 * msfixed);
    EXPECT_EQ(rec.pumped, 0); // no half second has passed
    now += 500;
    paced.notifypaced(500 * msfixed);
    // Four pieces wait from the first pass and the first call adds a fifth. The other three calls
    // post after the pump.
    EXPECT_EQ(rec.pumped, 5); // one pump, after the first call, runs everything posted so far
}

} // namespace
} // namespace tolvex
