// Instances on a private network: network namespaces joined by a bridge in a namespace of their
// own, each instance a run of this test program with its own root under TOLVEX_NET=netns:...,
// a python3 node pinging them and playing a peer that sends bad input.
#include "core/containers/tdynamictext.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/native/lanaddress.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "net/lookups/lookups.h"
#include "net/server/serverbasic.h"
#include "net/sockets/network.h"
#include "net/tools/tools.h"
#include "platform/app/app.h"
#include "platform/print/print.h"
#include "tests/support/childprocess.h"
#include "tests/support/commandoutput.h"
#include "tests/support/netnamespaces.h"
#include "tests/support/processstate.h"
#include "tests/support/temproot.h"
#include "toolkit/look/appearance.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tolvex {
namespace {

// Ends in a dot so that a host number can be appended: net + "3" is an address and net + "0/24"
// the whole network.
const std::string net = "10.231.7.";
// Arguments are the node's address and port, its log, the stop file and the network prefix. Each
// datagram starts with 'u' and two 32-bit numbers, nine bytes in all, which is why the log leaves
// out the first nine of what arrives. The 0.2 s timeout lets the loop see the stop file and send
// again when nothing comes in. The bad pings name a foreign address, port 0 and a port above
// 65535; the bad printers have a zero or huge width, a file name with a blank or an overlong
// title.
const char* const nodescript = R"py(
import socket, struct, sys, time, os
me, port, out, stop = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((me, port))
s.settimeout(0.2)
n = [0]
def send(host, to, payload):
    n[0] += 1
    s.sendto(b'u' + struct.pack('<II', n[0], 0x5EED) + payload, (host, to))
def ping(address, p):
    return b'LSMnode:' + socket.inet_aton(address) + struct.pack('<I', p)
log = open(out, 'w')
last = 0
while not os.path.exists(stop):
    if time.time() - last > 1:
        last = time.time()
        for h in range(1, 21):
            send(sys.argv[5] + str(h), 21998, ping(me, port))
        # The bad input, to B, every second as well: some of it arrives before B listens.
        b = sys.argv[5] + '2'
        send(b, 21998, ping(sys.argv[5] + '66', 9999))
        send(b, 21998, ping(me, 0))
        send(b, 21998, ping(me, 70000))
        for title, w, h, f in [('Zero', '0', '10', '/raw.html'), ('Wide', '100000', '10', '/raw.html'),
                               ('Blank', '10', '10', '/a b'), ('T' * 400, '10', '10', '/raw.html')]:
            send(b, 22000, ('title: %s\r\nstyle: print-image\r\nfilename: %s\r\nwidth: %s\r\nheight: %s\r\n'
                            % (title, f, w, h)).encode())
    try:
        d, a = s.recvfrom(4096)
        log.write('%s %s\n' % (a[0], d[9:].hex()))
        log.flush()
    except socket.timeout:
        pass
)py";

uint32_t ip3() {
    return texttoip(net + "3");
}

// A file that does not exist yet reads as empty text, which the polling below relies on until the
// instances have written their first state.
std::string fileof(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One instance inside its namespace, started by the test below with its role in the
// environment; it runs on the real clock until the stop file appears.
TEST(LanInstance, DISABLED_RunsUntilStopped) {
    const char* role = std::getenv("TOLVEX_LAN_ROLE");
    const char* out = std::getenv("TOLVEX_LAN_OUT");
    const char* stop = std::getenv("TOLVEX_LAN_STOP");
    // Checked before the pointers become strings. Without the variables, as when disabled tests
    // are run by hand, the test ends here.
    ASSERT_TRUE(role && out && stop);
    processstate state;
    const testsupport::temporaryroot root;
    // With manual ticks the timers run only when the loop below calls tick().
    auto* timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
    trootobject::createinslot<tlookupmanagement>(&lookupsslot);
    trootobject::createinslot<tnetwork>(&networkslot);
    checklanaddress();
    const std::string r = role;
    // b turns on virtualprinters and gets a fake printer, c turns on virtualprinter and sets up a
    // page server, and d has all of these off, the listing included.
    listonservicesmap = r != "d";
    virtualprinters = r == "b";
    virtualprinter = r == "c";
    webservices = false;
    if (r == "b") {
        plat::print::setfake({{"Desk", {100, 200, 100, 2540, 5080, 0, 0}, false}}, "Desk");
        getmisc()->sethasprinter(true);
    }
    ttools* tools = trootobject::createinslot<ttools>(&toolsslot);
    tserverbasic server;
    if (r == "c") {
        // Page and port make up the address in the record the node waits for, so a change here has
        // to be made in the test below too.
        server.pagepath = "/page.html";
        server.setports("8080");
    }
    // The limit outlasts the 120 s for which the parent polls, yet ends an instance whose parent
    // died without writing the stop file.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    while (!std::filesystem::exists(stop) && std::chrono::steady_clock::now() < end) {
        timers->tick(nullptr);
        plat::app::processmessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        static int rounds = 0;
        // 200 rounds of at least 2 ms each put 0.4 s or more between two states.
        if (++rounds % 200 == 0) {
            std::string file, error;
            getio()->loadfile(ttools::printersfile(), file, error);
            // The state is written beside its final name and then renamed, so the parent reads
            // either the old or the new one, never half of it. The stream is a temporary and is
            // closed before the rename. The two lines in front have the "name: value" form of the
            // printers file, so all of it can be parsed as one text.
            std::ofstream(std::string(out) + ".tmp")
                << "lan: " << iptotext(lanaddress) << "\nmap: " << tools->lsmurl() << "\n"
                << file;
            std::filesystem::rename(std::string(out) + ".tmp", out);
        }
    }
    // Taken down in the reverse order of creation, with the timers last.
    delete toolsslot;
    plat::print::clearfake();
    delete networkslot;
    delete lookupsslot;
    delete timers;
    timersslot = nullptr;
}

class LanNamespaces : public ::testing::Test {
protected:
    // Members outlive the children the test keeps in a local vector, so those are destroyed before
    // the namespaces and the folder they use, even when an assertion ends the test early.
    testsupport::netnamespaces network{"tlx", net};
    testsupport::scratchfolder folder;

    std::string ns(const std::string& role) const { return network.name(role); }
    static bool sh(const std::string& command) { return testsupport::netnamespaces::sh(command); }
    bool join(const std::string& role, int host) { return network.join(role, host); }
};

TEST_F(LanNamespaces, InstancesFindTheNodeAndEachOthersPrintersOnAPrivateNetwork) {
    if (geteuid() != 0) GTEST_SKIP() << "making network namespaces needs root";
    ASSERT_TRUE(sh("ip netns list")) << "ip (iproute2) is missing or cannot make namespaces";
    ASSERT_TRUE(network.makebridge());
    // The host numbers come back in the checks below: 2 for b, 3 for c, 4 for d and 9 for the
    // node.
    ASSERT_TRUE(join("b", 2) && join("c", 3) && join("d", 4) && join("n", 9));
    std::printf("running on network namespaces %s*\n", ns("").c_str());
    const std::string dir = folder.path(), stop = dir + "/stop";
    std::vector<std::unique_ptr<childprocess>> children;
    for (const char* role : {"b", "c", "d"}) {
        const std::string r = role;
        std::filesystem::create_directories(dir + "/" + r);
        // The child runs this same program through the parent's process number. "/proc/self/exe"
        // would name the program that opens it, here env.
        children.push_back(std::make_unique<childprocess>(
            std::vector<std::string>{"/usr/bin/ip", "netns", "exec", ns(r), "/usr/bin/env",
                                     "TOLVEX_NET=netns:" + net + "0/24", "TOLVEX_PRINT=none", "TOLVEX_LAN_ROLE=" + r,
                                     "TOLVEX_LAN_OUT=" + dir + "/" + r + ".state", "TOLVEX_LAN_STOP=" + stop,
                                     "/proc/" + std::to_string(getpid()) + "/exe", "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=LanInstance.DISABLED_RunsUntilStopped"},
            dir + "/" + r + ".log"));
    }
    children.push_back(std::make_unique<childprocess>(
        std::vector<std::string>{"/usr/bin/ip", "netns", "exec", ns("n"), "/usr/bin/env", "python3", "-c", nodescript,
                                 net + "9", "7000", dir + "/node.log", stop, net},
        dir + "/python.log"));
    // C's printer in B's file and two records of C's server at the node; bounded, not timed.
    const auto start = std::chrono::steady_clock::now();
    const std::string record = std::string("a: http://") + net + "3:8080/page.html\r\n";
    std::string hex;
    // Spelled in lower case like Python's hex(), so that the record can be searched for in the
    // node's log: 'a' becomes "61".
    for (char c : record)
        hex += "0123456789abcdef"[uint8_t(c) >> 4], hex += "0123456789abcdef"[uint8_t(c) & 15];
    double printerseen = -1, nodeknown = -1;
    int records = 0;
    std::string btext;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        btext = fileof(dir + "/b.state");
        // The file holds the address as a signed 32-bit number, hence the cast.
        if (printerseen < 0 && btext.find(".ip: " + std::to_string(int32_t(ip3()))) != std::string::npos)
            printerseen = seconds;
        const std::string node = fileof(dir + "/node.log");
        // The whole log is read again in each round, so the count starts anew.
        records = 0;
        for (size_t at = node.find(hex); at != std::string::npos; at = node.find(hex, at + 1))
            ++records;
        if (nodeknown < 0 && records > 0) nodeknown = seconds;
        // Waiting for the long title matters: it is sent last in each batch of bad printers, and
        // without it the missing Zero, Wide and Blank could simply mean that nothing had arrived
        // yet.
        if (printerseen >= 0 && records >= 2 && btext.find(std::string(100, 'T')) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // Taken before the stop file is written, since D's ports can only be seen while it runs.
    const std::string dports = commandoutput("ip netns exec " + ns("d") + " ss -uln");
    // Opening the stream is enough to create the file, which the instances and the node watch for.
    std::ofstream(stop) << "";
    children.clear();
    std::printf("node known after %.1f s, C's printer in B's file after %.1f s\n", nodeknown, printerseen);
    ASSERT_GE(printerseen, 0) << btext << fileof(dir + "/b.log");
    EXPECT_GE(records, 2) << fileof(dir + "/node.log") << fileof(dir + "/c.log");
    tdynamictext file;
    file.readtext(btext, true);
    EXPECT_EQ(file.get("lan"), net + "2");
    // The node stays the one that pinged: the bad pings changed nothing.
    EXPECT_EQ(file.get("map"), "http://" + net + "9:7000");
    // B's own printer (ip 0) and C's virtual printer at its broadcaster port.
    bool own = false, remote = false, cut = false;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i) + ".";
        // A gap in the numbering is passed over and does not end the search.
        if (!file.vars().exists(n + "title")) continue;
        const std::string title = file.get(n + "title");
        if (file.get(n + "ip") == "0" && title == "Desk [1]") own = true;
        // C's printer has no name in front of the brackets, so its title starts with a blank.
        if (file.get(n + "ip") == std::to_string(int32_t(ip3())) && title == " [22001]" &&
            file.get(n + "port") == "22001")
            remote = true;
        EXPECT_TRUE(title != "Zero" && title != "Wide" && title != "Blank") << title;
        // Holds for each entry, whereas the flag below shows that the title of 400 characters was
        // kept at exactly 100.
        EXPECT_LE(title.size(), 100u);
        if (title == std::string(100, 'T')) cut = true;
    }
    EXPECT_TRUE(own) << btext;
    EXPECT_TRUE(remote) << btext;
    EXPECT_TRUE(cut) << "the peer's long title, cut to 100 characters, shows its datagrams arrived\n" << btext;
    // Records come from C's server alone; D, with listing off, sends nothing and binds no port.
    const std::string node = fileof(dir + "/node.log");
    // The blank ends the address, so that host 2 is not mistaken for 20 or above.
    EXPECT_EQ(node.find(net + "2 "), std::string::npos) << node;
    EXPECT_EQ(node.find(net + "4 "), std::string::npos) << node;
    // ss marks an open UDP socket as UNCONN, so its absence means that D has none.
    EXPECT_EQ(dports.find("UNCONN"), std::string::npos) << dports;
}

} // namespace
} // namespace tolvex
