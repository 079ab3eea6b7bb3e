// The LAN tools service on the injected clock inside a temporary root, its channels moved to
// free loopback ports, with a raw datagram peer that plays other instances and nodes.
#pragma once

#include "core/native/lanaddress.h"
#include "core/services/shellservices.h"
#include "net/tools/tools.h"
#include "net/udp/udpbasic.h"
#include "tests/net/netfixture.h"
#include "tests/net/udppeer.h"
#include "tests/support/commandoutput.h"
#include "tests/support/temproot.h"
#include "toolkit/look/appearance.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tolvex::testing {

inline std::string le32(uint32_t value) {
    return {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF), char(value >> 24)};
}

constexpr uint32_t ip(int a, int b, int c, int d) {
    return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

// A peer speaking the channel's packet form: "u" messages with fresh numbers out, payloads in.
class udppeer : public rawpeer {
public:
    void send(uint16_t to, const std::string& payload) { sendto(to, "u" + le32(++number_) + le32(0x5EED) + payload); }
    std::vector<std::string> payloads() {
        std::vector<std::string> out;
        for (const std::string& d : take())
            if (d.size() >= 9) out.push_back(d.substr(9));
        return out;
    }

private:
    uint32_t number_ = 0;
};

// A number free for TCP and UDP alike, and not among the others: the print broadcaster and the
// web panel share it.
inline uint16_t freesharedport(const std::vector<uint16_t>& others) {
    for (;;) {
        const uint16_t port = uint16_t(freeport());
        const int u = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(port);
        const bool free = ::bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(u);
        if (free && std::find(others.begin(), others.end(), port) == others.end()) return port;
    }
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
        if (tmisc* misc = getmisc()) misc->sethasprinter(false);
        tools = trootobject::createinslot<ttools>(&toolsslot);
        std::vector<uint16_t> ports = freeudpports(3);
        ports.push_back(freesharedport(ports));
        tools->maintainerports = std::to_string(ports[0]);
        tools->discoveryports = std::to_string(ports[1]);
        tools->serviceportlow = tools->serviceporthigh = ports[2];
        tools->printportlow = tools->printporthigh = ports[3];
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
