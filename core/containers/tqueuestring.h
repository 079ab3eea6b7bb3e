// A fixed-capacity ring of queued items, each a text, a pointer-sized value, a 16-bit word
// and a 32-bit integer (the UDP channels queue datagram, peer address and port in it).
// Items come out in the order they went in; a full queue refuses a put.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/dynamiclist.h"

namespace tolvex {

class tqueuestring : public tobjectex {
public:
    tqueuestring();
    ~tqueuestring() override;

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    // At least 10 slots; slots beyond a smaller capacity are dropped with what they hold.
    void setcapacity(int n);
    bool hasfree() const { return count_ < capacity_; }
    bool hasready() const { return count_ > 0; }

    bool put(const std::string& text, int64_t pointer, uint16_t word, int32_t integer);
    // Outputs are cleared first; false when nothing is queued.
    bool take(std::string& text, int64_t& pointer, uint16_t& word, int32_t& integer);

private:
    enum : uint8_t { slotfree = 0, slotbusy = 1, slotready = 2 };
    void recount();

    tdynamicbyte states_;
    tdynamicstring texts_;
    tdynamicinteger integers_;
    tdynamiccurrency pointers_;
    tdynamicword words_;
    int32_t count_ = 0, capacity_ = 0, putat_ = 0, takeat_ = 0;
};

} // namespace tolvex
