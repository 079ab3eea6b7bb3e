/*
 * Shows multi-line text in two views, one scrolling sideways over unbroken lines and one breaking
 * lines to its width. Both share free helpers for storing, painting and input, and keep their own
 * lines, scrollbars and layout. A stored text is split into lines, linecount is renewed and the
 * scrollbar ranges follow from it; painting then derives the first row from the scrollbar
 * position. In the wrapping view linecount, selectedline and scroll positions count wrapped rows,
 * while gettext and textsize work on the source lines. A change of size has to go through layout,
 * which renews the ranges and, if the width changed, the wrapping.
 */
#include "toolkit/text/virtualtext.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/lines.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/lists/virtualbaselist.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

constexpr int vkpageup = 33, vkdown = 40, vkleft = 37, vkright = 39;

// A scrollbar that is part of the view, placed by it, taking neither hover nor focus.
tvirtualscrollbar* makescrollbar(tvirtualbasetext* view, bool vertical, const char* help) {
    // Null when the bar can't be created; the views test their scrollbar pointers for that reason.
    auto* bar = tvirtualcontrol::create<tvirtualscrollbar>(view->form);
    if (bar == nullptr) return nullptr;
    bar->parent = view;
    view->children->add(bar, true);
    // No automatic placement: the view's layout sets the bar's bounds.
    bar->placement = placenone;
    bar->attach();
    // The view's help goes in front of the bar's own text, which is kept.
    bar->usagehelptext = hinttext(help) + "\r\n" + bar->usagehelptext;
    bar->setvertical(vertical);
    bar->setinteraction(0);
    bar->partofparent = 1;
    bar->setvisible(true);
    return bar;
}

// Takes the pointer by reference and nulls it before the control is freed, so calls into the view
// during the freeing see no scrollbar.
void freescrollbar(tvirtualscrollbar*& bar) {
    if (bar == nullptr) return;
    tvirtualcontrol* c = bar;
    bar = nullptr;
    tvirtualcontrol::freecontrol(c);
}

// The mouse lies inside a shown scrollbar.
bool overbar(const tvirtualcontrol* view, const tvirtualscrollbar* bar) {
    return bar != nullptr && bar->visible &&
           tvirtualform::pointinrect(view->form->mousepos.x, view->form->mousepos.y, bar->visiblerect);
}

// The rows from the first shown line down: line i of `rows` at X, the selected one in the
// selection colours; then the area right of the rows' width and below them is filled.
void paintrows(tvirtualbasetext* view, plat::canvas& canvas, const std::vector<std::string>& rows, int first,
               int visible, int rowwidth, int x, int striptop, int stripbottom) {
    // The canvas colours are saved because the loop overwrites them for the selected row; they are
    // put back before the remaining areas are filled.
    const plat::color normalfont = canvas.font.color, normalbrush = canvas.brush.color;
    const bool selecting = view->lineselection && view->isenabled();
    const plat::color selfont = selecting ? view->colors->fonthighlight : normalfont;
    const plat::color selbrush = selecting ? view->colors->highlight : normalbrush;
    const int h = std::max(tvirtualbasetext::lineheight(), 1);
    const int count = static_cast<int>(rows.size());
    int y = 0;
    // Runs over all visible rows, not just the existing ones: rows past the end are filled without
    // text, which erases what was shown there before.
    for (int i = first; i < first + visible; ++i, y += h) {
        const bool selected = i == view->selectedline && selecting;
        canvas.font.color = selected ? selfont : normalfont;
        canvas.brush.color = selected ? selbrush : normalbrush;
        canvas.brush.style = plat::brushstyle::solid;
        const plat::rect row{0, y, rowwidth, y + h};
        canvas.fillrect(row);
        if (i >= 0 && i < count) {
            // A clear brush lets the text draw over the row's fill without painting a background
            // of its own.
            canvas.brush.style = plat::brushstyle::clear;
            canvas.textrect(row, x, y, rows[static_cast<size_t>(i)]);
        }
    }
    canvas.font.color = normalfont;
    canvas.brush.color = normalbrush;
    canvas.brush.style = plat::brushstyle::solid;
    const int cw = view->clientwidth(), ch = view->clientheight();
    // Three fills cover what the rows leave: the strip to their right, the area below them, and
    // the corner below the strip. With 11 rows of 16, a client height of 200 and stripbottom at
    // 176, the strip ends at 176 and the other two run from 176 to 200. When stripbottom is the
    // client height, the strip reaches down there itself and the corner is skipped.
    canvas.fillrect({rowwidth, striptop, cw, std::max(stripbottom, y)});
    if (y < ch) canvas.fillrect({0, y, rowwidth, ch});
    if (y < ch && stripbottom < ch) canvas.fillrect({rowwidth, std::max(y, stripbottom), cw, ch});
}

// The codes 33 to 40 are contiguous: Page Up, Page Down, End, Home and the four arrows.
bool isnavigation(int key) {
    return key >= vkpageup && key <= vkdown;
}

// Sets a view's text, cut to its maximum length, through setlines when it differs, then the
// selected line; with notify a change repaints and runs the changed operation.
template <class F>
bool storeview(tvirtualbasetext* view, int line, const std::string& text, bool notify, F&& setlines) {
    bool changes = false;
    try {
        const std::string value = tolvex::copy(text, 1, view->effectivemaxlength());
        if (value != view->gettext()) {
            // Must come before the line check below, because setlines renews linecount. A
            // selection past the end of a shorter text is thus caught and becomes -1, meaning
            // none.
            setlines(value);
            changes = true;
        }
        if (line < -1 || line >= view->linecount) line = -1;
        if (line != view->selectedline) {
            view->selectedline = line;
            changes = true;
        }
        // Reports once, even when both the text and the selected line changed.
        if (changes && notify) {
            view->invalidate();
            view->changed();
        }
    } catch (...) {
        swallowed();
    }
    return changes;
}

// The scrollbars of a view and the marks of a press that began on one of them.
struct viewbars {
    tvirtualscrollbar* vertical;
    tvirtualscrollbar* horizontal; // none in the wrap view
    // References to the view's own fields: this struct is built anew for each event, but the marks
    // have to last from press to release.
    bool& onvertical;
    bool& onhorizontal;
};

// Input of a view: the navigation keys go to a scrollbar (Left and Right to the horizontal
// one when there is one); a press on a scrollbar sends the events there until its release;
// a release elsewhere edits the text, selects or deselects a line or opens the menu.
void viewinput(tvirtualbasetext* view, viewbars bars, int firstline) {
    tvirtualform* form = view->form;
    if (form->iskeyinput()) {
        if (form->source == sourcekey && isnavigation(form->currentkey)) {
            const bool sideways = form->currentkey == vkleft || form->currentkey == vkright;
            // Without a horizontal bar, Left and Right go to the vertical one.
            tvirtualscrollbar* bar = sideways && bars.horizontal != nullptr ? bars.horizontal : bars.vertical;
            if (bar != nullptr) bar->handleinput();
        }
        return;
    }
    if (!form->ismouseinput()) return;
    if (form->phase == phasepress) {
        // Set only at a press, so a drag that leaves the bar still reaches it, and a drag that
        // enters a bar from the text does not start scrolling.
        bars.onvertical = overbar(view, bars.vertical);
        bars.onhorizontal = !bars.onvertical && overbar(view, bars.horizontal);
    }
    tvirtualscrollbar* bar = bars.onvertical ? bars.vertical : bars.onhorizontal ? bars.horizontal : nullptr;
    // The bars take no hover of their own, so the view shows the cursor of the bar that holds the
    // press.
    view->cursorkind = bar != nullptr ? bar->cursorkind : 0;
    if (bar != nullptr) bar->handleinput();
    if (form->phase != phaserelease) return;
    if (bar == nullptr && form->currentkey == 0) {
        if (view->caneditinwindow())
            view->edit();
        else
            view->selectline(view->lineattoggle(firstline));
        // The view's click handler hears a left click on its text as on any control.
        if (!view->dying && view->isclicked()) callnotify(view, view->onclick);
    } else if (bar == nullptr && form->currentkey == 2) {
        view->showmenu();
    }
    // A release of any button ends the press, including one whose events went to a bar.
    bars.onvertical = bars.onhorizontal = false;
}

} // namespace

// tvirtualtext

tvirtualtext::tvirtualtext(tvirtualform* owner) : tvirtualbasetext(owner) {
    try {
        heightmode = 1;
        cursorkind = 0;
        vscroll = makescrollbar(this, true, "Scroll text vertically");
        hscroll = makescrollbar(this, false, "Scroll text horizontally");
        partofparent = 1;
        operations = 0x01FE;
        rows = 1;
        typing = false;
        horizontalstep = 1;
        textmargin = 2;
        settimer(0);
        // A placeholder that differs from the empty text. If both were equal, storeview would skip
        // setlines, and the lines, linecount and scrollbar ranges would not be set up.
        lines = {"#"};
        linecount = 1;
        store(-1, "", false);
        height = 200;
        // Connected after the first store, so setting up the ranges can't call onscroll during
        // construction.
        const tnotifyevent scroll{[](void* self, tobjectex* s) { static_cast<tvirtualtext*>(self)->scrolled(s); },
                                  this};
        if (vscroll != nullptr) vscroll->onchange = scroll;
        if (hscroll != nullptr) hscroll->onchange = scroll;
    } catch (...) {
        swallowed();
    }
}

tvirtualtext::~tvirtualtext() {
    try {
        teardown();
        freescrollbar(vscroll);
        freescrollbar(hscroll);
        lines.clear();
    } catch (...) {
        swallowed();
    }
}

int tvirtualtext::textsize() const {
    return static_cast<int>(lines.size());
}

std::string tvirtualtext::gettext() const {
    return joinlines(lines);
}

void tvirtualtext::settext(const std::string& text) {
    store(selectedline, text, true);
}

// The lambda has to set linecount before it returns, because storeview checks the selected line
// against it; updatescrollbars uses it as well.
bool tvirtualtext::store(int line, const std::string& text, bool notify) {
    return storeview(this, line, text, notify, [this](const std::string& value) {
        lines = splitlines(value);
        linecount = static_cast<int>(lines.size());
        updatescrollbars();
    });
}

// Returns the whole selected line in line selection; otherwise, or with no valid line, the base
// class decides.
std::string tvirtualtext::selectedtext() const {
    if (lineselection && selectedline >= 0 && selectedline < static_cast<int>(lines.size()))
        return lines[static_cast<size_t>(selectedline)];
    return tvirtualbasetext::selectedtext();
}

bool tvirtualtext::hasvscrollbar() const {
    return vscroll != nullptr && vscroll->visible;
}

void tvirtualtext::showvscrollbar(bool flag) {
    // Returning early when nothing changes saves a layout and a repaint.
    if (vscroll == nullptr || hasvscrollbar() == flag) return;
    vscroll->setvisible(flag);
    layout();
    invalidate();
}

bool tvirtualtext::hashscrollbar() const {
    return hscroll != nullptr && hscroll->visible;
}

void tvirtualtext::showhscrollbar(bool flag) {
    if (hscroll == nullptr || hashscrollbar() == flag) return;
    hscroll->setvisible(flag);
    layout();
    invalidate();
}

bool tvirtualtext::caneditinwindow() const {
    return (operations & opedit) && !readonly;
}

void tvirtualtext::scrolled(tobjectex*) {
    invalidate();
    callnotify(this, onscroll);
}

// Geometry.

int tvirtualtext::areawidth() const {
    return std::max(clientwidth() - vscrollbarwidth(), 0);
}

int tvirtualtext::areaheight() const {
    // Both are reduced by the vertical scrollbar's width.
    return std::max(clientheight() - vscrollbarwidth(), 0);
}

// Counts whole lines only: a height of 183 with lines of 16 gives 11. The result is at least 1,
// and the inner max prevents a division by zero.
int tvirtualtext::visiblelines() const {
    return std::max(areaheight() / std::max(lineheight(), 1), 1);
}

int tvirtualtext::firstline() const {
    return vscroll != nullptr ? vscroll->position : 0;
}

// Measures every line on each call, so its cost grows with the text. Without a font map the width
// is 0.
int tvirtualtext::widestline() const {
    const tfontmap* map = fontmap();
    if (map == nullptr) return 0;
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, map->textwidth(line));
    return widest;
}

// Horizontal positions count steps of half the widest character, not pixels. A widest line of 500
// with margins of 2 in an area of 300 exceeds it by 204; with steps of 7 this rounds up to 30, so
// the end of the line can be reached. The vertical range is the number of lines that don't fit:
// 100 lines with 11 visible give 89.
void tvirtualtext::updatescrollbars() {
    try {
        const tfontmap* map = fontmap();
        if (hscroll != nullptr && map != nullptr) {
            // Computed in 64 bits so that a very wide line can't overflow before the result is
            // limited to the int range.
            const int64_t excess =
                std::max<int64_t>(static_cast<int64_t>(widestline()) + 2 * textmargin - areawidth(), 0);
            horizontalstep = map->maxwidth / 2;
            // A step of 0 leaves the range as it was.
            if (horizontalstep > 0) {
                const int64_t steps = (excess + horizontalstep - 1) / horizontalstep;
                hscroll->setparams(0, hscroll->position, static_cast<int>(std::min<int64_t>(steps, INT32_MAX)), false);
            }
        }
        if (vscroll != nullptr)
            vscroll->setparams(0, vscroll->position, std::max(linecount - visiblelines(), 0), false);
    } catch (...) {
        swallowed();
    }
}

// layout uses hscroll without a null test, so it depends on this condition; vscroll is tested
// there.
bool tvirtualtext::canlayout() {
    return tvirtualbasetext::canlayout() && hscroll != nullptr;
}

void tvirtualtext::layout() {
    if (!canlayout()) return;
    try {
        const int cw = clientwidth(), ch = clientheight();
        const int v = vscrollbarwidth(), h = hscrollbarheight();
        if (vscroll != nullptr) {
            // The vertical bar stops short of the bottom by its own width and the horizontal one
            // ends where the vertical begins, which keeps them from overlapping in the corner.
            vscroll->setbounds(cw - v, 0, v, std::max(ch - v, 0));
            vscroll->setthumbscale(1);
            vscroll->setsmallstep(1);
            // One line less than a page, so a page step keeps one line in view: 11 visible lines
            // give 10.
            vscroll->setlargestep(std::max(visiblelines() - 1, 1));
            vscroll->measure();
        }
        const tfontmap* map = fontmap();
        hscroll->setbounds(0, ch - h, std::max(cw - h, 0), h);
        hscroll->setthumbscale(map != nullptr ? map->minwidth : 1);
        hscroll->setsmallstep(horizontalstep);
        hscroll->measure();
        // Comes after the bounds are set; the ranges depend on the visible area.
        updatescrollbars();
    } catch (...) {
        swallowed();
    }
}

// Painting and input.

void tvirtualtext::paint(plat::canvas& canvas) {
    try {
        // Turns the step position into pixels: position 3 with steps of 7 and a margin of 2 puts
        // the text at -19, its start cut off by the left edge.
        const int x = textmargin - (hscroll != nullptr ? hscroll->position : 0) * horizontalstep;
        const int rowsbottom = visiblelines() * std::max(lineheight(), 1);
        paintrows(this, canvas, lines, firstline(), visiblelines(), areawidth(), x, 0, rowsbottom);
    } catch (...) {
        swallowed();
    }
}

void tvirtualtext::handleinput() {
    if (form == nullptr || dying) return;
    try {
        viewinput(this, {vscroll, hscroll, pressonvertical, pressonhorizontal}, firstline());
    } catch (...) {
        swallowed();
    }
}

void tvirtualtext::mousewheel() {
    tvirtualcontrol::mousewheel();
    if (vscroll != nullptr) vscroll->mousewheel();
}

// Only the bar on which the press began repeats, according to the marks viewinput keeps.
void tvirtualtext::autorepeat() {
    if (pressonvertical && vscroll != nullptr) vscroll->autorepeat();
    if (pressonhorizontal && hscroll != nullptr) hscroll->autorepeat();
}

// tvirtualtextwrap

tvirtualtextwrap::tvirtualtextwrap(tvirtualform* owner) : tvirtualbasetext(owner) {
    try {
        heightmode = 1;
        cursorkind = 0;
        vscroll = makescrollbar(this, true, "Scroll text vertically");
        partofparent = 1;
        operations = 0x01FE;
        rows = 1;
        typing = false;
        textmargin = 2;
        rewrapneeded = false;
        settimer(0);
        // As in the unwrapped view, a text unlike the empty one makes the store below run the full
        // set-up.
        sourcelines = {"#"};
        store(-1, "", false);
        height = 200;
        if (vscroll != nullptr)
            vscroll->onchange = {[](void* self, tobjectex* s) { static_cast<tvirtualtextwrap*>(self)->scrolled(s); },
                                 this};
    } catch (...) {
        swallowed();
    }
}

tvirtualtextwrap::~tvirtualtextwrap() {
    try {
        teardown();
        freescrollbar(vscroll);
        wrappedlines.clear();
        sourcelines.clear();
    } catch (...) {
        swallowed();
    }
}

// Counts source lines, not the wrapped rows that linecount holds.
int tvirtualtextwrap::textsize() const {
    return static_cast<int>(sourcelines.size());
}

std::string tvirtualtextwrap::gettext() const {
    return joinlines(sourcelines);
}

void tvirtualtextwrap::settext(const std::string& text) {
    store(selectedline, text, true);
}

bool tvirtualtextwrap::store(int line, const std::string& text, bool notify) {
    return storeview(this, line, text, notify, [this](const std::string& value) {
        sourcelines = splitlines(value);
        // Forces update to wrap again although the width is unchanged. That also sets linecount to
        // the new row count before storeview checks the selected line.
        rewrapneeded = true;
        update();
    });
}

// Returns one wrapped row, which may be only part of a source line.
std::string tvirtualtextwrap::selectedtext() const {
    if (lineselection && selectedline >= 0 && selectedline < static_cast<int>(wrappedlines.size()))
        return wrappedlines[static_cast<size_t>(selectedline)];
    return tvirtualbasetext::selectedtext();
}

bool tvirtualtextwrap::hasvscrollbar() const {
    return vscroll != nullptr && vscroll->visible;
}

void tvirtualtextwrap::showvscrollbar(bool flag) {
    if (vscroll == nullptr || hasvscrollbar() == flag) return;
    vscroll->setvisible(flag);
    // The rows' width changed.
    rewrapneeded = true;
    layout();
    invalidate();
}

bool tvirtualtextwrap::caneditinwindow() const {
    return (operations & opedit) && !readonly;
}

void tvirtualtextwrap::scrolled(tobjectex*) {
    invalidate();
    callnotify(this, onscroll);
}

int tvirtualtextwrap::contentheight() {
    return wrappedheight();
}

// Depends on the last wrapping: 12 rows of 16 with a border of 1 give 194.
int tvirtualtextwrap::wrappedheight() const {
    return static_cast<int>(wrappedlines.size()) * lineheight() + 2 * border;
}

int tvirtualtextwrap::areawidth() const {
    return std::max(clientwidth() - vscrollbarwidth(), 0);
}

int tvirtualtextwrap::visiblelines() const {
    return std::max(clientheight() / std::max(lineheight(), 1), 1);
}

int tvirtualtextwrap::firstline() const {
    return vscroll != nullptr ? vscroll->position : 0;
}

// Returns how many characters from the 1-based start go into the next row, breaking after the last
// space that fits. With every character 10 wide, "one two three" at width 60 fits up to the w,
// falls back to the space at 4 and returns 4. A start past the end returns 0.
int tvirtualtextwrap::fitcount(const std::string& text, int width, int start) const {
    const tfontmap* map = fontmap();
    const int length = static_cast<int>(text.size());
    start = std::max(start, 1);
    if (start > length) return 0;
    int64_t sum = 0;
    int lastspace = 0;
    int i = start;
    for (; i <= length; ++i) {
        const char c = text[static_cast<size_t>(i - 1)];
        // The cast keeps characters above 127 from becoming negative table indexes. Without a font
        // map each character counts as 1 wide.
        const int w = map != nullptr ? map->widthtable[static_cast<uint8_t>(c)] : 1;
        if (sum + w > width) break;
        sum += w;
        if (c == ' ') lastspace = i;
    }
    if (i > length) return length - start + 1;
    if (lastspace > 0) return std::max(lastspace - start + 1, 1);
    // No space fitted, so the word is cut. At least one character is taken even when the width is
    // zero or negative, which keeps the loop in rewrap moving.
    return std::max(i - start, 1);
}

void tvirtualtextwrap::rewrap() {
    try {
        wrappedlines.clear();
        const int width = areawidth() - 2 * textmargin;
        // Each line is copied because its tabs become spaces for breaking and measuring; the
        // source keeps its tabs, so gettext still returns them.
        for (std::string line : sourcelines) {
            std::replace(line.begin(), line.end(), '\t', ' ');
            if (line.empty()) {
                // An empty source line keeps a row of its own, so blank lines stay visible.
                wrappedlines.emplace_back();
                continue;
            }
            const int length = static_cast<int>(line.size());
            int position = 1;
            while (position <= length) {
                const int n = std::max(fitcount(line, width, position), 1);
                std::string piece = line.substr(static_cast<size_t>(position - 1), static_cast<size_t>(n));
                if (!piece.empty() && piece.back() == ' ') piece.pop_back();
                // A space that did not fit becomes a piece by itself: "one two" at a width of
                // three characters gives "one", then a lone space, then "two". Trimming empties
                // the middle piece, and skipping it avoids a blank row.
                if (!piece.empty()) wrappedlines.push_back(std::move(piece));
                position += n;
            }
        }
        linecount = static_cast<int>(wrappedlines.size());
    } catch (...) {
        swallowed();
    }
}

// Wraps only when asked to or when the bounds are stale, but renews the scroll range every time,
// since the number of visible rows can change with the height alone.
void tvirtualtextwrap::update() {
    if (rewrapneeded || boundsstale) {
        rewrapneeded = false;
        rewrap();
    }
    if (vscroll != nullptr) vscroll->setparams(0, vscroll->position, std::max(linecount - visiblelines(), 0), false);
}

// layout uses vscroll without testing it, so no layout happens without the bar.
bool tvirtualtextwrap::canlayout() {
    return tvirtualbasetext::canlayout() && vscroll != nullptr;
}

void tvirtualtextwrap::layout() {
    if (!canlayout()) return;
    try {
        const int cw = clientwidth(), ch = clientheight(), v = vscrollbarwidth();
        vscroll->setbounds(cw - v, 0, v, ch);
        vscroll->setthumbscale(1);
        vscroll->setsmallstep(1);
        vscroll->setlargestep(std::max(visiblelines() - 1, 1));
        vscroll->measure();
        // Only a new width or stale bounds call for new wrapping; widthseen remembers the width
        // last handled.
        if (width != widthseen || boundsstale) {
            rewrapneeded = true;
            widthseen = width;
        }
        update();
    } catch (...) {
        swallowed();
    }
}

void tvirtualtextwrap::paint(plat::canvas& canvas) {
    try {
        // Passing the full client height makes the right-hand strip run to the bottom, so no
        // corner is left to fill.
        paintrows(this, canvas, wrappedlines, firstline(), visiblelines(), areawidth(), textmargin, 0, clientheight());
    } catch (...) {
        swallowed();
    }
}

void tvirtualtextwrap::handleinput() {
    if (form == nullptr || dying) return;
    try {
        // The scrollbar steps a line back and forward on Left and Right as well.
        bool nohorizontal = false;
        viewinput(this, {vscroll, nullptr, pressonscrollbar, nohorizontal}, firstline());
    } catch (...) {
        swallowed();
    }
}

void tvirtualtextwrap::mousewheel() {
    tvirtualcontrol::mousewheel();
    if (vscroll != nullptr) vscroll->mousewheel();
}

void tvirtualtextwrap::autorepeat() {
    // The mark is set only by a press that began on the bar, so holding the mouse on the text does
    // not scroll.
    if (pressonscrollbar && vscroll != nullptr) vscroll->autorepeat();
}

} // namespace tolvex
