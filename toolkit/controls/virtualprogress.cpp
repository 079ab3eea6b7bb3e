/*
 * Keeps a percentage and paints it as a bar with optional text over it. Setting the value only
 * stores it and marks changed text; the timer asks for the repaint and paint clears the mark, so
 * several updates between two ticks share one repaint.
 */
#include "toolkit/controls/virtualprogress.h"

#include <algorithm>
#include <cmath>

#include "core/diag/swallowed.h"
#include "core/general/numbertexts.h"
#include "imaging/pixels/boxes.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

tvirtualprogress::tvirtualprogress(tvirtualform* owner) : tvirtualpanel(owner) {
    buffered = 1;
    interaction = 0;
    percenttext = percenttext2(0, true);
    settimer(100);
}

void tvirtualprogress::setpercent(double value) {
    // NaN would pass through the clamp unchanged, because its comparisons are all false.
    if (std::isnan(value)) value = 0;
    const auto p = static_cast<float>(std::clamp(value, 0.0, 100.0));
    if (p == percent) return;
    percent = p;
    const std::string text = percenttext2(p, true);
    // A step too small to alter the text is stored but asks for no repaint.
    if (text != percenttext) {
        percenttext = text;
        textchanged = 1;
    }
}

void tvirtualprogress::tick() {
    // The mark is left set, so a change made while hidden is painted once the control shows.
    if (textchanged && isshowing()) invalidate();
}

void tvirtualprogress::paint(plat::canvas& canvas) {
    try {
        textchanged = 0;
        canvas.fillrect(clientrect());
        const int cw = clientwidth(), ch = clientheight();
        if (percent > 0) {
            // The product is rounded, then the integer division cuts: 33 wide at 50 gives 1650 /
            // 100 = 16.
            const int w = static_cast<int>(std::nearbyint(static_cast<double>(cw) * percent)) / 100;
            drawbox(&canvas, growrect({0, 0, w, ch}, 1), iscurved() ? 1 : 0, colors->highlight, colors->highlight);
        }
        if (!showtext) return;
        const std::string text = caption() + percenttext;
        const int tw = canvas.textwidth(text), th = canvas.textheight(text);
        xortext(&canvas, (cw - tw) / 2, (ch - th) / 2, tw, th, text);
        canvas.mode = plat::copymode::copy;
    } catch (...) {
        // Restored here too, so a failure while drawing the text does not leave the canvas in
        // another mode.
        canvas.mode = plat::copymode::copy;
        swallowed();
    }
}

} // namespace tolvex
