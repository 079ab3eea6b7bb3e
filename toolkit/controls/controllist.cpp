/*
 * Keeps a control's children in a vector where add() lets a control appear only once, and frees
 * them as a group. remove() finds its entry through indexof(), which fails under the lock, so the
 * lock blocks removal too.
 */
#include "toolkit/controls/controllist.h"

#include <algorithm>

#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

int tvirtualcontrollist::indexof(const tvirtualcontrol* control) const {
    if (locked() || control == nullptr) return -1;
    const auto it = std::find(items_.begin(), items_.end(), control);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int tvirtualcontrollist::add(tvirtualcontrol* control, bool atend) {
    if (locked() || control == nullptr) return -1;
    // Taking the control out first turns a repeated add into a move: with a, b, c, adding a at the
    // end gives b, c, a and returns 2.
    remove(control);
    changed = 1;
    if (!atend) {
        items_.insert(items_.begin(), control);
        return 0;
    }
    items_.push_back(control);
    return count() - 1;
}

bool tvirtualcontrollist::remove(tvirtualcontrol* control) {
    const int index = indexof(control);
    if (index < 0) return false;
    items_.erase(items_.begin() + index);
    changed = 1;
    return true;
}

void tvirtualcontrollist::clear() {
    items_.clear();
    changed = 1;
}

void tvirtualcontrollist::freeall(tvirtualcontrol* except) {
    if (locked() || items_.empty()) return;
    // If freeing a child leads back to remove(), the lock makes that call return false, so i still
    // names the right entry for the erase below.
    lock();
    for (int i = count() - 1; i >= 0; --i) {
        tvirtualcontrol* child = items_[static_cast<size_t>(i)];
        if (child == except) continue;
        child->parent = nullptr;
        tvirtualcontrol::freecontrol(child);
        items_.erase(items_.begin() + i);
    }
    unlock();
    changed = 1;
}

} // namespace tolvex
