#include "core/timers/timerservice.h"

#include "core/diag/swallowed.h"
#include "core/general/datetimeminutes.h"
#include "core/native/lanaddress.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "platform/app/app.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>

namespace tolvex {

namespace {

constexpr int64_t onems = msfixed;
constexpr int64_t waitcap = 200 * msfixed;
constexpr int64_t idleafter = 10000 * msfixed;
constexpr int64_t idlemark = 60000 * msfixed;
constexpr int64_t lancheckevery = 5000 * msfixed;
constexpr int64_t busyevery = 500 * msfixed;

// Whole intervals in a time value.
int64_t periodsin(int64_t now, int64_t interval) {
    return interval > 0 ? now / interval : 0;
}

// The local time of a second as days since 30 December 1899.
double localdays(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    const double days = static_cast<double>(seconds + local.tm_gmtoff) / 86400.0;
    return days + 25569.0; // 1 January 1970 on that scale
}

// The minutes of the local time now. They depend on the whole second alone, and the service
// ticks twenty times a second: the zone is looked up once a second.
int localminutes() {
    static std::time_t lastsecond = -1;
    static int lastminutes = 0;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    if (seconds != lastsecond) {
        lastminutes = datetimeminutes(localdays(seconds));
        lastsecond = seconds;
    }
    return lastminutes;
}

} // namespace

// ---- the service

tmt::tmt(ticks source) : source_(source) {
    states_.setgrowstep(20);
    callbacks_.setgrowstep(20);
    periods_.setgrowstep(20);
    intervals_.setgrowstep(20);
    enabled_.setgrowstep(20);
    incall_.setgrowstep(20);
    runat_.setgrowstep(20);
}

void tmt::create() {
    const int64_t now = tickms();
    minutemark_ = now;
    workertick_ = now;
    nextlancheck_ = now + lancheckevery;
    nextbusy_ = now + busyevery;
    if (source_ == ticks::manual || programstate != 0) return;
    std::weak_ptr<bool> alive = alive_;
    // Periodic at the cap, so that a tick that never comes back to re-arm it still leaves the
    // service ticking; every tick moves it to the next due slot.
    looptimer_ = plat::app::settimer(waitcap / msfixed, true, [this, alive] {
        if (auto a = alive.lock(); !a || !*a) return;
        workertick_ = tickms();
        tick(nullptr);
    });
    if (registeredsingleton()) {
        plat::app::setsessionendhandler([this, alive](int) {
            if (auto a = alive.lock(); a && *a) beginclose();
        });
        hooked_ = true;
    }
}

tmt::~tmt() {
    dying_ = true;
    *alive_ = false;
    beginclose();
    if (looptimer_) plat::app::killtimer(looptimer_);
    looptimer_ = 0;
    if (hooked_) plat::app::setsessionendhandler(nullptr);
    for (int i = 0; i < states_.count(); ++i)
        if (states_.items()[i] == slotactive) countobjectkind(oktimer, countdown);
    setslotcount(0);
}

bool tmt::registeredsingleton() const {
    return ownerslot() == &timersslot && timersslot == this;
}

bool tmt::setslotcount(int n) {
    n = std::max(n, 0);
    tdynamiclist* lists[] = {&states_, &callbacks_, &periods_, &intervals_, &enabled_, &incall_, &runat_};
    for (tdynamiclist* list : lists) {
        if (n > 0) list->growto(n - 1);
        list->setcount(n);
    }
    for (tdynamiclist* list : lists)
        if (list->count() != n) return false;
    return true;
}

int tmt::addtimer(bool enabled, const tnotifyevent& callback, int64_t interval) {
    try {
        if (programstate > 2) return 0;
        int slot = states_.indexof(0, slotfree);
        if (slot < 0) {
            const int before = states_.count();
            if (!setslotcount(before + 1) || states_.count() <= before) return 0;
            slot = before;
        }
        interval = std::max(interval, onems);
        states_.items()[slot] = slotreserved;
        callbacks_.items()[slot] = callback;
        incall_.items()[slot] = 0;
        intervals_.items()[slot] = interval;
        enabled_.items()[slot] = enabled ? 1 : 0;
        runat_.items()[slot] = 0;
        periods_.items()[slot] = periodsin(tickms(), interval); // first run on the next boundary
        states_.items()[slot] = slotactive;
        countobjectkind(oktimer, countup);
        slotschanged_ = true;
        arm();
        return slot + 1;
    } catch (...) {
        swallowed();
        return 0;
    }
}

void tmt::removetimer(int& slot) {
    // Services freed by the shutdown remove their timers too, so the state is not asked.
    if (slot < 1 || slot > states_.count() || states_.items()[slot - 1] == slotfree) return;
    const int i = slot - 1;
    states_.items()[i] = slotreserved;
    callbacks_.items()[i] = {};
    incall_.items()[i] = 0;
    enabled_.items()[i] = 0;
    periods_.items()[i] = 0;
    intervals_.items()[i] = 0;
    runat_.items()[i] = 0;
    states_.items()[i] = slotfree;
    slot = 0;
    slotschanged_ = true;
    countobjectkind(oktimer, countdown);
}

bool tmt::validslot(int slot) const {
    return slot >= 1 && slot <= states_.count() && states_.items()[slot - 1] != slotfree && programstate < 2;
}

int64_t tmt::getinterval(int slot) {
    return validslot(slot) ? intervals_.items()[slot - 1] : onems;
}

void tmt::setinterval(int slot, int64_t interval) {
    if (!validslot(slot)) return;
    interval = std::max(interval, onems);
    // Owners set their interval on every run of theirs; the same one changes nothing.
    if (intervals_.items()[slot - 1] == interval) return;
    intervals_.items()[slot - 1] = interval;
    slotschanged_ = true;
    arm();
}

void tmt::runat(int slot, int64_t at) {
    if (!validslot(slot)) return;
    runat_.items()[slot - 1] = std::max(at, onems);
    slotschanged_ = true;
    arm();
}

int64_t tmt::nextrun(int slot) const {
    return validslot(slot) ? runat_.items()[slot - 1] : 0;
}

void tmt::markactive(int64_t& stamp) const {
    stamp = schedulertime;
}

void tmt::markidle(int64_t& stamp) const {
    stamp = schedulertime - idlemark;
}

int64_t tmt::idleinterval(int64_t stamp, int64_t interval) const {
    if (interval >= waitcap) return interval;
    return schedulertime - stamp >= idleafter ? waitcap : interval;
}

void tmt::arm() {
    if (looptimer_ == 0 || dying_) return;
    const int64_t now = tickms();
    int64_t wait = waitcap;
    // While closing every tick runs every timer, at the cap.
    for (int i = 0; programstate == 0 && i < states_.count() && wait > onems; ++i) {
        const int64_t iv = intervals_.items()[i];
        if (states_.items()[i] != slotactive || !enabled_.items()[i] || iv < onems) continue;
        const int64_t index = periodsin(now, iv);
        // Already due (a changed interval moved it onto a new index): the next millisecond.
        int64_t w = iv == onems || index != periods_.items()[i] ? onems : (index + 1) * iv - now;
        if (const int64_t at = runat_.items()[i]; at > 0) w = std::min(w, at - now);
        wait = std::min(wait, std::max(w, onems));
    }
    retimer(wait);
}

void tmt::retimer(int64_t wait) {
    plat::app::retimer(looptimer_, static_cast<uint32_t>((wait + msfixed - 1) / msfixed));
}

int64_t tmt::sinceworkertick() const {
    return tickms() - workertick_.load();
}

void tmt::tickifstalled() {
    if (sinceworkertick() >= 1000 * msfixed) tick(nullptr);
}

void tmt::beginclose() {
    try {
        if (programstate != 0 || !registeredsingleton()) return;
        if (storageslot != nullptr) {
            if (auto* storage = dynamic_cast<tvirtualstorage*>(storageslot)) storage->saveifchanged();
        }
        programstate = 1;
    } catch (...) {
        swallowed();
    }
}

bool tmt::hookmainwindow(int message, intptr_t wparam, intptr_t& result) {
    switch (message) {
    case wmclose:
        if (programstate == 0 && setclosingmodalmode()) beginclose();
        result = 0;
        return true;
    case wmqueryendsession:
        result = setclosingmodalmode() ? 1 : 0;
        if (wparam != 0) beginclose();
        return true;
    case wmendsession:
        if (wparam != 0) beginclose();
        result = 0;
        return true;
    default:
        return false;
    }
}

void tmt::tick(tobjectex* /*sender*/) {
    const std::shared_ptr<bool> alive = alive_; // a callback may free the service
    try {
        if (dying_) return;
        const int64_t now = tickms();
        schedulertime = now;
        schedulerminutes = localminutes();
        const bool closing = programstate != 0;

        if (programstate == 3) return;
        if (programstate >= 2 ||
            (programstate == 1 && (mainpages == nullptr || mainpagesready == nullptr || mainpagesready()))) {
            if (shutdownheld()) return; // a later tick, once the service is back
            frameworkshutdown(); // frees this service: nothing of it is touched afterwards
            return;
        }

        schedulerruntime = std::max<int64_t>(0, tickms() - starttick);
        const int64_t busystart = tickms();

        if (nextlancheck_ < now) {
            checklanaddress();
            nextlancheck_ = now + lancheckevery;
        }

        // The earliest boundary of a slot after now: the wait until the next tick, and, with no
        // slot changed meanwhile, the loop timer's wait without a second walk over the slots.
        int64_t nextdue = INT64_MAX;
        slotschanged_ = false;
        const uint64_t thistick = ++tickserial_; // a callback's nested loop may tick meanwhile
        int count = 0, due = 0;
        for (int i = 0; i < states_.count(); ++i) {
            if (states_.items()[i] != slotactive) continue;
            ++count;
            const int64_t interval = intervals_.items()[i];
            if (!enabled_.items()[i] || interval < onems) continue;
            const int64_t at = runat_.items()[i];
            const bool isdue = closing || interval == onems || periodsin(now, interval) != periods_.items()[i] ||
                               (at > 0 && at <= now);
            if (isdue) {
                runat_.items()[i] = 0; // the callback may ask for its next run
                const tnotifyevent callback = callbacks_.items()[i];
                if (callback.assigned() && !incall_.items()[i]) {
                    incall_.items()[i] = 1;
                    try {
                        callback(this);
                    } catch (...) {
                        swallowed();
                    }
                    if (!*alive || dying_) return;
                    if (i < incall_.count()) incall_.items()[i] = 0;
                }
                if (!*alive || dying_) return;
                // A slot its callback freed is not written; missed periods are not caught up.
                if (i < states_.count() && states_.items()[i] == slotactive)
                    periods_.items()[i] = periodsin(now, intervals_.items()[i]);
            }
            if (!closing && i < states_.count() && states_.items()[i] == slotactive && enabled_.items()[i] &&
                intervals_.items()[i] >= onems) {
                const int64_t iv = intervals_.items()[i];
                nextdue = std::min(nextdue, iv == onems ? now : (periodsin(now, iv) + 1) * iv);
                if (const int64_t next = runat_.items()[i]; next > 0) nextdue = std::min(nextdue, next);
            }
            ++due;
        }
        timercount = count;
        timerdue = due;

        if (tickms() - minutemark_ >= 60000 * msfixed) {
            minutes_ += 10000;
            minutemark_ = tickms();
        }

        // While closing every tick runs every timer, at the cap.
        nextwait_ = nextdue == INT64_MAX ? waitcap : std::clamp(nextdue - now, onems, waitcap);
        if (slotschanged_ || programstate != 0 || tickserial_ != thistick)
            arm();
        else if (looptimer_ != 0)
            retimer(std::clamp(nextdue - tickms(), onems, waitcap)); // what arm() would find

        busytime_ += std::max<int64_t>(0, tickms() - busystart);

        if (tickms() >= nextbusy_) {
            // Percent of 500 ms: busy milliseconds divided by 5.
            const long double sample = static_cast<long double>(busytime_) / msfixed / 5.0L;
            lastsample_ = static_cast<int>(std::nearbyint(std::clamp(sample, 0.0L, 100.0L)));
            std::copy_backward(samples_.begin(), samples_.end() - 1, samples_.end());
            samples_[0] = lastsample_;
            int sum = 0;
            for (int s : samples_)
                sum += s;
            busypercent_ = std::clamp(sum / busysamples, 0, 100);
            busytime_ = 0;
            nextbusy_ = tickms() + busyevery;
        }
    } catch (...) {
        swallowed();
    }
}

tmt* gettimers() {
    return getservice<tmt>(&timersslot);
}

void requestquit() {
    if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->beginclose();
}

void quitprogram() {
    if (programstate == 0 && setclosingmodalmode()) requestquit();
}

} // namespace tolvex
