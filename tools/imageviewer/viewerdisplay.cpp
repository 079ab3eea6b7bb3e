/*
 * Draws the viewer's picture backwards: each output pixel is placed in the drawn target, moved
 * back through the adjustment and looked up in two precomputed maps that name its cell column and
 * row. The sampler then gives that cell pixel's colour. It settles the cell, flips and key colour
 * when built and keeps row pointers, so the picture must stay unchanged during a render. Screen
 * and snapshot share the size and origin helpers, which keeps both images alike.
 */
#include "tools/imageviewer/viewerdisplay.h"

#include "core/diag/swallowed.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/virtualbitmapanimated.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tolvex {

namespace {

// The two adjustments that exchange width and height; both size helpers swap sides on this answer.
bool quarterturn(int32_t adjustment) {
    return adjustment == adjustrotateright || adjustment == adjustrotateleft;
}

// Blue comes first, as in the 24-bit rows, so the fields match a pixel's bytes in order.
struct triple {
    uint8_t b, g, r;
};

triple tripleof(plat::color c) {
    return {static_cast<uint8_t>(plat::getb(c)), static_cast<uint8_t>(plat::getg(c)),
            static_cast<uint8_t>(plat::getr(c))};
}

// The cell's pixels as drawing it onto the background leaves them: a transparent picture's key
// pixels show the background and its genuine white comes out (254, 254, 254). A movie's frame
// is drawn once into a bitmap of its own size; a still picture is read in place.
class cellsampler {
public:
    cellsampler(tvirtualbitmapanimated& picture, int cellwidth, int cellheight, plat::color background)
        : strip_(picture.strip()), cw_(cellwidth), ch_(cellheight), background_(tripleof(background)) {
        const tanimationinformation& info = picture.info();
        empty_ = strip_.isempty();
        if (picture.moviein()) {
            movie_ = true;
            // A frame bitmap that cannot be sized counts as an empty picture, which renderview
            // shows as background.
            empty_ = !frame_.setsize(cw_, ch_);
            if (!empty_) {
                frame_.clear(background);
                picture.drawtobitmap(&frame_, {0, 0, cw_, ch_}, nullptr, background, plat::clnone);
            }
            return;
        }
        if (empty_) return;
        // Cells lie side by side in the strip: with cells 40 wide, cell 3 starts at column 120.
        cellx_ = picture.cellshown() * cw_;
        fliph_ = info.fliph != 0;
        flipv_ = info.flipv != 0;
        transparent_ = info.transparent != 0;
        stripwidth_ = strip_.width();
        stripheight_ = strip_.height();
        // The key colour is the shown cell's top-left pixel as stored, before any flip. When the
        // cell starts beyond the strip no key is read, and get answers the background for its
        // pixels anyway.
        if (const uint8_t* first = cellx_ < stripwidth_ ? strip_.scanline(0) : nullptr) {
            first += static_cast<ptrdiff_t>(cellx_) * 3;
            key_ = {first[0], first[1], first[2]};
        }
    }
    bool empty() const { return empty_; }
    // x and y inside the cell.
    void get(int x, int y, uint8_t* to) {
        if (movie_) {
            std::memcpy(to, frame_.row(y) + static_cast<ptrdiff_t>(x) * 3, 3);
            return;
        }
        // A flip reads from the cell's far end: in a cell 40 wide starting at column 120, x = 0
        // reads column 159.
        const int sx = cellx_ + (fliph_ ? cw_ - 1 - x : x);
        const int sy = flipv_ ? ch_ - 1 - y : y;
        // The strip may be smaller than the cell claims, and a row may fail to come; both show the
        // background.
        const uint8_t* row = sx < stripwidth_ && sy < stripheight_ ? rowat(sy) : nullptr;
        if (row == nullptr) {
            put(to, background_);
            return;
        }
        const uint8_t* p = row + static_cast<ptrdiff_t>(sx) * 3;
        if (transparent_) {
            if (p[0] == key_.b && p[1] == key_.g && p[2] == key_.r) {
                put(to, background_);
                return;
            }
            // Tested after the key, so white that is itself the key colour shows the background.
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
                to[0] = to[1] = to[2] = 254;
                return;
            }
        }
        std::memcpy(to, p, 3);
    }
    static void put(uint8_t* to, triple t) {
        to[0] = t.b;
        to[1] = t.g;
        to[2] = t.r;
    }

private:
    // The strip's rows, fetched once each: a repaint touches at most the area's rows or columns.
    const uint8_t* rowat(int y) {
        // Null marks a row not fetched yet. The pointers are kept as long as the sampler, so the
        // strip's rows must stay where they are until then.
        if (rows_.empty()) rows_.assign(static_cast<size_t>(stripheight_), nullptr);
        const uint8_t*& row = rows_[static_cast<size_t>(y)];
        if (row == nullptr) row = strip_.scanline(y);
        return row;
    }
    std::vector<const uint8_t*> rows_;
    tvirtualbitmap& strip_;
    int cw_, ch_;
    triple background_;
    triple key_{0, 0, 0};
    bool empty_ = true, movie_ = false, fliph_ = false, flipv_ = false, transparent_ = false;
    int cellx_ = 0, stripwidth_ = 0, stripheight_ = 0;
    plat::bitmap frame_;
};

// For each target column (or row), the cell column it shows, -1 for the background: the
// cell drawn at an offset 1:1, or stretched nearest-pixel into size pixels at an offset, the
// way the stretch primitive samples.
void axismap(std::vector<int32_t>& map, int target, int cell, bool scale, int size, int offset) {
    map.assign(static_cast<size_t>(std::max(target, 0)), -1);
    if (!scale) {
        // The offset may be negative: a cell of 100 centred in 60 has offset -20, so targets 0 to
        // 59 show cell columns 20 to 79.
        for (int t = std::max(0, offset); t < target && t - offset < cell; ++t) map[static_cast<size_t>(t)] = t - offset;
        return;
    }
    // Leaves the whole map at background and keeps the division below from meeting zero.
    if (size <= 0) return;
    // Cell pixels per target pixel: a cell of 100 drawn in 50 gives 2, so the eighth drawn column
    // (t - offset = 7) shows cell column 14.
    const double factor = static_cast<double>(cell) / static_cast<double>(size);
    for (int t = std::max(0, offset); t < target && t - offset < size; ++t) {
        const int64_t s = static_cast<int64_t>(static_cast<double>(t - offset) * factor);
        if (s >= 0 && s < cell) map[static_cast<size_t>(t)] = static_cast<int32_t>(s);
    }
}

} // namespace

// An area of 800 by 600 under a quarter turn gives a target of 600 by 800, which fills the area
// once turned.
void viewtargetsize(const viewgeometry& g, int cellwidth, int cellheight, int& width, int& height) {
    if (g.view == viewtopleft) {
        width = std::max(1, cellwidth);
        height = std::max(1, cellheight);
        return;
    }
    width = std::max(0, g.areawidth);
    height = std::max(0, g.areaheight);
    if (quarterturn(g.adjustment)) std::swap(width, height);
}

// In the area views this swap undoes the one in viewtargetsize, giving the area's size again. In
// the top-left view it is the only swap: a cell of 40 by 30 is drawn 30 by 40.
void viewdrawnsize(const viewgeometry& g, int cellwidth, int cellheight, int& width, int& height) {
    viewtargetsize(g, cellwidth, cellheight, width, height);
    if (quarterturn(g.adjustment)) std::swap(width, height);
}

void viewdrawnorigin(const viewgeometry& g, int& x, int& y) {
    x = g.view == viewtopleft ? g.offsetx : 0;
    y = g.view == viewtopleft ? g.offsety : 0;
}

bool renderview(tvirtualbitmapanimated& picture, const viewgeometry& g, plat::bitmap& out, int originx, int originy) {
    if (out.format() != plat::pixelformat::pf24bit) return false;
    try {
        const int cw = std::max(1, picture.cellwidth()), ch = std::max(1, picture.cellheight());
        int tw = 0, th = 0, fw = 0, fh = 0, dx = 0, dy = 0;
        viewtargetsize(g, cw, ch, tw, th);
        viewdrawnsize(g, cw, ch, fw, fh);
        viewdrawnorigin(g, dx, dy);

        // Which cell pixel each target column and row shows.
        const bool scale = g.view == viewscale || (g.view == viewbest && (tw < cw || th < ch));
        // These stay at the cell's own size unless scaling applies. The best view scales only when
        // a cell side exceeds the target's, so a picture that fits is shown 1:1.
        int sw = cw, sh = ch, px = 0, py = 0;
        if (g.view != viewtopleft) {
            if (scale) scaletofit(tw, th, cw, ch, sw, sh);
            // Negative when an unscaled cell exceeds the target: 800 against 1000 gives -100,
            // cutting 100 columns from each side.
            px = (tw - sw) / 2;
            py = (th - sh) / 2;
        }
        cellsampler cell(picture, cw, ch, g.background);
        std::vector<int32_t> mapx, mapy;
        // When nothing is drawn the maps stay empty, so the pixel loop must test this before
        // indexing them.
        const bool drawn = !cell.empty() && !(scale && picture.frames() <= 0);
        if (drawn) {
            axismap(mapx, tw, cw, scale, sw, px);
            axismap(mapy, th, ch, scale, sh, py);
        }

        const triple background = tripleof(g.background);
        const bool invert = g.adjustment == adjustinvert;
        uint8_t targetbackground[3];
        // Invert covers the whole target, margins included, so a white background turns black
        // there; the area around the target keeps the plain colour.
        cellsampler::put(targetbackground, background);
        if (invert)
            for (uint8_t& v : targetbackground) v = static_cast<uint8_t>(255 - v);
        for (int j = 0; j < out.height(); ++j) {
            uint8_t* row = out.row(j);
            const int fy = originy + j - dy;
            for (int i = 0; i < out.width(); ++i, row += 3) {
                const int fx = originx + i - dx;
                // This test also keeps the mapped tx and ty inside the maps, which are as long as
                // the target's sides.
                if (fx < 0 || fy < 0 || fx >= fw || fy >= fh) {
                    cellsampler::put(row, background); // around the drawn target
                    continue;
                }
                // Back through the adjustment to the target's pixel.
                int tx = fx, ty = fy;
                // These are inverse steps, from drawn pixel to target pixel. For a right turn of a
                // 600 by 800 target, drawn (0, 0) comes from (0, 799), the bottom-left corner.
                switch (g.adjustment) {
                case adjustrotateright:
                    tx = fy;
                    ty = th - 1 - fx;
                    break;
                case adjustrotateleft:
                    tx = tw - 1 - fy;
                    ty = fx;
                    break;
                case adjustmirror:
                    tx = tw - 1 - fx;
                    break;
                case adjustflip:
                    ty = th - 1 - fy;
                    break;
                default:
                    break;
                }
                const int cx = drawn ? mapx[static_cast<size_t>(tx)] : -1;
                const int cy = drawn ? mapy[static_cast<size_t>(ty)] : -1;
                if (cx < 0 || cy < 0) {
                    std::memcpy(row, targetbackground, 3);
                    continue;
                }
                cell.get(cx, cy, row);
                if (invert)
                    for (int k = 0; k < 3; ++k) row[k] = static_cast<uint8_t>(255 - row[k]);
            }
        }
        return true;
    } catch (...) {
        // Rows written before the failure stay in out.
        swallowed();
        return false;
    }
}

bool rendertarget(tvirtualbitmapanimated& picture, const viewgeometry& g, plat::bitmap& out) {
    const int cw = std::max(1, picture.cellwidth()), ch = std::max(1, picture.cellheight());
    int fw = 0, fh = 0, dx = 0, dy = 0;
    viewdrawnsize(g, cw, ch, fw, fh);
    viewdrawnorigin(g, dx, dy);
    // At least one pixel each way, so an area of no size still gives a bitmap.
    if (!out.setformat(plat::pixelformat::pf24bit) || !out.setsize(std::max(fw, 1), std::max(fh, 1))) return false;
    // Passing the drawn origin cancels its subtraction in renderview, so out begins at the
    // target's own corner wherever it has been moved.
    return renderview(picture, g, out, dx, dy);
}

} // namespace tolvex
