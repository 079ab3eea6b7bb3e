// Facts about the machine and the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::sys {

std::string username();      // the login name; "" when unknown
std::string hostname();      // the machine's name as it calls itself (no name lookup)
std::string kernelrelease(); // as uname -r gives it; "" when unknown

struct netinterface {
    std::string name;
    // IPv4 values with the first octet in the low byte (192.168.1.20 is 0x1401A8C0).
    uint32_t address = 0;
    uint32_t netmask = 0;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool broadcast = false;
    bool pointtopoint = false;
};
// The interfaces with an IPv4 address (getifaddrs), in the order the system lists them.
std::vector<netinterface> interfaces();

struct heapfigures {
    int64_t total = 0; // bytes the allocator holds from the system
    int64_t inuse = 0; // bytes handed out
    int64_t free = 0;  // held but not handed out
};
heapfigures heap();

// Milliseconds since the machine started (CLOCK_BOOTTIME).
int64_t systemuptimems();

} // namespace plat::sys
