// Layout: the viewer's parts inside its area, the document's items on lines, the scroll ranges,
// the print pages and the range of items that meets the viewport.
#include "pageviewer/viewer/pageviewer.h"

#include "core/diag/swallowed.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/text/virtualbasetext.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

// Positions of hostile pages sum past 32 bits: they are added in 64 bits and held here.
int32_t held(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -tpageviewer::maxposition, tpageviewer::maxposition));
}

} // namespace

bool tpageviewer::canlayout() {
    return tvirtualpage::canlayout() && layoutenabled && content != nullptr;
}

void tpageviewer::layout() {
    if (!canlayout()) return;
    try {
        ++busy;
        backbufferready = backbuffervalid = false;
        const int b = controlscrollbarsize;
        const int w = clientwidth(), h = clientheight();
        const int t = showtoolbar && toolbar != nullptr ? toolbar->preferredheight() : 0;
        if (toolbar != nullptr) toolbar->setboundsex(0, 0, w, t, true);
        if (sourceon && sourceview != nullptr) {
            // The source view takes all below the toolbar.
            sourceview->setboundsex(0, t, w, std::max(h - t, 0), true);
        } else {
            const int n = shownamebar && namebar != nullptr ? namebar->preferredheight() : 0;
            const int vb = showvscroll ? b : 0;
            content->setboundsex(0, t, std::max(w - vb, 0), std::max(h - t - n - (showhscroll ? b : 0), 0), true);
            layoutdocument();
            const bool hbar = showhscroll && hscroll != nullptr && hscroll->maximum > 0;
            content->setboundsex(0, t, std::max(w - vb, 0), std::max(h - t - n - (hbar ? b : 0), 0), true);
            if (vscroll != nullptr) vscroll->setboundsex(w - b, t, b, std::max(h - t - n, 0), true);
            if (hscroll != nullptr) hscroll->setboundsex(0, h - b - n, std::max(w - b, 0), b, true);
            if (namebar != nullptr) {
                sharenamebar(w);
                namebar->setboundsex(0, std::max(h - n, 0), w, n, true);
                // Whatever the margins took beyond the estimate comes off the name box.
                if (formatlist != nullptr && nameedit != nullptr && nameedit->fillline == 0) {
                    const int over = formatlist->left + formatlist->width + formatlist->margin - namebar->clientwidth();
                    if (over > 0 && nameedit->width - over >= 40) {
                        nameedit->width -= over;
                        namebar->setboundsex(0, std::max(h - n, 0), w, n, true);
                    }
                }
            }
        }
        showparts();
        paginate();
        updatevisible();
        layoutchanged = true;
    } catch (...) {
        swallowed();
    }
    busy = std::max(busy - 1, 0);
}

void tpageviewer::sharenamebar(int width) {
    if (nameedit == nullptr) return;
    // A name box that filled the line would push the format list past the bar's right edge.
    const bool formats = showformats && formatlist != nullptr && filterslabel != nullptr;
    nameedit->fillline = formats ? 0 : 1;
    if (!formats) return;
    auto taken = [](tvirtualcontrol* c, int w) { return w + 2 * c->margin + c->gapafter; };
    const int list = std::clamp(formatlist->preferredwidth(), 80, std::max(width * 2 / 5, 80));
    formatlist->widthmode = 1;
    formatlist->width = list;
    int used = taken(formatlist, list) + taken(filterslabel, filterslabel->preferredwidth()) + taken(nameedit, 0);
    if (namelabel != nullptr) used += taken(namelabel, namelabel->preferredwidth());
    nameedit->widthmode = 1;
    nameedit->width = std::max(width - used - 8, 40); // a little slack for borders
}

void tpageviewer::showparts() {
    if (content == nullptr) return;
    if (toolbar != nullptr) toolbar->setvisible(showtoolbar);
    if (namebar != nullptr) namebar->setvisible(!sourceon && shownamebar);
    for (tvirtualcontrol* c : {filterslabel, formatlist})
        if (c != nullptr) c->setvisible(!sourceon && showformats);
    if (sourceview != nullptr) sourceview->setvisible(sourceon);
    content->setvisible(!sourceon);
    if (vscroll != nullptr) vscroll->setvisible(!sourceon && showvscroll);
    if (hscroll != nullptr) hscroll->setvisible(!sourceon && showhscroll && hscroll->maximum > 0);
}

void tpageviewer::finishline(int first, int last, int64_t& y, int64_t& average) {
    int64_t h = 0, right = 0;
    for (int k = first; k <= last; ++k) {
        if (!isvisiblekind(items.itemkind[k])) continue;
        h = std::max<int64_t>(h, items.itemheight[k]);
        right = std::max<int64_t>(right, int64_t(items.itemx[k]) + items.itemwidth[k]);
    }
    if (linespacing > 1) h = static_cast<int64_t>(std::nearbyint(static_cast<long double>(h) * linespacing));
    h = std::min<int64_t>(h, maxposition);
    int align = 4;
    for (int k = first; k <= last; ++k) {
        if (items.itemkind[k] != 0 && items.itemalign[k] != 0) {
            align = items.itemalign[k];
            break;
        }
    }
    const int64_t limit = std::max(content != nullptr ? content->clientwidth() - marginright : 0, 20);
    const int64_t free = limit - right;
    const int64_t shift = align == 2 ? std::max<int64_t>(free / 2, 0) : align == 5 ? std::max<int64_t>(free, 0) : 0;
    const int32_t top = held(y);
    // Codes 0 and 1 put an item at the top, 2 in the middle, 3 and the rest at the bottom.
    auto place = [&](int k, int code, bool image) {
        const int64_t ih = items.itemheight[k];
        if (code == 0 || code == 1)
            items.itemy[k] = top;
        else if (code == 2) {
            items.itemy[k] = held(top + std::max<int64_t>((h - ih) / 2, 0));
            if (image) items.itemx[k] = held(int64_t(items.itemx[k]) + items.itemhspace[k] / 2);
        } else if (code == 3 || !image)
            items.itemy[k] = held(top + h - ih);
    };
    for (int k = first; k <= last; ++k) {
        // Every item lies within its line, so the visible range can be found by halving.
        if (!isvisiblekind(items.itemkind[k])) {
            items.itemy[k] = top;
            continue;
        }
        items.itemx[k] = held(items.itemx[k] + shift);
        place(k, items.itemvalign[k], false);
        if (items.itemkind[k] == itemimagekind) place(k, items.itemimagealign[k], true);
    }
    linestarts_.push_back(first);
    linetops.push_back(top);
    y = std::min<int64_t>(y + h, maxposition);
    linebottoms.push_back(held(y));
    lineheights.push_back(static_cast<int32_t>(h));
    average = average == 0 ? h : (average + h) / 2;
}

void tpageviewer::layoutdocument() {
    linetops.clear();
    linebottoms.clear();
    lineheights.clear();
    linestarts_.clear();
    const int clientw = content != nullptr ? content->clientwidth() : 0;
    const int64_t r = std::max(clientw - marginright, 20);
    int64_t x = marginleft, y = margintop, average = 0;
    bool wrapping = wrapfor(true);
    const int count = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
    int start = 0, linecount = 0; // the current line's first item and how many it holds
    auto advance = [&](int k) -> int64_t {
        if (items.itempercent[k] > 0) {
            items.itemwidth[k] =
                held(std::max<int64_t>(r - marginleft, 0) * items.itempercent[k] / 100 + items.itemhspace[k]);
            return items.itemwidth[k];
        }
        return int64_t(items.itemwidth[k]) + items.itemhspace[k];
    };
    for (int k = 0; k < count; ++k) {
        const uint8_t kind = items.itemkind[k];
        int64_t w = advance(k);
        if (kind == itemtabstop) {
            x = std::max(w, x + 3);
            w = 0;
        } else if (kind == itemwrapon) {
            wrapping = wrapfor(true);
        } else if (kind == itemwrapoff) {
            wrapping = wrapfor(false);
        }
        const int64_t startx = x;
        items.itemx[k] = held(x);
        x = std::min(x + w, maxposition);
        ++linecount;
        const bool isbreak = kind == itemlinebreak || kind == itemblockbreak;
        bool overflow = false;
        if (wrapping && linecount >= 2 && startx != 0) {
            if (x > r)
                overflow = true;
            else if (k + 1 < count && items.itemkind[k + 1] == itemword && items.itemtext.at(k + 1) == " ")
                overflow = x + int64_t(items.itemwidth[k + 1]) + items.itemhspace[k + 1] > r;
        }
        // A break item ends its own line; an overflowing item begins the next one.
        if (isbreak) {
            finishline(start, k, y, average);
            start = k + 1;
            linecount = 0;
            x = marginleft;
        } else if (overflow) {
            finishline(start, k - 1, y, average);
            items.itemx[k] = held(marginleft);
            x = std::min(marginleft + w, maxposition);
            start = k;
            linecount = 1;
        } else if (k == count - 1) {
            finishline(start, k, y, average);
            start = k + 1;
            linecount = 0;
            x = marginleft + w;
        }
    }
    if (start < count) finishline(start, count - 1, y, average);

    // The tile tables follow the client area instead of the document (tiles are anchored to
    // the viewport), so only the width is needed here.
    int64_t docwidth = 0;
    for (int k = 0; k < count; ++k)
        if (isvisiblekind(items.itemkind[k]))
            docwidth = std::max(docwidth, int64_t(items.itemx[k]) + items.itemwidth[k]);
    avglineheight = static_cast<int32_t>(std::max<int64_t>(average, 10));

    const tfontmap* slot0 = fonts[0];
    const int markup = !plainsource;
    if (vscroll != nullptr) {
        const int line = markup ? std::max(3 * (slot0 ? slot0->maxheight : 0), 5) : avglineheight;
        const int ch = content != nullptr ? content->clientheight() : 0;
        vscroll->setparams(0, vscroll->position, novscroll || linetops.empty() ? 0 : held(y), false);
        vscroll->setsmallstep(line);
        vscroll->setlargestep(std::max(ch - line, line));
    }
    if (hscroll != nullptr) {
        const int line = std::max(3 * (slot0 ? slot0->maxwidth : 0), 5);
        hscroll->setparams(0, hscroll->position, held(std::max<int64_t>(docwidth - r, 0)), false);
        hscroll->setsmallstep(line);
        hscroll->setlargestep(std::max(clientw - line, line));
    }
}

void tpageviewer::paginate() {
    pagetops.clear();
    pagebottoms.clear();
    const int64_t p = std::max(content != nullptr ? content->clientheight() : 0, 2);
    const int64_t m = std::max<int64_t>(static_cast<int64_t>(std::nearbyint(p * 0.75)), 1);
    std::vector<int64_t> heights;
    int64_t used = margintop;
    for (int32_t line : lineheights) {
        int64_t h = line;
        while (true) {
            if (used + h < p) {
                used += h;
                break;
            }
            if (used < m) {
                // Less than three quarters full: fill the page and carry the rest of the line over.
                h = std::max<int64_t>(h + used - p, 0);
                heights.push_back(p);
                used = 0;
                continue;
            }
            heights.push_back(used);
            used = 0;
        }
    }
    heights.push_back(std::max(used, p));
    int64_t bottom = 0;
    for (int64_t h : heights) {
        pagetops.push_back(held(bottom));
        bottom = std::min(bottom + h, maxposition);
        pagebottoms.push_back(held(bottom));
    }
    lastprintpage = std::max(static_cast<int>(pagebottoms.size()) - 1, 0);
}

void tpageviewer::updatevisible() {
    const int count = std::min<int>(lastitem + 1, static_cast<int>(items.count()));
    // Only the last range can hold items marked on screen.
    for (int k = std::max(firstvisible, 0); k <= lastvisible && k < count; ++k)
        items.itemonscreen[k] = 0;
    firstvisible = lastvisible = -1;
    const int64_t v = vscrollpos(), x = hscrollpos();
    const int64_t hc = content != nullptr ? content->clientheight() : 0;
    const int64_t wc = content != nullptr ? content->clientwidth() : 0;
    auto bottom = [&](int k) { return int64_t(items.itemy[k]) + items.itemheight[k]; };
    // Lines are in order and every item lies within its line: halving over the lines gives the
    // items the linear scans of the range would find.
    auto findrange = [&] {
        const size_t lines = linestarts_.size();
        const size_t firstline =
            static_cast<size_t>(std::lower_bound(linebottoms.begin(), linebottoms.end(), v) - linebottoms.begin());
        if (firstline >= lines || count == 0) return;
        int k = linestarts_[firstline];
        while (k < count && bottom(k) < v)
            ++k;
        if (k >= count) return;
        const size_t lastline =
            static_cast<size_t>(std::upper_bound(linetops.begin(), linetops.end(), v + hc) - linetops.begin());
        int j = (lastline < lines ? linestarts_[lastline] : count) - 1;
        while (j >= k && !(bottom(j) >= v && items.itemy[j] <= v + hc))
            --j;
        if (j < k) return;
        firstvisible = k;
        lastvisible = j;
    };
    findrange();
    for (int i = std::max(firstvisible, 0); i <= lastvisible; ++i) {
        // Pixels of a lit or changed item cannot be kept by shifting the back buffer.
        if (items.itemhover[i] || items.itemdirty[i]) backbuffervalid = false;
        items.itemhover[i] = 0;
        items.itemdirty[i] = 0;
        items.itemonscreen[i] = isvisiblekind(items.itemkind[i]) && bottom(i) >= v && items.itemy[i] < v + hc &&
                                int64_t(items.itemx[i]) + items.itemwidth[i] >= x && items.itemx[i] < x + wc;
    }
    bool moved = false;
    for (const auto& [item, control] : items.itemcontrol) {
        if (control == nullptr || item > lastitem) continue;
        const bool on = item >= firstvisible && item <= lastvisible && items.itemonscreen[item];
        moved = (control->visible != 0) != on || moved;
        control->setvisible(on);
        if (on)
            moved =
                control->setboundsex(items.itemx[item] - static_cast<int>(x), items.itemy[item] - static_cast<int>(v),
                                     items.itemwidth[item], items.itemheight[item], false) ||
                moved;
    }
    // The window finds a control under the mouse by where it was last placed: moved controls
    // are placed again, or a click would go to where they were.
    if (moved && content != nullptr && form != nullptr) form->placetree(content, content->visiblerect, true);
}

bool tpageviewer::lineofrow(int32_t y, int32_t& linetop, int32_t& linebottom) const {
    // The first line whose bottom lies below the row: every row of a line belongs to it.
    auto it = std::upper_bound(linebottoms.begin(), linebottoms.end(), y);
    if (linetops.empty() || y < linetops.front() || it == linebottoms.end()) return false;
    const size_t n = static_cast<size_t>(it - linebottoms.begin());
    if (y < linetops[n]) return false;
    linetop = linetops[n];
    linebottom = linebottoms[n];
    return true;
}

void tpageviewer::gotopage(int page) {
    if (pagetops.empty()) return;
    page = std::clamp(page, 0, lastprintpage);
    setscroll(vscroll, pagetops[page]);
}

int tpageviewer::pageat(int32_t y) const {
    auto it = std::upper_bound(pagetops.begin(), pagetops.end(), y);
    return it == pagetops.begin() ? 0 : static_cast<int>(it - pagetops.begin()) - 1;
}

bool tpageviewer::hasvisiblerange() const {
    return lastitem >= 0 && firstvisible >= 0 && firstvisible <= lastitem && lastvisible >= 0 &&
           lastvisible <= lastitem;
}

int tpageviewer::firstvisibleitem() const {
    return std::clamp(firstvisible, 0, std::max(lastitem, 0));
}

int tpageviewer::lastvisibleitem() const {
    return std::clamp(lastvisible, 0, std::max(lastitem, 0));
}

int tpageviewer::hscrollpos() const {
    return hscroll != nullptr ? hscroll->position : 0;
}

int tpageviewer::vscrollpos() const {
    return vscroll != nullptr ? vscroll->position : 0;
}

void tpageviewer::setscroll(tvirtualscrollbar* bar, int position) {
    if (bar != nullptr) bar->setposition(position);
}

bool tpageviewer::printpage(plat::bitmap* bitmap, int32_t, int32_t& page, int32_t) {
    if (bitmap == nullptr || content == nullptr || page < 0 || page > lastprintpage ||
        page >= static_cast<int>(pagetops.size()))
        return false;
    const int keep = vscrollpos(), keepmax = vscroll != nullptr ? vscroll->maximum : 0;
    try {
        // The page is shown from its top; without a scroll range the bar cannot hold it, so the
        // range is opened up for the paint.
        if (vscroll != nullptr)
            vscroll->setparams(0, pagetops[page], std::max(vscroll->maximum, pagetops[page]), false);
        updatevisible();
        printbitmap = bitmap;
        plat::bitmap scratch(1, 1);
        plat::canvas canvas(scratch);
        paintcontent(content, canvas);
        printbitmap = nullptr;
        // White below the last line, and below the page's own bottom so that the next page's
        // lines do not print twice.
        const int64_t top = pagetops[page];
        int64_t end = pagebottoms[page];
        if (!linebottoms.empty()) end = std::min<int64_t>(end, linebottoms.back());
        const int from = static_cast<int>(std::clamp<int64_t>(end - top, 0, bitmap->height()));
        plat::canvas out(*bitmap);
        out.brush = {0xFFFFFF, plat::brushstyle::solid};
        out.fillrect({0, from, bitmap->width(), bitmap->height()});
    } catch (...) {
        swallowed();
    }
    printbitmap = nullptr;
    if (vscroll != nullptr) vscroll->setparams(0, keep, keepmax, false);
    updatevisible();
    return true;
}

void tpageviewer::refreshlayout() {
    if (content == nullptr || !content->canpaint()) return;
    partialpaint = false;
    backbuffervalid = false;
    layout();
    placeparts();
    content->invalidate();
}

void tpageviewer::relayparts() {
    showparts();
    layout();
    placeparts();
    repaint();
}

void tpageviewer::placeparts() {
    // The parts moved inside the viewer: their places on the form follow.
    if (form != nullptr && !dying) form->placetree(this, formrect, true);
}

void tpageviewer::repaint() {
    // Whatever asked for this may have changed what the back buffer shows.
    if (!partialpaint) backbuffervalid = false;
    if (content != nullptr && content->canpaint()) content->invalidate();
}

} // namespace tolvex
