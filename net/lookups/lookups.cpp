/*
 * Turns host names into IPv4 addresses without blocking the caller. A request takes a free entry
 * and waits as queued; the timer's tick answers dotted and cached names itself and hands the rest
 * to idle workers, whose answers workerdone puts in the cache. Both paths end in finish, which
 * runs the callback and then frees the entry. Handles carry a serial number, so one kept past that
 * point finds nothing. The timer is added in create; without it the queue moves only when tick is
 * called directly.
 */
#include "net/lookups/lookups.h"

#include "core/diag/swallowed.h"
#include "core/general/parseurl.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "net/sockets/network.h"
#include "platform/net/sockets.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr int64_t quietafter = 10000 * msfixed;

// The serial number fills the upper half and the entry index the lower: index 3 with id 7 gives
// 0x0000000700000003. A reused entry gets a new id, so the handles of its earlier requests no
// longer match.
uint64_t makehandle(int index, uint32_t id) {
    return (uint64_t(id) << 32) | uint32_t(index);
}

int indexof(uint64_t handle) {
    return int(uint32_t(handle));
}

} // namespace

// Parsing and writing back must give the same text, so a spelling that iptotext would write
// differently counts as a host name and goes to the cache or a worker.
bool isdottedname(const std::string& name) {
    return !name.empty() && sametext(iptotext(texttoip(name)), name);
}

// tlookuphistory

tlookuphistory::tlookuphistory(int capacity) : maxage(10000 * msfixed) {
    resize(capacity);
}

int tlookuphistory::freshindex(const std::string& name) const {
    const int index = names_.find(0, name);
    if (index < 0 || index >= capacity_ || writing_.item(index)) return -1;
    if (tickms() - times_.item(index) > maxage) return -1;
    return index;
}

// True with address 0 is a remembered failure, so callers must use the result and not the address
// to tell a hit from a miss.
bool tlookuphistory::find(const std::string& name, uint32_t& address) const {
    address = 0;
    if (capacity_ <= 0 || name.empty()) return false;
    const int index = freshindex(name);
    if (index < 0) return false;
    address = uint32_t(addresses_.item(index));
    return true;
}

void tlookuphistory::store(const std::string& name, uint32_t address) {
    if (capacity_ < 1 || name.empty()) return;
    // A resize can leave the ring position past the new end; it restarts at 0 then.
    if (ring_ < 0 || ring_ >= capacity_) ring_ = 0;
    const int fresh = freshindex(name);
    if (fresh >= 0) {
        addresses_.setitem(fresh, int32_t(address));
        times_.setitem(fresh, tickms());
    } else {
        // A stale entry of the same name would shadow the new one in the search.
        const int stale = names_.find(0, name);
        if (stale >= 0 && stale != ring_) names_.setitem(stale, "");
        // The flag makes freshindex refuse the slot until name, address and time belong together.
        writing_.setitem(ring_, 1);
        names_.setitem(ring_, name);
        addresses_.setitem(ring_, int32_t(address));
        times_.setitem(ring_, tickms());
        writing_.setitem(ring_, 0);
    }
    ring_ = (ring_ + 1) % capacity_;
}

// A negative capacity becomes 0, at which find and store both return at once and the cache is off.
void tlookuphistory::resize(int capacity) {
    capacity_ = std::max(0, capacity);
    names_.setcount(capacity_);
    times_.setcount(capacity_);
    addresses_.setcount(capacity_);
    writing_.setcount(capacity_);
}

// tlookupthread

void tlookupthread::work() {
    // Cleared first because the worker is reused: an empty name must not report the previous
    // answer.
    result = 0;
    if (!hostname.empty()) {
        // A dotted name needs no resolver.
        result = isdottedname(hostname) ? texttoip(hostname) : plat::net::resolve(hostname);
    }
    notifysynced();
}

// tlookupmanagement

tlookupmanagement::tlookupmanagement() : entries_(256) {
    created_ = tickms();
    activity_ = created_ - quietafter;
}

void tlookupmanagement::create() {
    if (tmt* timers = gettimers())
        timer_ = timers->addtimer(true, notifyof<&tlookupmanagement::tick>(this), 200 * msfixed);
}

tlookupmanagement::~tlookupmanagement() {
    try {
        // The timer goes first so that no tick starts work during the teardown; the callbacks then
        // run with the address found so far, 0 for requests still waiting.
        if (timer_ != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timer_);
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].state != statefree) complete(entries_[i].handle);
        workerlimit_ = 0;
        workersalive_ = 0;
        // A worker still inside the resolver is only told to stop: nothing waits for it,
        // and its late answer is dropped because the task is ending.
        for (int i = workerslots - 1; i >= 0; --i)
            if (workers_[size_t(i)] != nullptr) {
                workers_[size_t(i)]->stop();
                workers_[size_t(i)] = nullptr;
            }
    } catch (...) {
        swallowed();
    }
}

// The stored handle must match as well as the index, which turns away a handle whose entry now
// serves another request.
tlookupmanagement::entry* tlookupmanagement::find(uint64_t handle) {
    const int index = indexof(handle);
    if (handle == 0 || index < 0 || index >= int(entries_.size())) return nullptr;
    entry& e = entries_[size_t(index)];
    return e.handle == handle && e.state != statefree ? &e : nullptr;
}

const tlookupmanagement::entry* tlookupmanagement::find(uint64_t handle) const {
    return const_cast<tlookupmanagement*>(this)->find(handle);
}

bool tlookupmanagement::isvalid(uint64_t handle) const {
    return find(handle) != nullptr;
}

// Only queues: even a dotted address waits for a tick before its callback runs.
void tlookupmanagement::request(const std::string& text, uint64_t& handle, callback done, uint64_t data) {
    handle = 0;
    try {
        int index = -1;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (!entries_[i].reserved && entries_[i].state == statefree) {
                index = int(i);
                break;
            }
        if (index < 0) return;
        entry& e = entries_[size_t(index)];
        e.reserved = true;
        requests += msfixed;
        // The scheme is put in front so that the URL parser can split host and port:
        // "example.com:8080" gives example.com and 8080, and a port of 0 becomes 80 below.
        const tparseurl url = parseurlport("http://" + text, "", 80, 0);
        e.done = std::move(done);
        e.text = text;
        e.hostname = url.host;
        e.address = 0;
        e.port = url.port != 0 ? url.port : 80;
        e.data = data;
        // Zero is skipped when the counter wraps; with entry 0 it would give handle 0, which means
        // no request.
        if (++ids_ == 0) ++ids_;
        e.handle = makehandle(index, ids_);
        e.state = statequeued;
        e.reserved = false;
        handle = e.handle;
    } catch (...) {
        swallowed();
        handle = 0;
    }
}

// The callback is moved out before it runs, so a complete call from inside it cannot run it twice.
// The handle stays valid meanwhile, which lets the callback read address and port. The entry is
// then looked up again, since a nested complete may have freed it or setcapacity may have moved
// the vector.
void tlookupmanagement::finish(entry& e) {
    const uint64_t handle = e.handle;
    callback done = std::move(e.done);
    e.done = nullptr;
    if (done) {
        try {
            done(this, handle, e.data);
        } catch (...) {
            swallowed();
        }
    }
    // The callback may have freed or reused nothing else: the entry is still this request's.
    entry* again = find(handle);
    if (again == nullptr) return;
    again->done = nullptr;
    again->text.clear();
    again->hostname.clear();
    again->handle = 0;
    again->state = statefree;
    nettraffic.lookupscompleted += msfixed;
}

void tlookupmanagement::complete(uint64_t handle) {
    entry* e = find(handle);
    if (e != nullptr) finish(*e);
}

// 0 means a failed or unfinished lookup as well as an unknown handle; isvalid and isdone tell
// these apart.
uint32_t tlookupmanagement::address(uint64_t handle) const {
    const entry* e = find(handle);
    return e != nullptr ? e->address : 0;
}

uint16_t tlookupmanagement::port(uint64_t handle) const {
    const entry* e = find(handle);
    return e != nullptr ? e->port : 0;
}

uint8_t tlookupmanagement::state(uint64_t handle) const {
    const entry* e = find(handle);
    return e != nullptr ? e->state : uint8_t(statefree);
}

int tlookupmanagement::count() const {
    int n = 0;
    for (const entry& e : entries_)
        if (e.state != statefree) ++n;
    return n;
}

void tlookupmanagement::setcapacity(int capacity) {
    capacity = std::max(1, capacity);
    // Entries past the new end are completed first, so no callback is lost.
    for (size_t i = size_t(capacity); i < entries_.size(); ++i)
        if (entries_[i].state != statefree) complete(entries_[i].handle);
    entries_.resize(size_t(capacity));
    if (start_ >= capacity) start_ = 0;
}

void tlookupmanagement::setworkerlimit(int limit) {
    workerlimit_ = std::clamp(limit, 1, workerslots);
}

// Brings the workers in line with the limit, but leaves a busy one above it until a later call
// finds it idle.
void tlookupmanagement::syncworkers() {
    if (programstate != 0) return;
    for (int i = 0; i < workerslots; ++i) {
        tlookupthread*& w = workers_[size_t(i)];
        if (i < workerlimit_ && w == nullptr) {
            w = new tlookupthread;
            w->onnotify = notifyof<&tlookupmanagement::workerdone>(this);
            ++workersalive_;
        } else if (i >= workerlimit_ && w != nullptr && !w->isbusy()) {
            w->stop();
            w = nullptr;
            --workersalive_;
        }
    }
}

tlookupthread* tlookupmanagement::findidleworker() {
    syncworkers();
    for (int i = 0; i < workerlimit_ && i < workerslots; ++i)
        if (workers_[size_t(i)] != nullptr && !workers_[size_t(i)]->isbusy()) return workers_[size_t(i)];
    return nullptr;
}

// Entries are visited from start_ onwards, and start_ moves by the worker limit each round: with a
// limit of 4, rounds begin at 0, 4, 8 and so on, so low indexes do not always get the workers
// first.
void tlookupmanagement::tick(tobjectex*) {
    if (programstate >= 2) return;
    try {
        const int n = int(entries_.size());
        bool mayuseworkers = true, queued = false;
        for (int k = 0; k < n; ++k) {
            const int index = (start_ + k) % n;
            if (entries_[size_t(index)].state != statequeued) continue;
            queued = true;
            entry& e = entries_[size_t(index)];
            uint32_t found = 0;
            if (isdottedname(e.hostname)) {
                e.address = texttoip(e.hostname);
                e.state = statedone;
                finish(e);
            } else if (cache.find(e.hostname, found)) {
                e.address = found;
                e.state = statedone;
                finish(e);
            } else if (mayuseworkers) {
                tlookupthread* worker = findidleworker();
                if (worker == nullptr) {
                    // The scan goes on without workers, because later entries may still be dotted
                    // or cached.
                    mayuseworkers = false;
                } else {
                    // Marked as running before the start, so the next tick does not hand it out
                    // again. The worker gets its own copy of the name, as the entry may be freed
                    // before it is done.
                    e.state = staterunning;
                    worker->request = e.handle;
                    worker->hostname = e.hostname;
                    worker->start();
                }
            }
        }
        start_ += std::max(1, workerlimit_);
        if (start_ >= n) start_ = 0;
        listeners.notify();
        if (queued) activity_ = tickms();
        if (timer_ != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot))
                timers->setinterval(timer_, (tickms() - activity_ < quietafter ? 20 : 200) * msfixed);
    } catch (...) {
        swallowed();
    }
}

void tlookupmanagement::workerdone(tobjectex* sender) {
    if (programstate >= 2) return;
    auto* worker = dynamic_cast<tlookupthread*>(sender);
    if (worker == nullptr) return;
    try {
        uint32_t result = worker->result;
        // 0 is a failure and is not mapped. The cache gets the mapped address, so tick can use a
        // hit as it is.
        if (result != 0 && mapresults)
            if (tmapperip* mapper = getipmapper()) result = mapper->forward(result);
        // The name is the worker's; the request may be gone already.
        cache.store(worker->hostname, result);
        entry* e = find(worker->request);
        if (e == nullptr || e->state == statedone) return;
        e->address = result;
        e->state = statedone;
        finish(*e);
    } catch (...) {
        swallowed();
    }
}

// tmapperip

tmapperip::tmapperip() = default;

uint32_t tmapperip::forward(uint32_t address) const {
    const int i = first_.indexof(0, int32_t(address));
    return i >= 0 ? uint32_t(second_.item(i)) : address;
}

uint32_t tmapperip::reverse(uint32_t address) const {
    const int i = second_.indexof(0, int32_t(address));
    return i >= 0 ? uint32_t(first_.item(i)) : address;
}

int tmapperip::count() const {
    return std::min(first_.count(), second_.count());
}

// Both lists are written at the shared count, so each pair sits at one index, which forward and
// reverse rely on.
void tmapperip::addpair(uint32_t first, uint32_t second) {
    const int n = count();
    first_.setitem(n, int32_t(first));
    second_.setitem(n, int32_t(second));
}

tlookupmanagement* getlookups() {
    return getservice<tlookupmanagement>(&lookupsslot);
}

tmapperip* getipmapper() {
    return getservice<tmapperip>(&ipmapperslot);
}

} // namespace tolvex
