/*
 * Drives tlookupmanagement with a fake resolver and a fake millisecond clock, so no real name
 * service is asked. A request is queued, and tick either answers it at once, from a dotted address
 * or the cache, or hands it to a worker that calls the resolver. The result reaches the callback
 * while the test keeps ticking and running the message loop. The cache, the address map and the
 * dotted name check are then tested on their own.
 */
#include "net/lookups/lookups.h"

#include "core/general/textcodecs.h"
#include "core/timers/tickclock.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "platform/sys/time.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvex {
namespace {

// A resolver that knows a few names, records what it was asked and holds "slow" until
// released.
struct fakeresolver {
    // Guards gate and asked, which the workers and the test thread both use.
    std::mutex lock;
    std::condition_variable opened;
    bool gate = true;
    std::vector<std::string> asked;
    uint32_t answer(const std::string& name) {
        std::unique_lock<std::mutex> guard(lock);
        // Recorded before the wait, so a name still held at the gate already counts as asked.
        asked.push_back(name);
        // The wait gives up the lock while it sleeps, so open, close and count can run meanwhile.
        // The condition lets "slow" pass at once when the gate is already open.
        if (name == "slow") opened.wait(guard, [this] { return gate; });
        if (name == "localhost") return texttoip("127.0.0.1");
        if (name == "slow" || name == "a.test" || name == "b.test") return texttoip("127.0.0.7");
        // Zero stands for a failed lookup.
        return 0;
    }
    void close() {
        std::lock_guard<std::mutex> guard(lock);
        gate = false;
    }
    void open() {
        {
            std::lock_guard<std::mutex> guard(lock);
            gate = true;
        }
        // Called after the lock is released, so a woken worker can take it straight away.
        opened.notify_all();
    }
    size_t count() {
        std::lock_guard<std::mutex> guard(lock);
        return asked.size();
    }
};

// Milliseconds that move only when a test adds to them, so a cache lifetime can pass without
// waiting. Atomic because the tick source may be read from more than one thread.
std::atomic<uint32_t> clockms{1000000};

class Lookups : public frameworktest {
protected:
    void SetUp() override {
        // The source goes in before the reset and the first read, so that both work with the fake
        // time.
        plat::sys::settickSource([] { return clockms.load(); });
        resettickclock();
        tickms();
        resolver = std::make_shared<fakeresolver>();
        // The resolver function holds its own reference, because a worker can still be inside
        // answer after the service is gone.
        std::shared_ptr<fakeresolver> r = resolver;
        plat::net::setresolver([r](const std::string& name) { return r->answer(name); });
        lookups = std::make_unique<tlookupmanagement>();
    }
    void TearDown() override {
        // A worker may still be held at "slow". Without opening the gate it would stay there for
        // good, since freeing the service does not wait for it.
        resolver->open();
        lookups.reset();
        // Let the workers' last notices and frees run.
        for (int i = 0; i < 20; ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        plat::net::setresolver(nullptr);
        plat::sys::settickSource(nullptr);
        resettickclock();
    }
    struct answer {
        int calls = 0;
        uint32_t address = 0;
        uint16_t port = 0;
    };
    // Queues a request whose callback records into the answer.
    uint64_t ask(const std::string& text, answer& into) {
        uint64_t handle = 0;
        // The callback keeps a reference to the answer, so a test must let the request complete or
        // free the service before that answer goes out of scope.
        lookups->request(
            text, handle,
            [&into](tobjectex* sender, uint64_t h, uint64_t data) {
                auto* service = static_cast<tlookupmanagement*>(sender);
                ++into.calls;
                // The address and port are read inside the callback, while the handle is still
                // known to the service.
                into.address = service->address(h);
                into.port = service->port(h);
                EXPECT_EQ(data, 77u);
            },
            77);
        return handle;
    }
    // Ticks and runs the loop until the condition holds.
    bool rununtil(const std::function<bool()>& done) {
        // Real time, because the fake clock stands still here and would never reach a limit.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            lookups->tick();
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::shared_ptr<fakeresolver> resolver;
    std::unique_ptr<tlookupmanagement> lookups;
};

TEST_F(Lookups, DottedAddressWithPortAndPathIsAnsweredInTheFirstTick) {
    answer a;
    const uint64_t handle = ask("192.168.0.5:81/x", a);
    ASSERT_NE(handle, 0u);
    // Nothing is resolved inside request itself, not even a dotted address; the first tick does
    // it.
    EXPECT_EQ(lookups->state(handle), tlookupmanagement::statequeued);
    EXPECT_FALSE(lookups->canclose());
    lookups->tick();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.address, texttoip("192.168.0.5"));
    EXPECT_EQ(a.port, 81);
    // Neither a worker nor the resolver was needed, and the handle is no longer valid once the
    // callback has run.
    EXPECT_EQ(lookups->workersalive(), 0);
    EXPECT_FALSE(lookups->isvalid(handle));
    EXPECT_TRUE(lookups->canclose());
    EXPECT_EQ(resolver->count(), 0u);
}

TEST_F(Lookups, LocalhostGoesToAWorkerAndComesBackOnTheUiThread) {
    answer a;
    const uint64_t handle = ask("localhost", a);
    lookups->tick();
    EXPECT_EQ(lookups->state(handle), tlookupmanagement::staterunning);
    EXPECT_EQ(lookups->workersalive(), 1);
    ASSERT_TRUE(rununtil([&] { return a.calls == 1; }));
    EXPECT_EQ(a.address, texttoip("127.0.0.1"));
    // The text names no port, so 80 is filled in.
    EXPECT_EQ(a.port, 80);
    EXPECT_EQ(lookups->count(), 0);
}

TEST_F(Lookups, FailedNameIsCachedForTenSeconds) {
    answer first, second, third;
    ask("bad.test", first);
    ASSERT_TRUE(rununtil([&] { return first.calls == 1; }));
    EXPECT_EQ(first.address, 0u);
    // The cache ignores case, so this request is answered in one tick and the resolver's count
    // stays at 1.
    ask("BAD.test", second);
    lookups->tick();
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.address, 0u);
    EXPECT_EQ(resolver->count(), 1u);
    // One millisecond past the ten seconds, so the cached failure no longer counts and the
    // resolver is asked again.
    clockms += 10001;
    ask("bad.test", third);
    ASSERT_TRUE(rununtil([&] { return third.calls == 1; }));
    EXPECT_EQ(resolver->count(), 2u);
}

TEST_F(Lookups, OneWorkerServesQueuedNamesOneAfterAnother) {
    resolver->close();
    answer slow, a, b;
    // The held "slow" occupies the one worker, so five ticks leave the other two names queued.
    // Once the gate opens, the same worker takes them in the order they were asked.
    const uint64_t hs = ask("slow", slow), ha = ask("a.test", a), hb = ask("b.test", b);
    for (int i = 0; i < 5; ++i)
        lookups->tick();
    EXPECT_EQ(lookups->state(hs), tlookupmanagement::staterunning);
    EXPECT_EQ(lookups->state(ha), tlookupmanagement::statequeued);
    EXPECT_EQ(lookups->state(hb), tlookupmanagement::statequeued);
    resolver->open();
    ASSERT_TRUE(rununtil([&] { return slow.calls + a.calls + b.calls == 3; }));
    // Read without the lock: with three callbacks done, no name is left that a worker could still
    // add.
    EXPECT_EQ(resolver->asked, (std::vector<std::string>{"slow", "a.test", "b.test"}));
    EXPECT_EQ(lookups->workersalive(), 1);
}

TEST_F(Lookups, FullTableGivesHandleZero) {
    // Sized in advance because the callbacks refer to the elements, which a growing vector would
    // move. The table takes 256 requests; the last element is for the one that is refused.
    std::vector<answer> answers(257);
    for (int i = 0; i < 256; ++i)
        ASSERT_NE(ask("n" + std::to_string(i) + ".test", answers[size_t(i)]), 0u);
    EXPECT_EQ(ask("one.more", answers[256]), 0u);
    EXPECT_EQ(lookups->count(), 256);
    // Freeing the service completes every request.
    lookups.reset();
    EXPECT_EQ(answers[0].calls, 1);
    EXPECT_EQ(answers[255].calls, 1);
}

TEST_F(Lookups, CompletingARunningRequestFreesItAndTheLateResultOnlyFillsTheCache) {
    resolver->close();
    answer early, later;
    const uint64_t handle = ask("slow", early);
    lookups->tick();
    ASSERT_EQ(lookups->state(handle), tlookupmanagement::staterunning);
    // The request ends at once with address 0, although its worker is still inside the resolver.
    lookups->complete(handle);
    EXPECT_EQ(early.calls, 1);
    EXPECT_EQ(early.address, 0u);
    EXPECT_EQ(lookups->count(), 0);
    // The handle is stale by now, so a second call must not run the callback again.
    lookups->complete(handle);
    EXPECT_EQ(early.calls, 1);
    resolver->open();
    uint32_t cached = 0;
    // The late result has no request to answer but is still stored, which lets the next request
    // for "slow" finish without a second resolver call.
    ASSERT_TRUE(rununtil([&] { return lookups->cache.find("slow", cached); }));
    EXPECT_EQ(cached, texttoip("127.0.0.7"));
    EXPECT_EQ(early.calls, 1);
    ask("slow", later);
    lookups->tick();
    EXPECT_EQ(later.calls, 1);
    EXPECT_EQ(later.address, texttoip("127.0.0.7"));
    EXPECT_EQ(resolver->count(), 1u);
}

TEST_F(Lookups, WorkerLimitIsClampedAndDestructionDoesNotWaitForAStuckWorker) {
    // Limits are held between 1 and 100.
    lookups->setworkerlimit(0);
    EXPECT_EQ(lookups->workerlimit(), 1);
    lookups->setworkerlimit(500);
    EXPECT_EQ(lookups->workerlimit(), 100);
    lookups->setworkerlimit(1);
    resolver->close();
    answer a;
    ask("slow", a);
    lookups->tick();
    const auto start = std::chrono::steady_clock::now();
    lookups.reset();
    // A wait would last until the gate opens, which it never does here: the bound is only
    // generous so that a loaded machine cannot fail it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(a.calls, 1);
}

TEST(tlookuphistory, RingOverwritesTheOldestAndZeroCapacityFindsNothing) {
    // With two places the third name overwrites "a", the oldest.
    tlookuphistory cache(2);
    cache.store("a", 1);
    cache.store("b", 2);
    cache.store("c", 3);
    uint32_t address = 9;
    EXPECT_FALSE(cache.find("a", address));
    EXPECT_TRUE(cache.find("C", address));
    EXPECT_EQ(address, 3u);
    // Storing a known name again must make the newer address the one that is found.
    cache.store("c", 4);
    EXPECT_TRUE(cache.find("c", address));
    EXPECT_EQ(address, 4u);
    cache.resize(0);
    EXPECT_FALSE(cache.find("c", address));
}

TEST(tmapperip, UnlistedAddressesMapToThemselves) {
    tmapperip map;
    EXPECT_EQ(map.count(), 0);
    EXPECT_EQ(map.forward(5), 5u);
    // A pair works in one sense for each direction: 5 goes forward to 6 and 6 back to 5, while
    // reverse of 5 is unlisted and stays 5.
    map.addpair(5, 6);
    EXPECT_EQ(map.forward(5), 6u);
    EXPECT_EQ(map.reverse(6), 5u);
    EXPECT_EQ(map.reverse(5), 5u);
    EXPECT_EQ(map.count(), 1);
}

TEST(isdottedname, OnlyNamesThatReadBackTheSame) {
    EXPECT_TRUE(isdottedname("10.0.0.1"));
    EXPECT_FALSE(isdottedname("localhost"));
    EXPECT_FALSE(isdottedname("10.0.0"));
    EXPECT_FALSE(isdottedname("010.0.0.1"));
    EXPECT_FALSE(isdottedname(""));
}

} // namespace
} // namespace tolvex
