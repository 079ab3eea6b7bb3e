/*
 * Gathers one snapshot of the framework's counters from the getters, the timer service, a few
 * globals and frameworkcounters, which is defined here. The values are copied one after another,
 * so they may stem from slightly different moments.
 */
#include "core/diag/frameworkstatistics.h"

#include "core/diag/swallowed.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/task.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"

namespace tolvex {

tframeworkcounters frameworkcounters;

tframeworkstatistics frameworkstatistics() {
    tframeworkstatistics s;
    try {
        for (int i = 0; i < objectkindcount; ++i)
            s.objectkinds[static_cast<size_t>(i)] = {objectkindname(i), objectkindvalue(i)};
        // Whole-number division drops the fraction: a memoryvalue of 25000 is stored as 2.
        for (int i = 0; i < memorykindcount; ++i)
            s.memory[static_cast<size_t>(i)] = {memoryname(i), memoryvalue(i) / 10000};
        if (auto* timers = dynamic_cast<tmt*>(timersslot)) {
            s.busysample = timers->lastbusysample();
            s.busypercentage = timers->busypercentage();
            s.timerminutes = timers->minutes();
        }
        s.boottime = tickms(); // the tick counts from the computer's start
        s.workerthreads = livetasks.load();
        s.timercount = timercount;
        s.timerdue = timerdue;
        s.counters = frameworkcounters;
        s.componentlist = componentlist;
    } catch (...) {
        // What was filled before the failure is kept; the later fields stay at their defaults.
        swallowed();
    }
    return s;
}

} // namespace tolvex
