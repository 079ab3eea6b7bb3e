#include "core/timers/tickclock.h"

#include "core/diag/swallowed.h"
#include "platform/sys/time.h"

#include <mutex>

namespace tolvex {

namespace {

std::mutex clocklock;
int64_t previous = 0; // raw, fixed point
int64_t offset = 0;   // raw, fixed point
bool primed = false;

constexpr int64_t wrapslack = 600000 * msfixed; // 10 minutes

} // namespace

int64_t tickmsraw() {
    return static_cast<int64_t>(plat::sys::tickcount()) * msfixed;
}

int64_t tickms() {
    try {
        const int64_t reading = tickmsraw();
        std::lock_guard<std::mutex> guard(clocklock);
        if (!primed) {
            primed = true;
            offset = 0;
            previous = reading;
        }
        if (previous - reading > wrapslack) offset += previous;
        previous = reading;
        return reading + offset;
    } catch (...) {
        swallowed();
        return 0;
    }
}

void resettickclock() {
    std::lock_guard<std::mutex> guard(clocklock);
    primed = false;
    previous = 0;
    offset = 0;
}

} // namespace tolvex
