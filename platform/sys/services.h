// The system's table of network services.
#pragma once

#include <string>

namespace plat::sys {

// The TCP port of the named service entry; 0 when the system has none.
int tcpserviceport(const std::string& name);

} // namespace plat::sys
