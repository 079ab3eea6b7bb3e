// The datagram channel between instances on the local network. One object binds the first
// free UDP port of its port list, sends queued messages paced by a messages-per-second
// rate, drops repeated messages, acknowledges those that ask for it and hands every message
// to its owner's receive hook. Packets: a type byte ("u" message, "r" message asking for
// an acknowledgement, "s" acknowledgement, "$" another sender's message), the message
// number (4 bytes little-endian), the sender's node id (4 bytes), then at most 503 bytes of
// payload; other datagrams are delivered whole as unparsed. User-interface thread only.
#pragma once

#include "core/containers/tqueuestring.h"
#include "core/services/rootobject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tolvex {

class tudpbasic : public trootobject {
public:
    static constexpr int datagramlimit = 512;
    static constexpr int headerlength = 9;
    static constexpr int payloadlimit = 503;
    static constexpr int32_t lastnumber = 2147483647;

    using receivefn = std::function<void(tudpbasic* sender, uint32_t address, bool unparsed, bool acknowledge,
                                         const std::string& payload, uint16_t port)>;

    tudpbasic();
    ~tudpbasic() override;

    // A comma-separated port list; "0" or empty keeps the channel closed. A change closes
    // the channel and binds again on the next tick.
    void setports(const std::string& text);
    bool islistening() const;
    // Messages per second, 5..500.
    void setrate(int32_t perseconds);
    void setqueuecapacity(int n);
    // Queues a "u" message (the payload cut to 503 bytes); false without an address, a port
    // or room in the send queue.
    bool send(uint32_t address, uint16_t port, const std::string& payload, int64_t callerdata = 0);
    int cansend() const { return sendqueue.capacity() - sendqueue.count(); }
    int sendqueued() const { return sendqueue.count(); }
    int inqueued() const { return receiveddata.count(); }

    void startlistening();
    void stoplistening();
    // One datagram from the socket (on its read notice and once per tick).
    void onread(tobjectex* sender = nullptr);
    void pace(tobjectex* sender = nullptr);
    void tick(tobjectex* sender = nullptr);
    // The pace timer's interval for the rate and the quiet time (fixed-point ms).
    int64_t paceinterval() const;

    tqueuestring receivedacks;
    tqueuestring sendqueue;
    int32_t waiting = 0, peakwaiting = 0;
    int32_t outboundbudget = 0;
    tqueuestring receiveddata;
    int32_t inboundbudget = 0;
    uint64_t handle = 0;
    int64_t activity = 0;  // fixed-point ms of the last pace tick that did something
    int64_t lastcheck = 0; // fixed-point ms of the last port check
    uint32_t nodenumber = 0;
    std::string nodeid; // the node number's 4 bytes in memory order
    int32_t capacity = 5000;
    int32_t numbercounter = 0;
    int32_t rate = 5;
    int32_t tablesize = 100;
    int ticktimer = 0, pacetimer = 0;
    uint16_t port = 0;
    std::string description;
    std::string ports;
    receivefn receivehook;
    bool resized = false;
    // Fixed-point counters.
    int64_t messagesreceived = 0, messagessent = 0, failedmessages = 0;
    int64_t packetsreceived = 0, packetssent = 0, bytesreceived = 0, bytessent = 0, bytestotal = 0;
    int64_t outboundpackets = 0, inboundpackets = 0;
    // Datagrams longer than a packet can be, dropped unread.
    int64_t droppedlong = 0;

    // The node id of this computer: drive C:'s serial, else a random number.
    static uint32_t makenodenumber();

private:
    struct recent {
        int32_t number = 0;
        uint32_t node = 0, address = 0;
        uint16_t port = 0;
        int64_t expiry = 0;
    };
    bool work();
    bool deliver();
    bool sendpacket(const std::string& packet, uint32_t address, uint16_t port);
    bool isrepeat(int32_t number, uint32_t node, uint32_t address, uint16_t port, int64_t now) const;

    std::vector<recent> recents_;
    int recentat_ = 0;
};

} // namespace tolvex
