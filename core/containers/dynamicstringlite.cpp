/*
 * Keeps each text as a slice of a shared block string, with its 1-based start and its length in
 * two parallel lists. setitem either appends a text to its block or splices the new one over the
 * old and moves the starts behind it, and item copies the slice back out. setsize resizes the
 * blocks and both lists together, and capacity_ is the bound that setitem checks before touching
 * the lists' raw memory, so it must not exceed what they hold.
 */
#include "core/containers/dynamicstringlite.h"

#include "core/diag/swallowed.h"
#include "core/general/freeobj.h"
#include "core/general/lines.h"
#include "core/general/textroutines.h"
#include "core/services/counters.h"

#include <algorithm>

namespace tolvex {

// The step is rounded up to a multiple of blocksize: 250 becomes (250 + 99) / 100 * 100 = 300,
// while 200 stays 200.
tdynamicstringlite::tdynamicstringlite()
    : blocks_(new tdynamicstring()), starts_(new tdynamicinteger()), lengths_(new tdynamicinteger()),
      growstep_(defaultgrowstep > 0 ? defaultgrowstep : 200) {
    // Whole blocks per grow step, so every block's hundred entries exist.
    growstep_ = std::max(blocksize, (growstep_ + blocksize - 1) / blocksize * blocksize);
    countobjectkind(okdynamicother, countup);
}

tdynamicstringlite::~tdynamicstringlite() {
    freeobj(blocks_);
    freeobj(starts_);
    freeobj(lengths_);
    countobjectkind(okdynamicother, countdown);
}

void tdynamicstringlite::setsize(int count, int capacity) {
    capacity = std::max(capacity, 0);
    if (capacity != capacity_) {
        // Integer division plus one covers a partly used last block: capacity 250 gives 3 blocks,
        // and capacity 200 also gives 3, one of them spare.
        const int blocks = capacity == 0 ? 0 : capacity / blocksize + 1;
        if (!starts_->setsize(capacity, capacity, 4) || !lengths_->setsize(capacity, capacity, 4) ||
            !blocks_->setsize(blocks, blocks, blocks_->itemsize())) {
            // Keep the three lists in step with what they could take.
            capacity = std::min(starts_->capacity(), lengths_->capacity());
        }
        capacity_ = capacity;
    }
    count_ = std::clamp(count, 0, capacity_);
}

void tdynamicstringlite::makeroom(int index) {
    if (index < capacity_) return;
    // Computed in 64 bits because an index near the int limit would overflow. With a step of 200,
    // index 450 gives 200 * (2 + 1) = 600.
    const int64_t wanted = static_cast<int64_t>(growstep_) * (index / growstep_ + 1);
    // Past this limit the capacity stays as it was, and setitem then drops the text.
    if (wanted > INT32_MAX / 8) return;
    setsize(count_, static_cast<int>(wanted));
}

void tdynamicstringlite::clear() {
    count_ = 0;
    capacity_ = 0;
    blocks_->clear();
    starts_->clear();
    lengths_->clear();
}

void tdynamicstringlite::settext(const std::string& text) {
    clear();
    int pos = 1;
    std::string line;
    while (nextline(pos, text, line))
        setitem(count_, line);
}

std::string tdynamicstringlite::item(int index) const {
    if (index < 0 || index >= count_) return {};
    const int start = starts_->item(index), length = lengths_->item(index);
    if (start == 0 || length == 0) return {};
    return copy(blocks_->item(index / blocksize), start, length);
}

void tdynamicstringlite::setitem(int index, const std::string& text) {
    try {
        if (index < 0) return;
        makeroom(index);
        if (index >= capacity_) return;
        if (index >= count_) count_ = index + 1;
        const int b = index / blocksize;
        std::string block = blocks_->item(b);
        const int start = starts_->items()[index];
        const int length = lengths_->items()[index];
        const int newlength = static_cast<int>(text.size());
        // Example: block "abcdef" holds texts at starts 1, 4 and 6. Setting the second to "wxyz"
        // gives "abcwxyzf", change is 2, and the third start moves from 6 to 8.
        if (start > 0) {
            block = copy(block, 1, start - 1) + text + copyfrom(block, start + length);
            lengths_->items()[index] = newlength;
            // With start back at 0 the item counts as empty, so its next text is appended at the
            // end of the block.
            if (text.empty()) starts_->items()[index] = 0;
            const int change = newlength - length;
            if (change != 0) {
                const int last = std::min((b + 1) * blocksize, capacity_);
                // Only this block's entries share the string. Empty items have start 0 and so are
                // never shifted.
                for (int i = b * blocksize; i < last; ++i)
                    if (i != index && starts_->items()[i] > start) starts_->items()[i] += change;
            }
            blocks_->setitem(b, block);
        } else if (!text.empty()) {
            starts_->items()[index] = static_cast<int>(block.size()) + 1;
            lengths_->items()[index] = newlength;
            blocks_->setitem(b, block + text);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
