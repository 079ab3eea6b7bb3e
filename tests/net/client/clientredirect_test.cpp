/*
 * Drives the redirect-following HTTP client against scripted local servers and checks the request
 * bytes, the result code and what reaches the caller. The fixture's fetch starts a transfer and
 * pumps the event loop until the done notice has come and the client is idle; the notice copies
 * the result code and total length into the fixture. Tests that fetch again reset dones first,
 * since it counts notices across fetches. Hooks on the client and a replaceable tools object stand
 * in for the caller, the proxy settings and the user. Time limits are tested on the test clock,
 * which the pump moves forward.
 */
#include "net/client/clientredirect.h"

#include "core/services/shellservices.h"
#include "net/services/netservices.h"
#include "tests/net/client/scriptserver.h"
#include "tests/net/netfixture.h"

#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace tolvex {
namespace {

using testing::scriptreply;
using testing::scriptserver;

// Each entry in lines must bring its own line break, because the text adds just the empty line
// after them: reply("200 OK", "", "x") gives "HTTP/1.0 200 OK\r\n\r\nx".
std::string reply(const std::string& status, const std::string& lines, const std::string& body) {
    return "HTTP/1.0 " + status + "\r\n" + lines + "\r\n" + body;
}

// The body "moved" shows whether a redirect was handed to the caller or followed, in which case
// its body must not be seen.
std::string redirect(const std::string& location) {
    return reply("302 Found", "Location: " + location + "\r\n", "moved");
}

// A proxy for every address and a proxy credentials line, where the settings would give them.
class proxytools : public ttools {
public:
    std::string proxy;
    std::string proxyfor(const std::string&) override { return proxy; }
    void addproxyauthorization(std::string& request, const std::string& used) override {
        // An empty used means a direct request, which must not carry proxy credentials.
        if (!used.empty()) tmisc::putheader(request, "Proxy-authorization: ", false, "Basic cDp3");
    }
    // The user gives credentials the first time they are asked for.
    int asked = 0;
    // The counter is also the state of the credentials: the first question raises it to 1 and
    // succeeds, later ones fail, and while it is above 0 addsiteauthorization adds the line to
    // requests.
    bool asksitecredentials(const std::string&) override { return ++asked == 1; }
    void addsiteauthorization(std::string& request, const std::string&) override {
        if (asked > 0) tmisc::putheader(request, "Authorization: ", false, "Basic dTpw");
    }
};

class ClientRedirect : public testing::nettest {
protected:
    void SetUp() override {
        nettest::SetUp();
        saved = useragent;
        // The global is changed for the whole process, so TearDown puts the saved text back. The
        // quotes, question mark and equals sign are there to be replaced on the way out.
        useragent = "Tolvex/1.0 (+http://maker.test/?a=\"b\")";
        client = std::make_unique<tclientredirect>();
        // The notice is a plain function with a data pointer, so the lambda captures nothing and
        // gets the fixture through data. It copies the results at the moment of the notice, before
        // a later fetch can change them.
        client->callerdone = {[](void* data, tobjectex*) {
                                  auto* self = static_cast<ClientRedirect*>(data);
                                  ++self->dones;
                                  self->result = self->client->resultcode;
                                  self->total = self->client->totallength();
                              },
                              this};
    }
    void TearDown() override {
        // The client goes while the network of the base fixture is still up.
        client.reset();
        useragent = saved;
        nettest::TearDown();
    }
    // Fetches and waits for the done notice; false when it never came.
    bool fetch(const std::string& url) {
        // The return value can be dropped because a refused address gives the done notice too.
        // With an old count in dones the wait would rest on isidle alone.
        client->fetch(url);
        return rununtil([&] { return dones > 0 && client->isidle(); });
    }
    // What the header must show for the text set in SetUp: ?a="b" becomes _a__b_, one underscore
    // for each of the four replaced characters.
    static std::string agent() { return "Tolvex/1.0 (+http://maker.test/_a__b_)"; }

    std::string saved;
    std::unique_ptr<tclientredirect> client;
    int dones = 0;
    int result = 0;
    int64_t total = 0;
};

TEST_F(ClientRedirect, SendsTheRequestTextDirectAndThroughAProxy) {
    scriptserver server([](const std::string&) { return scriptreply{reply("200 OK", "", "x")}; });
    const std::string hostport = "127.0.0.1:" + std::to_string(server.port());
    // The fragment "#part" is for the client alone and must be absent from the request line.
    ASSERT_TRUE(fetch(server.base() + "/a/b.html?x=1#part"));
    EXPECT_EQ(result, 200);
    delete toolsslot; // the plain one the first fetch made
    auto* tools = trootobject::createinslot<proxytools>(&toolsslot);
    // The script server plays the proxy, so far.test is never contacted. The request line then
    // carries the full address, while Host still names far.test:8080 and not the proxy.
    tools->proxy = hostport;
    dones = 0;
    ASSERT_TRUE(fetch("http://far.test:8080/a/b.html?x=1"));
    EXPECT_EQ(result, 200);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0], "GET /a/b.html?x=1 HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\n"
                                    "User-Agent: " +
                                        agent() + "\r\nHost: " + hostport + "\r\n\r\n");
    EXPECT_EQ(server.requests()[1], "GET http://far.test:8080/a/b.html?x=1 HTTP/1.0\r\nAccept: */*\r\n"
                                    "Accept-Language: en-us\r\nUser-Agent: " +
                                        agent() + "\r\nHost: far.test:8080\r\nProxy-authorization: Basic cDp3\r\n\r\n");
}

// Scripted replies by target and what the caller sees of them.
struct replycase {
    const char* name;
    std::map<std::string, std::string> replies; // target -> reply ("<hold>" keeps it open)
    std::string path;
    int code;
    std::string delivered;
    std::vector<std::string> targets; // the requests in order; empty: not checked beyond the count
    // Checked in every case, also where targets is empty.
    size_t requests;
};

TEST_F(ClientRedirect, FollowsRedirectsAndEndsWithTheRightResult) {
    std::map<std::string, std::string> chain, loop;
    // Twelve links, /r0 to /r11, are one more than the client may ask for. Ten redirects are
    // followed, so the eleventh request, /r10, is the last and its 302 with "hop 10" goes to the
    // caller.
    for (int i = 0; i < 12; ++i)
        chain["/r" + std::to_string(i)] =
            reply("302 Found", "Location: /r" + std::to_string(i + 1) + "\r\n", "hop " + std::to_string(i));
    loop["/a"] = redirect("/b");
    loop["/b"] = redirect("/a");
    // This header has no empty line. Closing inside a header gives 900, so the 913 expected for it
    // shows that the length limit ended the fetch.
    const std::string longheader = "HTTP/1.0 200 OK\r\nX-Long: " + std::string(40000, 'a');
    // An @ in a reply stands for the server's base address, whose port is not known before the
    // server runs. "/SELF" counts as the same address as "/self", so that redirect is not
    // followed. A length of 100 cuts 150 bytes to 100, while 60 bytes before the close give 917
    // but are still delivered. The chunked body arrives with its chunk sizes, as the client does
    // not decode it.
    const std::vector<replycase> cases = {
        {"RedirectToAPath",
         {{"/a/x.html", redirect("/c.html")}, {"/c.html", reply("200 OK", "", "second")}},
         "/a/x.html",
         200,
         "second",
         {"/a/x.html", "/c.html"},
         2},
        {"RelativeRedirect",
         {{"/a/x.html", redirect("d.html?q=2")}, {"/a/d.html?q=2", reply("200 OK", "", "rel")}},
         "/a/x.html",
         200,
         "rel",
         {"/a/x.html", "/a/d.html?q=2"},
         2},
        {"AbsoluteRedirect",
         {{"/x", redirect("@/y")}, {"/y", reply("200 OK", "", "abs")}},
         "/x",
         200,
         "abs",
         {"/x", "/y"},
         2},
        {"SelfRedirectEndsTheFetch", {{"/self", redirect("@/SELF")}}, "/self", 302, "moved", {"/self"}, 1},
        {"OtherSchemesAreNotFollowed", {{"/s", redirect("https://127.0.0.1/s")}}, "/s", 302, "moved", {"/s"}, 1},
        {"FtpIsNotFollowed", {{"/f", redirect("ftp://127.0.0.1/f")}}, "/f", 302, "moved", {"/f"}, 1},
        {"ElevenRedirectsInARow", chain, "/r0", 302, "hop 10", {}, 11},
        {"LoopEndsAfterTenHops", loop, "/a", 302, "moved", {}, 11},
        {"LengthCutsTheBody",
         {{"/l", reply("200 OK", "Content-Length: 100\r\n", std::string(150, 'b'))}},
         "/l",
         200,
         std::string(100, 'b'),
         {"/l"},
         1},
        {"PeerClosesBeforeTheLength",
         {{"/l", reply("200 OK", "Content-Length: 100\r\n", std::string(60, 'b'))}},
         "/l",
         917,
         std::string(60, 'b'),
         {"/l"},
         1},
        {"BodyUntilCloseWithoutALength",
         {{"/c", reply("200 OK", "Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n")}},
         "/c",
         200,
         "5\r\nhello\r\n0\r\n\r\n",
         {"/c"},
         1},
        {"UnreadableLengthCountsAsNone",
         {{"/u", reply("200 OK", "Content-Length: many\r\n", "abc")}},
         "/u",
         200,
         "abc",
         {"/u"},
         1},
        {"CloseBeforeAnyHeader", {{"/n", ""}}, "/n", 900, "", {"/n"}, 1},
        {"CloseInsideTheHeader", {{"/n", "HTTP/1.0 200 OK\r\nServer: half"}}, "/n", 900, "", {"/n"}, 1},
        {"HeaderOverTheLimit", {{"/h", longheader}}, "/h", 913, "", {"/h"}, 1},
        {"UnauthorisedGoesToTheCaller",
         {{"/p", reply("401 Unauthorized", "WWW-Authenticate: Basic\r\n", "no")}},
         "/p",
         401,
         "no",
         {"/p"},
         1},
        {"StatusWithoutABlankIsOk", {{"/o", "HTTP/1.0\r\n\r\nplain"}}, "/o", 200, "plain", {"/o"}, 1},
    };
    for (const replycase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string base;
        // The script holds base by reference because the port exists after construction; base is
        // filled in below, before the first request.
        scriptserver server([&](const std::string& request) {
            const auto it = c.replies.find(scriptserver::targetof(request));
            std::string text = it == c.replies.end() ? reply("404 Not Found", "", "") : it->second;
            // The loop ends because the base address contains no @ itself.
            for (size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, base);
            return scriptreply{text};
        });
        base = server.base();
        std::string seen;
        int headers = 0;
        // Clearing body takes the piece from the client, so seen is exactly what the caller was
        // given. Bodies of followed redirects must not appear in it, and at most one header may,
        // that of the final reply.
        client->callerreceive = [&](tclientbasic*, std::string&, bool isheader, std::string& body) {
            headers += isheader;
            seen += body;
            body.clear();
        };
        dones = 0;
        ASSERT_TRUE(fetch(base + c.path));
        // One notice for the whole chain, not one per hop.
        EXPECT_EQ(dones, 1);
        EXPECT_EQ(result, c.code);
        EXPECT_EQ(seen, c.delivered);
        EXPECT_LE(headers, 1);
        EXPECT_EQ(server.requests().size(), c.requests);
        // Both bounds are needed: when requests are missing, the count check above reports it and
        // this loop must not index past the end.
        for (size_t i = 0; i < c.targets.size() && i < server.requests().size(); ++i)
            EXPECT_EQ(scriptserver::targetof(server.requests()[i]), c.targets[i]);
        EXPECT_EQ(client->handle, 0u);
    }
}

TEST_F(ClientRedirect, CredentialsOfTheCallerStayWithTheirHost) {
    // The two servers differ just in their port, which is enough to make them different hosts for
    // credentials. This one comes first because the script of the other needs its address.
    scriptserver second([](const std::string&) { return scriptreply{reply("200 OK", "", "there")}; });
    const std::string far = second.base() + "/far";
    scriptserver first([&](const std::string& request) {
        if (scriptserver::targetof(request) == "/start") return scriptreply{redirect("/again")};
        return scriptreply{redirect(far)};
    });
    client->callerbuilder = [](tclientbasic*, const std::string& target, std::string& request,
                               const std::string& host) {
        request = tclientbasic::defaultrequest(target, host);
        // The request ends with the last header's line break and the empty line. Inserting two
        // characters before the end puts the new line after the last header and keeps the empty
        // line at the end.
        request.insert(request.size() - 2, "Authorization: Basic dTpw\r\n");
    };
    ASSERT_TRUE(fetch(first.base() + "/start"));
    EXPECT_EQ(result, 200);
    ASSERT_EQ(first.requests().size(), 2u);
    ASSERT_EQ(second.requests().size(), 1u);
    EXPECT_NE(first.requests()[0].find("Authorization: Basic dTpw\r\n"), std::string::npos);
    EXPECT_NE(first.requests()[1].find("Authorization: Basic dTpw\r\n"), std::string::npos);
    // The whole text is compared, so the caller's Authorization line cannot have come along to the
    // second server.
    EXPECT_EQ(second.requests()[0], "GET /far HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: " +
                                        agent() + "\r\nHost: 127.0.0.1:" + std::to_string(second.port()) + "\r\n\r\n");
}

TEST_F(ClientRedirect, UnauthorisedRepeatsOnceTheUserGaveCredentials) {
    scriptserver server([](const std::string& request) {
        if (request.find("Authorization: Basic dTpw") == std::string::npos)
            return scriptreply{reply("401 Unauthorized", "WWW-Authenticate: Basic\r\n", "no")};
        return scriptreply{reply("200 OK", "", "yes")};
    });
    delete toolsslot;
    auto* tools = trootobject::createinslot<proxytools>(&toolsslot);
    // Without this flag a 401 goes straight to the caller, as in the table of replies above.
    client->askcredentials = true;
    ASSERT_TRUE(fetch(server.base() + "/private"));
    EXPECT_EQ(result, 200);
    EXPECT_EQ(client->receivedcontent, "yes");
    // The first request has no credentials and gets 401, the question raises asked to 1, and the
    // repeat carries the line. The caller sees the second reply alone.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(scriptserver::targetof(server.requests()[1]), "/private");
    // Asked again and refused: the 401 goes to the caller.
    dones = 0;
    tools->asked = 1;
    ASSERT_TRUE(fetch(server.base() + "/private"));
    EXPECT_EQ(result, 200); // the stored credentials still go with the request
    // At -1 no line is sent. The 401 leads to a question that raises asked to 0, which is a
    // refusal, so the fetch ends with the 401.
    tools->asked = -1;
    dones = 0;
    ASSERT_TRUE(fetch(server.base() + "/private"));
    EXPECT_EQ(result, 401);
    EXPECT_EQ(client->receivedcontent, "no");
}

TEST_F(ClientRedirect, SizeLimitEndsTheFetchAndProgressFollowsEachPiece) {
    const std::string body(300000, 'z');
    scriptserver server([&](const std::string& request) {
        const std::string sent = scriptserver::targetof(request) == "/big" ? body : body.substr(0, 5000);
        return scriptreply{reply("200 OK", "Content-Length: " + std::to_string(sent.size()) + "\r\n", sent)};
    });
    int progress = 0, pieces = 0;
    int64_t lastreceived = 0, lasttotal = 0;
    client->progressnotice = {[](void* data, tobjectex*) { ++*static_cast<int*>(data); }, &progress};
    // Leaving the body in place lets the client collect it in receivedcontent. Each call of this
    // hook is matched by one progress notice.
    client->callerreceive = [&](tclientbasic*, std::string&, bool, std::string&) {
        ++pieces;
        lastreceived = client->receivedlength();
        lasttotal = client->totallength();
    };
    ASSERT_TRUE(fetch(server.base() + "/small"));
    EXPECT_EQ(result, 200);
    EXPECT_EQ(client->receivedcontent, body.substr(0, 5000)); // left by the hook
    EXPECT_GE(pieces, 1);
    EXPECT_EQ(progress, pieces);
    // Lengths are counted in units of 1/msfixed byte, so byte counts are multiplied before they
    // are compared or set as a limit.
    EXPECT_EQ(lastreceived, 5000 * msfixed);
    EXPECT_EQ(lasttotal, 5000 * msfixed);
    EXPECT_EQ(total, 5000 * msfixed);

    client->callerreceive = nullptr;
    client->sizelimit = 100000 * msfixed;
    dones = 0;
    ASSERT_TRUE(fetch(server.base() + "/big"));
    EXPECT_EQ(result, 919);
    // The limit is an upper bound here, not an exact length: the reply announces 300,000 bytes,
    // and the fetch may end before 100,000 have been stored.
    EXPECT_LE(client->receivedcontent.size(), 100000u);
    EXPECT_EQ(client->handle, 0u);
}

TEST_F(ClientRedirect, ALiteralAddressIsFetchedWithoutWaitingForATimer) {
    scriptserver server([](const std::string&) { return scriptreply{reply("200 OK", "", "fast")}; });
    for (const std::string host : {"127.0.0.1", "localhost", "LocalHost"}) {
        SCOPED_TRACE(host);
        dones = 0;
        ASSERT_TRUE(client->fetch("http://" + host + ":" + std::to_string(server.port()) + "/"));
        // Only socket notices: no timer runs and the clock stands still.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The bound is real time because the test clock does not move here. A fetch that needed a
        // timer would run into it and fail the check on dones.
        while (dones == 0 && std::chrono::steady_clock::now() < end) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        EXPECT_EQ(dones, 1);
        EXPECT_EQ(result, 200);
        EXPECT_EQ(client->receivedcontent, "fast");
    }
    // The name localhost, in either spelling, is also connected without a lookup.
    EXPECT_EQ(getlookups()->count(), 0);
}

// An IPv6 literal connects over IPv6 without a lookup, and the Host header keeps its brackets;
// under the loopback guard any other IPv6 destination is refused before it is tried.
TEST_F(ClientRedirect, AnIPv6LiteralIsFetchedOverIPv6) {
    const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    // The port in the zeroed address is 0, so the system picks a free one, which getsockname reads
    // back below.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener, 1) != 0) {
        if (listener >= 0) ::close(listener);
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    socklen_t length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    const std::string port = std::to_string(ntohs(a.sin6_port));
    std::string request;
    // The peer uses blocking calls, so it needs its own thread while this one pumps the client's
    // events. Its waits are limited to 30 seconds each, which lets join return even if no client
    // connects.
    std::thread peer([&] {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 30000) != 1) return;
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0) return;
        timeval limit{30, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[4096];
        for (ssize_t k; request.find("\r\n\r\n") == std::string::npos && (k = ::recv(c, buffer, sizeof buffer, 0)) > 0;)
            request.append(buffer, size_t(k));
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nsix";
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(c);
    });
    // A fatal assertion would leave the test with the thread still joinable and end the process,
    // so this one is not fatal.
    EXPECT_TRUE(fetch("http://[::1]:" + port + "/six"));
    // The thread writes request, so the text may be read only after the join.
    peer.join();
    ::close(listener);
    EXPECT_EQ(result, 200);
    EXPECT_EQ(client->receivedcontent, "six");
    EXPECT_NE(request.find("\r\nHost: [::1]:" + port + "\r\n"), std::string::npos) << request;
    EXPECT_EQ(getlookups()->count(), 0);

    dones = 0;
    // The counter belongs to the process and may already be above 0, so the check is on the
    // difference.
    const int64_t refused = plat::net::refusals();
    // True means that the done notice came, not that the fetch succeeded.
    EXPECT_TRUE(fetch("http://[2001:db8::1]/"));
    EXPECT_NE(result, 200);
    EXPECT_EQ(plat::net::refusals(), refused + 1);
}

TEST_F(ClientRedirect, AnEndlessBodyStopsAtTheDefaultCap) {
    scriptserver server([](const std::string&) { return scriptreply{reply("200 OK", "", ""), false}; });
    client->fetch(server.base() + "/endless");
    ASSERT_TRUE(rununtil([&] { return server.requests().size() == 1; }));
    const std::string mebibyte(1 << 20, 'e');
    // The network reads at its default rate on the test clock, so the 64 MiB take minutes of it:
    // rounds of 200 ms (the pump's longest interval) move them in a second of real time.
    const uint32_t step = 200;
    // One MiB goes out per round, so 80 rounds are enough to pass the cap of 64 MiB; the loop
    // stops as soon as the client gives up.
    for (int i = 0; i < 80 && dones == 0; ++i) {
        server.sendmore(mebibyte, false);
        // Waiting for the round's bytes keeps the server from piling up output. The cast comes
        // first so that the product is computed in 64 bits.
        rununtil([&] { return dones > 0 || client->receivedlength() >= int64_t(i + 1) * (1 << 20) * msfixed; }, 5000,
                 step);
    }
    ASSERT_TRUE(rununtil([&] { return dones > 0; }, 5000, step));
    EXPECT_EQ(result, 919);
    EXPECT_LE(client->receivedcontent.size(), size_t(tclientredirect::defaultsizelimit));
}

TEST_F(ClientRedirect, ATricklingReplyEndsAtTheOverallDeadline) {
    scriptserver server([](const std::string&) { return scriptreply{reply("200 OK", "", ""), false}; });
    const uint32_t started = now;
    client->fetch(server.base() + "/trickle");
    ASSERT_TRUE(rununtil([&] { return server.requests().size() == 1; }));
    // A byte every 2 s keeps the idle limit from ever being reached.
    for (int i = 0; i < 40 && dones == 0; ++i) {
        server.sendmore("x", false);
        runfor(2000, 20);
    }
    ASSERT_EQ(dones, 1);
    EXPECT_EQ(result, 903);
    // The rounds add up to 80 s, beyond the deadline of 60 s. The loop looks at dones between
    // rounds of 2 s, so the clock may have run on a little after the end.
    EXPECT_GE(now - started, 60000u);
    EXPECT_LT(now - started, 64000u);
}

TEST_F(ClientRedirect, RefusesBadAddressesWithoutAConnection) {
    scriptserver server([](const std::string&) { return scriptreply{reply("200 OK", "", "")}; });
    const std::string port = std::to_string(server.port());
    // Each address is one the client must turn down before connecting. The line break in the third
    // would end the request line early and start a header of its own.
    const std::vector<std::string> urls = {"https://127.0.0.1:" + port + "/",
                                           "ftp://127.0.0.1:" + port + "/",
                                           "http://127.0.0.1:" + port + "/a\r\nX-Injected: 1",
                                           "http://127.0.0.1:" + port + "/a\tb",
                                           "http:///nohost",
                                           ""};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        dones = 0;
        EXPECT_FALSE(client->fetch(url));
        // The notice comes during the call itself, as no event is pumped before this check.
        EXPECT_EQ(dones, 1);
        EXPECT_EQ(result, 912);
        EXPECT_TRUE(client->isidle());
    }
    // Gives a stray connection time to arrive before the server's count is read.
    runfor(100);
    EXPECT_EQ(server.accepted(), 0);
}

TEST_F(ClientRedirect, NoFreeSlotFailsAtOnce) {
    net->setslots(1);
    uint64_t busy = 0;
    std::string host, target;
    // This connection takes the single slot at once, whether or not the port answers.
    net->connect("127.0.0.1:9/", "", busy, host, target);
    ASSERT_NE(busy, 0u);
    EXPECT_FALSE(client->fetch("http://127.0.0.1:1/"));
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(result, 902);
    EXPECT_TRUE(client->isidle());
}

TEST_F(ClientRedirect, SilentPeerTimesOutAndCancelEndsARunningFetch) {
    scriptserver server([](const std::string&) { return scriptreply{"", false}; });
    client->fetch(server.base() + "/wait");
    // The time limit is to be hit while waiting for the reply, so the request must have reached
    // the server first.
    ASSERT_TRUE(rununtil([&] { return server.requests().size() == 1; }));
    EXPECT_TRUE(client->isbusy());
    ASSERT_TRUE(rununtil([&] { return dones > 0; }, 20000, 500));
    EXPECT_EQ(result, 903);

    dones = 0;
    client->fetch(server.base() + "/wait");
    ASSERT_TRUE(rununtil([&] { return server.requests().size() == 2; }));
    client->cancel();
    ASSERT_TRUE(rununtil([&] { return dones > 0; }));
    EXPECT_EQ(result, 904);
    EXPECT_TRUE(client->isidle());

    // A client freed in the middle of a fetch closes its slot and tells no one.
    dones = 0;
    client->fetch(server.base() + "/wait");
    ASSERT_TRUE(rununtil([&] { return server.requests().size() == 3; }));
    client.reset();
    // Late notices get a chance to arrive, which would show a client that was freed but is still
    // called.
    runfor(100);
    EXPECT_EQ(dones, 0);
    for (int i = 0; i < net->slots(); ++i)
        EXPECT_EQ(net->kind(net->handleat(i)), tnetwork::kindnone);
}

TEST(ClientRedirectLocation, ResolvesAgainstTheCurrentAddress) {
    // The current address is h.test:81/a/b/x.html: a plain name replaces x.html, and ".." also
    // removes b. A port of 80 is dropped from the result, and an empty result means that the
    // redirect is not followed.
    const struct {
        const char* location;
        const char* expected;
    } cases[] = {
        {"/c.html", "http://h.test:81/c.html"},
        {"d.html", "http://h.test:81/a/b/d.html"},
        {"../e.html?x=1", "http://h.test:81/a/e.html?x=1"},
        {"http://other.test/f", "http://other.test/f"},
        {"HTTP://other.test:80/g", "http://other.test/g"},
        {"https://other.test/h", ""},
        {"ftp://other.test/i", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(tclientredirect::locationurl(c.location, "h.test:81/a/b/x.html", "h.test:81"), c.expected);
    }
}

} // namespace
} // namespace tolvex
