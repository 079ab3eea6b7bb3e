// A flat list of control references, as the form builds them for the focus order and the
// shortcuts; it owns none of them.
#pragma once

#include <vector>

namespace tolvex {

class tvirtualcontrol;

class tvirtualcontrols {
public:
    int count() const { return static_cast<int>(items_.size()); }
    tvirtualcontrol* item(int index) const {
        return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
    }
    void add(tvirtualcontrol* control) { items_.push_back(control); }
    // Stores at an index, growing the list when needed; a negative index is ignored.
    void put(int index, tvirtualcontrol* control) {
        if (index < 0) return;
        if (index >= count()) items_.resize(static_cast<size_t>(index) + 1, nullptr);
        items_[static_cast<size_t>(index)] = control;
    }
    int indexof(const tvirtualcontrol* control) const {
        for (int i = 0; i < count(); ++i)
            if (items_[static_cast<size_t>(i)] == control) return i;
        return -1;
    }
    const std::vector<tvirtualcontrol*>& items() const { return items_; }

private:
    std::vector<tvirtualcontrol*> items_;
};

} // namespace tolvex
