/*
 * Runs the streaming file client against a local scripted server with byte ranges, and checks the
 * parsing of sizes from headers on its own. Each ClientFile test starts a server, opens an address
 * on it and pumps the event loop until the bytes or the end it waits for are there. Replies are
 * cut from one 5,000-byte resource that the checks share, so comparing with a substring proves
 * content and offset together. Size carries over between calls on one client: openat honours a
 * start position once a reply has given the size and falls back to 0 before that.
 */
#include "net/client/clientfile.h"

#include "tests/net/client/scriptserver.h"
#include "tests/net/netfixture.h"

#include <memory>

namespace tolvex {
namespace {

using testing::scriptreply;
using testing::scriptserver;

// 5,000 bytes in which no short run repeats at another offset.
std::string resource() {
    std::string r(5000, '\0');
    uint32_t x = 12345;
    for (char& c : r) {
        // The unsigned product wraps modulo 2^32 by design, and the top byte is taken because the
        // low bits of such a generator repeat after a few steps.
        x = x * 1103515245 + 12345;
        c = char(x >> 24);
    }
    return r;
}

// The first number after "Range: bytes=", -1 without the line.
long rangestart(const std::string& request) {
    // The marker is 15 characters long, so at + 15 is the first digit: "bytes=4000-" gives 4000,
    // as stol stops at the dash.
    const size_t at = request.find("\r\nRange: bytes=");
    return at == std::string::npos ? -1 : std::stol(request.substr(at + 15));
}

class ClientFile : public testing::nettest {
protected:
    void SetUp() override {
        nettest::SetUp();
        data = resource();
        file = std::make_unique<tclientfile>();
    }
    void TearDown() override {
        file.reset();
        nettest::TearDown();
    }
    // A server with byte ranges; the first reply stops after holdafter body bytes and keeps
    // its connection open when holdafter is set.
    std::unique_ptr<scriptserver> rangeserver(size_t holdafter = 0) {
        return std::make_unique<scriptserver>([this, holdafter](const std::string& request) {
            const long from = rangestart(request);
            if (scriptserver::targetof(request) != "/song") return scriptreply{"HTTP/1.0 404 Not Found\r\n\r\n"};
            std::string header, body;
            // A request for "0-" is answered like one without a range: 200, the full body and no
            // Content-Range.
            if (from > 0) {
                body = data.substr(size_t(from));
                header =
                    "HTTP/1.0 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-4999/5000\r\n";
            } else {
                body = data;
                header = "HTTP/1.0 200 OK\r\n";
            }
            header += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            // The held reply still announces 5,000 bytes, so the client sees a transfer in
            // progress. Later requests get their full reply.
            if (holdafter != 0 && ++answered == 1) return scriptreply{header + body.substr(0, holdafter), false};
            return scriptreply{header + body};
        });
    }
    bool drained() {
        return rununtil([&] {
            // Pieces add up in taken over the passes, so a test that drains twice clears it in
            // between.
            file->read(taken, 1 << 20, true);
            return file->isfinished();
        });
    }

    std::string data, taken;
    int answered = 0;
    std::unique_ptr<tclientfile> file;
};

TEST_F(ClientFile, StreamsAWholeResourceAndAsksForRanges) {
    auto server = rangeserver();
    const std::string url = "127.0.0.1:" + std::to_string(server->port()) + "/song";
    ASSERT_TRUE(file->openat(url, 3000)); // no size yet: from byte 0
    EXPECT_EQ(file->offset, 0);
    // The address is already open, so this returns false and sends nothing; the count of two
    // requests below includes that.
    EXPECT_FALSE(file->open(url));
    ASSERT_TRUE(drained());
    EXPECT_TRUE(taken == data) << taken.size();
    EXPECT_EQ(file->size, 5000);

    taken.clear();
    // The size is known by now, so 4000 stands. The 206 reply is 1,000 bytes long, yet size must
    // stay at the total of 5,000.
    ASSERT_TRUE(file->openat(url, 4000));
    ASSERT_TRUE(drained());
    EXPECT_TRUE(taken == data.substr(4000)) << taken.size();
    EXPECT_EQ(file->size, 5000);
    ASSERT_EQ(server->requests().size(), 2u);
    const std::string golden =
        "GET /song HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: " + tclientbasic::useragent() +
        "\r\nHost: 127.0.0.1:" + std::to_string(server->port()) + "\r\nRange: bytes=";
    EXPECT_EQ(server->requests()[0], golden + "0-\r\n\r\n");
    EXPECT_EQ(server->requests()[1], golden + "4000-\r\n\r\n");
}

TEST_F(ClientFile, SeekDuringATransferDropsTheOldReply) {
    auto server = rangeserver(1000);
    const std::string url = "127.0.0.1:" + std::to_string(server->port()) + "/song";
    file->open(url);
    ASSERT_TRUE(rununtil([&] { return file->buffer.size() == 1000; }));
    EXPECT_EQ(file->size, 5000);
    std::string piece;
    // A refused read takes nothing: the next one still starts at byte 0.
    EXPECT_FALSE(file->read(piece, 4096, false)); // the transfer runs and 1,000 are there
    EXPECT_TRUE(file->read(piece, 500, false));
    EXPECT_TRUE(piece == data.substr(0, 500));
    ASSERT_TRUE(file->openat(url, 2500));
    EXPECT_FALSE(file->read(piece, 1, false)); // nothing of the abandoned request
    // Bytes 1000 to 1999 of the old reply arrive late and must not show up before byte 2500.
    server->sendmore(data.substr(1000, 1000), false);
    ASSERT_TRUE(drained());
    EXPECT_TRUE(taken == data.substr(2500)) << taken.size();
    ASSERT_EQ(server->requests().size(), 2u);
    EXPECT_EQ(rangestart(server->requests()[1]), 2500);
}

TEST_F(ClientFile, ReadsWhatIsLeftAfterTheEnd) {
    auto server = rangeserver();
    file->open("127.0.0.1:" + std::to_string(server->port()) + "/song");
    // Waiting without reading leaves the 5,000 bytes in the client. After 4,000 are read, a
    // request for 4,096 yields the last 1,000.
    ASSERT_TRUE(rununtil([&] { return file->finished == file->requested; }));
    std::string text;
    ASSERT_TRUE(file->read(text, 4000, true));
    text.clear();
    EXPECT_TRUE(file->read(text, 4096, true));
    EXPECT_TRUE(text == data.substr(4000)) << text.size();
    EXPECT_TRUE(file->isfinished());
    EXPECT_FALSE(file->read(text, 1, true));
}

TEST_F(ClientFile, FailedReplyLeavesNoSizeAndOffsetsClampToZero) {
    auto server = rangeserver();
    const std::string url = "127.0.0.1:" + std::to_string(server->port()) + "/missing";
    file->open(url);
    ASSERT_TRUE(rununtil([&] { return file->isfinished(); }));
    EXPECT_EQ(file->size, -1);
    EXPECT_EQ(file->client.resultcode, 404);
    EXPECT_TRUE(file->openat(url + "?again", 3000));
    EXPECT_EQ(file->offset, 0);
    // An empty address stops the stream at once.
    EXPECT_TRUE(file->open(""));
    ASSERT_TRUE(rununtil([&] { return file->isfinished(); }));
}

TEST(ClientFileSize, ComesFromTheRangeTotalOrTheLength) {
    // The total after the slash wins over Content-Length, 5000 against 1000. An unreadable,
    // negative or absent size gives 0, and 3000000000 needs more than 32 signed bits.
    const struct {
        const char* header;
        int64_t size;
    } cases[] = {
        {"HTTP/1.0 206 x\r\nContent-Range: bytes 1000-1999/5000\r\nContent-Length: 1000\r\n\r\n", 5000},
        {"HTTP/1.0 206 x\r\nContent-Range: bytes 1000-1999/abc\r\n\r\n", 0},
        {"HTTP/1.0 206 x\r\nContent-Range: bytes */5000\r\n\r\n", 0},
        {"HTTP/1.0 206 x\r\nContent-Range: bytes 0-1/3000000000\r\n\r\n", 3000000000},
        {"HTTP/1.0 200 x\r\nContent-Length: 42\r\n\r\n", 42},
        {"HTTP/1.0 200 x\r\nContent-Length: -5\r\n\r\n", 0},
        {"HTTP/1.0 200 x\r\n\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(tclientfile::sizefromheader(c.header), c.size);
    }
}

} // namespace
} // namespace tolvex
