/*
 * Keeps one process-wide atomic count of started sessions, which stop leaves alone at zero or
 * below, and fetches the session service.
 */
#include "net/session/netsession.h"

#include "core/services/getters.h"

#include <atomic>

namespace tolvex {

namespace {
std::atomic<int> sessions{0};
}

bool tnetsession::start() {
    ++sessions;
    return true;
}

void tnetsession::stop() {
    if (sessions.load() <= 0) return;
    --sessions;
}

int tnetsession::active() {
    return sessions.load();
}

tnetsession* getnetsession() {
    return getservice<tnetsession>(&netsessionslot);
}

} // namespace tolvex
