#include "platform/net/sockets.h"

#include "platform/app/app.h"
#include "platform/sys/swallowed.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace plat::net {

namespace {

thread_local int lasterr = 0;
enum : int { guardunread = -1, guardopen = 0, guardloopback = 1, guardnetns = 2 };
std::atomic<int> guard{guardunread};
std::atomic<uint32_t> netnsprefix{0}; // the allowed /24 under guardnetns, first octet low
int guardmode();
std::atomic<int64_t> refused{0};
std::atomic<int64_t> sends{0};
std::atomic<int64_t> lookups{0};

// One watched socket. The generation tags every epoll registration, so a descriptor closed
// and reused within one dispatch round never receives the old socket's readiness.
struct watch {
    uint32_t generation = 0; // 0: not watched
    uint32_t events = 0;
    std::shared_ptr<notice> handler;
    bool stream = true;
    bool listening = false;
    bool readarmed = true;
    bool writearmed = true;
    bool acceptarmed = true;
    bool connecting = false;
    bool closeposted = false;
    bool eof = false;
    bool broken = false; // reset or failed: nothing can be written either (a plain end of input still takes a reply)
    bool paused = false;
    bool closequeued = false;
    bool unconnected = false; // a stream socket before its connect or listen: nothing to report
    bool lingering = false;   // closed by its owner; drained until the peer closes
    bool heard = false;       // lingering: input came in since the last look
    bool inputended = false;  // the peer sends nothing more
    uint64_t emptiedin = 0;   // the readiness round whose read took all that was waiting (0: none)
    uint32_t interest = 0;    // what epoll watches now (0: not in the set)
    uint32_t wanted = 0;      // what it should watch; less than interest until a readiness shows the difference
};

std::vector<watch> table;
uint32_t generations = 0;
int epollfd = -1;
uint64_t rounds = 1;  // readiness batches taken from epoll
bool inbatch = false; // handling one now

watch* find(int socket) {
    if (socket < 0 || socket >= int(table.size()) || table[size_t(socket)].generation == 0) return nullptr;
    return &table[size_t(socket)];
}

uint64_t tag(int socket, uint32_t generation) {
    return (uint64_t(generation) << 32) | uint32_t(socket);
}

void deliver(int socket, uint32_t generation, uint32_t word) {
    watch* w = find(socket);
    if (w == nullptr || w->generation != generation || !w->handler) return;
    std::shared_ptr<notice> handler = w->handler;
    (*handler)(socket, word);
}

// A notice that does not come from readiness (a refused connect, a close seen by a receive)
// goes out on the next round of the loop, never from inside the call that caused it.
void postnotice(int socket, uint32_t word) {
    watch* w = find(socket);
    if (w == nullptr) return;
    const uint32_t generation = w->generation;
    plat::app::post([socket, generation, word] { deliver(socket, generation, word); });
}

void dispatch(const plat::app::readiness* ready, int count);

constexpr int maxlingerers = 256;
// A lingering socket closes after this long without input; a peer still sending (a slow one,
// or one on a loaded machine) keeps it open for at most lingerrounds such periods.
constexpr uint32_t lingerms = 2000;
constexpr int lingerrounds = 15;
int lingerers = 0;

// Reads and drops what is waiting (bounded); true at the end of the stream or on an error.
bool discard(int socket, bool* heard = nullptr) {
    char scrap[16384];
    for (int i = 0; i < 64; ++i) {
        const ssize_t k = ::recv(socket, scrap, sizeof scrap, MSG_DONTWAIT);
        if (k == 0) return true;
        if (k < 0) return !(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        if (heard != nullptr) *heard = true;
    }
    return false;
}

void endlinger(int socket) {
    watch* w = find(socket);
    if (w == nullptr || !w->lingering) return;
    epoll_ctl(epollfd, EPOLL_CTL_DEL, socket, nullptr);
    *w = watch{};
    --lingerers;
    ::close(socket);
}

// Ends a lingering socket once a period passes without input, or after the last period.
void lingerlater(int socket, uint32_t generation, int round) {
    plat::app::settimer(lingerms, false, [socket, generation, round] {
        watch* x = find(socket);
        if (x == nullptr || x->generation != generation || !x->lingering) return;
        if (x->heard && round < lingerrounds) {
            x->heard = false;
            lingerlater(socket, generation, round + 1);
        } else {
            endlinger(socket);
        }
    });
}

// The sockets live in the event loop's own epoll set: it sleeps there, so a round with
// readiness costs one wait and no second look.
bool ensureepoll() {
    if (epollfd >= 0) return true;
    epollfd = plat::app::sharedepoll(dispatch);
    return epollfd >= 0;
}

// Makes epoll watch what is wanted.
void narrow(int socket, watch& w) {
    const uint32_t m = w.wanted;
    if (m == w.interest) return;
    epoll_event e{};
    e.events = m;
    e.data.u64 = tag(socket, w.generation);
    if (m == 0)
        epoll_ctl(epollfd, EPOLL_CTL_DEL, socket, nullptr);
    else if (w.interest == 0)
        epoll_ctl(epollfd, EPOLL_CTL_ADD, socket, &e);
    else
        epoll_ctl(epollfd, EPOLL_CTL_MOD, socket, &e);
    w.interest = m;
}

void update(int socket) {
    watch* w = find(socket);
    if (w == nullptr || w->lingering) return;
    uint32_t m = 0;
    if (w->unconnected) {
        // An unconnected stream socket reads as hung up; it has nothing to say yet.
    } else if (!w->eof) {
        if (w->listening) {
            if ((w->events & fdaccept) && w->acceptarmed && !w->paused) m |= EPOLLIN;
        } else if ((w->events & fdread) && w->readarmed) {
            m |= EPOLLIN | EPOLLRDHUP;
        } else if ((w->events & fdclose) && !(w->events & fdread) && !w->closeposted && w->stream) {
            m |= EPOLLRDHUP;
        }
    }
    if (w->connecting || ((w->events & fdwrite) && w->writearmed && !w->broken && !w->listening && !w->unconnected))
        m |= EPOLLOUT;
    if (w->eof && (w->events & fdclose) && !w->closeposted && !w->closequeued) {
        w->closequeued = true;
        const uint32_t generation = w->generation;
        plat::app::post([socket, generation] {
            watch* x = find(socket);
            if (x == nullptr || x->generation != generation || x->closeposted) return;
            x->closeposted = true;
            deliver(socket, generation, eventword(fdclose, 0));
        });
    }
    w->wanted = m;
    // A notice disarms and the handler's own receive or accept rearms, usually at once: so
    // watching less waits until a readiness comes that is no longer wanted (handle()).
    if ((m & ~w->interest) != 0) narrow(socket, *w);
}

int pendingbytes(int socket) {
    int n = 0;
    if (ioctl(socket, FIONREAD, &n) != 0) return 0;
    return n;
}

void handle(int socket, uint32_t generation, uint32_t ready) {
    watch* w = find(socket);
    if (w == nullptr || w->generation != generation) return;
    if (w->lingering) {
        if (discard(socket, &w->heard) || (ready & (EPOLLHUP | EPOLLERR))) endlinger(socket);
        return;
    }
    // Only what an exact watch would report (epoll adds errors and hang-ups to any watch).
    const uint32_t exact = w->wanted == 0 ? 0 : ready & (w->wanted | EPOLLERR | EPOLLHUP);
    if (exact != ready) narrow(socket, *w);
    if (exact == 0) return;
    ready = exact;
    uint32_t out[3];
    int count = 0;
    const bool failed = (ready & (EPOLLERR | EPOLLHUP)) != 0;
    if (w->connecting) {
        if (ready & (EPOLLOUT | EPOLLERR | EPOLLHUP)) {
            w->connecting = false;
            const int error = socketerror(socket);
            out[count++] = eventword(fdconnect, error != 0 ? error : (failed ? ECONNREFUSED : 0));
            if (error != 0 || failed) {
                // A failed connect ends there: no close notice follows it.
                w->closeposted = true;
                w->eof = w->broken = true;
            } else if ((w->events & fdwrite) && w->writearmed) {
                w->writearmed = false;
                out[count++] = eventword(fdwrite, 0);
            }
        }
    } else if (w->listening) {
        if ((ready & (EPOLLIN | EPOLLERR | EPOLLHUP)) && w->acceptarmed) {
            if (ready & EPOLLERR) socketerror(socket);
            w->acceptarmed = false;
            out[count++] = eventword(fdaccept, 0);
        }
    } else {
        if (ready & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP)) {
            // Readable with no end in sight holds input: only an end needs the count.
            const bool endseen = (ready & (EPOLLRDHUP | EPOLLERR | EPOLLHUP)) != 0;
            const int pending = endseen || !(ready & EPOLLIN) ? pendingbytes(socket) : 1;
            const bool ended = endseen || (w->stream && pending == 0);
            if (pending > 0 || !w->stream || !ended) {
                if (!w->stream && (ready & EPOLLERR)) socketerror(socket);
                if ((w->events & fdread) && w->readarmed) {
                    w->readarmed = false;
                    out[count++] = eventword(fdread, 0);
                }
            } else {
                // End of stream or reset with nothing left to read: one close notice.
                const int error = socketerror(socket);
                w->eof = true;
                w->broken = error != 0 || (ready & (EPOLLERR | EPOLLHUP)) != 0;
                if ((w->events & fdclose) && !w->closeposted) {
                    w->closeposted = true;
                    out[count++] = eventword(fdclose, error);
                }
            }
        }
        if ((ready & EPOLLOUT) && (w->events & fdwrite) && w->writearmed && !w->broken) {
            w->writearmed = false;
            out[count++] = eventword(fdwrite, 0);
        }
    }
    update(socket);
    for (int i = 0; i < count; ++i)
        deliver(socket, generation, out[i]);
}

// One batch per round, as the loop takes it (at most 64 in all), keeps the loop fair to the
// other descriptors and timers. Tags hold the generation above the socket, never 0.
void dispatch(const plat::app::readiness* ready, int count) {
    ++rounds;
    inbatch = true;
    for (int i = 0; i < count; ++i) {
        const int socket = int(uint32_t(ready[i].tag));
        const uint32_t generation = uint32_t(ready[i].tag >> 32);
        handle(socket, generation, ready[i].events);
    }
    inbatch = false;
}

bool setnonblocking(int socket) {
    const int flags = fcntl(socket, F_GETFL, 0);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool refuse(uint32_t address) {
    const int mode = guardmode();
    if (mode == guardopen || isloopback(address)) return false;
    if (mode == guardnetns && (address & 0x00FFFFFF) == netnsprefix.load()) return false;
    ++refused;
    return true;
}

// "netns:a.b.c.0/24" naming a private /24 network.
bool parsenetns(const std::string& value, uint32_t& prefix) {
    const std::string head = "netns:";
    if (value.compare(0, head.size(), head) != 0 || value.size() < head.size() + 4) return false;
    std::string net = value.substr(head.size());
    if (net.size() < 4 || net.compare(net.size() - 3, 3, "/24") != 0) return false;
    net.resize(net.size() - 3);
    in_addr a{};
    if (inet_pton(AF_INET, net.c_str(), &a) != 1) return false;
    const uint32_t address = a.s_addr;
    const uint32_t first = address & 0xFF, second = (address >> 8) & 0xFF;
    const bool privatenet = first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
    if (!privatenet || (address >> 24) != 0) return false;
    prefix = address & 0x00FFFFFF;
    return true;
}

// Another network namespace than the first process's: a private network a test made.
bool innetworknamespace() {
    struct stat own{}, first{};
    if (::stat("/proc/self/ns/net", &own) != 0) return false;
    if (::stat("/proc/1/ns/net", &first) == 0) return own.st_ino != first.st_ino || own.st_dev != first.st_dev;
    // Where process 1 is hidden, the kernel's first namespace, whose number is fixed, stands in.
    constexpr ino_t initialnamespace = 0xEFFFFFF9;
    return own.st_ino != initialnamespace;
}

int guardmode() {
    int g = guard.load();
    if (g != guardunread) return g;
    const char* value = std::getenv("TOLVEX_NET");
    if (value != nullptr && std::strcmp(value, "loopback") == 0) {
        g = guardloopback;
    } else if (value != nullptr && std::strncmp(value, "netns:", 6) == 0) {
        uint32_t prefix = 0;
        // Anything short of a proven private namespace on a private /24 keeps to loopback.
        g = parsenetns(value, prefix) && innetworknamespace() ? guardnetns : guardloopback;
        netnsprefix = prefix;
    } else {
        g = guardopen;
    }
    int expected = guardunread;
    guard.compare_exchange_strong(expected, g);
    return guard.load();
}

sockaddr_in makeaddress(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address; // already in network order: first octet in the low byte
    return a;
}

std::mutex resolverlock;
std::shared_ptr<resolver> current;

uint32_t defaultresolve(const std::string& name) {
    if (name.empty()) return 0;
    in_addr a{};
    if (inet_pton(AF_INET, name.c_str(), &a) == 1) return a.s_addr;
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "localhost") return htonl(INADDR_LOOPBACK);
    if (guardmode() != guardopen) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    ++lookups;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return 0;
    uint32_t address = 0;
    for (addrinfo* p = result; p != nullptr; p = p->ai_next)
        if (p->ai_family == AF_INET && p->ai_addr != nullptr) {
            address = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
            break;
        }
    freeaddrinfo(result);
    return address;
}

} // namespace

bool loopbackonly() {
    return guardmode() == guardloopback;
}

void setloopbackonly(bool on) {
    guard = on ? guardloopback : guardopen;
}

bool setnetnsguard(const std::string& value) {
    uint32_t prefix = 0;
    const bool ok = parsenetns(value, prefix) && innetworknamespace();
    netnsprefix = prefix;
    guard = ok ? guardnetns : guardloopback;
    return ok;
}

bool netnsguard() {
    return guardmode() == guardnetns;
}

int64_t refusals() {
    return refused.load();
}

int64_t systemsends() {
    return sends.load();
}

namespace {

// A fresh registration of the descriptor; selecting again replaces the old one, as does a
// reused descriptor.
watch& renew(int socket) {
    if (socket >= int(table.size())) table.resize(size_t(socket) + 64);
    watch& w = table[size_t(socket)];
    if (w.interest != 0) epoll_ctl(epollfd, EPOLL_CTL_DEL, socket, nullptr);
    w = watch{};
    if (++generations == 0) ++generations;
    w.generation = generations;
    return w;
}

void arm(int socket, uint32_t events, std::shared_ptr<notice> handler) {
    watch& w = table[size_t(socket)];
    w.events = events;
    w.handler = std::move(handler);
    // A new selection reports what is already true once more (as re-enabling does).
    w.readarmed = w.writearmed = w.acceptarmed = true;
    update(socket);
}

} // namespace

bool asyncselect(int socket, uint32_t events, notice handler) {
    if (socket < 0) return false;
    if (events == 0 || !handler) {
        // Stops the notices only; the socket stays as it is.
        if (watch* w = find(socket); w != nullptr && !w->lingering) {
            if (w->interest != 0) epoll_ctl(epollfd, EPOLL_CTL_DEL, socket, nullptr);
            *w = watch{};
        }
        return true;
    }
    if (!ensureepoll() || !setnonblocking(socket)) return false;
    watch& w = renew(socket);
    {
        int type = 0, listening = 0;
        socklen_t n = sizeof type;
        getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &n);
        n = sizeof listening;
        getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, &listening, &n);
        w.stream = type == SOCK_STREAM;
        w.listening = listening != 0;
        uint32_t address = 0;
        uint16_t port = 0;
        w.unconnected = w.stream && !w.listening && !peeraddress(socket, address, port);
    }
    arm(socket, events, std::make_shared<notice>(std::move(handler)));
    return true;
}

void inputended(int socket) {
    if (watch* w = find(socket); w != nullptr && !w->lingering) w->inputended = true;
}

bool isregistered(int socket) {
    return find(socket) != nullptr;
}

bool release(int socket) {
    watch* w = find(socket);
    if (w == nullptr) return false;
    const bool linger = w->stream && !w->listening && !w->connecting && !w->unconnected && !w->eof && !w->lingering;
    const bool watched = w->interest != 0, ended = w->inputended;
    // A read that found less than it asked for, within this same batch of readiness, saw
    // nothing else waiting: with the peer's input complete there is nothing to drop.
    const bool emptied = ended && inbatch && w->emptiedin == rounds;
    if (watched && !linger) epoll_ctl(epollfd, EPOLL_CTL_DEL, socket, nullptr);
    *w = watch{};
    if (!linger) return false;
    // Input left unread when a socket closes makes the system answer with a reset, which can
    // destroy a reply the peer has not read yet. So the write side ends here (the peer sees
    // the end of the reply), and what still comes in is read and dropped until the peer
    // closes or a short time has passed; only then does the descriptor close. A peer that
    // closed already, or that has sent all it will with nothing left waiting, needs no
    // wait (closing the descriptor ends its watch too).
    bool heard = false;
    if (emptied || discard(socket, &heard) || (ended && !heard)) return false;
    ::shutdown(socket, SHUT_WR);
    if (lingerers >= maxlingerers) {
        if (watched) epoll_ctl(epollfd, EPOLL_CTL_DEL, socket, nullptr);
        return false;
    }
    if (++generations == 0) ++generations;
    w->generation = generations;
    w->lingering = true;
    w->interest = w->wanted = EPOLLIN | EPOLLRDHUP;
    epoll_event e{};
    e.events = w->interest;
    // The new tag keeps the readiness of the socket's earlier life from reaching it.
    e.data.u64 = tag(socket, w->generation);
    if (epoll_ctl(epollfd, watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket, &e) != 0) {
        if (watched) epoll_ctl(epollfd, EPOLL_CTL_DEL, socket, nullptr);
        *w = watch{};
        return false;
    }
    ++lingerers;
    lingerlater(socket, w->generation, 1);
    return true;
}

namespace {

int connectto(int socket, bool refusing, const sockaddr* address, socklen_t length) {
    watch* w = find(socket);
    if (w != nullptr) w->unconnected = false;
    if (refusing) {
        if (w != nullptr) {
            w->closeposted = true;
            w->eof = w->broken = true;
            update(socket);
            postnotice(socket, eventword(fdconnect, EACCES));
            return 0;
        }
        return EACCES;
    }
    ++sends;
    if (::connect(socket, address, length) == 0) {
        if (w != nullptr) {
            w->connecting = true; // readiness confirms it with a connect notice
            update(socket);
        }
        return 0;
    }
    const int error = errno;
    if (error == EINPROGRESS || error == EAGAIN) {
        if (w != nullptr) {
            w->connecting = true;
            update(socket);
        }
        return 0;
    }
    return error;
}

} // namespace

int connect(int socket, uint32_t address, uint16_t port) {
    const sockaddr_in a = makeaddress(address, port);
    return connectto(socket, refuse(address), reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

bool textip6(const std::string& text, ip6& address) {
    in6_addr a{};
    if (text.find(':') == std::string::npos || inet_pton(AF_INET6, text.c_str(), &a) != 1) return false;
    std::memcpy(address.data(), &a, address.size());
    return true;
}

bool isloopback6(const ip6& address) {
    static constexpr uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    bool one = address[15] == 1;
    for (size_t i = 0; i < 15; ++i)
        one = one && address[i] == 0;
    return one || (std::memcmp(address.data(), mapped, sizeof mapped) == 0 && address[12] == 127);
}

int connect6(int socket, const ip6& address, uint16_t port) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    std::memcpy(&a.sin6_addr, address.data(), address.size());
    const bool refusing = loopbackonly() && !isloopback6(address);
    if (refusing) ++refused;
    return connectto(socket, refusing, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

namespace {

// A send that would block re-enables the write notice for when there is room again.
int sendfailed(int socket) {
    lasterr = errno;
    if (wouldblock(lasterr))
        if (watch* w = find(socket)) {
            w->writearmed = true;
            update(socket);
        }
    return -1;
}

} // namespace

int send(int socket, const void* data, int n) {
    if (n <= 0) return 0;
    const ssize_t k = ::send(socket, data, size_t(n), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k >= 0) return int(k);
    return sendfailed(socket);
}

int sendpair(int socket, const void* first, int firstn, const void* second, int n) {
    if (n <= 0) return 0;
    firstn = std::max(0, std::min(firstn, n));
    if (firstn == n) return send(socket, first, n);
    if (firstn == 0) return send(socket, second, n);
    iovec pieces[2] = {{const_cast<void*>(first), size_t(firstn)}, {const_cast<void*>(second), size_t(n - firstn)}};
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = 2;
    const ssize_t k = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k >= 0) return int(k);
    return sendfailed(socket);
}

int recv(int socket, void* buffer, int n) {
    if (watch* w = find(socket)) {
        w->readarmed = true;
    }
    const ssize_t k = n > 0 ? ::recv(socket, buffer, size_t(n), MSG_DONTWAIT) : 0;
    if (k < 0) lasterr = errno;
    if (watch* w = find(socket)) {
        if (k == 0 && n > 0 && w->stream) w->eof = true;
        w->emptiedin = inbatch && k > 0 && k < n ? rounds : 0;
        update(socket);
    }
    return k < 0 ? -1 : int(k);
}

int sendto(int socket, uint32_t address, uint16_t port, const void* data, int n) {
    if (refuse(address)) {
        lasterr = EACCES;
        return -1;
    }
    const sockaddr_in a = makeaddress(address, port);
    ++sends;
    const ssize_t k = ::sendto(socket, data, size_t(n < 0 ? 0 : n), MSG_NOSIGNAL | MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (k >= 0) return int(k);
    return sendfailed(socket);
}

int recvfrom(int socket, void* buffer, int n, uint32_t& address, uint16_t& port) {
    address = 0;
    port = 0;
    if (watch* w = find(socket)) w->readarmed = true;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const ssize_t k =
        ::recvfrom(socket, buffer, size_t(n < 0 ? 0 : n), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &length);
    if (k < 0) {
        lasterr = errno;
    } else {
        address = a.sin_addr.s_addr;
        port = ntohs(a.sin_port);
    }
    update(socket);
    return k < 0 ? -1 : int(k);
}

int accept(int socket, uint32_t* address, uint16_t* port) {
    watch* w = find(socket);
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const int flags = SOCK_CLOEXEC | (w != nullptr ? SOCK_NONBLOCK : 0);
    const int s = ::accept4(socket, reinterpret_cast<sockaddr*>(&a), &length, flags);
    if (s < 0) lasterr = errno;
    if (address) *address = s >= 0 ? a.sin_addr.s_addr : 0;
    if (port) *port = s >= 0 ? ntohs(a.sin_port) : 0;
    w = find(socket);
    if (w == nullptr) return s;
    w->acceptarmed = true;
    if (s < 0 && (lasterr == EMFILE || lasterr == ENFILE || lasterr == ENOBUFS || lasterr == ENOMEM)) {
        // The connection still waits, so readiness stays up: look again a little later
        // instead of spinning on it.
        w->paused = true;
        const uint32_t generation = w->generation;
        plat::app::settimer(100, false, [socket, generation] {
            watch* x = find(socket);
            if (x == nullptr || x->generation != generation) return;
            x->paused = false;
            update(socket);
        });
    }
    const uint32_t events = w->events;
    const std::shared_ptr<notice> handler = w->handler;
    update(socket);
    if (s >= 0 && handler) {
        // A connected, non-blocking stream by construction: nothing to ask the system.
        renew(s);
        arm(s, events, handler);
    }
    return s;
}

int lasterror() {
    return lasterr;
}

bool wouldblock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool haswaiting(int socket) {
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool waitwritable(int socket, int ms) {
    pollfd p{socket, POLLOUT, 0};
    return ::poll(&p, 1, ms) == 1 && (p.revents & POLLOUT);
}

bool bindport(int socket, uint16_t port) {
    int type = 0;
    socklen_t n = sizeof type;
    getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &n);
    if (type == SOCK_STREAM) {
        // A restart must not wait for the old connections' TIME_WAIT; UDP keeps one owner per port.
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    const sockaddr_in a = makeaddress(loopbackonly() ? htonl(INADDR_LOOPBACK) : htonl(INADDR_ANY), port);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool listenport(int socket, uint16_t port, int backlog) {
    return bindport(socket, port) && listensocket(socket, backlog);
}

bool listensocket(int socket, int backlog) {
    // Small backlogs stall a burst of connects in SYN retries; a server whose slots are all busy
    // leaves newcomers waiting here.
    if (::listen(socket, backlog < 1024 ? 1024 : backlog) != 0) return false;
    if (watch* w = find(socket)) {
        w->listening = true;
        w->unconnected = false;
        update(socket);
    }
    return true;
}

bool peeraddress(int socket, uint32_t& address, uint16_t& port) {
    address = 0;
    port = 0;
    if (socket < 0) return false;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET) return false;
    address = a.sin_addr.s_addr;
    port = ntohs(a.sin_port);
    return true;
}

int socketerror(int socket) {
    int error = 0;
    socklen_t n = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &n) != 0) return errno;
    return error;
}

void raisedescriptorlimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit r{};
        if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
            r.rlim_cur = r.rlim_max;
            setrlimit(RLIMIT_NOFILE, &r);
        }
    });
}

void setresolver(resolver r) {
    std::lock_guard<std::mutex> lock(resolverlock);
    current = r ? std::make_shared<resolver>(std::move(r)) : nullptr;
}

uint32_t resolve(const std::string& name) {
    std::shared_ptr<resolver> r;
    {
        std::lock_guard<std::mutex> lock(resolverlock);
        r = current;
    }
    try {
        return r ? (*r)(name) : defaultresolve(name);
    } catch (...) {
        plat::sys::swallowed();
        return 0;
    }
}

int64_t systemlookups() {
    return lookups.load();
}

} // namespace plat::net
