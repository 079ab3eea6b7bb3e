/*
 * Draws two plain panels: one that swaps its colours as its timer ticks, and a thin line that
 * fills its own client area. The flash only picks canvas colours and leaves the drawing to
 * tvirtualpanel.
 */
#include "toolkit/controls/simplepanels.h"

#include <algorithm>

#include "core/general/colors.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

tvirtualflash::tvirtualflash(tvirtualform* owner) : tvirtualpanel(owner) {}

void tvirtualflash::settimer(int64_t interval) {
    // The clamp makes a negative interval equal to a stopped timer's 0, so stopping twice does not
    // reset the flash or repaint.
    if (std::max<int64_t>(interval, 0) == tickinterval()) return;
    tvirtualcontrol::settimer(interval);
    flashstate = 0;
    invalidate();
}

void tvirtualflash::tick() {
    // A tick without an interval falls back to the normal colours instead of leaving the highlight
    // on.
    flashstate = tickinterval() > 0 ? !flashstate : 0;
    invalidate();
}

void tvirtualflash::paint(plat::canvas& canvas) {
    if (flashstate && (isenabled() || !greydisabled)) {
        if (pressedtextcolor) canvas.font.color = colors->fonthighlight;
        if (highlightbackground) canvas.brush.color = colors->highlight;
    }
    tvirtualpanel::paint(canvas);
}

tvirtualsep::tvirtualsep(tvirtualform* owner) : tvirtualpanel(owner) {
    heightmode = 1;
    height = 1;
    border = 0;
}

void tvirtualsep::makevertical() {
    heightmode = 3;
    widthmode = 1;
    width = 1;
    gapafter = 3;
}

void tvirtualsep::paint(plat::canvas& canvas) {
    // Without shading the line takes the brush colour the canvas already has.
    if (shaded) {
        const bool grey = !isenabled() && greydisabled;
        canvas.brush.color = shiftcolor(grey ? colors->disableborder : colors->border, 20);
    }
    canvas.brush.style = plat::brushstyle::solid;
    canvas.fillrect(clientrect());
}

} // namespace tolvex
