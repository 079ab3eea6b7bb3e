// Palette reduction for the writers of few-colour formats: the top-left colour keeps entry 0
// and the rest of the picture is cut down to coarser steps until its colours fit the limit.
#pragma once

#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

// Triples to their first palette position. A palette never holds more than a few hundred
// entries, so a small open-addressed table keeps every lookup to a probe or two; writers look
// up every pixel through it instead of searching the palette.
class tpaletteindex {
public:
    void clear() { used_.fill(0); }
    // The first count entries; where an entry repeats, its first position stays.
    void build(const pixeltriple* palette, int count);
    // The position of the key (a triple as tripletoint gives it), or -1.
    int find(int32_t key) const {
        for (uint32_t slot = hash(key);; slot = (slot + 1) & mask)
            if (!used_[slot])
                return -1;
            else if (keys_[slot] == key)
                return positions_[slot];
    }
    int find(pixeltriple p) const { return find(tripletoint(p)); }
    void add(int32_t key, int position) {
        uint32_t slot = hash(key);
        while (used_[slot] && keys_[slot] != key)
            slot = (slot + 1) & mask;
        if (used_[slot]) return; // the first position stays
        used_[slot] = 1;
        keys_[slot] = key;
        positions_[slot] = position;
    }

private:
    static constexpr uint32_t size = 4096, mask = size - 1;
    static uint32_t hash(int32_t key) { return (static_cast<uint32_t>(key) * 2654435761u) >> 20; }
    std::array<uint8_t, size> used_{};
    std::array<int32_t, size> keys_{};
    std::array<int32_t, size> positions_{};
};

// The palette's length is the most entries it may take (the limit is clamped to 2..length).
bool reducecolors(plat::bitmap* b, int limit, std::vector<pixeltriple>& palette, int& count, std::string& error);
// The first position of the triple among count entries; 0 (the key's entry) when absent.
int paletteposition(const std::vector<pixeltriple>& palette, int count, pixeltriple p);

} // namespace tolvex
