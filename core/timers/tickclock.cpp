/*
 * Turns the system tick count into a fixed-point millisecond clock that carries on when the raw
 * count starts over. previous holds the last raw reading, and offset the sum of the readings
 * reached before each restart. Ordinary readings use only the atomics; the first one and a restart
 * go through the lock.
 */
#include "core/timers/tickclock.h"

#include "core/diag/swallowed.h"
#include "platform/sys/time.h"

#include <atomic>
#include <mutex>

namespace tolvex {

namespace {

// The servers read the clock many times a request: the usual reading takes no lock; a wrap
// and the first reading take it.
std::mutex clocklock;
std::atomic<int64_t> previous{0}; // raw, fixed point
std::atomic<int64_t> offset{0};   // raw, fixed point
std::atomic<bool> primed{false};

constexpr int64_t wrapslack = 600000 * msfixed; // 10 minutes

} // namespace

int64_t tickmsraw() {
    return static_cast<int64_t>(plat::sys::tickcount()) * msfixed;
}

int64_t tickms() {
    try {
        const int64_t reading = tickmsraw();
        // Threads may store their readings out of order, so a fall of up to ten minutes is not
        // taken for a restart.
        if (primed.load(std::memory_order_acquire) && previous.load(std::memory_order_relaxed) - reading <= wrapslack) {
            previous.store(reading, std::memory_order_relaxed);
            return reading + offset.load(std::memory_order_relaxed);
        }
        std::lock_guard<std::mutex> guard(clocklock);
        if (!primed.load(std::memory_order_relaxed)) {
            offset.store(0, std::memory_order_relaxed);
            previous.store(reading, std::memory_order_relaxed);
            primed.store(true, std::memory_order_release);
        }
        // Tested again under the lock, because another thread may have counted the same restart
        // already. With offset 0, a previous of 1,000,000 ms and a reading of 5 ms, offset becomes
        // 1,000,000 and the result 1,000,005 ms.
        if (previous.load(std::memory_order_relaxed) - reading > wrapslack)
            offset.fetch_add(previous.load(std::memory_order_relaxed), std::memory_order_relaxed);
        previous.store(reading, std::memory_order_relaxed);
        return reading + offset.load(std::memory_order_relaxed);
    } catch (...) {
        swallowed();
        return 0;
    }
}

void resettickclock() {
    std::lock_guard<std::mutex> guard(clocklock);
    // Sends the next reading down the locked path, which starts again from a zero offset.
    primed.store(false, std::memory_order_release);
    previous.store(0, std::memory_order_relaxed);
    offset.store(0, std::memory_order_relaxed);
}

} // namespace tolvex
