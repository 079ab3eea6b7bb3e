/*
 * Measures the extents of all 256 single-byte characters of a font once, and answers text widths
 * by adding table entries. remeasure compares the font with the name, size and style last measured
 * and calls measure only when one differs. measure draws nothing: it asks a canvas over a
 * one-pixel bitmap for each extent. The width functions read only the tables, so after a change to
 * the font they give the old widths until remeasure has run.
 */
#include "toolkit/fonts/fontmap.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/services/counters.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

// Forces the value into 1..65535, so a font with a zero-width character still has a minwidth of 1.
uint16_t atleastone(int v) {
    return static_cast<uint16_t>(std::clamp(v, 1, 0xFFFF));
}

} // namespace

tfontmap::tfontmap() {
    countobjectkind(okfontmap, countup);
    countobjectkind(okfont, countup);
    remeasure(); // nothing measured yet: the default font's name differs from the empty one
}

tfontmap::~tfontmap() {
    countobjectkind(okfont, countdown);
    countobjectkind(okfontmap, countdown);
}

bool tfontmap::haschanged() const {
    return !sametext(font.name, measuredname) || font.size != measuredheight || font.style != measuredstyle;
}

bool tfontmap::remeasure() {
    try {
        if (!haschanged()) return false;
        ++measurements;
        measuredname = font.name;
        measuredheight = font.size;
        measuredstyle = font.style;
        measure();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tfontmap::measure() {
    plat::bitmap bitmap(1, 1);
    countobjectkind(okbitmap, countup);
    // Takes the bitmap count back on every way out, also when the canvas throws.
    struct uncount {
        ~uncount() { countobjectkind(okbitmap, countdown); }
    } counted;
    plat::canvas canvas(bitmap);
    canvas.font = font;
    // The results go into local arrays first, so an exception part way leaves the member tables
    // whole.
    uint16_t w[256], h[256];
    int minw = 0xFFFF, minh = 0xFFFF, maxw = 0, maxh = 0;
    float meanw = 0, meanh = 0;
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const plat::size extent = canvas.textextent(std::string_view(&ch, 1));
        const int cx = std::clamp(extent.cx, 0, 0xFFFF), cy = std::clamp(extent.cy, 0, 0xFFFF);
        w[c] = static_cast<uint16_t>(cx);
        h[c] = static_cast<uint16_t>(cy);
        minw = std::min(minw, cx), maxw = std::max(maxw, cx);
        minh = std::min(minh, cy), maxh = std::max(maxh, cy);
        // Each step halves the weight of the characters before it.
        meanw = meanw == 0 ? static_cast<float>(cx) : (meanw + static_cast<float>(cx)) / 2;
        // Heights 10, 20, 20 run 10, 15, 17.5; while the mean is still 0 the next value is taken
        // whole.
        meanh = meanh == 0 ? static_cast<float>(cy) : (meanh + static_cast<float>(cy)) / 2;
    }
    std::copy(w, w + 256, widths);
    std::copy(h, h + 256, heights);
    minwidth = atleastone(minw), maxwidth = atleastone(maxw);
    minheight = atleastone(minh), maxheight = atleastone(maxh);
    // If every extent is 0 the mean is 0 too, and the clamp lifts it to the minimum of 1.
    meanwidth =
        static_cast<uint16_t>(std::clamp(static_cast<int>(std::nearbyint(meanw)), int(minwidth), int(maxwidth)));
    meanheight =
        static_cast<uint16_t>(std::clamp(static_cast<int>(std::nearbyint(meanh)), int(minheight), int(maxheight)));
}

int tfontmap::textwidth(const std::string& text) const {
    int sum = 0;
    // Unsigned, because a byte above 127 in a signed char would index before the table.
    for (unsigned char c : text)
        sum += widths[c];
    return sum;
}

int tfontmap::rangewidth(const std::string& text, int first, int last) const {
    return captionwidth(this, text, 0, first, last);
}

int tfontmap::captionwidth(const tfontmap* map, const std::string& text, char skipped, int first, int last) {
    if (map == nullptr || text.empty()) return 0;
    const int length = static_cast<int>(std::min<size_t>(text.size(), 0x7FFFFFFF));
    // With 5 characters, 0..9 becomes 1..5 and 4..2 becomes 4..4.
    first = std::clamp(first, 1, length);
    last = std::clamp(last, first, length);
    int sum = 0;
    for (int i = first - 1; i < last; ++i) {
        const char c = text[static_cast<size_t>(i)];
        if (skipped != 0 && c == skipped) continue;
        sum += map->widths[static_cast<unsigned char>(c)];
    }
    return sum;
}

} // namespace tolvex
