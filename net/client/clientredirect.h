// The HTTP client every part of the program fetches with: one request after another over
// tclientbasic, following redirects (at most 10 hops), repeating a request after the user
// gave credentials for a 401, and telling its owner once when the whole fetch has ended.
#pragma once

#include "net/client/clientbasic.h"

namespace tolvex {

class tclientredirect : public tclientbasic {
public:
    static constexpr int32_t defaulthoplimit = 10;

    tclientredirect();
    ~tclientredirect() override;

    // Starts a fetch when idle; true when a connection was started.
    bool fetch(const std::string& url);
    bool isidle() const { return !fetchrunning; }
    bool isbusy() const { return fetchrunning && isrunning(); }
    // Stops with 904.
    void cancel() { stop(904); }
    // When busy: no further hop starts and the current connection finishes with the code.
    void stop(int32_t code);

    // The body length the server named and the body received, for the reply handed to the
    // caller (-1 and 0 otherwise).
    int64_t totallength() const { return finalcontentlength; }
    int64_t receivedlength() const { return finalbodyreceived; }

    // Set by the owner before fetching.
    builderfn callerbuilder;
    receivefn callerreceive;
    tnotifyevent callerdone;
    tnotifyevent progressnotice; // after each piece of the caller's reply
    bool askcredentials = false; // ask the user for site credentials on 401
    // Fixed-point bytes of body; over it the fetch ends with 919. 0 takes the default cap, a
    // negative value none (for an owner that drains and paces the body itself).
    int64_t sizelimit = 0;
    static constexpr int64_t defaultsizelimit = int64_t(64) * 1024 * 1024; // bytes

    int64_t finalcontentlength = -1;
    int64_t finalbodyreceived = 0;
    std::string lastrequest, firsturl, hopurl, nexthop;
    // The body the caller's receive hook left, or all of it without a hook.
    std::string receivedcontent;
    bool cancelled = false, fetchrunning = false;
    // The credentials dialog runs the event loop: the connection may end meanwhile.
    bool asking = false, endedwhileasking = false;
    int32_t hopcount = 0;
    int32_t hoplimit = defaulthoplimit;

    void afterclose() override;

    // Where a Location value leads from the current URL and host text: "http://" and the full
    // form, or empty when it names another scheme.
    static std::string locationurl(const std::string& location, const std::string& current, const std::string& host);

private:
    bool starthop(const std::string& url);
    // The body cap in fixed-point bytes, 0 for none.
    int64_t bodylimit() const { return sizelimit > 0 ? sizelimit : sizelimit == 0 ? defaultsizelimit * msfixed : 0; }
    void buildrequest(tclientbasic* sender, const std::string& target, std::string& request, const std::string& host);
    void onreceive(tclientbasic* sender, std::string& header, bool isheader, std::string& body);
    void ondone(tobjectex* sender);
};

} // namespace tolvex
