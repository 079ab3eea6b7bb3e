/*
 * Mixes and inverts colours and paints vertical gradients on bitmaps and canvases. Both painters
 * replace clnone ends through resolve first, then ask rowcolor about each row, which answers a
 * colour, a row to skip or a stop. The base-colour versions only work out the two ends and run the
 * painter without a limit.
 */
#include "imaging/effects/gradients.h"

#include "core/diag/swallowed.h"
#include "core/general/colors.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>

namespace tolvex {

color mixcolor(color a, color b, int pct) {
    pct = std::clamp(pct, 0, 100);
    return blendcolor(pct, plat::colortorgb(b), plat::colortorgb(a));
}

bool invertbitmap(plat::bitmap* b, std::string& error) {
    error = "Unexpected error";
    if (!b || b->empty()) return false;
    // Inversion works on single channel bytes, so the picture must be 24-bit first; with a palette
    // it would change indices instead of colours.
    if (!ensure24bit(b)) {
        error = "Out of memory";
        return false;
    }
    uint8_t* p = b->bits();
    const size_t n = static_cast<size_t>(b->stride()) * b->height();
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(255 - p[i]);
    error.clear();
    return true;
}

namespace gradient {

void resolve(color& top, color& bottom) {
    top = plat::colortorgb(top == clnone ? 0xFFFFFF : top);
    bottom = plat::colortorgb(bottom == clnone ? 0x808080 : bottom);
}

color rowcolor(int g, int e, color top, color bottom, int limit, bool& stop) {
    stop = false;
    const int pct = static_cast<int>(static_cast<int64_t>(g) * 100 / e);
    // The percentage is rounded down and grows with g, so the first row past the limit ends the
    // work: with e 200 and limit 25, row 51 is still painted and row 52 stops.
    if (limit > 0 && pct > limit) {
        stop = true;
        return clnone;
    }
    // Counted from the bottom; the rows to paint come later, so stop stays false. With e 200 and
    // limit -25, row 148 is left out and row 149 is the first painted.
    if (limit < 0 && static_cast<int64_t>(e - g) * 100 / e > -static_cast<int64_t>(limit)) return clnone;
    return mixcolor(top, bottom, pct) & 0xFFFFFF;
}

void colorends(color base, int lightpct, int darkpct, bool swap, color& top, color& bottom) {
    top = mixcolor(base, 0xFFFFFF, std::max(lightpct, 0));
    bottom = mixcolor(base, 0, std::max(darkpct, 0));
    // Swapping the results keeps each percentage with its end, so the dark colour goes on top.
    if (swap) std::swap(top, bottom);
}

} // namespace gradient

bool paintgradient(plat::bitmap* target, color top, color bottom, int limit, std::string& error) {
    error = "Unexpected error";
    if (!target || target->empty()) return false;
    if (!ensure24bit(target)) {
        error = "Out of memory";
        return false;
    }
    const int e = target->height() - 1;
    // rowcolor divides by e, so a single row is refused.
    if (e <= 0) return false;
    gradient::resolve(top, bottom);
    for (int g = 0; g <= e; ++g) {
        bool stop = false;
        const color c = gradient::rowcolor(g, e, top, bottom, limit, stop);
        if (stop) break;
        if (c == clnone) continue;
        const pixeltriple t = colortopixel(c);
        uint8_t* p = target->row(g);
        for (int x = 0; x < target->width(); ++x, p += 3)
            writetriple(p, t);
    }
    error.clear();
    return true;
}

bool paintcolorgradient(plat::bitmap* target, color base, int lightpct, int darkpct, bool swap, std::string& error) {
    color top, bottom;
    gradient::colorends(base, lightpct, darkpct, swap, top, bottom);
    return paintgradient(target, top, bottom, 0, error);
}

} // namespace tolvex

namespace tolvex {

bool paintgradient(plat::canvas* target, color top, color bottom, int limit, std::string& error) {
    error = "Unexpected error";
    if (!target) return false;
    try {
        const plat::rect clip = target->cliprect();
        const int e = clip.bottom;
        if (e <= 0) return false;
        gradient::resolve(top, bottom);
        // A solid pen of width 1 keeps each line to its own row without gaps.
        target->pen.style = plat::penstyle::solid;
        target->pen.width = 1;
        for (int g = 0; g <= e; ++g) {
            bool stop = false;
            const color c = gradient::rowcolor(g, e, top, bottom, limit, stop);
            if (stop) break;
            if (c == clnone) continue;
            target->pen.color = c;
            target->moveto(0, g);
            target->lineto(clip.right + 1, g);
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool paintcolorgradient(plat::canvas* target, color base, int lightpct, int darkpct, bool swap, std::string& error) {
    color top, bottom;
    gradient::colorends(base, lightpct, darkpct, swap, top, bottom);
    return paintgradient(target, top, bottom, 0, error);
}

} // namespace tolvex
