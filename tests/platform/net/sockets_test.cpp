/*
 * Drives the socket layer over real loopback connections and checks which notices arrive, how
 * often and with what error. A test acts, runs the program's message loop until the wanted notices
 * are in its list, and often runs it a little longer to catch surplus ones. The fixture keeps the
 * sockets it opened in a list and closes them at the end, so a test that closes one itself has to
 * take it off that list. The later tests check the guard that confines traffic to loopback or to a
 * private network in another namespace.
 */
#include "platform/net/sockets.h"

#include "platform/app/app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace plat::net;

// The result is in network byte order, the form in which these tests pass addresses to connect and
// sendto and compare what resolve returns.
uint32_t ip(const char* text) {
    return inet_addr(text);
}

// Runs the loop until the condition holds or the time is up; then a few more rounds so
// that a notice sent twice would show.
bool pumpuntil(const std::function<bool()>& done, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // A condition that already holds returns at once, without running the loop. To show that
    // nothing further arrives, a test calls settle() afterwards.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        plat::app::processmessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Thirty rounds with a pause of a millisecond give a surplus notice time to arrive before the
// counts are checked again.
void settle(int rounds = 30) {
    for (int i = 0; i < rounds; ++i) {
        plat::app::processmessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct notices {
    std::vector<std::pair<int, uint32_t>> seen;
    // The returned function keeps a pointer to this object, so the object must stay in place for
    // as long as the loop may deliver notices to it.
    notice handler() {
        return [this](int s, uint32_t word) { seen.emplace_back(s, word); };
    }
    int count(int socket, uint32_t event) const {
        int n = 0;
        for (auto [s, w] : seen)
            if (s == socket && eventof(w) == event) ++n;
        return n;
    }
    // Gives the error of the first matching notice, or -1 if there was none, so a missing notice
    // is not taken for error 0.
    int error(int socket, uint32_t event) const {
        for (auto [s, w] : seen)
            if (s == socket && eventof(w) == event) return errorof(w);
        return -1;
    }
};

// fdaccept is left out, as it concerns listeners alone; listener() adds it.
constexpr uint32_t allstream = fdread | fdwrite | fdconnect | fdclose;

class Sockets : public ::testing::Test {
protected:
    // Set before any socket is opened, so that a test cannot reach a real network by mistake.
    void SetUp() override { setloopbackonly(true); }
    void TearDown() override {
        // When release returns true the layer keeps the descriptor and closes it later; only after
        // false does the close fall to the caller.
        for (int s : opened)
            if (!release(s)) ::close(s);
    }
    int stream() {
        // SOCK_CLOEXEC keeps the descriptor out of programs started from here, such as the shell
        // and unshare in the last test.
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        opened.push_back(s);
        return s;
    }
    // A listener on 127.0.0.1 with a free port, watched for every event.
    int listener(notices& n, uint16_t& port) {
        const int s = stream();
        // Watched before it listens, so the first connection cannot slip by unreported.
        EXPECT_TRUE(asyncselect(s, fdaccept | allstream, n.handler()));
        EXPECT_TRUE(listenport(s, 0, 5));
        // Port 0 let the system choose a free port, so the number has to be asked for afterwards
        // and turned into host order.
        sockaddr_in a{};
        socklen_t length = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
        return s;
    }
    int connected(notices& n, uint16_t port) {
        const int s = stream();
        EXPECT_TRUE(asyncselect(s, allstream, n.handler()));
        // 0 means only that the attempt has begun. Its outcome comes later as an fdconnect notice,
        // even when the connection is refused.
        EXPECT_EQ(plat::net::connect(s, ip("127.0.0.1"), port), 0);
        return s;
    }
    int take(int listening) {
        const int s = plat::net::accept(listening, nullptr, nullptr);
        // A failed accept is passed on to the caller but not recorded, so TearDown has no invalid
        // number to close.
        if (s >= 0) opened.push_back(s);
        return s;
    }
    // A new connection to the listener (client) and its accepted end.
    int acceptedend(notices& n, int listening, uint16_t port, int& client) {
        client = connected(n, port);
        // Reading the count after connecting is still in time, because the list grows while the
        // loop runs and it has not run since.
        const int before = n.count(listening, fdaccept);
        EXPECT_TRUE(pumpuntil([&] { return n.count(listening, fdaccept) > before; }));
        return take(listening);
    }
    std::vector<int> opened;
};

TEST_F(Sockets, NoticesFollowTheAsynchronousSelectRules) {
    notices n;
    uint16_t port = 0;
    const int l = listener(n, port);
    const int c = connected(n, port);

    // Connect once with error 0, then write once; the listener hears of the connection.
    ASSERT_TRUE(pumpuntil([&] { return n.count(c, fdconnect) == 1 && n.count(l, fdaccept) == 1; }));
    // Waiting for the first notice is not enough: a second one would come later, so settle()
    // follows and the counts are checked again.
    ASSERT_TRUE(pumpuntil([&] { return n.count(c, fdwrite) == 1; }));
    settle();
    EXPECT_EQ(n.error(c, fdconnect), 0);
    EXPECT_EQ(n.count(c, fdwrite), 1);
    EXPECT_EQ(n.count(l, fdaccept), 1);

    // The accepted socket takes the listener's registration: one write notice.
    const int a = take(l);
    ASSERT_GE(a, 0);
    // The test never called asyncselect for this socket; accept passed on the listener's events
    // and handler, so its notices land in n too.
    EXPECT_TRUE(isregistered(a));
    ASSERT_TRUE(pumpuntil([&] { return n.count(a, fdwrite) == 1; }));

    // Read once until the next receive, and again after it while data remains.
    ASSERT_EQ(plat::net::send(a, "0123456789", 10), 10);
    ASSERT_TRUE(pumpuntil([&] { return n.count(c, fdread) == 1; }));
    settle();
    EXPECT_EQ(n.count(c, fdread), 1);
    char buffer[16];
    // Takes 4 of the 10 bytes. The 6 left over bring a second read notice; the next call takes
    // them all, and no third one may follow.
    EXPECT_EQ(plat::net::recv(c, buffer, 4), 4);
    ASSERT_TRUE(pumpuntil([&] { return n.count(c, fdread) == 2; }));
    EXPECT_EQ(plat::net::recv(c, buffer, 16), 6);
    settle();
    EXPECT_EQ(n.count(c, fdread), 2);

    // The peer's end of stream: one close notice with no error, and no more reads.
    ::shutdown(a, SHUT_WR);
    ASSERT_TRUE(pumpuntil([&] { return n.count(c, fdclose) == 1; }));
    settle();
    EXPECT_EQ(n.count(c, fdclose), 1);
    EXPECT_EQ(n.error(c, fdclose), 0);
    EXPECT_EQ(n.count(c, fdread), 2);
    // Sending on this socket has not been blocked since it connected, so there was no reason for a
    // second write notice.
    EXPECT_EQ(n.count(c, fdwrite), 1);
}

TEST_F(Sockets, ReleaseLingersOnlyWhileInputMayStillCome) {
    notices n;
    uint16_t port = 0;
    const int l = listener(n, port);
    // The accepted end of a fresh connection, with what the client sent already there.
    auto pair = [&](const std::string& sent, int& client) {
        client = connected(n, port);
        const int before = n.count(l, fdaccept);
        EXPECT_TRUE(pumpuntil([&] { return n.count(l, fdaccept) > before; }));
        const int a = take(l);
        EXPECT_GE(a, 0);
        if (!sent.empty()) {
            EXPECT_EQ(::send(client, sent.data(), sent.size(), 0), ssize_t(sent.size()));
            EXPECT_TRUE(pumpuntil([&] { return n.count(a, fdread) > 0; }));
        }
        return a;
    };
    // After release has returned false the descriptor belongs to the test. It is taken off the
    // list so that TearDown does not close a number which another socket may have by then.
    auto closedbyus = [&](int a) {
        opened.erase(std::find(opened.begin(), opened.end(), a));
        ::close(a);
    };
    int c = -1;
    // Nothing said about the input: the close waits for the client.
    int a = pair("", c);
    EXPECT_TRUE(release(a));
    // All input read and nothing waiting: closed at once.
    a = pair("GET", c);
    char buffer[16];
    EXPECT_EQ(plat::net::recv(a, buffer, sizeof buffer), 3);
    // Tells the layer that the client has nothing more to say; without this, release would wait as
    // in the case above.
    inputended(a);
    ASSERT_FALSE(release(a));
    closedbyus(a);
    EXPECT_EQ(::recv(c, buffer, sizeof buffer, 0), 0) << "the client sees the end at once";
    // Input waiting after all: it still lingers.
    a = pair("more", c);
    inputended(a);
    // Closing a TCP socket with unread input makes the system send a reset, which can destroy a
    // reply still on its way. Bytes that are waiting therefore outweigh what inputended said.
    EXPECT_TRUE(release(a));
    // The client closed first, unnoticed yet: nothing can come any more.
    a = pair("", c);
    ::shutdown(c, SHUT_WR);
    // Gives the end of the stream time to arrive but does not run the loop, so release has to find
    // it by looking for itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(release(a));
    closedbyus(a);
}

// A read that found less than it asked for is trusted only within the same batch of
// readiness: a release there closes at once, while one made later looks at the input again.
TEST_F(Sockets, AReadThatEmptiedTheInputIsTrustedOnlyInItsOwnBatch) {
    notices n;
    uint16_t port = 0;
    const int l = listener(n, port);
    int c = -1;
    const int a = acceptedend(n, l, port, c);
    ASSERT_GE(a, 0);
    // -1 means not tried yet, 0 closed at once, 1 lingering.
    int released = -1;
    // Replaces the registration taken over from the listener, so that read, inputended and release
    // all run inside one delivery of readiness.
    ASSERT_TRUE(asyncselect(a, fdread | fdclose, [&](int s, uint32_t word) {
        // Only the first read notice acts; a later one would find the socket already released.
        if (eventof(word) != fdread || released >= 0) return;
        char buffer[64];
        // Asked for 64 bytes and got 3, which shows that the input was empty at that moment.
        EXPECT_EQ(plat::net::recv(s, buffer, sizeof buffer), 3);
        inputended(s);
        released = release(s) ? 1 : 0;
    }));
    ASSERT_EQ(::send(c, "GET", 3, 0), 3);
    ASSERT_TRUE(pumpuntil([&] { return released >= 0; }));
    EXPECT_EQ(released, 0) << "closed at once";
    opened.erase(std::find(opened.begin(), opened.end(), a));
    ::close(a);
    char buffer[16];
    EXPECT_EQ(::recv(c, buffer, sizeof buffer, 0), 0) << "the client sees the end";

    // The same read outside a batch, with more input come since: the release still lingers.
    int c2 = -1;
    // This socket keeps the listener's handler, so its read happens in the test body, after the
    // notice has been delivered.
    const int b = acceptedend(n, l, port, c2);
    ASSERT_GE(b, 0);
    ASSERT_EQ(::send(c2, "GET", 3, 0), 3);
    ASSERT_TRUE(pumpuntil([&] { return n.count(b, fdread) > 0; }));
    EXPECT_EQ(plat::net::recv(b, buffer, sizeof buffer), 3);
    inputended(b);
    // Arrives after the short read, which therefore no longer proves that the input is empty. The
    // loop is not run in between, so nothing announces these bytes.
    ASSERT_EQ(::send(c2, "more", 4, 0), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(release(b));
}

TEST_F(Sockets, AcceptIsReportedOncePerWaitingConnection) {
    notices n;
    uint16_t port = 0;
    const int l = listener(n, port);
    for (int i = 0; i < 3; ++i)
        connected(n, port);
    int accepted = 0;
    ASSERT_TRUE(pumpuntil([&] {
        // Never accepts more than were announced, so three accepted sockets prove three notices;
        // settle() then shows that there is no fourth.
        while (accepted < n.count(l, fdaccept))
            if (take(l) >= 0) ++accepted;
        return accepted == 3;
    }));
    settle();
    EXPECT_EQ(n.count(l, fdaccept), 3);
}

TEST_F(Sockets, ResetGivesOneCloseWithTheError) {
    notices n;
    uint16_t port = 0;
    const int l = listener(n, port);
    int c = -1;
    const int a = acceptedend(n, l, port, c);
    ASSERT_GE(a, 0);
    // Waits until the client is connected and has had its write notice, so the reset hits an
    // established connection.
    ASSERT_TRUE(pumpuntil([&] { return n.count(c, fdwrite) == 1; }));
    // Lingering switched on with a time of 0 makes close send a reset instead of an orderly end.
    const linger hard{1, 0};
    setsockopt(a, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(a);
    opened.erase(std::find(opened.begin(), opened.end(), a));
    ASSERT_TRUE(pumpuntil([&] { return n.count(c, fdclose) == 1; }));
    settle();
    EXPECT_EQ(n.count(c, fdclose), 1);
    EXPECT_EQ(n.error(c, fdclose), ECONNRESET);
}

TEST_F(Sockets, ConnectToAClosedPortReportsItsError) {
    notices n;
    uint16_t port = 0;
    // Opening a listener and closing it again yields a port on which nobody listens any more.
    const int l = listener(n, port);
    // The registration goes before the descriptor is closed, as the next socket may well get the
    // same number.
    release(l);
    ::close(l);
    opened.erase(std::find(opened.begin(), opened.end(), l));
    const int c = connected(n, port);
    ASSERT_TRUE(pumpuntil([&] { return n.count(c, fdconnect) == 1; }));
    settle();
    EXPECT_EQ(n.error(c, fdconnect), ECONNREFUSED);
    // A failed attempt is told by the connect notice alone; a close notice would suggest that
    // there had been a connection.
    EXPECT_EQ(n.count(c, fdclose), 0);
    EXPECT_EQ(n.count(c, fdwrite), 0);
}

TEST_F(Sockets, PeerResetDuringALargeSendRaisesNoSignal) {
    notices n;
    uint16_t port = 0;
    const int l = listener(n, port);
    const int c = connected(n, port);
    ASSERT_TRUE(pumpuntil([&] { return n.count(l, fdaccept) == 1 && n.count(c, fdwrite) == 1; }));
    const int a = take(l);
    ASSERT_GE(a, 0);
    // As in the reset test, this makes the close below cut the connection hard while the client
    // still believes it can send.
    const linger hard{1, 0};
    setsockopt(a, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(a);
    opened.erase(std::find(opened.begin(), opened.end(), a));
    const std::string megabyte(1 << 20, 'x');
    size_t sent = 0;
    int error = 0;
    // Sending usually goes in pieces, and a full buffer is waited out for 10 ms at a time. The cap
    // of 2000 rounds bounds the loop, so a peer that never reports an error cannot hang the test.
    for (int i = 0; i < 2000 && sent < megabyte.size() && error == 0; ++i) {
        const int k = plat::net::send(c, megabyte.data() + sent, int(megabyte.size() - sent));
        if (k > 0)
            sent += size_t(k);
        else if (!wouldblock(lasterror()))
            error = lasterror();
        else
            waitwritable(c, 10);
    }
    // Still here: the broken pipe came back as an error, not as SIGPIPE.
    EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
}

TEST_F(Sockets, ReusedDescriptorNeverGetsTheOldSocketsReadiness) {
    notices n;
    uint16_t port = 0;
    const int l = listener(n, port);
    const int first = connected(n, port), second = connected(n, port);
    ASSERT_TRUE(pumpuntil([&] { return n.count(l, fdaccept) >= 1; }));
    int a = -1, b = -1;
    // Accepting may take several rounds, so each end is tried until it is there. Which end belongs
    // to which client does not matter, as both will send a byte.
    ASSERT_TRUE(pumpuntil([&] {
        if (a < 0) a = take(l);
        if (b < 0) b = take(l);
        return a >= 0 && b >= 0 && n.count(first, fdwrite) == 1 && n.count(second, fdwrite) == 1;
    }));
    // Both clients become readable in the same round; the first notice closes the other
    // client and opens a new socket on its number.
    int closed = -1, reused = -1;
    std::vector<std::pair<int, uint32_t>> later;
    // The two handlers mirror each other because it is not known which client is reported first;
    // whichever it is closes the other one.
    ASSERT_TRUE(asyncselect(first, allstream, [&](int s, uint32_t w) {
        n.seen.emplace_back(s, w);
        // Only the first read notice acts, so just one client is closed and one number is used
        // again.
        if (closed >= 0 || eventof(w) != fdread) return;
        closed = second;
        // Ends the registration before the close; readiness already gathered for the old socket
        // may still be waiting in this round.
        asyncselect(second, 0, nullptr);
        ::close(second);
        opened.erase(std::find(opened.begin(), opened.end(), second));
        // POSIX gives out the lowest free number, which is usually the one just closed.
        reused = stream();
        asyncselect(reused, fdread | fdwrite | fdclose, [&](int r, uint32_t x) { later.emplace_back(r, x); });
    }));
    ASSERT_TRUE(asyncselect(second, allstream, [&](int s, uint32_t w) {
        n.seen.emplace_back(s, w);
        if (closed >= 0 || eventof(w) != fdread) return;
        closed = first;
        asyncselect(first, 0, nullptr);
        ::close(first);
        opened.erase(std::find(opened.begin(), opened.end(), first));
        reused = stream();
        asyncselect(reused, fdread | fdwrite | fdclose, [&](int r, uint32_t x) { later.emplace_back(r, x); });
    }));
    // Lets notices caused by registering again pass first, so that they do not mix with the reads
    // that matter.
    settle();
    ASSERT_EQ(plat::net::send(a, "x", 1), 1);
    ASSERT_EQ(plat::net::send(b, "y", 1), 1);
    // Both bytes arrive while the loop stands still, so the next round finds both clients readable
    // together.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(pumpuntil([&] { return closed >= 0; }));
    settle();
    // With a different number the old readiness could not be mistaken for the new socket's, and
    // the check would prove nothing.
    if (reused != closed) GTEST_SKIP() << "the system gave the new socket another number";
    EXPECT_TRUE(later.empty()) << "notice " << (later.empty() ? 0 : later[0].second);
}

TEST_F(Sockets, GuardRefusesEveryDestinationOutsideLoopback) {
    // The last address begins with 128, one past the loopback block, and would show a range check
    // that reaches too far.
    const char* const outside[] = {"10.0.0.1", "192.0.2.1", "198.51.100.7", "8.8.8.8", "128.0.0.1"};
    const int u = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    opened.push_back(u);
    for (const char* address : outside) {
        notices n;
        const int c = stream();
        ASSERT_TRUE(asyncselect(c, allstream, n.handler()));
        const int64_t sends = systemsends(), refused = refusals();
        // The refusal of a connection comes as a notice with EACCES, like any other failed
        // attempt, while sendto reports it at once.
        EXPECT_EQ(plat::net::connect(c, ip(address), 80), 0) << address;
        EXPECT_EQ(plat::net::sendto(u, ip(address), 9, "x", 1), -1) << address;
        EXPECT_EQ(lasterror(), EACCES);
        // The count of sends that reached the system has not moved, so the datagram was stopped
        // before the call and not by the network.
        EXPECT_EQ(systemsends(), sends) << address;
        // One refusal for the connect and one for the datagram.
        EXPECT_EQ(refusals(), refused + 2) << address;
        ASSERT_TRUE(pumpuntil([&] { return n.count(c, fdconnect) == 1; })) << address;
        EXPECT_EQ(n.error(c, fdconnect), EACCES);
    }
    // Loopback stays reachable through the same calls.
    const int64_t sends = systemsends();
    // A datagram needs no listener to be sent, so nothing has to be open on that port.
    EXPECT_EQ(plat::net::sendto(u, ip("127.0.0.1"), 9, "x", 1), 1);
    EXPECT_EQ(systemsends(), sends + 1);
}

TEST_F(Sockets, GuardBindsListenersToLoopback) {
    const int s = stream();
    ASSERT_TRUE(listenport(s, 0, 0));
    sockaddr_in a{};
    socklen_t length = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    // The address is stored in network byte order, so the constant is converted before it is
    // compared.
    EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

TEST_F(Sockets, DefaultResolverUnderTheGuardNeverAsksTheSystem) {
    // A null resolver brings back the default one, whatever was set before.
    setresolver(nullptr);
    const int64_t asked = systemlookups();
    EXPECT_EQ(resolve("example.invalid"), 0u);
    EXPECT_EQ(resolve("www.example.com"), 0u);
    // The local name, in any mix of case here, and a dotted address are answered without a lookup,
    // as the unchanged count below confirms.
    EXPECT_EQ(resolve("LocalHost"), ip("127.0.0.1"));
    EXPECT_EQ(resolve("127.0.0.9"), ip("127.0.0.9"));
    EXPECT_EQ(resolve(""), 0u);
    EXPECT_EQ(systemlookups(), asked);
    setresolver([](const std::string& name) { return name == "peer" ? ip("127.0.0.2") : 0u; });
    EXPECT_EQ(resolve("peer"), ip("127.0.0.2"));
    EXPECT_EQ(resolve("other"), 0u);
    // The resolver is not part of the fixture, so it is put back by hand for the tests that
    // follow.
    setresolver(nullptr);
}

} // namespace

namespace {

// Whether the guard lets a datagram to the address reach the system.
bool passes(const char* address) {
    const int u = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int64_t refused = refusals();
    plat::net::sendto(u, ip(address), 9, "x", 1);
    ::close(u);
    // Judged by the count of refusals and not by the result of sendto, which may also fail for
    // want of a route, as in a fresh namespace.
    return refusals() == refused;
}

// Run inside a fresh network namespace by the test below.
TEST(SocketsGuard, DISABLED_NetnsFormInsideANamespace) {
    // Accepting the network replaces the plain loopback rule, but loopback itself stays reachable,
    // as the list below shows.
    ASSERT_TRUE(setnetnsguard("netns:10.200.7.0/24"));
    EXPECT_TRUE(netnsguard());
    EXPECT_FALSE(loopbackonly());
    for (const char* address : {"10.200.7.1", "10.200.7.254", "127.0.0.1"})
        EXPECT_TRUE(passes(address)) << address;
    // The first address lies just past the end of the /24 network, the next is public, and the
    // last is private but in another range.
    for (const char* address : {"10.200.8.1", "8.8.8.8", "192.168.1.1"})
        EXPECT_FALSE(passes(address)) << address;
}

} // namespace

TEST_F(Sockets, TheNetnsFormHoldsOnlyForAPrivateNetworkInAnotherNamespace) {
    // Here, in the first process's namespace, or with a bad network, it stays loopback.
    for (const char* value :
         {"netns:10.200.7.0/24", "netns:8.8.8.0/24", "netns:10.1.2.0/16", "netns:10.1.2.5/24", "netns:"}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(setnetnsguard(value));
        EXPECT_TRUE(loopbackonly());
        EXPECT_FALSE(passes("10.200.7.1"));
        EXPECT_TRUE(passes("127.0.0.1"));
    }
    // The refusals above need no rights and have been checked by now; only the part with a real
    // namespace is skipped.
    if (geteuid() != 0) GTEST_SKIP() << "making a network namespace needs root";
    ASSERT_EQ(::access("/usr/bin/unshare", X_OK), 0) << "unshare (util-linux) is missing";
    // Starts this same test program again in a new network namespace. The path uses our own
    // process number, since /proc/self would mean the shell or unshare. The inner test is disabled
    // in ordinary runs, so it has to be allowed and picked by name.
    const std::string command = "/usr/bin/unshare --net /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests --gtest_filter=SocketsGuard.DISABLED_NetnsFormInsideANamespace"
                                " >/dev/null 2>&1";
    // GoogleTest exits with 0 only if the selected test passed, so the status carries the inner
    // result out; its output is thrown away.
    EXPECT_EQ(std::system(command.c_str()), 0);
}
