/*
 * Stores queued items across five parallel lists, where one slot index selects the state, text,
 * integer, pointer and word of an item. The state decides who may use a slot: put looks for a free
 * one from putat_, take for a ready one from takeat_, each going round the ring at most once.
 * Capacity starts at 0, so puts are refused until setcapacity has been called. Changes in capacity
 * and use are also reported to the memory counters.
 */
#include "core/containers/tqueuestring.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/services/counters.h"

namespace tolvex {

tqueuestring::tqueuestring() {
    countobjectkind(okdynamicother, countup);
    for (tdynamiclist* list : {static_cast<tdynamiclist*>(&states_), static_cast<tdynamiclist*>(&texts_),
                               static_cast<tdynamiclist*>(&integers_), static_cast<tdynamiclist*>(&pointers_),
                               static_cast<tdynamiclist*>(&words_)})
        list->setgrowstep(1000);
}

tqueuestring::~tqueuestring() {
    // Takes back what this queue still has booked, so the shared totals do not keep counting it.
    countmemory(mkqueuecapacity, -int64_t(capacity_) * fixedone);
    countmemory(mkqueueinuse, -int64_t(count_) * fixedone);
    countobjectkind(okdynamicother, countdown);
}

void tqueuestring::recount() {
    int n = 0;
    for (int i = 0; i < capacity_; ++i)
        if (states_.item(i) != slotfree) ++n;
    // Only the difference from the old count is booked, since the old count is already in the
    // total.
    countmemory(mkqueueinuse, int64_t(n - count_) * fixedone);
    count_ = n;
}

void tqueuestring::setcapacity(int n) {
    n = std::max(n, 10);
    if (n == capacity_) return;
    try {
        bool ok = true;
        for (tdynamiclist* list : {static_cast<tdynamiclist*>(&states_), static_cast<tdynamiclist*>(&texts_),
                                   static_cast<tdynamiclist*>(&integers_), static_cast<tdynamiclist*>(&pointers_),
                                   static_cast<tdynamiclist*>(&words_)})
            ok = list->setsize(n, n, list->itemsize()) && ok;
        // If a list could not be resized, the shortest one sets the capacity, so each slot index
        // is valid in all five.
        if (!ok) n = std::min({states_.count(), texts_.count(), integers_.count(), pointers_.count(), words_.count()});
    } catch (...) {
        swallowed();
        return;
    }
    countmemory(mkqueuecapacity, int64_t(n - capacity_) * fixedone);
    capacity_ = n;
    if (putat_ >= capacity_) putat_ = 0;
    if (takeat_ >= capacity_) takeat_ = 0;
    // Dropped slots may have held items, so the count is rebuilt; recount scans up to capacity_,
    // which must be updated first.
    recount();
}

bool tqueuestring::put(const std::string& text, int64_t pointer, uint16_t word, int32_t integer) {
    if (!hasfree()) return false;
    try {
        // putat_ rests on the slot filled last, not on the one after. In an empty ring the first
        // put fills slot 0; if that is still ready, the next put starts at 0, passes it and fills
        // 1.
        for (int i = 0, at = putat_; i < capacity_; ++i, at = (at + 1) % capacity_) {
            if (states_.item(at) != slotfree) continue;
            states_.setitem(at, slotbusy);
            texts_.setitem(at, text);
            pointers_.setitem(at, pointer);
            words_.setitem(at, word);
            integers_.setitem(at, integer);
            // Ready is set only after all four values are stored, because take accepts a slot on
            // its state alone.
            states_.setitem(at, slotready);
            ++count_;
            countmemory(mkqueueinuse, fixedone);
            putat_ = at;
            return true;
        }
    } catch (...) {
        swallowed();
    }
    return false;
}

bool tqueuestring::take(std::string& text, int64_t& pointer, uint16_t& word, int32_t& integer) {
    text.clear();
    pointer = 0;
    word = 0;
    integer = 0;
    if (!hasready()) return false;
    try {
        for (int i = 0, at = takeat_; i < capacity_; ++i, at = (at + 1) % capacity_) {
            if (states_.item(at) != slotready) continue;
            states_.setitem(at, slotbusy);
            text = texts_.item(at);
            pointer = pointers_.item(at);
            word = words_.item(at);
            integer = integers_.item(at);
            // The slot is emptied before it is marked free, so a taken text does not linger in the
            // ring.
            texts_.setitem(at, "");
            pointers_.setitem(at, 0);
            words_.setitem(at, 0);
            integers_.setitem(at, 0);
            states_.setitem(at, slotfree);
            count_ = std::max(count_ - 1, 0);
            countmemory(mkqueueinuse, -fixedone);
            takeat_ = at;
            return true;
        }
    } catch (...) {
        swallowed();
        // Only the text is cleared again; the other outputs may hold values already read, so they
        // count only when the result is true.
        text.clear();
    }
    return false;
}

} // namespace tolvex
