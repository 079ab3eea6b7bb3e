// Host-name lookups away from the user-interface thread. Dotted addresses are answered at
// once, repeated names from a short-lived cache, the rest by worker threads through the
// platform resolver; every answer comes back on the UI thread through the request's callback.
#pragma once

#include "core/containers/dynamiclist.h"
#include "core/containers/tnotifylist.h"
#include "core/services/rootobject.h"
#include "core/timers/task.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tolvex {

// Recent answers by name (any case); failures (address 0) are kept too.
class tlookuphistory : public tobjectex {
public:
    explicit tlookuphistory(int capacity = 256);
    ~tlookuphistory() override = default;

    // A fresh entry's address: only when the capacity is above 0 and the entry is at most
    // maxage old.
    bool find(const std::string& name, uint32_t& address) const;
    void store(const std::string& name, uint32_t address);
    void resize(int capacity);
    int capacity() const { return capacity_; }

    int64_t maxage; // fixed-point ms

private:
    int freshindex(const std::string& name) const;

    int ring_ = 0;
    int capacity_ = 0;
    tdynamicname names_;
    tdynamiccurrency times_;
    tdynamicinteger addresses_;
    tdynamicboolean writing_;
};

class tlookupmanagement;

// One lookup per round on its own thread.
class tlookupthread : public ttask {
public:
    void work() override;

    std::string hostname;
    uint32_t result = 0;
    uint64_t request = 0;
};

class tlookupmanagement : public trootobject {
public:
    static constexpr int workerslots = 100;
    enum : uint8_t { statefree = 0, statequeued = 1, staterunning = 2, statedone = 3 };
    // Called once per request on the UI thread: sender, lookup handle, caller data.
    using callback = std::function<void(tobjectex* sender, uint64_t handle, uint64_t data)>;

    tlookupmanagement();
    ~tlookupmanagement() override;
    void create() override;

    // Queues a lookup of a host name, a host name and port, or an address without its scheme;
    // the handle is 0 when every entry is taken.
    void request(const std::string& text, uint64_t& handle, callback done, uint64_t data);
    // Runs the callback now with whatever address the request has, then frees it.
    void complete(uint64_t handle);
    uint32_t address(uint64_t handle) const;
    uint16_t port(uint64_t handle) const;
    uint8_t state(uint64_t handle) const;
    bool isdone(uint64_t handle) const { return state(handle) == statedone; }
    bool isvalid(uint64_t handle) const;
    int count() const;
    bool canclose() override { return count() == 0; }
    void setcapacity(int capacity);
    void setworkerlimit(int limit);
    int workerlimit() const { return workerlimit_; }
    int workersalive() const { return workersalive_; }

    // One round over the queue (the timer's work; tests call it directly).
    void tick(tobjectex* sender = nullptr);
    void workerdone(tobjectex* sender);

    tlookuphistory cache;
    tnotifylist listeners;
    bool mapresults = false;
    int64_t requests = 0; // fixed-point count

private:
    struct entry {
        uint8_t state = statefree;
        bool reserved = false;
        uint64_t data = 0;
        uint64_t handle = 0;
        std::string text;
        std::string hostname;
        uint32_t address = 0;
        uint16_t port = 0;
        callback done;
    };
    entry* find(uint64_t handle);
    const entry* find(uint64_t handle) const;
    void finish(entry& e);
    void syncworkers();
    tlookupthread* findidleworker();

    std::vector<entry> entries_;
    std::array<tlookupthread*, workerslots> workers_{};
    int64_t activity_ = 0;
    int64_t created_ = 0;
    int workersalive_ = 0;
    int start_ = 0;
    int timer_ = 0;
    uint32_t ids_ = 0;
    int workerlimit_ = 1;
};

// Two lists of IPv4 addresses in pairs; nothing adds pairs yet, so both directions answer
// their argument.
class tmapperip : public trootobject {
public:
    tmapperip();
    ~tmapperip() override = default;
    uint32_t forward(uint32_t address) const;
    uint32_t reverse(uint32_t address) const;
    int count() const;
    void addpair(uint32_t first, uint32_t second);

private:
    tdynamicinteger first_;
    tdynamicinteger second_;
};

// True when the name is an IPv4 address in dotted form (it reads back the same, any case).
bool isdottedname(const std::string& name);

} // namespace tolvex
