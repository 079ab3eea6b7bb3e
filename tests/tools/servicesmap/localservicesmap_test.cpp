// The local services map on the injected clock: records kept, renewed and expired, the bad
// records of peers, the grouped page and the status page as golden texts, the web replies by
// path and peer, and the ping and records over real loopback datagrams.
#include "tools/servicesmap/localservicesmap.h"

#include "core/general/httpresponse.h"
#include "core/general/textcodecs.h"
#include "core/native/lanaddress.h"
#include "net/pages/managedserver.h"
#include "net/server/serverbasic.h"
#include "net/udp/udpbasic.h"
#include "net/web/html.h"
#include "net/web/wec.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "tests/net/udppeer.h"
#include "tests/toolkit/factory/pagefixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tolvex {
namespace {

using testing::rawpeer;

std::string record(const std::string& a, const std::string& l, const std::string& v = "1.0",
                   const std::string& c = "Web") {
    return "a: " + a + "\r\nl: " + l + "\r\nv: " + v + "\r\nc: " + c + "\r\n";
}

// Writes the number as four bytes, lowest first: 0x5EED becomes ED 5E 00 00. The braces build the
// string from its characters, so zero bytes are kept and the length is four for any value.
std::string le32(uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// The map runs without network interfaces unless a test forces an address, and time moves only
// through advance. Most tests hand records and web requests straight to the map; the last one uses
// real loopback sockets.
class LocalServicesMap : public testing::pagetest {
protected:
    tlocalservicesmap* map = nullptr;
    std::string savedtitle = apptitle, savedswitch = activeswitch;

    void SetUp() override {
        pagetest::SetUp();
        plat::net::setloopbackonly(true);
        apptitle = "Local Services Map";
        activeswitch = "/lsm";
        // With an empty interface list the program finds no local address, which is the Offline
        // state the status test expects. checklanaddress has to follow, because it reads the
        // source.
        setinterfacesource([] { return std::vector<plat::sys::netinterface>{}; });
        checklanaddress();
        form->addcontrol(nullptr, "pages", "", 3);
        // Slot 500 is the map's own setting; the datagram test writes the port number there.
        map = tlocalservicesmap::create(form.get(), 500);
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override {
        form.reset();
        // Closing the form can leave socket notices behind. A few short rounds let them be handled
        // now and not in the middle of the next test.
        for (int i = 0; i < 10; ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The forced address is dropped first and the normal source restored, so that the check
        // reads the machine's interfaces again.
        forcelanaddress(0, "");
        setinterfacesource(nullptr);
        checklanaddress();
        apptitle = savedtitle;
        activeswitch = savedswitch;
        pagetest::TearDown();
    }
    // A host address of 0 marks a free entry. This differs from map->count(), which also counts
    // free entries kept for reuse.
    int inuse() const {
        return int(std::count_if(map->hostaddresses.begin(), map->hostaddresses.end(), [](uint32_t h) { return h; }));
    }
    // A status of 0 means the map gave no reply at all, not even an error page.
    struct reply {
        int status = 0;
        std::string header, body;
    };
    // Puts a request to the map as if it came from the given peer, without a socket. The header
    // string serves both ways: it carries the request in and the reply header out, and comes back
    // empty when the peer is refused.
    reply ask(uint32_t peer, const std::string& target) {
        tclientremote connection;
        connection.clientaddress = peer;
        reply r;
        r.header = "GET " + target + " HTTP/1.0\r\nHost: x\r\n\r\n";
        bool pending = true;
        map->webrequest(connection, r.header, pending, r.body);
        // The map has to answer within the call and leave nothing pending.
        EXPECT_FALSE(pending);
        r.status = r.header.empty() ? 0 : httpstatuscode(r.header);
        return r;
    }
    // Rounds of the injected clock with the socket notices between them.
    void run(uint32_t ms, uint32_t step = 50) {
        // Each round moves the clock by one step and then really waits 300 microseconds, so that
        // the system can deliver loopback datagrams. Time is rounded up to whole steps: run(120)
        // makes 3 rounds of 50, or 150 ms.
        for (uint32_t t = 0; t < ms; t += step) {
            advance(step);
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
};

// A port number that TCP and UDP can both bind right now.
uint16_t freesharedport() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int t = ::socket(AF_INET, SOCK_STREAM, 0), u = ::socket(AF_INET, SOCK_DGRAM, 0);
        // The port starts as 0, which asks the system to pick a free one for the TCP socket.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof a;
        // The order matters: getsockname writes the chosen port into the address, and the UDP
        // socket is then bound to that same number. If UDP has it in use already, the next attempt
        // starts over with another port.
        const bool ok = ::bind(t, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                        getsockname(t, reinterpret_cast<sockaddr*>(&a), &length) == 0 &&
                        ::bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(t);
        ::close(u);
        // Both sockets are closed by now so that the caller can bind the port, which also means
        // another program can take it in between. After 100 failed attempts the result is 0.
        if (ok) return ntohs(a.sin_port);
    }
    return 0;
}

constexpr uint32_t local(int d) {
    return 10u | 0u << 8 | 0u << 16 | uint32_t(d) << 24;
}

TEST_F(LocalServicesMap, ARenewedRecordStaysAndAStoppedOneIsFreeWithinItsLifetime) {
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(map->addrecord(record("http://10.0.0.5:8080/", "Pictures")));
        advance(5000);
    }
    // Twelve records with the same address, 5 s apart, renew one entry instead of adding more.
    EXPECT_EQ(inuse(), 1);
    // The sender stops: the entry lives its 300 s, then the next tick frees it.
    advance(295000);
    // The last record came 5 s before the long step, so exactly 300 s have passed and the entry
    // still counts. The next 6 s take it over its lifetime.
    EXPECT_EQ(inuse(), 1);
    advance(6000);
    EXPECT_EQ(inuse(), 0);
    // The count includes the free entry waiting for reuse, and a new record takes it.
    EXPECT_EQ(map->count(), 1);
    EXPECT_NE(map->statustext.find("Services Detected<tabto width=30%>1<br>"), std::string::npos);
    ASSERT_TRUE(map->addrecord(record("http://10.0.0.6/", "Other")));
    // The count stays at 1 because the new address was put into the freed entry.
    EXPECT_EQ(map->count(), 1);
}

TEST_F(LocalServicesMap, RecordsOfPeersAreCheckedAndCut) {
    struct row {
        const char* what;
        std::string record;
        bool kept;
    };
    // Far longer than a version may be, and made of a character that grows when escaped, so it
    // shows which of cutting and escaping comes first.
    const std::string lt500(500, '<');
    const row rows[] = {
        {"a host name", record("http://name.example/", "x"), false},
        {"a script address", record("javascript:x", "x"), false},
        {"another scheme", record("ftp://10.0.0.5/", "x"), false},
        {"an internet host", record("http://8.8.8.8/", "x"), false},
        {"no address", "l: x\r\n", false},
        {"keys in any order", "c: Tools\r\nv: 2\r\nl: Lister\r\na: http://10.0.0.7/\r\n", true},
        {"hostile texts", record("http://10.0.0.5/\"><script>", "<b>x", lt500, "<i>"), true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(map->addrecord(r.record), r.kept);
    }
    // Five of the seven records are refused and leave no entry, so the two accepted ones stand at
    // index 0 and 1.
    ASSERT_EQ(map->count(), 2);
    // Categories are stored in lower case; the sender wrote Tools.
    EXPECT_EQ(map->categories[0], "tools");
    // The cut to 30 counts the characters as sent. Texts are stored unescaped and escaped only
    // when the page is built.
    EXPECT_EQ(map->versions[1], std::string(30, '<'));
    EXPECT_EQ(map->categories[1], "<i>");
    // Two addresses differing only in case are one entry; the address is kept as last sent.
    EXPECT_TRUE(map->addrecord(record("HTTP://10.0.0.7/", "Lister", "2", "Tools")));
    EXPECT_EQ(map->count(), 2);
    // Long values are cut to their lengths.
    EXPECT_TRUE(map->addrecord(
        record("http://10.0.0.9/" + std::string(200, 'p'), std::string(80, 'l'), "v", std::string(80, 'C'))));
    // The address has 16 characters before the 200 that follow and is cut to 100 in all. The label
    // goes from 80 to 50, and the category is cut to 50 and lowered.
    EXPECT_EQ(map->addresses[2].size(), 100u);
    EXPECT_EQ(map->labels[2].size(), 50u);
    EXPECT_EQ(map->categories[2], std::string(50, 'c'));

    std::string list;
    map->servicelist(list);
    EXPECT_EQ(list.find("<script>"), std::string::npos) << list;
    EXPECT_EQ(list.find("<b>"), std::string::npos) << list;
    EXPECT_EQ(list.find("<i>"), std::string::npos) << list;
    // The quote in the address becomes an entity, so it cannot end the href attribute early.
    EXPECT_NE(list.find("<a href=\"http://10.0.0.5/&quot;&gt;&lt;script&gt;\">"), std::string::npos) << list;
}

TEST_F(LocalServicesMap, ThePageGroupsTheServicesByCategory) {
    // The records arrive out of order, so the expected text shows the sorting: Audio before Web,
    // and Alpha before Zed within Web. Web and web form one group, and numbering restarts in each.
    map->addrecord(record("http://10.0.0.9/", "Zed", "", "Web"));
    map->addrecord(record("http://10.0.0.8/", "Alpha", "3.1", "web"));
    map->addrecord(record("http://10.0.0.7/", "", "", ""));
    map->addrecord(record("http://10.0.0.6/", "Player", "1", "Audio"));
    std::string list;
    map->servicelist(list);
    // The group without a category is headed General Services and comes last, not at its place in
    // the alphabet. An empty version drops the whole version part, and an empty label gets a
    // substitute text.
    EXPECT_EQ(list, "<br>\r\n<font size=+2>Audio</font><br>\r\n"
                    "<a href=\"http://10.0.0.6/\">1. Player</a> - <font size=1>v1</font><br>\r\n"
                    "<br>\r\n<font size=+2>Web</font><br>\r\n"
                    "<a href=\"http://10.0.0.8/\">1. Alpha</a> - <font size=1>v3.1</font><br>\r\n"
                    "<a href=\"http://10.0.0.9/\">2. Zed</a><br>\r\n"
                    "<br>\r\n<font size=+2>General Services</font><br>\r\n"
                    "<a href=\"http://10.0.0.7/\">1. ( no label )</a><br>\r\n");
}

TEST_F(LocalServicesMap, WithoutServicesThePageSaysSo) {
    std::string page;
    map->buildpage(page);
    const colorset& c = standardcolors;
    // The colours come from the standard set, so the expected text follows any change made there.
    EXPECT_EQ(page, "<html><link rel=\"shortcut icon\" href=\"favicon.ico\">\r\n"
                    "<body wordwrap=false background=\"background.gif\" bgcolor=" +
                        c.backgroundhex + " text=" + c.fonthex +
                        ">\r\n"
                        "<center>\r\n<font size=+3><img src=\"favicon.gif\"> Local Services Map</font><br>\r\n"
                        "<hr width=30%><br>\r\n"
                        "<br>\r\n<font size=+1>( No active services )</font>"
                        "<font size=2><br>\r\n<br>\r\n<br>\r\n"
                        "Local Services Map v1.00.820<br>\r\n"
                        "<u>Information</u>: Access to sitemap restricted to local intranet traffic only.<br>\r\n"
                        "Run one instance per intranet for service list stability.<br>\r\n"
                        "</font>\r\n</center>\r\n</body></html>");
    // The served page is the one the tick built.
    EXPECT_EQ(map->pagetext, page);
}

TEST_F(LocalServicesMap, TheStatusPageGoesToTheViewerOnlyWhenItChanges) {
    const std::string offline =
        "<html>\r\n<body wordwrap=true background=background.gif bgcolor=background text=font link=link "
        "alink=alink>\r\n<font size=+1><b>Status</b></font><br>\r\n<arrow> Intranet Access<tabto width=30%>Offline "
        "<img src=\"http://*/close.tep\"><br>\r\n<arrow> Services Detected<tabto width=30%>0<br>\r\n</body>\r\n"
        "</html>\r\n";
    EXPECT_EQ(map->statustext, offline);
    EXPECT_EQ(map->viewer->internalmarkup, offline);
    // This marker would be overwritten by any update. It survives a tick with an unchanged status,
    // which shows that the viewer was not given the same page again.
    map->viewer->internalmarkup = "unchanged";
    advance(1000);
    EXPECT_EQ(map->viewer->internalmarkup, "unchanged");

    forcelanaddress(0x0501A8C0, "192.168.1.");
    // The host part repeats after 250 values, but each address has its own port, so all 1234 are
    // separate entries. The page shows the number with a thousands separator.
    for (int i = 1; i <= 1234; ++i)
        map->addrecord(record("http://192.168.1." + std::to_string(i % 250 + 1) + ":" + std::to_string(i) + "/", "s"));
    advance(1000);
    EXPECT_NE(map->viewer->internalmarkup.find("<arrow> Intranet Access<tabto width=30%>Online (192.168.1.* / Class "
                                               "C)<br>\r\n<arrow> Services Detected<tabto width=30%>1,234<br>"),
              std::string::npos)
        << map->viewer->internalmarkup;
    std::string access;
    forcelanaddress(0x0500000A, "10.0.0.");
    map->accesstext(access);
    EXPECT_EQ(access, "Online (10.0.0.* / Class A)");
}

TEST_F(LocalServicesMap, TheMapHoldsAtMostFiveThousandEntries) {
    int kept = 0;
    for (int i = 0; i < 20000; ++i)
        kept += map->addrecord(
                    record("http://10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + "/", "s"))
                    ? 1
                    : 0;
    // Once the map is full, new addresses are refused and the existing entries stay.
    EXPECT_EQ(kept, tlocalservicesmap::maxentries);
    EXPECT_EQ(map->count(), tlocalservicesmap::maxentries);
}

TEST_F(LocalServicesMap, WebRepliesByPathAndPeer) {
    map->addrecord(record("http://10.0.0.5/", "Shared"));
    // The tick rebuilds the page, so the text served below includes the new service.
    advance(1000);
    // The inside address is in a private range, which is enough to be served even though the map
    // itself is offline here.
    const uint32_t inside = local(20), outside = 0x08080808;
    // A peer from outside gets silence for any of these paths, including the unknown one that
    // would earn an inside peer an error page.
    for (const char* target : {"/", "/index.html", "/any/folder/INDEX.HTML", "/favicon.gif", "/x.txt"}) {
        SCOPED_TRACE(target);
        const reply r = ask(outside, target);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.body.empty());
    }
    struct row {
        const char* target;
        int status;
        std::string body;
    };
    std::string iconheader, icon;
    // The expected icon and error page are taken from the shared services, so the rows compare the
    // map's choice of content and not the bytes themselves.
    gethtml()->iconreply("favicon.gif", iconheader, icon);
    std::string notfound;
    getwec()->pagefor(404, notfound);
    // The rows show how a path is matched: by its last part, whatever the folder or letter case,
    // and after percent decoding, where %2E is a dot.
    const row rows[] = {
        {"/", 200, map->pagetext},
        {"/index.html", 200, map->pagetext},
        {"/some/folder/INDEX.HTML", 200, map->pagetext},
        {"/index%2Ehtml", 200, map->pagetext},
        {"/background.gif", 200, gethtml()->backgroundimage()},
        {"/favicon.gif", 200, icon},
        {"/raw.html", 404, notfound},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.target);
        const reply got = ask(inside, r.target);
        EXPECT_EQ(got.status, r.status);
        EXPECT_EQ(got.body, r.body);
    }
    // Makes sure that the page compared above really listed the service.
    EXPECT_NE(map->pagetext.find("1. Shared"), std::string::npos);
    EXPECT_NE(ask(inside, "/favicon.ico").body, "");
}

TEST_F(LocalServicesMap, PingsGoOutAndRecordsComeBackOverDatagrams) {
    forcelanaddress(0x0100007F, "127.0.0.");
    rawpeer node;
    // Pings go to the node's port, whatever number the system gave it.
    map->pingport = node.port();
    // The map's server on a port free for both kinds (another program may take it first: a
    // few tries); the receiver follows it.
    uint16_t port = 0;
    // The port reaches the server through the stored setting: it is written, the broadcast
    // announces the change, and then listening is tried. The loop ends with the first try that
    // succeeds.
    for (int attempt = 0; attempt < 8 && !map->managed->server->islistening(); ++attempt) {
        port = freesharedport();
        store->settext(500, std::to_string(port));
        store->broadcast();
        map->managed->server->startlistening();
    }
    ASSERT_TRUE(map->managed->server->islistening());
    // The receiver gets its port in the map's own rounds, so the clock has to run before it can be
    // checked.
    run(1500);
    ASSERT_TRUE(map->receiver->islistening());
    EXPECT_EQ(map->receiver->port, map->managed->server->port);
    // The first ping of the first tick goes to host 1: the node on 127.0.0.1.
    std::vector<std::string> pings;
    // Waits for at most 100 rounds of 50 ms, or 5 s on the injected clock, and stops at the first
    // datagram.
    for (int i = 0; i < 100 && pings.empty(); ++i) {
        run(50);
        pings = node.take();
    }
    ASSERT_FALSE(pings.empty());
    const std::string ping = pings[0].substr(tudpbasic::headerlength);
    // After the channel's header, a ping carries its tag, the map's own address and the port where
    // it expects records, both numbers lowest byte first.
    EXPECT_EQ(ping, "LSMnode:" + le32(0x0100007F) + le32(map->receiver->port));
    // The ping to host 1 is only the start: by now the map has gone on through many further hosts.
    EXPECT_GE(map->pinghost, 20);

    // The node answers with a record in the channel's packet form.
    node.sendto(map->receiver->port,
                "u" + le32(1) + le32(0x5EED) + record("http://127.0.0.1:" + std::to_string(port) + "/", "Node"));
    // The datagram arrives through the socket notices, so rounds are run until the entry appears
    // or the tries are used up.
    for (int i = 0; i < 100 && inuse() == 0; ++i)
        run(50);
    ASSERT_EQ(inuse(), 1);
    EXPECT_EQ(map->labels[0], "Node");
    // From outside the local network nothing is taken.
    map->onreceive(map->receiver, 0x08080808, false, false, record("http://10.0.0.5/", "x"), 1);
    EXPECT_EQ(map->count(), 1);
}

} // namespace
} // namespace tolvex
