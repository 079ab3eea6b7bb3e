/*
 * Opens, accepts, binds and closes sockets with plain system calls, but gives way to plat::net
 * where that layer holds the socket: accepting asks isregistered first, and closing offers the
 * socket to release before calling close. New sockets from the plain calls are close-on-exec, so
 * started programs do not inherit them.
 */
#include "platform/sys/sockets.h"

#include "platform/net/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat::sys {

namespace {

// address is in host byte order, as the INADDR constants are, and is converted below. Port 0
// passes the range check and lets the kernel choose a free port.
bool bindto(int socket, int port, uint32_t address) {
    if (socket < 0 || port < 0 || port > 65535) return false;
    int type = 0;
    socklen_t n = sizeof type;
    if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &n) == 0 && type == SOCK_STREAM) {
        // A port whose last connections wait in TIME_WAIT is free for a new listener.
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(address);
    return ::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

} // namespace

int socketopen(int family, int type, int protocol) {
    return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

int socketaccept(int socket, void* address, uint32_t* length) {
    if (plat::net::isregistered(socket)) {
        // A watched listener's connections take its notices and its readiness is re-enabled.
        uint32_t peer = 0;
        uint16_t port = 0;
        const int s = plat::net::accept(socket, &peer, &port);
        // The address is left out when the caller's buffer is too small for it; the connection is
        // still returned.
        if (address != nullptr && length != nullptr && *length >= sizeof(sockaddr_in)) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            // peer is stored as it comes, while port needs htons.
            a.sin_addr.s_addr = peer;
            *static_cast<sockaddr_in*>(address) = a;
            *length = sizeof a;
        }
        return s;
    }
    socklen_t n = length ? socklen_t(*length) : 0;
    int s = ::accept4(socket, static_cast<sockaddr*>(address), length ? &n : nullptr, SOCK_CLOEXEC);
    if (length) *length = uint32_t(n);
    return s;
}

int socketclose(int socket) {
    if (socket < 0) return -1;
    if (plat::net::release(socket)) return 0; // the socket layer closes it after its lingering
    return ::close(socket);
}

bool socketbindport(int socket, int port) {
    return bindto(socket, port, INADDR_ANY);
}

bool socketbindloopback(int socket, int port) {
    return bindto(socket, port, INADDR_LOOPBACK);
}

} // namespace plat::sys
