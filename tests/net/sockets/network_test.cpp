/*
 * Drives the network manager over real loopback sockets and checks what its handles, counters,
 * rates, timeouts and status table report. The fixture builds a tnetwork with its lookup table,
 * puts in a fake resolver and a tick counter moved by hand, and gathers accepted connections in a
 * list the tests read. Work that takes several rounds goes through rununtil, which ticks the
 * lookups and pumps messages on the test's own thread. It does not call net->tick(), so tests that
 * need a refilled budget or a timeout call that themselves. The last tests put curl or python3 at
 * the other end.
 */
#include "net/sockets/network.h"

#include "core/general/textcodecs.h"
#include "core/native/systemhelpers.h"
#include "core/services/counters.h"
#include "core/timers/tickclock.h"
#include "net/lookups/lookups.h"
#include "net/services/netservices.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "platform/sys/time.h"
#include "support/commandoutput.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tolvex {
namespace {

// The milliseconds the tick clock reads during these tests. It moves just where a test adds to it,
// so a slow machine cannot cause a timeout. It is not set back between tests, which is why they
// work with differences and not with absolute times.
std::atomic<uint32_t> clockms{5000000};

// What a shell command writes to its standard output.
std::string output(const std::string& command) {
    return commandoutput(command);
}

// A python3 script in the build folder, named by the port it uses.
std::string writescript(const std::string& name, int port, const std::string& script) {
    // The path is absolute below the build folder, so the python3 command finds the script
    // whatever the current folder is. The caller removes the file once the script has run.
    const std::string path = std::string(TOLVEX_BUILD_DIR) + "/" + name + "-" + std::to_string(port) + ".py";
    if (FILE* f = fopen(path.c_str(), "w")) {
        fputs(script.c_str(), f);
        fclose(f);
    }
    return path;
}

// Owns the manager and its lookups for one test and restores the process-wide hooks (resolver,
// tick source, socket window) afterwards. Since the listener's handler gets a pointer to the
// fixture, accepted connections end up in its fields.
class Network : public frameworktest {
protected:
    void SetUp() override {
        // Comes before a socket is opened, so that the whole test is held to loopback
        // destinations; the guard test below counts the refusals this gives.
        plat::net::setloopbackonly(true);
        // The source is replaced before the clock is reset and read, so the reset clock starts
        // from clockms and not from real time.
        plat::sys::settickSource([] { return clockms.load(); });
        resettickclock();
        tickms();
        // Answers a single name, and 0 for others, which stands for an unresolvable name. Tests
        // thus never depend on a real name server.
        plat::net::setresolver(
            [](const std::string& name) { return name == "good.test" ? texttoip("127.0.0.1") : 0u; });
        lookups = std::make_unique<tlookupmanagement>();
        net = std::make_unique<tnetwork>();
        // The manager gets a bare pointer while the fixture keeps ownership, so the lookups have
        // to outlive it.
        net->setlookups(lookups.get());
    }
    void TearDown() override {
        // The manager goes first because it still points at the lookups.
        net.reset();
        lookups.reset();
        // Pumps for about 20 ms so that messages left over from this test are handled now and not
        // in the next one. This happens while the fake clock and resolver are still in place.
        for (int i = 0; i < 20; ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        plat::net::setresolver(nullptr);
        plat::sys::settickSource(nullptr);
        resettickclock();
        // Also covers a test that stopped at a failed ASSERT before it cleared the window itself.
        setsocketwindow(0);
    }
    // Calls done until it is true or ms of real time have passed, and returns false on timeout.
    // The condition is tested before the first round and again after each sleep. It runs once per
    // round, so callers put their send and receive calls inside it and let it act as the loop
    // body. The limit uses the steady clock because clockms stands still here.
    bool rununtil(const std::function<bool()>& done, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            lookups->tick();
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A listener whose connections are adopted as they come.
    uint64_t serve(int port) {
        // Stays 0 when the manager cannot open the listener, and callers test for that.
        uint64_t handle = 0;
        net->listen(port, 0, handle, "test server",
                    {[](void* data, tobjectex*) {
                         auto* self = static_cast<Network*>(data);
                         // The accepted socket is still a plain descriptor. Only adopt gives it a
                         // slot tied to the listener, and a result of 0 means it got none, so it
                         // is not recorded.
                         const int s = acceptsocket(self->net->socket(self->listener), nullptr, nullptr);
                         uint64_t adopted = 0;
                         self->net->adopt(self->listener, self->net->port(self->listener), adopted, s);
                         if (adopted != 0) self->accepted.push_back(adopted);
                     },
                     this});
        // The handler looks the listener up through this field when it runs, so it is set before
        // the caller starts to pump messages.
        listener = handle;
        return handle;
    }
    // A connected client and its server-side slot.
    void pair(uint64_t& client, uint64_t& server) {
        // Both handles come back through references because gtest's ASSERT macros need a function
        // that returns void.
        const int port = freeport();
        ASSERT_NE(serve(port), 0u);
        std::string host, target;
        net->connect("127.0.0.1:" + std::to_string(port) + "/p?q=1", "", client, host, target);
        ASSERT_NE(client, 0u);
        // connect splits the address at the first slash: the part before it, port included,
        // becomes the host, and the rest, query included, becomes the target.
        EXPECT_EQ(host, "127.0.0.1:" + std::to_string(port));
        EXPECT_EQ(target, "/p?q=1");
        // Waits for both ends, since the system can complete a connection for the client before
        // the handler has accepted it on the server side.
        ASSERT_TRUE(rununtil([&] { return net->state(client) == tnetwork::stateconnected && !accepted.empty(); }));
        server = accepted.back();
    }
    std::unique_ptr<tlookupmanagement> lookups;
    std::unique_ptr<tnetwork> net;
    uint64_t listener = 0;
    // Handles in order of arrival; the tests take the last as the newest. Entries stay after a
    // connection is closed, so a handle here may be stale.
    std::vector<uint64_t> accepted;
};

TEST_F(Network, RoundTripBetweenAClientAndAnAcceptedConnection) {
    uint64_t client = 0, server = 0;
    pair(client, server);
    EXPECT_EQ(net->kind(client), tnetwork::kindclient);
    // An adopted connection has its own kind, different from both the listener and an outgoing
    // client.
    EXPECT_EQ(net->kind(server), tnetwork::kindserverthread);
    EXPECT_EQ(net->kind(listener), tnetwork::kindserver);
    EXPECT_EQ(net->peeraddress(client), texttoip("127.0.0.1"));
    EXPECT_EQ(net->clientaddress(server), texttoip("127.0.0.1"));
    EXPECT_EQ(net->resultcode(client), 200);

    std::string queue = "hello", got;
    // receive appends to its string, so the text may arrive in several pieces over several rounds.
    // send takes what it could pass on off the front of the queue.
    ASSERT_TRUE(rununtil([&] {
        net->send(client, queue);
        net->receive(server, got);
        return got == "hello";
    }));
    EXPECT_TRUE(queue.empty());
    queue = "world";
    std::string back;
    ASSERT_TRUE(rununtil([&] {
        net->send(server, queue);
        net->receive(client, back);
        return back == "world";
    }));
    // Byte counts are fixed-point, scaled by msfixed, so 5 bytes read as 5 * msfixed.
    EXPECT_EQ(net->bytessent(client), 5 * msfixed);
    EXPECT_EQ(net->bytesreceived(client), 5 * msfixed);
    // The listener carries the traffic of the connection adopted under it. The overall total is 10
    // and not 15: 5 bytes from the client and 5 from the server, with the listener's share not
    // added again.
    EXPECT_EQ(net->bytessent(listener), 5 * msfixed);
    EXPECT_EQ(net->bytesreceived(listener), 5 * msfixed);
    EXPECT_EQ(net->totalsent, 10 * msfixed);

    // The client closes: the server side hears the end of its input and drains, but stays
    // open for a reply, as a peer that only half-closed still reads one.
    net->close(client);
    EXPECT_FALSE(net->isvalid(client));
    ASSERT_TRUE(rununtil([&] {
        std::string rest;
        EXPECT_EQ(net->receive(server, rest), 0);
        return !net->isreadable(server);
    }));
    EXPECT_FALSE(net->isclosing(server));
    // Asks only whether a send would be possible; nothing is written.
    EXPECT_TRUE(net->cansend(server, "x", false));
}

TEST_F(Network, QueueLeavesInChunksWithinTheRatePerTick) {
    uint64_t client = 0, server = 0;
    pair(client, server);
    net->setrate(client, 30000);
    // A chunk is a fifth of the rate: 30000 / 5 = 6000 bytes for one send.
    EXPECT_EQ(net->chunksize(client), 6000);
    std::string queue(100000, '\0');
    // A running pattern instead of one repeated byte, so that lost or swapped pieces show up in
    // the final comparison.
    for (size_t i = 0; i < queue.size(); ++i)
        queue[i] = char(i * 7);
    const std::string sent = queue;
    std::string got;
    int windowsum = 0, ticks = 0;
    // Five chunks of 6,000 use up the 30,000 of one tick, and the sixth send returns 0. After
    // three ticks 90,000 bytes are gone, and the last 10,000 leave as 6,000 and 4,000, which ends
    // the loop with ticks at 3. The limit of 10 stops the loop if sending stalls.
    while (!queue.empty() && ticks < 10) {
        const int k = net->send(client, queue);
        EXPECT_LE(k, 6000);
        windowsum += k;
        EXPECT_LE(windowsum, 30000);
        // Reading along keeps the system's socket buffers from filling up; otherwise a send could
        // return 0 with budget left.
        net->receive(server, got);
        if (k == 0) {
            // The budget is spent: only the next tick refills it.
            EXPECT_EQ(net->budget(client), 0);
            net->tick();
            ++ticks;
            windowsum = 0;
        }
    }
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(ticks, 3);
    ASSERT_TRUE(rununtil([&] {
        net->receive(server, got);
        return got.size() >= sent.size();
    }));
    EXPECT_EQ(got, sent);
}

TEST_F(Network, TwoQueuesLeaveEndToEndWithinTheChunk) {
    uint64_t client = 0, server = 0;
    pair(client, server);
    net->setrate(client, 30000); // chunks of 6,000 bytes
    std::string head(4000, 'h'), body(9000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 13);
    const std::string sent = head + body;
    // The first send takes the whole head and the start of the body; the head is never left
    // behind a piece of the body.
    EXPECT_EQ(net->send(client, head, body), 6000);
    EXPECT_TRUE(head.empty());
    EXPECT_EQ(body.size(), 7000u);
    EXPECT_EQ(net->send(client, body), 6000);
    EXPECT_EQ(body.size(), 1000u);
    std::string more = "tail", got;
    // The 4 bytes of the new head go before the last 1,000 of the body, in one send of 1,004. The
    // three sends add up to 13,004, well inside one tick's 30,000, so no tick is needed.
    EXPECT_EQ(net->send(client, more, body), 1004);
    EXPECT_TRUE(more.empty() && body.empty());
    EXPECT_EQ(net->bytessent(client), 13004 * msfixed);
    ASSERT_TRUE(rununtil([&] {
        net->receive(server, got);
        return got.size() >= 13004;
    }));
    // The tail was queued after 12,000 bytes had already left, so it lands between them and the
    // last 1,000 bytes of the body.
    EXPECT_EQ(got, sent.substr(0, 12000) + "tail" + sent.substr(12000));
}

// Sent from an offset, the second queue keeps its size and only the offset moves; with the first
// queue empty the second goes alone.
TEST_F(Network, ASecondQueueSentFromAnOffsetKeepsItsSize) {
    uint64_t client = 0, server = 0;
    pair(client, server);
    net->setrate(client, 30000); // chunks of 6,000 bytes
    std::string head(4000, 'h'), none, got;
    std::string body(9000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    size_t at = 0;
    // The head takes 4,000 of the chunk and the offset moves on by the other 2,000. The next two
    // sends carry it to 8,000 and then to 9,000, the end of the body.
    EXPECT_EQ(net->send(client, head, body, at), 6000);
    EXPECT_TRUE(head.empty());
    EXPECT_EQ(at, 2000u);
    EXPECT_EQ(net->send(client, none, body, at), 6000);
    EXPECT_EQ(net->send(client, none, body, at), 1000);
    EXPECT_EQ(at, 9000u);
    EXPECT_EQ(body.size(), 9000u);
    // With the offset at the end there is nothing to send, although 17,000 bytes of the budget are
    // left.
    EXPECT_EQ(net->send(client, none, body, at), 0);
    ASSERT_TRUE(rununtil([&] {
        net->receive(server, got);
        return got.size() >= 13000;
    }));
    EXPECT_EQ(got, std::string(4000, 'h') + body);
}

TEST_F(Network, RatesAreClampedAndTheSameRateKeepsTheBudget) {
    uint64_t handle = 0;
    // An unconnected datagram channel is enough here, as rates belong to the slot and need no
    // peer.
    net->openudp(freeport(), "udp", handle);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(net->rate(handle), 196608);
    // Anything above the maximum is cut to 20,480,000, and a rate of 0 brings back the default of
    // 196,608 instead of stopping the traffic.
    net->setrate(handle, 30000000);
    EXPECT_EQ(net->rate(handle), 20480000);
    EXPECT_EQ(net->chunksize(handle), 4096000);
    net->setrate(handle, 0);
    EXPECT_EQ(net->rate(handle), 196608);
    net->setrate(handle, 3);
    // 3 / 5 would round down to 0 and block the slot for good, so a chunk has at least one byte.
    EXPECT_EQ(net->chunksize(handle), 1);
    net->setrate(handle, 10);
    EXPECT_EQ(net->budget(handle), 10);
    net->setidletimeout(1000 * msfixed);
    // Idle timeouts have a lower limit too: 1,000 ms is raised to 8,000.
    EXPECT_EQ(net->idletimeout(), 8000 * msfixed);
}

TEST_F(Network, FullSlotsGiveHandleZeroAndChangeNothing) {
    uint64_t handle = 0;
    std::string host, target;
    // A name, not a literal address: each connection waits for a lookup.
    for (int i = 0; i < 1024; ++i) {
        net->connect("host.test:9/", "", handle, host, target);
        ASSERT_NE(handle, 0u) << i;
    }
    const std::string before = net->statustable(false, "", "");
    // The variable still holds the last good handle, so the 0 shows that a failed connect
    // overwrites it.
    net->connect("host.test:9/", "", handle, host, target);
    EXPECT_EQ(handle, 0u);
    net->listen(freeport(), 5, handle, "x", {});
    EXPECT_EQ(handle, 0u);
    net->openudp(freeport(), "x", handle);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(net->statustable(false, "", ""), before);
    // The lookup table holds 256: the requests past it fail at once as unresolved.
    EXPECT_EQ(net->resultcode(net->handleat(255)), 200);
    EXPECT_EQ(net->resultcode(net->handleat(256)), 901);
    EXPECT_TRUE(net->isclosing(net->handleat(256)));
}

TEST_F(Network, StaleHandleAnswersTheInvalidValues) {
    // The counters are shared by the process, so the test compares with their values at the start
    // and not with fixed numbers.
    const int32_t slots = objectkindvalue(oknetwork), sockets = objectkindvalue(oksocket);
    uint64_t old = 0, fresh = 0;
    net->openudp(freeport(), "first", old);
    ASSERT_NE(old, 0u);
    EXPECT_EQ(objectkindvalue(oknetwork), slots + 1);
    EXPECT_EQ(objectkindvalue(oksocket), sockets + 1);
    net->close(old);
    EXPECT_EQ(objectkindvalue(oknetwork), slots);
    EXPECT_EQ(objectkindvalue(oksocket), sockets);
    net->openudp(freeport(), "second", fresh);
    ASSERT_NE(fresh, 0u);
    // The low 32 bits of a handle give the slot and the high bits tell its successive users apart.
    // That is how an old handle is recognised after its slot has been taken again.
    EXPECT_EQ(uint32_t(old), uint32_t(fresh)); // the same slot, another id
    EXPECT_FALSE(net->isvalid(old));
    EXPECT_EQ(net->resultcode(old), 904);
    EXPECT_EQ(net->reason(old), tnetwork::reasoninvalid);
    EXPECT_EQ(net->socket(old), -1);
    EXPECT_EQ(net->state(old), tnetwork::statefree);
    EXPECT_EQ(net->description(old), "");
    EXPECT_EQ(net->idletext(old), "-");
    EXPECT_FALSE(net->hassocket(old));
    std::string queue = "x";
    EXPECT_EQ(net->send(old, queue), 0);
    EXPECT_EQ(net->sendto(old, texttoip("127.0.0.1"), "x"), 0);
    // Closing through the stale handle must not reach the slot's new owner, which the next lines
    // check.
    net->close(old);
    EXPECT_TRUE(net->isvalid(fresh));
    EXPECT_EQ(net->description(fresh), "second");
    EXPECT_EQ(net->resultcode(0), 904);
}

TEST_F(Network, FailuresCarryTheirResultCodes) {
    std::string host, target;
    // A closed loopback port.
    uint64_t refused = 0;
    net->connect("127.0.0.1:" + std::to_string(freeport()) + "/", "", refused, host, target);
    // A name the resolver cannot answer.
    uint64_t unknown = 0;
    net->connect("nosuch.test/x", "", unknown, host, target);
    // The name fails only once the lookups are ticked, so both connections are awaited in
    // rununtil.
    ASSERT_TRUE(rununtil([&] { return net->isclosing(refused) && net->isclosing(unknown); }));
    // 902 is a connection that could not be made, by refusal or by timeout; 901 is a name that was
    // not resolved.
    EXPECT_EQ(net->resultcode(refused), 902);
    EXPECT_EQ(net->resultcode(unknown), 901);

    // No answer within 25 s: the lookup is never served here.
    uint64_t silent = 0;
    net->connect("good.test/", "", silent, host, target);
    // From here the test no longer calls rununtil, so the lookup stays pending although the
    // resolver knows the name. At 24,999 ms the slot is still opening; one more millisecond
    // reaches the limit.
    clockms += 24999;
    net->tick();
    EXPECT_EQ(net->state(silent), tnetwork::stateopening);
    clockms += 1;
    net->tick();
    EXPECT_TRUE(net->isclosing(silent));
    EXPECT_EQ(net->resultcode(silent), 902);
}

TEST_F(Network, IdleConnectionsTimeOutUnlessHeld) {
    uint64_t client = 0, server = 0;
    pair(client, server);
    // A held connection does not time out and shows a dash as its idle time.
    net->sethold(server, true);
    // A 404 leaves the usual 60 s in force; only the 403 further down shortens the wait to 5 s.
    net->shortenonforbidden(client, "HTTP/1.0 404 Not Found\r\n");
    clockms += 59999;
    net->tick();
    EXPECT_EQ(net->state(client), tnetwork::stateconnected);
    // The text is rounded, not cut off: 59,999 ms reads as 60s, and later 4,999 ms as *5s.
    EXPECT_EQ(net->idletext(client), "60s");
    EXPECT_EQ(net->idletext(server), "-");
    clockms += 1;
    net->tick();
    EXPECT_TRUE(net->isclosing(client));
    EXPECT_EQ(net->resultcode(client), 903);
    EXPECT_EQ(net->state(server), tnetwork::stateconnected);
    // A listener has no idle limit and stays in its opening state for as long as it serves.
    EXPECT_EQ(net->state(listener), tnetwork::stateopening);

    net->sethold(server, false);
    net->shortenonforbidden(server, "HTTP/1.0 403 Forbidden\r\n");
    // The star marks the shortened limit. The count starts at 0 even though the clock moved a full
    // minute while the connection was held.
    EXPECT_EQ(net->idletext(server), "*0s");
    clockms += 4999;
    net->tick();
    EXPECT_EQ(net->idletext(server), "*5s");
    EXPECT_EQ(net->state(server), tnetwork::stateconnected);
    clockms += 1;
    net->tick();
    EXPECT_EQ(net->resultcode(server), 903);
}

TEST_F(Network, GuardRefusesOutsideDestinationsWithoutSending) {
    uint64_t udp = 0;
    net->openudp(freeport(), "udp", udp);
    for (const char* address : {"10.0.0.1", "192.0.2.1", "198.51.100.7"}) {
        // Taken afresh for each address, as both counters keep growing. One round adds two
        // refusals, one from connect and one from sendto, and no send reaches the system.
        const int64_t sends = plat::net::systemsends(), refused = plat::net::refusals();
        uint64_t handle = 0;
        std::string host, target;
        net->connect(std::string(address) + "/", "", handle, host, target);
        ASSERT_TRUE(rununtil([&] { return net->isclosing(handle); })) << address;
        EXPECT_EQ(net->resultcode(handle), 902) << address;
        EXPECT_EQ(net->sendto(udp, texttoip(address), "ping"), 0) << address;
        EXPECT_EQ(plat::net::systemsends(), sends) << address;
        EXPECT_EQ(plat::net::refusals(), refused + 2) << address;
    }
}

TEST_F(Network, DatagramsTravelBetweenTwoChannels) {
    const int portone = freeport(), porttwo = freeport();
    uint64_t one = 0, two = 0;
    net->openudp(portone, "one", one);
    net->openudp(porttwo, "two", two);
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    // A datagram is cut to 4,096 bytes and sendto returns what was really sent. The rest is
    // dropped, not sent as a second datagram.
    EXPECT_EQ(net->sendto(one, texttoip("127.0.0.1"), std::string(5000, 'd'), porttwo), 4096);
    uint32_t sender = 0;
    std::string text;
    ASSERT_TRUE(rununtil([&] { return net->receivefrom(two, sender, text) > 0; }));
    EXPECT_EQ(text, std::string(4096, 'd'));
    EXPECT_EQ(sender, texttoip("127.0.0.1"));
    EXPECT_EQ(net->bytesreceived(two), 4096 * msfixed);
}

TEST_F(Network, StatusTableHasALineForEverySlot) {
    uint64_t server = 0, udp = 0;
    const int port = freeport();
    net->listen(port, 0, server, "web", {});
    net->openudp(freeport(), "", udp);
    const std::string table = net->statustable(true, ";", "|");
    std::vector<std::string> lines;
    size_t at = 0;
    // Collects only text that ends in a bar, so the count below also proves that the last line is
    // closed by one.
    for (size_t bar = table.find('|'); bar != std::string::npos; bar = table.find('|', at)) {
        lines.push_back(table.substr(at, bar - at));
        at = bar + 1;
    }
    // One line for the headings, one for the totals and one for each of the 1,024 slots; free
    // slots give empty lines.
    ASSERT_EQ(lines.size(), 2u + 1024u);
    EXPECT_EQ(lines[0], "Type;Sent;Recv;Idle;Resource;ID;Url/Des");
    EXPECT_EQ(lines[1], "Total;0;0;-;-;-;-;");
    EXPECT_EQ(lines[2], "Server TCP;0;0;-;" + std::to_string(port) + ";0;web;");
    EXPECT_EQ(lines[3].substr(0, 11), "Server UDP;");
    // Only the two ends of the line are compared, as the port in the middle was not kept. The
    // empty description shows as a dash.
    EXPECT_EQ(lines[3].substr(lines[3].size() - 5), ";1;-;");
    for (size_t i = 4; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], "") << i;
    // Without headings the table starts at the totals, and an empty separator falls back to a tab
    // between columns.
    const std::string plain = net->statustable(false, "", "");
    EXPECT_EQ(plain.substr(0, 6), "Total\t");
}

TEST_F(Network, PumpsRunInOrderAndRemovedOnesLeaveHoles) {
    std::vector<int> calls;
    struct recorder {
        std::vector<int>* calls;
        int id;
    } first{&calls, 1}, second{&calls, 2};
    // An event is a plain function with a data pointer, so the lambda captures nothing and finds
    // its recorder through that pointer.
    auto event = [](recorder& r) {
        return tnotifyevent{[](void* data, tobjectex*) {
                                auto* x = static_cast<recorder*>(data);
                                x->calls->push_back(x->id);
                            },
                            &r};
    };
    int a = net->addpump(event(first));
    const int b = net->addpump(event(second));
    net->pump();
    // The index is passed by reference and set to -1, so the caller cannot remove the same pump
    // twice by mistake. The second pump keeps index 1, which gives the calls 1, 2 and then 2
    // alone.
    net->removepump(a);
    EXPECT_EQ(a, -1);
    net->pump();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(b, 1);
    EXPECT_EQ(net->pumpinterval(), 200 * msfixed);
}

TEST_F(Network, NoticesGoThroughTheSocketWindowOnceItExists) {
    struct seen {
        tnetwork* net;
        int messages = 0;
    } record{net.get()};
    const hwnd window = 0x5157;
    registermsgwindow(
        window,
        [](void* data, hwnd w, uint32_t message, wparam s, lparam word) -> lresult {
            auto* r = static_cast<seen*>(data);
            if (message == wm::socket) ++r->messages;
            // The message has to be handed on to the manager, or the accept and connect notices
            // would be counted but have no effect and pair would run out of time.
            return r->net->onsocketevent(w, message, s, word);
        },
        &record);
    setsocketwindow(window);
    uint64_t client = 0, server = 0;
    pair(client, server);
    EXPECT_GE(record.messages, 3); // accept, connect, writes
    setsocketwindow(0);
    // The handler points at a local variable, and TearDown still pumps messages after this
    // function has returned, so it is removed here.
    getmsglist()->remove(window);
}

// curl fetches a page served through the manager; the reply goes out whole even though the
// request's body is never read (closing drains it instead of resetting the connection).
TEST_F(Network, CurlFetchesAReplyThatTheServerClosesAtOnce) {
    const int port = freeport();
    ASSERT_NE(serve(port), 0u);
    // curl runs on a second thread because this one has to keep pumping messages to serve it. The
    // empty Expect header keeps curl from waiting for a go-ahead before it sends the body. Its
    // limit of 10 s is below the 15 s of rununtil, so curl gives up first.
    auto curl = std::async(std::launch::async, [port] {
        return output("head -c 4000000 /dev/zero | curl -s --noproxy '*' --max-time 10 -H 'Expect:' --data-binary @- "
                      "http://127.0.0.1:" +
                      std::to_string(port) + "/index.html");
    });
    std::string request;
    bool replied = false;
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
    ASSERT_TRUE(rununtil(
        [&] {
            if (accepted.empty()) return false;
            const uint64_t s = accepted.back();
            if (!replied) {
                // The whole reply has to leave in this one round, so the rate is raised before the
                // input read below can use up the budget.
                net->setrate(s, tnetwork::maxrate);
                net->receive(s, request);
                int end = 0;
                if (tnetsession::headerend(request, end)) {
                    std::string queue = reply;
                    while (!queue.empty() && net->send(s, queue) > 0) {
                    }
                    net->close(s);
                    replied = true;
                }
            }
            return curl.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        },
        15000));
    EXPECT_EQ(request.substr(0, 26), "POST /index.html HTTP/1.1\r");
    EXPECT_EQ(curl.get(), "hello");
}

// A client that sends a large body before it reads: the server replies after the header and
// closes, and the body still arriving must not turn the close into a reset that takes the
// reply with it.
TEST_F(Network, ReplySurvivesACloseWithUnreadInput) {
    const int port = freeport();
    ASSERT_NE(serve(port), 0u);
    const std::string script = "import socket\n"
                               "c=socket.create_connection(('127.0.0.1'," +
                               std::to_string(port) +
                               "))\n"
                               "try:\n"
                               "    c.sendall(b'POST / HTTP/1.0\\r\\n\\r\\n'+b'j'*3000000)\n"
                               "    data=b''\n"
                               "    while True:\n"
                               "        d=c.recv(65536)\n"
                               "        if not d: break\n"
                               "        data+=d\n"
                               "    print(data.decode().split('\\r\\n\\r\\n')[1], end='')\n"
                               "except OSError as e:\n"
                               "    print('error', e.errno, end='')\n";
    const std::string path = writescript("reader", port, script);
    // The script sends 3,000,000 bytes before its first read. If the connection is reset it prints
    // an error number instead of the reply's text, and the last comparison then shows which one.
    auto client = std::async(std::launch::async, [path] { return output("python3 " + path); });
    std::string request;
    bool replied = false;
    // python3 may take long to start on a loaded machine.
    ASSERT_TRUE(rununtil(
        [&] {
            if (!replied && !accepted.empty()) {
                const uint64_t s = accepted.back();
                net->receive(s, request);
                int end = 0;
                if (tnetsession::headerend(request, end)) {
                    // The body read so far may have spent this second's budget.
                    net->tick();
                    std::string queue = "HTTP/1.0 413 Too Large\r\n\r\ntoo large";
                    // The whole reply, 26 bytes of header and 9 of text, must go in a single send,
                    // because close follows at once.
                    EXPECT_EQ(net->send(s, queue), 35);
                    net->close(s);
                    replied = true;
                }
            }
            return client.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        },
        60000));
    std::remove(path.c_str());
    EXPECT_EQ(client.get(), "too large");
}

// The manager as a client of a small python3 server.
TEST_F(Network, ClientFetchesFromAPythonServer) {
    const int port = freeport();
    const std::string script = "import socket,sys\n"
                               "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                               "s.bind(('127.0.0.1'," +
                               std::to_string(port) +
                               ")); s.listen(1); print('ready', flush=True)\n"
                               "c,_=s.accept(); data=b''\n"
                               "while b'\\r\\n\\r\\n' not in data:\n"
                               "    d=c.recv(1000)\n"
                               "    if not d: break\n"
                               "    data+=d\n"
                               "line=data.split(b'\\r\\n')[0]\n"
                               "c.sendall(b'HTTP/1.0 200 OK\\r\\n\\r\\n'+line+b'|'+b'z'*300000); c.close()\n";
    const std::string path = writescript("server", port, script);
    FILE* server = popen(("python3 " + path).c_str(), "r");
    ASSERT_NE(server, nullptr);
    char ready[16] = {};
    // Blocks until the script reports that it is listening; connecting earlier could be refused.
    ASSERT_NE(fgets(ready, sizeof ready, server), nullptr);

    uint64_t client = 0;
    std::string host, target;
    net->connect("127.0.0.1:" + std::to_string(port) + "/a/b.txt", "", client, host, target);
    // The reply of 300,041 bytes is larger than the default rate of 196,608, and this test never
    // ticks the manager to refill the budget.
    net->setrate(client, 20480000);
    std::string queue = "GET " + target + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n", reply;
    ASSERT_TRUE(rununtil([&] {
        if (net->state(client) == tnetwork::stateconnected) net->send(client, queue);
        net->receive(client, reply);
        // Closing alone is not enough to stop: received bytes may still be waiting when the
        // server's end of the connection has gone.
        return net->isclosing(client) && !net->isreadable(client);
    }));
    pclose(server);
    std::remove(path.c_str());
    // 19 bytes of status line and blank line, 21 of the echoed request line and the bar make 41,
    // which proves that the target reached the server unchanged.
    EXPECT_EQ(reply.substr(0, 41), "HTTP/1.0 200 OK\r\n\r\nGET /a/b.txt HTTP/1.0|");
    EXPECT_EQ(reply.size(), 41u + 300000u);
    EXPECT_EQ(net->bytesreceived(client), int64_t(reply.size()) * msfixed);
    // A close by the server after a complete exchange is no failure, so the code stays at 200.
    EXPECT_EQ(net->resultcode(client), 200);
}

} // namespace
} // namespace tolvex
