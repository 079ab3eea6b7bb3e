// A seekable byte stream over one HTTP client: the owner asks for an address from a byte
// offset and takes the received bytes in pieces of its own size. Asking again with another
// offset abandons the running transfer and asks for the rest with a "Range: bytes=" line;
// generation counters drop every byte that still arrives for an abandoned request.
#pragma once

#include "net/client/clientredirect.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tclientfile : public tobjectex {
public:
    // Buffered bytes from which the transfer slows down to a trickle.
    static constexpr size_t slowbuffer = 2048000;
    static constexpr int32_t fastrate = 512000;
    static constexpr int32_t slowrate = 1000;

    tclientfile();
    ~tclientfile() override;

    bool open(const std::string& url) { return openat(url, 0); }
    // True when the address or the offset (clamped to 0..size) changed the request; an empty
    // address stops the stream.
    bool openat(const std::string& url, int64_t offset);
    // Appends the first n buffered bytes (after the end of the transfer, what is left) and
    // removes them when asked; false when not that much is available yet.
    bool read(std::string& text, int64_t n, bool remove);
    bool isfinished() const;

    // The 200 ms timer's work.
    void tick(tobjectex* sender = nullptr);
    // The size a reply header gives: the Content-Range total, else the Content-Length, 0
    // when neither reads.
    static int64_t sizefromheader(const std::string& header);

    tclientredirect client;
    int timer = 0;
    int64_t offset = 0;
    int64_t size = 0; // bytes; -1 after a failed reply
    uint32_t requested = 0, started = 0, receiving = 0, finished = 0;
    std::string url, requesturl;
    std::string buffer;
    bool clientflag = false;
    int32_t rate = 0;

private:
    int32_t ratebybuffer() const { return buffer.size() >= slowbuffer ? slowrate : fastrate; }
    void buildrequest(tclientbasic* sender, const std::string& target, std::string& request, const std::string& host);
    void onreceive(tclientbasic* sender, std::string& header, bool isheader, std::string& body);
    void ondone(tobjectex* sender);
};

} // namespace tolvex
