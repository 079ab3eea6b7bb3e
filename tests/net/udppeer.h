// A plain datagram socket on 127.0.0.1 that plays another instance byte by byte, and a UDP
// port free right now.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex::testing {

class rawpeer {
public:
    rawpeer() {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        fcntl(socket_, F_SETFL, O_NONBLOCK);
    }
    ~rawpeer() { ::close(socket_); }
    uint16_t port() const { return port_; }
    void sendto(uint16_t port, const std::string& bytes) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        ::sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // Every datagram that arrived so far.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        char buffer[2048];
        for (ssize_t k; (k = ::recv(socket_, buffer, sizeof buffer, 0)) >= 0;)
            out.emplace_back(buffer, size_t(k));
        return out;
    }

private:
    int socket_ = -1;
    uint16_t port_ = 0;
};

// A UDP port nothing is bound to right now.
inline uint16_t freeudpport() {
    rawpeer probe;
    return probe.port();
}

// Distinct free ports: the probes are held together, so the system cannot hand one out twice.
inline std::vector<uint16_t> freeudpports(int n) {
    std::vector<rawpeer> probes(static_cast<size_t>(n));
    std::vector<uint16_t> ports;
    for (const rawpeer& p : probes)
        ports.push_back(p.port());
    return ports;
}

} // namespace tolvex::testing
