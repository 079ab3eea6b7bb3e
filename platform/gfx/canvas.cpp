/*
 * Draws lines, shapes, bitmaps and text into the pixels of one bitmap, bmp_, in 24-bit colour or
 * 8-bit grey. Drawing calls take logical coordinates, add the origin ox_, oy_ in 64 bits and hand
 * pixel coordinates to the workers. Those hold their output to the bitmap and the clip rectangles,
 * mostly through eachclip, and then report the touched box to notedrawn, which gathers it in
 * drawn_. The current position and the dash phase carry over from one line to the next, and the
 * opened font face is kept until the font changes.
 */
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gfx/shapes.h"
#include "platform/gfx/syscolors.h"

namespace plat {

namespace {

// A colour as it lands in the pixels: blue, green, red for 24-bit rows, one grey byte for 8-bit.
struct ink {
    uint8_t b = 0, g = 0, r = 0, grey = 0;
};

// Answers false for clnone and leaves out as it was, so callers take false as "draw nothing". The
// grey byte is the largest of the three channels: red 10, green 200, blue 30 lands as 200 in an
// 8-bit bitmap.
bool resolve(color c, ink& out) {
    if (c == clnone) return false;
    c = colortorgb(c);
    out.r = static_cast<uint8_t>(getr(c));
    out.g = static_cast<uint8_t>(getg(c));
    out.b = static_cast<uint8_t>(getb(c));
    out.grey = std::max({out.r, out.g, out.b});
    return true;
}

// Fills n pixels of a 24-bit row: the first pixel, then doubling copies.
void fill24(uint8_t* p, int n, const ink& k) {
    if (n <= 0) return;
    // Short runs are written pixel by pixel; the doubling copy takes over from 16 pixels.
    if (n < 16) {
        for (int i = 0; i < n; ++i, p += 3)
            p[0] = k.b, p[1] = k.g, p[2] = k.r;
        return;
    }
    p[0] = k.b, p[1] = k.g, p[2] = k.r;
    size_t done = 3;
    const size_t total = static_cast<size_t>(n) * 3;
    // Each round copies what is already filled, so the source and the target of memcpy never
    // overlap. For n = 20 (60 bytes) the filled part grows 3, 6, 12, 24, 48, 60; the last chunk is
    // cut to the 12 bytes still needed.
    while (done < total) {
        const size_t chunk = std::min(done, total - done);
        std::memcpy(p + done, p, chunk);
        done += chunk;
    }
}

// Checks no bounds: the row must lie in the bitmap and 0 <= x0 <= x1 <= width must hold, since a
// negative length would turn into a huge size for memset. Callers clip first.
void fillrow(bitmap& b, int y, int x0, int x1, const ink& k) {
    if (b.format() == pixelformat::pf8bit)
        std::memset(b.row(y) + x0, k.grey, static_cast<size_t>(x1 - x0));
    else
        fill24(b.row(y) + static_cast<size_t>(x0) * 3, x1 - x0, k);
}

// Writes without a bounds check, so x and y must already have been clipped to the bitmap.
void putpixel(bitmap& b, int x, int y, const ink& k) {
    if (b.format() == pixelformat::pf8bit) {
        b.row(y)[x] = k.grey;
    } else {
        uint8_t* p = b.row(y) + static_cast<size_t>(x) * 3;
        p[0] = k.b, p[1] = k.g, p[2] = k.r;
    }
}

// Blends s over d by coverage a, 0 to 255. Adding 127 before the division rounds to the nearest
// value, so a = 0 gives exactly d and a = 255 exactly s; d = 100, s = 200, a = 128 gives 38427 /
// 255 = 150.
uint8_t mix(uint8_t d, uint8_t s, unsigned a) {
    return static_cast<uint8_t>((d * (255 - a) + s * a + 127) / 255);
}

// Dash and dot patterns of one-pixel pens, in pixels on and off.
bool patternon(penstyle style, int64_t step) {
    // The periods 24 and 6 both divide 24, which lets thinline keep its phase modulo 24. A new
    // pattern whose period does not divide 24 would jump where one line joins the next.
    if (style == penstyle::dash) return step % 24 < 18;
    if (style == penstyle::dot) return step % 6 < 3;
    return true;
}

// Saturates instead of wrapping, so that a coordinate far outside stays far outside on the same
// side after the origin is added.
int clampint(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// NaN becomes 0 and infinities become the nearest int limit. Both limits are exact as doubles, so
// the cast never sees a value that int cannot hold.
int clampint(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

} // namespace

// ---- clipping -------------------------------------------------------------------------------

void canvas::setclip(const region& r) {
    clip_ = r.rects();
    // Set even when the region has no rectangles: an empty clip_ with the flag on means that
    // nothing is drawn, while the flag off means no clip at all.
    hasclip_ = true;
}

// Gives the bounding box of the clip, cut to the bitmap, so it can cover pixels that lie between
// the clip's rectangles. With an empty clip b stays empty, and so does the answer.
rect canvas::cliprect() const {
    rect r{0, 0, bmp_->width(), bmp_->height()};
    if (hasclip_) {
        rect b{};
        for (const rect& c : clip_) {
            if (b.empty())
                b = c;
            else
                b = {std::min(b.left, c.left), std::min(b.top, c.top), std::max(b.right, c.right),
                     std::max(b.bottom, c.bottom)};
        }
        r = {std::max(r.left, b.left), std::max(r.top, b.top), std::min(r.right, b.right),
             std::min(r.bottom, b.bottom)};
        if (r.empty()) r = {};
    }
    // Back from pixels to logical coordinates: with ox_ = 10, a bitmap 100 wide and no clip, the
    // box runs from -10 to 90.
    return shifted(r, -ox_, -oy_);
}

void canvas::clearclip() {
    clip_.clear();
    hasclip_ = false;
}

// Calls fn(x0, y0, x1, y1) for each part of the pixel box that lies inside the bitmap and the
// clip region.
template <class F> void canvas::eachclip(int y0, int y1, int x0, int x1, F&& fn) const {
    // The parameters are the y range first and then the x range, while fn receives x0, y0, x1, y1.
    // Ranges are half-open, and an empty or reversed one calls fn not at all.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, bmp_->width());
    y1 = std::min(y1, bmp_->height());
    if (x0 >= x1 || y0 >= y1) return;
    if (!hasclip_) {
        fn(x0, y0, x1, y1);
        return;
    }
    // Bands are sorted by y, so their bottoms are too.
    auto it = std::partition_point(clip_.begin(), clip_.end(), [&](const rect& r) { return r.bottom <= y0; });
    // Starts at the first rectangle that ends below y0 and stops at the first that begins at or
    // below y1. Rectangles of the same band that lie beside the box fail the cx0 < cx1 test.
    for (; it != clip_.end() && it->top < y1; ++it) {
        const int cx0 = std::max(x0, it->left), cx1 = std::min(x1, it->right);
        const int cy0 = std::max(y0, it->top), cy1 = std::min(y1, it->bottom);
        if (cx0 < cx1 && cy0 < cy1) fn(cx0, cy0, cx1, cy1);
    }
}

// Fills pixels x0 to x1 - 1 of row y, clipping any range itself. It does not touch drawn_: it only
// widens box, and the caller must pass that to notedrawn after its last span. This saves uniting
// drawn_ once for every row.
template <class Ink> void canvas::spanfill(int y, int x0, int x1, const Ink& k, spanbox& box) {
    if (!hasclip_) {
        // Without a clip the span is only held to the bitmap: the common case, kept short.
        x0 = std::max(x0, 0), x1 = std::min(x1, bmp_->width());
        if (x0 >= x1 || y < 0 || y >= bmp_->height()) return;
        if (bmp_->format() == pixelformat::pf8bit) {
            std::memset(bmp_->row(y) + x0, k.grey, static_cast<size_t>(x1 - x0));
        } else if (x1 - x0 <= 4) {
            // Spans of up to four pixels, common along thin outlines, are written in place without
            // going through fillrow and fill24.
            for (uint8_t *p = bmp_->row(y) + static_cast<size_t>(x0) * 3, *e = p + (x1 - x0) * 3; p < e; p += 3)
                p[0] = k.b, p[1] = k.g, p[2] = k.r;
        } else {
            fillrow(*bmp_, y, x0, x1, k);
        }
        box.left = std::min(box.left, x0), box.right = std::max(box.right, x1);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
        return;
    }
    // The box is one row high, so each part has just the row yy and the bottom edge is ignored.
    // Only what passes the clip widens box.
    eachclip(y, y + 1, x0, x1, [&](int a, int yy, int b, int) {
        fillrow(*bmp_, yy, a, b, k);
        box.left = std::min(box.left, a), box.right = std::max(box.right, b);
        box.top = std::min(box.top, yy), box.bottom = std::max(box.bottom, yy + 1);
    });
}

// Takes pixel coordinates, half-open, and widens drawn_ to take them in.
void canvas::notedrawn(int x0, int y0, int x1, int y1) {
    drawn_ = unite(drawn_, {x0, y0, x1, y1});
}

// A box that collected no span does not have left < right, so a shape clipped away entirely leaves
// drawn_ unchanged.
void canvas::notedrawn(const spanbox& box) {
    if (box.left < box.right) notedrawn(box.left, box.top, box.right, box.bottom);
}

// Takes pixel coordinates, not logical ones, and does its own clipping and noting. An empty or
// reversed box, or the colour clnone, draws nothing.
void canvas::fillbox(int x0, int y0, int x1, int y1, color c) {
    ink k;
    if (!resolve(c, k)) return;
    bitmap& b = *bmp_;
    const int bpp = b.bytesperpixel();
    eachclip(y0, y1, x0, x1, [&](int a, int top, int z, int bottom) {
        notedrawn(a, top, z, bottom);
        // Only the top row of each part is built from the colour; the rows below are copies of its
        // bytes, which serves both pixel formats with one loop.
        fillrow(b, top, a, z, k);
        const uint8_t* first = b.row(top) + static_cast<size_t>(a) * bpp;
        const size_t n = static_cast<size_t>(z - a) * bpp;
        for (int y = top + 1; y < bottom; ++y)
            std::memcpy(b.row(y) + static_cast<size_t>(a) * bpp, first, n);
    });
}

// Takes pixel coordinates. The box is a single pixel, so eachclip calls the lambda at most once
// and its arguments can be ignored: the clip acts as a yes-or-no test.
void canvas::plot(int x, int y, color c) {
    ink k;
    if (!resolve(c, k)) return;
    eachclip(y, y + 1, x, x + 1, [&](int, int, int, int) {
        putpixel(*bmp_, x, y, k);
        notedrawn(x, y, x + 1, y + 1);
    });
}

// ---- lines ----------------------------------------------------------------------------------

void canvas::moveto(int x, int y) {
    pos_ = {x, y};
    // A new start begins the dash pattern afresh. lineto leaves the phase alone, so the pattern
    // runs on round the corners of a chain of lines.
    dashphase_ = 0;
}

// Moves the position even when the pen draws nothing. A one-pixel line leaves out its end point,
// which the next lineto then draws as its first pixel.
void canvas::lineto(int x, int y) {
    segment(pos_, {x, y});
    pos_ = {x, y};
}

void canvas::segment(point a, point b) {
    // Returns before thinline, so an invisible pen does not advance the dash phase either.
    if (pen.style == penstyle::clear || pen.color == clnone) return;
    const int x0 = clampint(int64_t{a.x} + ox_), y0 = clampint(int64_t{a.y} + oy_);
    const int x1 = clampint(int64_t{b.x} + ox_), y1 = clampint(int64_t{b.y} + oy_);
    // A width of 1 or less draws the thin line. The wide form is not given the pen style, so
    // dashes and dots appear on thin lines only.
    if (pen.width > 1)
        wideline(x0, y0, x1, y1, pen.color, pen.width);
    else
        thinline(x0, y0, x1, y1, pen.color);
}

// Bresenham's pixels from (x0, y0) up to but not including (x1, y1). Step k along the major
// axis lands on minor offset round(k * dminor / dmajor) (halves away from the start), worked
// out for the first visible step at once so that far-away end points cost nothing.
void canvas::thinline(int x0, int y0, int x1, int y1, color c) {
    ink k;
    if (!resolve(c, k) || bmp_->empty()) return;
    // Two int end points can lie almost 2^32 apart, hence the 64-bit differences.
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    // The major axis is the longer one, x on a tie, so each step moves exactly one pixel along it
    // and at most one along the other.
    const bool xmajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t dmaj = xmajor ? std::llabs(dx) : std::llabs(dy), dmin = xmajor ? std::llabs(dy) : std::llabs(dx);
    // With the end point left out, a line of no length has no pixels.
    if (dmaj == 0) return;
    const int smaj = (xmajor ? dx : dy) < 0 ? -1 : 1, smin = (xmajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t maj0 = xmajor ? x0 : y0, min0 = xmajor ? y0 : x0;
    const int64_t limit = xmajor ? bmp_->width() : bmp_->height();
    const int64_t minlimit = xmajor ? bmp_->height() : bmp_->width();
    // Steps whose major coordinate is inside the bitmap.
    int64_t kfirst, klast; // inclusive
    // Solves 0 <= maj0 + k < limit for k. With maj0 = -5, dmaj = 20 and limit = 10, the steps are
    // 5 to 14, which land on coordinates 0 to 9.
    if (smaj > 0) {
        kfirst = std::max<int64_t>(0, -maj0);
        klast = std::min<int64_t>(dmaj - 1, limit - 1 - maj0);
    } else {
        // The same walking down: with maj0 = 12 and limit = 10, step 3 is the first inside, at
        // coordinate 9, and step 12 the last, at 0, unless the line ends sooner.
        kfirst = std::max<int64_t>(0, maj0 - (limit - 1));
        klast = std::min<int64_t>(dmaj - 1, maj0);
    }
    const int64_t phase = dashphase_;
    // Advances by the full length and before the early return below, so the parts outside the
    // bitmap count too and the next line picks up the pattern where this one truly ends.
    dashphase_ = static_cast<int>((phase + dmaj) % 24);
    if (kfirst > klast) return;
    // Everything is doubled so that the rounding half stays a whole number: q = (2k * dmin + dmaj)
    // / (2 * dmaj), with r as the remainder. For dmaj = 4 and dmin = 2, step 1 gives 8 / 8 = 1, so
    // the half goes away from the start.
    const int64_t twomaj = 2 * dmaj, twomin = 2 * dmin;
    // kfirst can reach about 2^31 and twomin about 2^33, so their product may not fit in 64 bits.
    const __int128 num = static_cast<__int128>(kfirst) * twomin + dmaj;
    int64_t q = static_cast<int64_t>(num / twomaj), r = static_cast<int64_t>(num % twomaj);
    bitmap& b = *bmp_;
    const bool styled = pen.style != penstyle::solid;
    // The pixels run monotonically along both axes: the first and the last one written span
    // the box of them all.
    int firstx = -1, firsty = 0, lastx = 0, lasty = 0;
    // Used by the slower loop at the end. firstx = -1 means nothing written yet, which works
    // because pixels inside the bitmap have no negative x.
    const auto put = [&](int px, int py) {
        putpixel(b, px, py, k);
        if (firstx < 0) firstx = px, firsty = py;
        lastx = px, lasty = py;
    };
    if (!hasclip_ && !styled) {
        // The common case walks the pixel bytes themselves: a step along the major axis, and
        // one along the minor axis whenever the error term carries.
        const int bpp = b.bytesperpixel();
        // Byte distances to the neighbouring pixel along each axis. They are signed, since either
        // axis can run backwards.
        const ptrdiff_t majstep = xmajor ? ptrdiff_t{smaj} * bpp : ptrdiff_t{smaj} * b.stride();
        const ptrdiff_t minstep = xmajor ? ptrdiff_t{smin} * b.stride() : ptrdiff_t{smin} * bpp;
        uint8_t* const base = b.row(0);
        int64_t mn = min0 + smin * q, sfirst = -1, slast = -1;
        ptrdiff_t at = 0; // the byte offset of the step's pixel, once inside
        for (int64_t s = kfirst; s <= klast; ++s) {
            if (mn >= 0 && mn < minlimit) {
                // The line may run beside the bitmap for a while before its minor coordinate comes
                // inside. The offset is worked out in full at that moment, which replaces whatever
                // the earlier steps added to at.
                if (sfirst < 0) {
                    const int64_t mj = maj0 + smaj * s;
                    const int64_t px = xmajor ? mj : mn, py = xmajor ? mn : mj;
                    at = static_cast<ptrdiff_t>(py * b.stride() + px * bpp);
                    sfirst = s;
                }
                uint8_t* p = base + at;
                if (bpp == 1)
                    *p = k.grey;
                else
                    p[0] = k.b, p[1] = k.g, p[2] = k.r;
                slast = s;
            } else if (sfirst >= 0) {
                break; // the minor coordinate only moves on: it has left the bitmap for good
            }
            at += majstep;
            // dmin is at most dmaj, so r grows by no more than twomaj and one subtraction brings
            // it back below. mn and at must move together here, or the bounds test would no longer
            // describe the pixel being written.
            r += twomin;
            if (r >= twomaj) r -= twomaj, mn += smin, at += minstep;
        }
        if (sfirst >= 0) {
            // The minor coordinate at a step, as the walk found it: round(step * dmin / dmaj).
            const auto minorat = [&](int64_t step) {
                const __int128 n = static_cast<__int128>(step) * twomin + dmaj;
                return min0 + smin * static_cast<int64_t>(n / twomaj);
            };
            // Both coordinates only ever move one way, so the first and the last written step are
            // opposite corners of the touched box. The + 1 below makes it half-open.
            const int64_t ma = maj0 + smaj * sfirst, mb = maj0 + smaj * slast;
            const int64_t na = minorat(sfirst), nb = minorat(slast);
            const int64_t xa = xmajor ? ma : na, xb = xmajor ? mb : nb, ya = xmajor ? na : ma, yb = xmajor ? nb : mb;
            notedrawn(static_cast<int>(std::min(xa, xb)), static_cast<int>(std::min(ya, yb)),
                      static_cast<int>(std::max(xa, xb)) + 1, static_cast<int>(std::max(ya, yb)) + 1);
        }
        return;
    }
    for (int64_t s = kfirst; s <= klast; ++s) {
        const int64_t mj = maj0 + smaj * s, mn = min0 + smin * q;
        // phase + s counts from the true start of the line, not from the first visible step, so
        // the dashes do not shift when part of the line lies outside the bitmap.
        if (mn >= 0 && mn < minlimit && (!styled || patternon(pen.style, phase + s))) {
            const int px = static_cast<int>(xmajor ? mj : mn), py = static_cast<int>(xmajor ? mn : mj);
            if (!hasclip_)
                put(px, py);
            else
                eachclip(py, py + 1, px, px + 1, [&](int, int, int, int) { put(px, py); });
        }
        r += twomin;
        if (r >= twomaj) r -= twomaj, ++q;
    }
    // Still -1 when the clip or the gaps of the pattern swallowed every pixel.
    if (firstx >= 0)
        notedrawn(std::min(firstx, lastx), std::min(firsty, lasty), std::max(firstx, lastx) + 1,
                  std::max(firsty, lasty) + 1);
}

// A geometric pen: every pixel whose centre lies within width / 2 of the segment, so the ends
// are round. Even widths sit half a pixel up and left, as their centre line falls between rows.
void canvas::wideline(int x0, int y0, int x1, int y1, color c, int width) {
    ink k;
    if (bmp_->empty() || !resolve(c, k)) return;
    spanbox box;
    // Width 2 at y = 10 puts the centre line at 9.5 with radius 1 and covers rows 9 and 10; width
    // 3 keeps it at 10 with radius 1.5 and covers rows 9 to 11.
    const double o = (width % 2 == 0) ? 0.5 : 0.0;
    const double ax = x0 - o, ay = y0 - o, bx = x1 - o, by = y1 - o;
    const double rad = width / 2.0, r2 = rad * rad;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy, len = std::sqrt(len2);
    // Keeps pixels whose centre lies exactly on the edge from being lost to rounding.
    const double eps = 1e-9;
    // Only rows inside the bitmap are visited, however long the line or wide the pen.
    const int top = std::max(0, clampint(std::ceil(std::min(ay, by) - rad - eps)));
    const int bottom = std::min(bmp_->height() - 1, clampint(std::floor(std::max(ay, by) + rad + eps)));
    // Along the segment: 0 <= (X - ax) dx + (y - ay) dy <= len2; across it:
    // |(X - ax) dy - (y - ay) dx| <= rad * len. Both are linear in X, and their bounds linear
    // in y: what does not change along the rows is worked out once.
    const bool alongx = std::fabs(dx) >= 1e-12, acrossx = std::fabs(dy) >= 1e-12;
    const double alongslope = alongx ? dy / dx : 0, alongwidth = alongx ? len2 / dx : 0;
    const double acrossslope = acrossx ? dx / dy : 0, acrosswidth = acrossx ? 2 * rad * len / dy : 0;
    const double acrossstart = acrossx ? -rad * len / dy : 0;
    const double infinity = std::numeric_limits<double>::infinity();
    for (int y = top; y <= bottom; ++y) {
        // The row's extent is the union of up to three intervals: the disc at each end and the
        // straight band between them. It starts reversed, so the first interval sets both ends.
        double lo = infinity, hi = -infinity;
        auto disc = [&](double cx, double cy) {
            // h is the square of half the chord that this row cuts from the circle. Below -eps the
            // row misses the circle; a slightly negative value counts as touching and is raised to
            // 0 before the root.
            const double h = r2 - (y - cy) * (y - cy);
            if (h < -eps) return;
            const double w = std::sqrt(std::max(0.0, h));
            lo = std::min(lo, cx - w), hi = std::max(hi, cx + w);
        };
        disc(ax, ay);
        disc(bx, by);
        // A segment of no length is just its disc, so a wide pen leaves a round dot where a thin
        // one leaves nothing.
        if (len > 0) {
            const double ry = y - ay;
            double l = -infinity, h = infinity;
            // Narrows l..h to the part between two bounds. They come in either order, as dx and dy
            // can be negative.
            auto between = [&](double p, double q) {
                if (p > q) std::swap(p, q);
                l = std::max(l, p), h = std::min(h, q);
            };
            if (alongx) {
                const double p = ax - ry * alongslope;
                between(p, p + alongwidth);
            } else if (ry * dy < -eps || ry * dy > len2 + eps) {
                // A reversed interval marks the row as missing the band, and the l <= h test below
                // then skips it.
                l = 1, h = 0;
            }
            if (acrossx) {
                const double p = ax + ry * acrossslope + acrossstart;
                between(p, p + acrosswidth);
            } else if (std::fabs(ry * dx) > rad * len + eps) {
                l = 1, h = 0;
            }
            // Discs and band together form a convex shape, so lowest to highest is one run without
            // a gap.
            if (l <= h) lo = std::min(lo, l), hi = std::max(hi, h);
        }
        if (lo > hi) continue;
        const int xa = clampint(std::ceil(lo - eps)), xb = clampint(std::floor(hi + eps));
        // xb is the last pixel inside, while spanfill wants the one after it; adding 1 to the
        // largest int would overflow.
        if (xa <= xb) spanfill(y, xa, xb == std::numeric_limits<int>::max() ? xb : xb + 1, k, box);
    }
    notedrawn(box);
}

void canvas::polyline(const std::vector<point>& pts) {
    if (pts.empty()) return;
    // The position and the dash phase are both put back at the end, so drawing a polyline does not
    // disturb a chain of lineto calls around it. A single point draws nothing, as no lineto
    // follows.
    const point keep = pos_;
    const int keepphase = dashphase_;
    moveto(pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i)
        lineto(pts[i].x, pts[i].y);
    pos_ = keep;
    dashphase_ = keepphase;
}

void canvas::polygon(const std::vector<point>& pts) {
    if (pts.empty() || bmp_->empty()) return;
    ink fillink;
    // Filled before the outline is drawn, so the pen lies on top. Fewer than three points enclose
    // nothing and only get their outline.
    if (brush.style == brushstyle::solid && resolve(brush.color, fillink) && pts.size() >= 3) {
        // Even-odd fill of the pixels whose centres lie inside.
        int64_t miny = pts[0].y, maxy = pts[0].y;
        for (const point& p : pts)
            miny = std::min<int64_t>(miny, p.y), maxy = std::max<int64_t>(maxy, p.y);
        const int top = static_cast<int>(std::max<int64_t>(0, miny + oy_));
        const int bottom = static_cast<int>(std::min<int64_t>(bmp_->height(), maxy + oy_));
        // Kept between calls: a hand drawn at every paint allocates nothing for its crossings.
        thread_local std::vector<double> xs;
        spanbox box;
        for (int y = top; y < bottom; ++y) {
            // The row's centre in logical coordinates always ends in .5 while the corners are
            // whole numbers, so a scan never passes through a corner or along a level edge.
            const double yc = y + 0.5 - oy_;
            xs.clear();
            for (size_t i = 0; i < pts.size(); ++i) {
                const point& p = pts[i];
                const point& q = pts[(i + 1) % pts.size()];
                // Keeps just the edges with one end on each side of the scan. That drops level
                // edges too, so the division below never has a zero divisor.
                if ((p.y <= yc) == (q.y <= yc)) continue;
                xs.push_back(p.x + (yc - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y) + ox_);
            }
            std::sort(xs.begin(), xs.end());
            // A closed outline crosses a row an even number of times; between the first and second
            // crossing is inside, between the second and third outside, and so on.
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                // Pixel x has its centre at x + 0.5. Crossings at 2.5 and 6.2 give xa = 2 and xb =
                // 6, so pixels 2 to 5 are filled; the centre of pixel 6, at 6.5, is outside.
                const int xa = clampint(std::ceil(xs[i] - 0.5)), xb = clampint(std::ceil(xs[i + 1] - 0.5));
                if (xa < xb) spanfill(y, xa, xb, fillink, box);
            }
        }
        notedrawn(box);
    }
    const point keep = pos_;
    moveto(pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i)
        lineto(pts[i].x, pts[i].y);
    // Closes the outline back to the first corner; with a thin pen that corner's pixel was already
    // drawn by the first edge.
    lineto(pts[0].x, pts[0].y);
    pos_ = keep;
}

// ---- shapes ---------------------------------------------------------------------------------

void canvas::rectangle(int left, int top, int right, int bottom) {
    shape(left, top, right, bottom, 0, 0);
}

void canvas::roundrect(int left, int top, int right, int bottom, int ew, int eh) {
    shape(left, top, right, bottom, ew, eh);
}

void canvas::ellipse(int left, int top, int right, int bottom) {
    // The largest int as both corner sizes stands for an ellipse. shape hands it on unchanged even
    // where it widens or narrows corners for the pen.
    shape(left, top, right, bottom, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
}

// Turns the corners into an ordered pixel box and takes one of four ways: no pen, a wide pen, a
// thin pen with square corners, or a thin pen with round ones. Every way with spans collects them
// in written and notes them once; fillbox notes for itself.
void canvas::shape(int left, int top, int right, int bottom, int ew, int eh) {
    if (bmp_->empty()) return;
    // The shape geometry pulls coordinates in this far anyway; doing it first keeps the pen
    // arithmetic below from overflowing.
    const auto pull = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -maxshapecoord, maxshapecoord)); };
    const rect box{pull(int64_t{std::min(left, right)} + ox_), pull(int64_t{std::min(top, bottom)} + oy_),
                   pull(int64_t{std::max(left, right)} + ox_), pull(int64_t{std::max(top, bottom)} + oy_)};
    const bool fill = brush.style == brushstyle::solid && brush.color != clnone;
    // A pen with a style but the colour clnone still takes up its room: the fill is inset as if
    // the frame were there, but no frame is painted. Hence framed for the geometry and drawframe
    // for the painting.
    const bool framed = pen.style != penstyle::clear;
    const bool drawframe = framed && pen.color != clnone;
    // One pixel around the bitmap, so that the bitmap's edge does not read as the shape's edge.
    const rect view{-1, -1, bmp_->width() + 1, bmp_->height() + 1};
    const bool plain = ew == 0 || eh == 0;
    // Each colour as the pixels take it, once for the whole shape.
    ink penink, fillink;
    // For clnone the ink stays at its defaults, but it is not used then, because fill and
    // drawframe are both false for that colour.
    resolve(pen.color, penink);
    resolve(brush.color, fillink);
    spanbox written;
    if (!framed) {
        // No pen: the fill stops one pixel short on the right and at the bottom.
        if (!fill) return;
        // A box from 0 to 10 fills columns 0 to 8 here; with a thin pen, fill and frame together
        // reach column 9.
        const rect inner{box.left, box.top, box.right - 1, box.bottom - 1};
        if (plain) {
            fillbox(inner.left, inner.top, inner.right, inner.bottom, brush.color);
            return;
        }
        for (const span& s : roundrectspans(inner, ew, eh, &view))
            spanfill(s.y, s.x0, s.x1, fillink, written);
        notedrawn(written);
        return;
    }
    if (pen.width > 1) {
        // The ring of a geometric pen centred on the outline, the inside filled.
        const int w = pen.width, out = (w - 1) / 2, in = w - out;
        // Width 3 gives out = 1 and in = 2, so the left side covers left - 1 to left + 1 and the
        // right side right - 2 to right. Width 4 gives 1 and 3, with the extra pixel going inward.
        const rect outer{box.left - out, box.top - out, box.right + out, box.bottom + out};
        const rect inner{box.left + in, box.top + in, box.right - in, box.bottom - in};
        // Corner sizes follow the box, growing by 2 * out for the outer edge and shrinking by 2 *
        // in for the inner one, but not below 0. The ellipse mark must pass untouched, as adding
        // to it would overflow.
        const auto grow = [](int e, int by) { return e == std::numeric_limits<int>::max() ? e : std::max(0, e + by); };
        const int oew = plain ? 0 : grow(ew, 2 * out), oeh = plain ? 0 : grow(eh, 2 * out);
        const int iew = plain ? 0 : grow(ew, -2 * in), ieh = plain ? 0 : grow(eh, -2 * in);
        std::vector<span> ins;
        // When the pen is wide enough to cover the whole box there is no inner part, ins stays
        // empty and every outer row is painted as frame.
        if (!inner.empty()) ins = roundrectspans(inner, iew, ieh, &view);
        size_t k = 0;
        for (const span& s : roundrectspans(outer, oew, oeh, &view)) {
            // Both lists run down the rows in step, so k only moves forward and the inner list is
            // walked once.
            while (k < ins.size() && ins[k].y < s.y)
                ++k;
            if (k < ins.size() && ins[k].y == s.y) {
                // A row that crosses the inside has frame left and right of the inner span and
                // fill between; rows above and below the inside are all frame.
                if (drawframe) spanfill(s.y, s.x0, ins[k].x0, penink, written), spanfill(s.y, ins[k].x1, s.x1, penink, written);
                if (fill) spanfill(s.y, ins[k].x0, ins[k].x1, fillink, written);
            } else if (drawframe) {
                spanfill(s.y, s.x0, s.x1, penink, written);
            }
        }
        notedrawn(written);
        return;
    }
    if (plain) {
        if (fill) fillbox(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, brush.color);
        if (drawframe && !box.empty()) {
            fillbox(box.left, box.top, box.right, box.top + 1, pen.color);
            fillbox(box.left, box.bottom - 1, box.right, box.bottom, pen.color);
            // The sides leave out the first and last rows, which already hold the corners.
            fillbox(box.left, box.top + 1, box.left + 1, box.bottom - 1, pen.color);
            fillbox(box.right - 1, box.top + 1, box.right, box.bottom - 1, pen.color);
        }
        return;
    }
    const std::vector<span> all = roundrectspans(box, ew, eh, &view);
    const std::vector<span> edge = outlinespans(all);
    // The edge has one or two spans a row; what lies between two is the inside.
    for (size_t i = 0; i < edge.size(); ++i) {
        const span& s = edge[i];
        if (drawframe) spanfill(s.y, s.x0, s.x1, penink, written);
        // For edge spans 2 to 4 and 9 to 11 in one row, the fill covers 4 to 9. At the second span
        // the next entry belongs to another row or does not exist, so nothing is filled to its
        // right.
        if (fill && i + 1 < edge.size() && edge[i + 1].y == s.y) spanfill(s.y, s.x1, edge[i + 1].x0, fillink, written);
    }
    notedrawn(written);
}

// Uses the brush only and covers the whole half-open rectangle, without the missing last row and
// column of a shape drawn without a pen. A reversed rectangle draws nothing, since fillbox does
// not swap its edges.
void canvas::fillrect(const rect& r) {
    if (brush.style != brushstyle::solid) return;
    fillbox(clampint(int64_t{r.left} + ox_), clampint(int64_t{r.top} + oy_), clampint(int64_t{r.right} + ox_),
            clampint(int64_t{r.bottom} + oy_), brush.color);
}

// Draws a one-pixel frame with the brush, not the pen, and keeps it wholly inside r.
void canvas::framerect(const rect& r) {
    if (brush.style != brushstyle::solid || r.empty()) return;
    const int l = clampint(int64_t{r.left} + ox_), t = clampint(int64_t{r.top} + oy_);
    const int rr = clampint(int64_t{r.right} + ox_), b = clampint(int64_t{r.bottom} + oy_);
    fillbox(l, t, rr, t + 1, brush.color);
    fillbox(l, b - 1, rr, b, brush.color);
    fillbox(l, t + 1, l + 1, b - 1, brush.color);
    fillbox(rr - 1, t + 1, rr, b - 1, brush.color);
}

color canvas::pixel(int x, int y) const {
    const int px = clampint(int64_t{x} + ox_), py = clampint(int64_t{y} + oy_);
    // Remains the answer for a pixel outside the bitmap or outside the clip, so reading obeys the
    // clip just as drawing does.
    color c = clnone;
    eachclip(py, py + 1, px, px + 1, [&](int, int, int, int) { c = bmp_->pixel(px, py); });
    return c;
}

void canvas::setpixel(int x, int y, color c) {
    plot(clampint(int64_t{x} + ox_), clampint(int64_t{y} + oy_), c);
}

// ---- bitmaps --------------------------------------------------------------------------------

void canvas::draw(int x, int y, const bitmap& src) {
    blit({x, y, clampint(int64_t{x} + src.width()), clampint(int64_t{y} + src.height())}, src,
         {0, 0, src.width(), src.height()});
}

void canvas::stretchdraw(const rect& dest, const bitmap& src) {
    blit(dest, src, {0, 0, src.width(), src.height()});
}

void canvas::copyrect(const rect& dest, const bitmap& src, const rect& source) {
    blit(dest, src, source);
}

void canvas::copyrectkeyed(const rect& dest, const bitmap& src, const rect& source, color key) {
    // A key of clnone amounts to a plain copy, as blit takes that value to mean no key.
    blit(dest, src, source, key);
}

namespace {

// One destination row of a blit: columns ca..cz-1 take the source columns of the table
// (negative: skipped), converted between formats and copied or combined by exclusive or.
using rowblitter = void (*)(uint8_t*, const uint8_t*, const int*, int, int);

// The formats and the combining mode are template arguments, so the loop over pixels carries no
// tests for them. Going from 24 to 8 bits takes the largest channel, as resolve does for colours;
// going from 8 to 24 repeats the grey three times.
template <bool d24, bool s24, bool xorin>
void blitrow(uint8_t* drow, const uint8_t* srow, const int* cols, int ca, int cz) {
    for (int x = ca; x < cz; ++x) {
        const int sx = cols[x];
        if (sx < 0) continue;
        if constexpr (d24) {
            uint8_t* p = drow + static_cast<size_t>(x) * 3;
            uint8_t v0, v1, v2;
            if constexpr (s24) {
                const uint8_t* q = srow + static_cast<size_t>(sx) * 3;
                v0 = q[0], v1 = q[1], v2 = q[2];
            } else {
                v0 = v1 = v2 = srow[sx];
            }
            if constexpr (xorin)
                p[0] ^= v0, p[1] ^= v1, p[2] ^= v2;
            else
                p[0] = v0, p[1] = v1, p[2] = v2;
        } else {
            uint8_t v;
            if constexpr (s24) {
                const uint8_t* q = srow + static_cast<size_t>(sx) * 3;
                v = std::max({q[0], q[1], q[2]});
            } else {
                v = srow[sx];
            }
            if constexpr (xorin)
                drow[x] ^= v;
            else
                drow[x] = v;
        }
    }
}

rowblitter pickrow(bool d24, bool s24, bool xorin) {
    if (d24) {
        if (s24) return xorin ? blitrow<true, true, true> : blitrow<true, true, false>;
        return xorin ? blitrow<true, false, true> : blitrow<true, false, false>;
    }
    if (s24) return xorin ? blitrow<false, true, true> : blitrow<false, true, false>;
    return xorin ? blitrow<false, false, true> : blitrow<false, false, false>;
}

// The keyed form of a row: source pixels of the key colour leave the target as it was.
void blitrowkeyed(uint8_t* drow, const uint8_t* srow, const int* cols, int ca, int cz, bool d24, bool s24, bool xorin,
                  color key) {
    const uint8_t kr = uint8_t(getr(key)), kg = uint8_t(getg(key)), kb = uint8_t(getb(key));
    for (int x = ca; x < cz; ++x) {
        const int sx = cols[x];
        if (sx < 0) continue;
        uint8_t v0, v1, v2; // blue, green, red
        if (s24) {
            const uint8_t* q = srow + static_cast<size_t>(sx) * 3;
            v0 = q[0], v1 = q[1], v2 = q[2];
        } else {
            v0 = v1 = v2 = srow[sx];
        }
        // Compared before any conversion to the target's format. An 8-bit source has three equal
        // values here, so only a key with equal channels can match it.
        if (v0 == kb && v1 == kg && v2 == kr) continue;
        if (d24) {
            uint8_t* p = drow + static_cast<size_t>(x) * 3;
            if (xorin)
                p[0] ^= v0, p[1] ^= v1, p[2] ^= v2;
            else
                p[0] = v0, p[1] = v1, p[2] = v2;
        } else {
            const uint8_t v = std::max({v0, v1, v2});
            drow[x] = xorin ? uint8_t(drow[x] ^ v) : v;
        }
    }
}

} // namespace

// Nearest-neighbour copy of source (in the source's pixels) onto dest (logical); a reversed
// rectangle on either side mirrors. Columns and rows are looked up in tables made once.
void canvas::blit(const rect& destin, const bitmap& srcin, const rect& source, color key) {
    if (bmp_->empty() || srcin.empty()) return;
    // A copy within one bitmap reads from a snapshot.
    bitmap snapshot;
    const bitmap* sp = &srcin;
    // Overlapping areas would otherwise read rows that this same copy has already overwritten.
    if (&srcin == bmp_) {
        snapshot = srcin;
        sp = &snapshot;
    }
    const bitmap& src = *sp;
    const int64_t dl = int64_t{destin.left} + ox_, dr = int64_t{destin.right} + ox_;
    const int64_t dt = int64_t{destin.top} + oy_, db = int64_t{destin.bottom} + oy_;
    // Mirrored only when exactly one of the two rectangles is reversed; two reversals cancel out.
    const bool mirrorx = (dr < dl) != (source.right < source.left);
    const bool mirrory = (db < dt) != (source.bottom < source.top);
    const int64_t x0 = std::min(dl, dr), x1 = std::max(dl, dr), y0 = std::min(dt, db), y1 = std::max(dt, db);
    const int64_t sl = std::min(source.left, source.right), st = std::min(source.top, source.bottom);
    const int64_t sw = std::abs(int64_t{source.right} - source.left),
                  sh = std::abs(int64_t{source.bottom} - source.top);
    const int64_t dw = x1 - x0, dh = y1 - y0;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
    // The part of the destination inside the bitmap and the clip; the tables cover just that.
    rect area{0, 0, bmp_->width(), bmp_->height()};
    if (hasclip_) {
        // An empty clip lets nothing through, and front and back below need at least one
        // rectangle.
        if (clip_.empty()) return;
        // The top comes from the first rectangle and the bottom from the last; only left and right
        // need a look at all of them.
        rect bounds = clip_.front();
        for (const rect& c : clip_)
            bounds.left = std::min(bounds.left, c.left), bounds.right = std::max(bounds.right, c.right);
        bounds.bottom = clip_.back().bottom; // bands are sorted by y
        area = {std::max(area.left, bounds.left), std::max(area.top, bounds.top), std::min(area.right, bounds.right),
                std::min(area.bottom, bounds.bottom)};
    }
    const int vx0 = static_cast<int>(std::max<int64_t>(x0, area.left)),
              vx1 = static_cast<int>(std::min<int64_t>(x1, area.right));
    const int vy0 = static_cast<int>(std::max<int64_t>(y0, area.top)),
              vy1 = static_cast<int>(std::min<int64_t>(y1, area.bottom));
    if (vx0 >= vx1 || vy0 >= vy1) return;
    // Maps an offset in the destination to a source pixel by rounding down. Two source columns
    // stretched over four give 0, 0, 1, 1, and mirrored 1, 1, 0, 0. A position outside the source
    // bitmap becomes -1, which the row loops skip. The product is taken in 128 bits because both
    // factors can be about 2^32.
    auto lookup = [](int64_t offset, int64_t dsize, int64_t ssize, int64_t sstart, bool mirror, int limit) {
        const int64_t o = mirror ? dsize - 1 - offset : offset;
        const int64_t s =
            sstart + (ssize == dsize ? o : static_cast<int64_t>(static_cast<__int128>(o) * ssize / dsize));
        return s >= 0 && s < limit ? static_cast<int>(s) : -1;
    };
    std::vector<int> cols(static_cast<size_t>(vx1 - vx0)), rows(static_cast<size_t>(vy1 - vy0));
    for (int x = vx0; x < vx1; ++x)
        cols[x - vx0] = lookup(x - x0, dw, sw, sl, mirrorx, src.width());
    for (int y = vy0; y < vy1; ++y)
        rows[y - vy0] = lookup(y - y0, dh, sh, st, mirrory, src.height());

    bitmap& d = *bmp_;
    const bool d24 = d.format() == pixelformat::pf24bit, s24 = src.format() == pixelformat::pf24bit;
    const bool xorin = mode == copymode::invert;
    const bool keyed = key != clnone;
    // Unmirrored columns at the same scale form one run per row: copy it as a block.
    const bool straight = !mirrorx && dw == sw;
    auto rowfn = pickrow(d24, s24, xorin);
    eachclip(vy0, vy1, vx0, vx1, [&](int a, int top, int z, int bottom) {
        int ca = a, cz = z;
        // Source positions run one way across the table, so the -1 entries sit only at its ends.
        // After this trimming every column from ca to cz - 1 is valid, which the block copies
        // below depend on.
        while (ca < cz && cols[ca - vx0] < 0)
            ++ca;
        while (cz > ca && cols[cz - 1 - vx0] < 0)
            --cz;
        if (ca >= cz) return;
        // Notes the whole trimmed part, including rows without a source and pixels skipped for the
        // key, so drawn_ can be larger than what really changed.
        notedrawn(ca, top, cz, bottom);
        const int bpp = d.bytesperpixel();
        const size_t offset = static_cast<size_t>(ca) * bpp, bytes = static_cast<size_t>(cz - ca) * bpp;
        // The source row that the destination row just above was made from. It begins at -1 for
        // each clip part and returns to -1 after a skipped row, so a repeat is never copied from a
        // row this part did not write.
        int lastsy = -1;
        for (int y = top; y < bottom; ++y) {
            const int sy = rows[y - vy0];
            if (sy < 0) {
                lastsy = -1;
                continue;
            }
            uint8_t* drow = d.row(y);
            if (keyed) {
                blitrowkeyed(drow, src.row(sy), cols.data() - vx0, ca, cz, d24, s24, xorin, key);
                continue;
            }
            // Not done for exclusive or: the row above holds the source mixed with its own old
            // pixels, so each row must be combined with what it had itself.
            if (sy == lastsy && !xorin) {
                // Enlarging repeats the row just made.
                std::memcpy(drow + offset, d.row(y - 1) + offset, bytes);
                continue;
            }
            lastsy = sy;
            const uint8_t* srow = src.row(sy);
            // Same size, same format, plain copy: the source columns are consecutive from cols[ca
            // - vx0] on, so one memcpy does the row. Otherwise the function picked beforehand goes
            // column by column.
            if (straight && d24 == s24 && !xorin)
                std::memcpy(drow + offset, srow + static_cast<size_t>(cols[ca - vx0]) * bpp, bytes);
            else
                rowfn(drow, srow, cols.data() - vx0, ca, cz);
        }
    });
}

// ---- text -----------------------------------------------------------------------------------

fontface* canvas::face() {
    // Compares just what selects a face. Underline, strikeout and colour are left out because
    // drawglyphs applies them itself, so changing them does not reopen the font.
    const bool same = face_ && facefont_.name == font.name && facefont_.size == font.size &&
                      (facefont_.style & (fsbold | fsitalic)) == (font.style & (fsbold | fsitalic)) &&
                      facefont_.monochrome == font.monochrome;
    if (!same) {
        // When this yields no face, the test above fails again next time and the font is tried
        // anew; callers must therefore check for null.
        face_ = openfont(font);
        facefont_ = font;
    }
    return face_.get();
}

namespace {

// Accelerator marks: "&x" shows x underlined, "&&" shows "&". Answers the index of the
// underlined code point, or -1.
int stripaccelerators(std::vector<char32_t>& cps) {
    // Compacts in place: r reads, w writes and never overtakes it. "&File" becomes "File" with 0,
    // "Save &As" becomes "Save As" with 5, and "A&&B" becomes "A&B" with -1.
    int underline = -1;
    size_t w = 0;
    for (size_t r = 0; r < cps.size(); ++r) {
        if (cps[r] == U'&') {
            if (r + 1 >= cps.size()) break; // a lone mark at the end shows nothing
            ++r;
            // Only the first marked character counts; later marks are still removed. The index is
            // w, the place in the stripped text, which is what drawglyphs compares with.
            if (cps[r] != U'&' && underline < 0) underline = static_cast<int>(w);
        }
        cps[w++] = cps[r];
    }
    cps.resize(w);
    return underline;
}

// Adds the same advances by which drawglyphs moves its pen, so backgrounds and alignment agree
// with where the text ends.
int advances(fontface& f, const std::vector<char32_t>& cps) {
    int w = 0;
    for (char32_t cp : cps)
        w += f.glyphfor(cp).advance;
    return w;
}

} // namespace

rect canvas::shifted(const rect& r, int dx, int dy) {
    return {clampint(int64_t{r.left} + dx), clampint(int64_t{r.top} + dy), clampint(int64_t{r.right} + dx),
            clampint(int64_t{r.bottom} + dy)};
}

// clip is an extra limit in pixels and may be null; the canvas's own clip is applied afterwards by
// fillbox.
void canvas::clippedbox(int x0, int y0, int x1, int y1, const rect* clip, color c) {
    if (clip) {
        x0 = std::max(x0, clip->left), y0 = std::max(y0, clip->top);
        x1 = std::min(x1, clip->right), y1 = std::min(y1, clip->bottom);
    }
    if (x0 < x1 && y0 < y1) fillbox(x0, y0, x1, y1, c);
}

// Draws code points with the cell's top-left at pixel (x, y), inside the optional pixel clip;
// grey glyph edges blend into what is there.
void canvas::drawglyphs(int x, int y, const std::vector<char32_t>& cps, const rect* clip, int underlineindex) {
    fontface* f = face();
    ink k;
    if (!f || !resolve(font.color, k) || bmp_->empty()) return;
    bitmap& b = *bmp_;
    const bool d24 = b.format() == pixelformat::pf24bit;
    const int64_t baseline = int64_t{y} + f->ascent();
    int64_t penx = x;
    const int64_t farright = int64_t{b.width()} + 1;
    // Stops once the pen is past the right edge of the bitmap. The underline and strikeout below
    // then end at that point, which is already out of sight.
    for (size_t i = 0; i < cps.size() && penx < farright; ++i) {
        const glyph& g = f->glyphfor(cps[i]);
        // left shifts the glyph's box from the pen, and top counts upward from the baseline to its
        // first row.
        const int64_t gx = penx + g.left, gy = baseline - g.top;
        // Tested in 64 bits first, so glyphs far off the bitmap are dropped before their position
        // is cast to int. The pen still advances past them.
        if (g.width > 0 && gx + g.width > 0 && gy + g.height > 0 && gy < b.height()) {
            int bx0 = static_cast<int>(gx), by0 = static_cast<int>(gy);
            int bx1 = static_cast<int>(gx + g.width), by1 = static_cast<int>(gy + g.height);
            if (clip) {
                bx0 = std::max(bx0, clip->left), by0 = std::max(by0, clip->top);
                bx1 = std::min(bx1, clip->right), by1 = std::min(by1, clip->bottom);
            }
            if (bx0 < bx1 && by0 < by1)
                eachclip(by0, by1, bx0, bx1, [&](int a, int top, int z, int bottom) {
                    notedrawn(a, top, z, bottom);
                    for (int yy = top; yy < bottom; ++yy) {
                        // coverage holds g.width bytes a row, one per pixel. The pointer begins at
                        // column a, since the clip may have cut off the glyph's left part or upper
                        // rows.
                        const uint8_t* cov = g.coverage.data() + static_cast<size_t>(yy - gy) * g.width + (a - gx);
                        uint8_t* row = b.row(yy);
                        for (int xx = a; xx < z; ++xx) {
                            const unsigned c = cov[xx - a];
                            if (c == 0) continue;
                            if (d24) {
                                uint8_t* p = row + static_cast<size_t>(xx) * 3;
                                p[0] = mix(p[0], k.b, c), p[1] = mix(p[1], k.g, c), p[2] = mix(p[2], k.r, c);
                            } else {
                                row[xx] = mix(row[xx], k.grey, c);
                            }
                        }
                    }
                });
        }
        // Drawn inside the loop because the pen position of this one glyph is known only here; the
        // line is as wide as its advance.
        if (static_cast<int>(i) == underlineindex) {
            const int uy = clampint(baseline + f->underlinepos());
            clippedbox(clampint(penx), uy, clampint(penx + g.advance), uy + f->linethickness(), clip, font.color);
        }
        penx += g.advance;
    }
    const int t = f->linethickness();
    // These lines run unbroken from the start of the text to the final pen position, over spaces
    // too. The underline offset is added to the baseline and the strikeout offset subtracted, as y
    // grows downward.
    if (font.style & fsunderline) {
        const int uy = clampint(baseline + f->underlinepos());
        clippedbox(x, uy, clampint(penx), uy + t, clip, font.color);
    }
    if (font.style & fsstrikeout) {
        const int sy = clampint(baseline - f->strikeoutpos());
        clippedbox(x, sy, clampint(penx), sy + t, clip, font.color);
    }
}

void canvas::textout(int x, int y, std::string_view text) {
    fontface* f = face();
    if (!f) return;
    const std::vector<char32_t> cps = decodetext(text);
    const int w = advances(*f, cps);
    const int px = clampint(int64_t{x} + ox_), py = clampint(int64_t{y} + oy_);
    // A solid brush paints the cell behind the text, as wide as the advances and one line high;
    // any other brush style leaves the old pixels between the letters.
    if (brush.style == brushstyle::solid)
        fillbox(px, py, clampint(int64_t{px} + w), clampint(int64_t{py} + f->height()), brush.color);
    drawglyphs(px, py, cps, nullptr, -1);
    // Kept in logical coordinates like every other position, so text or a line can go on from the
    // end of this text.
    pos_ = {clampint(int64_t{x} + w), y};
}

// Unlike textout, the brush fills all of r, the text is cut at its edges and the current position
// stays where it was.
void canvas::textrect(const rect& r, int x, int y, std::string_view text) {
    const rect clip = shifted(r, ox_, oy_);
    if (brush.style == brushstyle::solid) fillbox(clip.left, clip.top, clip.right, clip.bottom, brush.color);
    drawglyphs(clampint(int64_t{x} + ox_), clampint(int64_t{y} + oy_), decodetext(text), &clip, -1);
}

void canvas::drawtextline(const rect& r, std::string_view text, textalign align) {
    fontface* f = face();
    if (!f) return;
    std::vector<char32_t> cps = decodetext(text);
    // Must come before measuring, or the marks would count towards the width and push the text off
    // its place.
    const int underline = stripaccelerators(cps);
    const int w = advances(*f, cps);
    const rect clip = shifted(r, ox_, oy_);
    int64_t x = clip.left;
    // In a rectangle from 0 to 100, text 40 wide starts at 30. Text 120 wide starts at -10 and is
    // cut at both sides by the clip.
    if (align == textalign::center)
        x = clip.left + (int64_t{clip.right} - clip.left - w) / 2;
    else if (align == textalign::right)
        x = int64_t{clip.right} - w;
    const int px = clampint(x);
    // The background covers only the text's own cell, cut to r, and not the whole rectangle as in
    // textrect.
    if (brush.style == brushstyle::solid)
        clippedbox(px, clip.top, clampint(x + w), clampint(int64_t{clip.top} + f->height()), &clip, brush.color);
    drawglyphs(px, clip.top, cps, &clip, underline);
}

int canvas::textwidth(std::string_view text) {
    fontface* f = face();
    // Passes the text on with any accelerator marks still in it; captionwidth is the one that
    // removes them. Without a face the width is 0.
    return f ? f->textwidth(text) : 0;
}

// The height of one line of the font, whatever the text.
int canvas::textheight(std::string_view) {
    fontface* f = face();
    return f ? f->height() : 0;
}

size canvas::textextent(std::string_view text) {
    return {textwidth(text), textheight(text)};
}

// Strips and measures in the same way as drawtextline, so the answer is the width that call will
// take up.
int canvas::captionwidth(std::string_view text) {
    fontface* f = face();
    if (!f) return 0;
    std::vector<char32_t> cps = decodetext(text);
    stripaccelerators(cps);
    return advances(*f, cps);
}

} // namespace plat
