// Worker threads of the framework. A task runs one round of work per start on its own
// thread and waits between rounds until it is started again or stopped; once stopped its
// thread ends and the task frees itself on the user-interface thread.
#pragma once

#include "core/services/objectex.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace plat::sys {
class worker;
}

namespace tolvex {

// The number of live tasks.
extern std::atomic<int32_t> livetasks;

class ttask : public tobjectex {
public:
    enum : uint8_t { stateidle = 0, staterunning = 1, staterunning2 = 2, statecreating = 3, stateending = 4 };

    ttask();
    // Called when the thread has ended (the task frees itself); do not delete a started task.
    ~ttask() override;

    // An idle task runs one round of work.
    void start();
    // Ends the task: its thread leaves after the current step. Any thread may call it.
    void stop();
    void requeststop() { stop(); }
    bool isbusy() const;
    uint8_t state() const { return state_.load(); }

    // Runs notify on the user-interface thread and waits for it.
    void notifysynced();
    // Calls onnotify with the task as sender, unless the task is ending.
    virtual void notify();
    // One round of work on the task's thread; the base notifies once.
    virtual void work();
    virtual void cleanup() {}

    tnotifyevent onnotify;

protected:
    // Sleeps up to ms, returning early when the task is stopped or woken.
    void sleepfor(int64_t ms);
    // Cuts a sleepfor short (the flag is taken by the sleeper).
    void wake();
    bool takewake();

private:
    void execute();
    void resume();
    void suspendself();

    std::atomic<uint8_t> state_{statecreating};
    bool alive_ = true;
    std::mutex lock_;
    std::condition_variable signal_;
    bool resumed_ = false;
    bool started_ = false;
    std::atomic<bool> woken_{false};
    std::unique_ptr<plat::sys::worker> worker_;
};

} // namespace tolvex
