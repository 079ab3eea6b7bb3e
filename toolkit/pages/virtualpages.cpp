/*
 * Keeps a row of tab buttons and an array of pages in step and shows one page at a time. Adding a
 * page makes its button, links the two and selects the first page if none is current. Clicks,
 * keys, stepping and the cycling timer all end in selectpage, which hides the old page, shows and
 * places the new one and then notifies. Slots are filled from the lowest free one and closed up on
 * removal, so count() - 1 is the last used slot. The cycling flag tells selectpage whether the
 * cycle itself is asking.
 */
#include "toolkit/pages/virtualpages.h"

#include <algorithm>
#include <cstdlib>

#include "core/diag/swallowed.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualpagescroll.h"
#include "toolkit/pages/virtualpagevsplit.h"

namespace tolvex {

namespace {

constexpr int keyend = 35, keyhome = 36, keyleft = 37, keyup = 38, keyright = 39, keydown = 40;

// Captions mark their shortcut letter with an ampersand, which a heading must not show: "&General"
// becomes "General".
std::string withoutampersands(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '&') out += c;
    return out;
}

} // namespace

// Without a form there is no bar, and addpageex then refuses to add pages.
tvirtualpages::tvirtualpages(tvirtualform* owner) : tvirtualcontrol(owner) {
    border = 0;
    interaction = 0;
    cursorkind = 0;
    fillheight = 1;
    if (form == nullptr) return;
    try {
        bar = static_cast<tvirtualgrid*>(form->addcontrol("grid", "", "", "", placenone, this, {}));
        if (bar != nullptr) {
            bar->childmargin = 0;
            bar->border = 0;
        }
        // Only the first tab set claims the form; later ones, including those nested in pages,
        // leave pageset alone.
        if (form->pageset == nullptr) form->pageset = this;
    } catch (...) {
        swallowed();
    }
}

tvirtualpages::~tvirtualpages() {
    try {
        teardown();
        freechildren();
        // The page pointers do not own anything: pages are freed as children, and the array is
        // cleared so that it holds no dangling pointers.
        pages.fill(nullptr);
        bar = nullptr;
    } catch (...) {
        swallowed();
    }
}

tvirtualpage* tvirtualpages::addpageex(const std::string& caption, const std::string& glyph, bool borderoff, int& slot,
                                       tvirtualpage* existing, int kind, const std::string& hint) {
    // Set before any check, so the early returns below report -1 as the slot.
    slot = -1;
    if (dying || bar == nullptr) return nullptr;
    try {
        const int free = firstfree();
        if (free < 0) return nullptr;
        auto* button = dynamic_cast<tvirtualbutton*>(
            bar->addchild("button", caption, notifyof<&tvirtualpages::tabclick>(this), placeleft, hint, glyph));
        if (button == nullptr) return nullptr;
        if (button->hasglyph() && !linktabs) button->glyphstyle = glyphabove;
        // The tag is how tabclick finds the slot to select.
        button->tag = free;
        button->gapafter = 2;
        button->oninput = notifyof<&tvirtualpages::tabkey>(this);
        button->buffered = 1;
        button->extrawidth = linktabs ? 0 : 6;
        if (linktabs) {
            button->makelink(bar->reverserightflow != 0);
            button->colors = &titlecolors;
        }
        if (button->acceleratorletter != 0)
            button->shortcuttext = std::string("ALT+") + char(button->acceleratorletter);

        tvirtualpage* page = existing;
        // A page that already exists is moved under this tab set and enabled again instead of
        // being created.
        if (page != nullptr) {
            page->setparent(this);
            page->enabled = 1;
            page->detached = 0;
        } else if (kind == kindpages) {
            // A tab set in a slot lives in a page of its own, so that the slot keeps a page.
            page = static_cast<tvirtualpage*>(addchild("page", "", {}, placenone, hint));
            if (page != nullptr) page->addchild("pages_", "", {}, placerow);
        } else {
            const char* keyword = kind == kindscroll ? "pagescroll" : kind == kindsplit ? "pagevsplit" : "page";
            page = dynamic_cast<tvirtualpage*>(addchild(keyword, "", {}, placenone, hint));
        }
        // The button was made first, so it is freed again here; otherwise a tab would remain with
        // no page behind it.
        if (page == nullptr) {
            tvirtualcontrol* b = button;
            freecontrol(b);
            return nullptr;
        }
        page->tabbutton = button;
        page->tag = free;
        // Pages start hidden and only selectpage shows them, which keeps a new page from covering
        // the current one.
        page->setvisible(false);
        if (borderoff) page->border = 0;
        page->repaintparentonvisibility = 0;
        // A scrolling page is not in this list because its constructor already sets fillheight.
        if (kind == kindpage || kind == kindsplit || kind == kindpages) page->fillheight = 1;
        pages[free] = page;
        slot = free;
        // Forced, because a hidden page would otherwise be skipped and have no bounds until it is
        // first selected.
        layoutpage(free, true);
        // The first page added becomes current at once; later additions leave the selection as it
        // is.
        if (current < 0 && count() > 0) selectpage(0, false);
        return page;
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

tvirtualpage* tvirtualpages::addpage(const std::string& caption, const std::string& glyph, int& slot,
                                     tvirtualpage* existing, int kind, const std::string& hint) {
    return addpageex(caption, glyph, true, slot, existing, kind, hint);
}

tvirtualpage* tvirtualpages::addnewpage(const std::string& caption, const std::string& glyph, int& slot, int kind,
                                        const std::string& hint) {
    return addpage(caption, glyph, slot, nullptr, kind, hint);
}

tvirtualpage* tvirtualpages::addheadedpage(const std::string& caption, const std::string& glyph, bool headed,
                                           const std::string& hint) {
    int slot = -1;
    tvirtualpage* page = addnewpage(caption, glyph, slot, kindpage, hint);
    if (page != nullptr && headed)
        page->clientpage()->addchild("titlesmall", withoutampersands(caption), {}, placerow, hint);
    return page;
}

tvirtualpage* tvirtualpages::addscrollpageex(const std::string& caption, const std::string& glyph, bool withbuttons,
                                             bool headed, const std::string& hint) {
    int slot = -1;
    auto* page = dynamic_cast<tvirtualpagescroll*>(addnewpage(caption, glyph, slot, kindscroll, hint));
    if (page == nullptr) return nullptr;
    // The heading goes to the client page and so scrolls with the content, while the system
    // buttons sit in a bar outside it.
    if (headed) page->clientpage()->addchild("titlesmall", withoutampersands(caption), {}, placerow, hint);
    if (withbuttons) page->addsystembuttons();
    return page;
}

tvirtualpage* tvirtualpages::addscrollpage(const std::string& caption, const std::string& glyph, bool headed,
                                           const std::string& hint) {
    return addscrollpageex(caption, glyph, false, headed, hint);
}

tvirtualpage* tvirtualpages::addsplitpage(const std::string& caption, const std::string& glyph, bool firstscrolls,
                                          bool secondscrolls, bool headed, const std::string& hint) {
    int slot = -1;
    auto* page = dynamic_cast<tvirtualpagevsplit*>(addnewpage(caption, glyph, slot, kindsplit, hint));
    if (page == nullptr) return nullptr;
    // The panes must exist before the heading, which is placed in the first of them.
    page->createpanes(firstscrolls, secondscrolls);
    if (headed && page->firstpane != nullptr)
        page->firstpane->clientpage()->addchild("titlesmall", withoutampersands(caption), {}, placerow, hint);
    return page;
}

// An index out of range is clamped, so with three pages 7 removes the last and -1 the first. An
// empty tab set is left alone.
void tvirtualpages::removepage(int index) {
    const int n = count();
    if (n == 0 || dying) return;
    try {
        index = std::clamp(index, 0, n - 1);
        tvirtualcontrol* page = pages[index];
        // The gap is closed before the page is freed, so the array no longer refers to it while it
        // goes.
        for (int i = index; i < n - 1; ++i)
            pages[i] = pages[i + 1];
        pages[n - 1] = nullptr;
        freecontrol(page);
        // The slot now holds the page that followed. If the last page was removed the slot is
        // empty, and the fallback in selectpage goes back to the nearest visible tab before it.
        if (index == current) showpage(index);
    } catch (...) {
        swallowed();
    }
}

// Resolves the index to a page that can be shown, swaps the visible page and moves the focus to
// its tab. With onlyifchanged the swap is skipped when the page is already current, but the focus
// and onpagechange still follow.
void tvirtualpages::selectpage(int index, bool onlyifchanged) {
    if (dying) return;
    try {
        // A selection from anywhere but the cycle ends the cycling. setcycle and tick raise the
        // cycling flag around their own calls to avoid this.
        if (!cycling && cycleinterval != 0) setcycle(0);
        const int i = std::clamp(index, -1, maxpages - 1);
        int target = (i == -1 || hasslot(i)) ? i : -1;
        if (target >= 0 && pages[target]->tabbutton != nullptr && !pages[target]->tabbutton->visible) target = -1;
        // Looks for the first visible tab at or after the requested slot, else the last one before
        // it. With slots 0 to 2 and tab 1 hidden, asking for 1 gives 2; asking for 5 also gives 2.
        // An index of -1 gives the first visible tab, so nothing is selected only when there is
        // none or fallback is off.
        if (fallback && target == -1) {
            int before = -1;
            for (int k = 0; k < maxpages; ++k) {
                const tvirtualpage* p = pages[k];
                if (p == nullptr || p->tabbutton == nullptr || !p->tabbutton->visible) continue;
                if (k >= i) {
                    target = k;
                    break;
                }
                before = k;
            }
            if (target == -1) target = before;
        }
        const int old = current;
        // Changed before the pages are touched, because layout places whichever page is current.
        current = target;
        if (old != target || !onlyifchanged) {
            if (hasslot(old)) {
                pages[old]->setvisible(false);
                if (pages[old]->tabbutton != nullptr) pages[old]->tabbutton->setdown(false);
            }
            if (hasslot(target)) {
                tvirtualpage* p = pages[target];
                p->setvisible(true);
                // Must follow setvisible: without force, layoutpage skips a hidden page.
                layoutpage(target, false);
                if (form != nullptr) {
                    form->placetree(this, formrect, true);
                    form->paintpage(this, true);
                }
                if (p->tabbutton != nullptr) p->tabbutton->setdown(true);
            }
        }
        if (hasslot(target) && bar != nullptr && bar->canpaint() && pages[target]->tabbutton != nullptr && form)
            form->setfocuscontrol(pages[target]->tabbutton);
        callnotify(this, onpagechange);
    } catch (...) {
        swallowed();
    }
}

bool tvirtualpages::usable(int index) const {
    const tvirtualpage* p = page(index);
    return p != nullptr && p->tabbutton != nullptr && p->tabbutton->visible && p->tabbutton->enabled;
}

void tvirtualpages::stepto(int direction) {
    const int n = count();
    if (n == 0) return;
    int i = current;
    for (int step = 0; step < n; ++step) {
        // The second modulo keeps the result positive when stepping back: from slot 0 of 4, -1 % 4
        // is -1, plus 4 gives 3. After n steps the search is back at its start, so it ends even if
        // no tab is usable.
        i = ((i + direction) % n + n) % n;
        if (usable(i)) {
            selectpage(i, true);
            return;
        }
    }
}

void tvirtualpages::previouspage() {
    stepto(-1);
}

void tvirtualpages::nextpage() {
    stepto(1);
}

void tvirtualpages::firstpage() {
    for (int i = 0; i < maxpages; ++i)
        if (usable(i)) return selectpage(i, true);
}

void tvirtualpages::lastpage() {
    for (int i = maxpages - 1; i >= 0; --i)
        if (usable(i)) return selectpage(i, true);
}

void tvirtualpages::tabclick(tobjectex* sender) {
    if (dying) return;
    auto* button = dynamic_cast<tvirtualbutton*>(sender);
    if (button == nullptr) return;
    // Clicking a tab ends the cycling, even if it is the tab already showing.
    setcycle(0);
    int index = button->tag;
    // The index is passed by reference, so the handler can send the click to another page.
    if (ontabclick) ontabclick(button, index);
    selectpage(index, true);
}

void tvirtualpages::tabkey(tobjectex*) {
    // Acts on release only, so one key press moves one tab however long it is held.
    if (form == nullptr || dying || form->source != sourcekey || form->phase != phaserelease) return;
    switch (form->currentkey) {
    case keyend:
        selectpage(count() - 1, true);
        break;
    case keyhome:
        selectpage(0, true);
        break;
    case keyleft:
    case keyup:
        previouspage();
        break;
    case keyright:
    case keydown:
        nextpage();
        break;
    default:
        break;
    }
}

void tvirtualpages::uselinktabs() {
    setlinktabs();
}

void tvirtualpages::setlinktabs() {
    // Done once and only with a bar. Tabs added earlier keep their look, since addpageex reads
    // linktabs while it makes each button.
    if (linktabs || bar == nullptr) return;
    linktabs = 1;
    bar->reverserightflow = 0;
    bar->colors = &titlecolors;
    bar->border = 1;
}

tvirtualpage* tvirtualpages::page(int index) const {
    return isvalidindex(index) ? pages[index] : nullptr;
}

int tvirtualpages::count() const {
    int n = 0;
    for (const tvirtualpage* p : pages)
        if (p != nullptr) ++n;
    return n;
}

int tvirtualpages::firstfree() const {
    for (int i = 0; i < maxpages; ++i)
        if (pages[i] == nullptr) return i;
    return -1;
}

// Where the pages begin below the bar, or 0 if the bar is hidden or has been moved to another
// parent. A bar at top 1 with height 30 and the gap gives 32.
int tvirtualpages::barbottom() const {
    if (bar == nullptr || bar->parent != this || !bar->visible) return 0;
    return bar->top + bar->height + (bargap ? 1 : 0);
}

int tvirtualpages::barright() const {
    if (bar == nullptr || bar->parent != this || !bar->visible) return 0;
    return bar->left + bar->width + (bargap ? 1 : 0);
}

// The sign of ms gives the direction and its size the interval: -5000 steps backwards every 5000
// ms. Zero ends the cycling, and an unchanged value does nothing, not even the notification.
void tvirtualpages::setcycle(int ms) {
    if (ms == cycleinterval) return;
    try {
        cycleinterval = ms;
        if (ms != 0) {
            cycling = 1;
            // The tab button needs the focus here, because tick gives up the cycle as soon as the
            // focus is not on the bar.
            if (current < 0)
                selectpage(0, true);
            else if (hasslot(current) && pages[current]->tabbutton != nullptr && form != nullptr)
                form->setfocuscontrol(pages[current]->tabbutton);
            cycling = 0;
        }
        // Widened to 64 bits first, since the absolute value of the smallest 32-bit number does
        // not fit in 32 bits.
        settimer(std::abs(static_cast<int64_t>(ms)));
        callnotify(this, oncyclechange);
    } catch (...) {
        // A flag left set would make selectpage take every later choice for one of the cycle's
        // own.
        cycling = 0;
        swallowed();
    }
}

void tvirtualpages::tick() {
    if (cycleinterval == 0 || dying) return;
    try {
        const tvirtualcontrol* focus = form != nullptr ? form->focused : nullptr;
        // Cycling goes on only while a control on the bar has the focus; once the user works
        // elsewhere, the call at the end stops it.
        if (focus != nullptr && bar != nullptr && focus->parent == bar) {
            const int direction = cycleinterval < 0 ? -1 : 1;
            int i = std::max(current, 0);
            // Walks all 100 slots; empty ones fail usable and are passed over. Going back from
            // slot 0 starts at 99 and comes down to the last usable tab. If none passes the
            // filter, the cycle ends.
            for (int step = 0; step < maxpages; ++step) {
                i = ((i + direction) % maxpages + maxpages) % maxpages;
                if (!usable(i) || (oncyclefilter && !oncyclefilter(this, i))) continue;
                cycling = 1;
                selectpage(i, true);
                cycling = 0;
                return;
            }
        }
        setcycle(0);
    } catch (...) {
        cycling = 0;
        swallowed();
    }
}

bool tvirtualpages::canlayout() {
    return tvirtualcontrol::canlayout() && bar != nullptr;
}

void tvirtualpages::layout() {
    layoutpage(current, false);
}

void tvirtualpages::layoutpage(int index, bool force) {
    if (!force && !canlayout()) return;
    // Needed in spite of canlayout, which a forced call does not ask.
    if (bar == nullptr) return;
    try {
        const int cw = clientwidth(), ch = clientheight();
        const bool barshown = bar->parent == this && bar->visible;
        tvirtualpage* p = page(index);
        const bool placepage = p != nullptr && (force || p->visible);
        if (arrangement == 0) {
            const int t = barinset && barbottom() != 0 ? 1 : 0;
            if (barshown) {
                // Two calls, so that the preferred height is asked for with the new width already
                // in place. The other arrangement does the same with height and width exchanged.
                bar->setboundsex(0, t, cw, bar->height, false);
                bar->setboundsex(0, t, cw, bar->preferredheight(), true);
            }
            // Read after the bar is placed. In a client area 300 high, a bar of 30 at top 1 puts
            // the page at 32 with a height of 268.
            if (placepage) p->setboundsex(0, barbottom(), cw, ch - barbottom(), true);
        } else {
            const int t = barinset && barright() != 0 ? 1 : 0;
            if (barshown) {
                bar->setboundsex(t, 0, bar->width, ch, false);
                bar->setboundsex(t, 0, bar->preferredwidth(), ch, true);
            }
            if (placepage) p->setboundsex(barright(), 0, cw - barright(), ch, true);
        }
        lowestchild = barshown ? bar : nullptr;
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
