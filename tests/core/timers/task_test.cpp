/*
 * Runs real worker tasks and the event loop's timer against the UI thread, which is the thread of
 * the test itself. A task's notice and its end are seen only while the test pumps messages, so
 * most checks wait through pumpuntil. Tasks are made with new and never deleted here: after stop
 * they free themselves, which the tests see when livetasks falls back to its starting value.
 */
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/services/registry.h"
#include "core/startup/programvalues.h"
#include "core/timers/task.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/app/app.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tolvex {
namespace {

// Waits (processing the UI thread's messages) until done holds or 10 s have passed.
template <class F> bool pumpuntil(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the deadline, so one that already holds returns true without
    // pumping.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        plat::app::processmessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class tprobe : public ttask {
public:
    std::atomic<int> rounds{0};
    std::atomic<bool> syncing{false};
    void work() override {
        ++rounds;
        // Set just before the synchronized notice, so a test can stop the task at the point where
        // the worker needs the UI thread. It is atomic because the two threads share it.
        syncing = true;
        notifysynced();
    }
};

class Task : public frameworktest {};

TEST_F(Task, RoundsRunOnStartAndTheTaskFreesItselfOnStop) {
    const int32_t live = livetasks.load(), threads = objectkindvalue(okthread);
    auto* task = new tprobe();
    EXPECT_EQ(livetasks.load(), live + 1);
    EXPECT_EQ(objectkindvalue(okthread), threads + 1);
    int notices = 0;
    task->onnotify = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &notices};
    task->start();
    // The notice is sent from inside work, so the count alone does not show that the round is
    // over; isbusy is checked too before the next start.
    ASSERT_TRUE(pumpuntil([&] { return notices == 1 && !task->isbusy(); }));
    task->start();
    ASSERT_TRUE(pumpuntil([&] { return notices == 2 && !task->isbusy(); }));
    EXPECT_EQ(task->rounds.load(), 2);
    task->stop();
    ASSERT_TRUE(pumpuntil([&] { return livetasks.load() == live; }));
    EXPECT_EQ(objectkindvalue(okthread), threads);
}

TEST_F(Task, StopWhileWaitingInSynchronizeReturns) {
    const int32_t live = livetasks.load();
    auto* task = new tprobe();
    int notices = 0;
    task->onnotify = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &notices};
    task->start();
    // The worker waits in synchronize until this (the UI) thread pumps.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeps without pumping on purpose: pumping here could deliver the notice and let the worker
    // go before stop is called.
    while (!task->syncing && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(task->syncing);
    task->stop();
    ASSERT_TRUE(pumpuntil([&] { return livetasks.load() == live; }));
    EXPECT_EQ(notices, 0); // an ending task gives no notice
}

TEST_F(Task, NeverStartedTaskEndsOnStop) {
    const int32_t live = livetasks.load();
    auto* task = new tprobe();
    task->stop();
    ASSERT_TRUE(pumpuntil([&] { return livetasks.load() == live; }));
}

// The event loop's own timer ticks the service on this thread, with no thread of its own; the
// shutdown frees the service and its timer.
TEST_F(Task, TimerServiceTicksFromTheLoopOnTheUiThread) {
    const int32_t live = livetasks.load();
    programstate = 0;
    tmt* timers = gettimers();
    ASSERT_NE(timers, nullptr);
    ASSERT_NE(timers->looptimer(), 0);
    // An unchanged count shows that the service started no task of its own.
    EXPECT_EQ(livetasks.load(), live);
    int runs = 0;
    timers->addtimer(true, {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &runs}, 5 * msfixed);
    ASSERT_TRUE(pumpuntil([&] { return runs >= 3; }));
    quitprogram();
    // The shutdown finishes while messages are pumped, not inside quitprogram, and it frees the
    // service, so timers must not be used after this.
    ASSERT_TRUE(pumpuntil([&] { return programstate == 3; }));
    EXPECT_EQ(timersslot, nullptr);
    ASSERT_TRUE(pumpuntil([&] { return livetasks.load() == live; }));
}

} // namespace
} // namespace tolvex
