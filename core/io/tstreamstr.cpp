/*
 * Serves reads, writes and seeks straight on the caller's string through one position that read
 * and write both advance. The length is asked afresh on each call, so only the position can go
 * stale when the owner changes the string.
 */
#include "core/io/tstreamstr.h"

#include <algorithm>
#include <cstring>

#include "core/diag/swallowed.h"
#include "core/services/counters.h"

namespace tolvex {

tstreamstr::tstreamstr(std::string* target) : target_(target) {
    countobjectkind(okstreamstr, countup);
}

tstreamstr::~tstreamstr() {
    countobjectkind(okstreamstr, countdown);
}

int32_t tstreamstr::size() const {
    return target_ ? static_cast<int32_t>(std::min<size_t>(target_->size(), INT32_MAX)) : 0;
}

int32_t tstreamstr::read(void* buffer, int32_t count) {
    if (!target_ || !buffer || count <= 0) return 0;
    // The difference goes negative when the owner has shortened the string behind the stream; the
    // next test then answers 0.
    const int32_t n = std::min(count, size() - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer, target_->data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t tstreamstr::write(const void* buffer, int32_t count) {
    if (!target_ || count < 0 || (count > 0 && !buffer)) return 0;
    const int64_t end = int64_t(position_) + count;
    if (end > INT32_MAX) return 0;
    try {
        // Resizing first drops the old tail: 3 bytes written at position 2 of a 10-byte string
        // leave 5, and a count of 0 truncates at the position.
        target_->resize(static_cast<size_t>(end));
    } catch (...) {
        swallowed();
        return 0;
    }
    if (count > 0) std::memcpy(target_->data() + position_, buffer, static_cast<size_t>(count));
    position_ = static_cast<int32_t>(end);
    return count;
}

int32_t tstreamstr::seek(int32_t offset, int origin) {
    if (!target_) return 0;
    const int64_t length = size();
    int64_t at = position_;
    switch (origin) {
    case 0:
        at = offset;
        break;
    case 1:
        at = int64_t(position_) + offset;
        break;
    case 2:
        // The offset counts backwards: 10 on a 100-byte string lands on 90.
        at = length - offset;
        break;
    default:
        break;
    }
    position_ = static_cast<int32_t>(std::clamp<int64_t>(at, 0, length));
    return position_;
}

void tstreamstr::setsize(int32_t newsize) {
    if (!target_) return;
    try {
        target_->resize(static_cast<size_t>(std::max(newsize, 0)));
    } catch (...) {
        swallowed();
        return;
    }
    position_ = std::min(position_, size());
}

} // namespace tolvex
