/*
 * Looks up a TCP service's port through the reentrant getservbyname_r, with stack buffers, so that
 * concurrent calls share no result.
 */
#include "platform/sys/services.h"

#include <netdb.h>
#include <netinet/in.h>

#include <array>

namespace plat::sys {

int tcpserviceport(const std::string& name) {
    if (name.empty() || name.size() > 64) return 0;
    servent entry{};
    servent* found = nullptr;
    std::array<char, 4096> buffer{};
    if (getservbyname_r(name.c_str(), "tcp", &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return 0;
    // s_port is in network byte order.
    return ntohs(static_cast<uint16_t>(found->s_port));
}

} // namespace plat::sys
