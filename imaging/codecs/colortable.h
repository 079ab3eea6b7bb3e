// The colour table the palette codecs write: the picture's colours in scan order, entry 0 its
// top-left colour, brought within the table's room in place when there are too many.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

#include <array>

namespace tolvex {

struct colortable {
    std::array<pixeltriple, 256> entries{};
    int count = 0;
};

// room is 2, 16 or 256. Pure white keeps an entry of its own, so that a white key survives.
bool fitcolortable(plat::bitmap& picture, int room, colortable& table);

// The first table entry equal to a pixel, through a small hash instead of a linear search.
class firstmatch {
public:
    void build(const pixeltriple* table, int count);
    // answers missing for a pixel the table does not hold
    int lookup(pixeltriple p, int missing) const;

private:
    static constexpr uint32_t mask = 1023;
    static uint32_t hash(int32_t key) { return (static_cast<uint32_t>(key) * 2654435761u) >> 22; }
    std::array<int32_t, 1024> keys_{};
    std::array<int, 1024> values_{};
};

} // namespace tolvex
