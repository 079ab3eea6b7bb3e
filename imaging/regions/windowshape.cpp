#include "imaging/regions/windowshape.h"

#include "core/diag/swallowed.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/services/tccs.h"
#include "platform/win/win.h"

#include <bit>
#include <cstring>

namespace tolvex {
namespace {

// A pixel's three bytes as one number. The four-byte read stays inside the row unless the
// pixel is the last of its row.
inline uint32_t pixelbits(const uint8_t* p, bool lastofrow) {
    if (std::endian::native != std::endian::little || lastofrow) return p[0] | (p[1] << 8) | (p[2] << 16);
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xFFFFFFu;
}

// The runs straight into one list; false when the bitmap has no pixels or no 24-bit form.
bool collectruns(plat::bitmap* b, std::vector<plat::rect>& runs) {
    runs.clear();
    if (!b || b->empty() || !ensure24bit(b)) return false;
    const int w = b->width();
    const uint32_t key = pixelbits(b->row(0), w == 1);
    for (int y = 0; y < b->height(); ++y) {
        const uint8_t* p = b->row(y);
        // Every pixel but the row's last is read as four bytes and masked to its three.
        auto iskey = [&](int x) { return pixelbits(p + x * 3, x == w - 1) == key; };
        int x = 0;
        while (x < w) {
            while (x < w && iskey(x))
                ++x;
            if (x == w) break;
            const int start = x;
            while (x < w && !iskey(x))
                ++x;
            runs.push_back({start, y, x, y + 1});
        }
    }
    return true;
}

} // namespace

std::vector<plat::rect> shaperects(plat::bitmap* b) {
    std::vector<plat::rect> runs;
    try {
        collectruns(b, runs);
    } catch (...) {
        swallowed();
        runs.clear();
    }
    return runs;
}

void setwindowshape(tvirtualform* form, plat::bitmap* b, bool redraw) {
    try {
        plat::win::window* w = formwindow(form).window;
        if (!w || !b) return;
        std::vector<plat::rect> runs;
        if (!collectruns(b, runs)) return;
        // Runs come in rows from the top, each from the left: already bands.
        w->setshape(plat::region::frombands(std::move(runs)));
        if (redraw) w->presentall();
    } catch (...) {
        swallowed();
    }
}

std::unique_ptr<plat::region> makeregion(int left, int top, int right, int bottom, bool rounded) {
    try {
        if (!rounded) return std::make_unique<plat::region>(plat::region::fromrect({left, top, right, bottom}));
        const tccs* imaging = getimaging();
        if (imaging && imaging->roundnarrower) ++right;
        if (imaging && imaging->roundlower) ++bottom;
        return std::make_unique<plat::region>(plat::region::fromroundrect({left, top, right, bottom}, 10, 13));
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

void freeregion(std::unique_ptr<plat::region>& region) {
    region.reset();
}

void setroundshape(tvirtualform* form, bool rounded, bool redraw) {
    try {
        const tformwindow f = formwindow(form);
        plat::win::window* w = f.window;
        if (!w) return;
        std::unique_ptr<plat::region> shape = makeregion(0, 0, f.width, f.height, rounded);
        // A region that could not be made leaves the window its full rectangle.
        if (shape)
            w->setshape(std::move(*shape));
        else
            w->clearshape();
        if (redraw) w->presentall();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
