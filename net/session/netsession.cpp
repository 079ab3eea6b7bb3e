#include "net/session/netsession.h"

#include <atomic>

#include "core/services/counters.h"

namespace tolvex {

namespace {
std::atomic<int> sessions{0};
}

bool tnetsession::start() {
    ++sessions;
    countobjectkind(oknetwork, countup);
    return true;
}

void tnetsession::stop() {
    if (sessions.load() <= 0) return;
    --sessions;
    countobjectkind(oknetwork, countdown);
}

int tnetsession::active() {
    return sessions.load();
}

} // namespace tolvex
