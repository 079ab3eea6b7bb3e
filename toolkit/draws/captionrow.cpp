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

} // namespace tolvex
