/*
 * Gathers the distinct colours of a 24-bit picture into a table in scan order, and finds a
 * colour's place in such a table. When the colours exceed the room, the picture itself is reduced
 * to a fixed set of levels and gathered again. Both searches use a 1024-slot hash with linear
 * probing, where -1 marks a free slot.
 */
#include "imaging/codecs/colortable.h"

namespace tolvex {

namespace {

constexpr pixeltriple purewhite{255, 255, 255};

bool collect(plat::bitmap& picture, int room, colortable& table) {
    table = colortable{};
    std::array<int32_t, 1024> keys;
    keys.fill(-1);
    for (int y = 0; y < picture.height(); ++y) {
        const uint8_t* p = picture.row(y);
        for (int x = 0; x < picture.width(); ++x, p += 3) {
            const int32_t key = tripletoint(readtriple(p));
            uint32_t s = (static_cast<uint32_t>(key) * 2654435761u) >> 22;
            // The table holds at most 256 colours, so a free slot always ends the probing.
            while (keys[s] >= 0 && keys[s] != key)
                s = (s + 1) & 1023;
            if (keys[s] == key) continue;
            if (table.count == room) return false;
            keys[s] = key;
            table.entries[table.count++] = readtriple(p);
        }
    }
    return true;
}

} // namespace

void firstmatch::build(const pixeltriple* table, int count) {
    keys_.fill(-1);
    for (int i = count - 1; i >= 0; --i) { // later inserts overwrite, so the first entry wins
        const int32_t key = tripletoint(table[i]);
        uint32_t s = hash(key);
        while (keys_[s] >= 0 && keys_[s] != key)
            s = (s + 1) & mask;
        keys_[s] = key;
        values_[s] = i;
    }
}

int firstmatch::lookup(pixeltriple p, int missing) const {
    const int32_t key = tripletoint(p);
    for (uint32_t s = hash(key);; s = (s + 1) & mask) {
        if (keys_[s] == key) return values_[s];
        if (keys_[s] < 0) return missing;
    }
}

bool fitcolortable(plat::bitmap& picture, int room, colortable& table) {
    if (picture.format() != plat::pixelformat::pf24bit) return false;
    if (collect(picture, room, table)) return true;
    // Too many colours: a cube whose top level stays below white (blue, green, red levels),
    // or black and white by brightness for two entries.
    const int levels256[3] = {6, 7, 6}, levels16[3] = {2, 3, 2};
    // With white, the cubes give at most 6 x 7 x 6 + 1 = 253 or 2 x 3 x 2 + 1 = 13 colours, so the
    // second gathering fits.
    const int* levels = room >= 256 ? levels256 : levels16;
    for (int y = 0; y < picture.height(); ++y) {
        uint8_t* p = picture.row(y);
        for (int x = 0; x < picture.width(); ++x, p += 3) {
            if (readtriple(p) == purewhite) continue;
            if (room < 16) {
                // The weights add up to 100, so the threshold is a brightness of 128.
                const uint8_t v = (p[0] * 11 + p[1] * 59 + p[2] * 30) >= 12800 ? 255 : 0;
                p[0] = p[1] = p[2] = v;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                const int steps = levels[c] - 1;
                // With 7 levels, 128 becomes level 3 and is stored as 127, and 255 becomes 254, so
                // no reduced colour turns into pure white.
                p[c] = static_cast<uint8_t>((p[c] * steps + 127) / 255 * 254 / steps);
            }
        }
    }
    return collect(picture, room, table);
}

} // namespace tolvex
