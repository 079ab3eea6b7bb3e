/*
 * Edits 24-bit pixels in place, three bytes to a pixel, and returns false on failure. The mirror,
 * flip and tile calls clip their rectangle with cliprect, and the whole-picture forms of mirror
 * and flip hand over an oversized rectangle for that. Steps that change the size build the result
 * in a second bitmap or read from a copy, so the source pixels are still there while the target is
 * written. autocropcorners drives autocrop, which finds the border lines and lets cropbitmap make
 * the cut. Error texts are set before the work and stay set on success, so callers must go by the
 * return value.
 */
#include "imaging/geometry/transforms.h"

#include "core/diag/swallowed.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/stretch.h"
#include "platform/gfx/syscolors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tolvex {

namespace {

void swaptriples(uint8_t* a, uint8_t* b) {
    for (int i = 0; i < 3; ++i)
        std::swap(a[i], b[i]);
}

// Fewer than 2 pixels of the line differ from the border colour.
bool borderrow(const plat::bitmap& b, int y, pixeltriple border) {
    // Counting stops at the second odd pixel, so one stray pixel still leaves a border line, and a
    // line one pixel long always counts as border.
    int differing = 0;
    const uint8_t* p = b.row(y);
    for (int x = 0; x < b.width() && differing < 2; ++x, p += 3)
        if (readtriple(p) != border) ++differing;
    return differing < 2;
}

bool bordercolumn(const plat::bitmap& b, int x, pixeltriple border) {
    int differing = 0;
    for (int y = 0; y < b.height() && differing < 2; ++y)
        if (readtriple(b.row(y) + 3 * x) != border) ++differing;
    return differing < 2;
}

// The first line that is not border scanning from first by step; -1 when the first line
// scanned is not border; past the last line (count or -1) when every line is border.
template <class test> int borderscan(int first, int step, int count, test isborder) {
    if (!isborder(first)) return -1;
    int i = first;
    while (i >= 0 && i < count && isborder(i))
        i += step;
    return i;
}

} // namespace

void cliprect(plat::bitmap* b, tpixelrect r, tpixelrect& out) {
    // r is a copy, so a caller may pass one variable as both r and out, as mirrorrect and fliprect
    // do.
    out = r;
    if (!b || b->empty()) return;
    out.left = std::clamp(r.left, 0, b->width() - 1);
    out.top = std::clamp(r.top, 0, b->height() - 1);
    // Clamping right from the new left keeps the rectangle at least one pixel wide: in a width of
    // 100, columns 150 to 200 become 99 to 99.
    out.right = std::clamp(r.right, out.left, b->width() - 1);
    out.bottom = std::clamp(r.bottom, out.top, b->height() - 1);
}

bool scalebitmap(plat::bitmap* b, int horizontal, int vertical, std::string& error) {
    error = "Out of memory";
    try {
        if (!valid24bit(b)) return false;
        horizontal = std::max(horizontal, 1);
        vertical = std::max(vertical, 1);
        // Doubles keep the product from overflowing an int, and the side limit is tested before
        // the cast back. A width of 50 at 150 percent gives 75.
        const double w = std::nearbyint(static_cast<double>(b->width()) * horizontal / 100.0);
        const double h = std::nearbyint(static_cast<double>(b->height()) * vertical / 100.0);
        if (w > plat::maxbitmapside || h > plat::maxbitmapside) return false;
        const int nw = std::max(1, static_cast<int>(w)), nh = std::max(1, static_cast<int>(h));
        countedbitmap scaled = newbitmap24(nw, nh);
        if (!scaled) return false;
        if (!stretchcopy({0, 0, nw, nh}, b, clnone, scaled.get())) return false;
        return copybitmap24(b, scaled.get());
    } catch (...) {
        swallowed();
        return false;
    }
}

bool mirrorrect(plat::bitmap* b, tpixelrect r, std::string& error) {
    error = "Out of memory";
    if (!valid24bit(b)) return false;
    cliprect(b, r, r);
    for (int y = r.top; y <= r.bottom; ++y) {
        uint8_t* row = b->row(y);
        // The two columns close in on each other and stop when they meet, so the middle column of
        // an odd width stays put.
        for (int l = r.left, rr = r.right; l < rr; ++l, --rr)
            swaptriples(row + 3 * l, row + 3 * rr);
    }
    return true;
}

bool mirrorbitmap(plat::bitmap* b, std::string& error) {
    return mirrorrect(b, wholebitmap, error);
}

bool fliprect(plat::bitmap* b, tpixelrect r, std::string& error) {
    error = "Out of memory";
    if (!valid24bit(b)) return false;
    cliprect(b, r, r);
    const int height = r.bottom - r.top + 1;
    const size_t bytes = 3 * static_cast<size_t>(r.right - r.left + 1);
    std::vector<uint8_t> buffer(bytes);
    // Rows swap in pairs from the outside in: rows 2 to 6 swap 2 with 6 and 3 with 5, and row 4
    // stays.
    for (int k = 0; k < height / 2; ++k) {
        uint8_t* a = b->row(r.top + k) + 3 * r.left;
        uint8_t* z = b->row(r.bottom - k) + 3 * r.left;
        std::memcpy(buffer.data(), a, bytes);
        std::memcpy(a, z, bytes);
        std::memcpy(z, buffer.data(), bytes);
    }
    return true;
}

bool flipbitmap(plat::bitmap* b, std::string& error) {
    return fliprect(b, wholebitmap, error);
}

bool rotatebitmap90(plat::bitmap* b, int direction, std::string& error) {
    error = "Unexpected error";
    if (!valid24bit(b)) return false;
    error = "Out of memory";
    try {
        plat::bitmap source;
        if (!copybitmap24(&source, b)) return false;
        const int W = source.height(), H = source.width(); // the target's sides
        if (!sizebitmap24(b, W, H)) return false;
        for (int y = 0; y < H; ++y) {
            uint8_t* out = b->row(y);
            for (int x = 0; x < W; ++x, out += 3) {
                // Each target pixel looks up its source. For a 3 x 2 source and direction 0,
                // target (0, 0) reads source (0, 1), so the bottom left corner moves to the top
                // left. Any other direction value turns anticlockwise.
                const int sx = direction == 0 ? y : H - 1 - y;
                const int sy = direction == 0 ? W - 1 - x : x;
                std::memcpy(out, source.row(sy) + 3 * sx, 3);
            }
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool rotatebitmap(plat::bitmap* b, int angle, std::string& error) {
    if (angle == 0 || angle == 360 || angle == -360 || (angle >= -89 && angle <= -1)) return true;
    if ((angle >= 1 && angle <= 90) || (angle >= -359 && angle <= -270)) return rotatebitmap90(b, 0, error);
    // A half turn is a flip and a mirror, which need no resize.
    if ((angle >= 91 && angle <= 180) || (angle >= -269 && angle <= -180))
        return flipbitmap(b, error) && mirrorbitmap(b, error);
    if ((angle >= 181 && angle <= 270) || (angle >= -179 && angle <= -90)) return rotatebitmap90(b, 1, error);
    error = "Index out of range";
    return false;
}

bool cropbitmap(plat::bitmap* b, tpixelrect r) {
    if (!valid24bit(b)) return false;
    try {
        // The size comes from r as given while the start is clamped, so a rectangle past the right
        // or bottom edge is padded with the last column or row. In a width of 10, columns 8 to 12
        // give a count of 2 and three repeats of column 9.
        const int w = std::max(1, r.right - r.left + 1), h = std::max(1, r.bottom - r.top + 1);
        const int left = std::clamp(r.left, 0, b->width() - 1), top = std::clamp(r.top, 0, b->height() - 1);
        plat::bitmap cut(w, h);
        if (cut.width() != w || cut.height() != h) return false;
        for (int y = 0; y < h; ++y) {
            const int sy = std::min(top + y, b->height() - 1);
            const int count = std::max(0, std::min(w, b->width() - left));
            std::memcpy(cut.row(y), b->row(sy) + 3 * left, 3 * static_cast<size_t>(count));
            for (int x = count; x < w; ++x)
                std::memcpy(cut.row(y) + 3 * x, b->row(sy) + 3 * (b->width() - 1), 3);
        }
        return copybitmap24(b, &cut);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool autocrop(plat::bitmap* b, color border, int topmargin, bool keeptopleft, std::string& error) {
    tpixelrect kept;
    return autocrop(b, border, topmargin, keeptopleft, error, kept);
}

bool autocrop(plat::bitmap* b, color border, int topmargin, bool keeptopleft, std::string& error, tpixelrect& kept) {
    error = "Unexpected error";
    if (border == clnone || !b || !ensure24bit(b)) return false;
    error = "Out of memory";
    if (b->empty()) return false;
    const int w = b->width(), h = b->height();
    kept = {0, 0, w - 1, h - 1};
    const pixeltriple key = colortopixel(border);
    // Read before the cut moves the pixels, and written to the new corner at the end.
    const color topleft = keeptopleft ? b->pixel(0, 0) : clnone;
    auto row = [&](int y) { return borderrow(*b, y, key); };
    auto column = [&](int x) { return bordercolumn(*b, x, key); };
    int top = borderscan(0, 1, h, row);
    if (top < 0) top = 0;
    // A border of 5 rows with a margin of 2 starts the kept part at row 3.
    if (topmargin >= 1) top = std::max(top - topmargin, 0);
    int bottom = borderscan(h - 1, -1, h, row);
    if (bottom < 0) bottom = h - 1;
    int left = borderscan(0, 1, w, column);
    if (left < 0) left = 0;
    int right = borderscan(w - 1, -1, w, column);
    if (right < 0) right = w - 1;
    kept = {left, top, std::max(right, left), std::max(bottom, top)};
    // A picture that is all border scans past its end, and this leaves its last column and row: at
    // 10 x 10, left is 10 and becomes 9, so one pixel remains when there is no margin.
    if (kept.left > w - 1) kept.left = kept.right = w - 1;
    if (kept.top > h - 1) kept.top = kept.bottom = h - 1;
    if (kept == tpixelrect{0, 0, w - 1, h - 1} && !keeptopleft) return true;
    if (!cropbitmap(b, kept)) return false;
    if (keeptopleft) b->setpixel(0, 0, topleft);
    return true;
}

bool autocropcorners(plat::bitmap* b, int passes, int topmargin, bool keeptopleft, std::string& error) {
    tpixelrect kept;
    return autocropcorners(b, passes, topmargin, keeptopleft, error, kept);
}

bool autocropcorners(plat::bitmap* b, int passes, int topmargin, bool keeptopleft, std::string& error,
                     tpixelrect& kept) {
    error = "Unexpected error";
    if (!valid24bit(b)) return false;
    kept = {0, 0, b->width() - 1, b->height() - 1};
    for (int corner = 0; corner < 4; ++corner) {
        int run = 0;
        bool changed = true;
        // The pass limit counts per corner. Without a limit the loop still ends, as a further pass
        // needs the bitmap to have shrunk.
        while (changed && !b->empty() && (passes <= 0 || run < passes)) {
            const int x = corner == 1 || corner == 2 ? b->width() - 1 : 0;
            const int y = corner >= 2 ? b->height() - 1 : 0;
            const int w = b->width(), h = b->height();
            tpixelrect cut;
            if (!autocrop(b, b->pixel(x, y), topmargin, keeptopleft, error, cut)) return false;
            // cut is relative to the bitmap as it was before this pass, so the offset gathered so
            // far is added: kept 10 to 89 and a cut of 5 to 79 give 15 to 89. The list is worked
            // out before kept changes.
            kept = {kept.left + cut.left, kept.top + cut.top, kept.left + cut.right, kept.top + cut.bottom};
            changed = b->width() != w || b->height() != h;
            ++run;
        }
    }
    return true;
}

bool autocropall(plat::bitmap* b, int passes, std::string& error) {
    tpixelrect kept;
    return autocropall(b, passes, error, kept);
}

bool autocropall(plat::bitmap* b, int passes, std::string& error, tpixelrect& kept) {
    return autocropcorners(b, passes, 0, false, error, kept);
}

bool tilebitmap(tpixelrect r, plat::bitmap* target, plat::bitmap* source, color key, std::string& error) {
    error = "Unexpected error";
    if (!target || !source || r.right < r.left || r.bottom < r.top) return false;
    if (!ensure24bit(target) || !ensure24bit(source)) return false;
    if (target == source) {
        error = "Images must unique";
        return false;
    }
    if (source->empty()) return true;
    error = "Out of memory";
    if (target->empty()) return true;
    try {
        const keymatch skip(key == clnone ? clnone : plat::colortorgb(key));
        tpixelrect clip;
        cliprect(target, r, clip);
        // Tested on r itself, because cliprect pulls an outside rectangle onto the nearest edge,
        // which would then be painted.
        if (r.left > target->width() - 1 || r.top > target->height() - 1 || r.right < 0 || r.bottom < 0) return true;
        const int sw = source->width(), sh = source->height();
        for (int y = clip.top; y <= clip.bottom; ++y) {
            // The pattern starts at the corner of r, even where that is clipped away: with r.top
            // at -3 and a source 5 high, target row 0 reads source row 3. 64 bits keep the
            // subtraction from overflowing.
            const uint8_t* from = source->row(static_cast<int>((static_cast<int64_t>(y) - r.top) % sh));
            uint8_t* to = target->row(y);
            for (int x = clip.left; x <= clip.right; ++x) {
                const uint8_t* p = from + 3 * static_cast<int>((static_cast<int64_t>(x) - r.left) % sw);
                if (!skip(p)) std::memcpy(to + 3 * x, p, 3);
            }
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
