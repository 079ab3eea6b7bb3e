// The listening HTTP server every server of the program stands on: listens on the first free
// port of a port list, accepts connections into a fixed array of connection objects, admits
// clients against a per-address connection cap and the per-address limits, hands each complete
// request to its owner's request hook and keeps traffic counters. It does not read requests;
// its owner does. All servers of the process are listed in the core's server table.
#pragma once

#include "core/services/rootobject.h"
#include "core/timers/tickclock.h"
#include "net/server/clientremote.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace tolvex {

class tserverbasic : public trootobject {
public:
    static constexpr int maxslots = 1024;
    // Header-less connections an address may keep; past it its oldest one that has had the
    // grace time goes first. Under pressure any header-less one past the grace time makes room.
    static constexpr int pendingheaders = 8;
    static constexpr int64_t pendinggrace = 500 * msfixed;

    tserverbasic();
    ~tserverbasic() override;

    virtual void applyclientsettings();
    virtual void attachclient(tclientremote* connection);
    virtual tclientremote* newclient(int index);
    virtual void onaccept(int socket, bool& taken);
    virtual int acceptclient(int& socket);

    void setports(const std::string& text);
    bool islistening() const { return listening != 0 && port != 0; }
    void url(std::string& text) const;
    void localurl(std::string& text) const;
    void name(std::string& text) const;
    void version(std::string& text) const;
    void category(std::string& text) const;
    void setslots(int count);
    int slots() const { return connectioncount_; }
    void setlogging(bool on);
    bool logging() const;
    // 0: the owner takes no request body.
    void setmaxbody(int32_t bytes);
    void setforceclosure403(bool on);
    void setperipcap(int32_t count) { peripcap = count < 0 ? 0 : count; }
    int32_t connectioncount(bool reset);
    tclientremote* clientat(int index) const;
    int32_t inuse() const { return connectionsinuse; }

    // Address 0 refuses; then the per-address cap over this server's connections in use; then
    // the per-address limits, counting a hit with the bytes so far.
    bool admitaddress(uint32_t address, const std::string& header, int32_t& refusals, int64_t bytes);
    // As admitaddress, for the client its request named (tmisc::proxysourceip), found already.
    bool admitclient(uint32_t client, int32_t& refusals, int64_t bytes);
    // A connection of the address began (1) or stopped (-1) waiting for its header.
    void countwaiting(uint32_t peer, int change);

    void tick(tobjectex* sender = nullptr);
    void startlistening();
    void stoplistening();
    void onlistenevent(tobjectex* sender = nullptr);
    // A connection slot became idle: connections left waiting while all were busy come in now.
    void slotfreed();
    // The network pump's round: while connections wait, looks for room again.
    void pumpwaiting(tobjectex* sender = nullptr);
    // Waiting connections are left in the listener's queue until a slot frees.
    bool acceptpaused() const { return acceptpaused_; }

    tclientremote::requesthandler requesthook;
    tclientremote::needdatahandler needdatahook;
    tnotifyevent closedhook;
    uint64_t listening = 0;
    uint16_t port = 0;
    uint16_t portinuse = 0;
    bool portfailure = false;
    std::string categorytext, pagepath, nametext, ports;
    int64_t lastcheck = 0;
    int32_t peripcap = 0;
    int32_t connectionsinuse = 0;
    int32_t acceptedsincereset = 0;
    int64_t bytessent = 0, bytesreceived = 0;
    int64_t connectionsaccepted = 0;
    bool programsown = false;
    int32_t rate = 0;

private:
    void onrequest(tclientremote& connection, std::string& header, bool& pending, std::string& body);
    void onneeddata(tclientremote& connection, std::string& body, bool& more);
    void onclosed(tobjectex* sender);
    int firstidle() const;
    // An idle slot, after letting connections whose peers left see it and, when none is idle,
    // dropping the stalest header-less connection past the grace time.
    int makeroom();
    // Drops the address's oldest header-less connections past the grace time while it keeps
    // more than it may.
    void droppending(uint32_t peer, tclientremote* keep);
    int countfrom(uint32_t peer, bool headerless, const tclientremote* besides) const;

    std::array<tclientremote*, maxslots> connections_{};
    int connectioncount_ = 0;
    int timer_ = 0;
    uint32_t acceptedpeer_ = 0; // the address the last accept gave, 0 when unknown
    bool acceptpaused_ = false;
    int pumpindex_ = -1;
    bool accepting_ = false;
    int singlerounds_ = 0; // accept notices still to take one connection each
    // Header-less connections by address, kept as they change rather than counted at each accept.
    std::unordered_map<uint32_t, int> waiting_;
};

} // namespace tolvex
