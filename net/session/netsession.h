// The process's network session, a service of its own (getnetsession). Callers start the
// session before their first socket and stop it after their last; sockets need no set-up
// here, so it only counts the open sessions.
#pragma once

#include "core/services/rootobject.h"
#include "net/http/httpmessage.h"

#include <string>

namespace tolvex {

class tnetsession : public trootobject, public thttpmessage {
public:
    static bool start();
    static void stop();
    static int active();
    // The same count under the HTTP routines' names; true as sockets need no start.
    static bool startup() { return start(); }
    static void release() { stop(); }

    // The boundary of a multipart/form-data request from its header text; false and an
    // empty boundary when the content type is another one.
    static bool formboundary(const std::string& header, std::string& boundary);
};

} // namespace tolvex
