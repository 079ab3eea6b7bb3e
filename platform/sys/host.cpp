/*
 * Reads facts about the user, the machine, its network interfaces and the process's memory from
 * the C library and /proc, keeping nothing between calls. Failed reads answer an empty string, an
 * empty list or 0 instead of raising an error. The heap figures combine the allocator's own counts
 * with the process size from virtualsize.
 */
#include "platform/sys/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <ifaddrs.h>
#include <malloc.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace plat::sys {

std::string username() {
    struct passwd pw {
    }, *res = nullptr;
    char buf[4096];
    // The effective user decides, and the environment is asked only when the user database has no
    // name.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_name) return res->pw_name;
    const char* u = std::getenv("USER");
    return u ? u : "";
}

std::string kernelrelease() {
    struct utsname names {};
    if (uname(&names) != 0) return "";
    return names.release;
}

std::string hostname() {
    // The zeroed last byte is never offered to gethostname, so the name is terminated even if it
    // fills the rest.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "";
    return buf;
}

namespace {
// The address bytes as they lie in memory: first octet in the low byte on this machine.
uint32_t lowfirst(const sockaddr* sa) {
    // A missing address, as an interface may have for its netmask, gives 0.
    if (!sa || sa->sa_family != AF_INET) return 0;
    const unsigned char* b =
        reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
} // namespace

std::vector<netinterface> interfaces() {
    std::vector<netinterface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // Entries come per address, not per interface: one with two IPv4 addresses is listed
        // twice, and one without an address has a null pointer here.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        netinterface n;
        n.name = i->ifa_name ? i->ifa_name : "";
        n.address = lowfirst(i->ifa_addr);
        n.netmask = lowfirst(i->ifa_netmask);
        n.up = i->ifa_flags & IFF_UP;
        n.running = i->ifa_flags & IFF_RUNNING;
        n.loopback = i->ifa_flags & IFF_LOOPBACK;
        n.broadcast = i->ifa_flags & IFF_BROADCAST;
        n.pointtopoint = i->ifa_flags & IFF_POINTOPOINT;
        out.push_back(n);
    }
    freeifaddrs(list);
    return out;
}

int64_t virtualsize() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    long long kb = 0;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "VmSize: %lld kB", &kb) == 1) break;
    std::fclose(f);
    return kb > 0 ? int64_t(kb) * 1024 : 0;
}

heapfigures heap() {
    const struct mallinfo2 mi = mallinfo2();
    heapfigures h;
    // Blocks mapped on their own (hblkhd) lie outside the arena and are in use as a whole, so they
    // count both as committed and as allocated.
    h.committed = int64_t(mi.arena + mi.hblkhd);
    // The larger value keeps uncommitted from going below 0, also when virtualsize fails and
    // answers 0.
    h.addressspace = std::max(virtualsize(), h.committed);
    h.uncommitted = h.addressspace - h.committed;
    h.allocated = int64_t(mi.uordblks + mi.hblkhd);
    h.free = int64_t(mi.fordblks);
    h.freesmall = int64_t(mi.fsmblks);
    h.freebig = std::max<int64_t>(h.free - h.freesmall, 0);
    h.unused = int64_t(mi.keepcost);
    // With arena 1000, hblkhd 500, uordblks 700 and fordblks 300, committed is 1500, allocated
    // 1200, free 300 and overhead 0.
    h.overhead = std::max<int64_t>(h.committed - h.allocated - h.free, 0);
    return h;
}

int64_t systemuptimems() {
    struct timespec ts {};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
    // 12 s and 345678901 ns give 12345.
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace plat::sys
