/*
 * Keeps the count of shutdown holds and the one-way closing-modal flag, and ends the process
 * through frameworkshutdown after a fatal message.
 */
#include "core/startup/shutdown.h"

#include "core/startup/programvalues.h"

#include <cstdlib>

namespace tolvex {

namespace {

bool closingmodal = false;

} // namespace

namespace {
// A count rather than a flag, so nested holds keep shutdownheld true until the last one is
// destroyed.
int shutdownholds = 0;
} // namespace

tshutdownhold::tshutdownhold() {
    ++shutdownholds;
}

tshutdownhold::~tshutdownhold() {
    --shutdownholds;
}

bool shutdownheld() {
    return shutdownholds > 0;
}

void fatalstop() {
    frameworkshutdown();
    std::exit(1); // whoever started the program learns that it failed
}

bool setclosingmodalmode() {
    closingmodal = true;
    softclose = false;
    return closingmodal;
}

bool closingmodalmode() {
    return closingmodal;
}

} // namespace tolvex
