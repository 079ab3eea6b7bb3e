/*
 * Drives the application's event loop with posts, synchronous calls, timers, descriptors, signals,
 * workers and prepoll hooks. The test's own thread acts as the UI thread: app::run holds it until
 * something ends the loop, so a test arranges that end before it calls run. The loop's state
 * belongs to the whole process, which is why the fixture resets it around each test. Callbacks
 * capture the test's locals by reference, so threads are joined and hooks removed before those
 * locals go.
 */
#include "platform/app/app.h"
#include "platform/sys/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace plat;

class apploop : public ::testing::Test {
protected:
    void SetUp() override { app::reset(); }
    void TearDown() override {
        // Goes first: a handler set by a test may refer to locals that no longer exist, and a
        // signal handled by processmessages would still call it.
        app::setsessionendhandler(nullptr);
        app::processmessages();
        app::reset();
    }
};

TEST_F(apploop, postsFromTenThreadsArriveInOrderPerThread) {
    constexpr int threads = 10, each = 2000;
    // Neither seen nor total needs a lock, since only posted functions change them and those run
    // on the UI thread.
    std::vector<std::vector<int>> seen(threads);
    int total = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([t, &seen, &total] {
            for (int i = 0; i < each; ++i)
                app::post([t, i, &seen, &total] {
                    EXPECT_TRUE(app::isuithread());
                    seen[t].push_back(i);
                    // The 20000th function (10 x 2000) ends the loop, so no post is still waiting
                    // by then. Order is promised within one poster, not between posters.
                    if (++total == threads * each) app::terminate();
                });
        });
    app::run();
    for (auto& p : posters)
        p.join();
    ASSERT_EQ(total, threads * each);
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(int(seen[t].size()), each) << "thread " << t;
        for (int i = 0; i < each; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(apploop, synchronizeRunsOnTheUiThreadAndWaits) {
    int value = 0;
    bool ranonui = false, answered = false, valueafter = false;
    std::thread w([&] {
        answered = app::synchronize([&] {
            ranonui = app::isuithread();
            value = 42;
        });
        // value is a plain int, so this read is sound only because synchronize returns after the
        // function has finished. Terminating any earlier could make the call give up.
        valueafter = value == 42; // the worker sees the effect once synchronize returned
        app::terminate();
    });
    app::run();
    w.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(ranonui);
    EXPECT_TRUE(valueafter);
}

// No loop runs here. Waiting for one on its own thread would never end, so the function has to be
// called directly.
TEST_F(apploop, synchronizeOnTheUiThreadRunsAtOnce) {
    int value = 0;
    EXPECT_TRUE(app::synchronize([&] { value = 7; }));
    EXPECT_EQ(value, 7);
}

TEST_F(apploop, synchronizeGivesUpWhenTheLoopIsTerminated) {
    std::atomic<bool> ran{false};
    // Starts as true so that the false checked below must come from synchronize. As run is never
    // called, only terminate can release the worker.
    std::atomic<bool> answered{true};
    std::atomic<bool> entered{false};
    std::thread w([&] {
        entered = true;
        answered = app::synchronize([&] { ran = true; });
    });
    while (!entered)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // likely waiting by now; either way it must give up
    app::terminate();
    w.join();
    EXPECT_FALSE(answered);
    app::reset();
    app::processmessages(); // the abandoned request must not run later
    EXPECT_FALSE(ran);
}

TEST_F(apploop, timersFireInTheOrderTheyAreDue) {
    std::string order;
    // Set within one round, so all count from the same moment.
    app::post([&] {
        // The longest timer is set first and ends the loop, so setting order alone would give
        // "cab12". The two timers due at 5 ms keep the order they were set in.
        app::settimer(30, false, [&] {
            order += "c";
            app::terminate();
        });
        app::settimer(10, false, [&] { order += "a"; });
        app::settimer(20, false, [&] { order += "b"; });
        app::settimer(5, false, [&] { order += "1"; });
        app::settimer(5, false, [&] { order += "2"; });
    });
    app::run();
    EXPECT_EQ(order, "12abc");
}

TEST_F(apploop, periodicTimerRepeatsUntilKilled) {
    int count = 0;
    int id = 0;
    // The callback reads id by reference, which works because timers fire only from the loop,
    // after this assignment is done.
    id = app::settimer(1, true, [&] {
        if (++count == 3) {
            app::killtimer(id);
            // Keeps the loop going for another 15 ms, long enough for a 1 ms timer that survived
            // killtimer to push the count past 3.
            app::settimer(15, false, [] { app::terminate(); });
        }
    });
    EXPECT_GT(id, 0);
    app::run();
    EXPECT_EQ(count, 3);
}

TEST_F(apploop, killedTimerNeverFires) {
    bool fired = false;
    int id = app::settimer(1, false, [&] { fired = true; });
    app::killtimer(id);
    // The loop outlasts the killed timer's 1 ms, so a timer still alive would have fired.
    app::settimer(10, false, [] { app::terminate(); });
    app::run();
    EXPECT_FALSE(fired);
}

TEST_F(apploop, watchedDescriptorCallsItsHandler) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    app::watchfd(fds[0], POLLIN, [&](int fd, short revents) {
        EXPECT_TRUE(revents & POLLIN);
        char buf[16];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n));
        // A pipe may hand over its bytes in pieces, so they are gathered until the whole word is
        // there. The handler removes its own watch while it is being called.
        if (got == "ping") {
            app::unwatchfd(fd);
            app::terminate();
        }
    });
    std::thread writer([&] { ASSERT_EQ(write(fds[1], "ping", 4), 4); });
    app::run();
    writer.join();
    EXPECT_EQ(got, "ping");
    close(fds[0]);
    close(fds[1]);
}

TEST_F(apploop, sigtermReachesTheSessionEndHandler) {
    // A worker exists while the signal arrives: it must not be the one that receives it.
    std::atomic<bool> quit{false};
    std::thread bystander([&] {
        while (!quit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    int got = 0;
    app::setsessionendhandler([&](int signo) {
        got = signo;
        app::terminate();
    });
    // Sent before the loop runs, so the signal has to be kept until run can pass it to the
    // handler; its default action would end the process.
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    app::run();
    quit = true;
    bystander.join();
    EXPECT_EQ(got, SIGTERM);
}

TEST_F(apploop, withoutAHandlerASessionSignalEndsTheLoop) {
    app::setsessionendhandler(nullptr);
    ASSERT_EQ(kill(getpid(), SIGHUP), 0);
    // Returns only because the signal itself ends the loop; nothing else here calls terminate.
    app::run();
    EXPECT_TRUE(app::terminated());
}

TEST_F(apploop, processmessagesDoesNotWait) {
    int n = 0;
    app::post([&] { ++n; });
    app::processmessages();
    EXPECT_EQ(n, 1);
    app::processmessages(); // nothing ready: returns
    EXPECT_EQ(n, 1);
}

TEST_F(apploop, workerStartsSuspendedAndReportsDoneOnTheUiThread) {
    std::atomic<int> runs{0};
    bool doneonui = false;
    sys::worker w([&](sys::worker& self) {
        ++runs;
        while (!self.stoprequested())
            std::this_thread::yield();
    });
    w.ondone([&] {
        doneonui = app::isuithread();
        app::terminate();
    });
    EXPECT_FALSE(w.running());
    EXPECT_EQ(runs, 0);
    w.start();
    // May come before the worker's body has begun. The body must still run once, which the count
    // of 1 checks.
    w.requeststop();
    w.wait();
    EXPECT_TRUE(w.finished());
    EXPECT_FALSE(w.running());
    EXPECT_EQ(runs, 1);
    // wait has already returned, yet the done callback still has to arrive through the loop, where
    // its terminate ends this run.
    app::run();
    EXPECT_TRUE(doneonui);
}

TEST_F(apploop, workerSynchronizesWithTheLoop) {
    int value = 0;
    sys::worker w(
        [&](sys::worker&) {
            for (int i = 0; i < 100; ++i)
                app::synchronize([&] { ++value; });
        },
        false);
    // The worker was started by its constructor, but cannot finish before this callback is set:
    // its first synchronize waits for the loop below.
    w.ondone([] { app::terminate(); });
    app::run();
    w.wait();
    EXPECT_EQ(value, 100);
}

} // namespace

namespace {

TEST_F(apploop, prepollHookWithWorkKeepsTheLoopFromWaiting) {
    int calls = 0;
    // Answering true stands for queued events poll() cannot see; without that the loop would
    // sleep on poll() after the first call and never come back for a second.
    int id = plat::app::addprepollhook([&] {
        if (++calls == 3) plat::app::terminate();
        // Calls 1 and 2 answer true and keep the loop awake; call 3 terminates it and answers
        // false.
        return calls < 3;
    });
    plat::app::run();
    plat::app::removeprepollhook(id);
    EXPECT_EQ(calls, 3);
}

} // namespace
