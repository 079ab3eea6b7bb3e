#include "imaging/regions/windowshape.h"

#include "imaging/pixels/bitmaps.h"
#include "platform/win/win.h"

#include <cstring>

namespace tolvex {

std::vector<plat::rect> shaperects(plat::bitmap* b) {
    std::vector<plat::rect> runs;
    try {
        if (!b || b->empty() || !ensure24bit(b)) return runs;
        uint8_t key[3];
        std::memcpy(key, b->row(0), 3);
        const int w = b->width();
        for (int y = 0; y < b->height(); ++y) {
            const uint8_t* p = b->row(y);
            int x = 0;
            while (x < w) {
                while (x < w && std::memcmp(p + x * 3, key, 3) == 0)
                    ++x;
                if (x == w) break;
                const int start = x;
                while (x < w && std::memcmp(p + x * 3, key, 3) != 0)
                    ++x;
                runs.push_back({start, y, x, y + 1});
            }
        }
    } catch (...) {
        runs.clear();
    }
    return runs;
}

void setwindowshape(plat::win::window* w, plat::bitmap* b) {
    if (!w || !b) return;
    try {
        w->setshape(plat::region::fromrects(shaperects(b)));
    } catch (...) {
    }
}

} // namespace tolvex
