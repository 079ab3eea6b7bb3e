/*
 * Counts what each client address does within a time window and answers whether it is still within
 * the hit, error and byte limits. Parallel vectors hold one address per slot, and index_ leads
 * from an address to its slot, so the two must change together. A request enters through check,
 * which has findslot find or take a slot, adds to its counters and only then compares them with
 * the limits. The window starts at the address's first request and does not slide with later ones.
 */
#include "net/server/securityip.h"

#include "core/general/dates.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/timers/tickclock.h"
#include "net/server/rawlog.h"

#include <algorithm>

namespace tolvex {

tsecurityip::tsecurityip() : window_(86400000 * msfixed) {
    setcapacity(10000);
}

// Slots below the new size keep their address and counters; a smaller table loses those above it.
// The index and the remembered last look-up could still name a cut slot, so both are rebuilt or
// dropped. A count of 0 or less gives one slot.
void tsecurityip::setcapacity(int count) {
    try {
        const size_t n = size_t(std::max(1, count));
        refusals_.resize(n, 0);
        hits_.resize(n, 0);
        errors_.resize(n, 0);
        bytes_.resize(n, 0);
        address_.resize(n, 0);
        firstseen_.resize(n, 0);
        index_.clear();
        for (size_t i = 0; i < n; ++i)
            if (address_[i] != 0) index_[address_[i]] = int(i);
        lastaddress_ = 0;
        lastslot_ = -1;
    } catch (...) {
        swallowed();
    }
}

void tsecurityip::clearslot(int slot, int64_t now) {
    const size_t i = size_t(slot);
    refusals_[i] = hits_[i] = errors_[i] = 0;
    bytes_[i] = 0;
    firstseen_[i] = now;
}

int tsecurityip::findslot(uint32_t address, bool create) {
    try {
        // Address 0 marks a free slot in the table, so it cannot own one.
        if (address == 0) return -1;
        const int64_t now = tickms();
        const int64_t limit = cutoff(now);
        if (address == lastaddress_ && lastslot_ >= 0 && lastslot_ < capacity() &&
            address_[size_t(lastslot_)] == address && !expired(lastslot_, limit))
            return lastslot_;
        int found = -1;
        if (auto it = index_.find(address); it != index_.end() && address_[size_t(it->second)] == address) {
            found = it->second;
            // An address that returns after its window keeps its slot and starts from zero, even
            // when create is false.
            if (expired(found, limit)) clearslot(found, now);
        } else if (create) {
            int free = -1, fallback = -1;
            for (int i = 0; i < capacity(); ++i) {
                if (address_[size_t(i)] == 0 || expired(i, limit)) {
                    free = i;
                    break;
                }
                // Only strictly fewer hits replace the candidate, so the lowest slot wins a tie:
                // hits of 5, 2, 2 give slot 1. It is used when the scan meets no free or expired
                // slot.
                if (fallback < 0 || hits_[size_t(i)] < hits_[size_t(fallback)]) fallback = i;
            }
            found = free >= 0 ? free : fallback;
            if (found >= 0) {
                // The old address must leave the index before it is overwritten, or its entry
                // would go on pointing at a slot that now belongs to another address.
                if (address_[size_t(found)] != 0) index_.erase(address_[size_t(found)]);
                address_[size_t(found)] = address;
                index_[address] = found;
                clearslot(found, now);
            }
        }
        if (found >= 0) {
            lastaddress_ = address;
            lastslot_ = found;
        }
        return found;
    } catch (...) {
        swallowed();
        return -1;
    }
}

bool tsecurityip::withinlimits(int slot) const {
    const size_t i = size_t(slot);
    // Reaching a limit is still allowed: with a hit limit of 100 the 100th request passes and the
    // 101st is refused.
    return (hitlimit_ == 0 || hits_[i] <= hitlimit_) && (errorlimit_ == 0 || errors_[i] <= errorlimit_) &&
           (bytelimit_ == 0 || bytes_[i] <= bytelimit_);
}

bool tsecurityip::check(uint32_t address, int32_t status, int32_t& refusals, bool log, bool counthit, int64_t bytes) {
    refusals = 0;
    try {
        const int slot = findslot(address, true);
        if (slot < 0) return false;
        const size_t i = size_t(slot);
        if (counthit) ++hits_[i];
        if (iserror(status)) ++errors_[i];
        if (bytes >= msfixed) bytes_[i] += bytes;
        const bool allowed = withinlimits(slot) && !expired(slot, cutoff(tickms()));
        // A call that counts no hit still adds its error and bytes, but neither a refusal nor a
        // log line.
        if (counthit && !allowed) {
            ++refusals_[i];
            if (log)
                if (trawlog* logs = getrawlog()) logs->logbanned(address, hits_[i], bytes_[i], errors_[i]);
        }
        refusals = refusals_[i];
        return allowed;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tsecurityip::record(uint32_t address, int32_t status, bool log, bool counthit, int64_t bytes) {
    int32_t refusals = 0;
    check(address, status, refusals, log, counthit, bytes);
}

void tsecurityip::loadsettings(int first) {
    try {
        if (tvirtualstorage* store = getstorage()) {
            sethitlimit(store->getint(first));
            seterrorlimit(store->getint(first + 1));
            setbytelimit(store->getcurrency(first + 2));
        }
    } catch (...) {
        swallowed();
    }
}

void tsecurityip::reporttable(bool title, std::string separator, std::string& text, std::string lineend) {
    text.clear();
    try {
        if (separator.empty()) separator = "\t";
        if (lineend.empty()) lineend = "\r\n";
        if (title)
            text += "IP" + separator + captiontext("errors") + "/" + captiontext("hits") + separator +
                    captiontext("bandwidth") + separator + captiontext("time") + separator + captiontext("state") +
                    separator + lineend;
        const int64_t now = tickms();
        const int64_t limit = cutoff(now);
        std::vector<int> refused, others;
        for (int i = 0; i < capacity(); ++i) {
            if (address_[size_t(i)] == 0 || expired(i, limit)) continue;
            (withinlimits(i) ? others : refused).push_back(i);
        }
        std::stable_sort(others.begin(), others.end(),
                         [this](int a, int b) { return hits_[size_t(a)] > hits_[size_t(b)]; });
        refused.insert(refused.end(), others.begin(), others.end());
        tdates* dates = getdates();
        const std::string banned = captiontext("banned"), allowed = captiontext("allowed");
        int rows = 0;
        for (int slot : refused) {
            // Refused addresses stand first in the list, so the cut at 200 rows falls first on
            // allowed addresses with the fewest hits.
            if (rows == reportrows) break;
            const size_t i = size_t(slot);
            text += iptotext(address_[i]) + separator + thousands(errors_[i]) + "/" + thousands(hits_[i]) + separator +
                    thousands64(bytes_[i]) + separator +
                    (dates != nullptr ? dates->durationtextms(true, " ", now - firstseen_[i]) : std::string()) +
                    separator + (withinlimits(slot) ? allowed : banned) + lineend;
            ++rows;
        }
        // Three live addresses are followed by 197 blank lines; a title line comes on top of the
        // 200.
        for (; rows < reportrows; ++rows)
            text += lineend;
    } catch (...) {
        swallowed();
    }
}

tsecurityip* getipsecurity() {
    return getservice<tsecurityip>(&ipsecurityslot);
}

} // namespace tolvex
