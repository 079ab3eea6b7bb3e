// The timer service: all periodic work of the program runs as callbacks of one scheduler
// on the user-interface thread. A timer of the event loop ticks it when the next slot is due
// (at most every 200 ms, or every millisecond while a 1-ms slot exists): one wake-up of the
// thread a tick, no thread of its own. The tick also measures how busy the UI thread is, counts
// minutes, runs the local-network check every 5 s and starts the shutdown once closing was
// asked for.
#pragma once

#include "core/containers/dynamiclist.h"
#include "core/services/objectex.h"
#include "core/services/rootobject.h"

#include <array>
#include <atomic>
#include <memory>

namespace tolvex {

class tmt : public trootobject {
public:
    enum : uint8_t { slotfree = 0, slotreserved = 1, slotactive = 3 };
    static constexpr int busysamples = 20;

    // Where the ticks come from: a timer of the event loop, or only the calls of tick() (tests
    // drive every tick themselves; such a service touches nothing of the event loop).
    enum class ticks : uint8_t { looptimer, manual };

    explicit tmt(ticks source = ticks::looptimer);
    ~tmt() override;
    void create() override;

    // The slot number (from 1) of a new timer running callback every interval (fixed-point
    // ms, at least 1 ms); 0 once the shutdown has begun or when no slot can be made.
    int addtimer(bool enabled, const tnotifyevent& callback, int64_t interval);
    // Frees the slot and sets the caller's variable to 0; other numbers change nothing.
    void removetimer(int& slot);
    int64_t getinterval(int slot);
    void setinterval(int slot, int64_t interval);
    // The slot runs once more at the tick time at (fixed-point ms) besides its interval's
    // boundaries, so that an owner sleeps until its next piece of work is due instead of
    // polling; a time already past runs at the next tick. A new call replaces the last one;
    // the run clears it. nextrun answers it (0: none).
    void runat(int slot, int64_t at);
    int64_t nextrun(int slot) const;
    bool validslot(int slot) const;

    void markactive(int64_t& stamp) const;
    void markidle(int64_t& stamp) const;
    int64_t idleinterval(int64_t stamp, int64_t interval) const;

    // One scheduler tick (the sender is not looked at).
    void tick(tobjectex* sender);
    // Runs a tick from the calling thread when the loop's timer has not ticked for 1 s or more
    // (a loop that stopped dispatching timers).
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
    int64_t nextwait() const { return nextwait_; } // the wait to the next due slot after the last tick
    // The event loop's timer that ticks the service (0: none, the ticks are manual).
    int looptimer() const { return looptimer_; }

private:
    bool setslotcount(int n);
    bool registeredsingleton() const;
    // Sets the loop's timer to the next moment a slot is due (at the latest the 200 ms cap).
    void arm();
    void retimer(int64_t wait);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool dying_ = false;
    bool hooked_ = false;
    bool slotschanged_ = false; // a slot was added, removed or given a new interval
    uint64_t tickserial_ = 0;   // counts the ticks that reached the walk over the slots
    int64_t nextbusy_ = 0;
    int64_t busytime_ = 0;
    int64_t nextlancheck_ = 0;
    std::atomic<int64_t> workertick_{0};
    int64_t minutemark_ = 0;
    int64_t minutes_ = 0;
    int64_t nextwait_ = 0;
    ticks source_;
    int looptimer_ = 0;

    tdynamicbyte states_;
    tdynamicnotifyevent callbacks_;
    tdynamiccurrency periods_; // whole intervals on the tick clock at the last run
    tdynamiccurrency intervals_;
    tdynamicboolean enabled_;
    tdynamicboolean incall_;
    tdynamiccurrency runat_; // a single run asked for at this tick time, 0 for none

    int lastsample_ = 0;
    int busypercent_ = 0;
    std::array<int, busysamples> samples_{};
};

tmt* gettimers();
// Closing as the user asks for it: nothing once closing has begun.
void requestquit();
void quitprogram();

} // namespace tolvex
