/*
 * Runs rounds of work on a thread of its own and parks it between rounds. start moves an idle task
 * to running, and resume launches the worker the first time and wakes the parked thread later.
 * execute calls work, goes back to idle and waits in suspendself. Once stop has set the ending
 * state, execute returns and the worker's done callback deletes the task.
 */
#include "core/timers/task.h"

#include "core/diag/swallowed.h"
#include "core/services/counters.h"
#include "platform/app/app.h"
#include "platform/sys/thread.h"

#include <chrono>

namespace tolvex {

std::atomic<int32_t> livetasks{0};

ttask::ttask() {
    worker_ = std::make_unique<plat::sys::worker>([this](plat::sys::worker&) { execute(); }, true);
    // The notice is posted to the UI thread once the body returned: the task frees itself.
    worker_->ondone([this] { delete this; });
    state_ = stateidle;
    ++livetasks;
    countobjectkind(okthread, countup);
}

ttask::~ttask() {
    if (!alive_) return;
    alive_ = false;
    state_ = stateending;
    try {
        cleanup();
    } catch (...) {
        swallowed();
    }
    --livetasks;
    countobjectkind(okthread, countdown);
}

bool ttask::isbusy() const {
    const uint8_t s = state_.load();
    return s == staterunning || s == staterunning2;
}

void ttask::start() {
    uint8_t idle = stateidle;
    // Only an idle task takes the start; a call during a running round is dropped, not queued, and
    // an ending task stays ending.
    if (state_.compare_exchange_strong(idle, staterunning)) resume();
}

void ttask::stop() {
    state_ = stateending;
    // This also launches a task that was never started: its thread sees the ending state, returns
    // without calling work, and the done callback can free the task.
    resume();
}

void ttask::resume() {
    bool launch = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!started_) {
            started_ = true;
            launch = true;
        } else {
            resumed_ = true;
        }
    }
    signal_.notify_all();
    if (launch) worker_->start();
}

void ttask::suspendself() {
    std::unique_lock<std::mutex> guard(lock_);
    // A start may arrive after the state went idle but before this wait begins. resumed_ remembers
    // it, so the wait ends at once and the round isn't lost.
    signal_.wait(guard, [this] { return resumed_ || state_.load() == stateending; });
    resumed_ = false;
}

void ttask::sleepfor(int64_t ms) {
    if (ms <= 0) return;
    std::unique_lock<std::mutex> guard(lock_);
    // woken_ stays set after the sleep, so later sleeps return at once until takewake clears it.
    signal_.wait_for(guard, std::chrono::milliseconds(ms),
                     [this] { return woken_.load() || state_.load() == stateending; });
}

void ttask::wake() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        woken_ = true;
    }
    signal_.notify_all();
}

bool ttask::takewake() {
    return woken_.exchange(false);
}

void ttask::execute() {
    try {
        for (;;) {
            uint8_t s = state_.load();
            if (s == staterunning || s == staterunning2) {
                state_.compare_exchange_strong(s, staterunning);
                work();
                if (state_.load() == stateending) return;
                s = staterunning;
                // Exchanged only if still running, so a stop that came in since the check above is
                // not overwritten with idle.
                state_.compare_exchange_strong(s, stateidle);
                suspendself();
                if (state_.load() == stateending) return;
                continue;
            }
            if (s == stateending) return;
            suspendself();
        }
    } catch (...) {
        swallowed();
    }
}

void ttask::notifysynced() {
    plat::app::synchronize([this] { notify(); });
}

void ttask::notify() {
    if (!onnotify.assigned() || state_.load() == stateending) return;
    try {
        onnotify(this);
    } catch (...) {
        swallowed();
    }
}

void ttask::work() {
    notifysynced();
}

} // namespace tolvex
