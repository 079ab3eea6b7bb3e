/*
 * Paints a control's caption on one line and shortens texts to a pixel width. paintcaptionrow cuts
 * the caption at its tab characters and places each piece in the column the control's tab stops
 * give it; without tab stops the caption is drawn as one text. fitwithellipsis works on its own
 * and measures with the canvas it is given, so the font must be set before the call.
 */
#include "toolkit/draws/captionrow.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "toolkit/controls/virtualcontrol.h"

namespace tolvex {

void paintcaptionrow(tdraws*, tvirtualcontrol* control, plat::canvas* canvas, int xoffset,
                     const std::string& caption) {
    if (control == nullptr || canvas == nullptr) return;
    try {
        const int w = control->clientwidth(), h = control->clientheight();
        const int y = (h - canvas->textheight("#")) / 2;
        if (control->tabcount() == 0) {
            canvas->drawtextline({xoffset, y, xoffset + w, h}, caption);
            return;
        }
        size_t start = 0;
        // An empty caption or a trailing tab still gives one last empty cell, because start may
        // equal the size. After the last cell start is size + 1, which ends the loop.
        for (int i = 0; start <= caption.size(); ++i) {
            size_t end = caption.find('\t', start);
            if (end == std::string::npos) end = caption.size();
            const std::string cell = caption.substr(start, end - start);
            start = end + 1;
            int alignment = 0, left = 0, nextalignment = 0, right = w;
            if (!control->tab(i, alignment, left)) break;
            if (!control->tab(i + 1, nextalignment, right)) right = w;
            right = std::max(right - control->tabgap, left);
            if (cell.empty() || left >= right) continue;
            const plat::textalign align = alignment == 1   ? plat::textalign::right
                                          : alignment == 2 ? plat::textalign::center
                                                           : plat::textalign::left;
            canvas->drawtextline({xoffset + left, y, xoffset + right, h}, cell, align);
        }
    } catch (...) {
        swallowed();
    }
}

std::string fitwithellipsis(plat::canvas& canvas, const std::string& text, int width) {
    if (canvas.textwidth(text) <= width) return text;
    static const std::string ellipsis = "...";
    const int room = width - canvas.textwidth(ellipsis);
    if (room < 0) return {};
    // The widths grow with the length: a binary search finds the longest start that fits.
    size_t low = 0, high = text.size();
    // The start of length low fits at every step. Rounding mid up keeps the loop moving: with low
    // 3 and high 4, rounding down would try 3 again for ever.
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (canvas.textwidth(std::string_view(text).substr(0, mid)) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    while (low > 0 && (static_cast<unsigned char>(text[low]) & 0xC0) == 0x80) --low;
    std::string cut = text.substr(0, low);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return cut + ellipsis;
}

} // namespace tolvex
