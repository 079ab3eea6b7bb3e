// The timer service: all periodic work of the program runs as callbacks of one scheduler
// on the user-interface thread. A worker thread wakes when the next slot is due (at most
// every 200 ms, or every millisecond while a 1-ms slot exists) and hands one tick to the
// UI thread. The tick also measures how busy the UI thread is, counts minutes, runs the
// local-network check every 5 s and starts the shutdown once closing was asked for.
#pragma once

#include "core/containers/dynamiclist.h"
#include "core/services/rootobject.h"
#include "core/timers/task.h"

#include <array>
#include <memory>

namespace tolvex {

// The worker thread of the timer service; its period is written by every tick.
class ttimertask : public ttask {
public:
    void work() override;
    std::atomic<int64_t> period{10000};
    // The due times changed: tick at once instead of sleeping to the old next time.
    void reschedule() { wake(); }
};

class tmt : public trootobject {
public:
    enum : uint8_t { slotfree = 0, slotreserved = 1, slotactive = 3 };
    static constexpr int busysamples = 20;

    tmt();
    ~tmt() override;
    void create() override;

    // The slot number (from 1) of a new timer running callback every interval (fixed-point
    // ms, at least 1 ms); 0 once the shutdown has begun or when no slot can be made.
    int addtimer(bool enabled, const tnotifyevent& callback, int64_t interval);
    // Frees the slot and sets the caller's variable to 0; other numbers change nothing.
    void removetimer(int& slot);
    int64_t getinterval(int slot);
    void setinterval(int slot, int64_t interval);
    bool validslot(int slot) const;

    void markactive(int64_t& stamp) const;
    void markidle(int64_t& stamp) const;
    int64_t idleinterval(int64_t stamp, int64_t interval) const;

    // One scheduler tick (sender: the worker or nothing).
    void tick(tobjectex* sender);
    // Runs a tick from the calling thread when the worker has not ticked for 1 s or more.
    void tickifstalled();
    int64_t sinceworkertick() const;
    // Saves the settings when they changed and marks the program as closing; the next
    // tick starts the shutdown. Only the registered timer service does this.
    void beginclose();

    // Window messages of the main window that decide about closing. Answers whether the
    // message was handled and sets result.
    enum : int { wmclose = 0x0010, wmqueryendsession = 0x0011, wmendsession = 0x0016 };
    bool hookmainwindow(int message, intptr_t wparam, intptr_t& result);

    int slotcount() const { return states_.count(); }
    int lastbusysample() const { return lastsample_; }
    int busypercentage() const { return busypercent_; }
    const std::array<int, busysamples>& samples() const { return samples_; }
    int64_t minutes() const { return minutes_; }   // fixed-point count
    int64_t nextwait() const { return nextwait_; } // the worker's period after the last tick
    ttimertask* worker() const { return worker_; }

private:
    bool setslotcount(int n);
    bool registeredsingleton() const;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool dying_ = false;
    bool hooked_ = false;
    int64_t nextbusy_ = 0;
    int64_t busytime_ = 0;
    int64_t nextlancheck_ = 0;
    std::atomic<int64_t> workertick_{0};
    int64_t minutemark_ = 0;
    int64_t minutes_ = 0;
    int64_t nextwait_ = 0;
    ttimertask* worker_ = nullptr;

    tdynamicbyte states_;
    tdynamicnotifyevent callbacks_;
    tdynamiccurrency periods_; // whole intervals on the tick clock at the last run
    tdynamiccurrency intervals_;
    tdynamicboolean enabled_;
    tdynamicboolean incall_;

    int lastsample_ = 0;
    int busypercent_ = 0;
    std::array<int, busysamples> samples_{};
};

tmt* gettimers();
// Closing as the user asks for it: nothing once closing has begun.
void requestquit();
void quitprogram();

} // namespace tolvex
