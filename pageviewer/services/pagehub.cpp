/*
 * Fetches resources for page viewers that poll: request files an address in a free record of the
 * page slot, and tick hands waiting records to idle clients. Client and record are joined by the
 * client's entry in tags_, whose id must equal the record's id; the client hooks check this
 * through ownsclient before they touch the record. Header and body gather there until ondone sets
 * a nonzero status, and the next request for that address takes the result and clears the record.
 * Cancelling only clears records, since a client whose build, sent or receive hook finds no match
 * is cancelled there.
 */
#include "pageviewer/services/pagehub.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "net/client/clientredirect.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr int64_t tickinterval = 100 * msfixed;
constexpr size_t bodypiece = 999; // body moves into the record in pieces longer than this

// done / total in percent, 0..100; a negative done counts 0, a total below one byte one byte.
int32_t percent(int64_t done, int64_t total) {
    done = std::max<int64_t>(done, 0);
    // The floor also covers an unknown total of -1 and keeps the division from zero. With 3 of 4
    // bytes done the result is 75.
    total = std::max<int64_t>(total, msfixed);
    return int32_t(std::clamp<int64_t>(done * 100 / total, 0, 100));
}

} // namespace

// No fast scan is running at first, and the first tick already refreshes the clients' credentials
// setting.
tpagehub::tpagehub() {
    fastscanend_ = tickms();
    nextrefresh_ = fastscanend_;
}

void tpagehub::create() {
    try {
        if (tmt* timers = gettimers()) timer_ = timers->addtimer(true, notifyof<&tpagehub::tick>(this), tickinterval);
    } catch (...) {
        swallowed();
    }
}

tpagehub::~tpagehub() {
    try {
        if (timer_ != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timer_);
        for (auto& client : clients_) {
            if (!client) continue;
            // The hooks hold a pointer to this hub, so they are cut before the client goes; a
            // notice sent during its destruction then reaches nobody.
            client->callerbuilder = nullptr;
            client->callerreceive = nullptr;
            client->callerdone = {};
            client->sentnotice = {};
            client.reset();
        }
    } catch (...) {
        swallowed();
    }
}

std::unique_ptr<tclientredirect> tpagehub::newclient() {
    return std::make_unique<tclientredirect>();
}

bool tpagehub::startfetch(tclientredirect* client, const std::string& url) {
    return client->fetch(url);
}

// Fills only the empty places of the pool, so repeated calls from request are cheap. All four
// hooks must be set here, because freeclient passes over a client that lacks one.
void tpagehub::makeclients() {
    for (auto& client : clients_) {
        if (client) continue;
        client = newclient();
        client->sizelimit = resourcelimit;
        client->askcredentials = askcredentials;
        client->callerbuilder = [this](tclientbasic* sender, const std::string& target, std::string& request,
                                       const std::string& host) { onbuildrequest(sender, target, request, host); };
        client->callerreceive = [this](tclientbasic* sender, std::string& header, bool isheader, std::string& body) {
            onreceive(sender, header, isheader, body);
        };
        client->sentnotice = notifyof<&tpagehub::onsent>(this);
        client->callerdone = notifyof<&tpagehub::ondone>(this);
    }
    sharebandwidth();
}

// Returns the lowest free slot, or -1 when all are taken. The records are made before the flag is
// set, which keeps the rule that a used slot has records; other methods dereference them on the
// strength of ispageused alone.
int32_t tpagehub::allocpage() {
    for (int32_t i = 0; i < pageslots; ++i)
        if (!pageused_[size_t(i)]) {
            records_[size_t(i)] = std::make_unique<tpagerecords>();
            pageused_[size_t(i)] = true;
            return i;
        }
    return -1;
}

// Sets the caller's slot to -1, so a second call does nothing. If the slot is given out again
// while a client still works for the old page, the new records start with id 0 and do not match
// that client's tag.
void tpagehub::freepage(int32_t& slot) {
    try {
        if (ispageused(slot)) {
            records_[size_t(slot)].reset();
            pageused_[size_t(slot)] = false;
        }
    } catch (...) {
        swallowed();
    }
    slot = -1;
}

const tpagehub::trecord& tpagehub::record(int32_t slot, int32_t index) const {
    static const trecord none;
    if (!ispageused(slot) || index < 0 || index >= records) return none;
    return (*records_[size_t(slot)])[size_t(index)];
}

bool tpagehub::isrecordused(int32_t slot, int32_t index) const {
    return ispageused(slot) && index >= 0 && index < records && (*records_[size_t(slot)])[size_t(index)].inuse;
}

void tpagehub::extendfastscan() {
    fastscanend_ = tickms() + fastscanspan * msfixed;
}

// Call it again with the same address until it returns true. False with status 0 means wait, also
// when all ten records are taken and nothing was filed; false with 404 means an unused slot, an
// empty address or an exception. A finished result is handed out once, and asking again afterwards
// starts a new fetch.
bool tpagehub::request(int32_t slot, const std::string& address, const std::string& requesttext, tstate& out) {
    try {
        out = tstate();
        if (!ispageused(slot) || address.empty()) {
            out.status = 404;
            return false;
        }
        auto& slotrecords = *records_[size_t(slot)];
        extendfastscan();
        for (trecord& r : slotrecords) {
            if (!r.inuse || !sametext(r.address, address)) continue;
            out.content = r.content;
            out.header = r.header;
            out.finaladdress = r.finaladdress;
            out.expected = r.expected;
            out.received = r.received;
            out.download = percent(r.received, r.expected);
            out.upload = r.received > 0 || !r.header.empty() ? 100 : percent(r.sent, r.requestlength);
            if (r.status == 0) return false;
            out.status = r.status;
            r = trecord();
            return true;
        }
        for (trecord& r : slotrecords) {
            if (r.inuse) continue;
            r = trecord();
            r.address = address;
            r.request = requesttext;
            // Scaled to the unit of the client's byte counter: 125 of 250 bytes sent reads as 50
            // percent. An empty request text leaves upload at 0 until a header or body arrives.
            r.requestlength = int64_t(requesttext.size()) * msfixed;
            r.inuse = true;
            makeclients();
            return false;
        }
        return false;
    } catch (...) {
        swallowed();
        out.status = 404;
        return false;
    }
}

void tpagehub::cancelrequest(int32_t slot, const std::string& address) {
    if (!ispageused(slot)) return;
    for (trecord& r : *records_[size_t(slot)])
        if (r.inuse && sametext(r.address, address)) r = trecord();
}

bool tpagehub::hasrequests(int32_t slot) const {
    if (!ispageused(slot)) return false;
    for (const trecord& r : *records_[size_t(slot)])
        if (r.inuse) return true;
    return false;
}

void tpagehub::cancelpage(int32_t slot) {
    if (!hasrequests(slot)) return;
    for (trecord& r : *records_[size_t(slot)]) r = trecord();
}

void tpagehub::setbandwidth(int32_t bytespersecond) {
    bandwidth_ = std::max(bytespersecond, 0);
    sharebandwidth();
}

void tpagehub::setconcurrency(int32_t n) {
    // The sum is taken in 64 bits so that the largest n cannot overflow. An n of 5 allows 6
    // clients, a negative one allows 1, and 20 is held to 10.
    clientlimit_ = int32_t(std::clamp<int64_t>(int64_t(n) + 1, 1, clientcount));
}

// Wraps to 1, never to 0 or below: id 0 marks a record that waits for a client, and -1 a client
// without a record.
int32_t tpagehub::nextid() {
    counter_ = counter_ == INT32_MAX ? 1 : counter_ + 1;
    return counter_;
}

// Returns the lowest idle client within the limit, or -1, which is also the answer whenever
// programstate is not 0. Being idle is not enough: the tag must be blank too, or the client still
// counts as assigned.
int tpagehub::freeclient() {
    int found = -1;
    if (programstate == 0)
        for (int i = 0; i < std::min(clientlimit_, clientcount); ++i) {
            const auto& c = clients_[size_t(i)];
            const ttag& t = tags_[size_t(i)];
            if (c && c->callerbuilder && c->callerreceive && c->callerdone.assigned() && c->sentnotice.assigned() &&
                t.slot < 0 && t.record < 0 && t.id < 0 && c->isidle()) {
                found = i;
                break;
            }
        }
    sharebandwidth();
    return found;
}

void tpagehub::sharebandwidth() {
    int busy = 0;
    for (const auto& c : clients_)
        if (c && !c->isidle()) ++busy;
    // With 4 clients busy, 5120000 gives each 1280000. Idle clients get the rate as well, so they
    // have one when they start.
    const int32_t rate = std::max(bandwidth_ / std::max(busy, 1), leastrate);
    for (const auto& c : clients_)
        if (c) c->rate = rate;
}

void tpagehub::tick(tobjectex*) {
    try {
        const int64_t now = tickms();
        // Outside a fast scan only 40 of the 400 slots are visited, so a full round takes ten
        // ticks; scanpos_ keeps the place between them.
        const int visits = now < fastscanend_ ? pageslots : pageslots / records;
        int pos = std::clamp(scanpos_, 0, pageslots - 1);
        for (int v = 0; v < visits; ++v, pos = (pos + 1) % pageslots) {
            if (!pageused_[size_t(pos)]) continue;
            for (int32_t n = 0; n < records; ++n) {
                trecord& r = (*records_[size_t(pos)])[size_t(n)];
                if (!r.inuse || r.id > 0) continue;
                const int c = freeclient();
                if (c < 0) break;
                const int32_t id = nextid();
                // The tag and the record's id are set before the fetch starts, because hooks that
                // run inside startfetch need them. If ondone already ran there, the tag is blank
                // and the refusal branch below leaves its result alone.
                tags_[size_t(c)] = {pos, n, id, clients_[size_t(c)]->bytessent};
                r.id = id;
                if (!startfetch(clients_[size_t(c)].get(), r.address) && tags_[size_t(c)].id == id) {
                    // Refused before any notice: the record ends here instead of waiting for ever.
                    tags_[size_t(c)] = ttag();
                    if (r.inuse && r.id == id && r.status == 0) r.status = 404;
                }
            }
        }
        scanpos_ = pos;
        if (now >= nextrefresh_) {
            nextrefresh_ = now + 1000 * msfixed;
            for (const auto& c : clients_)
                if (c) c->askcredentials = askcredentials;
        }
    } catch (...) {
        swallowed();
    }
}

int tpagehub::indexof(const tclientbasic* client) const {
    for (int i = 0; i < clientcount; ++i)
        if (clients_[size_t(i)].get() == client) return i;
    return -1;
}

tpagehub::trecord* tpagehub::ownsclient(tclientbasic* client) {
    const int i = indexof(client);
    if (i < 0) return nullptr;
    const ttag& t = tags_[size_t(i)];
    if (isrecordused(t.slot, t.record)) {
        trecord& r = (*records_[size_t(t.slot)])[size_t(t.record)];
        // A record that was cleared and filled again has id 0 or a newer id. A client tagged 7
        // thus cannot write into a record now run under 8.
        if (r.id == t.id) return &r;
    }
    return nullptr;
}

void tpagehub::onbuildrequest(tclientbasic* sender, const std::string& target, std::string& request,
                              const std::string& host) {
    try {
        trecord* r = ownsclient(sender);
        if (r == nullptr) {
            if (auto* c = dynamic_cast<tclientredirect*>(sender)) c->cancel();
            return;
        }
        // The caller's text serves only the first request of a fetch. Later ones, such as those
        // after a redirect, get the default text for their own target.
        if (!r->request.empty()) {
            request = r->request;
            r->request.clear();
        } else {
            request = tclientbasic::defaultrequest(target, host);
        }
    } catch (...) {
        swallowed();
    }
}

void tpagehub::onsent(tobjectex* sender) {
    try {
        auto* client = dynamic_cast<tclientbasic*>(sender);
        trecord* r = ownsclient(client);
        if (r == nullptr) {
            if (auto* c = dynamic_cast<tclientredirect*>(sender)) c->cancel();
            return;
        }
        const int i = indexof(client);
        // bytessent runs on from one fetch to the next, so the count at the start is taken off.
        // The cap holds when further requests of the same fetch add bytes.
        r->sent = std::min(client->bytessent - tags_[size_t(i)].sentbase, r->requestlength);
    } catch (...) {
        swallowed();
    }
}

void tpagehub::onreceive(tclientbasic* sender, std::string& header, bool isheader, std::string& body) {
    try {
        trecord* r = ownsclient(sender);
        auto* client = dynamic_cast<tclientredirect*>(sender);
        if (r == nullptr || client == nullptr) {
            body.clear();
            if (client) client->cancel();
            return;
        }
        // Short pieces stay with the client to save appends; ondone collects what is left in
        // receivedcontent.
        if (!isheader && body.size() <= bodypiece) return;
        if (isheader) {
            r->finaladdress = client->hopurl;
            r->header = header;
            r->expected = client->contentlength;
        }
        r->content += body;
        body.clear();
        if (r->expected >= 0) r->received = std::min(client->bodyreceived, r->expected);
    } catch (...) {
        swallowed();
    }
}

void tpagehub::ondone(tobjectex* sender) {
    try {
        auto* client = dynamic_cast<tclientredirect*>(sender);
        if (client == nullptr) return;
        if (trecord* r = ownsclient(client)) {
            r->content += client->receivedcontent;
            client->receivedcontent.clear();
            // Status 0 means still running to request, so a result code of 0 has to become an
            // error or the viewer would wait for ever.
            r->status = client->resultcode == 0 ? 404 : client->resultcode;
            r->finaladdress = client->hopurl;
            if (r->expected >= 0) r->received = std::min(client->bodyreceived, r->expected);
        }
        const int i = indexof(client);
        // Cleared even when the record is gone, or freeclient could not use this client again.
        if (i >= 0) tags_[size_t(i)] = ttag();
        sharebandwidth();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
