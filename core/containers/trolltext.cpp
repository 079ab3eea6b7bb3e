/*
 * Keeps recent lines in a vector used as a circle, with position_ on the newest; add does nothing
 * until setcapacity has given it a size.
 */
#include "core/containers/trolltext.h"

#include "core/diag/swallowed.h"

#include <algorithm>

namespace tolvex {

void trolltext::setcapacity(int size) {
    size = std::max(size, 0);
    if (size == capacity()) return;
    try {
        lines_.assign(static_cast<size_t>(size), std::string());
    } catch (...) {
        swallowed();
        // After a failed allocation the capacity is 0.
        lines_.clear();
    }
    clear();
}

void trolltext::clear() {
    position_ = 0;
    for (auto& line : lines_)
        line.clear();
}

void trolltext::add(const std::string& line) {
    if (lines_.empty()) return;
    // With capacity 3, lines land at 1, 2, 0 and then 1 again, over the oldest.
    position_ = (position_ + 1) % capacity();
    try {
        lines_[static_cast<size_t>(position_)] = line;
    } catch (...) {
        swallowed();
    }
}

std::string trolltext::line(int index) const {
    return index >= 0 && index < capacity() ? lines_[static_cast<size_t>(index)] : std::string();
}

std::string trolltext::text() const {
    std::string all;
    // Starting one past the newest line gives the oldest; the last step wraps back to position_.
    for (int i = 1; i <= capacity(); ++i) {
        const std::string& l = lines_[static_cast<size_t>((position_ + i) % capacity())];
        if (!l.empty()) all += l + "\r\n";
    }
    return all;
}

} // namespace tolvex
