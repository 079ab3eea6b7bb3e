/*
 * Draws text on 24-bit bitmaps, flat or as a stack of shifted copies that gives depth. Each copy
 * is written into a stencil of its own, and apply then gives the bitmap's pixels under the ink one
 * colour. The stack runs from the shadow at the back to the front colour, so later copies cover
 * earlier ones. The shorter 3D functions fix the step and options and pass on to the long one;
 * sizes are worked out only when measuring is asked for.
 */
#include "imaging/effects/layeredtext.h"

#include "core/diag/swallowed.h"
#include "imaging/effects/gradients.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/copies.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace tolvex {

namespace {

std::vector<std::string> splitlines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        // Only the pair of carriage return and line feed splits; empty text gives one empty line,
        // and a closing pair adds an empty last line.
        const size_t at = text.find("\r\n", from);
        lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    return lines;
}

} // namespace

namespace {

int clampint(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// A monochrome stencil of the bitmap's size, white, on which text is written in black.
struct stencil {
    explicit stencil(const plat::bitmap& b, const plat::font& font)
        : bits(b.width(), b.height(), plat::pixelformat::pf8bit), painter(bits) {
        bits.clear(0xFFFFFF);
        painter.font = font;
        painter.font.color = 0;
        // Without smoothing, the ink has no half tones that apply would turn into full colour.
        painter.font.monochrome = true;
        painter.brush.style = plat::brushstyle::clear;
    }
    // Asked before apply, which walks the bitmap's size over the stencil's rows and would read
    // outside a smaller one.
    bool matches(const plat::bitmap& b) const { return bits.width() == b.width() && bits.height() == b.height(); }
    // Every pixel the text touched takes the colour.
    void apply(plat::bitmap& b, color c) const {
        const pixeltriple ink = colortopixel(plat::colortorgb(c));
        for (int y = 0; y < b.height(); ++y) {
            const uint8_t* s = bits.row(y);
            uint8_t* d = b.row(y);
            for (int x = 0; x < b.width(); ++x)
                if (s[x] != 255) writetriple(d + x * 3, ink);
        }
    }
    // Declared before the painter, which is built on it: members are initialised in this order.
    plat::bitmap bits;
    plat::canvas painter;
};

} // namespace

bool drawtextcrisp(plat::bitmap* b, int left, int top, const std::string& text, const plat::font& font) {
    try {
        if (!valid24bit(b)) return false;
        if (text.empty()) return true;
        stencil st(*b, font);
        if (!st.matches(*b)) return false;
        st.painter.textout(left, top, text);
        st.apply(*b, font.color);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool drawtext3dex(plat::bitmap* b, const std::string& text, color front, color shadow, int depth, int left, int top,
                  int hdir, int vdir, int step, int& outwidth, int& outheight, bool measureonly, bool clear,
                  bool centre, bool soften, std::string& error, const plat::font& font) {
    error = "Unexpected error";
    try {
        step = std::clamp(step, 1, 255);
        outwidth = outheight = 0;
        if (!valid24bit(b)) {
            error = "Out of memory";
            return false;
        }
        depth = std::clamp(depth, 0, 1024);
        front = plat::colortorgb(front == clnone ? 0 : front);
        shadow = plat::colortorgb(shadow == clnone ? 0x808080 : shadow);
        const std::vector<std::string> lines = splitlines(text);
        plat::canvas measure(*b);
        measure.font = font;
        const int64_t h = measure.textheight("W#");
        std::vector<int64_t> widths;
        for (const std::string& line : lines)
            widths.push_back(measure.textwidth(line + "  "));
        if (clear) b->clear(0);
        // Positions in 64 bits: directions are not bounded, pixels are.
        int64_t x0 = left, y0 = top;
        const int64_t dx = int64_t{hdir} * step, dy = int64_t{vdir} * step;
        const int64_t spread = std::abs(int64_t{hdir}) * depth * step;
        if (!measureonly) {
            // A negative direction starts at the far end so that the front copy lands on left:
            // with hdir -1, depth 4 and step 2 the copies sit at +8, +6, +4, +2 and 0.
            if (hdir < 0) x0 += spread;
            if (vdir < 0) y0 += std::abs(int64_t{vdir}) * depth * step;
        }
        int64_t outw = 0, outh = 0;
        for (int k = 0; k <= depth; ++k) {
            if (measureonly) {
                for (size_t i = 0; i < lines.size(); ++i) {
                    outh = std::max(outh, std::abs(y0) + static_cast<int64_t>(i) * h + h);
                    outw = std::max(outw, widths[i] + std::abs(x0));
                }
            } else {
                // Depth 4 gives 0, 25, 50, 75 and 100 percent of front; depth 0 would divide by
                // zero and takes the front colour at once.
                color c = mixcolor(shadow, front, depth > 0 ? k * 100 / depth : 100) & 0xFFFFFF;
                if (c == 0) c = 1; // black text never equals a black cleared background
                // A fresh stencil for each copy, or the ink of earlier copies would take this
                // copy's colour as well.
                stencil st(*b, font);
                if (!st.matches(*b)) return false;
                for (size_t i = 0; i < lines.size(); ++i) {
                    // Centres the line together with the spread: a width of 100, a line of 60 and
                    // a spread of 8 give 16.
                    const int64_t x = centre ? (b->width() - (spread + widths[i])) / 2 : 0;
                    st.painter.textout(clampint(x0 + x), clampint(y0 + static_cast<int64_t>(i) * h), lines[i] + "  ");
                }
                st.apply(*b, c);
            }
            x0 = std::clamp<int64_t>(x0 + dx, INT_MIN, INT_MAX);
            y0 = std::clamp<int64_t>(y0 + dy, INT_MIN, INT_MAX);
            if (hdir == 0 && vdir == 0) break;
        }
        outwidth = clampint(outw);
        outheight = clampint(outh);
        if (soften) smoothbitmap(b, 100, clnone, false);
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool drawtext3d(plat::bitmap* b, const std::string& text, color front, color shadow, int depth, int left, int top,
                int hdir, int vdir, std::string& error, const plat::font& font) {
    int w = 0, h = 0;
    return drawtext3dex(b, text, front, shadow, depth, left, top, hdir, vdir, 1, w, h, false, false, false, false,
                        error, font);
}

bool drawtext3d(plat::bitmap* b, const std::string& text, color c, color accent, int style, int x, int y,
                const plat::font& font) {
    std::string error;
    // The style is the depth and the accent the shadow. With style 3 the shadow lies at x, y and
    // the front at x + 3, y + 3.
    return drawtext3d(b, text, c, accent, std::clamp(style, 0, 1024), x, y, 1, 1, error, font);
}

} // namespace tolvex
