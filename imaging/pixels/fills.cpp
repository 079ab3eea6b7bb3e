/*
 * Paints one colour into 24-bit and 8-bit bitmaps, over a rectangle, the whole surface or the
 * pixels a mask picks out. The whole-bitmap and masked calls end in fillmasked for 24-bit targets
 * or fillmasked8 for 8-bit ones, and on a 24-bit target a non-empty fill style is handed to
 * paintframe instead. maskfromcolor works the other way round and turns a key colour into a mask
 * that these fills can take.
 */
#include "imaging/pixels/fills.h"

#include "core/diag/swallowed.h"
#include "core/general/paintframe.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

namespace {

// An unusable mask is no error: the fills then write every pixel. A 15-pixel-wide mask on a
// 16-pixel-wide target therefore counts as no mask, while a larger one is read from its top-left
// corner.
bool maskusable(plat::bitmap* mask, plat::bitmap* target) {
    return mask && mask != target && valid8bit(mask) && mask->width() >= target->width() &&
           mask->height() >= target->height();
}

} // namespace

bool fillrect24(plat::bitmap* b, plat::rect r, color c) {
    if (c == clnone || !valid24bit(b)) return false;
    const int w = b->width(), h = b->height();
    int left = std::clamp(r.left, 0, w - 1), right = std::clamp(r.right, 0, w - 1);
    if (right < left) std::swap(left, right);
    int top = std::clamp(r.top, 0, h - 1), bottom = std::clamp(r.bottom, 0, h - 1);
    if (bottom < top) std::swap(top, bottom);
    const pixeltriple t = colortopixel(plat::colortorgb(c));
    // The top row is written pixel by pixel and then serves as the pattern for the rows below;
    // columns 2 to 4 make a span of 9 bytes.
    uint8_t* first = b->row(top) + left * 3;
    for (int x = left; x <= right; ++x)
        writetriple(first + (x - left) * 3, t);
    const size_t bytes = static_cast<size_t>(right - left + 1) * 3;
    for (int y = top + 1; y <= bottom; ++y)
        std::memcpy(b->row(y) + left * 3, first, bytes);
    return true;
}

bool fillbitmap(plat::bitmap* b, color c, const std::string& fillstyle, int stylevalue) {
    return fillmasked(b, nullptr, fillstyle, stylevalue, c, 255);
}

bool fillmasked(plat::bitmap* b, plat::bitmap* mask, const std::string& fillstyle, int stylevalue, color c,
                int maskvalue) {
    if (!valid24bit(b) || c == clnone) return false;
    if (!fillstyle.empty()) {
        tframeinfo frame;
        frame.basecolor = plat::colortorgb(c);
        frame.size = b->height();
        frame.bands = fillstyle;
        frame.style = stylevalue;
        paintframe(frame, b);
        return true;
    }
    const bool usemask = maskusable(mask, b);
    const pixeltriple t = colortopixel(plat::colortorgb(c));
    for (int y = 0; y < b->height(); ++y) {
        uint8_t* p = b->row(y);
        const uint8_t* m = usemask ? mask->row(y) : nullptr;
        // maskvalue is an int compared with a byte, so with a usable mask a value outside 0 to 255
        // matches nothing, and the call still answers true.
        for (int x = 0; x < b->width(); ++x, p += 3)
            if (!m || m[x] == maskvalue) writetriple(p, t);
    }
    return true;
}

bool fillmasked8(plat::bitmap* b, plat::bitmap* mask, color c, int maskvalue) {
    if (!valid8bit(b) || c == clnone) return false;
    const bool usemask = maskusable(mask, b);
    const color rgbvalue = plat::colortorgb(c);
    // One byte per pixel keeps only the brightest channel: red 10, green 200, blue 30 gives 200.
    const uint8_t v =
        static_cast<uint8_t>(std::max({plat::getr(rgbvalue), plat::getg(rgbvalue), plat::getb(rgbvalue)}));
    for (int y = 0; y < b->height(); ++y) {
        uint8_t* p = b->row(y);
        const uint8_t* m = usemask ? mask->row(y) : nullptr;
        for (int x = 0; x < b->width(); ++x)
            if (!m || m[x] == maskvalue) p[x] = v;
    }
    return true;
}

bool fillthroughmask(plat::bitmap* b, plat::bitmap* mask, const std::string& fillstyle, color c) {
    return fillthroughmaskvalue(b, mask, fillstyle, c, 255);
}

bool fillthroughmaskvalue(plat::bitmap* b, plat::bitmap* mask, const std::string& fillstyle, color c, int maskvalue) {
    if (!b) return false;
    if (b->format() == plat::pixelformat::pf24bit) return fillmasked(b, mask, fillstyle, 1, c, maskvalue);
    return fillmasked8(b, mask, c, maskvalue);
}

bool maskfromcolor(plat::bitmap* b, plat::bitmap* mask, color key) {
    if (!mask || mask == b || !ensure24bit(b) || !ensure8bit(mask)) return false;
    try {
        if ((mask->width() != b->width() || mask->height() != b->height()) && !mask->setsize(b->width(), b->height()))
            return false;
    } catch (...) {
        swallowed();
        return false;
    }
    for (int y = 0; y < b->height(); ++y) {
        const uint8_t* p = b->row(y);
        uint8_t* m = mask->row(y);
        // With the key at 0 and the rest at 255, fillthroughmask on this mask fills everything
        // except the key pixels.
        for (int x = 0; x < b->width(); ++x, p += 3)
            m[x] = (key != clnone && tripletocolor(readtriple(p)) == key) ? 0 : 255;
    }
    return true;
}

} // namespace tolvex
