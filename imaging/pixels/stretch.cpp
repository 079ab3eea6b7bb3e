/*
 * Scales 24-bit pixels by picking one source pixel for each destination pixel, without blending.
 * stretchcopy and stretchcopyclipped prepare the bitmaps and pass row views to stretchrows, which
 * takes rectangles with right and bottom edges outside and can mirror. stretchcopykeyed goes
 * through stretchcopymode, which takes inclusive rectangles, does not mirror and can recolour.
 * Both workers first limit the work to visible destination pixels, then build column and row
 * tables of source coordinates, and only then copy, leaving the destination alone at key pixels.
 */
#include "imaging/pixels/stretch.h"

#include "core/diag/swallowed.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace tolvex {

// The view borrows the bitmap's memory, so take it after the last step that may change the format,
// size or storage, as stretchcopyclipped does.
pixelrows24 rowsof(plat::bitmap& b) {
    return {b.bits(), b.width(), b.height(), static_cast<size_t>(b.stride())};
}

// INT_MAX edges leave only the bitmap itself as the limit. Source and destination trade places in
// the two parameter lists.
bool stretchcopy(plat::rect destrect, plat::bitmap* source, color key, plat::bitmap* destination) {
    return stretchcopyclipped(destrect, {0, 0, INT_MAX, INT_MAX}, key, destination, source);
}

bool stretchcopyclipped(plat::rect destrect, plat::rect cliprect, color key, plat::bitmap* destination,
                        plat::bitmap* source) {
    if (!ensure24bit(destination) || !ensure24bit(source)) return false;
    // Declared out here because source may refer to snapshot after sourceapart, so it has to live
    // until stretchrows returns.
    plat::bitmap snapshot;
    if (!sourceapart(source, destination, snapshot)) return false;
    return stretchrows(destrect, cliprect, key, rowsof(*destination), rowsof(*source));
}

bool stretchrows(plat::rect destrect, plat::rect cliprect, color key, const pixelrows24& destination,
                 const pixelrows24& source) {
    // 64 bits keep right minus left from overflowing when the edges lie near opposite ends of the
    // int range.
    int64_t left = destrect.left, right = destrect.right, top = destrect.top, bottom = destrect.bottom;
    const bool mirrorx = right < left, mirrory = bottom < top;
    if (mirrorx) std::swap(left, right);
    if (mirrory) std::swap(top, bottom);
    const int64_t dw = right - left, dh = bottom - top;
    if (dw <= 0 || dh <= 0 || destination.width <= 0 || destination.height <= 0 || source.width <= 0 ||
        source.height <= 0 || !destination.bits || !source.bits)
        return false;
    // The factors come from the whole rectangle, not the clipped part, so pieces drawn through
    // different clips line up. A source 4 wide stretched to 8 gives 0.5, and columns 0 to 7 read
    // 0, 0, 1, 1, 2, 2, 3, 3.
    const double fx = static_cast<double>(source.width) / static_cast<double>(dw);
    const double fy = static_cast<double>(source.height) / static_cast<double>(dh);

    // Destination columns and rows that lie in the rectangle, the bitmap and the clip.
    const int64_t x0 = std::max<int64_t>({left, 0, cliprect.left});
    const int64_t x1 = std::min<int64_t>({right, destination.width, cliprect.right});
    const int64_t y0 = std::max<int64_t>({top, 0, cliprect.top});
    const int64_t y1 = std::min<int64_t>({bottom, destination.height, cliprect.bottom});
    if (x0 >= x1 || y0 >= y1) return true;

    // Entries hold the source coordinate plus one, 0 to skip; 32 bits so that wide strips fit.
    auto entry = [](int64_t offset, int64_t last, bool mirrored, double factor, int size) -> uint32_t {
        // A source 8 wide shrunk to 4 reads 0, 2, 4, 6; mirrored, the offsets run from 3 down to 0
        // and it reads 6, 4, 2, 0.
        const int64_t o = mirrored ? last - offset : offset;
        const int64_t s = static_cast<int64_t>(static_cast<double>(o) * factor);
        return (s >= 0 && s < size) ? static_cast<uint32_t>(s + 1) : 0;
    };
    std::vector<uint32_t> cols, rows;
    try {
        cols.resize(x1 - x0);
        rows.resize(y1 - y0);
    } catch (...) {
        swallowed();
        return false;
    }
    // The table index counts from the first visible column, the source offset from the rectangle's
    // edge: with left at -5 and x0 at 0, cols[0] holds the entry for offset 5.
    for (int64_t x = x0; x < x1; ++x)
        cols[x - x0] = entry(x - left, dw - 1, mirrorx, fx, source.width);
    for (int64_t y = y0; y < y1; ++y)
        rows[y - y0] = entry(y - top, dh - 1, mirrory, fy, source.height);

    const keymatch iskey(key);
    for (int64_t y = y0; y < y1; ++y) {
        const uint32_t sy = rows[y - y0];
        if (!sy) continue;
        const uint8_t* s = source.row(static_cast<int>(sy - 1));
        uint8_t* d = destination.row(static_cast<int>(y)) + x0 * 3;
        for (size_t i = 0; i < cols.size(); ++i, d += 3) {
            const uint32_t sx = cols[i];
            if (!sx) continue;
            const uint8_t* p = s + static_cast<size_t>(sx - 1) * 3;
            if (iskey(p)) continue;
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
        }
    }
    return true;
}

bool stretchcopykeyed(plat::rect destrect, plat::rect sourcerect, color key, plat::bitmap* source,
                      plat::bitmap* destination) {
    return stretchcopymode(destrect, sourcerect, clnone, key, 0, source, destination);
}

bool stretchcopymode(plat::rect destrect, plat::rect sourcerect, color c, color key, int mode, plat::bitmap* source,
                     plat::bitmap* destination) {
    if (!valid24bit(source) || !valid24bit(destination)) return false;
    if (destrect.right < destrect.left || destrect.bottom < destrect.top || sourcerect.right < sourcerect.left ||
        sourcerect.bottom < sourcerect.top)
        return false;
    const int64_t dw = int64_t(destrect.right) - destrect.left + 1, dh = int64_t(destrect.bottom) - destrect.top + 1;
    const int64_t sw = int64_t(sourcerect.right) - sourcerect.left + 1;
    const int64_t sh = int64_t(sourcerect.bottom) - sourcerect.top + 1;
    const int64_t x0 = std::max<int64_t>(destrect.left, 0),
                  x1 = std::min<int64_t>(destrect.right, destination->width() - 1);
    const int64_t y0 = std::max<int64_t>(destrect.top, 0),
                  y1 = std::min<int64_t>(destrect.bottom, destination->height() - 1);
    if (x0 > x1 || y0 > y1) return true;

    auto table = [](int64_t from, int64_t to, int64_t origin, int64_t size, int64_t span, int64_t srcfirst,
                    int64_t srclast) {
        std::vector<int64_t> t(to - from + 1);
        const double factor = static_cast<double>(span) / static_cast<double>(size);
        for (int64_t d = from; d <= to; ++d) {
            // Destination 0 to 3 from source 10 to 17 has factor 8 / 4 = 2 and reads 10, 12, 14,
            // 16.
            const int64_t s = static_cast<int64_t>(factor * static_cast<double>(d - origin)) + srcfirst;
            t[d - from] = std::clamp(s, srcfirst, srclast);
        }
        return t;
    };
    std::vector<int64_t> cols, rows;
    try {
        cols = table(x0, x1, destrect.left, dw, sw, sourcerect.left, sourcerect.right);
        rows = table(y0, y1, destrect.top, dh, sh, sourcerect.top, sourcerect.bottom);
    } catch (...) {
        swallowed();
        return false;
    }
    plat::bitmap snapshot;
    if (!sourceapart(source, destination, snapshot)) return false;
    const keymatch iskey(key);
    const pixeltriple fixed = colortopixel(c);
    const pixeltriple white{255, 255, 255}, nearwhite{254, 254, 254};
    // Mode 5 compares with the bitmap's own corner pixel, not the corner of the source rectangle.
    const pixeltriple topleft = readtriple(source->row(0));
    for (int64_t y = y0; y <= y1; ++y) {
        const int64_t sy = rows[y - y0];
        // The clamp in table keeps to the source rectangle, which may itself reach beyond the
        // bitmap; such rows are passed over.
        if (sy < 0 || sy >= source->height()) continue;
        const uint8_t* srow = source->row(static_cast<int>(sy));
        uint8_t* drow = destination->row(static_cast<int>(y));
        for (int64_t x = x0; x <= x1; ++x) {
            const int64_t sx = cols[x - x0];
            if (sx < 0 || sx >= source->width()) continue;
            const uint8_t* sp = srow + sx * 3;
            if (iskey(sp)) continue;
            uint8_t* dp = drow + x * 3;
            const pixeltriple s = readtriple(sp);
            pixeltriple out = s;
            switch (mode) {
            case 1:
                // The source only decides here, through the key test, whether the pixel is
                // touched.
                out = {uint8_t(255 - dp[0]), uint8_t(255 - dp[1]), uint8_t(255 - dp[2])};
                break;
            case 2:
                out = {uint8_t(255 - s.b), uint8_t(255 - s.g), uint8_t(255 - s.r)};
                break;
            case 3:
                out = fixed;
                break;
            case 4:
                if (s == white) out = nearwhite;
                break;
            case 5:
                // The corner test comes first, so when the corner is itself pure white, white
                // pixels stay at 255 and are not lowered to 254.
                out = s == topleft ? white : (s == white ? nearwhite : s);
                break;
            default:
                break;
            }
            writetriple(dp, out);
        }
    }
    return true;
}

} // namespace tolvex
