#include "net/udp/udpbasic.h"

#include "core/general/textcodecs.h"
#include "tests/net/netfixture.h"
#include "tests/net/udppeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvex {
namespace {

using testing::freeudpport;
using testing::rawpeer;

// Gives the four bytes of a number, lowest first, as packets carry them: 0x01020304 becomes 04 03
// 02 01. Zero bytes are kept, so the result is four characters long for any value.
std::string le(uint32_t value) {
    return {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF), char(value >> 24)};
}

struct delivery {
    uint32_t address;
    bool unparsed, acknowledge;
    std::string payload;
    uint16_t port;
};

class UdpBasic : public testing::nettest {
protected:
    void SetUp() override {
        nettest::SetUp();
        a = std::make_unique<tudpbasic>();
        b = std::make_unique<tudpbasic>();
        for (tudpbasic* c : {a.get(), b.get()}) {
            c->setrate(500);
            c->setports(std::to_string(freeudpport()));
        }
        // Just b has a hook, so got holds one direction of traffic. The hook writes into this
        // fixture, which is why TearDown destroys the channels first.
        b->receivehook = [this](tudpbasic*, uint32_t address, bool unparsed, bool acknowledge,
                                const std::string& payload, uint16_t port) {
            got.push_back({address, unparsed, acknowledge, payload, port});
        };
        ASSERT_TRUE(rununtil([&] { return a->islistening() && b->islistening(); }));
    }
    void TearDown() override {
        a.reset();
        b.reset();
        nettest::TearDown();
    }
    // Waits until b has taken in count datagrams and handed out what it queued.
    bool received(int64_t count) {
        // The counters are scaled by msfixed and are never reset, so count is the total since
        // SetUp, repeats and dropped packets included. The further 100 ms give an unexpected extra
        // delivery or a late acknowledgement time to show up before the test looks.
        return rununtil([&] { return b->packetsreceived >= count * msfixed && b->inqueued() == 0; }, 3000) &&
               (runfor(100), true);
    }

    std::unique_ptr<tudpbasic> a, b;
    std::vector<delivery> got;
    const uint32_t loopback = texttoip("127.0.0.1");
};

TEST_F(UdpBasic, MessagesTravelBetweenTwoChannels) {
    ASSERT_TRUE(a->send(loopback, b->port, "hello", 7));
    ASSERT_TRUE(a->send(loopback, b->port, std::string(600, 'p')));
    ASSERT_TRUE(received(2));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, "hello");
    EXPECT_FALSE(got[0].unparsed);
    EXPECT_FALSE(got[0].acknowledge);
    EXPECT_EQ(got[0].address, loopback);
    EXPECT_EQ(got[0].port, a->port);
    // The payload is cut so that the packet is 512 bytes: 9 bytes of header and 503 of the 600
    // characters.
    EXPECT_EQ(got[1].payload, std::string(503, 'p'));
    EXPECT_EQ(a->messagessent, 2 * msfixed);
    EXPECT_EQ(a->packetssent, 2 * msfixed);
    EXPECT_EQ(a->bytessent, (9 + 5 + 9 + 503) * msfixed);
    EXPECT_EQ(b->messagesreceived, 2 * msfixed);
    EXPECT_EQ(b->inboundpackets, 2 * msfixed);
}

TEST_F(UdpBasic, PacketsCarryTypeNumberAndNodeAndNumbersWrap) {
    rawpeer peer;
    EXPECT_NE(a->nodenumber, 0u);
    EXPECT_EQ(a->nodeid, le(a->nodenumber));
    a->send(loopback, peer.port(), "first");
    ASSERT_TRUE(rununtil([&] { return a->packetssent == msfixed; }));
    // The counter is moved only after the first packet has left with its number. The next one
    // wraps to 1 and skips 0, which a receiver does not accept as a message number.
    a->numbercounter = tudpbasic::lastnumber;
    a->send(loopback, peer.port(), "");
    ASSERT_TRUE(rununtil([&] { return a->packetssent == 2 * msfixed; }));
    runfor(20);
    const std::vector<std::string> seen = peer.take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "u" + le(1) + a->nodeid + "first");
    EXPECT_EQ(seen[1], "u" + le(1) + a->nodeid);
}

TEST_F(UdpBasic, RepeatsAreDeliveredOnceAndRequestsAcknowledgedEveryTime) {
    rawpeer peer;
    const std::string node = le(0x01020304);
    const std::string message = "u" + le(7) + node + "one";
    const std::string asking = "r" + le(8) + node + "two";
    for (const std::string& packet : {message, message, asking, asking})
        peer.sendto(b->port, packet);
    ASSERT_TRUE(received(4));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, "one");
    EXPECT_EQ(got[1].payload, "two");
    EXPECT_TRUE(got[1].acknowledge);
    EXPECT_EQ(got[1].port, peer.port());
    // Both copies of the request are answered though only one is delivered, since the sender
    // repeats a request when an acknowledgement was lost. The reply carries the number and node of
    // the request.
    EXPECT_EQ(peer.take(), (std::vector<std::string>{"s" + le(8) + node, "s" + le(8) + node}));
    // The same number from another node is another message; after 30 s the first is new again.
    peer.sendto(b->port, "u" + le(7) + le(0x0A0B0C0D) + "other");
    ASSERT_TRUE(received(5));
    EXPECT_EQ(got.size(), 3u);
    now += 30001;
    peer.sendto(b->port, message);
    ASSERT_TRUE(received(6));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].payload, "one");
    EXPECT_EQ(b->messagesreceived, 4 * msfixed);
}

TEST_F(UdpBasic, MalformedDatagramsAreDroppedOrDeliveredWhole) {
    rawpeer peer;
    const struct {
        const char* name;
        std::string datagram;
        bool delivered;
    } cases[] = {
        {"EightBytes", "u" + le(1) + "abc", false},
        {"LongerThanAPacket", "u" + le(1) + le(1) + std::string(591, 'x'), false},
        {"NumberZero", "u" + le(0) + le(5) + "x", true},
        {"NodeZero", "u" + le(5) + le(0) + "x", true},
        {"PlainRecord", "NM/1.0 alive 127.0.0.1", true},
        {"OtherSender", "$" + le(9) + le(9) + "payload", true},
        {"Acknowledgement", "s" + le(9) + le(9), false},
    };
    int64_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        peer.sendto(b->port, c.datagram);
        ASSERT_TRUE(received(++count));
        if (c.delivered) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_TRUE(got[0].unparsed);
            EXPECT_EQ(got[0].payload, c.datagram);
        } else {
            EXPECT_TRUE(got.empty());
        }
    }
    EXPECT_EQ(b->droppedlong, msfixed);
    EXPECT_EQ(b->outboundpackets, msfixed); // the acknowledgement
    EXPECT_EQ(b->messagesreceived, 0);
}

TEST_F(UdpBasic, SendRefusesWhatCannotGo) {
    EXPECT_FALSE(a->send(0, b->port, "x"));
    EXPECT_FALSE(a->send(loopback, 0, "x"));
    const int64_t refused = plat::net::refusals();
    const int64_t sends = plat::net::systemsends();
    // The address is accepted into the queue and refused only when the packet is due, so send
    // returns true and the failure shows in the counters. The unchanged systemsends proves that no
    // packet left.
    ASSERT_TRUE(a->send(texttoip("192.168.1.5"), 9, "x"));
    ASSERT_TRUE(rununtil([&] { return a->sendqueued() == 0; }));
    EXPECT_EQ(a->failedmessages, msfixed);
    EXPECT_EQ(a->messagessent, 0);
    EXPECT_EQ(plat::net::refusals(), refused + 1);
    EXPECT_EQ(plat::net::systemsends(), sends);

    tudpbasic closed; // never bound, never paced here
    closed.setqueuecapacity(10);
    int queued = 0;
    while (closed.send(loopback, 9, "x"))
        ++queued;
    // A capacity of 10 is raised to 100. The loop ends because nothing empties the queue of a
    // channel whose timer does not run here.
    EXPECT_EQ(queued, 100);
    EXPECT_EQ(closed.cansend(), 0);
    EXPECT_EQ(closed.sendqueued(), 100);
}

TEST_F(UdpBasic, PaceFollowsTheRateAndSlowsDownWhenQuiet) {
    a->send(loopback, b->port, "x");
    ASSERT_TRUE(received(1));
    EXPECT_EQ(timers->getinterval(a->pacetimer), 20 * msfixed);
    runfor(10100, 20);
    EXPECT_EQ(timers->getinterval(a->pacetimer), 200 * msfixed);
    a->setrate(5);
    EXPECT_EQ(a->rate, 5);
    EXPECT_EQ(a->tablesize, 100);
    a->send(loopback, b->port, "y");
    // The new message ends the quiet pace, and the interval now follows the rate of 5 instead of
    // going back to 20 ms.
    ASSERT_TRUE(received(2));
    EXPECT_EQ(timers->getinterval(a->pacetimer), 1000 * msfixed);
    a->setrate(100000);
    EXPECT_EQ(a->rate, 500);
    EXPECT_EQ(a->tablesize, 5000);
}

TEST_F(UdpBasic, PortsDecideWhetherTheChannelIsBound) {
    const uint16_t first = a->port;
    a->setports("0");
    EXPECT_FALSE(a->islistening());
    runfor(6000, 50);
    EXPECT_FALSE(a->islistening());
    // A taken port is passed over for the next one in the list.
    const uint16_t spare = freeudpport();
    // The port of b is listed first and is still held by b, so binding it fails and the second
    // entry is used.
    a->setports(std::to_string(b->port) + "," + std::to_string(spare));
    runfor(200);
    ASSERT_TRUE(a->islistening());
    EXPECT_EQ(a->port, spare);
    EXPECT_NE(a->port, first);
    a->setports("");
    runfor(200);
    EXPECT_FALSE(a->islistening());
}

} // namespace
} // namespace tolvex
