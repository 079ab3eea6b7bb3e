/*
 * Keeps a fixed window of samples and redraws the whole chart from it whenever a sample or setting
 * changes. addsample() shifts the window and moves the sweep position; paint() then turns the
 * samples into points with samplepoint() and draws the layers chosen by the flags from back to
 * front. The side bar takes 16 pixels from the plot, so the horizontal positions depend on the
 * flags as well as on the direction.
 */
#include "toolkit/controls/virtualchart.h"

#include <algorithm>
#include <cmath>

#include "core/diag/swallowed.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

int nearest(double v) {
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

tvirtualchart::tvirtualchart(tvirtualform* owner) : tvirtualpanel(owner) {
    buffered = 1;
}

void tvirtualchart::setflags(int value) {
    if (static_cast<uint8_t>(value) == flags) return;
    flags = static_cast<uint8_t>(value);
    invalidate();
}

void tvirtualchart::setdirection(int value) {
    if (static_cast<uint8_t>(value) == direction) return;
    direction = static_cast<uint8_t>(value);
    invalidate();
}

void tvirtualchart::setmaximum(int value) {
    // At least 1, because the sample and side bar heights are divided by the maximum.
    value = std::max(value, 1);
    if (value == maximum) return;
    maximum = value;
    invalidate();
}

void tvirtualchart::addsample(int value, int side) {
    // Runs from the oldest slot down, so each value is copied before it is overwritten; the oldest
    // sample drops out.
    for (int i = samplecount - 1; i > 0; --i)
        samples[i] = samples[i - 1];
    samples[0] = value;
    sidevalue = side;
    // Counts down and wraps from 0 to the last index. With the newest sample at the right, a
    // falling index moves the sweep line to the right.
    sweepindex = sweepindex <= 0 ? lastindex : sweepindex - 1;
    invalidate();
}

int tvirtualchart::plotwidth() const {
    return (flags & chartside) ? std::max(clientwidth() - 16, 1) : clientwidth();
}

plat::point tvirtualchart::samplepoint(int index) const {
    // 60 samples span 59 steps. In a plot 118 wide the step is 2, so with direction 0 sample 0
    // lies at x 118 and sample 59 at x 0.
    const double step = plotwidth() / 59.0;
    const int h = clientheight();
    const int x = direction == 0 ? nearest(step * (59 - index)) : nearest(step * index) + barwidth();
    // Values outside the range stick to the edges. With a maximum of 200 and a height of 100, a
    // sample of 50 gives a share of 0.25 and y 75.
    const double share = std::clamp(samples[index], 0, maximum) / static_cast<double>(maximum);
    return {x, h - nearest(share * h)};
}

void tvirtualchart::paint(plat::canvas& canvas) {
    try {
        const int w = clientwidth(), h = clientheight();
        canvas.fillrect(clientrect());
        auto across = [&](int y) {
            canvas.moveto(0, y);
            canvas.lineto(w, y);
        };
        auto upright = [&](int x) {
            canvas.moveto(x, 0);
            canvas.lineto(x, h);
        };
        if (flags & (chartgrid | 32)) across(nearest(0.75 * h));
        if (flags & (chartgrid | 64)) across(h / 2);
        if (flags & (chartgrid | 128)) across(h / 4);

        for (int i = 0; i < samplecount; ++i)
            outline[i] = samplepoint(i);
        if (flags & chartfill) {
            // Two extra points on the bottom edge, below the oldest and the newest sample, close
            // the outline into an area; the array has two spare places for them.
            outline[samplecount] = {outline[samplecount - 1].x, h};
            outline[samplecount + 1] = {outline[0].x, h};
            const plat::brush saved = canvas.brush;
            canvas.brush.color = colors->highlight;
            canvas.brush.style = plat::brushstyle::solid;
            canvas.polygon({outline.begin(), outline.end()});
            canvas.brush = saved;
        }
        if (flags & charticks)
            for (int i = 0; i < samplecount; ++i) {
                canvas.moveto(outline[i].x, h - 5);
                canvas.lineto(outline[i].x, h);
            }
        if (flags & chartsweep) {
            upright(samplepoint(std::clamp(sweepindex, 0, lastindex)).x);
            // The second line runs half the samples apart and wraps: index 10 pairs with 40, index
            // 50 with 20.
            upright(samplepoint((std::clamp(sweepindex, 0, lastindex) + samplecount / 2) % samplecount).x);
        }
        if (flags & chartside) {
            const int edge = direction == 0 ? plotwidth() : barwidth() - 1;
            upright(edge);
            const int left = direction == 0 ? plotwidth() : 0;
            // addvalue() passes -1 for the side, which is clamped to 0, so the bar has no height
            // and just its top line is drawn at the bottom.
            const double share = std::clamp(sidevalue, 0, maximum) / static_cast<double>(maximum);
            const int top = h - nearest(share * h);
            const plat::brush saved = canvas.brush;
            canvas.brush.color = canvas.pen.color;
            canvas.fillrect({left, top, left + 16, h});
            canvas.brush = saved;
            canvas.moveto(left, top);
            canvas.lineto(left + 16, top);
        }
        canvas.brush.style = plat::brushstyle::clear;
        canvas.textout(1, captiony, caption() + suffix);
        canvas.brush.style = plat::brushstyle::solid;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
