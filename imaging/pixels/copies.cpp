/*
 * Copies pixels between 24-bit bitmaps under key colours, masks and a clip, and shifts or softens
 * a bitmap in place. The transparent and masked drawing functions only fill in defaults for
 * overlaybitmap, and copyrect24 does the same for copyrectmirror. Those two first settle the pixel
 * formats, then limit the source range, and take a snapshot when source and destination are one
 * bitmap; only then do they fetch row pointers and write. A key of clnone matches no pixel, which
 * turns the key test off.
 */
#include "imaging/pixels/copies.h"

#include "core/diag/swallowed.h"
#include "imaging/effects/blendtable.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tolvex {

namespace {

bool growmask(plat::bitmap* mask, int width, int height) {
    if (!ensure8bit(mask)) return false;
    if (mask->width() >= width && mask->height() >= height) return true;
    try {
        // Each edge only grows: a 50 x 200 mask needed at 100 x 100 becomes 100 x 200.
        return mask->setsize(std::max(mask->width(), width), std::max(mask->height(), height));
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace

bool copywherecolor(plat::bitmap* destination, plat::bitmap* source, bool invert, color replacement, color toreplace,
                    color destinationkey) {
    if (!ensure24bit(destination) || !ensure24bit(source) || source->empty()) return false;
    // Without a destination key there is nothing to test, so this is a plain copy and the
    // replacement colours are ignored.
    if (destinationkey == clnone) return copybitmap24(destination, source);
    // A missing replacement becomes a colour one step of red away, so the replaced pixels no
    // longer match the colour to replace.
    if (toreplace != clnone && replacement == clnone) replacement = nearcolor(toreplace);
    if (!sizebitmap24(destination, source->width(), source->height())) return false;
    if (toreplace == destinationkey) return true;
    const keymatch iskey(destinationkey), isreplaced(toreplace);
    const pixeltriple newpixel = colortopixel(replacement);
    const bool replacing = isreplaced.active && replacement != clnone;
    for (int y = 0; y < source->height(); ++y) {
        const uint8_t* s = source->row(y);
        uint8_t* d = destination->row(y);
        for (int x = 0; x < source->width(); ++x, s += 3, d += 3) {
            // The test reads the destination pixel before it is overwritten. Uninverted, pixels
            // that are not the key are skipped; inverted, those that are.
            if (iskey(d) == invert) continue;
            if (replacing && isreplaced(s)) {
                writetriple(d, newpixel);
            } else {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
    }
    return true;
}

void copyrect24(int x, int y, plat::rect sourcerect, plat::bitmap* destination, plat::bitmap* source, color key) {
    copyrectmirror(x, y, 0, key, sourcerect, destination, source);
}

void copyrectmirror(int x, int y, int mirrormode, color key, plat::rect sourcerect, plat::bitmap* destination,
                    plat::bitmap* source) {
    if (!ensure24bit(destination) || !ensure24bit(source)) return;
    const keymatch iskey(key);
    // Only the loop limits are clipped. Target positions are still measured from the rectangle's
    // own edges, so clipping does not shift the picture: with left -2 and x 10, source column 0
    // lands in column 12.
    const int64_t top = std::max(sourcerect.top, 0), bottom = std::min(sourcerect.bottom, source->height() - 1);
    const int64_t left = std::max(sourcerect.left, 0), right = std::min(sourcerect.right, source->width() - 1);
    plat::bitmap snapshot;
    // Mirroring a bitmap onto itself would otherwise read pixels from the half already
    // overwritten.
    if (!sourceapart(source, destination, snapshot)) return;
    const plat::bitmap* from = source;
    for (int64_t row = top; row <= bottom; ++row) {
        const int64_t dy = y + (row - sourcerect.top);
        if (dy < 0 || dy >= destination->height()) continue;
        const uint8_t* s = from->row(static_cast<int>(row));
        uint8_t* d = destination->row(static_cast<int>(dy));
        for (int64_t col = left; col <= right; ++col) {
            // With a rectangle of columns 0 to 4 at x 10, mirroring sends column 0 to 14 and
            // column 4 to 10.
            const int64_t dx = mirrormode == 1 ? x + (sourcerect.right - col) : x + (col - sourcerect.left);
            if (dx < 0 || dx >= destination->width()) continue;
            const uint8_t* p = s + col * 3;
            if (iskey(p)) continue;
            std::memcpy(d + dx * 3, p, 3);
        }
    }
}

bool drawtransparent(int x, int y, plat::bitmap* destination, plat::bitmap* source, color key) {
    // drawmasked takes the source before the destination, the reverse of this function; both have
    // the same type, so the compiler would not notice a swap.
    return drawmasked(x, y, key, nullptr, nullptr, nullptr, source, destination);
}

bool drawmasked(int x, int y, color key, plat::bitmap* alphamask, plat::bitmap* sourcemask,
                plat::bitmap* destinationmask, plat::bitmap* source, plat::bitmap* destination) {
    // With 255 for both values, a pixel is drawn only where each mask given holds 255; a null mask
    // blocks nothing.
    return drawmaskedvalues(x, y, 255, 255, key, alphamask, sourcemask, destinationmask, source, destination);
}

bool drawmaskedvalues(int x, int y, int sourcemaskvalue, int destinationmaskvalue, color key, plat::bitmap* alphamask,
                      plat::bitmap* sourcemask, plat::bitmap* destinationmask, plat::bitmap* source,
                      plat::bitmap* destination) {
    return overlaybitmap(x, y, sourcemaskvalue, destinationmaskvalue, key, alphamask, sourcemask, destinationmask,
                         source, destination, false, {});
}

bool overlaybitmap(int x, int y, int sourcemaskvalue, int destinationmaskvalue, color key, plat::bitmap* alphamask,
                   plat::bitmap* sourcemask, plat::bitmap* destinationmask, plat::bitmap* source,
                   plat::bitmap* destination, bool clip, plat::rect cliprect) {
    if (!ensure24bit(source) || !ensure24bit(destination)) return false;
    if (sourcemask && !growmask(sourcemask, source->width(), source->height())) return false;
    if (destinationmask && !growmask(destinationmask, destination->width(), destination->height())) return false;
    // An alpha mask that is too small is not an error: the pixels are then copied without
    // blending.
    const bool usealpha = alphamask && alphamask->width() >= source->width() &&
                          alphamask->height() >= source->height() && ensure8bit(alphamask);
    if (source->empty() || destination->empty()) return false;
    const uint8_t* table = nullptr;
    // The table is fetched only for blending, and a failure here returns before any pixel has
    // changed.
    if (usealpha && !(table = blendtable())) return false;

    // Columns and rows of the source that land inside the destination (and the clip).
    int64_t minx = 0, maxx = static_cast<int64_t>(destination->width()) - 1;
    int64_t miny = 0, maxy = static_cast<int64_t>(destination->height()) - 1;
    if (clip) {
        minx = std::max<int64_t>(minx, cliprect.left);
        maxx = std::min<int64_t>(maxx, cliprect.right);
        miny = std::max<int64_t>(miny, cliprect.top);
        maxy = std::min<int64_t>(maxy, cliprect.bottom);
    }
    // The destination limits are shifted into source columns. A source 100 wide at x -30 over a
    // destination 50 wide draws columns 30 to 79. Without overlap the end falls below the start,
    // the loops do not run and the result is still true.
    const int64_t c0 = std::max<int64_t>(0, minx - x), c1 = std::min<int64_t>(source->width() - 1, maxx - x);
    const int64_t r0 = std::max<int64_t>(0, miny - y), r1 = std::min<int64_t>(source->height() - 1, maxy - y);
    plat::bitmap snapshot;
    if (!sourceapart(source, destination, snapshot)) return false;
    const keymatch iskey(key);
    for (int64_t r = r0; r <= r1; ++r) {
        const uint8_t* s = source->row(static_cast<int>(r));
        uint8_t* d = destination->row(static_cast<int>(y + r));
        const uint8_t* sm = sourcemask ? sourcemask->row(static_cast<int>(r)) : nullptr;
        const uint8_t* dm = destinationmask ? destinationmask->row(static_cast<int>(y + r)) : nullptr;
        const uint8_t* am = usealpha ? alphamask->row(static_cast<int>(r)) : nullptr;
        for (int64_t c = c0; c <= c1; ++c) {
            const uint8_t* sp = s + c * 3;
            const int64_t dx = x + c;
            if (iskey(sp)) continue;
            // The destination mask is indexed by destination column, the source and alpha masks by
            // source column, since each mask is aligned with its own bitmap.
            if (dm && dm[dx] != destinationmaskvalue) continue;
            if (sm && sm[c] != sourcemaskvalue) continue;
            uint8_t* dp = d + dx * 3;
            if (am) {
                const int a = am[c];
                dp[0] = blendvalue(table, dp[0], sp[0], a);
                dp[1] = blendvalue(table, dp[1], sp[1], a);
                dp[2] = blendvalue(table, dp[2], sp[2], a);
            } else {
                dp[0] = sp[0];
                dp[1] = sp[1];
                dp[2] = sp[2];
            }
        }
    }
    return true;
}

bool rollbitmap(int dx, int dy, plat::bitmap* b) {
    if (!valid24bit(b)) return false;
    const int w = b->width(), h = b->height();
    if ((dx == 0 && dy == 0) || (w <= 1 && h <= 1)) return true;
    dx = std::clamp(dx, -w, w);
    dy = std::clamp(dy, -h, h);
    plat::bitmap copy;
    try {
        // Rows written early are still needed as sources for later ones, so reading goes through a
        // full copy.
        copy = *b;
    } catch (...) {
        swallowed();
        return false;
    }
    // The second modulo makes a negative remainder positive: width 10 and dx -3 give 7.
    const int shift = ((dx % w) + w) % w; // destination column of source column 0
    // For width 10 and shift 7, the first 3 source columns (9 bytes) go to column 7 and the other
    // 7 (21 bytes) to the row start.
    const size_t tail = static_cast<size_t>(w - shift) * 3, head = static_cast<size_t>(shift) * 3;
    for (int y = 0; y < h; ++y) {
        // Row y takes its content from dy rows above, wrapping: with height 10 and dy 3, row 0
        // comes from row 7.
        const uint8_t* s = copy.row((((y - dy) % h) + h) % h);
        uint8_t* d = b->row(y);
        std::memcpy(d + head, s, tail);
        std::memcpy(d, s + tail, head);
    }
    return true;
}

bool smoothbitmap(plat::bitmap* b, int power, color key, bool invert) {
    if (!ensure24bit(b) || b->empty()) return false;
    if (power < 0) power = 100;
    power = std::min(power, 100);
    if (power == 0) return true;
    const keymatch iskey(key);
    // Normally key pixels are left out; inverted, only key pixels take part. Inverting with clnone
    // therefore excludes every pixel.
    auto excluded = [&](const uint8_t* p) { return iskey(p) != invert; };
    const int w = b->width(), h = b->height();
    std::vector<uint8_t*> rows;
    if (!rowtable24(b, rows)) return false;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = rows[y];
        for (int x = 0; x < w; ++x) {
            uint8_t* p = row + x * 3;
            if (excluded(p)) continue;
            // The pixel itself is the first of up to five samples, so n is never zero in the
            // divisions below.
            int sb = p[0], sg = p[1], sr = p[2], n = 1;
            auto take = [&](const uint8_t* q) {
                // Excluded neighbours are kept out of the average, so the key colour does not
                // bleed into the picture's edges.
                if (excluded(q)) return;
                sb += q[0];
                sg += q[1];
                sr += q[2];
                ++n;
            };
            if (x > 0) take(p - 3);
            if (x + 1 < w) take(p + 3);
            // The row above and the pixel to the left have already been softened, so the result
            // depends on the scan running down and to the right.
            if (y > 0) take(rows[y - 1] + x * 3);
            if (y + 1 < h) take(rows[y + 1] + x * 3);
            if (n == 1) continue;
            const int ab = sb / n, ag = sg / n, ar = sr / n;
            if (power == 100) {
                p[0] = static_cast<uint8_t>(ab);
                p[1] = static_cast<uint8_t>(ag);
                p[2] = static_cast<uint8_t>(ar);
            } else {
                // Power is the percentage of the average in the mix: average 100, pixel 200 and
                // power 25 give 175. Both divisions round down.
                p[0] = static_cast<uint8_t>((ab * power + p[0] * (100 - power)) / 100);
                p[1] = static_cast<uint8_t>((ag * power + p[1] * (100 - power)) / 100);
                p[2] = static_cast<uint8_t>((ar * power + p[2] * (100 - power)) / 100);
            }
        }
    }
    return true;
}

} // namespace tolvex
