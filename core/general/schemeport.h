// The port that belongs to an address scheme.
#pragma once

#include <string>

namespace tolvex {

// "http" (any case) gives the default port (80 when it is 0 or less), "https" 443, another
// name the system's TCP service entry of that name, else the fallback port.
int schemeport(int fallback, int defaultport, const std::string& scheme);

} // namespace tolvex
