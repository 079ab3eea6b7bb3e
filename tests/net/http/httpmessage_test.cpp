/*
 * Checks the request side of HTTP messages through tnetsession and thttpmessage: the request line,
 * the end of the header, byte ranges, Basic credentials and a few header helpers. Most tests run a
 * table of rows through one call and compare both the return value and the outputs. Outputs often
 * start with a stale value, which shows that a failing call resets them.
 */
#include "net/http/httpmessage.h"

#include "net/services/netservices.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(thttpmessage, ReadsTheRequestLineOrNothing) {
    // A request line needs three parts and a slash after the protocol, all on the first line.
    // "HEAD / HTTP/" passes with an empty version, while "GET /x HTTP" fails for want of the
    // slash. An empty method in a row marks a failure, where the other three outputs must be empty
    // too.
    struct {
        std::string message, method, target, protocol, version;
    } cases[] = {
        {"GET /index.html HTTP/1.0\r\nHost: x\r\n\r\n", "GET", "/index.html", "HTTP", "1.0"},
        {"POST http://h/a?b=c HTTP/1.1\nX: y", "POST", "http://h/a?b=c", "HTTP", "1.1"},
        {"HEAD / HTTP/", "HEAD", "/", "HTTP", ""},
        {"GET /x", "", "", "", ""},
        {"GET /x HTTP", "", "", "", ""},
        {"GET /x\r\n HTTP/1.0", "", "", "", ""},
        {"GET  HTTP/1.0", "", "", "", ""},
        {" /x HTTP/1.0", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (auto& c : cases) {
        std::string message = c.message, version = "v", protocol = "p", target = "t", method = "m";
        int length = int(message.size());
        EXPECT_EQ(tnetsession::splitrequestline(message, length, version, protocol, target, method, "g"),
                  !c.method.empty())
            << c.message;
        EXPECT_EQ(method, c.method) << c.message;
        EXPECT_EQ(target, c.target) << c.message;
        EXPECT_EQ(protocol, c.protocol) << c.message;
        EXPECT_EQ(version, c.version) << c.message;
        EXPECT_EQ(message, c.message);
    }
}

TEST(thttpmessage, WritesRequestLinePartsInPlaceAndMovesTheLength) {
    // A part given as "*" keeps what the message holds, while an empty text is written as such:
    // version "" with protocol "WEB" leaves "WEB/". The slash between them stays.
    struct {
        std::string version, protocol, target, method, result;
    } cases[] = {
        {"*", "*", "*", "POST", "POST /x HTTP/1.0\r\nH: v\r\n\r\nbody"},
        {"1.1", "*", "http://host/long/path", "*", "GET http://host/long/path HTTP/1.1\r\nH: v\r\n\r\nbody"},
        {"", "WEB", "/", "PUT", "PUT / WEB/\r\nH: v\r\n\r\nbody"},
        {"*", "*", "*", "*", "GET /x HTTP/1.0\r\nH: v\r\n\r\nbody"},
    };
    for (auto& c : cases) {
        std::string message = "GET /x HTTP/1.0\r\nH: v\r\n\r\nbody";
        int length = int(message.size());
        // The length is passed beside the string and must follow the edit: "GET" to "POST" takes
        // the 29 characters to 30.
        EXPECT_TRUE(tnetsession::setrequestline(message, length, c.version, c.protocol, c.target, c.method, "s"));
        EXPECT_EQ(message, c.result);
        EXPECT_EQ(length, int(c.result.size()));
    }
    // This line has no protocol, so it cannot be split. The call must then leave both the text and
    // the length as they were.
    std::string bad = "GET /x\r\n", keep = bad;
    int length = int(bad.size());
    EXPECT_FALSE(tnetsession::setrequestline(bad, length, "1.1", "*", "*", "POST", "s"));
    EXPECT_EQ(bad, keep);
    EXPECT_EQ(length, int(keep.size()));
}

TEST(thttpmessage, HeaderEndCountsTheFirstEmptyLine) {
    // The end is the count of characters up to and including the empty line: 14 for "GET /
    // HTTP/1.0" plus 4 for the two line breaks gives 18. The two breaks must match from LF to LF
    // or CR LF to CR LF, or be CR LF followed by LF; "a\n\r\nb" has no end.
    struct {
        std::string text;
        int end; // 0: none
    } cases[] = {
        {"", 0},
        {"\n", 0},
        {"\n\n", 2},
        {"GET / HTTP/1.0\r\n\r\nbody", 18},
        {"a\nb\n\nc\n\n", 5},
        {"a\r\n\r\n\n\n", 5},
        {"a\n\n\r\n\r\n", 3},
        {"a\n\r\nb", 0},
        {"a\r\nb\r\n", 0},
        {"a\r\n\nb", 4},
    };
    for (const auto& c : cases) {
        int position = -1, last = -1;
        EXPECT_EQ(tnetsession::headerend(c.text, position), c.end != 0) << c.text;
        EXPECT_EQ(position, c.end) << c.text;
        // findheaderend must agree with tnetsession::headerend on the same rows.
        EXPECT_EQ(findheaderend(c.text, last), c.end != 0);
        EXPECT_EQ(last, c.end);
    }
    // A megabyte without a line break must give 0, and the same text with an empty line added must
    // be found at its very end.
    const std::string big(1 << 20, 'h');
    int position = -1;
    EXPECT_FALSE(tnetsession::headerend(big, position));
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(tnetsession::headerend(big + "\r\n\r\n", position));
    EXPECT_EQ(position, (1 << 20) + 4);
}

TEST(thttpmessage, ByteRangesWithoutAFirstNumberOrOutOfOrderAreIgnored) {
    // Both ends of a range count, so 100-199 has length 199 - 100 + 1 = 100 and 0-0 has length 1.
    // A length of 0 with a true result means the range is open, as in "100-". Of a list only the
    // first range is taken: 5-10 gives 6. The start 3000000000 is refused here because it does not
    // fit in 32 signed bits.
    struct {
        std::string range;
        bool ok;
        int32_t start, length;
    } cases[] = {
        {"Range: bytes=100-", true, 100, 0},
        {"Range: bytes=100-199", true, 100, 100},
        {"range: BYTES=0-0", true, 0, 1},
        {"Range: bytes=5-10,20-30", true, 5, 6},
        {"Range: bytes= 7 - 9 ", true, 7, 3},
        {"Range: bytes=-500", false, 0, 0},
        {"Range: bytes=200-100", false, 0, 0},
        {"Range: bytes=abc", false, 0, 0},
        {"Range: bytes=99999999999999999999-", false, 0, 0},
        {"Range: bytes=3000000000-", false, 0, 0},
        {"Range: bytes=1-2x", false, 0, 0},
        {"Range: bytes=12", false, 0, 0},
        {"Range: items=1-2", false, 0, 0},
        {"X-Range: bytes=1-2", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string message = "GET /f HTTP/1.0\r\n" + c.range + "\r\n\r\n";
        // Refused ranges must set both outputs to 0, which -1 could not pass for.
        int32_t start = -1, length = -1;
        EXPECT_EQ(tnetsession::byterange(message, start, "", length), c.ok) << c.range;
        EXPECT_EQ(start, c.start) << c.range;
        EXPECT_EQ(length, c.length) << c.range;
    }
    // The fixed-point form holds what 32 bits cannot.
    int64_t start = 0, length = 0;
    // The results are scaled by 10000: the ten bytes from 3000000000 to 3000000009 come back as a
    // length of 100000.
    EXPECT_TRUE(tnetsession::byterange64("Range: bytes=3000000000-3000000009\r\n\r\n", start, "", length));
    EXPECT_EQ(start, 3000000000LL * 10000);
    EXPECT_EQ(length, 10LL * 10000);
    EXPECT_FALSE(tnetsession::byterange64("Range: bytes=99999999999999999999-\r\n\r\n", start, "", length));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);
}

TEST(thttpmessage, IfRangeThatDiffersFromTheValidatorDropsTheRange) {
    // An empty validator skips the If-Range comparison. Otherwise it must equal the header's
    // value, quotes included, or the request counts as one for the whole file.
    const std::string message = "GET / HTTP/1.0\r\nRange: bytes=10-\r\nIf-Range: \"abc\"\r\n\r\n";
    EXPECT_TRUE(tnetsession::rangerequested(message, ""));
    EXPECT_TRUE(tnetsession::rangerequested(message, "\"abc\""));
    EXPECT_FALSE(tnetsession::rangerequested(message, "\"xyz\""));
    int32_t start = 0, length = 0;
    EXPECT_FALSE(tnetsession::byterange(message, start, "\"xyz\"", length));
    EXPECT_TRUE(tnetsession::byterange(message, start, "\"abc\"", length));
    EXPECT_EQ(start, 10);
    // A Range line after the empty line belongs to the body and does not count.
    EXPECT_FALSE(tnetsession::rangerequested("GET / HTTP/1.0\r\n\r\nRange: bytes=1-\r\n", ""));
}

TEST(thttpmessage, CredentialsCompareTheFirstWordExactly) {
    // An expected "*" accepts whatever is given, even nothing, while an empty expected text
    // refuses even an empty one. The given text is cut at its first blank, so " abc" has an empty
    // first word and fails.
    struct {
        std::string given, expected;
        bool ok;
    } cases[] = {
        {"dXNlcjpwdw== trailing", "dXNlcjpwdw==", true},
        {"dXNlcjpwdw==", "dXNlcjpwdw==", true},
        {"anything", "*", true},
        {"", "*", true},
        {"x", "", false},
        {"", "", false},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        {"ABC", "abc", false},
        {" abc", "abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tnetsession::checkcredentials(c.given, c.expected), c.ok) << c.given << " / " << c.expected;

    // The scheme is matched without regard to case and must be a whole word: "Basicx" is refused.
    // Several blanks or a tab may follow it.
    struct {
        std::string line, credentials;
        bool basic;
    } schemes[] = {
        {"Authorization: Basic dXNlcjpwdw==", "dXNlcjpwdw==", true},
        {"authorization: basic   dXNlcjpwdw==", "dXNlcjpwdw==", true},
        {"Authorization: BASIC\tdXNlcjpwdw==", "dXNlcjpwdw==", true},
        {"Authorization:Basic dXNlcjpwdw==", "dXNlcjpwdw==", true},
        {"Authorization: Basicx dXNlcjpwdw==", "", false},
        {"Authorization: Digest a=b", "", false},
        {"Host: x", "", false},
    };
    for (const auto& c : schemes) {
        std::string given = "old";
        EXPECT_EQ(thttpmessage::basicgiven("GET / HTTP/1.0\r\n" + c.line + "\r\n\r\n", given), c.basic) << c.line;
        EXPECT_EQ(given, c.credentials) << c.line;
    }

    std::string text;
    tnetsession::basiccredentials("user", "pw", text);
    EXPECT_EQ(text, "dXNlcjpwdw==");
    // With the first flag off the text comes back empty; with only the second off it is "*", the
    // value for which authrequired reports false.
    tnetsession::authheader(false, true, text, "pw", "user");
    EXPECT_EQ(text, "");
    tnetsession::authheader(true, true, text, "pw", "user");
    EXPECT_EQ(text, "dXNlcjpwdw==");
    tnetsession::authheader(true, false, text, "pw", "user");
    EXPECT_EQ(text, "*");
    EXPECT_FALSE(tnetsession::authrequired("*"));
    EXPECT_TRUE(tnetsession::authrequired(""));
}

TEST(thttpmessage, HeaderSafeKeepsTheFirstLineAndItsPlainCharacters) {
    std::string safe;
    // Everything from the line break on is dropped, so the second header line cannot get through.
    // The quote after q and the five signs behind it give six underscores.
    tnetsession::headersafe("Agent/5.0 (X11; \"q\"?&=%~[x]_!)\r\nInjected: yes", safe);
    EXPECT_EQ(safe, "Agent/5.0 (X11; _q______[x]__)");
    tnetsession::headersafe("a\nb", safe);
    EXPECT_EQ(safe, "a");
    // The length is given because the zero byte would otherwise end the string after "t".
    tnetsession::headersafe(std::string("t\0\x7f\xff", 4), safe);
    EXPECT_EQ(safe, "t___");
}

TEST(thttpmessage, DefaultPortsBySchemeAndService) {
    // The fallback takes the place of port 80 for http but not of 443 for https. An unknown scheme
    // gives back the default port passed in, here 7.
    struct {
        int defaultport, fallback;
        std::string scheme;
        int port;
    } cases[] = {
        {1, 0, "http", 80}, {1, 8080, "HTTP", 8080},   {1, 8080, "https", 443},
        {1, 0, "ftp", 21},  {7, 0, "nosuchscheme", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tnetsession::defaultport(c.defaultport, c.fallback, c.scheme), c.port) << c.scheme;
}

TEST(thttpmessage, AcceptRangesLineIsSetInTheHeader) {
    // The body has an empty line of its own, so the new line must go in before the first one.
    std::string message = "HTTP/1.0 200 OK\r\nServer: s\r\n\r\nbody\r\n\r\n";
    tnetsession::setacceptranges(message);
    EXPECT_EQ(message, "HTTP/1.0 200 OK\r\nServer: s\r\nAccept-Ranges: bytes\r\n\r\nbody\r\n\r\n");
    message = "HTTP/1.0 200 OK\r\naccept-ranges: none\r\n\r\n";
    tnetsession::setacceptranges(message);
    EXPECT_EQ(message, "HTTP/1.0 200 OK\r\nAccept-Ranges: bytes\r\n\r\n");
}

TEST(thttpmessage, PeerAddressOfNoSocketIsZero) {
    uint32_t address = 5;
    EXPECT_FALSE(tnetsession::peeraddress(-1, address));
    EXPECT_EQ(address, 0u);
}

} // namespace
} // namespace tolvex
