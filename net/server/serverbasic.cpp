/*
 * Runs a listening socket and a fixed array of connection objects, and passes their requests to
 * the owner's hooks. A timer tick opens or closes the listener to match the port list and lets
 * connections check their progress. A listener notice enters onlistenevent, which accepts a burst
 * of sockets; each goes through onaccept to acceptclient, which finds a slot, adopts the socket
 * and starts the connection. When no slot can be had, accepting pauses until slotfreed or the
 * network pump tries again. Slot 0 holds the settings that the other connections copy, so it must
 * exist before they are set.
 */
#include "net/server/serverbasic.h"

#include "core/general/textcodecs.h"
#include "core/native/lanaddress.h"
#include "core/native/systemhelpers.h"
#include "core/services/getters.h"
#include "core/services/catalogue.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "net/http/httpmessage.h"
#include "net/server/securityip.h"
#include "net/sockets/network.h"
#include "platform/net/sockets.h"

#include <algorithm>
#include <cstring>
#include <netinet/in.h>

namespace tolvex {

namespace {

// The tick runs each second, but the listener, rate and description are looked at only when 5 s
// have passed.
constexpr int64_t checkperiod = 5000 * msfixed;
constexpr int acceptburst = 64;

std::string portpart(uint16_t port) {
    return port == 80 ? std::string() : ":" + std::to_string(port);
}

} // namespace

// Virtual calls made during construction reach this class's own newclient and attachclient, so
// overrides in a derived class apply only to slots added later. A server that finds the table full
// still runs but is not listed.
tserverbasic::tserverbasic() {
    try {
        lastcheck = tickms();
        setslots(20);
        if (tmt* timers = gettimers())
            timer_ = timers->addtimer(true, notifyof<&tserverbasic::tick>(this), 1000 * msfixed);
        if (tnetwork* net = getnetwork()) pumpindex_ = net->addpump(notifyof<&tserverbasic::pumpwaiting>(this));
        for (tobjectex*& entry : servertable)
            if (entry == nullptr) {
                entry = this;
                break;
            }
    } catch (...) {
        swallowed();
    }
}

// The table entry, timer and pump go first, so that none of them can call into a server whose
// connections are already being deleted. Services whose slot is null are passed over.
tserverbasic::~tserverbasic() {
    try {
        for (tobjectex*& entry : servertable)
            if (entry == this) entry = nullptr;
        if (timer_ != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timer_);
        if (pumpindex_ >= 0)
            if (auto* net = dynamic_cast<tnetwork*>(networkslot)) net->removepump(pumpindex_);
        stoplistening();
        for (int i = connectioncount_ - 1; i >= 0; --i) {
            delete connections_[size_t(i)];
            connections_[size_t(i)] = nullptr;
        }
        connectioncount_ = 0;
    } catch (...) {
        swallowed();
    }
}

tclientremote* tserverbasic::newclient(int index) {
    return new tclientremote(this, index);
}

void tserverbasic::attachclient(tclientremote* connection) {
    if (connection == nullptr) return;
    connection->server = this;
    connection->externalsent = &bytessent;
    connection->externalreceived = &bytesreceived;
    // A new connection takes the shared settings from slot 0. Slot 0 itself finds nothing to copy
    // when it is attached, since it is already stored in the array by then, and keeps its own
    // defaults.
    if (tclientremote* first = connections_[0]; first != nullptr && first != connection) {
        connection->logging = first->logging;
        connection->maxbody = first->maxbody;
        connection->forceclosure403 = first->forceclosure403;
    }
    connection->onrequest = [this](tclientremote& c, std::string& header, bool& pending, std::string& body) {
        onrequest(c, header, pending, body);
    };
    connection->onneeddata = [this](tclientremote& c, std::string& body, bool& more) { onneeddata(c, body, more); };
    connection->closednotice = notifyof<&tserverbasic::onclosed>(this);
    connection->rate = std::max(0, rate);
}

void tserverbasic::applyclientsettings() {
    tclientremote* first = connections_[0];
    if (first == nullptr) return;
    for (int i = 1; i < connectioncount_; ++i)
        if (tclientremote* c = connections_[size_t(i)]) {
            c->logging = first->logging;
            c->maxbody = first->maxbody;
            c->forceclosure403 = first->forceclosure403;
        }
}

void tserverbasic::onrequest(tclientremote& connection, std::string& header, bool& pending, std::string& body) {
    // Set before the hook runs, so the hook can still change it through the connection.
    connection.addcontentlength = true;
    if (requesthook) {
        requesthook(connection, header, pending, body);
        return;
    }
    // No owner to answer: the empty reply becomes the 403 page.
    header.clear();
    body.clear();
    pending = false;
}

void tserverbasic::onneeddata(tclientremote& connection, std::string& body, bool& more) {
    if (needdatahook) needdatahook(connection, body, more);
}

void tserverbasic::onclosed(tobjectex*) {
    // The hook has its own try block, so the count below goes down even when the hook throws.
    try {
        closedhook(this);
    } catch (...) {
        swallowed();
    }
    connectionsinuse = std::max(0, connectionsinuse - 1);
}

void tserverbasic::setports(const std::string& text) {
    if (text == ports) return;
    ports = text;
    stoplistening();
    // The next tick looks again.
    lastcheck = tickms() - 9999 * msfixed;
}

void tserverbasic::url(std::string& text) const {
    text.clear();
    if (!islistening() || pagepath.empty()) return;
    text = "http://" + iptotext(lanaddress) + portpart(port) + "/" +
           (pagepath.front() == '/' ? pagepath.substr(1) : pagepath);
}

void tserverbasic::localurl(std::string& text) const {
    text = "http://localhost" + portpart(port) + "/";
}

void tserverbasic::name(std::string& text) const {
    text = programsown || nametext.empty() ? apptitle : nametext;
}

void tserverbasic::version(std::string& text) const {
    text = programversion(activeswitch);
}

void tserverbasic::category(std::string& text) const {
    text = categorytext.empty() ? std::string("Accessories") : categorytext;
}

void tserverbasic::setslots(int count) {
    try {
        // At least one slot stays, because slot 0 carries the shared settings.
        count = std::clamp(count, 1, maxslots);
        while (connectioncount_ > count) {
            // The count drops before the connection is deleted, so loops over the slots no longer
            // reach it. A busy connection is cut too, and is taken off the number in use here.
            const size_t i = size_t(--connectioncount_);
            if (connections_[i] != nullptr && !connections_[i]->isidle())
                connectionsinuse = std::max(0, connectionsinuse - 1);
            delete connections_[i];
            connections_[i] = nullptr;
        }
        while (connectioncount_ < count) {
            tclientremote* c = newclient(connectioncount_);
            if (c == nullptr) break;
            // Stored before attachclient, which compares the connection with slot 0; the count
            // rises last, once the slot is ready.
            connections_[size_t(connectioncount_)] = c;
            attachclient(c);
            ++connectioncount_;
        }
    } catch (...) {
        swallowed();
    }
}

void tserverbasic::setlogging(bool on) {
    if (connections_[0] != nullptr) connections_[0]->logging = on;
    applyclientsettings();
}

bool tserverbasic::logging() const {
    return connections_[0] != nullptr && connections_[0]->logging;
}

void tserverbasic::setmaxbody(int32_t bytes) {
    // Goes through the setter of slot 0 and then copies the resulting field, so the other slots
    // get the value that the setter left.
    if (connections_[0] != nullptr) connections_[0]->setmaxbody(bytes);
    applyclientsettings();
}

void tserverbasic::setforceclosure403(bool on) {
    if (connections_[0] != nullptr) connections_[0]->forceclosure403 = on;
    applyclientsettings();
}

int32_t tserverbasic::connectioncount(bool reset) {
    // Connections that outlive a reset still count: with 3 accepted since the reset and 5 in use
    // the answer is 5, with 9 accepted it is 9.
    const int32_t count = std::max(acceptedsincereset, connectionsinuse);
    if (reset) acceptedsincereset = 0;
    return count;
}

tclientremote* tserverbasic::clientat(int index) const {
    return index >= 0 && index < connectioncount_ ? connections_[size_t(index)] : nullptr;
}

bool tserverbasic::admitaddress(uint32_t address, const std::string& header, int32_t& refusals, int64_t bytes) {
    refusals = 0;
    try {
        return address != 0 && admitclient(tmisc::proxysourceip(header, address), refusals, bytes);
    } catch (...) {
        swallowed();
        return false;
    }
}

// The cap is checked before the per-address limits, so a client refused by the cap has no hit
// counted. Without the limits service the client is refused, as it is after an exception.
bool tserverbasic::admitclient(uint32_t client, int32_t& refusals, int64_t bytes) {
    refusals = 0;
    try {
        if (client == 0) return false;
        if (peripcap > 0) {
            int n = 0;
            for (int i = 0; i < connectioncount_; ++i)
                if (const tclientremote* c = connections_[size_t(i)];
                    c != nullptr && !c->isidle() && c->clientaddress == client)
                    ++n;
            // Equal to the cap is still admitted: with a cap of 4, four busy connections of the
            // client pass and five do not. Connections are compared by clientaddress here, while
            // the check at accept time goes by peer address.
            if (n > peripcap) return false;
        }
        tsecurityip* limits = getipsecurity();
        return limits != nullptr && limits->check(client, tsecurityip::nostatus, refusals, logging(), true, bytes);
    } catch (...) {
        swallowed();
        return false;
    }
}

void tserverbasic::tick(tobjectex*) {
    try {
        if (programstate >= 2) return;
        const int64_t now = tickms();
        // Comes before the period check, so connections are looked at on each tick and not just
        // every 5 s.
        for (int i = 0; i < connectioncount_; ++i)
            if (tclientremote* c = connections_[size_t(i)]) c->checkprogress(now);
        if (now - lastcheck < checkperiod) return;
        // The ports field is public and can change without setports, so both directions are
        // handled. A failed start leaves the server not listening and is tried again at the next
        // check.
        if (!islistening() && !ports.empty())
            startlistening();
        else if (islistening() && ports.empty())
            stoplistening();
        tnetwork* net = getnetwork();
        if (islistening() && net != nullptr) net->setrate(listening, std::max(0, rate));
        for (int i = 0; i < connectioncount_; ++i)
            if (tclientremote* c = connections_[size_t(i)]) c->rate = std::max(0, rate);
        lastcheck = now;
        if (islistening() && net != nullptr && net->description(listening) != nametext)
            net->setdescription(listening, nametext);
    } catch (...) {
        swallowed();
    }
}

void tserverbasic::startlistening() {
    try {
        if (listening != 0) stoplistening();
        if (ports.empty()) return;
        int last = 0;
        const int found = probeports(ports, 0, last);
        uint64_t handle = 0;
        tnetwork* net = getnetwork();
        if (found >= 0 && net != nullptr)
            net->listen(found, 5, handle, nametext, notifyof<&tserverbasic::onlistenevent>(this));
        if (handle != 0) {
            listening = handle;
            port = uint16_t(found);
            portfailure = false;
            portinuse = 0;
        } else {
            // Set after stoplistening, which clears both fields. The last port probed is kept for
            // display and clamped so that it fits 16 bits.
            portfailure = true;
            portinuse = uint16_t(std::clamp(last, 0, 65535));
        }
    } catch (...) {
        swallowed();
    }
}

// Closes only the listener; connections already accepted carry on. The port is zeroed before the
// close, so islistening is already false for whatever the close may call back.
void tserverbasic::stoplistening() {
    portfailure = false;
    portinuse = 0;
    port = 0;
    if (listening != 0)
        if (auto* net = dynamic_cast<tnetwork*>(networkslot)) net->close(listening);
    listening = 0;
}

void tserverbasic::onlistenevent(tobjectex*) {
    // Accepting can drop or pump connections, and a slot freed on the way may lead back here
    // through slotfreed. The flag turns such a nested call into nothing, and as exceptions are
    // caught it is cleared on each way out.
    if (accepting_) return;
    accepting_ = true;
    try {
        acceptpaused_ = false;
        tnetwork* net = getnetwork();
        const int socket = net != nullptr ? net->socket(listening) : -1;
        // Every connection waiting now, not one a notice: under load one a round of the event
        // loop would hold the whole server to the loop's pace. Under light load the accept
        // after the first mostly finds nobody, so after a burst that took only one the next
        // few notices take one each: the listener reports again while more wait.
        const int burst = singlerounds_ > 0 ? 1 : acceptburst;
        int accepts = 0;
        bool emptied = false;
        for (int i = 0; socket >= 0 && i < burst; ++i) {
            // With every slot busy the newcomer waits in the listener's queue, not refused; a
            // silent connection gives way only to one that is really there.
            if (firstidle() < 0 && (!plat::net::haswaiting(socket) || makeroom() < 0)) {
                acceptpaused_ = true;
                break;
            }
            uint8_t address[16] = {};
            uint32_t length = sizeof address;
            const int accepted = acceptsocket(socket, address, &length);
            if (accepted < 0) {
                emptied = true;
                break;
            }
            ++accepts;
            sockaddr_in peer{};
            if (length == sizeof peer) std::memcpy(&peer, address, sizeof peer);
            // Stays 0 unless the address has the size and family of IPv4. The memcpy avoids
            // reading the byte array through a pointer of another type.
            acceptedpeer_ = peer.sin_family == AF_INET ? peer.sin_addr.s_addr : 0;
            bool taken = false;
            onaccept(accepted, taken);
            acceptedpeer_ = 0;
            // Handling a connection can stop the listener, after which the socket number held in
            // this loop must not be used.
            if (!islistening()) break;
        }
        // A burst that took one connection and then found nobody sets 3. The next three notices
        // accept once each and count down to 0, and the fourth may take up to 64 again.
        if (singlerounds_ > 0)
            --singlerounds_;
        else if (emptied && accepts == 1)
            singlerounds_ = 3;
    } catch (...) {
        swallowed();
    }
    accepting_ = false;
}

void tserverbasic::slotfreed() {
    if (acceptpaused_ && islistening()) onlistenevent();
}

void tserverbasic::pumpwaiting(tobjectex*) {
    // Waiting connections may now find a header-less one past its grace to replace.
    if (acceptpaused_ && programstate < 2) slotfreed();
}

void tserverbasic::onaccept(int socket, bool& taken) {
    taken = acceptclient(socket) != -1;
    // acceptclient takes the socket by reference and sets it to -1 when it has closed it already,
    // which keeps it from being freed twice.
    if (!taken && socket >= 0) freesocket(socket);
}

int tserverbasic::firstidle() const {
    for (int i = 0; i < connectioncount_; ++i)
        if (connections_[size_t(i)] != nullptr && connections_[size_t(i)]->isidle()) return i;
    return -1;
}

void tserverbasic::countwaiting(uint32_t peer, int change) {
    waiting_[peer] += change;
    // Addresses at 0 stay for their next connection; only slots can be waiting, so the
    // table is swept of them when it holds many more addresses than there are slots.
    if (waiting_.size() > size_t(2 * maxslots))
        std::erase_if(waiting_, [](const auto& entry) { return entry.second <= 0; });
}

int tserverbasic::countfrom(uint32_t peer, bool headerless, const tclientremote* besides) const {
    // Header-less connections are read from the running table without a scan. The table includes
    // the connection to leave out if it is waiting itself, hence the one taken off.
    if (headerless) {
        const auto found = waiting_.find(peer);
        const int n = found == waiting_.end() ? 0 : found->second;
        return besides != nullptr && besides->waitsforheader() && besides->peeraddress() == peer ? n - 1 : n;
    }
    int n = 0;
    for (int i = 0; i < connectioncount_; ++i)
        if (const tclientremote* c = connections_[size_t(i)];
            c != nullptr && c != besides && !c->isidle() && c->peeraddress() == peer &&
            (!headerless || c->waitsforheader()))
            ++n;
    return n;
}

// Tries the mildest step first: an idle slot, then slots whose peer has left, then dropping the
// header-less connection with the lowest startorder, provided it is at least 500 ms old. Gives -1
// when none of these frees a slot.
int tserverbasic::makeroom() {
    int index = firstidle();
    if (index >= 0) return index;
    tnetwork* net = getnetwork();
    if (net == nullptr) return -1;
    // Clients that left since the last network pump still hold their slots.
    for (int i = 0; i < connectioncount_; ++i)
        if (tclientremote* c = connections_[size_t(i)]; c != nullptr && net->isclosing(c->handle)) c->pump();
    index = firstidle();
    if (index >= 0) return index;
    // A peer that holds a slot without sending its request gives way to one that waits.
    const int64_t now = tickms();
    tclientremote* stalest = nullptr;
    for (int i = 0; i < connectioncount_; ++i)
        if (tclientremote* c = connections_[size_t(i)];
            c != nullptr && c->waitsforheader() && now - c->starttime >= pendinggrace &&
            (stalest == nullptr || c->startorder < stalest->startorder))
            stalest = c;
    if (stalest != nullptr) stalest->drop(903);
    // Searched again, as the drop counts only if it really left a slot idle.
    return firstidle();
}

void tserverbasic::droppending(uint32_t peer, tclientremote* keep) {
    const int64_t now = tickms();
    // The newcomer is left out of the count: with 10 others waiting for a header the excess is 2,
    // so up to two are dropped. Those younger than 500 ms are spared, even if the address then
    // keeps more than 8. Lowering the excess on each round ends the loop whatever drop does.
    for (int excess = countfrom(peer, true, keep) - pendingheaders; excess > 0; --excess) {
        tclientremote* oldest = nullptr;
        for (int i = 0; i < connectioncount_; ++i)
            if (tclientremote* c = connections_[size_t(i)];
                c != nullptr && c != keep && c->waitsforheader() && c->peeraddress() == peer &&
                now - c->starttime >= pendinggrace && (oldest == nullptr || c->startorder < oldest->startorder))
                oldest = c;
        if (oldest == nullptr) return;
        oldest->drop(903);
    }
}

// Returns the slot that took the socket, or -1 when the caller still has to deal with it. Counters
// rise only after the connection has started, so a failed start has nothing to undo there.
int tserverbasic::acceptclient(int& socket) {
    try {
        tnetwork* net = getnetwork();
        if (net == nullptr) return -1;
        const int index = makeroom();
        if (index < 0) return -1;
        // The slot reads the peer address once; a connection without one is refused.
        uint64_t handle = 0;
        net->adopt(listening, port, handle, socket, acceptedpeer_);
        tclientremote* c = connections_[size_t(index)];
        if (handle != 0 && net->peeraddress(handle) != 0 && c->start(handle)) {
            ++connectionsinuse;
            ++acceptedsincereset;
            connectionsaccepted += msfixed;
            const uint32_t peer = c->peeraddress();
            // The cap binds from the accept; a local peer may forward for others, whom its
            // request names, so it is counted once the request has come.
            if (peripcap > 0 && !plat::net::isloopback(peer) && countfrom(peer, false, c) >= peripcap) {
                c->refuse(403);
            } else {
                droppending(peer, c);
                // The request has often arrived with the connection: read it now rather than
                // after another round of the event loop.
                c->pump();
            }
            // A refused connection also returns its slot, because it still owns the socket for
            // sending the 403; with -1, onaccept would free the socket under it.
            return index;
        }
        if (handle != 0) {
            // Closing the handle closed the socket too.
            net->close(handle);
            socket = -1;
        }
    } catch (...) {
        swallowed();
    }
    return -1;
}

} // namespace tolvex
