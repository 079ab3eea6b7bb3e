// The LAN tools service on the injected clock inside a temporary root, its channels moved to
// free loopback ports, with a raw datagram peer that plays other instances and nodes.
#pragma once

#include "core/native/lanaddress.h"
#include "core/services/shellservices.h"
#include "net/tools/tools.h"
#include "net/udp/udpbasic.h"
#include "tests/net/netfixture.h"
#include "tests/support/temproot.h"
#include "toolkit/look/appearance.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tolvex::testing {

inline std::string le32(uint32_t value) {
    return {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF), char(value >> 24)};
}

constexpr uint32_t ip(int a, int b, int c, int d) {
    return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

// A datagram socket on 127.0.0.1 speaking the channel's packet form.
class udppeer {
public:
    udppeer() {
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
    ~udppeer() { ::close(socket_); }
    uint16_t port() const { return port_; }
    // A "u" message with a fresh number.
    void send(uint16_t to, const std::string& payload) { sendraw(to, "u" + le32(++number_) + le32(0x5EED) + payload); }
    void sendraw(uint16_t to, const std::string& bytes) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(to);
        ::sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The payloads of the messages that arrived so far.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        char buffer[2048];
        for (ssize_t k; (k = ::recv(socket_, buffer, sizeof buffer, 0)) >= 9;)
            out.emplace_back(buffer + 9, size_t(k) - 9);
        return out;
    }

private:
    int socket_ = -1;
    uint16_t port_ = 0;
    uint32_t number_ = 0;
};

inline uint16_t freeudp() {
    udppeer probe;
    return probe.port();
}

class toolstest : public nettest {
protected:
    testsupport::temporaryroot root;
    ttools* tools = nullptr;
    bool saved[4] = {webservices, virtualprinter, virtualprinters, listonservicesmap};

    void SetUp() override {
        nettest::SetUp();
        webservices = virtualprinter = virtualprinters = listonservicesmap = false;
        // No interfaces: the address is 127.0.0.1 and no prefix is known.
        setinterfacesource([] { return std::vector<plat::sys::netinterface>{}; });
        checklanaddress();
        if (tmisc* misc = getmisc()) misc->hasprinter = false;
        tools = trootobject::createinslot<ttools>(&toolsslot);
        tools->maintainerports = std::to_string(freeudp());
        tools->discoveryports = std::to_string(freeudp());
        const int service = freeudp(), print = freeudp();
        tools->serviceportlow = tools->serviceporthigh = service;
        tools->printportlow = tools->printporthigh = print;
    }
    void TearDown() override {
        webservices = saved[0];
        virtualprinter = saved[1];
        virtualprinters = saved[2];
        listonservicesmap = saved[3];
        forcelanaddress(0, "");
        setinterfacesource(nullptr);
        checklanaddress();
        nettest::TearDown();
    }
    // One forced five-second cycle and the rounds that let the channels bind and send.
    void cycle(uint32_t ms = 600) {
        tools->forcecycle = true;
        runfor(ms, 20);
    }
};

} // namespace tolvex::testing
