/*
 * Builds a page from three parts: an inner page that holds the content, a scroll bar at its right
 * and a button bar below. Children added to the page are passed on to the inner one. Scrolling
 * moves the inner page's vertical origin to the negative of the bar's position. Layout places the
 * parts, measures the content, limits the position to the new range and lays out the inner page
 * again, so range and origin stay in agreement.
 */
#include "toolkit/pages/virtualpagescroll.h"

#include <algorithm>
#include <cmath>

#include "core/diag/swallowed.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

tvirtualpagescroll::tvirtualpagescroll(tvirtualform* owner) : tvirtualpage(owner) {
    fillheight = 1;
    if (form == nullptr) return;
    try {
        // The parts are added through the form and not with addchild, which sends children to
        // inner once that exists; the button bar would then scroll with the content.
        scrollbar = static_cast<tvirtualscrollbar*>(form->addcontrol("scrollbar", "", "", "", placenone, this, {}));
        if (scrollbar != nullptr) {
            scrollbar->setvertical(true);
            scrollbar->onchange = notifyof<&tvirtualpagescroll::onscroll>(this);
        }
        inner = static_cast<tvirtualpage*>(form->addcontrol("page", "", "", "", placenone, this, {}));
        if (inner != nullptr) {
            inner->border = 0;
            // Layout takes the content height from the lowest child's bottom edge, so that child
            // has to keep its own height and may reach below the visible area.
            inner->filllowestchild = 0;
            inner->clampchildrenheight = 0;
            inner->relayoutonorigin = 0;
        }
        buttonbar = static_cast<tvirtualpage*>(form->addcontrol("page", "", "", "", placenone, this, {}));
        if (buttonbar != nullptr) buttonbar->border = 0;
    } catch (...) {
        swallowed();
    }
}

tvirtualpagescroll::~tvirtualpagescroll() {
    try {
        teardown();
        // Empties the inner page while it still exists; the base destructor then frees the three
        // parts themselves.
        if (inner != nullptr) inner->freechildren();
    } catch (...) {
        swallowed();
    }
}

tvirtualcontrol* tvirtualpagescroll::addchild(const std::string& keyword, const std::string& caption,
                                              const tnotifyevent& handler, uint8_t placement, const std::string& hint,
                                              const std::string& glyph) {
    // Until inner exists, or if it could not be made, children go to the page itself.
    if (inner == nullptr) return tvirtualpage::addchild(keyword, caption, handler, placement, hint, glyph);
    return inner->addchild(keyword, caption, handler, placement, hint, glyph);
}

tvirtualcontrol* tvirtualpagescroll::addsettingchild(const std::string& keyword, const std::string& caption,
                                                     const std::string& limits, const std::string& defaulttext,
                                                     int type, int slot, const tnotifyevent& handler, uint8_t placement,
                                                     const std::string& hint, const std::string& glyph) {
    if (inner == nullptr)
        return tvirtualpage::addsettingchild(keyword, caption, limits, defaulttext, type, slot, handler, placement,
                                             hint, glyph);
    return inner->addsettingchild(keyword, caption, limits, defaulttext, type, slot, handler, placement, hint, glyph);
}

void tvirtualpagescroll::addsystembuttons() {
    if (buttonbar == nullptr) return;
    buttonbar->setheightmode(9);
    for (const char* keyword : {"sb-apply", "sb-defaults", "sb-defaultappearance"})
        buttonbar->addchild(keyword, "", {}, placeright);
}

void tvirtualpagescroll::showscrollbar(bool flag) {
    if (scrollbar != nullptr) scrollbar->setvisible(flag);
}

bool tvirtualpagescroll::isscrollbarshown() const {
    return scrollbar != nullptr && scrollbar->visible;
}

void tvirtualpagescroll::onscroll(tobjectex*) {
    if (inner == nullptr || scrollbar == nullptr || dying) return;
    // A position of 120 moves the content up by 120 pixels.
    inner->originy = -scrollbar->position;
    inner->originchanged();
}

void tvirtualpagescroll::paint(plat::canvas& canvas) {
    canvas.fillrect(clientrect());
}

bool tvirtualpagescroll::canlayout() {
    // All three parts must exist, because layout uses them without further checks.
    return tvirtualpage::canlayout() && inner != nullptr && buttonbar != nullptr && scrollbar != nullptr;
}

void tvirtualpagescroll::layout() {
    if (!canlayout()) return;
    try {
        const int cw = clientwidth(), ch = clientheight();
        // An empty or hidden button bar takes no height.
        const int b = buttonbar->visible && buttonbar->children->count() > 0 ? buttonbar->preferredheight() : 0;
        const int barwidth = pagescrollbarsize;
        const int s = scrollbar->visible ? barwidth : 0;
        // A hidden scroll bar gives its width to the content but keeps its full size just beyond
        // the right edge, so settingsnotify can still compare its width.
        scrollbar->setboundsex(cw - s, 0, barwidth, ch - b, false);
        buttonbar->setboundsex(0, ch - b, cw, b, true);
        inner->setboundsex(0, 0, cw - s, ch - b, true);
        const tvirtualcontrol* lowest = inner->lowestchild;
        // Subtracting the origin undoes the scrolling. With originy -120 and the lowest child at
        // 330, 50 high, the content is 500; an inner height of 170 then gives a maximum of 330. A
        // page without children gives 0.
        const int content = lowest != nullptr ? lowest->top + lowest->height - inner->originy : 0;
        const int maximum = std::max(content - inner->height, 0);
        // Content that has shrunk, or a window that has grown, can leave the old position beyond
        // the end, so it is clamped: 400 becomes 330 in that case.
        scrollbar->setparams(0, std::clamp(scrollbar->position, 0, maximum), maximum, false);
        inner->originy = -scrollbar->position;
        // The second pass is needed because the clamp may have changed the origin after the
        // children were placed.
        inner->layout();
        scrollbar->setthumbscale(4);
        scrollbar->setsmallstep(4 * scrollbar->thumbscale);
        // A large step is nine tenths of the client height, so some of the old view stays in
        // sight: 180 for 200. Very low pages still move by 16.
        scrollbar->setlargestep(std::max(static_cast<int>(std::nearbyint(0.9 * ch)), 16));
        scrollbar->measure();
    } catch (...) {
        swallowed();
    }
}

void tvirtualpagescroll::settingsnotify(int phase) {
    // A new layout is made only if the scroll bar size setting differs from the width in use.
    if (phase == 3 && scrollbar != nullptr && scrollbar->width != pagescrollbarsize) relayout(true);
}

} // namespace tolvex
