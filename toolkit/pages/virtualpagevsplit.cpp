/*
 * Divides the client area between two panes and places them with setboundsex. The setters store a
 * new split and ask for a relayout; layout then turns the stored values into pixel lengths.
 * splitpercent and splitsize exclude each other: each setter zeroes the other value, and layout
 * looks at splitsize first. When the panes are stacked, their height modes decide whether the
 * split counts at all.
 */
#include "toolkit/pages/virtualpagevsplit.h"

#include <algorithm>
#include <cmath>

#include "core/diag/swallowed.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

tvirtualpagevsplit::tvirtualpagevsplit(tvirtualform* owner) : tvirtualpage(owner) {
    border = 0;
    fillheight = 1;
}

void tvirtualpagevsplit::createpanes(bool firstscrolls, bool secondscrolls) {
    try {
        auto make = [&](tvirtualpage*& pane, bool scrolls) {
            if (pane != nullptr) return;
            pane = static_cast<tvirtualpage*>(addchild(scrolls ? "pagescroll" : "page", "", {}, placenone));
            if (pane != nullptr) pane->border = 0;
        };
        make(firstpane, firstscrolls);
        make(secondpane, secondscrolls);
    } catch (...) {
        swallowed();
    }
}

void tvirtualpagevsplit::setsidebyside(int value) {
    if (value == sidebyside) return;
    sidebyside = static_cast<uint8_t>(value);
    relayout(true);
}

void tvirtualpagevsplit::setsplitpercent(long double value) {
    // NaN passes through std::clamp unchanged and equals nothing, so it becomes 0 before the range
    // and equality tests.
    if (std::isnan(value)) value = 0;
    value = std::clamp<long double>(value, 0, 100);
    if (value == splitpercent && splitsize == 0) return;
    splitpercent = value;
    splitsize = 0;
    relayout(true);
}

void tvirtualpagevsplit::setsplitsize(int pixels) {
    if (pixels == splitsize && splitpercent == 0) return;
    splitsize = pixels;
    splitpercent = 0;
    relayout(true);
}

// layout uses both panes without testing them itself, so a page that lacks one must be refused
// here.
bool tvirtualpagevsplit::canlayout() {
    return tvirtualpage::canlayout() && firstpane != nullptr && secondpane != nullptr;
}

int tvirtualpagevsplit::childrenheight() {
    const int a = firstpane != nullptr ? firstpane->preferredheight() : 0;
    const int b = secondpane != nullptr ? secondpane->preferredheight() : 0;
    return std::max(a, b) + 2 * border;
}

void tvirtualpagevsplit::layout() {
    if (!canlayout()) return;
    try {
        const bool across = sidebyside == 1;
        if (sidebyside > 1) return; // other values leave the panes where they are
        const int cw = clientwidth(), ch = clientheight();
        const int length = across ? cw : ch;
        const int g = across ? std::max(gap, 0) : 0;
        // Lengths are worked out in long long and cut to 0..length, so negating the lowest int or
        // subtracting more than there is cannot give a wrapped or negative pane.
        auto clamp = [length](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, length)); };
        int first = 0, second = 0;
        if (across || (firstpane->heightmode == 3 && secondpane->heightmode == 3)) {
            // Width 400 with gap 1: splitsize -120 gives the panes 120 and 279, splitsize 120
            // gives 279 and 120, and 50 percent gives 200 and 199.
            if (splitsize < 0) {
                first = clamp(-static_cast<long long>(splitsize));
                second = clamp(static_cast<long long>(length) - first - g);
            } else if (splitsize > 0) {
                second = clamp(splitsize);
                first = clamp(static_cast<long long>(length) - second - g);
            } else {
                first = clamp(std::llround(std::nearbyint(static_cast<double>(length * splitpercent * 0.01L))));
                second = clamp(static_cast<long long>(length) - first - g);
            }
        } else if (firstpane->heightmode != 3) {
            // A stacked pane whose height mode is not 3 takes its preferred height and the other
            // gets the rest; if neither is 3, the first pane goes first.
            first = clamp(firstpane->preferredheight());
            second = clamp(static_cast<long long>(length) - first);
        } else {
            second = clamp(secondpane->preferredheight());
            first = clamp(static_cast<long long>(length) - second);
        }
        if (across) {
            firstpane->setboundsex(0, 0, first, ch, true);
            secondpane->setboundsex(first + g, 0, second, ch, true);
        } else {
            firstpane->setboundsex(0, 0, cw, first, true);
            secondpane->setboundsex(0, ch - second, cw, second, true);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
