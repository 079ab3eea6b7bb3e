/*
 * Feeds the LAN tools service node addresses and checks which ones it takes up and what it then
 * sends. A node is learned from a ping, a key with an address and a port, or from a shared snippet
 * holding the same eight bytes; the url and port getters show the outcome. The sending tests name
 * a peer as the node, force cycles and read what arrives there. Time is the fixture's clock:
 * snippets are read again after ten seconds, so tests move it on to have a change seen. Listing is
 * opened before a UDP peer takes a port.
 */
#include "net/tools/tools.h"

#include "core/general/dates.h"
#include "core/io/tio.h"
#include "net/server/serverbasic.h"
#include "tests/net/tools/toolsfixture.h"
#include "tests/support/childprocess.h"
#include "tests/support/commandoutput.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvex {
namespace {

using testing::ip;
using testing::le32;

// Builds a datagram of key, colon and two little-endian numbers of four bytes each. With LSMnode
// that is 8 + 8 = 16 bytes, so cutting it to 15 leaves a value of 7.
std::string ping(const std::string& key, uint32_t address, uint32_t port) {
    return key + ":" + le32(address) + le32(port);
}

// A network monitor played by python3: it writes each datagram it receives, as hex, one a line.
class pythonmonitor {
public:
    // The script makes the ready file after its bind, so a datagram sent once ready() is true
    // waits in the socket even if python hasn't come to recv. The 60 second timeout ends a monitor
    // that hears nothing more.
    explicit pythonmonitor(const std::string& folder)
        : out_(folder + "/monitor.txt"), ready_(folder + "/ready"), port_(testing::freeudpport()),
          child_({"/usr/bin/env", "python3", "-c",
                  "import socket,sys,time\n"
                  "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                  "s.bind(('127.0.0.1'," + std::to_string(port_) + "))\n"
                  "s.settimeout(60)\n"
                  "open(sys.argv[2],'w').close()\n"
                  "f=open(sys.argv[1],'w')\n"
                  "while True:\n"
                  "    d=s.recv(4096)\n"
                  "    f.write(d.hex()+'\\n'); f.flush()\n",
                  out_, ready_},
                 folder + "/python.log") {}
    uint16_t port() const { return port_; }
    bool ready() const { return std::filesystem::exists(ready_); }
    std::vector<std::string> datagrams() const {
        std::vector<std::string> out;
        std::ifstream in(out_);
        for (std::string line; std::getline(in, line);) {
            std::string bytes;
            for (size_t i = 0; i + 1 < line.size(); i += 2)
                bytes += char(std::stoi(line.substr(i, 2), nullptr, 16));
            out.push_back(bytes);
        }
        return out;
    }

private:
    // child_ must stay last: members are built in this order, and its script and arguments use the
    // paths and the port.
    std::string out_, ready_;
    uint16_t port_;
    childprocess child_;
};

class LanTools : public testing::toolstest {
protected:
    void later(uint32_t ms) { now += ms; }
    // Listing on and its channels bound before any peer takes a port; the next cycle reads the
    // snippets again.
    void openlisting() {
        listonservicesmap = true;
        cycle();
        ASSERT_TRUE(tools->discovery->islistening());
        ASSERT_TRUE(tools->servicebroadcaster->islistening());
        later(10000);
    }
    void learnnode(const std::string& key, uint16_t port) {
        ASSERT_TRUE(getio()->savesharedsnippet(key, le32(ip(127, 0, 0, 1)) + le32(port)));
    }
};

TEST_F(LanTools, PingsNameTheirNodeAndBadPingsChangeNothing) {
    const uint32_t map = ip(127, 0, 0, 5);
    tools->ondiscovery(nullptr, map, 5000, ping("LSMnode", map, 8080));
    later(10000);
    EXPECT_EQ(tools->lsmurl(), "http://127.0.0.5:8080");
    const struct {
        const char* why;
        uint32_t sender;
        std::string datagram;
    } rows[] = {
        {"a sender outside the local network", ip(8, 8, 8, 8), ping("LSMnode", ip(8, 8, 8, 8), 9000)},
        {"an address other than the sender's", map, ping("LSMnode", ip(127, 0, 0, 9), 9000)},
        {"port bytes reading 0", map, ping("LSMnode", map, 0)},
        {"port bytes reading 70,000", map, ping("LSMnode", map, 70000)},
        {"no colon", map, "LSMnode" + le32(map) + le32(9000)},
        {"another key", map, ping("XYnode", map, 9000)},
        {"a value of 7 bytes", map, ping("LSMnode", map, 9000).substr(0, 15)},
    };
    // The good node learned above is the yardstick: a row wrongly taken up would show as another
    // url. 70,000 doesn't fit a port, and cut to 16 bits it would pass as 4464.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        tools->ondiscovery(nullptr, row.sender, 5000, row.datagram);
        later(10000);
        EXPECT_EQ(tools->lsmurl(), "http://127.0.0.5:8080");
    }
    // The monitor's key reads "nmnode" in any case; port 80 leaves the url without a port.
    tools->ondiscovery(nullptr, map, 5000, ping("NMNode", map, 80));
    later(10000);
    EXPECT_EQ(tools->nmurl(), "http://127.0.0.5");
    EXPECT_EQ(tools->nmaddress(), map);
}

TEST_F(LanTools, ASnippetIsReadEveryTenSecondsAndABadOneKeepsTheLastNode) {
    learnnode("lsmnode", 8080);
    EXPECT_EQ(tools->lsmport(), 8080);
    // Another instance writes a new node: seen only once ten seconds have passed.
    learnnode("lsmnode", 8081);
    // lsmport read the snippet at the first call, so 9 seconds on the old port still stands, and
    // 10 seconds on the new one shows.
    later(9000);
    EXPECT_EQ(tools->lsmport(), 8080);
    later(1000);
    EXPECT_EQ(tools->lsmport(), 8081);
    for (const std::string& bad : {std::string("abc"), le32(ip(8, 8, 8, 8)) + le32(8082),
                                   le32(ip(127, 0, 0, 1)) + le32(0)}) {
        ASSERT_TRUE(getio()->savesharedsnippet("lsmnode", bad));
        // Moving on ten seconds makes the service read the bad value; without it the old url would
        // stand merely because nothing was read.
        later(10000);
        EXPECT_EQ(tools->lsmurl(), "http://127.0.0.1:8081");
    }
}

TEST_F(LanTools, APingOverTheNetworkIsHeardWhileListingIsOn) {
    listonservicesmap = true;
    cycle();
    ASSERT_TRUE(tools->discovery->islistening());
    testing::udppeer map;
    map.send(tools->discovery->port, ping("LSMnode", ip(127, 0, 0, 1), 7777));
    ASSERT_TRUE(rununtil([&] {
        later(10000);
        return tools->lsmport() == 7777;
    }));
    EXPECT_EQ(tools->lsmurl(), "http://127.0.0.1:7777");
}

TEST_F(LanTools, TheAliveRecordReachesAMonitorWithTheExactLines) {
    openlisting();
    pythonmonitor monitor(root.path());
    ASSERT_TRUE(rununtil([&] { return monitor.ready(); }, 20000));
    apptitle = "Clock";
    activeswitch = "/pserver";
    apphandle = 4242;
    restricted = isinstalled = false;
    isportable = true;
    hostlink.clear();
    // 46000 counts days and gives 09-DEC-2025; 10/24 of a day adds ten hours, hence the boot line
    // expected below.
    startdatetime = 46000.0 + 10.0 / 24; // 10:00
    learnnode("nmnode", monitor.port());
    later(10000);
    // Started at 10:00 and asked at 10:05.
    starttick = tickms() - 5 * 60000 * msfixed;
    // tick is called directly instead of through cycle, so the clock doesn't move on after
    // starttick is set and the uptime ends in 000ms.
    tools->forcecycle = true;
    tools->tick();
    ASSERT_TRUE(rununtil([&] { return !monitor.datagrams().empty(); }, 20000));
    // The payload follows one type byte and two numbers of four bytes: 1 + 4 + 4 = 9.
    const std::string payload = monitor.datagrams().front().substr(9);
    EXPECT_EQ(payload, "NM/1.0\r\nstyle: alive\r\nname: Clock\r\nver: 2.00.480\r\nid: 4242\r\nstate: P\r\n"
                       "cat: Accessories\r\nboot: 09-DEC-2025, 10:00:00 AM\r\nuptime: 05m 00s 000ms\r\n");
}

TEST_F(LanTools, WithListingOffNothingIsSentAndNoPortIsOpen) {
    openlisting();
    testing::udppeer node;
    learnnode("nmnode", node.port());
    cycle();
    EXPECT_EQ(node.payloads().size(), 1u); // the alive record, while listing is on
    // The node's snippet stays in place, so the silence that follows comes from the switch and not
    // from a lost node.
    listonservicesmap = false;
    for (int i = 0; i < 3; ++i)
        cycle();
    EXPECT_FALSE(tools->discovery->islistening());
    EXPECT_FALSE(tools->servicebroadcaster->islistening());
    EXPECT_TRUE(node.payloads().empty());
}

TEST_F(LanTools, ServersWithAPagePathAreListedOnTheMapEachCycle) {
    tserverbasic listed, unlisted;
    listed.pagepath = "/page.html";
    listed.nametext = "Pages";
    listed.categorytext = "Tools";
    listed.setports(std::to_string(freeport()));
    unlisted.setports(std::to_string(freeport()));
    ASSERT_TRUE(rununtil([&] { return listed.islistening() && unlisted.islistening(); }, 20000));
    EXPECT_EQ(countonlineservers(), 1);
    openlisting();
    testing::udppeer map;
    learnnode("lsmnode", map.port());
    cycle();
    cycle();
    std::string version;
    listed.version(version);
    const std::vector<std::string> got = map.payloads();
    ASSERT_EQ(got.size(), 2u);
    // Two cycles gave two records with the same four lines: the listing is repeated, not sent
    // once.
    for (const std::string& record : got)
        EXPECT_EQ(record, "a: http://127.0.0.1:" + std::to_string(listed.port) + "/page.html\r\nl: Pages\r\nv: " +
                              version + "\r\nc: Tools\r\n");
}

} // namespace
} // namespace tolvex
