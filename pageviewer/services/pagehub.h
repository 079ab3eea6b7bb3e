// The page resource hub: one pool of HTTP clients that fetches the network resources of every
// page viewer of the process. Each viewer owns a page slot; its loading step asks for each
// resource by address on every pass, and the hub answers with progress until it is complete.
// A 100 ms timer starts waiting requests on free clients and shares one bandwidth among the
// busy ones. Everything runs on the user-interface thread; stale client hooks are told apart
// by request id.
#pragma once

#include "core/services/rootobject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tolvex {

class tclientbasic;
class tclientredirect;

class tpagehub : public trootobject {
public:
    static constexpr int pageslots = 400, records = 10, clientcount = 10;
    static constexpr int32_t defaultbandwidth = 5120000;
    static constexpr int32_t leastrate = 100;
    static constexpr int64_t fastscanspan = 30000; // ms
    // Body bytes of one resource at most (fixed point); past it the client ends with 919.
    static constexpr int64_t resourcelimit = int64_t(64) * 1024 * 1024 * 10000;

    struct trecord {
        bool inuse = false;
        int32_t id = 0;
        std::string address, finaladdress, content, header, request;
        int32_t status = 0;
        int64_t expected = -1, received = 0, requestlength = 0, sent = 0; // fixed point
    };

    // What request hands out.
    struct tstate {
        int32_t upload = 0, download = 0, status = 0;
        int64_t expected = -1, received = 0;
        std::string header, content, finaladdress;
    };

    tpagehub();
    ~tpagehub() override;
    void create() override;

    int32_t allocpage();
    void freepage(int32_t& slot);
    // True when the resource is complete (its state handed out and the record cleared).
    bool request(int32_t slot, const std::string& address, const std::string& requesttext, tstate& out);
    void cancelrequest(int32_t slot, const std::string& address);
    bool hasrequests(int32_t slot) const;
    void cancelpage(int32_t slot);
    void setbandwidth(int32_t bytespersecond);
    void setconcurrency(int32_t n);
    bool isvalidpage(int32_t slot) const { return slot >= 0 && slot < pageslots; }
    bool ispageused(int32_t slot) const { return isvalidpage(slot) && pageused_[size_t(slot)]; }
    bool isrecordused(int32_t slot, int32_t record) const;
    void tick(tobjectex* sender = nullptr);

    int32_t bandwidthcap() const { return bandwidth_; }
    int32_t clientlimit() const { return clientlimit_; }
    // A record of a page slot; an empty one for a slot not in use.
    const trecord& record(int32_t slot, int32_t index) const;
    tclientredirect* client(int index) const { return clients_[size_t(index)].get(); }
    bool askcredentials = true;

protected:
    // Test seams: how a client is made and how it starts a fetch.
    virtual std::unique_ptr<tclientredirect> newclient();
    virtual bool startfetch(tclientredirect* client, const std::string& url);

private:
    struct ttag {
        int32_t slot = -1, record = -1, id = -1;
        int64_t sentbase = 0;
    };
    void makeclients();
    int freeclient();
    void sharebandwidth();
    int32_t nextid();
    int indexof(const tclientbasic* client) const;
    // The record the client works for, or nil (then the client is cancelled).
    trecord* ownsclient(tclientbasic* client);
    void onbuildrequest(tclientbasic* sender, const std::string& target, std::string& request,
                        const std::string& host);
    void onsent(tobjectex* sender);
    void onreceive(tclientbasic* sender, std::string& header, bool isheader, std::string& body);
    void ondone(tobjectex* sender);
    void extendfastscan();

    int32_t bandwidth_ = defaultbandwidth;
    int32_t clientlimit_ = 6;
    int32_t counter_ = 0;
    int32_t scanpos_ = 0;
    int timer_ = 0;
    std::array<std::unique_ptr<tclientredirect>, clientcount> clients_;
    std::array<ttag, clientcount> tags_;
    // A page slot's records exist while the slot is in use: most processes use a few slots.
    using tpagerecords = std::array<trecord, records>;
    std::array<std::unique_ptr<tpagerecords>, pageslots> records_;
    std::array<bool, pageslots> pageused_{};
    int64_t fastscanend_ = 0, nextrefresh_ = 0;
};

} // namespace tolvex
