#include "clock/clockstartup.h"

#include "core/diag/swallowed.h"
#include "core/startup/programvalues.h"
#include "core/startup/units.h"
#include "shell/runswitch.h"

namespace tolvex {

namespace {

unitcounter clockunit;

} // namespace

void clockstartup() {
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
