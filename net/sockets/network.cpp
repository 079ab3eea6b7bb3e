/*
 * Runs TCP and UDP sockets as entries of a slot table, each reached through a 64-bit handle that
 * goes stale when its slot is released. connect, listen, openudp and adopt fill a slot; socket
 * notices then reach onsocketevent, which finds the handle through the descriptor map, moves the
 * state and calls the owner's events. send and receive spend a byte budget per slot, which the
 * tick refills while it also marks timed-out slots as closing. A closing slot keeps its socket
 * until close releases it.
 */
#include "net/sockets/network.h"

#include "core/diag/swallowed.h"
#include "core/general/numbertexts.h"
#include "core/general/parseurl.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/native/systemhelpers.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "net/http/httpmessage.h"
#include "net/lookups/lookups.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tolvex {

tnettraffic nettraffic;

namespace {

// Shared by the whole process. While it is 0, or names a window the message list does not know,
// notices go straight to onsocketevent.
hwnd noticewindow = 0;

// Times are milliseconds scaled by msfixed, as tickms gives them, so this is 10 seconds and the
// opening limit below is 25.
constexpr int64_t quietafter = 10000 * msfixed;
constexpr int64_t openinglimit = 25000 * msfixed;
// Bounds both the receive buffer of receivefrom and the payload of one sendto.
constexpr int datagrammax = 4096;

// A dotted IPv4 address or "localhost"; 0 for a name that needs a lookup.
uint32_t literaladdress(const std::string& host) {
    if (sametext(host, "localhost")) return texttoip("127.0.0.1");
    return isdottedname(host) ? texttoip(host) : 0;
}

int indexof(uint64_t handle) {
    // The low half of a handle is the slot index; the cast drops the sequence number in the high
    // half.
    return int(uint32_t(handle));
}

} // namespace

void setsocketwindow(hwnd window) {
    noticewindow = window;
}

hwnd socketwindow() {
    return noticewindow;
}

tnetwork::tnetwork() : idlelimit_(60000 * msfixed) {
    // Backdated by the quiet span, so pumpinterval starts with its slow 200 ms step until real
    // traffic stamps a newer time.
    activity_ = tickms() - quietafter;
    plat::net::raisedescriptorlimit();
    slots_.resize(1024);
    for (slot& s : slots_)
        s.lastactivity = tickms();
    std::string agent = useragent;
    setuseragent(agent);
}

void tnetwork::create() {
    // Without a timer service neither timer is started here: the tick refills budgets and applies
    // time limits, the pump calls the registered listeners.
    if (tmt* timers = gettimers()) {
        ticktimer_ = timers->addtimer(true, notifyof<&tnetwork::tick>(this), 1000 * msfixed);
        pumptimer_ = timers->addtimer(true, notifyof<&tnetwork::pump>(this), 200 * msfixed);
    }
}

tnetwork::~tnetwork() {
    try {
        // Both timers hold callbacks bound to this object, so they are removed before its slots
        // are closed and its memory goes.
        if (auto* timers = dynamic_cast<tmt*>(timersslot)) {
            if (ticktimer_ != 0) timers->removetimer(ticktimer_);
            if (pumptimer_ != 0) timers->removetimer(pumptimer_);
        }
        closeall();
    } catch (...) {
        swallowed();
    }
}

tlookupmanagement* tnetwork::lookups() const {
    // A lookup service set on this object wins over the shared one.
    return lookups_ != nullptr ? lookups_ : getlookups();
}

tnetwork::slot* tnetwork::find(uint64_t handle) {
    const int index = indexof(handle);
    // A low half with its top bit set turns into a negative index, so both ends of the range are
    // checked before the slot is read.
    if (handle == 0 || index < 0 || index >= int(slots_.size())) return nullptr;
    slot& s = slots_[size_t(index)];
    // The whole handle must match, not just the index. If slot 5 was released and reused, the old
    // handle 0x0000000200000005 no longer equals the stored one and gives null.
    return s.handle == handle && s.state != statefree ? &s : nullptr;
}

const tnetwork::slot* tnetwork::find(uint64_t handle) const {
    return const_cast<tnetwork*>(this)->find(handle);
}

// The reserved flag covers the time between choosing a slot and giving it a state other than
// statefree. A caller must clear it on each way out, or the slot is lost for later calls. Returns
// -1 when the table is full.
int tnetwork::reserveslot() {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i].reserved && slots_[i].state == statefree) {
            slots_[i].reserved = true;
            return int(i);
        }
    return -1;
}

uint64_t tnetwork::nexthandle(int index) {
    // Skips 0 when the counter wraps, so a handle is never 0, the value that stands for no
    // connection. Sequence 2 in slot 5 gives 0x0000000200000005.
    if (++ids_ == 0) ++ids_;
    return (uint64_t(ids_) << 32) | uint32_t(index);
}

// Growing 64 entries past the descriptor spares a resize for each new socket. The new entries are
// 0, which find rejects, so a notice for an unmapped descriptor is dropped.
void tnetwork::mapsocket(int socket, uint64_t handle) {
    if (socket < 0) return;
    // The map reaches the highest descriptor in use, whatever the slot count.
    if (size_t(socket) >= socketmap_.size()) socketmap_.resize(size_t(socket) + 64, 0);
    socketmap_[size_t(socket)] = handle;
    lastsocket_ = socket;
}

bool tnetwork::watch(int socket, uint32_t events) {
    return plat::net::asyncselect(socket, events, [this](int s, uint32_t word) {
        // Read when the notice arrives, not when the watch begins, so a later setsocketwindow also
        // changes the route of sockets already watched.
        const hwnd window = noticewindow;
        tmsglist* table = window != 0 ? getmsglist() : nullptr;
        // The window is used only while the message list still knows it; the direct call below
        // keeps notices flowing after it has gone.
        if (table != nullptr && table->indexof(window) >= 0)
            table->dispatch(window, wm::socket, wparam(s), lparam(word));
        else
            onsocketevent(0, wm::socket, wparam(s), lparam(word));
    });
}

void tnetwork::setslotrate(slot& s, int32_t rate) {
    // A negative rate is clamped to 0 and so becomes the default rate, as 0 itself does.
    rate = std::clamp(rate, 0, maxrate);
    if (rate == 0) rate = defaultrate;
    if (rate == s.rate) return;
    s.rate = rate;
    // One send moves at most a fifth of the rate: 50000 gives a chunk of 10000. A rate below 5
    // would give 0, so the chunk is held at 1 or more.
    s.chunk = std::max(1, rate / 5);
    s.budget = rate;
}

// Sets the slot's idle time and the network-wide activity time together; the second one keeps the
// pump at its fast step.
void tnetwork::stamp(slot& s) {
    s.lastactivity = tickms();
    activity_ = s.lastactivity;
}

// Only an opening or connected slot changes, so a repeated call does nothing and a free slot stays
// free. The handle, socket and reason remain, which lets the owner read the rest and see why it
// ended before calling close.
void tnetwork::markclosing(slot& s) {
    if (s.state == stateopening || s.state == stateconnected) s.state = stateclosing;
}

// Without a free slot or a watched socket the handle stays 0. Failures after the slot is filled
// still give a handle, whose state is closing and whose reason tells what failed.
void tnetwork::connect(const std::string& url, const std::string& proxy, uint64_t& handle, std::string& host,
                       std::string& target) {
    handle = 0;
    host.clear();
    target.clear();
    const int index = reserveslot();
    if (index < 0) return;
    try {
        const tparseurl parsed = parseurlport("http://" + url, "", 80, punofragment);
        // A literal address needs no lookup: the socket connects in this call.
        const tparseurl named = proxy.empty() ? parsed : parseurlport("http://" + proxy, "", 80, punofragment);
        plat::net::ip6 literal6{};
        // An IPv6 host must stand in brackets: "[::1]" passes "::1" to the parser, and the length
        // test rules out an empty "[]". The family has to be known before the socket is opened.
        const bool ipv6 = named.host.size() > 2 && named.host.front() == '[' && named.host.back() == ']' &&
                          plat::net::textip6(named.host.substr(1, named.host.size() - 2), literal6);
        const int socket = opensocket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // Unwatched, the socket would block the UI thread in its connect.
        if (socket >= 0 &&
            !watch(socket, plat::net::fdread | plat::net::fdwrite | plat::net::fdconnect | plat::net::fdclose))
            freesocket(socket);
        if (socket < 0 || !plat::net::isregistered(socket)) {
            // Nothing has been written to the slot yet, so dropping the reservation is enough to
            // make it free again.
            slots_[size_t(index)].reserved = false;
            return;
        }
        host = parsed.host;
        // The default port is left out of the host text: port 8080 gives "example.com:8080", port
        // 80 just "example.com".
        if (parsed.port != 80) host += ":" + std::to_string(parsed.port);
        target = parsed.path + parsed.filename + parsed.query;
        if (!proxy.empty()) target = "http://" + host + target;
        slot& s = slots_[size_t(index)];
        s.kind = kindclient;
        s.reason = reasonnone;
        s.hold = s.notimeout = s.drained = false;
        s.socket = socket;
        s.resource = url;
        s.url = "http://" + host + parsed.path + parsed.filename + parsed.query;
        s.proxy = proxy;
        s.description.clear();
        s.peer = s.client = 0;
        s.port = parsed.port;
        s.lookup = 0;
        s.onaccept = s.onread = s.onwrite = {};
        s.sent = s.received = 0;
        s.ownidle = 0;
        // Zeroing the rate gets past the same-rate return in setslotrate, so a reused slot starts
        // with a full budget and not with what the last connection left.
        s.rate = 0;
        setslotrate(s, 0);
        s.handle = nexthandle(index);
        mapsocket(socket, s.handle);
        s.parent = 0;
        s.lastactivity = tickms();
        s.state = stateopening;
        // Cleared only after the state has left statefree; the other order would let reserveslot
        // see the slot as free in between.
        s.reserved = false;
        countobjectkind(oknetwork, countup);
        // Set before the lookup is requested, because the handle travels with the request and is
        // how onlookupdone finds this slot.
        handle = s.handle;
        // connectslot takes a 32-bit address, so an IPv6 literal is connected here instead, and
        // peer and client stay 0.
        if (ipv6) {
            stamp(s);
            s.port = named.port;
            if (plat::net::connect6(s.socket, literal6, s.port) != 0) {
                s.reason = reasonconnect;
                markclosing(s);
            }
            return;
        }
        if (const uint32_t literal = literaladdress(named.host); literal != 0) {
            connectslot(s, literal, uint16_t(named.port));
            return;
        }
        uint64_t lookup = 0;
        if (tlookupmanagement* l = lookups())
            l->request(
                proxy.empty() ? url : proxy, lookup,
                [this](tobjectex*, uint64_t h, uint64_t data) { onlookupdone(h, data); }, handle);
        // The slot is found again by handle instead of reusing s, so a connection closed during
        // the request is left alone.
        slot* again = find(handle);
        if (again == nullptr) return;
        again->lookup = lookup;
        // Covers a missing lookup service as well as a request that gave no lookup number.
        if (lookup == 0) {
            again->reason = reasonlookup;
            markclosing(*again);
        }
    } catch (...) {
        swallowed();
        slots_[size_t(index)].reserved = false;
    }
}

void tnetwork::onlookupdone(uint64_t lookup, uint64_t data) {
    // data is the connection's handle. If the connection was closed while the lookup ran, nothing
    // is found and no connect is tried.
    slot* s = find(data);
    if (s == nullptr) return;
    tlookupmanagement* l = lookups();
    // The lookup is finished, so the number is cleared first; release would otherwise complete it
    // a second time.
    s->lookup = 0;
    // Without a lookup service the address is 0, which connectslot records as a failed lookup.
    connectslot(*s, l != nullptr ? l->address(lookup) : 0, l != nullptr ? l->port(lookup) : 0);
}

void tnetwork::connectslot(slot& s, uint32_t address, uint16_t port) {
    // Restarts the opening limit, so time spent on the lookup is not taken from the time allowed
    // for the connect.
    stamp(s);
    s.peer = address;
    tmapperip* mapper = getipmapper();
    // The mapper changes only the client address that is reported; the connect below still uses
    // the address passed in.
    s.client = mapper != nullptr ? mapper->reverse(address) : address;
    s.port = port != 0 ? port : 80;
    if (address == 0) {
        s.reason = reasonlookup;
        markclosing(s);
        return;
    }
    // Only an immediate failure shows here. Otherwise the slot stays opening until the fdconnect
    // notice or the opening limit decides.
    if (plat::net::connect(s.socket, address, s.port) != 0) {
        s.reason = reasonconnect;
        markclosing(s);
    }
}

void tnetwork::listen(int port, int backlog, uint64_t& handle, const std::string& description, tnotifyevent onaccept) {
    handle = 0;
    if (port <= 0 || port > 65535) return;
    const int index = reserveslot();
    if (index < 0) return;
    // Holds the socket until the slot owns it and is then set back to -1, so the common exit frees
    // it only after a failed step or an exception.
    int socket = -1;
    try {
        socket = opensocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (socket >= 0 && plat::net::bindport(socket, uint16_t(port)) &&
            watch(socket, plat::net::fdread | plat::net::fdwrite | plat::net::fdaccept | plat::net::fdconnect |
                              plat::net::fdclose) &&
            plat::net::listensocket(socket, backlog > 0 ? backlog : 5)) {
            slot& s = slots_[size_t(index)];
            s = slot{};
            s.handle = nexthandle(index);
            mapsocket(socket, s.handle);
            s.kind = kindserver;
            s.socket = socket;
            // The slot is put in stateopening below, so without this flag the tick would mark a
            // waiting listener as closing after 25 seconds.
            s.notimeout = true;
            s.description = description;
            s.port = uint16_t(port);
            s.onaccept = onaccept;
            setslotrate(s, 0);
            s.lastactivity = tickms();
            s.state = stateopening;
            countobjectkind(oknetwork, countup);
            handle = s.handle;
            socket = -1;
        }
    } catch (...) {
        swallowed();
    }
    if (socket >= 0) freesocket(socket);
    slots_[size_t(index)].reserved = false;
}

void tnetwork::openudp(int port, const std::string& description, uint64_t& handle) {
    handle = 0;
    if (port <= 0 || port > 65535) return;
    const int index = reserveslot();
    if (index < 0) return;
    int socket = -1;
    try {
        socket = opensocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (socket >= 0 && plat::net::bindport(socket, uint16_t(port)) &&
            watch(socket, plat::net::fdread | plat::net::fdwrite)) {
            slot& s = slots_[size_t(index)];
            s = slot{};
            s.handle = nexthandle(index);
            mapsocket(socket, s.handle);
            s.kind = kindudp;
            s.socket = socket;
            // As for a listener, the opening limit must not apply to a socket that just waits.
            s.notimeout = true;
            s.description = description;
            s.port = uint16_t(port);
            setslotrate(s, 0);
            s.lastactivity = tickms();
            s.state = stateopening;
            countobjectkind(oknetwork, countup);
            handle = s.handle;
            socket = -1;
        }
    } catch (...) {
        swallowed();
    }
    if (socket >= 0) freesocket(socket);
    slots_[size_t(index)].reserved = false;
}

// Takes an accepted socket into a slot that is connected from the start. When the handle comes
// back as 0, this call has not freed the socket.
void tnetwork::adopt(uint64_t listening, int port, uint64_t& handle, int socket, uint32_t peer) {
    handle = 0;
    // Set even when no slot is free, so an incoming connection speeds up the pump in each case.
    activity_ = tickms();
    if (socket < 0) return;
    const int index = reserveslot();
    if (index < 0) return;
    try {
        slot& s = slots_[size_t(index)];
        s = slot{};
        // The fresh slot overwrote the reservation, so it is set again until the state shows the
        // slot is in use.
        s.reserved = true;
        s.kind = kindserverthread;
        s.socket = socket;
        // A peer of 0 means the caller does not know the address, so the socket itself is asked.
        if (peer == 0) thttpmessage::peeraddress(socket, peer);
        s.peer = s.client = peer;
        s.port = uint16_t(port);
        setslotrate(s, 0);
        // A socket accepted from a watched listener is watched already.
        if (!plat::net::isregistered(socket))
            watch(socket, plat::net::fdread | plat::net::fdwrite | plat::net::fdclose);
        s.handle = nexthandle(index);
        mapsocket(socket, s.handle);
        // Lets send and receive add this connection's bytes to its listener. If the listener
        // closes first, find simply fails and the connection goes on.
        s.parent = listening;
        s.lastactivity = tickms();
        s.state = stateconnected;
        countobjectkind(oknetwork, countup);
        // Request counts have the same fixed-point scale as the byte totals, so one request adds
        // msfixed.
        nettraffic.inboundrequests += msfixed;
        handle = s.handle;
    } catch (...) {
        swallowed();
    }
    slots_[size_t(index)].reserved = false;
}

// Expects the index of a slot in use. Kind, lookup and socket are copied out before the slot is
// marked free, so the later steps work on those copies and not on a slot that may have been taken
// again.
void tnetwork::release(int index) {
    slot& s = slots_[size_t(index)];
    const uint8_t kind = s.kind;
    s.kind = kindnone;
    s.drained = s.peerended = false;
    s.proxy.clear();
    s.resource.clear();
    s.description.clear();
    s.url.clear();
    s.handle = 0;
    s.parent = 0;
    s.sent = s.received = 0;
    s.ownidle = 0;
    s.onaccept = s.onread = s.onwrite = {};
    const uint64_t lookup = s.lookup;
    s.lookup = 0;
    s.state = statefree;
    const int socket = s.socket;
    s.socket = -1;
    countobjectkind(oknetwork, countdown);
    // The handle is gone, so the lookup's callback finds nothing to connect.
    if (lookup != 0)
        if (tlookupmanagement* l = lookups()) l->complete(lookup);
    if (socket >= 0) {
        // The system reuses descriptor numbers, so the entry is cleared before the number is given
        // back; a late notice then finds handle 0.
        if (size_t(socket) < socketmap_.size()) socketmap_[size_t(socket)] = 0;
        freesocket(socket);
    }
    // Outbound requests are counted when the slot ends, not when it starts, so failed connections
    // count too.
    if (kind == kindclient) nettraffic.outboundrequests += msfixed;
}

void tnetwork::close(uint64_t handle) {
    try {
        // An unknown or stale handle does nothing, so closing twice is harmless.
        if (find(handle) != nullptr) release(indexof(handle));
    } catch (...) {
        swallowed();
    }
}

void tnetwork::closeall() {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].state != statefree) close(slots_[i].handle);
}

int tnetwork::send(uint64_t handle, std::string& queue) {
    const std::string none;
    size_t at = 0;
    return send(handle, queue, none, at);
}

int tnetwork::send(uint64_t handle, std::string& queue, std::string& then) {
    size_t at = 0;
    const int k = send(handle, queue, then, at);
    // The caller's text loses exactly the bytes that left, so the next call can begin at its front
    // again.
    if (at > 0) then.erase(0, at);
    return k;
}

// Sends queue first and then the text from thenat on. Sent bytes are erased from queue, while then
// stays whole and only thenat moves, which spares shifting a long text for each chunk. A result of
// 0 covers no budget, no connection, a full send buffer and an error.
int tnetwork::send(uint64_t handle, std::string& queue, const std::string& then, size_t& thenat) {
    try {
        slot* s = find(handle);
        // Keeps the unsigned subtraction below from wrapping when the position lies past the end
        // of the text.
        thenat = std::min(thenat, then.size());
        // Text left in then lets an empty queue pass cansend. That call also accepts an opening
        // slot, so the connected state is tested separately.
        if (s == nullptr || !cansend(handle, queue, thenat < then.size()) || s->state != stateconnected ||
            s->budget <= 0)
            return 0;
        // Capped at the largest 32-bit int so that the conversion on the next line keeps its
        // value.
        const size_t waiting = std::min<size_t>(queue.size() + then.size() - thenat, 0x7FFFFFFF);
        // n covers both texts together. With 300 bytes queued, 1000 in then, a budget of 5000 and
        // a chunk of 1000, n is 1000 and first is 300; if 800 bytes leave, queue is emptied and
        // thenat moves by 500.
        const int n = std::max(1, std::min(int(waiting), std::min(s->budget, s->chunk)));
        const int first = int(std::min<size_t>(queue.size(), size_t(n)));
        const int k = plat::net::sendpair(s->socket, queue.data(), first, then.data() + thenat, n);
        if (k < 0 && !plat::net::wouldblock(plat::net::lasterror())) {
            // The peer is gone: nothing more can leave.
            markclosing(*s);
            return 0;
        }
        // Queue, position and budget are untouched here, so the same call can be repeated later.
        if (k <= 0) return 0;
        queue.erase(0, std::min(size_t(k), queue.size()));
        if (k > first) thenat += size_t(k - first);
        const int64_t moved = int64_t(k) * msfixed;
        totalsent += moved;
        s->sent += moved;
        nettraffic.outboundbytes += moved;
        // A served connection's bytes are also added to its listener's row, while totalsent above
        // counts them once.
        if (s->kind == kindserverthread)
            if (slot* parent = find(s->parent); parent != nullptr && parent->kind == kindserver) parent->sent += moved;
        s->budget = std::max(0, s->budget - k);
        stamp(*s);
        return k;
    } catch (...) {
        swallowed();
        return 0;
    }
}

// Appends to text and returns the bytes added, at most most. It stops early when the budget is
// spent, so data may still be waiting after a full result.
int tnetwork::receive(uint64_t handle, std::string& text, int most) {
    int total = 0;
    try {
        slot* s = find(handle);
        if (s == nullptr) return 0;
        // One buffer per thread spares an allocation for each call; its size exceeds the largest
        // single read of 65535.
        static thread_local std::string buffer(65536, '\0');
        for (;;) {
            s = find(handle);
            // A closing slot is still read until it is drained, so bytes that came before the end
            // reach the owner.
            if (s == nullptr || !isreadable(handle) || (s->state != stateconnected && s->state != stateclosing))
                return total;
            if (s->budget < 1 || total >= most) return total;
            // With a budget of 3000 and 10000 bytes still wanted, 3000 are asked for. The test
            // above has already ruled out zero for both.
            const int want = std::max(1, std::min({65535, s->budget, most - total}));
            const int k = plat::net::recv(s->socket, buffer.data(), want);
            if (k <= 0) {
                // End of stream, an error or nothing there yet: this receive is over.
                if ((s->state == stateclosing || s->peerended) &&
                    (k == 0 || !plat::net::wouldblock(plat::net::lasterror())))
                    s->drained = true;
                return total;
            }
            text.append(buffer.data(), size_t(k));
            total += k;
            const int64_t moved = int64_t(k) * msfixed;
            totalreceived += moved;
            s->received += moved;
            nettraffic.inboundbytes += moved;
            if (s->kind == kindserverthread)
                if (slot* parent = find(s->parent); parent != nullptr && parent->kind == kindserver)
                    parent->received += moved;
            s->budget = std::max(0, s->budget - k);
            stamp(*s);
            // A short read emptied the queue: the next notice tells when more comes.
            if (k < want) return total;
        }
    } catch (...) {
        swallowed();
    }
    return total;
}

int tnetwork::receivefrom(uint64_t handle, uint32_t& sender, std::string& text) {
    uint16_t port = 0;
    return receivefrom(handle, sender, port, text);
}

// Makes one receive call of up to 4096 bytes. The outputs are cleared first, so a failure leaves
// no earlier sender or text behind, and neither budget nor idle time is touched.
int tnetwork::receivefrom(uint64_t handle, uint32_t& sender, uint16_t& senderport, std::string& text) {
    sender = 0;
    senderport = 0;
    text.clear();
    try {
        slot* s = find(handle);
        if (s == nullptr || s->socket < 0) return 0;
        char buffer[datagrammax];
        const int k = plat::net::recvfrom(s->socket, buffer, datagrammax, sender, senderport);
        if (k <= 0) return 0;
        text.assign(buffer, size_t(k));
        totalreceived += int64_t(k) * msfixed;
        s->received += int64_t(k) * msfixed;
        return k;
    } catch (...) {
        swallowed();
        return 0;
    }
}

int tnetwork::sendto(uint64_t handle, uint32_t address, const std::string& text, int port) {
    try {
        slot* s = find(handle);
        if (s == nullptr || s->socket < 0 || text.empty()) return 0;
        // A longer text is cut to 4096 bytes, and the result tells how many went out.
        const int n = int(std::min<size_t>(text.size(), datagrammax));
        // A port outside 1 to 65535 falls back to the slot's own: port 0 on a slot bound to 5000
        // sends to 5000.
        const uint16_t to = uint16_t(port > 0 && port <= 65535 ? port : s->port);
        int k = plat::net::sendto(s->socket, address, to, text.data(), n);
        // One attempt; only a full send buffer earns a short wait and one more.
        if (k < 0 && plat::net::wouldblock(plat::net::lasterror()) && plat::net::waitwritable(s->socket, 50))
            k = plat::net::sendto(s->socket, address, to, text.data(), n);
        if (k <= 0) return 0;
        totalsent += int64_t(k) * msfixed;
        s->sent += int64_t(k) * msfixed;
        return k;
    } catch (...) {
        swallowed();
        return 0;
    }
}

// Adds traffic that did not pass through receive. The amount is already scaled by msfixed, so less
// than one byte is ignored, and the overall total grows even when the handle is gone.
void tnetwork::countin(uint64_t handle, int64_t amount) {
    if (amount < msfixed) return;
    nettraffic.inboundrequests += msfixed;
    totalreceived += amount;
    if (slot* s = find(handle); s != nullptr && s->socket >= 0) s->received += amount;
}

void tnetwork::countout(uint64_t handle, int64_t amount) {
    if (amount < msfixed) return;
    nettraffic.outboundrequests += msfixed;
    totalsent += amount;
    if (slot* s = find(handle); s != nullptr && s->socket >= 0) s->sent += amount;
}

bool tnetwork::isvalid(uint64_t handle) const {
    return find(handle) != nullptr;
}

uint8_t tnetwork::state(uint64_t handle) const {
    return field(handle, &slot::state, uint8_t(statefree));
}

uint8_t tnetwork::kind(uint64_t handle) const {
    return field(handle, &slot::kind, uint8_t(kindnone));
}

uint8_t tnetwork::reason(uint64_t handle) const {
    return field(handle, &slot::reason, uint8_t(reasoninvalid));
}

// Reasons without a case of their own give 904. A connection still opening already reads 200,
// because its reason stays reasonnone until something fails.
int tnetwork::resultcode(uint64_t handle) const {
    switch (reason(handle)) {
    case reasonnone:
        return 200;
    case reasonlookup:
        return 901;
    case reasonconnect:
        return 902;
    case reasontimeout:
        return 903;
    default:
        return 904;
    }
}

int tnetwork::socket(uint64_t handle) const {
    return field(handle, &slot::socket, -1);
}

int tnetwork::port(uint64_t handle) const {
    return field(handle, &slot::port, 0);
}

uint32_t tnetwork::peeraddress(uint64_t handle) const {
    return field(handle, &slot::peer, 0);
}

uint32_t tnetwork::clientaddress(uint64_t handle) const {
    return field(handle, &slot::client, 0);
}

std::string tnetwork::resource(uint64_t handle) const {
    return field(handle, &slot::resource, std::string());
}

std::string tnetwork::description(uint64_t handle) const {
    return field(handle, &slot::description, std::string());
}

int64_t tnetwork::bytessent(uint64_t handle) const {
    return field(handle, &slot::sent, 0);
}

int64_t tnetwork::bytesreceived(uint64_t handle) const {
    return field(handle, &slot::received, 0);
}

int tnetwork::chunksize(uint64_t handle) const {
    return field(handle, &slot::chunk, 0);
}

int tnetwork::rate(uint64_t handle) const {
    return field(handle, &slot::rate, 0);
}

int tnetwork::budget(uint64_t handle) const {
    return field(handle, &slot::budget, 0);
}

std::string tnetwork::idletext(uint64_t handle) const {
    const slot* s = find(handle);
    if (s == nullptr || s->hold || s->notimeout) return "-";
    const int64_t limit = s->ownidle != 0 ? s->ownidle : idlelimit_;
    // A limit below one millisecond means no limit, the same rule as in timedout.
    if (limit < msfixed) return "-";
    // setlastactive can set a time in the future, which would otherwise show as negative idle
    // time.
    const int64_t idle = std::max<int64_t>(0, tickms() - s->lastactivity);
    // To the nearest whole second, an exact half to the even one.
    const int64_t second = 1000 * msfixed;
    int64_t seconds = idle / second;
    const int64_t rest = idle % second;
    // 2.5 seconds stays 2, 3.5 becomes 4, and 2.501 becomes 3.
    if (rest * 2 > second || (rest * 2 == second && (seconds % 2) == 1)) ++seconds;
    // The star marks a connection with its own idle limit.
    return (s->ownidle != 0 ? "*" : "") + std::to_string(seconds) + "s";
}

bool tnetwork::cansend(uint64_t handle, const std::string& queue, bool force) const {
    const slot* s = find(handle);
    // Opening counts as sendable here, though send moves nothing until the slot is connected.
    return s != nullptr && (s->state == stateopening || s->state == stateconnected) && (force || !queue.empty());
}

bool tnetwork::isreadable(uint64_t handle) const {
    const slot* s = find(handle);
    if (s == nullptr) return false;
    // After the peer ended its input, the connection stays readable only until receive has met the
    // end of the stream.
    if (s->state == stateconnected && s->peerended) return !s->drained;
    return s->state == stateopening || s->state == stateconnected || (s->state == stateclosing && !s->drained);
}

bool tnetwork::hassocket(uint64_t handle) const {
    const slot* s = find(handle);
    return s != nullptr && s->socket != -1;
}

uint64_t tnetwork::handleat(int index) const {
    if (index < 0 || index >= int(slots_.size())) return 0;
    // release clears the handle, so a free slot gives 0 just like an index out of range.
    return slots_[size_t(index)].handle;
}

uint32_t tnetwork::clientaddressat(int index) const {
    if (index < 0 || index >= int(slots_.size()) || slots_[size_t(index)].state == statefree) return 0;
    return slots_[size_t(index)].client;
}

void tnetwork::setrate(uint64_t handle, int32_t rate) {
    if (slot* s = find(handle)) setslotrate(*s, rate);
}

void tnetwork::setidlelimit(uint64_t handle, int64_t ms) {
    // Zero or less removes the connection's own limit, and the network-wide one applies again.
    if (slot* s = find(handle)) s->ownidle = std::max<int64_t>(0, ms);
}

void tnetwork::setlastactive(uint64_t handle, int64_t time) {
    if (slot* s = find(handle)) s->lastactivity = time;
}

void tnetwork::sethold(uint64_t handle, bool hold) {
    if (slot* s = find(handle)) {
        s->hold = hold;
        // Stamped on release of the hold too, so the idle time starts anew instead of including
        // the held span.
        stamp(*s);
    }
}

void tnetwork::setresource(uint64_t handle, const std::string& text) {
    // A client keeps the url it was connected with, so a call for one is ignored.
    if (slot* s = find(handle); s != nullptr && s->kind != kindclient) s->resource = text;
}

void tnetwork::setdescription(uint64_t handle, const std::string& text) {
    if (slot* s = find(handle)) s->description = text;
}

void tnetwork::setclientaddress(uint64_t handle, uint32_t address) {
    if (slot* s = find(handle)) s->client = address;
}

void tnetwork::setonread(uint64_t handle, tnotifyevent event) {
    if (slot* s = find(handle)) s->onread = event;
}

void tnetwork::setonwrite(uint64_t handle, tnotifyevent event) {
    if (slot* s = find(handle)) s->onwrite = event;
}

void tnetwork::notifywritable(uint64_t handle) {
    // The handler is posted instead of called here, so it does not run inside the caller's own
    // code.
    if (find(handle) == nullptr) return;
    // Looked up again when it runs: the connection or the network may be gone by then.
    plat::app::post([handle] {
        tnetwork* net = getnetwork();
        slot* s = net != nullptr && programstate < 2 ? net->find(handle) : nullptr;
        if (s != nullptr && s->onwrite.assigned()) s->onwrite(net);
    });
}

void tnetwork::shortenonforbidden(uint64_t handle, const std::string& reply) {
    slot* s = find(handle);
    if (s == nullptr) return;
    // The status code is the word after the protocol on the first line.
    const size_t blank = reply.find(' ');
    if (blank == std::string::npos) return;
    // In "HTTP/1.1 403 Forbidden" the first blank is at 8, the code at 9 to 11 and the next blank
    // at 12. The test of that character keeps a longer number such as "4031" from matching.
    if (reply.compare(blank + 1, 3, "403") == 0 &&
        (reply.size() == blank + 4 || reply[blank + 4] == ' ' || reply[blank + 4] == '\r' || reply[blank + 4] == '\n'))
        s->ownidle = 5000 * msfixed;
}

void tnetwork::setinputended(uint64_t handle) {
    if (slot* s = find(handle); s != nullptr && s->socket >= 0) plat::net::inputended(s->socket);
}

void tnetwork::setidletimeout(int64_t ms) {
    // Shorter times are raised to 8 seconds; limits for a single connection have no such floor.
    idlelimit_ = std::max<int64_t>(8000 * msfixed, ms);
}

void tnetwork::setslots(int count) {
    count = std::max(1, count);
    // Slots past the new count are closed before the resize, which would otherwise drop their
    // sockets without freeing them. Handles below the count stay valid, but pointers from find
    // must not be kept across this call.
    for (int i = int(slots_.size()) - 1; i >= count; --i)
        if (slots_[size_t(i)].state != statefree) close(slots_[size_t(i)].handle);
    const size_t old = slots_.size();
    slots_.resize(size_t(count));
    for (size_t i = old; i < slots_.size(); ++i)
        slots_[i].lastactivity = tickms();
}

void tnetwork::setuseragent(const std::string& text) {
    thttpmessage::headersafe(text, agent_);
}

lresult tnetwork::onsocketevent(hwnd, uint32_t message, wparam socket, lparam eventword) {
    try {
        if (programstate >= 2 || message != wm::socket) return 0;
        const int64_t s = int64_t(socket);
        // The number comes from a message, so it is checked against the map before it is used as
        // an index.
        if (s < 0 || s >= int64_t(socketmap_.size())) return 0;
        const uint64_t handle = socketmap_[size_t(s)];
        slot* x = find(handle);
        if (x == nullptr) return 0;
        const uint32_t word = uint32_t(eventword);
        const int error = plat::net::errorof(word);
        switch (plat::net::eventof(word)) {
        case plat::net::fdread:
            // A handler may close its own connection, so x is not touched again after one returns.
            if (x->onread.assigned()) x->onread(this);
            break;
        case plat::net::fdwrite:
            if (x->onwrite.assigned()) x->onwrite(this);
            break;
        case plat::net::fdaccept:
            if (x->onaccept.assigned()) x->onaccept(this);
            break;
        case plat::net::fdconnect:
            // The stamp ends the opening time and starts the idle time. An error keeps its reason
            // in the slot for resultcode, which then gives 902.
            if (error == 0 && x->state == stateopening) {
                stamp(*x);
                x->state = stateconnected;
            } else {
                x->reason = reasonconnect;
                markclosing(*x);
            }
            break;
        case plat::net::fdclose:
            // A peer that only ended its input (a half-close) still reads the reply.
            if (x->kind == kindserverthread && error == 0 && x->state == stateconnected)
                x->peerended = true;
            else
                markclosing(*x);
            // The owner reads the end now rather than on the next timer round.
            if (x->onread.assigned()) x->onread(this);
            break;
        default:
            break;
        }
    } catch (...) {
        swallowed();
    }
    return 0;
}

bool tnetwork::timedout(slot& s, int64_t now) {
    if (s.hold) {
        // Moving the time along while held means the full limit is still ahead when the hold ends.
        s.lastactivity = now;
        return false;
    }
    if (s.notimeout) return false;
    // Stays 0 for a closing slot, so a slot already marked is not timed out again.
    int64_t limit = 0;
    if (s.state == stateopening)
        limit = openinglimit;
    else if (s.state == stateconnected)
        limit = s.ownidle != 0 ? s.ownidle : idlelimit_;
    return limit >= msfixed && now - s.lastactivity >= limit;
}

void tnetwork::tick(tobjectex*) {
    try {
        const int64_t now = tickms();
        for (slot& s : slots_) {
            if (s.state == statefree) continue;
            // The budget is set, not added to, so an unused allowance is not carried over: at a
            // rate of 50000 a quiet slot still gets just 50000 for the next round.
            s.budget = s.rate;
            if (!timedout(s, now)) continue;
            // A connect that took too long reports 902, the code of a failed connect; 903 is for
            // idle connections.
            s.reason = s.state == stateopening ? reasonconnect : reasontimeout;
            markclosing(s);
        }
    } catch (...) {
        swallowed();
    }
}

int64_t tnetwork::pumpinterval() const {
    // Gives 20 ms steps for 10 seconds after the last activity, then 200 ms.
    return (tickms() - activity_ < quietafter ? 20 : 200) * msfixed;
}

void tnetwork::pump(tobjectex*) {
    try {
        // Runs before the interval is worked out, so traffic moved by the listeners already counts
        // towards the fast step.
        pumps_.notify();
        if (pumptimer_ != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->setinterval(pumptimer_, pumpinterval());
    } catch (...) {
        swallowed();
    }
}

std::string tnetwork::statustable(bool title, std::string separator, std::string lineend) const {
    std::string out;
    try {
        if (separator.empty()) separator = "\t";
        if (lineend.empty()) lineend = "\r\n";
        if (title) {
            out += captiontext("type") + separator + captiontext("sent") + separator + captiontext("recv") + separator +
                   captiontext("idle") + separator + captiontext("resource") + separator + uppercase("id") + separator +
                   captiontext("url") + "/" + captiontext("des") + lineend;
        }
        out += captiontext("total") + separator + thousands64(totalsent) + separator + thousands64(totalreceived);
        // Four dashes fill the idle, resource, id and url columns, so the total row has seven
        // columns like the others.
        for (int i = 0; i < 4; ++i)
            out += separator + "-";
        out += separator + lineend;
        for (size_t i = 0; i < slots_.size(); ++i) {
            const slot& s = slots_[i];
            if (s.state == statefree) {
                // A free slot leaves an empty line, which keeps the rows in step with the slot
                // indexes.
                out += lineend;
                continue;
            }
            std::string type = "-";
            if (s.kind == kindclient) type = captiontext("client") + " TCP";
            if (s.kind == kindserverthread) type = captiontext("server thread") + " TCP";
            if (s.kind == kindserver) type = captiontext("server") + " TCP";
            if (s.kind == kindudp) type = captiontext("server") + " UDP";
            std::string where = "-";
            if (s.kind == kindclient) where = iptotext(s.peer);
            // The range test relies on the server kinds having values from kindserverthread up to
            // kindudp.
            if (s.kind >= kindserverthread && s.kind <= kindudp) where = std::to_string(s.port);
            std::string last;
            if (s.kind == kindclient) last = s.url;
            if (s.kind == kindserverthread) last = s.resource;
            if (s.kind == kindserver || s.kind == kindudp) last = s.description;
            if (last.empty()) last = "-";
            out += type + separator + thousands64(s.sent) + separator + thousands64(s.received) + separator +
                   idletext(s.handle) + separator + where + separator + std::to_string(i) + separator + last +
                   separator + lineend;
        }
    } catch (...) {
        swallowed();
    }
    // After an exception the rows built so far are returned.
    return out;
}

tnetwork* getnetwork() {
    return getservice<tnetwork>(&networkslot);
}

} // namespace tolvex
