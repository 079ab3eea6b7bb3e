#include "platform/sys/host.h"

#include <cstdlib>
#include <ctime>

#include <cerrno>
#include <mutex>

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <malloc.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat::sys {

std::string username() {
    struct passwd pw {
    }, *res = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_name) return res->pw_name;
    const char* u = std::getenv("USER");
    return u ? u : "";
}

std::string hostname() {
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "";
    return buf;
}

namespace {
// The address bytes as they lie in memory: first octet in the low byte on this machine.
uint32_t lowfirst(const sockaddr* sa) {
    if (!sa || sa->sa_family != AF_INET) return 0;
    const unsigned char* b =
        reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
} // namespace

namespace {

// False when the system gave no list (out stays empty).
bool readinterfaces(std::vector<netinterface>& out) {
    out.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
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
    return true;
}

// The last list read and a netlink socket that hears of every change to links and IPv4
// addresses after it: while the socket has nothing to say, the list still holds. (The program
// asks every five seconds; a fresh list costs a dozen system calls and two kernel dumps.)
struct interfacecache {
    std::mutex lock;
    int changes = -1;
    bool valid = false;
    std::vector<netinterface> list;

    interfacecache() {
        changes = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (changes < 0) return;
        sockaddr_nl sa{};
        sa.nl_family = AF_NETLINK;
        sa.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
        if (bind(changes, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            close(changes);
            changes = -1;
        }
    }

    // Reads every waiting notice; true when there was one, or when the socket lost some.
    bool changed() {
        bool any = false;
        char buf[8192];
        for (;;) {
            const ssize_t n = recv(changes, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                any = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return any;
            return true; // ENOBUFS: notices were dropped
        }
    }

    std::vector<netinterface> get() {
        std::lock_guard<std::mutex> g(lock);
        if (changes < 0) {
            std::vector<netinterface> fresh;
            readinterfaces(fresh);
            return fresh;
        }
        // A failed read is tried again next time.
        if (changed() || !valid) valid = readinterfaces(list);
        return list;
    }
};

} // namespace

std::vector<netinterface> interfaces() {
    static interfacecache* cache = new interfacecache; // lives to the end: other threads may ask
    return cache->get();
}

heapfigures heap() {
    struct mallinfo2 mi = mallinfo2();
    heapfigures h;
    h.total = int64_t(mi.arena + mi.hblkhd);
    h.inuse = int64_t(mi.uordblks + mi.hblkhd);
    h.free = int64_t(mi.fordblks);
    return h;
}

int64_t systemuptimems() {
    struct timespec ts {};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace plat::sys
