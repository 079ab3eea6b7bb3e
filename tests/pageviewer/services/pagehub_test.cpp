/*
 * Tests the queue between pages and the limited set of network clients. A page asks for an
 * address, tick() hands queued requests to free clients, the test plays the server through the
 * fake client's reply, more and end, and asking again reports progress or collects the result.
 * Collecting frees the record, so the same call both queues and polls. Time comes from a fake tick
 * source, so the scan speed can be tested without waiting.
 */
#include "pageviewer/services/pagehub.h"

#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "net/client/clientredirect.h"
#include "platform/sys/time.h"
#include "tests/pageviewer/services/fakehub.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvex {
namespace {

using testing::fakeclient;
using testing::fakehub;

// Kept at namespace scope because the tick source lambda in SetUp captures nothing.
uint32_t fakenow = 0;

// Gives each test a new hub with one page slot, running on fake time.
class PageHub : public frameworktest {
protected:
    void SetUp() override {
        plat::sys::settickSource([] { return fakenow; });
        resettickclock();
        // An earlier test may have moved the time on, so it is put back to 1000 and read once
        // before the hub exists.
        fakenow = 1000;
        tickms();
        hub = std::make_unique<fakehub>();
        slot = hub->allocpage();
    }
    // The hub goes first, while the fake clock is still in place. Then the real source returns and
    // the clock is reset, so no fake time reaches later tests.
    void TearDown() override {
        hub.reset();
        plat::sys::settickSource(nullptr);
        resettickclock();
    }
    // True means a finished result was handed over in state. False means it is queued, still
    // running or refused, and state.status tells a refusal (404) from waiting (0).
    bool ask(const std::string& address, const std::string& text = "") { return hub->request(slot, address, text, state); }
    int running() const {
        int n = 0;
        for (int i = 0; i < tpagehub::clientcount; ++i)
            if (hub->client(i) && hub->client(i)->fetchrunning) ++n;
        return n;
    }
    std::unique_ptr<fakehub> hub;
    int32_t slot = -1;
    tpagehub::tstate state;
};

TEST_F(PageHub, SlotsRunOutAtFourHundredAndUnknownSlotsAnswerNotFound) {
    EXPECT_EQ(slot, 0);
    for (int i = 1; i < tpagehub::pageslots; ++i) ASSERT_EQ(hub->allocpage(), i);
    // A variable of its own, since freepage and the other tests work with slot. With every slot
    // taken allocpage gives -1, and a request for that slot is answered with 404 at once.
    int32_t extra = hub->allocpage();
    EXPECT_EQ(extra, -1);
    EXPECT_FALSE(hub->request(extra, "http://h.test/a", "", state));
    EXPECT_EQ(state.status, 404);
    EXPECT_FALSE(ask(""));
    EXPECT_EQ(state.status, 404);
    // freepage also sets the caller's variable to -1, and the freed number is the next one handed
    // out.
    hub->freepage(slot);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(hub->allocpage(), 0);
}

TEST_F(PageHub, SeventhRequestWaitsForAClientUnderTheLimitOfSix) {
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(ask("http://h.test/" + std::to_string(i)));
    hub->tick();
    EXPECT_EQ(running(), 6);
    EXPECT_EQ(hub->fetched.size(), 6u);
    hub->tick();
    EXPECT_EQ(hub->fetched.size(), 6u);
    hub->fetching("http://h.test/2")->reply("HTTP/1.0 200 OK\r\n\r\n", "two");
    // Ending the fetch frees the client even though the result has not been collected, so the next
    // tick can already start the seventh request.
    hub->fetching("http://h.test/2")->end(200);
    hub->tick();
    ASSERT_EQ(hub->fetched.size(), 7u);
    EXPECT_EQ(hub->fetched.back(), "http://h.test/6");
    EXPECT_TRUE(ask("http://h.test/2"));
    EXPECT_EQ(state.status, 200);
    EXPECT_EQ(state.content, "two");
    EXPECT_EQ(state.finaladdress, "http://h.test/2");
    // Collected: the record is free and the next ask queues it anew.
    EXPECT_FALSE(ask("http://h.test/2"));
    EXPECT_EQ(state.status, 0);
}

TEST_F(PageHub, BandwidthIsSharedAmongBusyClientsWithAFloor) {
    struct row {
        int busy;
        int32_t cap, rate;
    };
    // The cap is divided by the number of busy clients: 5120000 / 3 gives 1706666. With none busy
    // it is passed on whole. 150 / 3 would be 50, which the floor raises to 100.
    const row rows[] = {{0, 5120000, 5120000}, {3, 5120000, 1706666}, {6, 5120000, 853333}, {3, 150, 100}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.busy);
        // Clears what the row before left: the records are cancelled and fetches still running are
        // ended, so the busy count starts at zero.
        hub->cancelpage(slot);
        for (int i = 0; i < tpagehub::clientcount; ++i)
            if (hub->client(i) && hub->client(i)->fetchrunning) hub->fake(i)->end(904);
        for (int i = 0; i < r.busy; ++i) ask("http://h.test/" + std::to_string(i));
        if (r.busy == 0) ask("http://h.test/only");
        hub->tick();
        // This row's only fetch is ended before the cap is set, so no client counts as busy.
        if (r.busy == 0) hub->fetching("http://h.test/only")->end(200);
        hub->setbandwidth(r.cap);
        for (int i = 0; i < tpagehub::clientcount; ++i) EXPECT_EQ(hub->client(i)->rate, r.rate);
    }
    hub->setbandwidth(-5);
    EXPECT_EQ(hub->bandwidthcap(), 0);
}

TEST_F(PageHub, ConcurrencyIsClampedAndStoredPlusOne) {
    // The limit is the value plus one, kept between 1 and 10: 5 gives 6, -3 gives 1 and 50 gives
    // 10.
    const int32_t rows[][2] = {{5, 6}, {0, 1}, {-3, 1}, {9, 10}, {50, 10}};
    for (const auto& r : rows) {
        hub->setconcurrency(r[0]);
        EXPECT_EQ(hub->clientlimit(), r[1]) << r[0];
    }
}

TEST_F(PageHub, ResultZeroBecomesNotFoundAndFailuresPassOn) {
    const int32_t rows[][2] = {{0, 404}, {912, 912}, {919, 919}, {917, 917}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r[0]);
        ask("http://h.test/x");
        hub->tick();
        hub->fetching("http://h.test/x")->end(r[0]);
        // Collecting frees the record, so the next row can ask for the same address and have it
        // fetched again.
        EXPECT_TRUE(ask("http://h.test/x"));
        EXPECT_EQ(state.status, r[1]);
    }
}

TEST_F(PageHub, CancelWhileRunningStopsTheClientAtItsNextHook) {
    ask("http://h.test/big");
    hub->tick();
    fakeclient* c = hub->fetching("http://h.test/big");
    ASSERT_NE(c, nullptr);
    // The record is dropped at once, and the address matches in another case. The client keeps
    // running until reply() calls into the hub, which then ends it with 904.
    hub->cancelrequest(slot, "HTTP://H.TEST/BIG");
    EXPECT_FALSE(hub->hasrequests(slot));
    c->reply("HTTP/1.0 200 OK\r\n\r\n", "late");
    EXPECT_EQ(c->resultcode, 904);
    EXPECT_TRUE(c->isidle());
    EXPECT_FALSE(hub->hasrequests(slot));
    // The freed client serves the next request.
    ask("http://h.test/next");
    hub->tick();
    EXPECT_NE(hub->fetching("http://h.test/next"), nullptr);
}

TEST_F(PageHub, AFreedPageDropsItsRecordsAndItsLateRepliesReachNothing) {
    ask("http://h.test/big");
    hub->tick();
    fakeclient* c = hub->fetching("http://h.test/big");
    ASSERT_NE(c, nullptr);
    // Saved because freepage sets slot to -1.
    const int32_t was = slot;
    hub->freepage(slot);
    EXPECT_FALSE(hub->record(was, 0).inuse);
    c->reply("HTTP/1.0 200 OK\r\n\r\n", "late");
    EXPECT_EQ(c->resultcode, 904);
    // The slot comes back with empty records.
    slot = hub->allocpage();
    EXPECT_EQ(slot, was);
    EXPECT_FALSE(hub->hasrequests(slot));
    EXPECT_TRUE(hub->record(slot, 0).address.empty());
    EXPECT_FALSE(ask("http://h.test/big"));
    EXPECT_TRUE(hub->record(slot, 0).inuse);
}

TEST_F(PageHub, AddressesDifferingInCaseShareOneRecord) {
    ask("http://h.test/Pic.png");
    ask("HTTP://H.TEST/pic.PNG");
    int used = 0;
    for (int i = 0; i < tpagehub::records; ++i) used += hub->isrecordused(slot, i);
    EXPECT_EQ(used, 1);
}

TEST_F(PageHub, EleventhResourceIsQueuedOnceARecordFrees) {
    for (int i = 0; i < 10; ++i) ask("http://h.test/" + std::to_string(i));
    // All ten records are taken, so this ask is refused without being queued and the page has to
    // ask again. Once /0 is collected, the same call takes the free record, and the count is ten
    // again.
    EXPECT_FALSE(ask("http://h.test/10"));
    EXPECT_FALSE(ask("http://h.test/10"));
    hub->tick();
    hub->fetching("http://h.test/0")->end(200);
    EXPECT_TRUE(ask("http://h.test/0"));
    EXPECT_FALSE(ask("http://h.test/10"));
    int used = 0;
    for (int i = 0; i < tpagehub::records; ++i) used += hub->isrecordused(slot, i);
    EXPECT_EQ(used, 10);
}

TEST_F(PageHub, ProgressFollowsSentAndReceivedBytes) {
    const std::string post = "POST /f HTTP/1.0\r\n\r\n"; // 20 bytes
    ask("http://h.test/f", post);
    hub->tick();
    fakeclient* c = hub->fetching("http://h.test/f");
    // A request given with its own text is sent exactly as it is.
    EXPECT_EQ(c->build("/f", "h.test"), post);
    // Byte counts are kept multiplied by msfixed. 10 of the 20 bytes sent gives an upload of 50.
    c->bytessent = 10 * msfixed;
    c->sentnotice(c);
    ask("http://h.test/f");
    EXPECT_EQ(state.upload, 50);
    EXPECT_EQ(state.download, 0);
    // The first reply puts the upload at 100. One byte of 4000 is 0.025 percent, cut down to 0.
    c->reply("HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\n", "a", 4000);
    ask("http://h.test/f");
    EXPECT_EQ(state.upload, 100);
    EXPECT_EQ(state.download, 0);
    // Small pieces stay with the client; a piece over 999 characters moves.
    c->more(std::string(500, 'b'));
    ask("http://h.test/f");
    EXPECT_EQ(state.content, "a");
    // The client now holds 500 + 600 = 1100 characters, over the limit, so they move and the
    // content grows from 1 to 1101. 1101 of 4000 is 27.5 percent, shown as 27.
    c->more(std::string(600, 'c'));
    ask("http://h.test/f");
    EXPECT_EQ(state.content.size(), 1101u);
    EXPECT_EQ(state.download, 27);
    // Brings the total to 1101 + 2899 = 4000, the announced length.
    c->more(std::string(2899, 'd'));
    c->end(200);
    EXPECT_TRUE(ask("http://h.test/f"));
    EXPECT_EQ(state.content.size(), 4000u);
    EXPECT_EQ(state.download, 100);
}

TEST_F(PageHub, DefaultRequestIsAPlainGet) {
    useragent = "Tolvex/1.0";
    ask("http://h.test/a.png");
    hub->tick();
    EXPECT_EQ(hub->fetching("http://h.test/a.png")->build("/a.png", "h.test:8080"),
              "GET /a.png HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: Tolvex/1.0\r\nHost: "
              "h.test:8080\r\n\r\n");
    EXPECT_EQ(hub->client(0)->sizelimit, tpagehub::resourcelimit);
}

TEST_F(PageHub, ScanCoversEverySlotOnlyDuringTheFastSpan) {
    std::vector<int32_t> slots;
    for (int i = 1; i < 60; ++i) slots.push_back(hub->allocpage());
    // Slot 59 lies beyond the first 40, so once the fast span is over one tick does not reach it
    // and the second does.
    hub->request(59, "http://h.test/late", "", state);
    fakenow += 31000; // the fast scan is over: 40 slots a tick
    hub->tick();
    EXPECT_TRUE(hub->fetched.empty());
    hub->tick();
    EXPECT_EQ(hub->fetched.size(), 1u);
    // Closing: no client is handed out.
    programstate = 1;
    hub->request(1, "http://h.test/closing", "", state);
    hub->tick();
    EXPECT_EQ(hub->fetched.size(), 1u);
    programstate = 0;
}

} // namespace
} // namespace tolvex
