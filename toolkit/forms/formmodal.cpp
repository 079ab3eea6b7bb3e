// Window drags and modal runs of the framework window: border resizing by a corner, moving
// with snapping to halves of the work area, and the two kinds of modal run (the nested event
// loop and the own loop that stacks in modalstack).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/app/app.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

constexpr int64_t ms = 10000; // fixed point

std::array<tvirtualform*, modalstack::slots> stack{};

} // namespace

namespace modalstack {

void push(tvirtualform* form) {
    if (form == nullptr || contains(form)) return;
    for (auto& slot : stack)
        if (slot == nullptr) {
            slot = form;
            return;
        }
}

void remove(tvirtualform* form) {
    for (auto& slot : stack)
        if (slot == form) slot = nullptr;
}

bool contains(tvirtualform* form) {
    for (auto* slot : stack)
        if (slot == form) return true;
    return false;
}

tvirtualform* below(tvirtualform* form) {
    bool seen = false;
    for (int i = slots - 1; i >= 0; --i) {
        tvirtualform* f = stack[static_cast<size_t>(i)];
        if (f == nullptr) continue;
        if (seen) return f;
        if (f == form) seen = true;
    }
    return nullptr;
}

tvirtualform* topmost() {
    for (int i = slots - 1; i >= 0; --i)
        if (stack[static_cast<size_t>(i)] != nullptr) return stack[static_cast<size_t>(i)];
    return nullptr;
}

void clear() {
    stack.fill(nullptr);
}

} // namespace modalstack

// Border resizing.

void tvirtualform::setresizing(bool flag) {
    if (!borderresizable) return;
    if (flag) {
        const bool left = mousepos.x < clientwidth() / 2, upper = mousepos.y < clientheight() / 2;
        resizecorner = left ? (upper ? 0 : 1) : (upper ? 2 : 3);
        dragstart = bounds();
        dragcursor = plat::win::cursorpos();
        resizing = 1;
    } else {
        resizing = 0;
    }
    formpaint();
}

void tvirtualform::resizeby(uint8_t corner) {
    if (!resizing) setresizing(true);
    if (!resizing) return;
    if (corner == 5) corner = resizecorner;
    int f = balancedresize ? 2 : 1;
    if (corner == 4) {
        corner = 2;
        f = 1;
    }
    const plat::point c = plat::win::cursorpos();
    const int dx = c.x - dragcursor.x, dy = c.y - dragcursor.y;
    const int L = dragstart.left, T = dragstart.top, W = dragstart.width(), H = dragstart.height();
    int l = L, t = T, w = W, h = H;
    switch (corner) {
    case 0:
        l = L + dx, t = T + dy, w = W - f * dx, h = H - f * dy;
        break;
    case 1:
        l = L + dx, w = W - f * dx, h = H + f * dy, t = f == 2 ? T - dy : T;
        break;
    case 2:
        w = W + f * dx, l = f == 2 ? L - dx : L, t = T + dy, h = H - f * dy;
        break;
    case 3:
        w = W + f * dx, h = H + f * dy, l = f == 2 ? L - dx : L, t = f == 2 ? T - dy : T;
        break;
    default:
        break;
    }
    setbounds({l, t, l + w, t + h});
}

// Moving.

void tvirtualform::setmoving(bool flag) {
    if (draganywhere) flag = false;
    if ((moving != 0) == flag || ownstate != statenormal) return;
    if (flag) {
        snapzone = 0;
        dragstart = bounds();
        dragcursor = plat::win::cursorpos();
        moving = 1;
    } else {
        moving = 0;
        const plat::rect a = plat::win::workarea();
        const int hw = a.width() / 2, hh = a.height() / 2;
        switch (snapzone) {
        case 1:
            setbounds({a.left, a.top, a.left + hw, a.bottom});
            break;
        case 2:
            setbounds({a.left + hw, a.top, a.left + 2 * hw, a.bottom});
            break;
        case 3:
            setbounds({a.left, a.top, a.right, a.top + hh});
            break;
        case 4:
            setbounds({a.left, a.top + hh, a.right, a.top + 2 * hh});
            break;
        default:
            break;
        }
        snapzone = 0;
    }
    formpaint();
}

void tvirtualform::dragmove() {
    if (ownstate != statenormal) return;
    const plat::point c = plat::win::cursorpos();
    if (phase == phasepress) {
        dragcursor = c;
        return;
    }
    if (!moving) {
        if (std::abs(c.x - dragcursor.x) > 5 || std::abs(c.y - dragcursor.y) > 5) {
            const plat::point start = dragcursor;
            setmoving(true);
            dragcursor = start;
        }
        return;
    }
    const int l = dragstart.left + c.x - dragcursor.x, t = dragstart.top + c.y - dragcursor.y;
    const plat::rect b = bounds();
    if (b.left == l && b.top == t) return;
    setbounds({l, t, l + dragstart.width(), t + dragstart.height()});
    formpaint();
}

// Modal runs.

namespace {

tvirtualform* standardmodal = nullptr;
// The top of the modal stack when the innermost standard run started: a standard run keeps no
// place on the stack, and lies above that top.
tvirtualform* standardabove = nullptr;
constexpr int activationwaits = 200; // of at most 10 ms each

bool foldsok(int result) {
    return result == 1 || result == 6;
}

// Keeps the scheduler ticking during a modal run: once it has not ticked for a second, the
// 10 ms timer ticks it. While it ticks by itself the timer sleeps until that second would be
// over, so an idle run wakes the loop about once a second instead of a hundred times.
class stallwatch {
public:
    stallwatch() {
        if (gettimers() == nullptr) return;
        timer_ = plat::app::settimer(10, true, [this] {
            tmt* t = gettimers();
            if (t == nullptr) return;
            t->tickifstalled();
            const int64_t since = t->sinceworkertick() / ms;
            plat::app::retimer(timer_, static_cast<uint32_t>(std::clamp<int64_t>(1000 - since, 10, 1000)));
        });
    }
    ~stallwatch() {
        if (timer_ != 0) plat::app::killtimer(timer_);
    }
    stallwatch(const stallwatch&) = delete;
    stallwatch& operator=(const stallwatch&) = delete;

private:
    int timer_ = 0;
};

// On the tests' headless back end nobody but the test can answer a modal run: one that has
// heard no injected input for a minute would wait for ever, so it stops the test program with
// a message naming the window instead of hanging the suite.
class unansweredwatch {
public:
    explicit unansweredwatch(const tvirtualform* form) : form_(form) {
        if (!plat::win::headless::chosen()) return;
        serial_ = plat::win::headless::inputserial();
        since_ = std::chrono::steady_clock::now();
        timer_ = plat::app::settimer(1000, true, [this] { check(); });
    }
    ~unansweredwatch() {
        if (timer_ != 0) plat::app::killtimer(timer_);
    }
    unansweredwatch(const unansweredwatch&) = delete;
    unansweredwatch& operator=(const unansweredwatch&) = delete;

private:
    static constexpr int limitseconds = 60;
    void check() {
        const uint64_t serial = plat::win::headless::inputserial();
        const auto now = std::chrono::steady_clock::now();
        if (serial != serial_) {
            serial_ = serial;
            since_ = now;
            return;
        }
        if (now - since_ < std::chrono::seconds(limitseconds)) return;
        std::fprintf(stderr, "tolvex: the modal window \"%s\" waited %d s with nobody answering it\n",
                     form_->caption().c_str(), limitseconds);
        std::fflush(stderr);
        std::abort();
    }
    const tvirtualform* form_;
    uint64_t serial_ = 0;
    std::chrono::steady_clock::time_point since_;
    int timer_ = 0;
};

// A menu, pop-up or dialog opening closes every hint, which would cover it.
void dismisshints() {
    for (tobjectex* f : openforms)
        if (auto* form = dynamic_cast<tvirtualform*>(f); form != nullptr && !form->dying) form->dismisshint();
}

} // namespace

bool tvirtualform::execute() {
    if (dying) return false;
    if (!softclose) return foldsok(runmodal());
    return modalloop();
}

int tvirtualform::runmodal() {
    // Without a display nobody could answer: the run is cancelled at once.
    if (standardrun || plat::win::nodisplay()) return 2;
    dismisshints();
    wasactive = 0;
    standardrun = 1;
    accepted = 0;
    modalresult = 0;
    holdowner(true);
    tvirtualform* outer = standardmodal;
    tvirtualform* outerabove = standardabove;
    int result = 2;
    try {
        if (auto* pg = dynamic_cast<tpg*>(pgslot)) pg->modalnesting(1);
        stallwatch watch;
        unansweredwatch unanswered(this);
        standardmodal = this;
        standardabove = modalstack::topmost();
        // Shown modally, the form takes the keyboard at once, as the own loop's form does.
        show();
        if (handle() != nullptr) handle()->activate();
        // A run that belongs to an owner window ends when that window goes away.
        while (modalresult == 0 && isvisible() && !dying && programstate == 0 && !plat::app::terminated() &&
               (ownerwindow == nullptr || ownerwindow->isvisible()))
            plat::app::waitmessages();
        if (modalresult == 0) modalresult = 2;
        hide();
        if (auto* pg = dynamic_cast<tpg*>(pgslot)) pg->modalnesting(0);
    } catch (...) {
        swallowed();
    }
    standardmodal = outer;
    standardabove = outerabove;
    holdowner(false);
    result = modalresult;
    standardrun = 0;
    return result;
}

bool tvirtualform::modalloop() {
    if (ownloop || plat::win::nodisplay()) return false;
    dismisshints();
    modalstack::push(this);
    tvirtualform* under = modalstack::below(this);
    const uint8_t underlooping = under != nullptr ? under->keeplooping : 0;
    if (under != nullptr) under->keeplooping = 1;
    keeplooping = 0;
    wasactive = 0;
    ownloop = 1;
    accepted = 0;
    holdowner(true);
    try {
        show();
        if (handle() != nullptr) handle()->activate();
        plat::app::processmessages();
        // The loop ends on a lost activation, so it starts once the window has it: the X server
        // grants it only after it mapped the window.
        waitforactivation();
        // The loop waits for events, and the watch wakes it for the scheduler.
        stallwatch watch;
        unansweredwatch unanswered(this);
        while (isvisible() && (keepopen || keeplooping || active) && ownloop && programstate == 0 &&
               !plat::app::terminated() && !dying) {
            if (ownerwindow != nullptr && !ownerwindow->isvisible()) break;
            plat::app::waitmessages();
        }
    } catch (...) {
        swallowed();
    }
    modalstack::remove(this);
    hide();
    endkeyinput();
    if (under != nullptr && !under->dying) {
        // The run below ends on a lost activation too: it keeps looping until the window manager
        // has given its window the activation back, or a pick in this run would end that one.
        if (under->handle() != nullptr) under->handle()->activate();
        under->waitforactivation();
        under->keeplooping = underlooping;
    }
    holdowner(false);
    ownerwindow = nullptr;
    ownloop = 0;
    keeplooping = 0;
    return accepted != 0;
}

void tvirtualform::endmodal(int result) {
    if (dying) return;
    // A second ending of the same run (Enter accepts, then the list picks) finds the window
    // hidden already: the activation it had still goes back to the owner.
    wasactive = active || wasactive;
    modalresult = result;
    accepted = foldsok(result);
    ownloop = 0;
    hide();
    endkeyinput();
}

void tvirtualform::closemodal(int result) {
    endmodal(result);
    plat::app::processmessages();
}

void tvirtualform::holdowner(bool flag) {
    if (ownerwindow == nullptr) return;
    if (!flag && wasactive && ownerwindow->handle() != nullptr) ownerwindow->handle()->activate();
    ownerwindow->keeplooping = flag;
}

void tvirtualform::bringmodalforward() {
    if (!active) return;
    tvirtualform* top = modalstack::topmost();
    // A standard run inside the top run's loop has the input: that run's window stays behind.
    if (standardmodal != nullptr && top == standardabove) top = standardmodal;
    if (top == nullptr || top == this || top->active || top->stayontop || !softclose) return;
    if (tickms() - top->activationtime < 500 * ms) return;
    if (top->handle() != nullptr) top->handle()->activate();
}

void tvirtualform::waitforactivation() {
    for (int wait = 0; wait < activationwaits && !active && isvisible() && handle() != nullptr && !dying; ++wait)
        plat::win::waitevents(10);
}

bool tvirtualform::inputblocked() const {
    if (standardmodal == nullptr || standardmodal == this) return false;
    // An own loop that the modal form started (its drop-down list, its menu) takes the input.
    for (const tvirtualform* f = this; f != nullptr && f->ownloop; f = f->ownerwindow)
        if (f->ownerwindow == standardmodal) return false;
    return true;
}

} // namespace tolvex
