// An ordered list of notify events, all called in turn with the list as sender, optionally
// letting the user interface process its messages between calls (so handlers may be
// re-entered). Removed entries stay as holes, so indices handed out stay valid.
#pragma once

#include <cstdint>

#include "core/containers/dynamiclist.h"

namespace tolvex {

class tnotifylist : public tobjectex {
public:
    tnotifylist();
    ~tnotifylist() override = default;

    int count() const { return events_.count(); }
    // Appends the event at the end and answers its index; -1 on failure.
    int add(const tnotifyevent& event);
    // Clears the entry the variable names (when valid) and sets the variable to -1.
    void remove(int& index);
    void notify() { notifypaced(-1); }
    // interval (fixed-point ms): negative never pumps, 0 pumps after every call, otherwise
    // at most once per interval.
    void notifypaced(int64_t interval);

private:
    int64_t lastpump_;
    tdynamicnotifyevent events_;
};

} // namespace tolvex
