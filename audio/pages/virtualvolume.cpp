/*
 * Holds a level that setlevel limits and turns into text, and paints it as a gradient bar.
 * setlevel marks a repaint when the percentage text changes; tick passes that on, and paint clears
 * the mark.
 */
#include "audio/pages/virtualvolume.h"

#include "core/diag/swallowed.h"
#include "core/general/numbertexts.h"
#include "imaging/effects/gradients.h"
#include "imaging/pixels/boxes.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

tvirtualvolume::tvirtualvolume(tvirtualform* owner) : tvirtualpanel(owner) {
    buffered = 1;
    interaction = 0;
    setlevel(0);
    settimer(100);
}

void tvirtualvolume::setlevel(float value) {
    if (std::isnan(value) || value < 0) value = 0;
    value = std::min(value, 100.0f);
    if (value == level) return;
    level = value;
    const std::string text = percenttext(value, 0, true);
    if (text != leveltext) {
        leveltext = text;
        repaintneeded = true;
    }
}

void tvirtualvolume::tick() {
    // The mark stays set while the meter is hidden, so a change made then is painted by the first
    // tick after it shows again.
    if (repaintneeded && isshowing()) invalidate();
}

void tvirtualvolume::paint(plat::canvas& canvas) {
    try {
        repaintneeded = false;
        canvas.fillrect(clientrect());
        // A level that rounds to 0 paints no bar: a limit of 0 would fill the whole height.
        const int percent = static_cast<int>(std::nearbyint(level));
        if (percent > 0) {
            std::string error;
            paintgradient(&canvas, plat::rgb(255, 0, 0), plat::rgb(0, 255, 0), -percent, error);
        }
        if (!showtext) return;
        const int tw = canvas.textwidth(leveltext), th = canvas.textheight(leveltext);
        xortext(&canvas, (clientwidth() - tw) / 2, (clientheight() - th) / 2, tw, th, leveltext);
        canvas.mode = plat::copymode::copy;
    } catch (...) {
        // Restored here too, since a throw after xortext began could leave the canvas in another
        // drawing mode for later painters.
        canvas.mode = plat::copymode::copy;
        swallowed();
    }
}

} // namespace tolvex
