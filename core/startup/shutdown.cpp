#include "core/startup/shutdown.h"

#include "core/services/counters.h"
#include "core/services/registry.h"
#include "core/startup/programvalues.h"
#include "platform/app/app.h"

#include <cstdlib>

namespace tolvex {

namespace {

bool closingmodal = false;

} // namespace

void frameworkshutdown() {
    try {
        if (programstate >= 3) return;
        programstate = 3;
        freeregisteredobjects();
        countobjectkind(okthread, countdown); // the main thread
        plat::app::terminate();               // the event loop ends: the program leaves its run
    } catch (...) {
    }
}

void fatalstop() {
    frameworkshutdown();
    std::exit(0);
}

bool setclosingmodalmode() {
    closingmodal = true;
    softclose = false;
    return closingmodal;
}

} // namespace tolvex
