// Per-address limits: for every client address seen by a server of the process within the
// window (a day), its requests, failed requests, bytes and refusals, and whether a new request
// from it stays within the hit, error and byte limits (0: no limit). One process-wide service.
#pragma once

#include "core/services/rootobject.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvex {

class tsecurityip : public trootobject {
public:
    static constexpr int32_t nostatus = INT32_MIN; // admission: neither success nor failure
    static constexpr int reportrows = 200;

    tsecurityip();

    // Finds or takes the address's slot, counts the request and answers whether the address
    // is within every limit; refusals is its refusal count. Bytes are fixed point.
    bool check(uint32_t address, int32_t status, int32_t& refusals, bool log, bool counthit, int64_t bytes);
    void record(uint32_t address, int32_t status, bool log, bool counthit, int64_t bytes);
    // Hit limit, error limit and byte limit from three settings slots from the first one.
    void loadsettings(int first);
    void sethitlimit(int32_t count) { hitlimit_ = count < 0 ? 0 : count; }
    void seterrorlimit(int32_t count) { errorlimit_ = count < 0 ? 0 : count; }
    void setbytelimit(int64_t bytes) { bytelimit_ = bytes < 0 ? 0 : bytes; }
    void setwindow(int64_t ms) { window_ = ms < 0 ? 0 : ms; }
    void setcapacity(int count);
    int capacity() const { return int(address_.size()); }
    // The table of live addresses: refused ones first in slot order, then the others by
    // descending hits, filled with empty lines to 200 rows. Separator TAB and CR LF when empty.
    void reporttable(bool title, std::string separator, std::string& text, std::string lineend);

    // What the table holds for an address (-1 slot when none); for the pages and tests.
    int findslot(uint32_t address, bool create);
    int32_t hits(int slot) const { return at(hits_, slot); }
    int32_t errors(int slot) const { return at(errors_, slot); }
    int32_t refusals(int slot) const { return at(refusals_, slot); }
    int64_t bytes(int slot) const { return at(bytes_, slot); }

    static bool iserror(int32_t status) { return status != nostatus && (status < 200 || status > 399); }

private:
    template <class T> static T at(const std::vector<T>& list, int slot) {
        return slot >= 0 && slot < int(list.size()) ? list[size_t(slot)] : T{};
    }
    bool expired(int slot, int64_t cutoff) const { return firstseen_[size_t(slot)] < cutoff; }
    bool withinlimits(int slot) const;
    void clearslot(int slot, int64_t now);
    int64_t cutoff(int64_t now) const { return now - window_ < 0 ? 0 : now - window_; }

    uint32_t lastaddress_ = 0;
    int lastslot_ = -1;
    int32_t hitlimit_ = 0;
    int32_t errorlimit_ = 0;
    int64_t bytelimit_ = 0;
    std::vector<int32_t> refusals_, hits_, errors_;
    std::vector<int64_t> bytes_;
    std::vector<uint32_t> address_;
    int64_t window_;
    std::vector<int64_t> firstseen_;
    // Address to slot, so that a look-up need not scan the table; the scan order of a
    // newcomer (first free or expired slot, else the fewest hits) stays as it was.
    std::unordered_map<uint32_t, int> index_;
};

} // namespace tolvex
