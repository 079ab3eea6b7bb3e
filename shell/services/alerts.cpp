// The alert flasher: while alerts are pending, the front form is shaken once a second.
#include "core/diag/swallowed.h"
#include "core/general/windowhelpers.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

// Ties the flasher to two services: a storage listener keeps two settings flags current, and a
// repeating timer drives tick, which works off pendingalerts. The constructor registers both and
// the destructor takes both back, so neither service calls into a destroyed object.
talerts::talerts() {
    try {
        readsettings(nullptr);
        if (tvirtualstorage* storage = getstorage())
            listenerindex = storage->addlistener(notifyof<&talerts::readsettings>(this));
        if (tmt* timers = gettimers()) timerslot = timers->addtimer(true, notifyof<&talerts::tick>(this), 1000 * msfixed);
    } catch (...) {
        swallowed();
    }
}

talerts::~talerts() {
    try {
        // Never made here: the services may be gone already at the shutdown.
        if (auto* storage = dynamic_cast<tvirtualstorage*>(storageslot); storage != nullptr && listenerindex >= 0)
            storage->removelistener(listenerindex);
        // A timer slot of 0 counts as none, whereas listener index 0 is a real entry.
        if (auto* timers = dynamic_cast<tmt*>(timersslot); timers != nullptr && timerslot != 0)
            timers->removetimer(timerslot);
    } catch (...) {
        swallowed();
    }
}

void talerts::readsettings(tobjectex*) {
    try {
        tvirtualstorage* storage = getstorage();
        // An unchanged counter means the flags are still current, so repeated notices cost no
        // further reads.
        if (storage == nullptr || storage->changecounter == changecountseen) return;
        changecountseen = storage->changecounter;
        flag108 = storage->getbool(108) ? 1 : 0;
        flag107 = storage->getbool(107) ? 1 : 0;
    } catch (...) {
        swallowed();
    }
}

void talerts::tick(tobjectex*) {
    try {
        if (pendingalerts <= 0) return;
        auto* front = dynamic_cast<tvirtualform*>(mainform());
        // A missing or hidden form leaves the count alone, so the alert waits for a later tick.
        if (front == nullptr || !front->isvisible()) return;
        shakecontrol(front->placeable());
        // Each shake uses up one alert: 3 pending give three shakes over three ticks.
        --pendingalerts;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
