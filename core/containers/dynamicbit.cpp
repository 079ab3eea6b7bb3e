/*
 * Stores flags packed eight to a byte in a byte list it owns. bitcount_ is kept apart from the
 * list's own count and capacity, and access checks the capacity too because the list can refuse to
 * grow. setbitcount asks for an exact size, setbit grows in steps, and getbytes brings the list's
 * count into line before it copies the bytes out.
 */
#include "core/containers/dynamicbit.h"

#include "core/general/freeobj.h"
#include "core/services/counters.h"

#include <algorithm>

namespace tolvex {

tdynamicbit::tdynamicbit() : bytes_(new tdynamicbyte()) {
    countobjectkind(okdynamicother, countup);
    bytes_->setgrowstep(defaultgrowstep > 0 ? defaultgrowstep : 1600);
    // New bytes start clear (clearbyte).
    bytes_->oninititem = [](tdynamiclist& list, int index) { list.memory()[index] = 0; };
}

tdynamicbit::~tdynamicbit() {
    freeobj(bytes_);
    countobjectkind(okdynamicother, countdown);
}

void tdynamicbit::setbitcount(int n) {
    bitcount_ = std::max(n, 0);
    // 10 bits give (10 + 7) / 8 = 2 bytes; the 64-bit sum cannot overflow near INT32_MAX.
    const int size = static_cast<int>((static_cast<int64_t>(bitcount_) + 7) / 8);
    bytes_->setsize(size, size, 1);
}

bool tdynamicbit::getbit(int index) const {
    if (index < 0 || index >= bitcount_ || index / 8 >= bytes_->capacity()) return false;
    return (bytes_->items()[index / 8] >> (index % 8)) & 1;
}

void tdynamicbit::setbit(int index, bool value) {
    if (index < 0) return;
    if (index >= bitcount_) {
        // On an empty array with a step of 1600, setting bit 5 makes the bit count 1605.
        const int64_t b = static_cast<int64_t>(index) + bytes_->growstep();
        if (b > INT32_MAX - 7) return;
        if (!bytes_->growto(static_cast<int>((b + 7) / 8))) return;
        bitcount_ = static_cast<int>(b);
    }
    if (index / 8 >= bytes_->capacity()) return;
    uint8_t& byte = bytes_->items()[index / 8];
    const auto mask = static_cast<uint8_t>(1u << (index % 8));
    byte = value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

std::string tdynamicbit::getbytes() {
    bytes_->setcount(std::min(bitcount_, bytes_->capacity()));
    return bytes_->getbytes();
}

void tdynamicbit::setbytes(const std::string& data) {
    bytes_->setbytes(data);
    bitcount_ = static_cast<int>(std::min<int64_t>(8LL * bytes_->capacity(), INT32_MAX));
}

} // namespace tolvex
