// The one owner of every socket of the program. Clients, servers and UDP channels hold
// 8-byte handles (slot index low, unique id high) and register pump callbacks that run on
// the network timer; socket notices arrive as message 1025 and are handed to onsocketevent.
#pragma once

#include "core/containers/tnotifylist.h"
#include "core/native/msgwindows.h"
#include "core/services/rootobject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

class tlookupmanagement;

// Traffic figures for the information page, fixed-point counts.
struct tnettraffic {
    int64_t inboundrequests = 0;
    int64_t outboundrequests = 0;
    int64_t inboundbytes = 0;
    int64_t outboundbytes = 0;
    int64_t lookupscompleted = 0;
};
extern tnettraffic nettraffic;

// The window that receives socket notices as message 1025 (the program controller's hidden
// window); while none is set, notices go straight to the connection manager.
void setsocketwindow(hwnd window);
hwnd socketwindow();

class tnetwork : public trootobject {
public:
    enum : uint8_t { kindnone = 0, kindclient = 1, kindserverthread = 2, kindserver = 3, kindudp = 4 };
    enum : uint8_t { reasonnone = 0, reasonlookup = 1, reasonconnect = 2, reasontimeout = 3, reasoninvalid = 4 };
    enum : uint8_t { statefree = 0, stateopening = 1, stateconnected = 2, stateclosing = 3 };
    static constexpr int32_t defaultrate = 196608;
    static constexpr int32_t maxrate = 20480000;

    tnetwork();
    ~tnetwork() override;
    void create() override;

    // Opening; each answers the handle, 0 when no slot or socket could be had.
    void connect(const std::string& url, const std::string& proxy, uint64_t& handle, std::string& host,
                 std::string& target);
    void listen(int port, int backlog, uint64_t& handle, const std::string& description, tnotifyevent onaccept);
    void openudp(int port, const std::string& description, uint64_t& handle);
    // The peer's address is asked of the socket unless the accept gave it.
    void adopt(uint64_t listening, int port, uint64_t& handle, int socket, uint32_t peer = 0);
    void close(uint64_t handle);
    void closeall();

    // Transfers, paced by the slot's rate.
    int send(uint64_t handle, std::string& queue);
    // The first queue, then the second, in one send; what left is taken off the front of each.
    int send(uint64_t handle, std::string& queue, std::string& then);
    // The same with the second read from thenat on, which moves past what left: the second
    // keeps its size, so that its buffer serves again without being grown afresh.
    int send(uint64_t handle, std::string& queue, const std::string& then, size_t& thenat);
    // At most the given number of bytes: a reader takes no more than it can use.
    int receive(uint64_t handle, std::string& text, int most = INT32_MAX);
    int receivefrom(uint64_t handle, uint32_t& sender, std::string& text);
    int receivefrom(uint64_t handle, uint32_t& sender, uint16_t& senderport, std::string& text);
    // To the slot's own port unless a port is given.
    int sendto(uint64_t handle, uint32_t address, const std::string& text, int port = 0);
    void countin(uint64_t handle, int64_t amount);
    void countout(uint64_t handle, int64_t amount);

    bool isvalid(uint64_t handle) const;
    uint8_t state(uint64_t handle) const;
    uint8_t kind(uint64_t handle) const;
    bool isclosing(uint64_t handle) const { return state(handle) == stateclosing; }
    uint8_t reason(uint64_t handle) const;
    int resultcode(uint64_t handle) const;
    int socket(uint64_t handle) const;
    int port(uint64_t handle) const;
    uint32_t peeraddress(uint64_t handle) const;
    uint32_t clientaddress(uint64_t handle) const;
    std::string resource(uint64_t handle) const;
    std::string description(uint64_t handle) const;
    int64_t bytessent(uint64_t handle) const;
    int64_t bytesreceived(uint64_t handle) const;
    int chunksize(uint64_t handle) const;
    int rate(uint64_t handle) const;
    int budget(uint64_t handle) const;
    std::string idletext(uint64_t handle) const;
    bool cansend(uint64_t handle, const std::string& queue, bool force) const;
    bool isreadable(uint64_t handle) const;
    bool hassocket(uint64_t handle) const;
    bool hassocket2(uint64_t handle) const { return hassocket(handle); }
    uint64_t handleat(int index) const;
    uint32_t clientaddressat(int index) const;

    void setrate(uint64_t handle, int32_t rate);
    void setidlelimit(uint64_t handle, int64_t ms);
    void setlastactive(uint64_t handle, int64_t time);
    void sethold(uint64_t handle, bool hold);
    void setresource(uint64_t handle, const std::string& text);
    void setdescription(uint64_t handle, const std::string& text);
    void setclientaddress(uint64_t handle, uint32_t address);
    void setonread(uint64_t handle, tnotifyevent event);
    void setonwrite(uint64_t handle, tnotifyevent event);
    // The owner's write handler runs at the next turn of the loop, as if the socket had just
    // become writable: a reply started from outside a notice (its edge long consumed) goes out
    // without waiting for the next pump round.
    void notifywritable(uint64_t handle);
    void shortenonforbidden(uint64_t handle, const std::string& reply);
    // The peer sends nothing more: its close need not wait for input.
    void setinputended(uint64_t handle);
    void setidletimeout(int64_t ms); // fixed-point ms, at least 8,000 ms
    int64_t idletimeout() const { return idlelimit_; }
    void setslots(int count);
    int slots() const { return int(slots_.size()); }
    void setuseragent(const std::string& text);
    const std::string& agenttext() const { return agent_; }

    int addpump(tnotifyevent event) { return pumps_.add(event); }
    void removepump(int& index) { pumps_.remove(index); }

    lresult onsocketevent(hwnd window, uint32_t message, wparam socket, lparam eventword);
    std::string statustable(bool title, std::string separator, std::string lineend) const;

    // The timers' work: every pump, then the interval (20 ms while traffic is recent);
    // the 1 s tick refills the budgets and times slots out.
    void pump(tobjectex* sender = nullptr);
    void tick(tobjectex* sender = nullptr);
    int64_t pumpinterval() const;

    // The lookup service connections ask (the process's one unless set).
    void setlookups(tlookupmanagement* lookups) { lookups_ = lookups; }

    int64_t totalsent = 0;     // fixed-point bytes
    int64_t totalreceived = 0; // fixed-point bytes

private:
    struct slot {
        uint8_t kind = 0, reason = 0, state = 0;
        int64_t lastactivity = 0;
        int64_t ownidle = 0;
        int32_t chunk = 0, rate = 0, budget = 0;
        uint32_t peer = 0, client = 0;
        int socket = -1;
        int64_t sent = 0, received = 0;
        uint64_t lookup = 0, parent = 0, handle = 0;
        tnotifyevent onaccept, onread, onwrite;
        uint16_t port = 0;
        std::string proxy, resource, description, url;
        bool hold = false, notimeout = false, drained = false, reserved = false;
        bool peerended = false; // an accepted peer sends no more but may still read the reply
    };

    slot* find(uint64_t handle);
    const slot* find(uint64_t handle) const;
    // A slot's field by handle, or the invalid value.
    template <class T, class U> T field(uint64_t handle, T slot::*member, U invalid) const {
        const slot* s = find(handle);
        return s != nullptr ? s->*member : T(invalid);
    }
    int reserveslot();
    uint64_t nexthandle(int index);
    void mapsocket(int socket, uint64_t handle);
    void setslotrate(slot& s, int32_t rate);
    void markclosing(slot& s);
    void stamp(slot& s);
    bool timedout(slot& s, int64_t now);
    void onlookupdone(uint64_t lookup, uint64_t data);
    // The socket connects to the address the lookup (or the literal) gave.
    void connectslot(slot& s, uint32_t address, uint16_t port);
    bool watch(int socket, uint32_t events);
    void release(int index);
    tlookupmanagement* lookups() const;

    std::vector<slot> slots_;
    std::vector<uint64_t> socketmap_;
    tnotifylist pumps_;
    tlookupmanagement* lookups_ = nullptr;
    std::string agent_;
    int64_t idlelimit_;
    int64_t activity_ = 0;
    int lastsocket_ = -1;
    int pumptimer_ = 0;
    int ticktimer_ = 0;
    uint32_t ids_ = 0;
};

} // namespace tolvex
