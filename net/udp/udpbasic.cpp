/*
 * Sends and receives short messages over one UDP socket, with queues between the socket and the
 * timers. onread takes one datagram and puts it in receivedacks or receiveddata; the owner's hook
 * is not called there but from deliver. On the pace timer, pace refills both budgets, work numbers
 * and sends queued messages, and deliver parses incoming packets and passes on the new ones. The
 * tick timer opens or closes the socket to match ports and reads once more. handle and port are
 * set together and are both 0 while the channel is closed.
 */
#include "net/udp/udpbasic.h"

#include "core/diag/swallowed.h"
#include "core/general/randomsource.h"
#include "core/native/systemhelpers.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "net/sockets/network.h"
#include "platform/net/sockets.h"
#include "platform/sys/drives.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr int64_t repeatwindow = 30000 * msfixed;
constexpr int64_t portcheckevery = 5000 * msfixed;
constexpr int queuecapacity = 1000;
// Reads a little more than a packet can hold, so that a longer datagram shows itself.
constexpr int readsize = 4096;

// Joins four bytes, lowest first: 01 02 00 00 gives 1 + 2 * 256 = 513. The text must reach at
// least to at + 3; deliver checks the packet length before calling. The uint8_t casts keep bytes
// from 0x80 up from being sign-extended.
uint32_t readle(const std::string& text, size_t at) {
    return uint32_t(uint8_t(text[at])) | uint32_t(uint8_t(text[at + 1])) << 8 | uint32_t(uint8_t(text[at + 2])) << 16 |
           uint32_t(uint8_t(text[at + 3])) << 24;
}

std::string writele(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

uint32_t tudpbasic::makenodenumber() {
    plat::sys::driveinfo drive;
    // A serial of 0 is passed over; deliver would treat packets with node id 0 as unparsed.
    if (plat::sys::getdrive('C', drive) && drive.serial != 0) return drive.serial;
    return uint32_t(randomint(lastnumber));
}

tudpbasic::tudpbasic() {
    nodenumber = makenodenumber();
    nodeid = writele(nodenumber);
    receivedacks.setcapacity(queuecapacity);
    sendqueue.setcapacity(queuecapacity);
    receiveddata.setcapacity(queuecapacity);
    recents_.resize(size_t(tablesize));
    lastcheck = tickms();
    if (tmt* timers = gettimers()) {
        timers->markidle(activity);
        ticktimer = timers->addtimer(true, notifyof<&tudpbasic::tick>(this), 200 * msfixed);
        pacetimer = timers->addtimer(true, notifyof<&tudpbasic::pace>(this), 200 * msfixed);
    }
}

tudpbasic::~tudpbasic() {
    try {
        // The timers go first, so neither can call tick or pace on an object that is being
        // destroyed.
        if (auto* timers = dynamic_cast<tmt*>(timersslot)) {
            if (ticktimer != 0) timers->removetimer(ticktimer);
            if (pacetimer != 0) timers->removetimer(pacetimer);
        }
        stoplistening();
    } catch (...) {
        swallowed();
    }
}

void tudpbasic::setports(const std::string& text) {
    if (text == ports) return;
    ports = text;
    stoplistening();
    // Puts the last check 99.99 seconds back, beyond the 5-second check interval, so the next tick
    // binds from the new list without waiting.
    lastcheck = tickms() - 99990 * msfixed;
}

bool tudpbasic::islistening() const {
    return handle != 0 && port != 0;
}

void tudpbasic::setrate(int32_t perseconds) {
    // Works in thousandths: 20 per second gives capacity 20000, a repeat table of 400 entries and
    // rate 20. The 64-bit product keeps a large argument from overflowing before the clamp.
    const int32_t wanted = int32_t(std::clamp<int64_t>(int64_t(perseconds) * 1000, 5000, 500000));
    if (wanted == capacity) return;
    capacity = wanted;
    tablesize = std::clamp(capacity / 50, 100, 5000);
    rate = std::clamp(capacity / 1000, 5, 500);
    recents_.resize(size_t(tablesize));
    // After a shrink the write position could lie past the end of the table.
    if (recentat_ >= tablesize) recentat_ = 0;
    resized = true;
}

void tudpbasic::setqueuecapacity(int n) {
    n = std::max(n, 100);
    receivedacks.setcapacity(n);
    sendqueue.setcapacity(n);
    receiveddata.setcapacity(n);
}

bool tudpbasic::send(uint32_t address, uint16_t to, const std::string& payload, int64_t callerdata) {
    try {
        if (address == 0 || to == 0 || cansend() <= 0) return false;
        // True means queued, not sent. The cut keeps 503 bytes plus the 9-byte header within the
        // 512 that sendpacket allows. The address passes through the queue as a signed number, and
        // work casts it back.
        return sendqueue.put(payload.substr(0, payloadlimit), callerdata, to, int32_t(address));
    } catch (...) {
        swallowed();
        return false;
    }
}

void tudpbasic::startlistening() {
    try {
        stoplistening();
        if (ports.empty()) return;
        const int free = firstfreeport(ports, 1);
        if (free <= 0) return;
        tnetwork* net = getnetwork();
        uint64_t opened = 0;
        net->openudp(free, description, opened);
        // On failure handle and port stay 0, so tick tries again at its next port check.
        if (opened == 0) return;
        handle = opened;
        port = uint16_t(free);
        net->setonread(handle, notifyof<&tudpbasic::onread>(this));
    } catch (...) {
        swallowed();
    }
}

void tudpbasic::stoplistening() {
    if (handle != 0)
        if (auto* net = dynamic_cast<tnetwork*>(networkslot)) net->close(handle);
    handle = 0;
    port = 0;
}

void tudpbasic::onread(tobjectex*) {
    try {
        tnetwork* net = getnetwork();
        if (!net->hassocket(handle)) return;
        char buffer[readsize];
        uint32_t address = 0;
        uint16_t from = 0;
        const int k = plat::net::recvfrom(net->socket(handle), buffer, readsize, address, from);
        if (k <= 0) return;
        const int64_t amount = int64_t(k) * msfixed;
        net->countin(handle, amount);
        packetsreceived += msfixed;
        bytesreceived += amount;
        bytestotal += amount;
        nettraffic.inboundbytes += amount;
        // Datagrams shorter than the header are counted as traffic but never queued.
        if (k < headerlength) return;
        if (k > datagramlimit) {
            droppedlong += msfixed;
            return;
        }
        const std::string packet(buffer, size_t(k));
        if (packet[0] == 's') {
            if (receivedacks.put(packet, 0, from, int32_t(address))) outboundpackets += msfixed;
            return;
        }
        // When the queue refuses the packet, this returns before the acknowledgement, so a message
        // that was not kept is not confirmed to its sender.
        if (!receiveddata.put(packet, 0, from, int32_t(address))) return;
        inboundpackets += msfixed;
        // Acknowledged at once, repeats too: the sender may not have seen the first one.
        if (packet[0] == 'r' && sendpacket("s" + packet.substr(1, 8), address, from)) inboundpackets += msfixed;
    } catch (...) {
        swallowed();
    }
}

bool tudpbasic::sendpacket(const std::string& packet, uint32_t address, uint16_t to) {
    if (packet.size() > size_t(datagramlimit) || packet.empty() || address == 0 || to == 0) return false;
    tnetwork* net = getnetwork();
    if (!net->hassocket(handle)) return false;
    const int k = plat::net::sendto(net->socket(handle), address, to, packet.data(), int(packet.size()));
    if (k != int(packet.size())) return false;
    const int64_t amount = int64_t(k) * msfixed;
    net->countout(handle, amount);
    packetssent += msfixed;
    bytessent += amount;
    bytestotal += amount;
    nettraffic.outboundbytes += amount;
    return true;
}

bool tudpbasic::work() {
    bool did = false;
    std::string text;
    int64_t data = 0;
    uint16_t to = 0;
    int32_t address = 0;
    // No message of ours waits for an acknowledgement; they were counted on arrival.
    while (receivedacks.take(text, data, to, address))
        did = true;
    // With the budget of 10 from pace, n starts at 5, so at most five messages leave per pass. n
    // is tested before take, so nothing is removed from the queue beyond that limit.
    for (int n = std::max(1, outboundbudget / 2); n > 0 && sendqueue.take(text, data, to, address); --n) {
        did = true;
        // Numbers run from 1 to 2147483647 and then start again at 1; 0 is skipped because deliver
        // treats a packet numbered 0 as unparsed.
        numbercounter = numbercounter >= lastnumber ? 1 : numbercounter + 1;
        // The message has already left the queue, so a failed send is counted and not retried.
        if (sendpacket("u" + writele(uint32_t(numbercounter)) + nodeid + text, uint32_t(address), to)) {
            outboundpackets += msfixed;
            messagessent += msfixed;
        } else {
            failedmessages += msfixed;
        }
        --outboundbudget;
    }
    return did;
}

// Number, node, address and port must all match an unexpired entry, so the same number from
// another sender is not taken for a repeat. Unused entries have expiry 0 and number 0, which
// deliver never looks up.
bool tudpbasic::isrepeat(int32_t number, uint32_t node, uint32_t address, uint16_t from, int64_t now) const {
    for (const recent& r : recents_)
        if (r.number == number && r.node == node && r.address == address && r.port == from && r.expiry > now)
            return true;
    return false;
}

bool tudpbasic::deliver() {
    bool did = false;
    std::string packet;
    int64_t data = 0;
    uint16_t from = 0;
    int32_t raw = 0;
    while (inboundbudget > 0 && receiveddata.take(packet, data, from, raw)) {
        did = true;
        const uint32_t address = uint32_t(raw);
        const char type = packet.empty() ? '\0' : packet[0];
        if (packet.size() >= size_t(headerlength) && type != '$') {
            const int32_t number = int32_t(readle(packet, 1));
            const uint32_t node = readle(packet, 5);
            if (address != 0 && from != 0 && number != 0 && node != 0 && (type == 'u' || type == 'r')) {
                const int64_t now = tickms();
                if (!isrepeat(number, node, address, from, now)) {
                    messagesreceived += msfixed;
                    if (receivehook) receivehook(this, address, false, type == 'r', packet.substr(headerlength), from);
                    if (!recents_.empty()) {
                        // The table is a ring: with 100 entries, the 101st new message overwrites
                        // the first, even if its 30 seconds are not over. A repeat does not extend
                        // the expiry.
                        recents_[size_t(recentat_)] = {number, node, address, from, now + repeatwindow};
                        recentat_ = (recentat_ + 1) % int(recents_.size());
                    }
                }
                // New messages and repeats alike use one unit, while unparsed datagrams leave the
                // budget as it is.
                --inboundbudget;
                continue;
            }
        }
        if (receivehook) receivehook(this, address, true, false, packet, from);
    }
    return did;
}

int64_t tudpbasic::paceinterval() const {
    // Rate 20 gives 10000 / 20 = 500 ms; rate 5 gives 2000, cut to 1000; rate 500 gives 20.
    const int64_t interval = std::clamp<int64_t>(10000 / std::max(1, rate), 10, 1000) * msfixed;
    tmt* timers = dynamic_cast<tmt*>(timersslot);
    return timers != nullptr ? timers->idleinterval(activity, interval) : interval;
}

void tudpbasic::pace(tobjectex*) {
    try {
        // The budgets are set, not added to, so what one pass leaves unused does not carry over.
        outboundbudget = 10;
        inboundbudget = 10;
        const bool worked = work();
        const bool delivered = deliver();
        tmt* timers = dynamic_cast<tmt*>(timersslot);
        if (timers == nullptr) return;
        if (worked || delivered) timers->markactive(activity);
        // Set again on each pass, so a rate changed by setrate reaches the timer without a
        // restart.
        if (pacetimer != 0) timers->setinterval(pacetimer, paceinterval());
    } catch (...) {
        swallowed();
    }
}

void tudpbasic::tick(tobjectex*) {
    try {
        if (programstate >= 2) return;
        const int64_t now = tickms();
        if (now - lastcheck >= portcheckevery) {
            lastcheck = now;
            tnetwork* net = getnetwork();
            if (!islistening() && !ports.empty())
                startlistening();
            else if (islistening() && ports.empty())
                stoplistening();
            if (islistening() && net->description(handle) != description) net->setdescription(handle, description);
        }
        if (resized) {
            resized = false;
            waiting = 0;
        }
        onread();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
