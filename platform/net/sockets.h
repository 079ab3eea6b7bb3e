// Non-blocking IPv4 sockets for the connection manager. Readiness is reported the way an
// asynchronous select does it: one notice per event and socket until the call that re-enables
// it (read after each receive, write after a send that would block, accept after each
// accept), a connect notice once with its error, a close notice once. Every registered socket
// is watched through one epoll instance that the UI thread's event loop watches in turn, so
// the notices arrive on the UI thread; no thread is made per connection.
//
// With TOLVEX_NET=loopback, connect and sendto to anything outside 127.0.0.0/8 are refused
// before a system call could send, and listening and UDP sockets bind 127.0.0.1 only; with
// TOLVEX_NET=netns:<private /24> that network is allowed too inside a test's namespace.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace plat::net {

// Notice events (low word of the event word); the high word carries the error (errno).
enum : uint32_t { fdread = 1, fdwrite = 2, fdoob = 4, fdaccept = 8, fdconnect = 16, fdclose = 32 };
constexpr uint32_t eventword(uint32_t event, int error) {
    return (event & 0xFFFF) | (uint32_t(error & 0xFFFF) << 16);
}
constexpr uint32_t eventof(uint32_t word) {
    return word & 0xFFFF;
}
constexpr int errorof(uint32_t word) {
    return int(word >> 16);
}

// IPv4 addresses keep the first octet in the low byte.
constexpr bool isloopback(uint32_t address) {
    return (address & 0xFF) == 127;
}

// The loopback guard: read from TOLVEX_NET on first use; tests may set it. Under
// "netns:a.b.c.0/24" the private /24 is allowed too, but only while the process runs in
// another network namespace than the first process; otherwise it acts as "loopback".
// Sockets then bind every address of the namespace.
bool loopbackonly();
void setloopbackonly(bool on);
// Sets the netns form; false (and the loopback guard) when it cannot hold.
bool setnetnsguard(const std::string& value);
bool netnsguard();
// Destinations the guard refused, and the connect and sendto calls that reached the system.
int64_t refusals();
int64_t systemsends();

using notice = std::function<void(int socket, uint32_t word)>;
// Makes the socket non-blocking and reports the asked events to the handler; events 0 stops.
// A socket accepted from a registered listener gets the listener's events and handler.
bool asyncselect(int socket, uint32_t events, notice handler);
bool isregistered(int socket);
// Stops reporting. A connected stream's write side is shut and its descriptor kept a little
// while, reading and dropping what the peer still sends, so that unread input does not
// turn the close into a reset that destroys the reply; true then, and the caller must not
// close the descriptor itself.
bool release(int socket);
// The peer has sent all it is going to (a whole request was read): a release that finds no
// input waiting then closes at once, as nothing can come that would turn into a reset.
void inputended(int socket);

// 0 when the connect started or finished (the connect notice follows), else the errno.
// Refused destinations answer 0 and get a connect notice with EACCES.
int connect(int socket, uint32_t address, uint16_t port);
// IPv6 destinations, for sockets of that family: the 16 bytes in network order.
using ip6 = std::array<uint8_t, 16>;
// The address an IPv6 literal names ("::1", without brackets); false when it names none.
bool textip6(const std::string& text, ip6& address);
// ::1, or an IPv4 loopback address in IPv6 form.
bool isloopback6(const ip6& address);
int connect6(int socket, const ip6& address, uint16_t port);
// Bytes moved, or -1 with lasterror(). Sends never raise SIGPIPE.
int send(int socket, const void* data, int n);
// The first n bytes of two pieces end to end in one call: a header and its body without
// copying them together first.
int sendpair(int socket, const void* first, int firstn, const void* second, int n);
// Bytes, 0 at the end of the stream, -1 with lasterror().
int recv(int socket, void* buffer, int n);
int sendto(int socket, uint32_t address, uint16_t port, const void* data, int n);
int recvfrom(int socket, void* buffer, int n, uint32_t& address, uint16_t& port);
// Accepts one waiting connection (the listener's readiness for accept is re-enabled);
// -1 with lasterror() when none waits. Running out of descriptors pauses the listener's
// accept notices for about 100 ms.
int accept(int socket, uint32_t* address, uint16_t* port);
// A listening socket has a connection waiting to be accepted (asks without waiting).
bool haswaiting(int socket);
int lasterror();
bool wouldblock(int error);
// Waits up to ms for the socket to take more data.
bool waitwritable(int socket, int ms);

// Binds to the port (every address, 127.0.0.1 under the guard); stream sockets reuse
// addresses in TIME_WAIT. bind failing with EACCES reads as "in use" like any other failure.
bool bindport(int socket, uint16_t port);
// Binds and listens with a backlog of at least 1,024.
bool listenport(int socket, uint16_t port, int backlog);
// Listens on a bound socket, backlog at least 1,024.
bool listensocket(int socket, int backlog);
bool peeraddress(int socket, uint32_t& address, uint16_t& port);
// The pending error of the socket (and clears it).
int socketerror(int socket);

// Raises the soft descriptor limit to the hard one (once).
void raisedescriptorlimit();

// Name lookups: the resolver answers an IPv4 address (first octet low) or 0. It runs on the
// lookup workers, never on the UI thread. The default asks getaddrinfo; under the guard it
// answers only dotted addresses and "localhost" and never asks the system.
using resolver = std::function<uint32_t(const std::string& name)>;
void setresolver(resolver r); // an empty function restores the default
uint32_t resolve(const std::string& name);
int64_t systemlookups();

} // namespace plat::net
