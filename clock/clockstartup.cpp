#include "clock/clockstartup.h"

#include "core/diag/swallowed.h"
#include "core/startup/programvalues.h"
#include "core/startup/units.h"
#include "platform/sound/midiout.h"
#include "shell/runswitch.h"

namespace tolvex {

namespace {

unitcounter clockunit;

} // namespace

void clockstartup() {
    // The sound output is chosen now, so a machine without one says so once at start.
    plat::sound::currentdevice();
    runswitch();
}

void clockunitinit() {
    if (!enterunit(clockunit)) return;
    try {
        componentlist += componentline("clock", "3.00.11122 / 01FEB2012", "clock management");
    } catch (...) {
        swallowed();
    }
}

void clockunitfin() {
    leaveunit(clockunit);
}

} // namespace tolvex
