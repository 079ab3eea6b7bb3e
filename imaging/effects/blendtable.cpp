/*
 * Fills the table behind a once flag, so later calls just return the stored pointer.
 */
#include "imaging/effects/blendtable.h"

#include <algorithm>
#include <new>

namespace tolvex {

const uint8_t* tblendtable::get() {
    std::call_once(once_, [this] {
        std::unique_ptr<uint8_t[]> t(new (std::nothrow) uint8_t[256 * 256 * 256]);
        // A failed allocation uses up the once flag, so later calls return null without another
        // try.
        if (!t) return;
        uint8_t* p = t.get();
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                for (int c = 0; c < 256; ++c)
                    *p++ = static_cast<uint8_t>(std::min((a * (255 - c) + b * c) / 255, 255));
        table_ = std::move(t);
        ++builds_;
    });
    return table_.get();
}

} // namespace tolvex
