#include "net/session/netsession.h"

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

} // namespace tolvex
