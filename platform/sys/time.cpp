#include "platform/sys/time.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <vector>

namespace plat::sys {

namespace {

using ticksource = std::function<uint32_t()>;

// The injected source is read without a lock; replaced sources stay alive (they are few and
// only tests replace them), so a reader on another thread never sees a freed one.
std::atomic<const ticksource*> injected{nullptr};
std::mutex sourceslock;
std::vector<const ticksource*>* keptsources = new std::vector<const ticksource*>;

} // namespace

uint32_t tickcount() {
    if (const ticksource* s = injected.load(std::memory_order_acquire)) return (*s)();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return uint32_t(ms); // wraps after 2^32 ms, as the system expects
}

void settickSource(std::function<uint32_t()> source) {
    std::lock_guard<std::mutex> g(sourceslock);
    const ticksource* fresh = nullptr;
    if (source) {
        fresh = new ticksource(std::move(source));
        keptsources->push_back(fresh);
    }
    injected.store(fresh, std::memory_order_release);
}

void sleepms(uint32_t ms) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {
    }
}

} // namespace plat::sys
