#include "imaging/regions/windowshape.h"

#include "imaging/pixels/bitmaps.h"
#include "imaging/services/tccs.h"
#include "platform/win/win.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {
namespace {

// The runs straight into one list; false when the bitmap has no pixels or no 24-bit form.
bool collectruns(plat::bitmap* b, std::vector<plat::rect>& runs) {
    runs.clear();
    if (!b || b->empty() || !ensure24bit(b)) return false;
    const uint8_t* first = b->row(0);
    const uint8_t k0 = first[0], k1 = first[1], k2 = first[2];
    const int w = b->width();
    auto iskey = [&](const uint8_t* p) { return p[0] == k0 && p[1] == k1 && p[2] == k2; };
    for (int y = 0; y < b->height(); ++y) {
        const uint8_t* p = b->row(y);
        int x = 0;
        while (x < w) {
            while (x < w && iskey(p + x * 3))
                ++x;
            if (x == w) break;
            const int start = x;
            while (x < w && !iskey(p + x * 3))
                ++x;
            runs.push_back({start, y, x, y + 1});
        }
    }
    return true;
}

plat::win::window* formwindow(tvirtualform* form) {
    return form && formhashandle(form) ? form->handle() : nullptr;
}

} // namespace

std::vector<plat::rect> shaperects(plat::bitmap* b) {
    std::vector<plat::rect> runs;
    try {
        collectruns(b, runs);
    } catch (...) {
        runs.clear();
    }
    return runs;
}

void setwindowshape(tvirtualform* form, plat::bitmap* b, bool redraw) {
    try {
        plat::win::window* w = formwindow(form);
        if (!w || !b) return;
        std::vector<plat::rect> runs;
        if (!collectruns(b, runs)) return;
        // Runs come in rows from the top, each from the left: already bands.
        w->setshape(plat::region::frombands(std::move(runs)));
        if (redraw) w->presentall();
    } catch (...) {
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
        return nullptr;
    }
}

void freeregion(std::unique_ptr<plat::region>& region) {
    region.reset();
}

void setroundshape(tvirtualform* form, bool rounded, bool redraw) {
    try {
        plat::win::window* w = formwindow(form);
        if (!w) return;
        std::unique_ptr<plat::region> shape = makeregion(0, 0, form->width(), form->height(), rounded);
        // A region that could not be made leaves the window its full rectangle.
        if (shape)
            w->setshape(std::move(*shape));
        else
            w->clearshape();
        if (redraw) w->presentall();
    } catch (...) {
    }
}

} // namespace tolvex
