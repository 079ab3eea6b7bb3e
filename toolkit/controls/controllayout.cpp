// Sizes and the flow layout of a control's children, bounds, origin and tab columns.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/diag/swallowed.h"
#include "core/general/littleendian.h"
#include "core/general/textroutines.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

namespace {

// Works out how large a control wants to be and where its children go. The preferred sizes are
// chosen by widthmode and heightmode, and flowlayout uses them to place full-width rows first,
// then lines from the left, then lines from the right. Each placement goes through setboundsex,
// which lays out the child in turn, so sizes travel down the tree. lowestchild links the two
// halves: flowlayout records it, and childrenheight reads it to find the height of the content.
// The tab columns at the end are a separate matter, kept packed in a string.
int atleast0(int v) {
    return std::max(v, 0);
}

} // namespace

// Never less than 1, so the sizes derived from it stay positive even when no text row height is
// set.
int tvirtualcontrol::standardtextheight() {
    return std::max<int>(textrowheight, 1);
}

// An unlisted mode keeps the current width, and an exception gives 0.
int tvirtualcontrol::preferredwidth() {
    try {
        switch (widthmode) {
        case 0:
            return contentwidth();
        case 1:
            return fixedwidth();
        case 2:
            return standardwidth();
        case 3:
            return largewidth();
        case 4:
            return parentwidth();
        case 5:
            return childrenwidth();
        case 6:
            return percentwidth();
        default:
            return width;
        }
    } catch (...) {
        swallowed();
        return 0;
    }
}

// Text height plus both borders and 2 spare pixels, at least 20: text 20 with border 1 gives 24,
// and largewidth then makes 28 of it.
int tvirtualcontrol::standardwidth() {
    return std::max(standardtextheight() + 2 * border + 2, 20);
}

int tvirtualcontrol::largewidth() {
    return std::max(standardwidth() + 4 * border, 24);
}

int tvirtualcontrol::parentwidth() {
    return parent != nullptr ? parent->clientwidth() : standardwidth();
}

// Counts only visible, attached children that flow left or right. Rows are left out because
// flowlayout derives their width from this control. The sum is 64-bit and clamped at the end, so
// large child widths cannot overflow.
int tvirtualcontrol::childrenwidth() {
    int64_t sum = 0;
    for (int i = 0; i < children->count(); ++i) {
        tvirtualcontrol* c = children->item(i);
        if (!c->visible || c->detached || (c->placement != placeleft && c->placement != placeright)) continue;
        sum += int64_t(c->margin) + c->preferredwidth() + c->gapafter;
    }
    return static_cast<int>(std::clamp<int64_t>(sum + 2 * border, INT_MIN, INT_MAX));
}

int tvirtualcontrol::percentwidth() {
    if (parent == nullptr) return standardwidth();
    // Multiplying before dividing keeps the precision: 33 percent of 200 gives 66, where dividing
    // first would give 0.
    return std::clamp(percent, 0, 100) * parent->clientwidth() / 100;
}

// Not a plain getter: mode 9 runs a layout to find the answer, so asking can move the children. An
// unlisted mode keeps the current height.
int tvirtualcontrol::preferredheight() {
    try {
        switch (heightmode) {
        case 0:
            return contentheight();
        case 1:
            return fixedheight();
        case 2:
            return textheight();
        case 3:
            return standardheight();
        case 4:
            return paddedheight();
        case 5:
            return rowsheight();
        case 6:
            return textrowsheight();
        case 7:
            return largeheight();
        case 8:
            return parentheight();
        case 9:
            return childrenheight();
        default:
            return height;
        }
    } catch (...) {
        swallowed();
        return 0;
    }
}

int tvirtualcontrol::textheight() {
    return std::max(standardtextheight(), 14);
}

// The border counts as at least 1 here, so text 16 with no border still gives 16 + 2 + 2 = 20.
int tvirtualcontrol::standardheight() {
    return std::max(standardtextheight() + 2 * std::max(border, 1) + 2, 20);
}

int tvirtualcontrol::rowsheight() {
    // A control that fills the height asks for none of its own, apart from a height of 1, which
    // stays. The stretch at the end of flowlayout can then give it the rest.
    if (fillheight) return height == 1 ? height : 0;
    return std::max(rows, 1) * standardheight();
}

// Each row is a text line plus 2 pixels, with the borders added once: 3 rows of 14 with border 1
// give 3 * 16 + 2 = 50.
int tvirtualcontrol::textrowsheight() {
    return std::max(rows, 1) * (textheight() + 2) + 2 * border;
}

int tvirtualcontrol::largeheight() {
    return std::max(standardheight() + 4 * std::max(border, 1), 24);
}

int tvirtualcontrol::parentheight() {
    return parent != nullptr ? parent->clientheight() : standardheight();
}

int tvirtualcontrol::childrenheight() {
    if (children->count() == 0) return 0;
    // The layout must run first, because lowestchild is only as fresh as the last one. With that
    // child at top 40, preferring 20, and border 2, the result is 64.
    layout();
    if (lowestchild == nullptr) return atleast0(2 * border);
    return atleast0(lowestchild->top + lowestchild->preferredheight() + 2 * border);
}

// Returns true only when the bounds were applied, and an unchanged control is neither notified nor
// laid out again. force skips that comparison.
bool tvirtualcontrol::setboundsex(int l, int t, int w, int h, bool force) {
    try {
        w = atleast0(w);
        h = atleast0(h);
        bool change = force || l != left || t != top || w != width || h != height || boundsstale;
        // Asked only when nothing else differs, since it can cost a whole layout. It catches
        // content that has grown while the bounds stayed the same.
        if (!change) change = preferredheight() != height;
        if (!change) return false;
        left = l;
        top = t;
        width = w;
        height = h;
        // The new bounds are stored before this call, so the handler and the layout after it both
        // see them.
        callnotify(this, onresized);
        layout();
        // Cleared only once the layout has returned, so a flag that was set survives an exception
        // and the next call tries again.
        boundsstale = 0;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tvirtualcontrol::setbounds(int l, int t, int w, int h) {
    if (setboundsonly(l, t, w, h) && form != nullptr) form->placecontrol(this);
}

void tvirtualcontrol::setborder(int pixels) {
    // Clamped before the comparison, so asking for 300 twice stores 255 once and does nothing the
    // second time.
    pixels = std::clamp(pixels, 0, 255);
    if (pixels == border) return;
    border = pixels;
    if (form != nullptr) form->placecontrol(this);
}

void tvirtualcontrol::setorigin(int x, int y, bool relayout) {
    if (x == originx && y == originy) return;
    originx = x;
    originy = y;
    // With relayout false only the offsets are stored; the children stay where they are and no
    // notification goes out until a later layout.
    if (relayout) originchanged();
}

// The handler is called last, so it runs after the children have been laid out and the form has
// placed the control.
void tvirtualcontrol::originchanged() {
    layout();
    if (form != nullptr) form->placecontrol(this);
    callnotify(this, onoriginchanged);
}

bool tvirtualcontrol::canlayout() {
    if (dying || layoutsuspended || form == nullptr || form->paintsuspended) return false;
    // While the user drags the window's size with the outline display on, only the root lays out.
    if (form->resizing && fastresize && this != static_cast<tvirtualcontrol*>(form->rootpage)) return false;
    return true;
}

// indent moves the children right and narrows the space by the same amount. The origin offsets are
// the starting point of the flow, so a negative originy moves everything up.
void tvirtualcontrol::flowlayout(int indent) {
    if (!canlayout()) return;
    try {
        // Reset first, so a pass that places nothing leaves null, which childrenheight takes as
        // borders only.
        lowestchild = nullptr;
        const int W = clientwidth() - indent, H = clientheight();
        const int a = indent, ox = originx, oy = originy;
        int y = oy, rowtop = oy;
        auto takes = [](tvirtualcontrol* c) { return c->visible && !c->detached && !c->dying; };
        auto notelowest = [&](tvirtualcontrol* c) {
            // Compares bottom edges, and on a tie the earlier child stays.
            if (lowestchild == nullptr || c->top + c->height > lowestchild->top + lowestchild->height) lowestchild = c;
        };
        const int n = children->count();

        // Full-width rows.
        for (int i = 0; i < n; ++i) {
            tvirtualcontrol* c = children->item(i);
            if (!takes(c) || c->placement != placerow) continue;
            const int m = c->margin;
            y += c->topgap + m;
            int h = c->preferredheight();
            // The height is asked for before the width is set, so it may be out of date for text
            // that wraps; hence the passes below.
            c->setboundsex(a + m, y, W - 2 * m, h, true);
            // A child whose height depends on its width settles in at most two more passes.
            for (int pass = 0; pass < 2; ++pass) {
                const int again = c->preferredheight();
                if (again == h) break;
                h = again;
                c->setboundsex(a + m, y, W - 2 * m, h, true);
            }
            // Remembers the top of this row, before y moves past it, for the stretch at the end.
            // With margin 2, top gap 3, height 20 and gap after 1, a row starting from y = 0 sits
            // at 5 and leaves y at 28.
            rowtop = y;
            y += h + m + c->gapafter;
            lowestchild = c;
        }

        auto sizeof_ = [&](tvirtualcontrol* c, int m, int avail, bool fill, int& w, int& h) {
            // A fixed-width child may be wider than the line; others are cut to the space between
            // their margins.
            const int maxw = c->widthmode == 1 ? INT_MAX : W - 2 * m;
            w = std::min(maxw, fill ? avail : c->preferredwidth());
            const int maxh = clampchildrenheight ? H - 2 * m : INT_MAX;
            h = std::min<int64_t>(maxh, int64_t(c->preferredheight()) + c->topgap);
            // A fixed-height child keeps at least its current height, even when
            // clampchildrenheight would shorten it.
            if (c->heightmode == 1) h = std::max(h, c->height);
        };

        // Lines flowing from the left.
        bool fillleft = false;
        // Looked up before placing anything, because one filling child turns wrapping off for the
        // whole left flow, including the children ahead of it.
        for (int i = 0; i < n; ++i) {
            tvirtualcontrol* c = children->item(i);
            if (takes(c) && c->placement == placeleft && c->fillline) fillleft = true;
        }
        int lineheight = 0, x = ox, count = 0;
        for (int i = 0; i < n; ++i) {
            tvirtualcontrol* c = children->item(i);
            if (!takes(c) || c->placement != placeleft) continue;
            const int m = c->margin;
            int w = 0, h = 0;
            sizeof_(c, m, W - 2 * m - x, c->fillline != 0, w, h);
            x += m;
            // The first child stays on its line however wide it is, otherwise an empty line would
            // come before it. With W = 100, margins 2 and widths 60 and 40, the second child would
            // start at 66 and end at 106, past the limit of 96, so it wraps.
            if (count > 0 && x + w > W - 2 * m && !fillleft) {
                rowtop = y;
                x = ox + m;
                y += lineheight;
                lineheight = 0;
            }
            c->setboundsex(a + x, y + m + c->topgap, w, h, true);
            lineheight = std::max(lineheight, h);
            x += w + m + c->gapafter;
            notelowest(c);
            ++count;
        }
        // Closes the last left line, so children flowing from the right start below it and not
        // beside it.
        y += lineheight;

        // Lines flowing from the right.
        bool fillright = false;
        for (int i = 0; i < n; ++i) {
            tvirtualcontrol* c = children->item(i);
            if (takes(c) && c->placement == placeright && c->fillline) fillright = true;
        }
        lineheight = 0;
        // r is the free right edge and moves left. With W = 100, origin 0 and margin 2, a child 30
        // wide covers 68 to 98 and leaves r at 66, less its gap.
        int r = ox + W;
        count = 0;
        for (int k = 0; k < n; ++k) {
            // In list order the first child gets the right edge. Reversed, the last one does, so a
            // line reads left to right in list order.
            tvirtualcontrol* c = children->item(reverserightflow ? n - 1 - k : k);
            if (!takes(c) || c->placement != placeright) continue;
            const int m = c->margin;
            int w = 0, h = 0;
            sizeof_(c, m, std::max(r - 2 * m, 0), c->fillline != 0, w, h);
            r -= m;
            // Wraps when the child's left edge would come closer to the start than its own margin.
            if (count > 0 && r - w < m && !fillright) {
                rowtop = y;
                r = ox + W - m;
                y += lineheight;
                lineheight = 0;
            }
            c->setboundsex(a + r - w, y + m + c->topgap, w, h, true);
            lineheight = std::max(lineheight, h);
            r -= w + m + c->gapafter;
            notelowest(c);
            ++count;
        }

        // The lowest child may stretch to the bottom.
        if (filllowestchild && lowestchild != nullptr && lowestchild->fillheight) {
            tvirtualcontrol* c = lowestchild;
            const int fh = H - rowtop;
            // Bounds are only set when they differ, because the forced call would otherwise notify
            // the child and lay it out once more for nothing. With H = 300 and rowtop = 40 the
            // child becomes 260 high.
            if (c->left != a || c->top != rowtop || c->width != W || c->height != fh)
                c->setboundsex(a, rowtop, W, fh, true);
        }
    } catch (...) {
        swallowed();
    }
}

// Works on the parent where there is one, since a changed control can push its siblings about. The
// tree is placed in the form even when painting is suspended or not asked for.
void tvirtualcontrol::relayout(bool repaintafter) {
    if (dying) return;
    tvirtualcontrol* subject = parent != nullptr ? parent : this;
    subject->layout();
    if (form == nullptr) return;
    form->placetree(subject, subject->formrect, true);
    if (repaintafter && !form->paintsuspended && !layoutsuspended) form->paintpage(subject, true);
}

void tvirtualcontrol::relayoutform() {
    if (dying || form == nullptr) return;
    form->arrange();
}

bool tvirtualcontrol::istabspec(const std::string& text) {
    return sametext(copy(text, 1, 5), "TABS:");
}

// Replaces all columns, and text that is not a tab spec just clears them. "TABS:S8,R120,C40" sets
// the gap to 8 and stores two columns, right-aligned at 120 and centred at 40.
void tvirtualcontrol::settabs(const std::string& text) {
    tabcolumns.clear();
    tabgap = 0;
    if (!istabspec(text)) return;
    size_t start = 5;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        // After the last item this goes one past the size, which ends the loop even when the text
        // has no closing comma.
        start = end + 1;
        if (item.empty()) continue;
        // The number runs from the second character up to the first other character.
        size_t at = 1;
        bool negative = false;
        if (at < item.size() && item[at] == '-') {
            negative = true;
            ++at;
        }
        int64_t value = 0;
        // Stops once the value passes 65535, so a long run of digits cannot overflow. The clamp
        // below brings it back to 65535, and turns a negative number into 0.
        while (at < item.size() && item[at] >= '0' && item[at] <= '9' && value <= 65535) {
            value = value * 10 + (item[at] - '0');
            ++at;
        }
        if (negative) value = -value;
        const auto number = static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 65535));
        const char kind = item[0];
        if (kind == 'S' || kind == 's') {
            tabgap = number;
            continue;
        }
        const uint8_t alignment = (kind == 'R' || kind == 'r') ? 1 : (kind == 'C' || kind == 'c') ? 2 : 0;
        // Each column takes three bytes, one for the alignment and two for the position, low byte
        // first. tab() depends on this size. Letters other than R and C count as left.
        tabcolumns += static_cast<char>(alignment);
        putle(tabcolumns, number);
    }
}

bool tvirtualcontrol::tab(int index, int& alignment, int& position) const {
    // Both results are cleared first, so a bad index leaves zeros as well as returning false.
    alignment = 0;
    position = 0;
    if (index < 0 || index >= tabcount()) return false;
    const size_t at = static_cast<size_t>(index) * 3;
    alignment = static_cast<uint8_t>(tabcolumns[at]);
    // Stored positions are unscaled; the interface scale is applied at each reading, so 100 at a
    // scale of 1.5 gives 150.
    position = static_cast<int>(std::nearbyint(getle<uint16_t>(tabcolumns, at + 1) * static_cast<double>(uiscale)));
    return true;
}

// Writes the gap first and a comma after every item. settabs skips the empty item behind the last
// comma.
std::string tvirtualcontrol::tabstext() const {
    std::string text = "TABS:S" + std::to_string(tabgap) + ",";
    for (int i = 0; i < tabcount(); ++i) {
        int alignment = 0, position = 0;
        tab(i, alignment, position);
        text += (alignment == 1 ? "R" : alignment == 2 ? "C" : "L") + std::to_string(position) + ",";
    }
    return text;
}

} // namespace tolvex
