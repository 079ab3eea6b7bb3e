/*
 * Checks small helpers around the operating system: sleep limits, cached heap figures, text and
 * answer conversions, counted sockets, port probing, network addresses and the note of the
 * autostart entry. Ticks, heap figures and network interfaces come from functions the tests put
 * in, so results don't depend on the machine; the socket and port tests use real sockets. Several
 * helpers keep their results in globals, so a test that changes a source or a global has to put it
 * back before it ends.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/io/tio.h"
#include "core/native/lanaddress.h"
#include "core/native/systemhelpers.h"
#include "core/services/counters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "platform/sys/time.h"
#include "support/processstate.h"

namespace tolvex {
namespace {

class systemhelpers : public frameworktest {};

// Results stay from 1 to 60000; zero and negative times become 1, not 0.
TEST_F(systemhelpers, sleepIsClampedToAMinute) {
    struct row {
        int in, out;
    } rows[] = {{0, 1}, {-5, 1}, {1, 1}, {250, 250}, {60000, 60000}, {100000, 60000}};
    for (const auto& r : rows)
        EXPECT_EQ(sleepclamp(r.in), r.out) << r.in;
}

TEST_F(systemhelpers, heapStatusIsReadOnceWithinItsLifetime) {
    int reads = 0;
    uint32_t tick = 100000;
    plat::sys::settickSource([&] { return tick; });
    resettickclock();
    setheapreader([&] {
        ++reads;
        return plat::sys::heapfigures{200, 100, 100, 60, 40, 10, 30, 5, 0, 0};
    });
    theapstatus a, b;
    heapstatus(a);
    // At 499 after the first read the stored figures still serve; 2 more make 501 and force a new
    // read.
    tick += 499;
    heapstatus(b);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(b.allocated, 60);
    tick += 2;
    heapstatus(b);
    EXPECT_EQ(reads, 2);
    // Both functions refer to locals of this test, so they must be taken out before it returns.
    // The clock and the stored figures are reset so that later tests don't meet the made-up ticks.
    setheapreader(nullptr);
    plat::sys::settickSource(nullptr);
    resettickclock();
    resetheapstatus();
}

TEST_F(systemhelpers, linesAnswersAndAngles) {
    struct row {
        // The first character is the separator: it is dropped, and where it comes again a line
        // break is put, so #x# gives x and a line break. A leading zero byte makes the bar
        // ordinary text; the explicit length 4 keeps the literal from ending at that byte.
        std::string in, out;
    } rows[] = {{"|a|b", "a\nb"}, {"|", ""}, {"", ""}, {std::string("\0a|b", 4), "a|b"}, {"#x#", "x\n"}};
    for (const auto& r : rows)
        EXPECT_EQ(unpacklines(r.in), r.out) << r.in;
    // 6 and 7 are the message box answers yes and no, turned into 1 for OK and 2 for cancel.
    EXPECT_EQ(okorcancel(6), 1);
    EXPECT_EQ(okorcancel(7), 2);
    EXPECT_EQ(foldanswer(50), 1);
    EXPECT_EQ(foldanswer(51), 7);
    EXPECT_EQ(foldanswer(3), 2);
    EXPECT_DOUBLE_EQ(radtodeg(degtorad(90.0)), 90.0);
    EXPECT_DOUBLE_EQ(intdegtorad(180), degtorad(180.0));
}

TEST_F(systemhelpers, socketsAreCounted) {
    const int before = objectkindvalue(oksocket);
    // A failed handle is refused and not counted down, or the count would fall below the number of
    // open sockets.
    EXPECT_EQ(freesocket(-1), -1);
    EXPECT_EQ(objectkindvalue(oksocket), before);
    const int s = opensocket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    EXPECT_EQ(objectkindvalue(oksocket), before + 1);
    EXPECT_EQ(freesocket(s), 0);
    EXPECT_EQ(objectkindvalue(oksocket), before);
}

// A loopback port held for the test.
int holdport(int type, int& port) {
    const int s = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the address is still 0, which lets the system choose a free one; getsockname
    // then tells which. The socket stays open to keep that port taken, and the caller has to close
    // it.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    port = ntohs(a.sin_port);
    return s;
}

TEST_F(systemhelpers, probesSkipTakenPorts) {
    for (int kind : {0, 1}) {
        const int type = kind == 1 ? SOCK_DGRAM : SOCK_STREAM;
        // On a busy machine another program may take the released port before the probe
        // does: a few fresh pairs, of which one must come out as expected.
        bool probed = false;
        for (int attempt = 0; attempt < 5 && !probed; ++attempt) {
            int taken = 0, freeport = 0;
            const int held = holdport(type, taken);
            // Bound while the first is still held, so the two ports differ; it is closed before
            // the probe to leave a free one.
            const int released = holdport(type, freeport);
            ASSERT_GE(held, 0);
            ASSERT_GE(released, 0);
            ::close(released);
            int last = 0;
            const std::string list = std::to_string(taken) + "," + std::to_string(freeport);
            // The taken port stands first in the list, so getting the second one shows that it was
            // tried and skipped.
            probed = probeports(list, kind, last) == freeport && last == freeport;
            EXPECT_EQ(firstfreeport(std::to_string(taken), kind), -1);
            ::close(held);
        }
        EXPECT_TRUE(probed) << kind;
    }
    int last = 7;
    EXPECT_EQ(probeports("", 0, last), -1);
}

plat::sys::netinterface iface(const char* name, uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool loopback) {
    plat::sys::netinterface i;
    i.name = name;
    // The first octet goes into the lowest byte: 1, 2, 3, 4 give 0x04030201.
    i.address = a | (b << 8) | (c << 16) | (d << 24);
    i.up = true;
    i.loopback = loopback;
    return i;
}

TEST(lanaddress, readsTheInterfacesNotTheHostName) {
    const auto lo = iface("lo", 127, 0, 0, 1, true);
    const auto lan = iface("eth0", 192, 168, 1, 20, false);
    auto down = iface("eth1", 10, 0, 0, 5, false);
    down.up = false;
    const auto pub = iface("wan", 203, 0, 113, 7, false);
    // Loopback and an interface that is down leave both flags off and the preferred address zero.
    // A public interface is preferred to the LAN one, while the LAN values stay as they were.
    struct row {
        std::vector<plat::sys::netinterface> list;
        bool lan, internet;
        std::string lanprefix, preferred, preferredprefix;
    } rows[] = {
        {{lo}, false, false, "", "0.0.0.0", ""},
        {{lo, down}, false, false, "", "0.0.0.0", ""},
        {{lo, lan}, true, false, "192.168.1.", "192.168.1.20", "192.168.1."},
        {{lo, lan, pub}, true, true, "192.168.1.", "203.0.113.7", "203.0.113."},
    };
    for (const auto& r : rows) {
        setinterfacesource([&] { return r.list; });
        checklanaddress();
        EXPECT_EQ(lanonline, r.lan);
        EXPECT_EQ(internetonline, r.internet);
        // With no LAN interface the loopback address is what remains.
        EXPECT_EQ(lanaddress, r.lan ? lan.address : lo.address);
        EXPECT_EQ(lanprefix, r.lanprefix);
        const uint32_t p = preferredaddress;
        EXPECT_EQ(std::to_string(p & 0xFF) + "." + std::to_string((p >> 8) & 0xFF) + "." +
                      std::to_string((p >> 16) & 0xFF) + "." + std::to_string(p >> 24),
                  r.preferred);
        EXPECT_EQ(preferredonline, r.lan || r.internet);
        EXPECT_EQ(preferredprefix, r.preferredprefix);
        EXPECT_EQ(localhostname, plat::sys::hostname());
    }
    // The last source refers to a loop variable that is gone by now, so it must not be called
    // again.
    setinterfacesource(nullptr);
}

struct startuplist : frameworkroottest {
    processstate state;
};

TEST_F(startuplist, notesEachShortcutOnce) {
    // These are globals; the values set below are put back at the end so that other tests find
    // them unchanged.
    const std::string keptroot = dataroot, keptexe = exename, keptshortcut = startupshortcut;
    const bool keptwrite = maywrite;
    dataroot = "C:\\prog\\";
    exename = "C:\\prog\\tolvex.exe";
    maywrite = true;
    startupshortcut = "C:\\autostart\\tolvex.desktop";
    // No autostart entry was made: nothing to record.
    recordstartupshortcut();
    EXPECT_EQ(get("prog/Orvel Vavuzeruvuz/System/Critical/Installed/tolvex.startup"), "");
    put("autostart/tolvex.desktop", "[Desktop Entry]\n");
    recordstartupshortcut();
    // The second call must not append: the file is compared with the bare path.
    recordstartupshortcut();
    EXPECT_EQ(get("prog/Orvel Vavuzeruvuz/System/Critical/Installed/tolvex.startup"), startupshortcut);
    dataroot = keptroot;
    exename = keptexe;
    maywrite = keptwrite;
    startupshortcut = keptshortcut;
}

} // namespace
} // namespace tolvex
