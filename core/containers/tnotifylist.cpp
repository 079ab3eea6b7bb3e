#include "core/containers/tnotifylist.h"

#include "core/diag/swallowed.h"
#include "core/timers/tickclock.h"
#include "platform/app/app.h"

namespace tolvex {

tnotifylist::tnotifylist() : lastpump_(tickms()) {}

int tnotifylist::add(const tnotifyevent& event) {
    try {
        const int index = events_.count();
        events_.setitem(index, event);
        return events_.count() == index + 1 ? index : -1;
    } catch (...) {
        swallowed();
        return -1;
    }
}

void tnotifylist::remove(int& index) {
    if (index >= 0 && index < events_.count()) events_.setitem(index, tnotifyevent{});
    index = -1;
}

void tnotifylist::notifypaced(int64_t interval) {
    // The count is read each round: a handler may add events while messages are pumped.
    for (int i = 0; i < events_.count(); ++i) {
        const tnotifyevent event = events_.item(i);
        if (!event.assigned()) continue;
        try {
            event(this);
        } catch (...) {
            swallowed();
            return; // a failing event ends this pass
        }
        if (interval < 0) continue;
        if (interval == 0 || tickms() - lastpump_ >= interval) {
            plat::app::processmessages();
            lastpump_ = tickms();
        }
    }
}

} // namespace tolvex
