/*
 * Drives a page viewer through whole page loads and checks the statuses, the source shown and the
 * load state it ends with. One fixture talks to scripted servers over loopback sockets, so its
 * tests repeat small steps until a condition holds or a time limit passes. The other puts a fake
 * hub in the global slot before the viewer is set up, and the test itself answers each fetch. In
 * both, resource 0 is the document and the images follow it, and a load must be stepped forward
 * because navigate only begins it.
 */
#include "pageviewer/viewer/pageviewer.h"

#include "core/services/getters.h"
#include "net/lookups/lookups.h"
#include "net/sockets/network.h"
#include "pageviewer/services/pagehub.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "toolkit/forms/virtualform.h"
#include "tests/net/client/scriptserver.h"
#include "tests/pageviewer/services/fakehub.h"
#include "tests/pageviewer/testfiles.h"
#include "tests/pageviewer/viewerfixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tolvex {
namespace {

using testing::scriptreply;
using testing::scriptserver;

using testing::bmp;

// The length is taken from the body, so a client can tell a whole reply from one cut short: a body
// of 5 bytes is announced as "Content-Length: 5".
std::string ok(const std::string& type, const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

class PageLoading : public testing::viewertest {
protected:
    void SetUp() override {
        viewertest::SetUp();
        // Loopback only, with a resolver that answers 0 for every name, keeps these tests off
        // outside networks and name servers; the scripted servers are reached by their loopback
        // addresses.
        plat::net::setloopbackonly(true);
        plat::net::setresolver([](const std::string&) { return 0u; });
        trootobject::createinslot<tlookupmanagement>(&lookupsslot);
        trootobject::createinslot<tnetwork>(&networkslot);
    }
    void TearDown() override {
        // The base fixture is torn down while the services still exist. After it the hub goes
        // before the network and the lookups go last, the reverse of the order in which SetUp made
        // those two.
        viewertest::TearDown();
        delete pagehubslot;
        delete networkslot;
        delete lookupsslot;
        for (int i = 0; i < 10; ++i) plat::app::processmessages();
        plat::net::setresolver(nullptr);
    }
    // The condition is tested before the clock, so one that already holds returns true without a
    // step. Each round advances the fixture by 20, handles waiting messages and sleeps briefly,
    // which gives the sockets real time to work. After ten seconds of steady time it returns
    // false, so callers wrap it in ASSERT_TRUE.
    bool rununtil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            advance(20);
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

TEST_F(PageLoading, ANetworkPageLoadsItsImagesWithAtMostTenQueued) {
    int busiest = 0;
    // Declared before the main server, whose script uses its address for the redirect of /i5.bmp,
    // so it is also destroyed after it.
    scriptserver other([](const std::string&) { return scriptreply{ok("image/bmp", bmp())}; });
    std::string page = "<html><head><title>pics</title></head><body background=\"/bg.bmp\">";
    for (int i = 0; i < 12; ++i) page += "<img src=\"/i" + std::to_string(i) + ".bmp\">";
    page += "<img src=\"http://*/uc.home\">";
    scriptserver server([&](const std::string& request) {
        const std::string target = scriptserver::targetof(request);
        if (target == "/page.html") return scriptreply{ok("text/html", page)};
        if (target == "/i3.bmp" || target == "/i7.bmp") return scriptreply{"HTTP/1.0 404 Not Found\r\n\r\n"};
        if (target == "/i5.bmp")
            return scriptreply{"HTTP/1.0 302 Found\r\nLocation: " + other.base() + "/moved.bmp\r\n\r\n"};
        return scriptreply{ok("image/bmp", bmp())};
    });
    const std::string base = server.base();
    viewer->navigate(base + "/page.html");
    ASSERT_TRUE(rununtil([&] {
        // The hub may not exist yet in the first rounds. The condition doubles as a probe: every
        // round counts the records this viewer's slot holds, and busiest keeps the highest count
        // seen.
        if (tpagehub* hub = getpagehub()) {
            int used = 0;
            for (int r = 0; r < tpagehub::records; ++r) used += hub->isrecordused(viewer->hubslot, r);
            busiest = std::max(busiest, used);
        }
        return viewer->loadcount == 1 && !viewer->loading;
    }));
    EXPECT_EQ(viewer->title, "pics");
    EXPECT_LE(busiest, 10);
    // One document, one background, twelve images and the command address make 15 resources.
    ASSERT_GE(viewer->resaddress.size(), 15u);
    int loaded = 0, failed = 0;
    // Starts at 1 to leave out the document. Of the other 14, i3, i7 and the command fail; the
    // redirected i5 counts as loaded because its final status is 200.
    for (size_t i = 1; i < viewer->resaddress.size(); ++i) {
        SCOPED_TRACE(viewer->resaddress[i]);
        if (viewer->resstatus[i] == 200) ++loaded;
        else ++failed;
        EXPECT_NE(viewer->resstatus[i], 0);
    }
    EXPECT_EQ(loaded, 11); // ten images and the background
    EXPECT_EQ(failed, 3);  // two missing, and the command
    EXPECT_EQ(viewer->resstatus[size_t(viewer->resourceindex("*/uc.home"))], 404);
    EXPECT_NE(viewer->background, nullptr);
    // The moved image came from the second server; every request is a plain GET.
    EXPECT_EQ(other.requests().size(), 1u);
    for (const std::string& r : server.requests()) EXPECT_EQ(r.compare(0, 4, "GET "), 0) << r;
    // The step that ended the load still showed 100; the next one clears it.
    advance(100);
    EXPECT_EQ(viewer->progress, 0);
}

TEST_F(PageLoading, ABrokenDocumentShowsTheNotFoundNotice) {
    const std::string rows[] = {
        "",                                                          // closed before any header
        "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(60, 'x'), // cut short
    };
    for (const std::string& reply : rows) {
        scriptserver server([&](const std::string&) { return scriptreply{reply}; });
        // The viewer is reused for both rows and its count keeps growing, so each row waits for
        // one more than it started with. A failed load is counted too.
        const int before = viewer->loadcount;
        viewer->navigate(server.base() + "/doc.html");
        ASSERT_TRUE(rununtil([&] { return viewer->loadcount == before + 1 && !viewer->loading; }));
        EXPECT_NE(viewer->resstatus[0], 200);
        // The expected notice is built by the viewer for the same address, so the test does not
        // depend on its wording.
        std::string notice;
        viewer->notfoundnotice(viewer->currentaddressvalue, notice);
        EXPECT_EQ(viewer->source, notice);
    }
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

TEST_F(PageLoading, StopEndsALoadThatHangsAndViewersWithoutNetworkPagesStartNoClient) {
    viewer->internalmarkup = "<html><body>inside";
    viewer->navigate("*/internal.html");
    ASSERT_TRUE(rununtil([&] { return viewer->loadcount == 1 && !viewer->loading; }));
    ASSERT_GE(viewer->hubslot, 0);
    // The internal page gave the viewer a hub slot, yet finished without a client being started.
    EXPECT_EQ(getpagehub()->client(0), nullptr);

    // Without a Content-Length nothing announces where the body ends, so the load is still active
    // when stop is called.
    scriptserver server([](const std::string&) { return scriptreply{"HTTP/1.0 200 OK\r\n\r\npartial", false}; });
    viewer->navigate(server.base() + "/slow.html");
    // Waiting for the request to reach the server makes sure that stop meets a load already under
    // way.
    ASSERT_TRUE(rununtil([&] { return server.requests().size() == 1; }));
    EXPECT_TRUE(viewer->isactive());
    viewer->stop();
    ASSERT_TRUE(rununtil([&] { return !viewer->loading; }));
    EXPECT_EQ(viewer->resstatus[0], 904);
    EXPECT_FALSE(getpagehub()->hasrequests(viewer->hubslot));
    EXPECT_FALSE(viewer->isactive());
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

TEST_F(PageLoading, AnEncryptedSchemeIsRefusedWithoutSendingAnything) {
    scriptserver server([](const std::string&) { return scriptreply{"HTTP/1.0 200 OK\r\n\r\nplain"}; });
    viewer->navigate("https://127.0.0.1:" + std::to_string(server.port()) + "/secret.html");
    ASSERT_TRUE(rununtil([&] { return viewer->loadcount == 1 && !viewer->loading; }));
    EXPECT_EQ(viewer->resstatus[0], 912);
    // The server is listening and would answer, so a count of 0 shows that the refusal came before
    // any connection.
    EXPECT_EQ(server.accepted(), 0);
    std::string notice;
    viewer->notfoundnotice(viewer->currentaddressvalue, notice);
    EXPECT_EQ(viewer->source, notice);
}

// The hub's clients played by the test: nothing reaches a socket.
class PageLoadingServed : public testing::viewertest {
protected:
    void SetUp() override {
        saved = pagehubslot;
        hub = new testing::fakehub();
        pagehubslot = hub; // the viewer takes its slot here
        viewertest::SetUp();
    }
    void TearDown() override {
        // The viewer must be torn down while the fake is still in the slot. The old hub is then
        // put back before the fake is deleted, so the slot never points at a deleted object.
        viewertest::TearDown();
        pagehubslot = saved;
        delete hub;
    }
    // The address must be one the hub is fetching at that moment. A failed ASSERT_NE leaves only
    // this helper, not the calling test.
    void serve(const std::string& url, const std::string& body) {
        testing::fakeclient* c = hub->fetching(url);
        ASSERT_NE(c, nullptr) << url;
        c->reply("HTTP/1.0 200 OK\r\n\r\n", body, int64_t(body.size()));
        c->end(200);
    }
    testing::fakehub* hub = nullptr;
    trootobject* saved = nullptr;
};

TEST_F(PageLoadingServed, TheDocumentIsPaintedBeforeItsImagesArrive) {
    showinwindow();
    viewer->setbounds(0, 0, 300, 200);
    form->paintdirty();
    viewer->navigate("http://h.test/page.html");
    viewer->tick(); // the load starts and the document is asked for
    hub->tick();
    ASSERT_EQ(hub->fetched.size(), 1u);
    serve(hub->fetched[0], "<body>words <img src=a.bmp> <img src=b.bmp></body>");
    // Flushes paints already due, so that a higher count later can only come from the document's
    // arrival.
    form->paintdirty();
    const uint32_t before = viewer->content->paints;
    viewer->tick(); // the document arrives; its images go to the hub
    hub->tick();
    form->paintdirty();
    EXPECT_GT(viewer->content->paints, before);
    EXPECT_TRUE(viewer->loading);
    // The list keeps finished fetches, so it now holds the document and both images. Status 0
    // below means that the first image has no result yet.
    ASSERT_EQ(hub->fetched.size(), 3u);
    EXPECT_EQ(viewer->resstatus[1], 0);
    for (size_t i = 1; i < 3; ++i) serve(hub->fetched[i], bmp());
    viewer->tick();
    viewer->tick();
    EXPECT_FALSE(viewer->loading);
    EXPECT_EQ(viewer->resstatus[1], 200);
    EXPECT_EQ(viewer->resstatus[2], 200);
}

} // namespace
} // namespace tolvex
