/*
 * Runs a tserverbasic on real loopback sockets inside the test process. The test's own thread
 * pumps the platform messages that drive the server, so client work that waits for an answer runs
 * on other threads while rununtil or serving keeps pumping. A request passes through requesthook,
 * which stores a copy and hands it to the replaceable hook for the answer. Tests then check the
 * reply, the pending access lines and the address table, mostly after quiet() has seen the
 * connections go. Server timeouts are reached by moving the tick clock with skip, while the tests'
 * own deadlines run on real time.
 */
#include "net/server/serverbasic.h"

#include "core/general/httpresponse.h"
#include "core/general/textcodecs.h"
#include "core/native/lanaddress.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "net/http/httpmessage.h"
#include "net/server/rawlog.h"
#include "net/server/securityip.h"
#include "net/session/netsession.h"
#include "net/sockets/network.h"
#include "net/web/wec.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "serverfixture.h"
#include "support/commandoutput.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tolvex {
namespace {

// Blocking loopback client calls for the test's own threads.
int connectto(int port, const char* from = nullptr) {
    return connectloopback(port, from);
}

void sendall(int s, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a write to a
        // connection the server has closed into an error instead of a SIGPIPE that would end the
        // test program. Stopping quietly is fine for the callers: the server may answer an
        // oversized request before all of it is sent, and the reply is what they judge.
        const ssize_t k = ::send(s, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (k <= 0) return;
        done += size_t(k);
    }
}

// Everything until the server closes (or the 60 s receive limit, a guard against a hang).
std::string readall(int s) {
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t k = ::recv(s, buffer, sizeof buffer, 0);
        // A reset or a timeout ends the loop just as a close does, so the caller gets whatever
        // arrived before it, possibly an empty string.
        if (k <= 0) break;
        out.append(buffer, size_t(k));
    }
    return out;
}

std::string exchange(int port, const std::string& request) {
    const int s = connectto(port);
    if (s < 0) return "<no connection>";
    sendall(s, request);
    // This returns only when the server closes, so it suits replies that end their connection,
    // which is how this server answers even a request for keep-alive.
    std::string reply = readall(s);
    ::close(s);
    return reply;
}

std::string output(const std::string& command) {
    return commandoutput(command + " 2>&1");
}

// The count includes the entries "." and ".." and the descriptor opendir itself holds, three more
// than the program otherwise has open. Compare two results with each other rather than reading one
// as an exact number.
int opendescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr)
            ++n;
        closedir(d);
    }
    return n;
}

// A port that a listening socket of the test holds.
struct heldport {
    int socket = -1, port = 0;
    heldport() {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        ::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(socket, 1);
        socklen_t length = sizeof a;
        // The port was left at 0 for bind, so the kernel chose a free one and getsockname tells
        // which. The socket listens on all addresses, so a server trying the same port fails to
        // bind it as long as this object lives.
        getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~heldport() { ::close(socket); }
};

struct seen {
    std::string header, body;
};

class tserverbasictest : public serverfixture {
protected:
    void SetUp() override {
        serverfixture::SetUp();
        plat::net::setloopbackonly(true);
        // The lines stay in the buffer for the test to read: no flush on the 10 s timer.
        getrawlog()->flushperiod = int64_t(1) << 62;
        server = std::make_unique<tserverbasic>();
        server->requesthook = [this](tclientremote& c, std::string& header, bool& pending, std::string& body) {
            // The copy is taken before the hook runs, because the hook overwrites both strings
            // with its reply.
            requests.push_back({header, body});
            hook(c, header, pending, body);
        };
    }
    void TearDown() override {
        // The server goes first, then some 20 ms of pumping let messages still queued from it be
        // handled before the base fixture takes its own state down.
        server.reset();
        for (int i = 0; i < 20; ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        serverfixture::TearDown();
    }

    // The default answer: "hello" as plain text.
    std::function<void(tclientremote&, std::string&, bool&, std::string&)> hook =
        [](tclientremote&, std::string& header, bool& pending, std::string& body) {
            body = "hello";
            header.clear();
            httpresponseheader(header, body, false, 200, "", "txt", "", "test");
            // header and body carried the request in and now carry the reply out. Clearing pending
            // tells the server that the reply is complete; a hook that leaves it alone keeps the
            // request open for a later sendreply.
            pending = false;
        };

    int listen(const std::string& ports) {
        server->setports(ports);
        server->startlistening();
        return server->port;
    }
    // A free port may be taken by another program before the server binds it.
    int listen() {
        // The condition does the work and the body is empty: up to four new ports are tried until
        // one binds. If all fail, the port returned is 0, which the callers' ASSERT_GT catches.
        for (int attempt = 0; attempt < 4 && listen(std::to_string(freeport())) == 0; ++attempt) {
        }
        return server->port;
    }
    // The temporary closes its socket before the caller can use the number, so the port is free
    // but not reserved.
    static int freeport() { return heldport().port; }
    // Checks the condition first, so something already true costs no wait. The deadline is on the
    // steady clock, which skip and freeze do not touch. Called with a condition that is never
    // true, it serves as a fixed delay during which the server keeps running, and the false it
    // returns is ignored.
    bool rununtil(const std::function<bool()>& done, int ms = 15000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Runs the work on a thread of its own while this thread serves.
    template <class F> auto serving(F work) {
        // The async policy is required: a deferred task would never report ready to the
        // zero-length waits below, which poll so that the pumping goes on.
        auto future = std::async(std::launch::async, work);
        EXPECT_TRUE(
            rununtil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        return future.get();
    }
    std::string ask(const std::string& request) {
        // Read here so that the worker gets a plain number and does not touch the server, which
        // belongs to this thread.
        const int port = server->port;
        return serving([port, request] { return exchange(port, request); });
    }
    // The access lines logged so far, one per entry.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        const std::string text = getrawlog()->pendingaccess();
        for (size_t at = 0; at < text.size();) {
            // The split relies on entries ending in a carriage return and newline, the last one
            // included.
            const size_t end = text.find("\r\n", at);
            out.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return out;
    }
    // The status field of the last access line.
    std::string laststatus() {
        const std::vector<std::string> all = lines();
        if (all.empty()) return "<none>";
        const std::string& line = all.back();
        // Searches for a quote followed by a space, starting after the opening quote, so spaces
        // inside the request line do no harm. In "GET /a HTTP/1.0" 200 5 it finds the closing
        // quote, and two characters on begin the three digits 200.
        const size_t quote = line.find("\" ", line.find('"') + 1);
        return line.substr(quote + 2, 3);
    }
    // A client can have its whole reply before the server has let go of the connection and logged
    // it. Waiting until no client is in use and one network slot, the listener's, is left makes it
    // sound to read the log or start the next case.
    bool quiet() {
        return rununtil([this] { return server->inuse() == 0 && usednetworkslots() == 1; }, 5000);
    }
    int usednetworkslots() {
        tnetwork* net = getnetwork();
        int n = 0;
        for (int i = 0; i < net->slots(); ++i)
            if (net->handleat(i) != 0) ++n;
        return n;
    }

    std::unique_ptr<tserverbasic> server;
    std::vector<seen> requests;
};

TEST_F(tserverbasictest, RequestsReachTheHookAndRepliesCarryTheirLength) {
    ASSERT_GT(listen(), 0);
    struct row {
        const char* name;
        std::string request;
        std::string body;       // what the hook must see
        std::string header;     // the hook's reply header ("" for its default answer)
        std::string replystart; // what the reply must begin with
        std::string replypart;  // and hold
    };
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    // The cut row sends 15 body bytes against a length of 10, so the hook sees the first ten. A
    // length of -5 or abc counts as no body. A length the hook writes itself is kept even when it
    // is wrong: it says 3, and all five bytes of hello still go out.
    const std::vector<row> rows = {
        {"get at its empty line", "GET /a HTTP/1.0\r\nHost: x\r\n\r\n", "", "", ok, "\r\n\r\nhello"},
        {"post cut to its length", "POST /p HTTP/1.0\r\nContent-Length: 10\r\n\r\n0123456789abcde", "0123456789", "",
         ok, "Content-Length: 5\r\n"},
        {"negative length", "POST /p HTTP/1.0\r\nContent-Length: -5\r\n\r\nxyz", "", "", ok, "hello"},
        {"length not a number", "POST /p HTTP/1.0\r\ncontent-length: abc\r\n\r\nxyz", "", "", ok, "hello"},
        {"keep-alive asked", "GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", "", "", ok, "Connection: close"},
        {"own length kept", "GET / HTTP/1.0\r\n\r\n", "", "HTTP/1.0 200 OK\r\ncontent-length: 3\r\n\r\n", ok,
         "content-length: 3\r\n\r\nhello"},
        {"length added", "GET / HTTP/1.0\r\n\r\n", "", "HTTP/1.0 200 OK\r\nX-Test: 1\r\n\r\n", ok,
         "X-Test: 1\r\nContent-Length: 5\r\n\r\nhello"},
        {"empty reply header", "GET / HTTP/1.0\r\n\r\n", "", "-", "HTTP/1.0 403 Forbidden\r\n", "Content-Length: "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        requests.clear();
        const std::string replyheader = r.header;
        hook = [replyheader](tclientremote&, std::string& header, bool& pending, std::string& body) {
            body = "hello";
            header.clear();
            // The dash stands for a hook that returns neither header nor body. The server then
            // answers with its own 403 page, which is compared below with the text pagefor gives.
            if (replyheader == "-")
                body.clear();
            else if (!replyheader.empty())
                header = replyheader;
            else
                httpresponseheader(header, body, false, 200, "", "txt", "", "test");
            pending = false;
        };
        const std::string reply = ask(r.request);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].body, r.body);
        EXPECT_EQ(requests[0].header.substr(0, 4), r.request.substr(0, 4));
        EXPECT_EQ(reply.substr(0, r.replystart.size()), r.replystart);
        EXPECT_NE(reply.find(r.replypart), std::string::npos) << reply;
        if (r.header == "-") {
            std::string page;
            getwec()->pagefor(403, page);
            EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), page);
            EXPECT_NE(reply.find("Content-Length: " + std::to_string(page.size()) + "\r\n"), std::string::npos);
        }
        EXPECT_TRUE(quiet());
    }
    // One access line per row, complete by now because each row ended by waiting for quiet().
    EXPECT_EQ(lines().size(), rows.size());
    EXPECT_NE(lines()[0].find("\"GET /a HTTP/1.0\" 200 5 "), std::string::npos) << "the body bytes sent";
    EXPECT_EQ(laststatus(), "403");
}

TEST_F(tserverbasictest, ABodyOverTheMaximumGets413BeforeItIsRead) {
    ASSERT_GT(listen(), 0);
    server->setmaxbody(32767);
    // The maximum is kept in each client slot, so a low and a high slot are looked at to see that
    // the setting reached them.
    EXPECT_EQ(server->clientat(0)->maxbody, 32767);
    EXPECT_EQ(server->clientat(19)->maxbody, 32767);
    std::string reply = ask("POST /up HTTP/1.0\r\nContent-Length: 32767\r\n\r\n" + std::string(32767, 'b'));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body.size(), 32767u);
    EXPECT_EQ(reply.substr(0, 15), "HTTP/1.0 200 OK");
    // One byte more: the header alone brings the answer, so the client never sends the body.
    const int port = server->port;
    reply = serving([port] {
        const int s = connectto(port);
        sendall(s, "POST /up HTTP/1.0\r\nContent-Length: 32768\r\n\r\n");
        std::string got = readall(s);
        ::close(s);
        return got;
    });
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.0 413") << reply;
    // An owner that takes no body refuses one of any length or framing.
    server->setmaxbody(0);
    struct row {
        const char* request;
        const char* status;
    } rows[] = {
        {"POST /up HTTP/1.0\r\nContent-Length: 1\r\n\r\nx", "HTTP/1.0 413"},
        {"POST /up HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", "HTTP/1.0 413"},
        {"POST /up HTTP/1.0\r\nContent-Length: 0\r\n\r\n", "HTTP/1.0 200"},
        {"GET / HTTP/1.0\r\n\r\n", "HTTP/1.0 200"},
    };
    for (const row& r : rows)
        EXPECT_EQ(ask(r.request).substr(0, 12), r.status) << r.request;
    // The full-size upload, the post of length 0 and the GET reached the hook. The requests
    // answered 413 did not, the chunked one included, although it states no length.
    EXPECT_EQ(requests.size(), 3u);
    EXPECT_TRUE(quiet());
}

TEST_F(tserverbasictest, HeadersOverTheLimitGet400AndAreNotBuffered) {
    ASSERT_GT(listen(), 0);
    const int port = server->port;
    std::string many;
    // About 79 KB in all, made of lines no longer than 16 bytes, so no single long line is what
    // gives the request away.
    for (int i = 0; i < 5000; ++i)
        many += "X-Line-" + std::to_string(i) + ": v\r\n";
    struct row {
        const char* name;
        std::string request;
    } rows[] = {
        {"no end in sight", "GET /" + std::string(40000, 'a')},
        {"a complete header of 1 MB", "GET / HTTP/1.0\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n"},
        {"5,000 header lines", "GET / HTTP/1.0\r\n" + many + "\r\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // bytesreceived is a running total for the server, hence the difference taken around one
        // request.
        const int64_t before = server->bytesreceived;
        EXPECT_EQ(ask(r.request).substr(0, 12), "HTTP/1.0 400");
        EXPECT_TRUE(quiet());
        EXPECT_EQ(laststatus(), "400");
        // What was read: the limit and the byte that showed it was passed.
        EXPECT_LE(server->bytesreceived - before, int64_t(tclientremote::headerlimit + 1) * msfixed);
    }
    // The client leaves before its header is complete: 900.
    serving([port] {
        const int s = connectto(port);
        sendall(s, "GET / HTTP/1.0\r\nHost:");
        ::close(s);
        return 0;
    });
    // This client reads no reply, so the log line is the sign to wait for: three lines from the
    // rows above and the fourth from here.
    EXPECT_TRUE(rununtil([this] { return lines().size() == 4; }));
    EXPECT_EQ(laststatus(), "900");
    EXPECT_TRUE(requests.empty());
}

TEST_F(tserverbasictest, AHalfClosedClientGetsTheWholeReply) {
    ASSERT_GT(listen(), 0);
    const std::string large(3000000, 'r');
    hook = [&large](tclientremote& c, std::string& header, bool& pending, std::string& body) {
        body = large;
        header.clear();
        httpresponseheader(header, body, false, 200, "", "txt", "", "test");
        c.rate = 4000000; // the reply is still going long after the client's end of input
        pending = false;
    };
    const int port = server->port;
    const std::string reply = serving([port] {
        const int s = connectto(port);
        sendall(s, "GET /big HTTP/1.0\r\n\r\n");
        ::shutdown(s, SHUT_WR);
        std::string got = readall(s);
        ::close(s);
        return got;
    });
    const size_t end = reply.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    // The 4 is the empty line that closes the header; what follows it must be the body to the last
    // byte.
    EXPECT_EQ(reply.size() - end - 4, large.size());
    EXPECT_TRUE(quiet());
    EXPECT_EQ(laststatus(), "200");
}

TEST_F(tserverbasictest, AClientResettingMidReplyIsLoggedWithTheBytesSent) {
    ASSERT_GT(listen(), 0);
    hook = [](tclientremote& c, std::string& header, bool& pending, std::string& body) {
        body.assign(4000000, 'z');
        header.clear();
        httpresponseheader(header, body, false, 200, "", "txt", "", "test");
        c.rate = 400000; // slow enough that the reply is still going when the client leaves
        pending = false;
    };
    const int port = server->port;
    const size_t got = serving([port] {
        const int s = connectto(port);
        sendall(s, "GET /big HTTP/1.0\r\n\r\n");
        char buffer[1000];
        // Waiting for a full 1,000 bytes makes sure the reply has started, so the reset falls in
        // the middle of it and not before it.
        const ssize_t k = ::recv(s, buffer, sizeof buffer, MSG_WAITALL);
        // Linger switched on with a time of 0 makes close discard unsent data and send a reset.
        linger off{1, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, &off, sizeof off); // a reset, not a close
        ::close(s);
        return size_t(k);
    });
    EXPECT_EQ(got, 1000u);
    EXPECT_TRUE(quiet());
    ASSERT_EQ(lines().size(), 1u);
    const std::string line = lines()[0];
    EXPECT_EQ(laststatus(), "200");
    const size_t field = line.find("200 ") + 4;
    // The number after the status is the count of body bytes sent. It has to lie strictly between
    // nothing and the whole 4,000,000, while the status stays the 200 that had already gone out.
    const long sent = std::stol(line.substr(field));
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 4000000);
}

TEST_F(tserverbasictest, CountsPast2GiBReachTheLogAndTheLimitsWhole) {
    ASSERT_GT(listen(), 0);
    // Moving 3 GB through a test takes minutes at the transfer rates; the refill hook stands
    // in for the blocks sent before the last one.
    const int64_t earlier = 3000000000;
    server->needdatahook = [earlier](tclientremote& c, std::string&, bool&) {
        // The test on bodycount makes the jump happen once, however often the hook is called:
        // after it the count is at least 3,000,000,000. The real five bytes of hello bring the
        // logged figure to 3,000,000,005, more than a signed 32-bit number can hold.
        if (c.bodycount < earlier) c.bodycount += earlier;
    };
    EXPECT_EQ(ask("GET /huge HTTP/1.0\r\n\r\n").substr(0, 15), "HTTP/1.0 200 OK");
    EXPECT_TRUE(quiet());
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find("\" 200 3000000005 "), std::string::npos) << lines()[0];
    tsecurityip* limits = getipsecurity();
    // With the request's own bytes, counted when it was admitted.
    const int64_t counted = limits->bytes(limits->findslot(texttoip("127.0.0.1"), false));
    // The lower bound is the reply alone. The upper one leaves 1,000 bytes of room for the
    // request, so a reply counted twice would fail it.
    EXPECT_GE(counted, (earlier + 5) * msfixed);
    EXPECT_LT(counted, (earlier + 1000) * msfixed);
}

TEST_F(tserverbasictest, SlowHeadersAndBodiesTimeOutWith903) {
    ASSERT_GT(listen(), 0);
    const int port = server->port;
    struct row {
        const char* name;
        std::string sent;
        int64_t wait; // ms the tick clock jumps
    };
    // The first row stops inside the request line and the second has sent 10 of 100,000 body
    // bytes, about 3 bytes a second once 3 seconds have gone by. Each jump is meant to pass the
    // time allowed for that stage.
    const std::vector<row> rows = {
        {"header trickling", "GET / HT", 31000},
        {"body far below 1 KB/s", "POST / HTTP/1.0\r\nContent-Length: 100000\r\n\r\n0123456789", 3000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Declared before the future, whose destructor waits for its thread, so the reference the
        // thread holds stays valid even if an assertion leaves the loop early.
        std::atomic<bool> ready{false};
        const std::string sent = r.sent;
        auto future = std::async(std::launch::async, [port, sent, &ready] {
            const int s = connectto(port);
            sendall(s, sent);
            ready = true;
            std::string reply = readall(s);
            ::close(s);
            return reply;
        });
        // Both conditions matter: the client has handed over its bytes and the server has accepted
        // it. A jump before the accept would not age the connection.
        ASSERT_TRUE(rununtil([&] { return ready.load() && server->inuse() == 1; }));
        // Give the bytes time to arrive, then jump.
        rununtil([] { return false; }, 100);
        skip(r.wait);
        ASSERT_TRUE(rununtil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // A timed-out client gets no reply at all, just the close; the 903 appears in the log
        // alone.
        EXPECT_EQ(future.get(), "");
        EXPECT_EQ(laststatus(), "903");
    }
    EXPECT_TRUE(requests.empty());
}

// A peer outside the loopback range counts for its address from accept: past the cap its next
// connection is answered 403 before it sends a byte, while a loopback peer is still served. The
// outside address lives in a network namespace of the test's own (this thread's, and that of
// the threads it starts), given back at the end.
TEST_F(tserverbasictest, AnOutsidePeerPastItsCapIsRefusedAtAccept) {
    if (geteuid() != 0) GTEST_SKIP() << "a private network namespace needs root";
    struct namespaceback {
        int fd = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        // Runs on any way out of the test, a failed assertion included. Without it the thread
        // would stay in the private namespace for the tests that follow.
        ~namespaceback() {
            if (fd >= 0 && setns(fd, CLONE_NEWNET) != 0) ADD_FAILURE() << "the namespace was not given back";
            if (fd >= 0) ::close(fd);
        }
    } back;
    ASSERT_GE(back.fd, 0);
    ASSERT_EQ(unshare(CLONE_NEWNET), 0);
    // A new network namespace starts with its loopback interface down, so it is brought up before
    // the extra address is added to it.
    ASSERT_EQ(std::system("ip link set lo up && ip addr add 10.54.0.1/24 dev lo"), 0);
    ASSERT_GT(listen(), 0);
    const int port = server->port;
    server->setperipcap(2);
    // These connects can run on this thread because the kernel completes them from the listening
    // queue, before the server accepts. Nothing is sent on them, so they hold the two places the
    // cap allows.
    const int a = connectto(port, "10.54.0.1"), b = connectto(port, "10.54.0.1");
    ASSERT_TRUE(a >= 0 && b >= 0);
    ASSERT_TRUE(rununtil([&] { return server->inuse() == 2; }));
    auto third = std::async(std::launch::async, [port] {
        const int s = connectto(port, "10.54.0.1");
        // Reads without sending anything, so a reply can only have been caused by the accept
        // itself.
        const std::string reply = s >= 0 ? readall(s) : "<no connection>";
        if (s >= 0) ::close(s);
        return reply;
    });
    auto loopback = std::async(std::launch::async, [port] { return exchange(port, "GET / HTTP/1.0\r\n\r\n"); });
    ASSERT_TRUE(rununtil([&] { return third.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(third.get().substr(0, 12), "HTTP/1.0 403");
    ASSERT_TRUE(rununtil([&] { return loopback.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(loopback.get().substr(0, 15), "HTTP/1.0 200 OK");
    EXPECT_EQ(requests.size(), 1u) << "the refused peer never reached the handler";
    ::close(a);
    ::close(b);
    EXPECT_TRUE(quiet());
}

TEST_F(tserverbasictest, BusySlotsLeaveNewcomersWaitingAndTheAddressCapAnswers403) {
    ASSERT_GT(listen(), 0);
    const int port = server->port;
    server->setslots(2);
    // No silent connection passes its grace unless the test moves the clock.
    freeze();
    // Wraps a future as a condition for rununtil. It keeps a reference, so the future has to
    // outlive the returned function.
    auto ready = [](std::future<std::string>& f) {
        return [&f] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    };
    {
        // Two silent connections fill both slots; a third waits in the queue, not refused.
        const int a = connectto(port), b = connectto(port);
        ASSERT_TRUE(rununtil([&] { return server->inuse() == 2; }));
        auto third = std::async(std::launch::async, [port] { return exchange(port, "GET / HTTP/1.0\r\n\r\n"); });
        // With both slots taken the server stops accepting, and the third connection stays in the
        // kernel's queue. The 200 ms of pumping that follow give a wrong refusal time to show up.
        ASSERT_TRUE(rununtil([&] { return server->acceptpaused(); }));
        rununtil([] { return false; }, 200);
        EXPECT_FALSE(ready(third)());
        // One leaves: the waiting one is served.
        ::close(a);
        ASSERT_TRUE(rununtil(ready(third)));
        EXPECT_EQ(third.get().substr(0, 15), "HTTP/1.0 200 OK");
        // Both slots held again: the older silent one gives way once past its grace.
        const int c = connectto(port);
        ASSERT_TRUE(rununtil([&] { return server->inuse() == 2; }));
        auto fourth = std::async(std::launch::async, [port] { return exchange(port, "GET / HTTP/1.0\r\n\r\n"); });
        ASSERT_TRUE(rununtil([&] { return server->acceptpaused(); }));
        // pendinggrace is kept in the msfixed scale and skip takes milliseconds. Both silent
        // connections pass their grace together, so age decides that b goes and c stays.
        skip(tserverbasic::pendinggrace / msfixed);
        ASSERT_TRUE(rununtil(ready(fourth)));
        EXPECT_EQ(fourth.get().substr(0, 15), "HTTP/1.0 200 OK");
        char probe = 0;
        // A receive of 0 bytes means the other side closed in order; nothing was sent to b before
        // that.
        EXPECT_EQ(::recv(b, &probe, 1, 0), 0) << "the oldest silent connection was dropped";
        ::close(b);
        ::close(c);
        ASSERT_TRUE(quiet());
        const std::vector<std::string> all = lines();
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& l) { return l.find(" 903 ") != std::string::npos; }), 1);
    }
    server->setslots(20);
    server->setperipcap(2);
    std::vector<tclientremote*> waiting;
    // Leaves pending as it is and keeps the client, so the request stays open and goes on counting
    // toward the cap of 2 until sendreply is called below.
    hook = [&waiting](tclientremote& c, std::string&, bool&, std::string&) { waiting.push_back(&c); };
    std::vector<std::future<std::string>> held;
    for (int i = 0; i < 2; ++i)
        held.push_back(std::async(std::launch::async, [port] { return exchange(port, "GET /held HTTP/1.0\r\n\r\n"); }));
    ASSERT_TRUE(rununtil([&] { return waiting.size() == 2; }));
    EXPECT_EQ(ask("GET /third HTTP/1.0\r\n\r\n").substr(0, 12), "HTTP/1.0 403");
    // The held requests are answered later, from outside the hook.
    for (tclientremote* c : waiting) {
        c->body = "late";
        c->header.clear();
        httpresponseheader(c->header, c->body, false, 200, "", "txt", "", "test");
        c->sendreply();
    }
    for (auto& f : held) {
        ASSERT_TRUE(rununtil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        const std::string reply = f.get();
        EXPECT_TRUE(reply.size() >= 4 && reply.compare(reply.size() - 4, 4, "late") == 0) << reply;
    }
    EXPECT_TRUE(quiet());
    // Five connections in the first part, which are a, b, the third, c and the fourth, then two
    // held ones and the refused one. Passing true also resets the count, as the next line shows.
    EXPECT_EQ(server->connectioncount(true), 8) << "accepted since the last reset";
    EXPECT_EQ(server->connectioncount(false), 0);
}

TEST_F(tserverbasictest, AnAddressKeepsFewHeaderlessConnections) {
    ASSERT_GT(listen(), 0);
    const int port = server->port;
    // Another address's connections, three at a time in the slots the ones below take next,
    // that stopped waiting every other way first: served, over the header limit, and gone
    // before sending. None may still count as waiting.
    serving([port] {
        for (const std::string& request : {std::string("GET / HTTP/1.0\r\n\r\n"),
                                           "GET / HTTP/1.0\r\nX: " + std::string(40000, 'x') + "\r\n\r\n",
                                           std::string()}) {
            // All three are connected before the first of them sends anything, so they are open
            // side by side.
            std::vector<int> open;
            for (int i = 0; i < 3; ++i)
                open.push_back(connectto(port, "127.0.0.6"));
            for (int s : open) {
                sendall(s, request);
                // The empty request brings no reply, so a read there would just wait; closing is
                // the whole point of that case.
                if (!request.empty()) readall(s);
                ::close(s);
            }
        }
        return 0;
    });
    ASSERT_TRUE(quiet());
    freeze();
    std::vector<int> silent = serving([port] {
        std::vector<int> out;
        for (int i = 0; i < 12; ++i)
            out.push_back(connectto(port, "127.0.0.5"));
        return out;
    });
    ASSERT_TRUE(rununtil([&] { return server->inuse() == 12; }));
    // Within the grace nothing is dropped; past it, a newcomer of that address pushes out its
    // oldest silent ones down to the number allowed.
    silent.push_back(serving([port] { return connectto(port, "127.0.0.5"); }));
    ASSERT_TRUE(rununtil([&] { return server->inuse() == 13; }));
    skip(tserverbasic::pendinggrace / msfixed);
    silent.push_back(serving([port] { return connectto(port, "127.0.0.5"); }));
    // The newcomer stays along with the pendingheaders youngest of the older ones. The clock
    // stands still again after the skip, so the newcomer is still within its own grace.
    ASSERT_TRUE(rununtil([&] { return server->inuse() == tserverbasic::pendingheaders + 1; }));
    // Another address is not touched, and the oldest ones were the ones to go.
    EXPECT_EQ(ask("GET / HTTP/1.0\r\n\r\n").substr(0, 15), "HTTP/1.0 200 OK");
    for (size_t i = 0; i < silent.size(); ++i) {
        char probe = 0;
        // With MSG_DONTWAIT a connection the server closed gives 0 and one still open gives -1, so
        // open ones do not hold up the loop.
        const bool dropped = serving([&] { return ::recv(silent[i], &probe, 1, MSG_DONTWAIT) == 0; });
        // silent is in order of connecting and has 14 entries, so the first 13 minus
        // pendingheaders must be gone and the rest still there.
        EXPECT_EQ(dropped, i < silent.size() - tserverbasic::pendingheaders - 1) << i;
        ::close(silent[i]);
    }
    EXPECT_TRUE(quiet());
}

TEST_F(tserverbasictest, SilentAndTricklingCrowdsDoNotShutOthersOut) {
    ASSERT_GT(listen(), 0);
    const int port = server->port;
    server->setlogging(false);
    freeze();
    // 850 connections that send nothing from one address and 150 that send a byte at a time
    // from another, against 20 slots: together as many as the listener's queue holds.
    std::atomic<bool> stop{false};
    std::vector<int> crowd;
    auto trickle = std::async(std::launch::async, [port, &stop] {
        std::vector<int> slow;
        for (int i = 0; i < 150; ++i)
            slow.push_back(connectto(port, "127.0.0.6"));
        // The cap on rounds ends the thread after 200 seconds or so even if a failed assertion
        // leaves the test before stop is set; the future's destructor would otherwise wait for it
        // without end.
        for (int round = 0; !stop && round < 10000; ++round) {
            for (int s : slow)
                ::send(s, "G", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (int s : slow)
            ::close(s);
        return 0;
    });
    auto silent = std::async(std::launch::async, [port] {
        std::vector<int> out;
        for (int i = 0; i < 850; ++i)
            out.push_back(connectto(port, "127.0.0.5"));
        return out;
    });
    ASSERT_TRUE(rununtil([&] { return silent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    crowd = silent.get();
    // A normal client gets through once the crowd has had its grace, however many wait.
    auto first = std::async(std::launch::async, [port] { return exchange(port, "GET / HTTP/1.0\r\n\r\n"); });
    int skips = 0;
    // Each turn ages the connections now in the slots past their grace and gives the server 20 ms
    // to replace them from the queue. If a turn cleared all 20 slots, 1,000 connections would take
    // 50 turns; 400 is the ceiling before the test gives up.
    for (; skips < 400 && first.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++skips) {
        skip(tserverbasic::pendinggrace / msfixed);
        rununtil([] { return false; }, 20);
    }
    ASSERT_TRUE(rununtil([&] { return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(first.get().substr(0, 15), "HTTP/1.0 200 OK");
    // Then the crowd holds no slot a newcomer needs: the next request is answered at once,
    // with no more time passing.
    EXPECT_EQ(ask("GET / HTTP/1.0\r\n\r\n").substr(0, 15), "HTTP/1.0 200 OK");
    stop = true;
    EXPECT_TRUE(rununtil([&] { return trickle.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    for (int s : crowd)
        ::close(s);
    EXPECT_TRUE(quiet());
}

TEST_F(tserverbasictest, HitAndErrorLimitsRefuseForTheRestOfTheDay) {
    ASSERT_GT(listen(), 0);
    tsecurityip* limits = getipsecurity();
    const uint32_t loopback = texttoip("127.0.0.1");
    limits->sethitlimit(100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(ask("GET / HTTP/1.0\r\n\r\n").substr(0, 12), "HTTP/1.0 200") << i;
    EXPECT_EQ(ask("GET / HTTP/1.0\r\n\r\n").substr(0, 12), "HTTP/1.0 403");
    EXPECT_EQ(limits->refusals(limits->findslot(loopback, false)), 1);
    EXPECT_NE(getrawlog()->pendingbanned().find("127.0.0.1 ["), std::string::npos);
    EXPECT_EQ(ask("GET / HTTP/1.0\r\n\r\n").substr(0, 12), "HTTP/1.0 403");

    delete limits; // a fresh table
    // The old pointer is dead after the delete, so the table has to be fetched again before a
    // limit is set on it.
    limits = getipsecurity();
    limits->seterrorlimit(5);
    hook = [](tclientremote&, std::string& header, bool& pending, std::string& body) {
        header.clear();
        errorresponse(header, body, 404);
        pending = false;
    };
    // Six errors fit under a limit of 5 because an error is counted after its reply: the sixth
    // request is admitted with five on record, and the seventh finds six.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(ask("GET /nothing HTTP/1.0\r\n\r\n").substr(0, 12), "HTTP/1.0 404") << i;
    EXPECT_EQ(ask("GET /nothing HTTP/1.0\r\n\r\n").substr(0, 12), "HTTP/1.0 403");
    skip(3600000);
    EXPECT_EQ(ask("GET /nothing HTTP/1.0\r\n\r\n").substr(0, 12), "HTTP/1.0 403") << "an hour later";
    EXPECT_EQ(laststatus(), "403");
}

TEST_F(tserverbasictest, ForwardedAddressCountsOnlyFromThisComputer) {
    ASSERT_GT(listen(), 0);
    tsecurityip* limits = getipsecurity();
    // The connection comes from loopback, so the address named in the header is the one that is
    // logged and counted.
    ask("GET / HTTP/1.0\r\nproxy-sourceip: 10.0.0.9\r\n\r\n");
    EXPECT_EQ(lines().back().substr(0, 9), "10.0.0.9 ");
    EXPECT_GE(limits->findslot(texttoip("10.0.0.9"), false), 0);
    // A peer on the local network names nobody.
    int32_t refusals = 0;
    const uint32_t lan = texttoip("192.168.1.5");
    // Called directly with an address of the local network, as the loopback client cannot pose as
    // such a peer. The header is ignored and the hit goes to the peer itself.
    EXPECT_TRUE(server->admitaddress(lan, "GET / HTTP/1.0\r\nproxy-sourceip: 10.0.0.10\r\n\r\n", refusals, 0));
    EXPECT_EQ(limits->findslot(texttoip("10.0.0.10"), false), -1);
    EXPECT_EQ(limits->hits(limits->findslot(lan, false)), 1);
    EXPECT_FALSE(server->admitaddress(0, "", refusals, 0));
}

TEST_F(tserverbasictest, PortsFallBackToTheNextFreeOne) {
    heldport taken, second, third;
    const std::string list =
        std::to_string(taken.port) + "," + std::to_string(second.port) + "," + std::to_string(third.port);
    ::close(second.socket);
    // Keeps the destructor of heldport from closing the old number again, which may by then belong
    // to another descriptor, such as the server's listening socket.
    second.socket = -1;
    // The first port is held, so the server moves on to the second, which was released just above.
    // The third is still held and is not needed.
    EXPECT_EQ(listen(list), second.port);
    EXPECT_TRUE(server->islistening());
    std::string url;
    server->pagepath = "/index.html";
    server->url(url);
    EXPECT_EQ(url, "http://" + iptotext(lanaddress) + ":" + std::to_string(second.port) + "/index.html");
    server->localurl(url);
    EXPECT_EQ(url, "http://localhost:" + std::to_string(second.port) + "/");
    EXPECT_EQ(ask("GET / HTTP/1.0\r\n\r\n").substr(0, 12), "HTTP/1.0 200");

    heldport again;
    const std::string full =
        std::to_string(taken.port) + "," + std::to_string(again.port) + "," + std::to_string(third.port);
    listen(full);
    EXPECT_FALSE(server->islistening());
    EXPECT_TRUE(server->portfailure);
    // After every port in the list has failed, portinuse names the last one tried, and url gives
    // an empty string since there is nothing to reach.
    EXPECT_EQ(server->portinuse, third.port);
    server->url(url);
    EXPECT_EQ(url, "");

    // Binding port 0 would let the kernel pick any free port. An empty item must not end in a
    // server listening on a port nobody asked for.
    listen("," + std::to_string(third.port));
    EXPECT_FALSE(server->islistening()) << "the empty item is port 0";
}

TEST_F(tserverbasictest, TickStartsListeningAfterSetPorts) {
    const int port = freeport();
    server->setports(std::to_string(port));
    // setports by itself just stores the list; listening begins with the next tick, or with
    // startlistening as the fixture's listen calls it. An empty list stops a server that is
    // listening.
    EXPECT_FALSE(server->islistening());
    server->tick();
    EXPECT_TRUE(server->islistening());
    EXPECT_EQ(server->port, port);
    server->setports("");
    EXPECT_FALSE(server->islistening());
}

TEST_F(tserverbasictest, SlotsAndSettingsAreClampedAndListed) {
    server->setslots(5000);
    // The slot count is held between 1 and 1024, so the last valid index is 1023, and clientat
    // answers an index past the end with a null pointer.
    EXPECT_EQ(server->slots(), 1024);
    EXPECT_NE(server->clientat(1023), nullptr);
    EXPECT_EQ(server->clientat(1024), nullptr);
    server->setslots(0);
    EXPECT_EQ(server->slots(), 1);
    server->setmaxbody(-5);
    EXPECT_EQ(server->clientat(0)->maxbody, 0);
    server->setperipcap(-3);
    EXPECT_EQ(server->peripcap, 0);
    EXPECT_NE(std::find(servertable.begin(), servertable.end(), server.get()), servertable.end());
    // Kept for comparing addresses after the server is gone; it must not be dereferenced. A server
    // is in servertable from its construction to its destruction.
    tserverbasic* address = server.get();
    server.reset();
    EXPECT_EQ(std::find(servertable.begin(), servertable.end(), address), servertable.end());
    std::string text;
    tserverbasic other;
    other.category(text);
    EXPECT_EQ(text, "Accessories");
    other.nametext = "Print Server";
    other.name(text);
    EXPECT_EQ(text, "Print Server");
    // programsown takes precedence over nametext, which is still set to Print Server here.
    other.programsown = true;
    other.name(text);
    EXPECT_EQ(text, "Web Server");
}

TEST_F(tserverbasictest, BasicCredentialsAreCheckedAndNeverLogged) {
    ASSERT_GT(listen(), 0);
    // Makes the log keep the request headers of failed requests, the very place where an
    // Authorization line could carry the password to disk.
    getrawlog()->dumpfailedheaders = true;
    std::string expected;
    thttpmessage::basiccredentials("user", "s3cret-word", expected);
    hook = [expected](tclientremote&, std::string& header, bool& pending, std::string& body) {
        std::string given;
        // The credentials have to be read from header before it is cleared, as it still holds the
        // request at this point.
        const bool ok = thttpmessage::basicgiven(header, given) && tnetsession::checkcredentials(given, expected);
        body = ok ? "welcome" : "";
        header.clear();
        if (ok)
            httpresponseheader(header, body, false, 200, "", "txt", "", "test");
        else
            errorresponse(header, body, 401);
        pending = false;
    };
    const int port = server->port;
    const std::string url = " http://127.0.0.1:" + std::to_string(port) + "/private";
    struct row {
        std::string options, status;
    };
    const std::vector<row> rows = {{"-u user:s3cret-word", "200"}, {"-u user:wrong", "401"}, {"", "401"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.options);
        // The -i option puts the reply header in front of the output, so the status line can be
        // compared from the first character; -s keeps the progress display out of it.
        const std::string command = "curl -s -i --max-time 10 -H 'Expect:' " + r.options + url;
        const std::string reply = serving([command] { return output(command); });
        EXPECT_EQ(reply.substr(0, 12), "HTTP/1.0 " + r.status) << reply;
        if (r.status == "401") {
            EXPECT_NE(reply.find("WWW-Authenticate: Basic realm=\"Web Server\"\r\n"), std::string::npos) << reply;
        }
        EXPECT_TRUE(quiet());
    }
    // Read before the flush, while the lines are still in the buffer. The header's name stays in
    // the log and its value is replaced.
    EXPECT_NE(getrawlog()->pendingaccess().find(">Authorization: [redacted]"), std::string::npos);
    getrawlog()->flush();
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) all += read(entry.path().string());
    // Without this the search below would also pass if nothing had been written at all.
    EXPECT_NE(all.find("\" 401 "), std::string::npos) << "the logs were written";
    std::string wrong;
    thttpmessage::basiccredentials("user", "wrong", wrong);
    // The texts built by basiccredentials are searched for as well as the plain word, since a
    // logged header would show the credentials in the form they were sent. The rejected ones count
    // as secret too.
    for (const std::string& secret : {std::string("s3cret-word"), expected, wrong})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

TEST_F(tserverbasictest, LoadFromWrkLeavesNothingBehind) {
    if (output("command -v wrk").empty()) GTEST_SKIP() << "wrk is not installed";
    ASSERT_GT(listen(), 0);
    server->setlogging(false);
    // Taken while the server already listens, so its listening socket is part of the baseline.
    const int before = opendescriptors();
    const std::string url = " http://127.0.0.1:" + std::to_string(server->port) + "/";

    // More slots than the 50 connections, so none has to wait and no socket error or failed status
    // is accepted.
    server->setslots(64);
    const std::string steady = serving([url] { return output("wrk -t2 -c50 -d3s --timeout 2s" + url); });
    EXPECT_NE(steady.find("Requests/sec"), std::string::npos) << steady;
    EXPECT_EQ(steady.find("Socket errors"), std::string::npos) << steady;
    EXPECT_EQ(steady.find("Non-2xx"), std::string::npos) << steady;
    EXPECT_TRUE(quiet());

    // Now 80 connections compete for 20 slots. Some may time out while they wait, so the run just
    // has to finish with a result, and a plain request afterwards must still be served.
    server->setslots(20);
    const std::string crowded = serving([url] { return output("wrk -t2 -c80 -d3s --timeout 2s" + url); });
    EXPECT_NE(crowded.find("Requests/sec"), std::string::npos) << crowded;
    const std::string command = "curl -s --max-time 10" + url;
    EXPECT_EQ(serving([command] { return output(command); }), "hello");
    EXPECT_TRUE(quiet());
    EXPECT_EQ(server->inuse(), 0);
    EXPECT_EQ(usednetworkslots(), 1) << "only the listening slot";
    // Closed sockets linger up to 2 s while the peer finishes.
    EXPECT_TRUE(rununtil([&] { return opendescriptors() <= before; }, 5000))
        << opendescriptors() << " open, " << before << " before";
}

} // namespace
} // namespace tolvex
