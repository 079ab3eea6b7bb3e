/*
 * Keeps one service object and offers timing and beep helpers around it. elapsed100ms measures
 * from the object's stamp, so its callers share a single interval and one true answer restarts it
 * for the others. Beeps go through one replaceable handler that starts as the display bell.
 */
#include "core/general/general.h"

#include "core/diag/swallowed.h"
#include "core/general/freeobj.h"
#include "core/services/getters.h"
#include "core/timers/tickclock.h"
#include "platform/app/app.h"
#include "platform/sys/time.h"
#include "platform/win/win.h"

#include <algorithm>

namespace tolvex {

namespace {

// Without the sound layer the display bell rings once for the whole series.
void bellonce(int, int, int) {
    plat::win::beep();
}

std::function<void(int, int, int)>& beephandler() {
    static std::function<void(int, int, int)> handler = bellonce;
    return handler;
}

void sleepwithmessages(int ms) {
    if (ms <= 0) return;
    // ms is widened before the multiplication, so a long wait cannot overflow int.
    const int64_t until = tickms() + static_cast<int64_t>(ms) * msfixed;
    while (tickms() < until) {
        // Message handlers run inside this call, so a slow one can stretch the wait.
        plat::app::processmessages();
        plat::sys::sleepms(1);
    }
}

} // namespace

tgeneral::~tgeneral() {
    freeobj(errortexts);
}

void tgeneral::create() {
    // Starting the stamp now makes the first report wait its 100 ms too.
    progressstamp = tickms();
}

tgeneral* getgeneral() {
    return getservice<tgeneral>(&generalslot);
}

bool elapsed100ms() {
    tgeneral* general = getgeneral();
    if (general == nullptr) return false;
    const int64_t now = tickms();
    if (now - general->progressstamp < 100 * msfixed) return false;
    general->progressstamp = now;
    return true;
}

void pumpwait(int ms) {
    try {
        sleepwithmessages(ms);
    } catch (...) {
        swallowed();
    }
}

void beeprepeat(int series, int pausems, int beeps) {
    try {
        pausems = std::clamp(pausems, 5, 2000);
        beeps = std::clamp(beeps, 5, 500);
        // A series of zero or less stays silent.
        if (series > 0 && beephandler()) beephandler()(series, pausems, beeps);
    } catch (...) {
        swallowed();
    }
}

void setbeephandler(std::function<void(int series, int pausems, int beeps)> handler) {
    beephandler() = handler ? std::move(handler) : bellonce;
}

} // namespace tolvex
