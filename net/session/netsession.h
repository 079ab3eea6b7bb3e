// The process's network session: callers start it before their first socket and stop it
// after their last. Sockets need no set-up here, so it only counts the open sessions.
#pragma once

namespace tolvex {

class tnetsession {
public:
    static bool start();
    static void stop();
    static int active();
};

} // namespace tolvex
