#include "platform/sys/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat::sys {

namespace {

bool bindto(int socket, int port, uint32_t address) {
    if (socket < 0 || port < 0 || port > 65535) return false;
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
    socklen_t n = length ? socklen_t(*length) : 0;
    int s = ::accept4(socket, static_cast<sockaddr*>(address), length ? &n : nullptr, SOCK_CLOEXEC);
    if (length) *length = uint32_t(n);
    return s;
}

int socketclose(int socket) {
    return socket < 0 ? -1 : ::close(socket);
}

bool socketbindport(int socket, int port) {
    return bindto(socket, port, INADDR_ANY);
}

bool socketbindloopback(int socket, int port) {
    return bindto(socket, port, INADDR_LOOPBACK);
}

} // namespace plat::sys
