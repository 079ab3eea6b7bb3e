/*
 * Answers the two web schemes by itself and asks the system's service table for other names, so a
 * local table entry cannot move those two.
 */
#include "core/general/schemeport.h"

#include "core/general/textroutines.h"
#include "platform/sys/services.h"

namespace tolvex {

int schemeport(int fallback, int defaultport, const std::string& scheme) {
    const std::string name = lowercase(scheme);
    if (name == "http") return defaultport > 0 ? defaultport : 80;
    if (name == "https") return 443;
    const int port = plat::sys::tcpserviceport(name);
    return port > 0 ? port : fallback;
}

} // namespace tolvex
