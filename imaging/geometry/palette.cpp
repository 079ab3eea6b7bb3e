/*
 * Collects a picture's distinct colours into a palette, rounding them more coarsely and starting
 * over whenever they exceed the limit. The bitmap is only read during these passes and rewritten
 * once at the end, so each pass rounds the original colours and errors do not add up. The index
 * built alongside answers whether a colour already has an entry.
 */
#include "imaging/geometry/palette.h"

#include "core/diag/swallowed.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>
#include <array>
#include <memory>

namespace tolvex {

namespace {

// Rounds each channel down to a multiple of step: at step 11, 200 becomes 198. The key passes
// unchanged, and another colour that would land on it becomes nearkey, so entry 0 stands for key
// pixels alone.
struct tcutdown {
    pixeltriple key, nearkey;
    int step = 1;
    pixeltriple operator()(pixeltriple p) const {
        if (step <= 1 || p == key) return p;
        const pixeltriple cut{static_cast<uint8_t>(p.b / step * step), static_cast<uint8_t>(p.g / step * step),
                              static_cast<uint8_t>(p.r / step * step)};
        return cut == key ? nearkey : cut;
    }
};

} // namespace

// count must stay below the table's 4096 slots, because a search for an absent key ends only at a
// free slot.
void tpaletteindex::build(const pixeltriple* palette, int count) {
    clear();
    for (int i = 0; i < count; ++i)
        add(tripletoint(palette[i]), i);
}

bool reducecolors(plat::bitmap* b, int limit, std::vector<pixeltriple>& palette, int& count, std::string& error) {
    error = "Unexpected error";
    count = 0;
    if (!valid24bit(b) || palette.empty()) return false;
    error = "Out of memory";
    try {
        std::fill(palette.begin(), palette.end(), pixeltriple{});
        tcutdown cut;
        cut.key = readtriple(b->row(0));
        auto inner = [](uint8_t v) { return static_cast<uint8_t>(std::clamp<int>(v, 1, 254)); };
        cut.nearkey = {inner(cut.key.b), inner(cut.key.g), inner(cut.key.r)};
        // Clamping alone changes nothing when each channel is within 1 to 254; raising red then
        // makes the two differ and can't overflow.
        if (cut.nearkey == cut.key) cut.nearkey.r = static_cast<uint8_t>(cut.nearkey.r + 1);
        const int L = std::clamp(limit, 2, static_cast<int>(palette.size()));
        palette[0] = cut.key;
        auto index = std::make_unique<tpaletteindex>();
        const int w = b->width(), h = b->height();
        bool overflow = false;
        for (;;) {
            index->clear();
            index->add(tripletoint(palette[0]), 0);
            count = 1;
            bool restart = false;
            int32_t last = -1;
            for (int y = 0; y < h && !restart; ++y) {
                const uint8_t* p = b->row(y);
                for (int x = 0; x < w; ++x, p += 3) {
                    const int32_t v = tripletoint(cut(readtriple(p)));
                    if (v == last || index->find(v) >= 0) {
                        last = v;
                        continue;
                    }
                    if (count < L) {
                        palette[static_cast<size_t>(count)] = inttotriple(v);
                        index->add(v, count++);
                        last = v;
                        continue;
                    }
                    if (cut.step < 240) {
                        // Steps run 1, 11, 21 up to 231, then 240. Entries past the final count
                        // may still hold colours from an abandoned pass.
                        cut.step = std::min(cut.step + 10, 240);
                        restart = true;
                        break;
                    }
                    overflow = true; // at the coarsest step the pixel takes entry 1
                }
            }
            if (!restart) break;
        }
        if (cut.step > 1 || overflow)
            for (int y = 0; y < h; ++y) {
                uint8_t* p = b->row(y);
                for (int x = 0; x < w; ++x, p += 3) {
                    const pixeltriple t = cut(readtriple(p));
                    // A colour can lack an entry only after overflow, when the palette is full; as
                    // the limit is at least 2, entry 1 is then filled.
                    writetriple(p, index->find(tripletoint(t)) >= 0 ? t : palette[1]);
                }
            }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

int paletteposition(const std::vector<pixeltriple>& palette, int count, pixeltriple p) {
    count = std::min(count, static_cast<int>(palette.size()));
    for (int i = 0; i < count; ++i)
        if (palette[static_cast<size_t>(i)] == p) return i;
    return 0;
}

} // namespace tolvex
