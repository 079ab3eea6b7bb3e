// The web server behind a real HTTP server on 127.0.0.1, fetched by curl and loaded by wrk.
#include "core/services/shellservices.h"
#include "net/server/serverbasic.h"
#include "net/sockets/network.h"
#include "net/web/virtualfiles.h"
#include "net/webserver/webserver.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "support/commandoutput.h"
#include "tests/net/server/serverfixture.h"

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tolvex {
namespace {

// Runs a web server inside the test process on the loopback address and checks what real client
// programs get from it. Set-up fills a shared folder with a secret file beside it, binds a free
// port, installs the web server and wraps its data hook to measure block sizes. Each client
// command runs on a second thread while the test thread pumps the message loop, without which no
// reply would be sent. Tests end by waiting until only the listening socket is left, so an
// unclosed connection fails them.
const std::string marker = "MARKER-BESIDE-THE-SHARED-FOLDER";

// Error text is dropped, so an empty result means the command printed nothing. The checks for
// installed programs rely on that, as "command -v" prints nothing for an unknown name.
std::string output(const std::string& command) {
    return commandoutput(command + " 2>/dev/null");
}

// Fills byte i from its offset, so data sent from a wrong place differs from what is expected. The
// i / 997 term shifts the run by one every 997 bytes and keeps it from simply repeating every 256:
// offsets 0, 1 and 2 give 0, 131 and 6, and offset 997 gives 48 where the plain product would give
// 47.
std::string pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 997) % 256);
    return data;
}

// The header lines of a curl -i reply and its body.
struct fetched {
    // Stays 0 when the reply is too short to hold a status line, which matches no expected status.
    int status = 0;
    std::string header, body;
    std::string field(const std::string& name) const {
        std::string value;
        return tmisc::headervalue(header, name, value) ? value : "<none>";
    }
};

// Splits at the first blank line, which stays with the header. A reply without one counts as
// header alone with an empty body.
fetched parse(const std::string& reply) {
    fetched f;
    const size_t end = reply.find("\r\n\r\n");
    f.header = reply.substr(0, end == std::string::npos ? reply.size() : end + 4);
    if (end != std::string::npos) f.body = reply.substr(end + 4);
    // In "HTTP/1.0 206 ..." the version and its blank take offsets 0 to 8, so the three digits
    // start at offset 9.
    if (f.header.size() > 12) f.status = std::atoi(f.header.substr(9, 3).c_str());
    return f;
}

class webservercurltest : public serverfixture {
protected:
    // TearDown resets the server explicitly. Members are destroyed in reverse order, so web would
    // otherwise go first while the server still holds the hooks installed from it.
    std::unique_ptr<tserverbasic> server;
    twebserver web;
    std::string url;
    // Both figures are gathered by the hook set in SetUp and run over all requests of one test.
    size_t largestblock = 0;
    int blocks = 0;

    void SetUp() override {
        serverfixture::SetUp();
        // Skipping leaves SetUp before the server exists. TearDown still runs then, and resetting
        // the empty pointer does nothing.
        if (output("command -v curl").empty()) GTEST_SKIP() << "curl is not installed";
        plat::net::setloopbackonly(true);
        write("secret.txt", marker);
        write("share/a.bin", pattern(1000));
        write("share/m.bin", pattern(1000000));
        write("share/site/index.html", "<p>home</p>");
        write("share/docs/d.txt", "d");
        write("share/pics/x.gif", "GIF89a-x");
        write("share/pics/z.jpg", "jpg");
        // A relative link target counts from the folder of the link, so this one leads to
        // secret.txt beside the shared folder.
        std::filesystem::create_symlink("../secret.txt", native("share/leak.txt"));
        // Leads to the parent of the shared folder, which makes out/secret.txt a path to the
        // marker without any dots in the request.
        std::filesystem::create_symlink("..", native("share/out"));
        server = std::make_unique<tserverbasic>();
        // The load tests build on this number: 20 connections fill the slots exactly, 128 and 256
        // exceed them.
        server->setslots(20);
        server->setlogging(false);
        // The web server tool's transfer rate.
        const int32_t rate = 10240000;
        server->rate = rate;
        // A free port may be taken by another program before the server binds it.
        for (int attempt = 0; attempt < 5 && server->port == 0; ++attempt) {
            server->setports(std::to_string(freeport()));
            server->startlistening();
        }
        ASSERT_GT(server->port, 0);
        // The rate is held in three places, so the listening socket and each client slot get it as
        // well as the server.
        getnetwork()->setrate(server->listening, rate);
        for (int i = 0; i < server->slots(); ++i)
            server->clientat(i)->rate = rate;
        web.sharedfolder = "C:\\share\\";
        web.install(*server);
        // Every block the connection asks for passes here.
        auto more = server->needdatahook;
        // Wraps the hook that is in place after install, so it must be set after that call. The
        // former hook is copied into the lambda and runs first, since it fills the body that is
        // measured here.
        server->needdatahook = [this, more](tclientremote& c, std::string& body, bool& again) {
            more(c, body, again);
            largestblock = std::max(largestblock, body.size());
            // An empty body carries no data and is not counted as a block.
            if (!body.empty()) ++blocks;
        };
        url = "http://127.0.0.1:" + std::to_string(server->port);
    }
    void TearDown() override {
        // The server goes first, then about 20 ms of message handling lets what it left in the
        // queue run out before the base fixture is taken down.
        server.reset();
        for (int i = 0; i < 20; ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        serverfixture::TearDown();
    }
    void write(const std::string& rel, const std::string& content) const {
        // An output stream creates no folders, so the parent folders must exist before the file is
        // opened.
        std::filesystem::create_directories(std::filesystem::path(native(rel)).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the content is on
        // disk when the method returns. Binary mode keeps the bytes unchanged.
        std::ofstream(native(rel), std::ios::binary) << content;
    }
    // Tests the condition before the deadline, so one that already holds succeeds without handling
    // a message. Gives false once the time is up.
    bool rununtil(const std::function<bool()>& done, int ms = 15000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            plat::app::processmessages();
            // The short pause keeps the loop from taking a whole processor while it waits for the
            // client.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Runs the command on a thread of its own while this thread serves.
    std::string serve(const std::string& command) {
        auto future = std::async(std::launch::async, [command] { return output(command); });
        // Waiting zero seconds only polls the future, so the message loop goes on between the
        // checks.
        EXPECT_TRUE(
            rununtil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        return future.get();
    }
    fetched curl(const std::string& options, const std::string& target) {
        return parse(serve("curl -s -i --max-time 20 " + options + " '" + url + target + "'"));
    }
    // Connections close while messages are handled, so the state is polled for up to five seconds
    // instead of being read once.
    bool quiet() {
        return rununtil(
            [this] {
                if (server->inuse() != 0) return false;
                tnetwork* net = getnetwork();
                int used = 0;
                for (int i = 0; i < net->slots(); ++i)
                    if (net->handleat(i) != 0) ++used;
                // The one handle still in use is the listening socket.
                return used == 1;
            },
            5000);
    }
};

TEST_F(webservercurltest, CurlGetsRangesListingsAndIndexPages) {
    const std::string small = pattern(1000), large = pattern(1000000);
    // An empty length is not checked. Range ends are inclusive, so 0-400000 is 400001 bytes, and
    // an end past the file is cut: 990-1009 of 1000 bytes gives the last 10. A start past the end
    // gives 416 with the size alone.
    struct row {
        std::string options, target;
        int status;
        std::string contentrange, length;
        std::string body; // "" when only the head counts
    } rows[] = {
        {"-r 100-", "/a.bin", 206, "bytes 100-999/1000", "900", small.substr(100)},
        {"-r 0-9", "/a.bin", 206, "bytes 0-9/1000", "10", small.substr(0, 10)},
        {"-r 990-1009", "/a.bin", 206, "bytes 990-999/1000", "10", small.substr(990)},
        {"-r 2000-", "/a.bin", 416, "bytes */1000", "", ""},
        {"-r 0-400000", "/m.bin", 206, "bytes 0-400000/1000000", "400001", large.substr(0, 400001)},
        {"", "/m.bin", 200, "<none>", "1000000", large},
        {"-I", "/a.bin", 200, "<none>", "1000", ""},
        {"", "/site/", 200, "<none>", "11", "<p>home</p>"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.options + " " + r.target);
        const fetched f = curl(r.options, r.target);
        EXPECT_EQ(f.status, r.status) << f.header;
        EXPECT_EQ(f.field("content-range: "), r.contentrange);
        if (!r.length.empty()) {
            EXPECT_EQ(f.field("content-length: "), r.length);
        }
        if (!r.body.empty()) {
            // Compared inside EXPECT_TRUE so that a mismatch reports the size and does not print
            // up to a megabyte of binary data.
            EXPECT_TRUE(f.body == r.body) << f.body.size() << " bytes";
        }
        // The head announces 1000 bytes, yet none may follow.
        if (r.options == "-I") {
            EXPECT_EQ(f.body, "");
        }
        EXPECT_TRUE(quiet());
    }
    EXPECT_LE(largestblock, size_t(web.blocksize));

    fetched f = curl("-I", "/docs/");
    EXPECT_EQ(f.status, 200);
    EXPECT_EQ(f.field("content-type: "), "text/html");
    EXPECT_EQ(f.body, "");
    f = curl("", "/pics/*.gif");
    EXPECT_EQ(f.status, 200);
    EXPECT_NE(f.body.find("> x.gif</a>"), std::string::npos);
    EXPECT_EQ(f.body.find("z.jpg"), std::string::npos);
    // The root has no index page, so its folders and files are listed.
    f = curl("", "/");
    EXPECT_NE(f.body.find("> docs</a>"), std::string::npos);
    EXPECT_NE(f.body.find("> a.bin</a>"), std::string::npos);
}

// Sent as they stand, with the dots and escapes a client would normally resolve.
const char* const escapes[] = {
    "/../secret.txt",
    "/%2e%2e/%2e%2e/secret.txt",
    "/a/..%2f..%2fsecret.txt",
    "/x%00.html",
    "/..%5csecret.txt",
    "/docs/../../secret.txt",
    "/%2e%2e/",
    "/docs/%2e%2e%5c%2e%2e%5csecret.txt",
};

TEST_F(webservercurltest, NoTargetReachesOutsideTheSharedFolder) {
    for (const char* target : escapes) {
        // Without --path-as-is curl would resolve the dot steps itself, and the server would never
        // see them.
        const fetched f = curl("--path-as-is", target);
        EXPECT_EQ(f.status, 404) << target;
        EXPECT_EQ(f.body.find(marker), std::string::npos) << target;
    }
    // These names hold no dots or escapes and do exist inside the folder; only following the links
    // shows that they lead out of it.
    for (const char* target : {"/leak.txt", "/out/secret.txt", "/out/"}) {
        const fetched f = curl("--path-as-is", target);
        EXPECT_EQ(f.status, 404) << target;
        EXPECT_EQ(f.body.find(marker), std::string::npos) << target;
    }
    EXPECT_TRUE(quiet());
}

TEST_F(webservercurltest, APackedSiteAnswersTheSameOverTheWire) {
    std::string archive, error;
    // The count is carried from one archivestore call to the next, so all files must go through
    // the same variable and the same archive string.
    int used = 0;
    for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
             {"a.bin", pattern(1000)}, {"site/index.html", "<p>home</p>"}, {"pics/x.gif", "GIF89a-x"}})
        ASSERT_TRUE(tmisc::archivestore(used, archive, name, content, error)) << error;
    // A last call with an empty name and content follows the files before the archive is loaded.
    tmisc::archivestore(used, archive, "", "", error);
    web.files = new tvirtualfiles;
    web.files->beginload();
    ASSERT_TRUE(web.files->loadarchive(archive, error)) << error;
    web.files->endload();
    // From here replies come from the store, though the folder on disk still holds the same names.
    web.foldermode = false;
    fetched f = curl("-r 990-1009", "/a.bin");
    EXPECT_EQ(f.status, 206);
    EXPECT_EQ(f.field("content-range: "), "bytes 990-999/1000");
    EXPECT_EQ(f.body, pattern(1000).substr(990));
    EXPECT_EQ(curl("-r 2000-", "/a.bin").status, 416);
    EXPECT_EQ(curl("", "/site/").body, "<p>home</p>");
    EXPECT_EQ(curl("", "/site").status, 301);
    EXPECT_NE(curl("", "/pics/*.gif").body.find("> x.gif</a>"), std::string::npos);
    for (const char* target : escapes) {
        f = curl("--path-as-is", target);
        EXPECT_EQ(f.status, 404) << target;
        EXPECT_EQ(f.body.find(marker), std::string::npos) << target;
    }
    EXPECT_TRUE(quiet());
}

TEST_F(webservercurltest, ALargeFileArrivesWholeInBlocks) {
    const std::string data = pattern(50 * 1000 * 1000);
    write("share/big.bin", data);
    const std::string copy = native("copy.bin");
    // The body goes to a file beside the shared folder, so the output holds just the status and
    // the byte count.
    const std::string written =
        serve("curl -s --max-time 60 -o '" + copy + "' -w '%{http_code} %{size_download}' '" + url + "/big.bin'");
    EXPECT_EQ(written, "200 50000000");
    EXPECT_TRUE(read(copy) == data) << "the copy differs";
    // One block at a time, each no larger than the block size.
    EXPECT_LE(largestblock, size_t(web.blocksize));
    // The division rounds down: with blocks of 65536 bytes, for instance, at least 762 would be
    // needed.
    EXPECT_GE(blocks, int(data.size() / size_t(web.blocksize)));
    EXPECT_TRUE(quiet());
}

TEST_F(webservercurltest, LoadFromWrkLeavesNoConnectionOpen) {
    if (output("command -v wrk").empty()) GTEST_SKIP() << "wrk is not installed";
    const std::string result = serve("wrk -t2 -c20 -d3s --timeout 5s " + url + "/m.bin");
    // The two checks below look for absent text and would also pass on empty output. This one
    // proves that wrk ran to its summary.
    EXPECT_NE(result.find("Requests/sec"), std::string::npos) << result;
    EXPECT_EQ(result.find("Socket errors"), std::string::npos) << result;
    EXPECT_EQ(result.find("Non-2xx"), std::string::npos) << result;
    EXPECT_TRUE(quiet());
    EXPECT_EQ(server->inuse(), 0);
}

TEST_F(webservercurltest, FilesTakeNoBodyAndFoldersMoveToTheirSlash) {
    // 20 MB announced: refused from the header alone, before curl sends its body.
    const std::string upload = native("upload.bin");
    write("upload.bin", std::string(20 * 1000 * 1000, 'u'));
    const int64_t before = server->bytesreceived;
    // The empty Expect header stops curl from waiting for permission to send, so the refusal must
    // come while the body is already on offer.
    fetched f = curl("-X POST -H 'Expect:' --data-binary @" + upload, "/a.bin");
    EXPECT_EQ(f.status, 413) << f.header;
    // The counter is scaled by msfixed, so the limit is too. It allows one of the twenty million
    // bytes, as some of the body may arrive before the refusal.
    EXPECT_LT(server->bytesreceived - before, int64_t(1000000) * msfixed);
    // A POST without a body is answered like GET; a blank-less length is read.
    f = curl("-X POST -H 'Content-Length:0'", "/a.bin");
    EXPECT_EQ(f.status, 200);
    EXPECT_EQ(f.body, pattern(1000));
    f = curl("", "/site");
    EXPECT_EQ(f.status, 301);
    EXPECT_EQ(f.field("location: "), "/site/");
    EXPECT_TRUE(quiet());
}

TEST_F(webservercurltest, MoreClientsThanSlotsWaitInsteadOfFailing) {
    if (output("command -v wrk").empty()) GTEST_SKIP() << "wrk is not installed";
    for (const int connections : {128, 256}) {
        SCOPED_TRACE(connections);
        // Closing after each reply frees the slot, so the waiting connections get their turn.
        const std::string result =
            serve("wrk -t2 -c" + std::to_string(connections) + " -d2s --timeout 10s -H 'Connection: close' " + url +
                  "/a.bin");
        EXPECT_NE(result.find("Requests/sec"), std::string::npos) << result;
        EXPECT_EQ(result.find("Socket errors"), std::string::npos) << result;
        EXPECT_EQ(result.find("Non-2xx"), std::string::npos) << result;
        // Waiting here keeps connections of the first round from counting against the second.
        EXPECT_TRUE(quiet());
    }
}

} // namespace
} // namespace tolvex
