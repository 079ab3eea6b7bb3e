/*
 * Makes an 8-bit mask from a 24-bit picture by setting each pixel to 0 or 255 according to a key
 * colour, softening the 255 side in three passes and scaling the result by power. buildsoftmask is
 * the uninverted form of buildmask, which works straight in the caller's mask. The error text is
 * set first and cleared only on full success, so the early returns need no message of their own.
 */
#include "imaging/effects/softmask.h"

#include "core/diag/swallowed.h"
#include "imaging/effects/blendtable.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>

namespace tolvex {

bool buildsoftmask(plat::bitmap* picture, plat::bitmap* mask, int power, int feather, color key, std::string& error) {
    return buildmask(picture, mask, power, feather, key, false, error);
}

bool buildmask(plat::bitmap* picture, plat::bitmap* mask, int power, int feather, color key, bool invert,
               std::string& error) {
    error = "Out of memory";
    try {
        if (!mask || mask == picture || !valid24bit(picture) || !ensure8bit(mask)) return false;
        const int w = picture->width(), h = picture->height();
        if ((mask->width() != w || mask->height() != h) && !mask->setsize(w, h)) return false;
        if (!blendtable()) return false;
        const keymatch iskey(key);
        const bool keyed = key != clnone;
        const int p = std::clamp(power, 0, 100), f = std::clamp(feather, 0, 100), d = keyed ? f : 0;

        for (int y = 0; y < h; ++y) {
            const uint8_t* s = picture->row(y);
            uint8_t* m = mask->row(y);
            for (int x = 0; x < w; ++x, s += 3) {
                const bool onkey = keyed && iskey(s);
                m[x] = (onkey == invert) ? 255 : 0;
            }
        }
        if (d > 0) {
            static constexpr int steps[] = {-2, -1, 1, 2};
            for (int pass = 0; pass < 3; ++pass) {
                for (int y = 0; y < h; ++y) {
                    uint8_t* m = mask->row(y);
                    for (int x = 0; x < w; ++x) {
                        const int v = m[x];
                        // Passes run in place, so the average can include neighbours already
                        // softened in this pass. Zero pixels are skipped, so the feather eats into
                        // the opaque side and never spreads outwards.
                        if (v == 0) continue;
                        int sum = v, n = 1;
                        for (int step : steps) {
                            if (x + step >= 0 && x + step < w) sum += m[x + step], ++n;
                            if (y + step >= 0 && y + step < h) sum += mask->row(y + step)[x], ++n;
                        }
                        int next = (100 - f) * v / 100 + d * (sum / n) / 100;
                        if (next < 1) next = 1;
                        // At feather 50 a 255 among 255s gives 127 + 127 = 254; without the snap
                        // back to 255, rounding would darken solid areas.
                        if (next >= 253) next = 255;
                        m[x] = static_cast<uint8_t>(next);
                    }
                }
            }
        }
        if (p < 100) {
            for (int y = 0; y < h; ++y) {
                uint8_t* m = mask->row(y);
                for (int x = 0; x < w; ++x)
                    if (m[x]) m[x] = static_cast<uint8_t>(std::max(p * m[x] / 100, 1));
            }
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
