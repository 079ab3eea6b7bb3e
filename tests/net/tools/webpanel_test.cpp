// The web panel of the LAN tools service: the multi-service handler's answers, called directly
// for peers of any address and fetched by curl on 127.0.0.1.
#include "core/general/httpresponse.h"
#include "net/server/clientremote.h"
#include "net/server/serverbasic.h"
#include "net/web/html.h"
#include "net/web/wec.h"
#include "tests/net/tools/toolsfixture.h"

#include <cstdio>
#include <cstdlib>
#include <future>

namespace tolvex {
namespace {

using namespace testing;

// A status of 0 stands for a reply with an empty header, so a refusal can be told from any real
// HTTP status.
struct answer {
    int status = 0;
    std::string header, body;
};

class WebPanel : public toolstest {
protected:
    // Calls the handler without a socket: the connection is just an object carrying the peer's
    // address. The header string is used both ways, holding the request on entry and the reply
    // header on return. pending starts as true so that the check proves the handler settled the
    // request at once.
    answer ask(uint32_t peer, const std::string& request) {
        tclientremote connection;
        connection.clientaddress = peer;
        answer a;
        a.header = request;
        bool pending = true;
        tools->webpanelrequest(connection, a.header, pending, a.body);
        EXPECT_FALSE(pending);
        a.status = a.header.empty() ? 0 : httpstatuscode(a.header);
        return a;
    }
    // Takes the expected bytes from the same source that serves the icons, so the rows test which
    // icon a path leads to and not what the picture looks like.
    static std::string icon(const std::string& name) {
        std::string header, body;
        gethtml()->iconreply(name, header, body);
        return body;
    }
    static std::string page404() {
        std::string page;
        getwec()->pagefor(404, page);
        return page;
    }
};

TEST_F(WebPanel, AnswersByPathAndPeer) {
    const std::string notfound = page404();
    // An empty page would let a 404 without any body pass the comparisons below.
    ASSERT_FALSE(notfound.empty());
    // Status 0: the empty reply, which the connection turns into its 403.
    struct row {
        uint32_t peer;
        const char* target;
        int status;
        std::string body;
    } rows[] = {
        {ip(127, 0, 0, 1), "/", 0, ""},
        {ip(192, 168, 1, 9), "/index.html", 0, ""},
        {ip(10, 1, 2, 3), "/INDEX.HTML", 0, ""},
        {ip(127, 0, 0, 1), "/favicon.gif", 200, icon("favicon.gif")},
        {ip(127, 0, 0, 1), "/FAVICON.ICO?x=1", 200, icon("favicon.ico")},
        {ip(172, 16, 0, 1), "/favicon.jpg#top", 200, icon("favicon.jpg")},
        {ip(127, 0, 0, 1), "/favicon%2Egif", 200, icon("favicon.gif")},
        {ip(127, 0, 0, 1), "/sub/favicon.gif", 404, notfound},
        {ip(127, 0, 0, 1), "/download/", 404, notfound},
        {ip(127, 0, 0, 1), "/raw.html", 404, notfound},
        {ip(127, 0, 0, 1), "/other.txt", 404, notfound},
        // Outside the local network every path is refused, the icons too.
        {ip(8, 8, 8, 8), "/favicon.gif", 0, ""},
        {ip(8, 8, 8, 8), "/raw.html", 0, ""},
    };
    // Together the rows show how a target is read: letter case, a query and a fragment do not
    // matter, and %2E is decoded to a dot before the name is matched. The folder does matter, so
    // /sub/favicon.gif is not the icon. The start page is refused even to 127.0.0.1.
    for (const row& r : rows) {
        SCOPED_TRACE(r.target);
        const answer a = ask(r.peer, std::string("GET ") + r.target + " HTTP/1.0\r\nHost: x\r\n\r\n");
        EXPECT_EQ(a.status, r.status);
        EXPECT_EQ(a.body, r.body);
        if (r.status == 0) {
            // A refusal has no header at all, so the header checks further down would fail on it.
            EXPECT_EQ(a.header, "");
            continue;
        }
        std::string value;
        EXPECT_TRUE(tmisc::headervalue(a.header, "last-modified: ", value));
        EXPECT_TRUE(tmisc::headervalue(a.header, "pragma: ", value));
        EXPECT_EQ(value, "no-cache");
        EXPECT_TRUE(tmisc::headervalue(a.header, "content-length: ", value));
        EXPECT_EQ(value, std::to_string(r.body.size()));
        EXPECT_TRUE(tmisc::headervalue(a.header, "content-type: ", value));
        if (r.status == 404) {
            EXPECT_EQ(value, "text/html");
        }
    }
    const answer file = ask(ip(127, 0, 0, 1), "GET /file.gif HTTP/1.0\r\n\r\n");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body.substr(0, 6), "GIF89a");
    const answer background = ask(ip(127, 0, 0, 1), "GET /background.gif HTTP/1.0\r\n\r\n");
    EXPECT_EQ(background.status, 200);
    EXPECT_EQ(background.body, gethtml()->backgroundimage());
    // A request line without a target is refused even when the peer is local.
    EXPECT_EQ(ask(ip(127, 0, 0, 1), "garbage").status, 0);
}

TEST_F(WebPanel, CurlOnTheHandler) {
    if (commandoutput("command -v curl").empty()) GTEST_SKIP() << "curl is not installed";
    webservices = true;
    ASSERT_TRUE(rununtil([&] { return tools->webpanelactive(); }, 20000, 50));
    const std::string base = "http://127.0.0.1:" + std::to_string(tools->handler->port);
    // The handler answers on this thread's loop, so the peer runs beside it.
    auto run = [&](const std::string& command) {
        auto future = std::async(std::launch::async, [&] { return commandoutput(command); });
        EXPECT_TRUE(
            rununtil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        return future.get();
    };
    // Prints the status and the body size, as in "200 1234", and throws the body away. Where the
    // size of an error page is not of interest, callers compare just the first three characters.
    auto curl = [&](const std::string& options) {
        return run("curl -s --max-time 20 -o /dev/null -w '%{http_code} %{size_download}' " + options);
    };
    EXPECT_EQ(curl(base + "/INDEX.HTML").substr(0, 3), "403");
    EXPECT_EQ(curl(base + "/favicon.gif"), "200 " + std::to_string(icon("favicon.gif").size()));
    EXPECT_EQ(curl(base + "/sub/favicon.gif").substr(0, 3), "404");
    EXPECT_EQ(curl("-H 'Content-Type: text/plain' --data-binary @/dev/null " + base + "/raw.html").substr(0, 3), "404");
    // A body past the panel's limit is refused before it is read.
    testsupport::scratchfolder scratch;
    scratch.put("big.bin", std::string(10 * 1024 * 1024, 'x'));
    // The empty Expect header stops curl from asking for permission and waiting before it sends a
    // large body, so the 10 MiB are offered straight away.
    EXPECT_EQ(curl("-H 'Expect:' --data-binary @" + scratch.n("big.bin") + " " + base + "/raw.html").substr(0, 3),
              "413");

    // A browser shows a sub-folder's 404 page with its text.
    if (commandoutput("command -v chromium").empty() || commandoutput("command -v convert").empty()) {
        // A return and not a skip: the curl checks above have already run and should still count
        // as a result.
        std::printf("chromium or ImageMagick is not installed: the 404 page was read by curl only\n");
        return;
    }
    const std::string chromium =
        "chromium --headless --no-sandbox --disable-gpu --user-data-dir=" + scratch.n("profile") + " ";
    const std::string dom = run(chromium + "--dump-dom " + base + "/sub/ 2>/dev/null");
    EXPECT_NE(dom.find("Requested resource could not be found."), std::string::npos) << dom;
    const std::string shot = scratch.n("404.png");
    run("cd " + scratch.n("") + " && " + chromium + "--window-size=640,300 --screenshot=" + shot + " " + base +
        "/sub/ 2>/dev/null");
    // Thresholded to black and white, the page is mostly light with some dark text pixels.
    const double light =
        std::atof(run("convert " + shot + " -colorspace Gray -threshold 50% -format '%[fx:mean]' info:").c_str());
    // The mean of a black and white picture is its share of white pixels. For 640 x 300 = 192,000
    // pixels, staying below 0.999 needs more than 192 dark ones. If convert prints no number, atof
    // gives 0 and this first check fails.
    EXPECT_GT(light, 0.5) << shot;
    EXPECT_LT(light, 0.999) << shot;
}

} // namespace
} // namespace tolvex
