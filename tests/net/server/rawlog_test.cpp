/*
 * Checks the lines the raw log builds for requests and banned addresses, and the files they end up
 * in. Lines collect as pending text until flush writes them out and empties it. File names come
 * from the port and the day of the clock, with a numbered suffix once a file is full. Clock and
 * ticks are held still by the fixture, so times, durations and names can be compared exactly.
 */
#include "net/server/rawlog.h"

#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/shellservices.h"
#include "net/server/securityip.h"
#include "serverfixture.h"

#include <unistd.h>

namespace tolvex {
namespace {

// The clock stands at 14:03:07 on 1 February 2012 in a zone 60 minutes ahead, which is the +0100
// in the expected lines. A test that needs another day or zone sets the clock again.
class trawlogtest : public serverfixture {
protected:
    void SetUp() override {
        serverfixture::SetUp();
        freeze();
        fixclock(2012, 2, 1, 14, 3, 7, 60);
        log = getrawlog();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use log
        // without checking it.
        ASSERT_NE(log, nullptr);
    }
    trawlog* log = nullptr;
    // This is worked out when the fixture is constructed, before SetUp has run.
    const uint32_t loopback = texttoip("127.0.0.1");
};

// The expected lines depend on the exact length of these texts: the request has 90 bytes and the
// reply header 38.
const std::string request = "GET /a?b=1 HTTP/1.0\r\nHost: example.test\r\nUser-Agent: curl/8.0\r\n"
                            "Referer: http://r.test/\r\n\r\n";
const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n";

// The start tick and the body size are both passed scaled by msfixed. Sent is the reply header
// plus the body, 38 + 5 = 43, and the rate covers both directions: (90 + 43) bytes in 250 ms give
// 532 a second.
TEST_F(trawlogtest, AccessLineOfAServedRequest) {
    log->logrequest(request, reply, tickms() - 250 * msfixed, 5 * msfixed, texttoip("10.0.0.3"), 200);
    EXPECT_EQ(log->pendingaccess(),
              "10.0.0.3 - - [01/Feb/2012:14:03:07 +0100] \"GET /a?b=1 HTTP/1.0\" 200 5 \"http://r.test/\" "
              "\"curl/8.0\" \"transaction-time: 250ms, client-host: example.test, recv: 90, sent: 43, rate: 532\"\r\n");
}

// The header name is matched in any case and localhost is resolved to 127.0.0.1. No time passes
// between start and log call, yet 1 ms is counted, which avoids a division by zero: 46 + 38 bytes
// give a rate of 84000.
TEST_F(trawlogtest, ForwardedClientFromALocalProxyTakesTheFirstField) {
    const std::string forwarded = "HEAD / HTTP/1.0\r\nproxy-sourceip: localhost\r\n\r\n";
    log->logrequest(forwarded, reply, tickms(), 0, loopback, 200);
    // The same header from a LAN peer names nobody.
    log->logrequest(forwarded, reply, tickms(), 0, texttoip("192.168.1.20"), 200);
    EXPECT_EQ(log->pendingaccess(),
              "127.0.0.1 - - [01/Feb/2012:14:03:07 +0100] \"HEAD / HTTP/1.0\" 200 - \"-\" \"-\" \"transaction-time: "
              "001ms, client-host: -, recv: 46, sent: 38, rate: 84000, client-ip: 127.0.0.1, proxy-ip: 127.0.0.1\"\r\n"
              "192.168.1.20 - - [01/Feb/2012:14:03:07 +0100] \"HEAD / HTTP/1.0\" 200 - \"-\" \"-\" \"transaction-time: "
              "001ms, client-host: -, recv: 46, sent: 38, rate: 84000\"\r\n");
}

// A quote in the request would end the quoted field early, so it is written as %22, and the tab
// becomes a blank. The request's declared body counts as received: 58 header bytes + 7 = 65. An
// empty request still gets a full line, with "-" for its text.
TEST_F(trawlogtest, EmptyRequestQuotesAndGzipInTheLine) {
    log->logrequest("", "", tickms(), 0, loopback, 900);
    log->logrequest("GET /\"x\"\t HTTP/1.0\r\nUser-Agent: a\"b\r\nContent-Length: 7\r\n\r\n",
                    "HTTP/1.0 200 OK\r\nContent-Encoding: GZip\r\n\r\n", tickms(), 3 * msfixed, loopback, 200);
    EXPECT_EQ(log->pendingaccess(),
              "127.0.0.1 - - [01/Feb/2012:14:03:07 +0100] \"-\" 900 0 \"-\" \"-\" \"transaction-time: 001ms, "
              "client-host: -, recv: 0, sent: 0, rate: 0\"\r\n"
              "127.0.0.1 - - [01/Feb/2012:14:03:07 +0100] \"GET /%22x%22  HTTP/1.0\" 200 3 \"-\" \"a%22b\" \"gzipped, "
              "transaction-time: 001ms, client-host: -, recv: 65, sent: 46, rate: 111000\"\r\n");
}

// The offset in minutes is split into hours and minutes after the sign is taken off: -330 is 5
// hours 30, written -0530, and 765 is 12 hours 45. Zero has no sign.
TEST_F(trawlogtest, ZoneIsSignedHoursAndMinutesOrFourZeros) {
    const std::vector<std::pair<int, std::string>> zones = {
        {60, "+0100"}, {-330, "-0530"}, {0, "0000"}, {765, "+1245"}};
    for (const auto& [minutes, text] : zones) {
        SCOPED_TRACE(text);
        fixclock(2012, 12, 9, 3, 4, 5, minutes);
        EXPECT_EQ(trawlog::logtime(localtime), "09/Dec/2012:03:04:05 " + text);
    }
}

// Only the request with status 401 gets a dump after its line. Both authorization headers lose
// their value, whatever the case of their names.
TEST_F(trawlogtest, FailedRequestDumpsItsHeaderWithCredentialsRedacted) {
    log->dumpfailedheaders = true;
    const std::string asked = "GET /p HTTP/1.0\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"
                              "proxy-authorization: Basic cDpx\r\n\r\n";
    log->logrequest(asked, "HTTP/1.0 401 Authorization Required\r\n\r\n", tickms(), 0, loopback, 401);
    log->logrequest(request, reply, tickms(), 5 * msfixed, loopback, 200);
    const std::string clean = "GET /p HTTP/1.0\r\nAuthorization: [redacted]\r\nproxy-authorization: [redacted]\r\n\r\n";
    const std::string text = log->pendingaccess();
    // The dump lies between the end of the first access line and the start of the second, which
    // begins with the peer address.
    const size_t first = text.find("\r\n") + 2;
    const size_t second = text.find("127.0.0.1", first);
    ASSERT_NE(second, std::string::npos) << text;
    // The base64 block must encode the redacted header. A plain text search would not notice
    // credentials encoded a second time, so the whole block is compared.
    EXPECT_EQ(text.substr(first, second - first), ">-- input header --\r\n>base64: " + getio()->base64encode(clean, 0) +
                                                      "\r\n>raw:\r\n>GET /p HTTP/1.0\r\n>Authorization: [redacted]\r\n"
                                                      ">proxy-authorization: [redacted]\r\n>-- end --\r\n\r\n");
    EXPECT_EQ(text.find("dXNlcjpzZWNyZXQ="), std::string::npos);
    EXPECT_EQ(text.find(">", second), std::string::npos) << "a 200 is not dumped";
}

// Access, banned and traffic lines go to three files that share one base name. The port is part of
// the name only when it is not 0.
TEST_F(trawlogtest, FlushWritesNamedFilesAndADayChangeStartsNewOnes) {
    log->port = 81;
    getipsecurity()->record(loopback, tsecurityip::nostatus, false, true, 0);
    log->logrequest(request, reply, tickms(), 0, loopback, 200);
    // The arguments after the address are hits, bytes and errors, while the line prints errors
    // first.
    log->logbanned(loopback, 3, 0, 1);
    log->flush();
    const std::string base = logs() + "Web Server-port81-[y2012-m02-d01].TXT";
    EXPECT_EQ(read(base).substr(0, 10), "127.0.0.1 ");
    EXPECT_EQ(read(base + "-BANNED.TXT"), "127.0.0.1 [01/Feb/2012:14:03:07 +0100] 1 errors / 3 hits / 0 bytes\r\n");
    EXPECT_EQ(read(base + "-TRAFFIC.TXT").substr(0, 3), "IP\t");
    EXPECT_EQ(log->pendingaccess(), "");
    EXPECT_EQ(log->accesslogfile(),
              "C:\\data\\Orvel Vavuzeruvuz\\Files\\Logs\\Tolvex\\Web Server-port81-[y2012-m02-d01].TXT");

    log->port = 0;
    // The name follows the clock, so the next flush opens a file for the new day and leaves the
    // old one alone.
    fixclock(2012, 2, 2, 0, 0, 1, 60);
    log->logrequest(request, reply, tickms(), 0, loopback, 200);
    log->flush();
    EXPECT_EQ(read(logs() + "Web Server-[y2012-m02-d02].TXT").substr(0, 10), "127.0.0.1 ");
    EXPECT_EQ(read(base).find("02/Feb"), std::string::npos);
}

TEST_F(trawlogtest, ExistenceAnswersAreCachedForTwoSeconds) {
    EXPECT_FALSE(log->hasaccesslog()) << "nothing written yet";
    log->logrequest(request, reply, tickms(), 0, loopback, 200);
    log->flush();
    // The question above was asked before the file existed; moving the clock two seconds makes
    // sure that no answer kept from it is used.
    skip(2000);
    EXPECT_TRUE(log->hasaccesslog());
    std::filesystem::remove(logs() + "Web Server-[y2012-m02-d01].TXT");
    EXPECT_TRUE(log->hasaccesslog()) << "cached";
    skip(2000);
    EXPECT_FALSE(log->hasaccesslog());
}

// The plain name is tried first, then [001], [002] and so on, and the first file below the limit
// is taken. When the plain file and 001 to 100 are all full, lines go to the plain file again, so
// it may grow past the limit and nothing is lost.
TEST_F(trawlogtest, FullFilesRollOverAndAllFullGoesBackToThePlainName) {
    std::filesystem::create_directories(logs());
    const std::string plain = logs() + "Web Server-[y2012-m02-d01].TXT";
    auto fill = [](const std::string& path) {
        std::ofstream(path, std::ios::binary).close();
        // truncate also lengthens a file, which gives the full size without writing the data, but
        // the file must exist first. A failing ASSERT here leaves only the lambda, not the test.
        ASSERT_EQ(truncate(path.c_str(), trawlog::rolloverlimit), 0);
    };
    fill(plain);
    fill(logs() + "Web Server-[y2012-m02-d01][001].TXT");
    log->logrequest(request, reply, tickms(), 0, loopback, 200);
    log->flush();
    EXPECT_EQ(log->accesslogfile(),
              "C:\\data\\Orvel Vavuzeruvuz\\Files\\Logs\\Tolvex\\Web Server-[y2012-m02-d01][002].TXT");
    EXPECT_EQ(read(logs() + "Web Server-[y2012-m02-d01][002].TXT").substr(0, 10), "127.0.0.1 ");

    // Number 2 is filled again because the flush above has just written a short file under that
    // name.
    for (int n = 2; n <= 100; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "Web Server-[y2012-m02-d01][%03d].TXT", n);
        fill(logs() + name);
    }
    log->logrequest(request, reply, tickms(), 0, loopback, 200);
    log->flush();
    EXPECT_EQ(log->accesslogfile(), "C:\\data\\Orvel Vavuzeruvuz\\Files\\Logs\\Tolvex\\Web Server-[y2012-m02-d01].TXT");
    EXPECT_GT(std::filesystem::file_size(plain), uintmax_t(trawlog::rolloverlimit));
}

// The number goes before the last extension only, so the inner .TXT stays untouched. A file counts
// as full once its size reaches the limit: 10 bytes roll over at 10 but not at 11. A missing file
// keeps its name.
TEST_F(trawlogtest, RolloverNamesKeepTheExtensionLast) {
    std::filesystem::create_directories(native("r"));
    std::ofstream(native("r/a.TXT-BANNED.TXT")).close();
    ASSERT_EQ(truncate(native("r/a.TXT-BANNED.TXT").c_str(), 10), 0);
    EXPECT_EQ(tmisc::rolloverfile("C:\\r\\a.TXT-BANNED.TXT", 10), "C:\\r\\a.TXT-BANNED[001].TXT");
    EXPECT_EQ(tmisc::rolloverfile("C:\\r\\a.TXT-BANNED.TXT", 11), "C:\\r\\a.TXT-BANNED.TXT");
    EXPECT_EQ(tmisc::rolloverfile("C:\\r\\missing.TXT", 1), "C:\\r\\missing.TXT");
}

// A plain file stands where the log folder would have to be created, so flush cannot write. It
// still empties the pending text, which keeps the lines from piling up in memory.
TEST_F(trawlogtest, UnwritableFolderDropsTheLinesAndDisabledBannedLogKeepsNothing) {
    std::ofstream(native("blocker")).close();
    dataroot = "C:\\blocker\\";
    log->logrequest(request, reply, tickms(), 0, loopback, 200);
    log->flush();
    EXPECT_EQ(log->pendingaccess(), "");
    EXPECT_FALSE(std::filesystem::exists(native("blocker/Orvel Vavuzeruvuz")));

    log->bannedlogenabled = false;
    log->logbanned(loopback, 1, 0, 0);
    EXPECT_EQ(log->pendingbanned(), "");
    // The writable root is put back before this flush; otherwise the banned file would be missing
    // because of the blocked folder, and the check would prove nothing about the switch.
    dataroot = "C:\\data\\";
    log->flush();
    EXPECT_FALSE(std::filesystem::exists(logs() + "Web Server-[y2012-m02-d01].TXT-BANNED.TXT"));
}

TEST_F(trawlogtest, ForwardedAddressCountsOnlyFromThisComputer) {
    const std::string header = "GET / HTTP/1.0\r\nProxy-SourceIP: 10.0.0.9\r\n\r\n";
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"127.0.0.1", header, "10.0.0.9"},
        {"127.5.6.7", header, "10.0.0.9"},
        {"10.0.0.2", header, "10.0.0.2"},
        {"192.168.0.4", header, "192.168.0.4"},
        {"127.0.0.1", "GET / HTTP/1.0\r\nproxy-sourceip: 0.0.0.0\r\n\r\n", "127.0.0.1"},
        {"127.0.0.1", "GET / HTTP/1.0\r\n\r\n", "127.0.0.1"},
    };
    for (const auto& [peer, text, client] : cases) {
        SCOPED_TRACE(peer + " " + text);
        EXPECT_EQ(iptotext(tmisc::proxysourceip(text, texttoip(peer))), client);
    }
}

} // namespace
} // namespace tolvex
