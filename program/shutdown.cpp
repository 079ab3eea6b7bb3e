// The framework's shutdown frees what the subsystems made, so it lives where they are put
// together; core/startup/shutdown.h declares it for every layer.
#include "core/startup/shutdown.h"

#include "core/diag/swallowed.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/services/registry.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "platform/app/app.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

void frameworkshutdown() {
    try {
        if (programstate >= 3) return;
        programstate = 3;
        // The getter may make the controller just for this; the registry passes free it again.
        if (auto* pg = dynamic_cast<tpg*>(pgslot)) pg->settrayicon(0);
        freemainpages();
        freeownedform();
        freeregisteredobjects();
        freefontmaps();
        unregistervirtualformclass();
        countobjectkind(okthread, countdown); // the main thread
        plat::app::terminate();               // the event loop ends: the program leaves its run
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
