// The ordered list of a control's children. It refers to them and does not own them; while
// it is locked (its children are being freed) every change is refused.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

#include "core/services/objectex.h"

namespace tolvex {

class tvirtualcontrol;

class tvirtualcontrollist : public tobjectex {
public:
    int32_t lockcount = 0;
    uint8_t changed = 0; // set by every change; the form clears it when it re-places the tree

    void lock() { ++lockcount; }
    void unlock() {
        if (lockcount > 0) --lockcount;
    }
    bool locked() const { return lockcount > 0; }

    // -1 when absent or while locked.
    int indexof(const tvirtualcontrol* control) const;
    // A control already in the list is taken out first; at the end, or at index 0. -1 while
    // locked or for none.
    int add(tvirtualcontrol* control, bool atend);
    bool remove(tvirtualcontrol* control);
    // Empties the list, freeing nothing.
    void clear();
    // Frees every child from the last to the first, keeping the exception (and its entry).
    void freeall(tvirtualcontrol* except);

    int count() const { return static_cast<int>(items_.size()); }
    tvirtualcontrol* item(int index) const {
        return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
    }

private:
    std::vector<tvirtualcontrol*> items_;
};

} // namespace tolvex
