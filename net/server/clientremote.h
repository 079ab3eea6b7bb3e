// One accepted connection of an HTTP server: reads the request header and body, asks the
// server's request handler for the reply, sends it (refilled on demand for long replies) and,
// when the connection ends, writes the access line and records the outcome with the
// per-address limits. HTTP/1.0: one request per connection, closed once the reply is out.
// The connection acts only in its pump, which runs on its socket's read and write notices
// and on the network timer.
#pragma once

#include "core/services/rootobject.h"
#include "core/timers/tickclock.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

class tserverbasic;
class tnetwork;

class tclientremote : public trootobject {
public:
    // The handler replaces header by the reply header and body by the reply body; leaving
    // pending set means the reply comes later through sendreply.
    using requesthandler =
        std::function<void(tclientremote& connection, std::string& header, bool& pending, std::string& body)>;
    // Called when the reply body has been sent empty; more keeps the connection open while the
    // body stays empty.
    using needdatahandler = std::function<void(tclientremote& connection, std::string& body, bool& more)>;

    static constexpr int32_t derive = INT32_MIN; // finish code: the result follows from the state
    static constexpr int headerlimit = 32768;
    static constexpr int32_t largestbody = INT32_MAX;
    static constexpr int32_t defaultmaxbody = 16777216;
    static constexpr int64_t headertimeout = 30000 * msfixed; // from the accept
    static constexpr int32_t bodyfloor = 1024;                // bytes a second a body must average

    explicit tclientremote(tserverbasic* owner = nullptr, int index = 0);
    ~tclientremote() override;

    virtual void afterclose() {}
    virtual void pump(tobjectex* sender = nullptr);
    virtual bool start(uint64_t networkhandle);
    virtual bool isrunning() const { return started && !finishing && !closing; }
    virtual void abort() { finish(904); }
    virtual void finish(int32_t code);
    virtual void sendreply();

    bool isidle() const { return handle == 0 && !started && !finishing && !closing; }
    static std::string servername();
    // 0: the handler takes no body at all.
    void setmaxbody(int32_t n) { maxbody = n < 0 ? 0 : n; }
    // The server's 1 s check of slow clients: a header not complete 30 s after the accept, or a
    // body that falls below 1,024 bytes a second on average, ends the connection with 903.
    void checkprogress(int64_t now);
    // The address of the other end of the socket (the forwarding server, when there is one).
    uint32_t peeraddress() const { return peer_; }
    // Ends the connection at once with the code as its result, as a time-out does.
    void drop(int32_t code);
    // Answers the status's error page at once, reading nothing more.
    void refuse(int status);
    // Running and its request header has not arrived yet.
    bool waitsforheader() const { return isrunning() && !headercomplete; }
    // A reply block that went out whole, kept at its size (its bytes mean nothing): a handler
    // reads the next block into it, by swapping it in, instead of growing a buffer from zero.
    // 64 KiB at most stays from one connection to the next.
    std::string& spareblock() { return spare_; }

    int64_t starttime = 0;
    uint64_t startorder = 0; // rises with every start: which of two connections came first
    std::string requestlog;
    std::string replylog;
    requesthandler onrequest;
    needdatahandler onneeddata;
    tnotifyevent closednotice;
    int32_t finishcode = derive;
    int32_t resultcode = 200;
    uint64_t handle = 0;
    uint32_t clientaddress = 0;
    int slotindex = 0;
    int pumpindex = -1;
    int32_t maxbody = defaultmaxbody;
    int64_t expected = -1;
    int64_t bodycount = 0;
    std::string body, header;
    bool requestcomplete = false, replying = false, closing = false, started = false, finishing = false,
         headercomplete = false, active = false;
    tserverbasic* server = nullptr;
    bool forceclosure403 = false;
    int64_t bytessent = 0, bytesreceived = 0;
    int64_t* externalsent = nullptr;
    int64_t* externalreceived = nullptr;
    bool logging = true;
    bool addcontentlength = true;
    int32_t rate = 0;
    std::string filepath;
    int64_t readposition = 0; // 64-bit: files above 2 GiB

private:
    void step(tnetwork& net);
    void readstep(tnetwork& net);
    void sendstep(tnetwork& net);
    void completerequest(tnetwork& net);
    void noterequest(tnetwork& net);
    bool admit();
    // The error page of the status as the reply.
    void errorreply(int status);
    void close();
    void reset();
    void count(int k, int64_t& own, int64_t* external);
    // Keeps the server's count of header-less connections by address in step with
    // waitsforheader.
    void setwaiting(bool on);

    uint32_t peer_ = 0;
    uint32_t source_ = 0; // the client the request named, found once when its header came
    int64_t headertime_ = 0;
    bool unread_ = false; // input beyond the request came or may still come
    bool more_ = false;
    bool inpump_ = false;
    bool waiting_ = false; // counted by the server as waiting for its header
    size_t bodyat_ = 0;    // how much of the reply body has gone out
    std::string spare_;
};

} // namespace tolvex
