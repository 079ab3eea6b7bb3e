#include "clock/clockstartup.h"

#include "core/general/textcodecs.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/startup/startup.h"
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
    if (!clockunit.enter()) return;
    frameworkstartup();
    try {
        componentlist +=
            captiontext("clock") + "\t" + "3.00.11122 / 01FEB2012 - " + captiontext("clock management") + "\r\n";
    } catch (...) {
    }
}

void clockunitfin() {
    if (!clockunit.leave()) return;
    frameworkshutdown();
}

} // namespace tolvex
