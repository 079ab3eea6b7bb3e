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

// The nine heap rows of the realtime report, in bytes, and an error code (0 when read).
struct heapfigures {
    int64_t addressspace = 0; // the process's virtual size (VmSize)
    int64_t committed = 0;    // what the allocator holds from the system
    int64_t uncommitted = 0;  // address space beyond it
    int64_t allocated = 0;    // handed out
    int64_t free = 0;         // held but not handed out
    int64_t freesmall = 0;    // of that, in the small-block bins
    int64_t freebig = 0;      // the rest of it
    int64_t unused = 0;       // releasable at the top of the heap
    int64_t overhead = 0;     // held but neither handed out nor free; never below 0
    int32_t errorcode = 0;
};
// From mallinfo2 and /proc/self/status.
heapfigures heap();
// The process's VmSize in bytes; 0 when it cannot be read.
int64_t virtualsize();

// Milliseconds since the machine started (CLOCK_BOOTTIME).
int64_t systemuptimems();

} // namespace plat::sys
