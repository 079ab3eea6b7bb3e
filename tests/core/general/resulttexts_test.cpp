#include "core/general/dates.h"
#include "core/general/httpresponse.h"
#include "core/general/parseurl.h"
#include "core/general/resulttexts.h"
#include "core/general/webfolderscan.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

using namespace tolvex;

TEST(ResultTexts, Tables) {
    EXPECT_EQ(resulttext(404, false), "404 - Not Found");
    EXPECT_EQ(resulttext(28, false), "28 - OK");
    EXPECT_EQ(resulttext(1234, false), "1,234 - Unknown Error");
    EXPECT_EQ(resulttext(2, false), "2 - Not found"); // the general text wins
    EXPECT_EQ(downloadstatusline(903, true), "903 - Timed Out");
    EXPECT_EQ(downloadstatusline(42, true), "42 - Unexpected error");
    std::string text;
    EXPECT_TRUE(downloadstatustext(INT32_MIN, text));
    EXPECT_EQ(text, "-");
    EXPECT_FALSE(downloadstatustext(201, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(errortext(25, text));
    EXPECT_FALSE(errortext(51, text));
    EXPECT_EQ(errortextcount(), 51);
    EXPECT_EQ(errorcodeoftext("task FAILED"), 23);
    EXPECT_EQ(errorcodeoftext("nothing like it"), -1);
    EXPECT_EQ(statuslines(1, "[", "=", "]").substr(0, 22), "[900=No Data][901=Addr");
    EXPECT_EQ(statuslines(2, "[", "=", "]"), "");
    EXPECT_EQ(statuslines(0, "", " ", ";").substr(0, 28), "200 OK;206 Partial Download;");
}

namespace {
class Response : public frameworktest {
protected:
    void SetUp() override {
        getdates()->setclock(tdates::tclock{[] { return 46000.5; }, [] { return 46000.5; }});
        apptitle = "Tolvex";
    }
    void TearDown() override { getdates()->setclock(tdates::tclock{}); }
};
} // namespace

TEST_F(Response, HeaderLinesInOrder) {
    std::string header = "BODY";
    const std::string date = getdates()->httpdatenow();
    responseheader(header, "12345", true, true, 200, "", "", "", "srv");
    EXPECT_EQ(header,
              "HTTP/1.0 200 OK\r\nDate: " + date +
                  "\r\nServer: srv\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nExpires: -1\r\n"
                  "Cache-Control: no-cache, must-revalidate\r\nPragma: no-cache\r\nConnection: close\r\n\r\nBODY");

    header.clear();
    // The MIME table knows no "x", so its "<notfound>" type comes before the default.
    responseheader(header, "", false, false, 206, "image/gif", "x", "Mon", "");
    EXPECT_EQ(header,
              "HTTP/1.0 206 Partial Content\r\nDate: " + date +
                  "\r\nLast-Modified: Mon\r\nServer: -\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");

    header.clear();
    responseheader(header, "", false, false, 401, "", "text/plain", "", "s");
    const std::string tail = "Connection: close\r\nWWW-Authenticate: Basic realm=\"Tolvex\"\r\n\r\n";
    EXPECT_EQ(header.substr(header.size() - tail.size()), tail);
    EXPECT_NE(header.find("Content-Type: text/plain\r\n"), std::string::npos);

    header.clear();
    responseheader(header, "", false, false, -404, "", "", "", "s");
    EXPECT_EQ(header.substr(0, 24), "HTTP/1.0 404 Not Found\r\n");
    header.clear();
    responseheader(header, "", false, false, 416, "", "", "", "s");
    EXPECT_EQ(header.substr(0, 46), "HTTP/1.0 416 Requested Range Not Satisfiable\r\n");
    header.clear();
    responseheader(header, "", false, false, -1, "", "", "", "s");
    EXPECT_EQ(header.substr(0, 17), "HTTP/1.0 200 OK\r\n");
}

TEST(ResponseCode, FirstLine) {
    EXPECT_EQ(responsecode("HTTP/1.1 302 Found\r\nX: 1\r\n", 5), 302);
    EXPECT_EQ(responsecode("HTTP/1.1\r\n200 x", 5), 5);
    EXPECT_EQ(responsecode("", 5), 5);
    EXPECT_EQ(httpstatuscode("HTTP/1.0 404 Not Found"), 404);
}

TEST(ParseUrl, Cases) {
    tparseurl r = parseurl("http://host:81/a/b/../c.html?x=1#top", "", 0);
    EXPECT_EQ(r.host, "host");
    EXPECT_EQ(r.port, 81);
    EXPECT_EQ(r.path, "/a/");
    EXPECT_EQ(r.filename, "c.html");
    EXPECT_EQ(r.extension, "html");
    EXPECT_EQ(r.query, "?x=1");
    EXPECT_EQ(r.fragment, "#top");
    EXPECT_EQ(r.fulladdress, "host:81/a/c.html?x=1#top");
    EXPECT_EQ(r.hostwithport, "host:81");
    EXPECT_EQ(r.scheme, "http");

    // An IPv6 literal keeps its brackets; its colons are not a port.
    r = parseurl("http://[::1]:8080/a.txt", "", 0);
    EXPECT_EQ(r.host, "[::1]");
    EXPECT_EQ(r.port, 8080);
    EXPECT_EQ(r.filename, "a.txt");
    EXPECT_EQ(r.hostwithport, "[::1]:8080");
    r = parseurl("http://[fe80::2]/", "", 0);
    EXPECT_EQ(r.host, "[fe80::2]");
    EXPECT_EQ(r.port, 80);
    // A bracket closed only in the path opens no literal.
    r = parseurl("http://[a/b]", "", 0);
    EXPECT_EQ(r.host, "[a");
    EXPECT_EQ(r.filename, "b]");

    r = parseurl("http://host/", "", 0);
    EXPECT_EQ(r.path, "/");
    EXPECT_EQ(r.filename, "");
    EXPECT_EQ(r.fulladdress, "host");

    r = parseurl("img/x.gif", "http://host/dir/page.html", 0);
    EXPECT_EQ(r.host, "host");
    EXPECT_EQ(r.path, "/dir/img/");
    EXPECT_EQ(r.fulladdress, "host/dir/img/x.gif");

    r = parseurl("c:\\dir\\file.txt", "", 0);
    EXPECT_EQ(r.host, "c");
    EXPECT_EQ(r.path, "/dir/");
    EXPECT_EQ(r.scheme, "");

    r = parseurl("  \"http://host/my file.txt\"  more", "", 0);
    EXPECT_EQ(r.filename, "my file.txt");

    r = parseurl("HTTPS://Host/x", "", 0);
    EXPECT_EQ(r.scheme, "https");
    EXPECT_EQ(r.port, 443);
    EXPECT_EQ(r.fulladdress, "Host:443/x");

    r = parseurl("http://http://host/a", "", 0);
    EXPECT_EQ(r.host, "host");
    EXPECT_EQ(r.filename, "a");

    r = parseurl("http://h/a#b?c", "", pufragmentnotquery);
    EXPECT_EQ(r.filename, "a#b");
    EXPECT_EQ(r.query, "?c");

    r = parseurl("http://localhost//x//y/", "", puresolveip | pukeepslashes);
    EXPECT_EQ(r.host, "127.0.0.1");
    EXPECT_EQ(r.ip, 0x0100007Fu);
    EXPECT_EQ(r.path, "//x//y/");

    EXPECT_EQ(parseurl("   ", "", 0).path, "");
    EXPECT_EQ(parseurl("", "", 0).port, 0);
    EXPECT_EQ(parseurl("\"http://h/open", "", 0).fulladdress, "h/open");
}

TEST(ParseUrl, Helpers) {
    EXPECT_EQ(normalizedots("/a/./b/../c/"), "/a/c/");
    EXPECT_EQ(normalizedots("/../a/"), "/a/");
    EXPECT_EQ(normalizedots("/a/b/.."), "/a/b/..");
    EXPECT_EQ(normalizedots("\\a\\b\\..\\"), "/a/");
    std::string s = "a//b///c";
    squeezechar(s, '/');
    EXPECT_EQ(s, "a/b/c");
    int start = 0, end = 0;
    EXPECT_TRUE(firsttoken("  'x y' z", start, end));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 3);
    start = 0, end = 0;
    EXPECT_FALSE(firsttoken("    ", start, end));
    EXPECT_EQ(safefilename("a/b:c", false), "a-b-c");
    EXPECT_EQ(safefilename("a/b:c", true), "a\\b:c");
    EXPECT_EQ(safefilename("\\\\srv\\x?\"|\n", true), "\\\\srv\\x----");
    EXPECT_TRUE(isvalidpath("C:\\a\\b.txt"));
    EXPECT_FALSE(isvalidpath("a*b"));
    EXPECT_FALSE(isvalidpath(std::string("a\tb")));
}

TEST(WebFolderScan, LinkScanOfAListingPage) {
    const std::string page = "<html><body><table>"
                             "<tr><td><A HREF=\"a.zip\">a.zip</a></td><td>12-Jan-2020</td><td>1,234</td></tr>"
                             "<tr><td><a href=\"/other/B.ZIP\">B</a></td><td>2.1k</td><td>-</td><td>77</td></tr>"
                             "<tr><td><a href=\"notes.txt\">notes</a></td><td>5</td></tr>"
                             "<tr><td><a href=\"sub/\">sub</a></td></tr>"
                             "</table></body></html>";
    std::vector<std::string> names, addresses;
    std::vector<int64_t> sizes;
    webfolderscanpage(page, "*.zip", "http://host:81/files/", "http://host:81", &names, &sizes, &addresses);
    EXPECT_EQ(names, (std::vector<std::string>{"a.zip", "B.ZIP"}));
    EXPECT_EQ(addresses, (std::vector<std::string>{"http://host:81/files/a.zip", "http://host:81/other/B.ZIP"}));
    EXPECT_EQ(sizes, (std::vector<int64_t>{1234, 77}));

    EXPECT_FALSE(webfolderscan("", &names, nullptr, nullptr));
    EXPECT_FALSE(webfolderscan("host/x/*.zip", nullptr, &sizes, nullptr));
    EXPECT_FALSE(webfolderscan("host/x/*.zip", &names, nullptr, nullptr)); // nothing downloads yet
}
