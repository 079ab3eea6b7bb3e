/*
 * Lays the children out after a bold caption and derives the row's height from them. contentheight
 * gives each child the row's margin, runs layout and then reads lowestchild, so that order has to
 * stay. captionindent measures in the bold style that paint uses, which keeps the caption clear of
 * the children.
 */
#include "toolkit/pages/virtualgrid.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/services/shellservices.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

tvirtualgrid::tvirtualgrid(tvirtualform* owner) : tvirtualpage(owner) {
    heightmode = 0;
    captionchangeeffect = 1;
}

int tvirtualgrid::captionindent() {
    const std::string text = caption();
    if (!captioncolumn || text.empty()) return 0;
    const int w = tmisc::textwidth(colors->fontname, standardtextheight(), plat::fsbold, text);
    return w > 0 ? w + 5 : 0;
}

int tvirtualgrid::contentheight() {
    if (parent == nullptr) return 0;
    try {
        const int m = std::max(childmargin, 0);
        for (int i = 0; i < children->count(); ++i)
            children->item(i)->margin = m;
        layout();
        const int below = lowestchild != nullptr ? lowestchild->top + lowestchild->preferredheight() : 4;
        // With m 2, border 1 and a lowest child at top 4 with height 22, this gives 2 + 2 + 26 =
        // 30; without children, below is 4.
        return std::max(m + 2 * border + below, 0);
    } catch (...) {
        swallowed();
        return 0;
    }
}

void tvirtualgrid::layout() {
    flowlayout(captionindent());
}

void tvirtualgrid::paint(plat::canvas& canvas) {
    canvas.fillrect(clientrect());
    const std::string text = displaycaption();
    if (!captioncolumn || text.empty()) return;
    canvas.font.size = -standardtextheight();
    canvas.font.style = plat::fsbold;
    if (!highlightframe && !highlightbackground && (hasfocus() || ishot())) canvas.font.style |= plat::fsunderline;
    canvas.brush.style = plat::brushstyle::clear;
    canvas.textout(2, (clientheight() - canvas.textheight("#")) / 2, text);
    canvas.brush.style = plat::brushstyle::solid;
}

} // namespace tolvex
