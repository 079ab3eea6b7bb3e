/*
 * Fills the shared column captions and adds a component line at the unit's start, then empties the
 * captions at its end, both gated by one counter.
 */
#include "net/services/netunit.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/startup/programvalues.h"
#include "core/startup/units.h"

namespace tolvex {

std::array<std::string, 15> networkcolumns;

namespace {

unitcounter networkunit;

} // namespace

void networkunitinit() {
    if (!enterunit(networkunit)) return;
    try {
        // The order gives the indexes in networkcolumns, and the loop reads as many words as that
        // array has entries.
        static const char* const words[] = {"date",   "default",  "type",    "sent",   "recv",
                                            "idle",   "resource", "url",     "des",    "state",
                                            "banned", "allowed",  "url/min", "url/hr", "url/day"};
        for (size_t i = 0; i < networkcolumns.size(); ++i)
            networkcolumns[i] = captiontext(words[i]);
        componentlist += componentline("Network", "3.00.54951 / 01FEB2012", "network management");
    } catch (...) {
        swallowed();
    }
}

void networkunitfin() {
    if (leaveunit(networkunit)) networkcolumns.fill({});
}

} // namespace tolvex
