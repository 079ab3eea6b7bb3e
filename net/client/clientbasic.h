// One HTTP/1.0 request over one connection of the connection manager: the request text,
// sending and receiving on the network pump, the split into header and body, and a result
// code when the request ends. Runs on the user-interface thread only.
#pragma once

#include "core/services/objectex.h"
#include "core/services/rootobject.h"
#include "core/timers/tickclock.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

class tclientbasic : public trootobject {
public:
    // The finish code that lets the close step work the result out.
    static constexpr int32_t derive = INT32_MIN;
    // A header text this long without its empty line ends the request with 913.
    static constexpr size_t headerlimit = 32768;

    using builderfn = std::function<void(tclientbasic* sender, const std::string& target, std::string& request,
                                         const std::string& host)>;
    // The body is passed by reference: a piece is appended to what the hook left there.
    using receivefn = std::function<void(tclientbasic* sender, std::string& header, bool isheader, std::string& body)>;

    tclientbasic();
    ~tclientbasic() override;

    virtual bool canstart() const;
    // True when a network slot was obtained; without one the done notice runs at once.
    virtual bool start(const std::string& url);
    virtual bool isrunning() const;
    virtual void abort();
    virtual void finish(int32_t code);
    virtual void afterclose() {}
    virtual void adjustrequest(std::string&) {}

    // The program's user agent made header-safe.
    static std::string useragent();
    // "GET", Accept, Accept-Language, User-Agent and Host lines, each ended by CR LF, then an
    // empty line.
    static std::string defaultrequest(const std::string& target, const std::string& host);

    // "http://" and the full parsed form of an address with or without its scheme; empty for
    // another scheme.
    static std::string fullurl(const std::string& url);

    void pump(tobjectex* sender = nullptr);

    builderfn requestbuilder;
    receivefn receivehook;
    tnotifyevent sentnotice; // after each send that moved bytes
    tnotifyevent donenotice; // once when a request has ended

    int32_t finishcode = derive;
    int32_t resultcode = 0;
    uint64_t handle = 0;
    uint32_t peeraddress = 0;
    int pumpindex = -1;
    int64_t contentlength = -1; // fixed-point bytes
    int64_t bodyreceived = 0;   // fixed-point bytes
    std::string url, proxy, target, host;
    std::string sendqueue;
    std::string request, body, header;
    bool connectedseen = false, closing = false, started = false, finishing = false, headercomplete = false,
         active = false;
    int64_t bytessent = 0, bytesreceived = 0; // fixed-point counters over every request
    int32_t rate = 0;
    bool ownerflag = false; // the owner's own mark, carried without effect on the transfer
    // Body bytes taken at most (0: no cap); no read takes more than one byte past it, so that
    // the owner sees the excess without holding more.
    int64_t bodycap = 0;
    // A request that has not ended max(60 s, its size at 1,024 bytes a second) after it started
    // ends with 903 however steadily bytes trickle in; a stream that paces itself turns it off.
    bool deadline = true;
    static constexpr int64_t leastdeadline = 60000 * msfixed;
    static constexpr int64_t deadlinerate = 1024; // bytes a second

protected:
    // Once per request: the result, the slot closed, the done notice, the state reset.
    void close();

private:
    // The request text, its queue, the reply and their lengths emptied.
    void clearrequest();
    // Cuts what passed the content length from the body and the count.
    void cuttolength();
    // The slot is gone for good without this object asking.
    bool abandoned() const;
    // What the next read may take: the rest of the header limit, or of the body cap.
    int readallowance() const;
    bool pastdeadline() const;
    int64_t starttime_ = 0;
};

} // namespace tolvex
