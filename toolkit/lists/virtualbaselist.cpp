/*
 * Runs a list whose lines come from handlers, and adds cursor, selection, scrolling, input,
 * painting and printing. Changes of cursor, anchor, count and row height go through setstate,
 * which clamps them, sets up the scrollbar and notifies; the top row is kept only as the
 * scrollbar's position. The selection is the span from anchor to cursor, and the bits of
 * rangestate, 1 for a mouse drag and 2 for Shift, hold the anchor still while the cursor moves.
 * setitemindex records the visible selection first, so that paint can skip the rows that look the
 * same.
 */
#include "toolkit/lists/virtualbaselist.h"

#include <algorithm>
#include <cmath>

#include "core/diag/swallowed.h"
#include "core/general/colors.h"
#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "imaging/pixels/virtualbitmap.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/popups/popmenu.h"
#include "toolkit/services/toolkitservices.h"

namespace tolvex {

namespace {

constexpr int keyenter = 13, keyesc = 27, keypageup = 33, keypagedown = 34, keyend = 35, keyhome = 36, keyleft = 37,
              keyup = 38, keyright = 39, keydown = 40, keydelete = 46;

// Letters compared without case over the prefix's length.
bool startswithnocase(const std::string& text, const std::string& prefix) {
    // A prefix longer than the text can't match, and the check keeps the loop inside the text. An
    // empty prefix matches every text.
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerascii(std::string(1, text[i])) != lowerascii(std::string(1, prefix[i]))) return false;
    return true;
}

} // namespace

tvirtualbaselist::tvirtualbaselist(tvirtualform* owner) : tvirtualcontrol(owner) {
    try {
        usagehelptext = tolvex::hinttext("Right click for menu or press ") + "\"CTRL+M\"";
        scrollbar = tvirtualcontrol::create<tvirtualscrollbar>(owner);
        if (scrollbar != nullptr) {
            scrollbar->parent = this;
            children->add(scrollbar, true);
            scrollbar->placement = placenone;
            scrollbar->attach();
            scrollbar->usagehelptext = tolvex::hinttext("Scroll list vertically") + "\r\n" + scrollbar->usagehelptext;
            scrollbar->setvertical(true);
            scrollbar->setbounds(0, 0, controlscrollbarsize, 32);
            scrollbar->setinteraction(0);
            scrollbar->partofparent = 1;
            // A lambda without captures, with the list passed as the self pointer. It is attached
            // after the bar has been set up, so those steps don't reach scrolled.
            scrollbar->onchange = {
                [](void* self, tobjectex* sender) { static_cast<tvirtualbaselist*>(self)->scrolled(sender); }, this};
        }
        setinteraction(interacthover | interactfocus);
        partofparent = 1;
        selectionhighlight = true;
        operations = 0x002E;
        // No real height is negative, so the first setstate can't take its unchanged path and does
        // the full setup.
        clientheightseen = -1;
        readonly = true;
        incrementalsearch = true;
        hidescrollbar = true;
        // Starts as an empty list without a cursor. hidescrollbar has to be set before this, since
        // setstate reads it to decide whether the bar shows.
        setstate(0, -1, false, 16, 0, 0);
        cursorkind = 1;
        highlightbackground = 0;
        underlinehot = 0;
        repaintonpress = 0;
        fillheight = 1;
        rowbuffering = true;
        refresh();
    } catch (...) {
        swallowed();
    }
}

tvirtualbaselist::~tvirtualbaselist() {
    try {
        teardown();
        if (scrollbar != nullptr) {
            tvirtualcontrol* bar = scrollbar;
            // The member is cleared before the control is freed, so code that runs during the
            // freeing finds null instead of a dying control. The menu below is handled the same
            // way.
            scrollbar = nullptr;
            tvirtualcontrol::freecontrol(bar);
        }
        rowicon_.reset();
        if (contextmenu_ != nullptr) {
            tvirtualform* menu = contextmenu_;
            contextmenu_ = nullptr;
            tvirtualform::freeform(menu);
        }
    } catch (...) {
        swallowed();
    }
}

// Lines.

std::string tvirtualbaselist::itemtext(int line) {
    std::string text;
    if (onitemtext) {
        onitemtext(this, line, text);
        return text;
    }
    // Without a handler each row shows sample text with its own number.
    return "Example\tItem - \t" + std::to_string(line);
}

uint16_t tvirtualbaselist::itemindent(int line) {
    uint16_t indent = 0;
    if (onitemindent) onitemindent(this, line, indent);
    return indent;
}

std::string tvirtualbaselist::gettext() {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += itemtext(i) + "\r\n";
    return text;
}

// The base list stores no lines, so the text is dropped and only the change is reported.
void tvirtualbaselist::settext(const std::string&) {
    changed();
}

void tvirtualbaselist::deleteitem(int line) {
    // The handler runs before the count drops, so the line number it gets is still a valid one.
    if (ondelete) ondelete(this, line);
    setcount(std::max(count - 1, 0));
}

std::string tvirtualbaselist::contenttext() const {
    std::string text = const_cast<tvirtualbaselist*>(this)->gettext();
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    // Never returns an empty text: a list without lines gives a single line break.
    return text.empty() ? "\r\n" : text;
}

// Compares whole lines without regard to case; the first match wins and -1 means none.
int tvirtualbaselist::indexof(const std::string& text) {
    const std::string wanted = lowerascii(text);
    for (int i = 0; i < count; ++i)
        if (lowerascii(itemtext(i)) == wanted) return i;
    return -1;
}

int tvirtualbaselist::findprefix(int start, const std::string& text, bool wrap) {
    start = std::max(start, 0);
    for (int i = start; i < count; ++i)
        if (startswithnocase(itemtext(i), text)) return i;
    if (wrap)
        for (int i = 0; i <= std::min(start - 1, count - 1); ++i)
            if (startswithnocase(itemtext(i), text)) return i;
    return -1;
}

void tvirtualbaselist::setmultiselect(bool on) {
    if (multiselect == on) return;
    multiselect = on;
    invalidate();
}

// Gives 0 when there is no cursor, so the result means something only while selcount is above 0.
int tvirtualbaselist::selstart() const {
    if (!multiselect) return std::max(cursor, 0);
    return std::max(std::min(cursor, anchor), 0);
}

int tvirtualbaselist::selcount() const {
    // An empty list or a missing cursor selects nothing, in either mode.
    if (count <= 0 || cursor < 0 || anchor < 0) return 0;
    if (!multiselect) return 1;
    // The distance works in both directions: anchor 5 and cursor 2 give 4 lines, the same as
    // anchor 2 and cursor 5.
    return std::abs(cursor - anchor) + 1;
}

bool tvirtualbaselist::isselected(int line) const {
    if (line < 0 || line >= count) return false;
    if (line == cursor) return true;
    if (!multiselect) return false;
    const int start = selstart();
    return start <= line && line < start + selcount();
}

std::string tvirtualbaselist::selectedtext() {
    std::string text;
    const int start = selstart(), n = selcount();
    for (int i = start; i < start + n && i < count; ++i)
        text += itemtext(i) + "\r\n";
    return text;
}

// State.

int tvirtualbaselist::toprow() const {
    return scrollbar != nullptr ? scrollbar->position : 0;
}

int tvirtualbaselist::visiblerows() const {
    // Counts whole rows only: 100 pixels with rows of 18 give 5. The lower limit of 1 avoids a
    // division by 0 before the row height is known.
    return clientheight() / std::max(effectiverowheight, 1);
}

// The last whole row in view, inclusive, or -1 for an empty list; paint relies on that to skip its
// loop.
int tvirtualbaselist::lastvisible() const {
    if (count <= 0) return -1;
    return std::clamp(firstvisible() + visiblerows() - 1, 0, count - 1);
}

int tvirtualbaselist::rowat(int y, bool clamp) const {
    if (count <= 0) return -1;
    const int line = firstvisible() + std::max(y, 0) / std::max(effectiverowheight, 1);
    if (line >= 0 && line < count) return line;
    // Below the last line, a click or drag wants the nearest line, while other callers can ask for
    // -1 instead.
    return clamp ? std::clamp(line, 0, count - 1) : -1;
}

// The one place that stores cursor, anchor, count and row height together. It clamps the wishes,
// returns false when nothing would change, and otherwise stores them, sets the scrollbar's range
// and shows or hides it. With notify it also repaints and calls the handlers; without it the
// caller sees to that, as setitemindex does. True means that something changed.
bool tvirtualbaselist::setstate(int newanchor, int newcursor, bool notify, int newrowheight, int newcount, int newtop) {
    bool result = false;
    try {
        newrowheight = std::max(newrowheight, 6);
        // Rows are never lower than the text needs: a wish of 16 with a text height of 17 gives
        // 19. The wish itself is kept in rowheight, so a smaller font later lets the rows shrink
        // again.
        const int effective = std::max(newrowheight, const_cast<tvirtualbaselist*>(this)->textheight() + 2);
        newcount = std::max(newcount, 0);
        const int last = std::max(newcount - 1, 0);
        newtop = std::clamp(newtop, 0, last);
        newanchor = std::clamp(newanchor, 0, last);
        newcursor = std::clamp(newcursor, -1, last);
        // The clamp above would still allow cursor 0 in an empty list, because last is 0 there
        // too.
        if (newcount == 0) newcursor = -1;
        const int ch = clientheight();
        // The scrollbar keeps the top row within its maximum.
        const int topseen = std::min(newtop, std::max(newcount - ch / std::max(effective, 1), 0));
        // Compares the top row as the scrollbar will hold it. With 20 lines, 5 of them visible, a
        // wish for 19 ends at 15; comparing with 19 would look like a change on every call.
        if (newanchor == anchor && newcursor == cursor && topseen == toprow() && newcount == count &&
            newrowheight == rowheight && effective == effectiverowheight && ch == clientheightseen && !boundsstale) {
            if (alwaysnotify) callnotify(this, onchange);
            return false;
        }
        // Makes scrolled ignore the bar's own change reports while its range is set below;
        // otherwise the list would repaint and notify a second time.
        updating = true;
        // Stored before visiblerows is called, which divides by it.
        effectiverowheight = effective;
        rowheight = newrowheight;
        clientheightseen = ch;
        anchor = newanchor;
        count = newcount;
        const bool cursormoved = cursor != newcursor;
        cursor = newcursor;
        const int visible = visiblerows();
        const int maximum = std::max(count - visible, 0);
        if (scrollbar != nullptr) {
            scrollbar->setparams(0, newtop, maximum, false);
            scrollbar->setsmallstep(1);
            // A page step is one row less than the view, so one row stays in sight as a point of
            // reference.
            scrollbar->setlargestep(std::max(visible - 1, 1));
            const bool show = maximum > 0 || !hidescrollbar;
            if ((scrollbar->visible != 0) != show) {
                const uint8_t keep = scrollbar->repaintparentonvisibility;
                // Switched off for the moment so that showing or hiding the bar doesn't repaint
                // the list by itself; the old value is put back afterwards.
                scrollbar->repaintparentonvisibility = 0;
                scrollbar->setvisible(show);
                scrollbar->repaintparentonvisibility = keep;
            }
        }
        if (notify) {
            invalidate();
            if (scrollbar != nullptr) scrollbar->invalidate();
            callnotify(this, onchange);
            if (cursormoved) callnotify(this, onindexchange);
        }
        result = true;
    } catch (...) {
        swallowed();
    }
    // Reached after an exception as well; left set, it would make the list ignore the scrollbar
    // from then on.
    updating = false;
    return result;
}

bool tvirtualbaselist::changestate(int newcursor, int newtop, bool notify, int newrowheight, int newcount) {
    return setstate(rangestate != 0 ? anchor : newcursor, newcursor, notify, newrowheight, newcount, newtop);
}

// Goes through changestate like settoprow and setrowheight, so outside a range selection these
// also shrink a selection of several lines to the cursor's line.
void tvirtualbaselist::setcount(int value) {
    changestate(cursor, toprow(), true, rowheight, value);
}

void tvirtualbaselist::settoprow(int line) {
    changestate(cursor, line, true, rowheight, count);
}

void tvirtualbaselist::setrowheight(int pixels) {
    changestate(cursor, toprow(), true, pixels, count);
}

void tvirtualbaselist::refresh() {
    // Passes the current values to setstate itself, so the anchor stays. Its use is to pick up a
    // new client height or text height, without notifying.
    setstate(anchor, cursor, false, rowheight, count, toprow());
}

// Moves the cursor, scrolls just far enough to show it and repaints only what differs. The
// handlers are called once, after the final position is known.
void tvirtualbaselist::setitemindex(int line) {
    try {
        // Has to come before any change, as paint compares the rows with this earlier state.
        snapshot_ = takesnapshot();
        const int oldcursor = cursor, oldposition = toprow();
        bool change = changestate(line, toprow(), false, rowheight, count);
        int top = toprow();
        if (cursor < oldcursor) {
            // Moving up past the edge puts the cursor's line at the top of the view; moving down
            // puts it at the bottom. With 5 visible rows and top 0, a move from 4 to 7 gives top 7
            // - 5 + 1 = 3.
            if (cursor < firstvisible() || cursor > lastvisible()) top = cursor;
        } else if (cursor > oldcursor) {
            if (cursor < firstvisible() || cursor > lastvisible())
                top = std::max(cursor - std::max(visiblerows(), 1) + 1, 0);
        }
        if (top != toprow()) {
            // Uses setstate with the anchor just settled, so that scrolling can't alter the
            // selection.
            setstate(anchor, cursor, false, rowheight, count, top);
            change = true;
        }
        if (change) {
            repaintchanged();
            if (scrollbar != nullptr && scrollbar->position != oldposition) scrollbar->invalidate();
            callnotify(this, onchange);
            if (cursor != oldcursor) callnotify(this, onindexchange);
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualbaselist::setrowicon(const std::string& text) {
    rowicontext = text;
    if (text.empty()) {
        rowicon_.reset();
        return;
    }
    if (!rowicon_) rowicon_ = std::make_unique<tvirtualbitmap>();
    std::string error;
    // A text that can't be loaded leaves an empty picture, which paintrow treats as no icon. The
    // text itself is kept in rowicontext either way.
    rowicon_->loadtep(text, error);
}

void tvirtualbaselist::placescrollbar() {
    if (scrollbar == nullptr) return;
    const int w = controlscrollbarsize;
    scrollbar->setbounds(clientwidth() - w, 0, w, clientheight());
    scrollbar->measure();
}

int tvirtualbaselist::rowsperpage() {
    // Printing and the page markers divide by this, so it is never below 1.
    return std::max(printrowsperpage, 1);
}

void tvirtualbaselist::scrolled(tobjectex*) {
    // Set while setstate moves the bar itself; only movements from elsewhere, such as a drag of
    // the bar, get past this.
    if (updating) return;
    invalidate();
    callnotify(this, onchange);
}

// Input.

void tvirtualbaselist::handleinput() {
    if (form == nullptr || dying) return;
    try {
        const bool mouse = form->ismouseinput();
        const int barleft = scrollbar != nullptr && scrollbar->visible ? scrollbar->left : clientwidth();
        // A press that starts on the bar belongs to it until the release, even when the mouse
        // leaves the bar in between.
        if (mouse && form->phase == phasepress && mousex() >= barleft) pressonscrollbar = true;
        if (pressonscrollbar) {
            if (scrollbar != nullptr) scrollbar->handleinput();
            forgetclick();
        }
        const bool left = form->currentkey == 0;
        if (mouse && !pressonscrollbar) {
            if (form->phase == phasepress && left && mousex() < barleft) mouseselecting = true;
            if (mouseselecting && left && form->phase == phasepress) {
                // The drag bit is off for the press, so the anchor lands on the pressed row unless
                // Shift holds it, and on again for the moves. Pressing row 3 and dragging to row 6
                // leaves anchor 3 and cursor 6.
                rangestate &= static_cast<uint8_t>(~1);
                setitemindex(rowat(mousey(), true));
                rangestate |= 1;
            } else if (mouseselecting && left && form->phase == phasemove && form->buttondown) {
                setitemindex(rowat(mousey(), true));
            }
        }
        if (!mouse && !pressonscrollbar && form->keydown && form->phase == phasepress) {
            if (form->shiftdown) rangestate |= 2;
            int key = form->currentkey;
            // The filter works on a local copy; the Enter and Esc tests on release read the form's
            // key directly.
            if (onkeyfilter) onkeyfilter(this, key);
            const int step = std::max(visiblerows() - 1, 1);
            if (form->source == sourcekey) {
                switch (key) {
                case keyenter:
                    callnotify(this, onpick);
                    break;
                case keypageup:
                    setitemindex(std::max(cursor - step, 0));
                    break;
                case keypagedown:
                    // In an empty list count - 1 is -1, which setstate accepts as no cursor.
                    setitemindex(std::min(cursor + step, count - 1));
                    break;
                case keyend:
                    setitemindex(count - 1);
                    break;
                case keyhome:
                    setitemindex(0);
                    break;
                case keyleft:
                case keyup:
                    setitemindex(std::max(cursor - 1, 0));
                    break;
                case keyright:
                case keydown:
                    setitemindex(std::min(cursor + 1, count - 1));
                    break;
                case keydelete:
                    if (candelete()) deletelines();
                    break;
                default:
                    break;
                }
            } else if (form->source == sourcechar) {
                if (key == ' ')
                    callnotify(this, onpick);
                else if (key > ' ' && incrementalsearch) {
                    // Each character searches on its own as a one-letter prefix; earlier
                    // keystrokes aren't collected.
                    const int found = findnext(std::string(1, static_cast<char>(key)));
                    if (found >= 0) setitemindex(found);
                }
            }
        }
        if (mouse && form->phase == phaserelease) {
            const bool wasselecting = mouseselecting;
            mouseselecting = false;
            // Ends the drag but leaves the Shift bit, which shiftchanged controls.
            rangestate &= static_cast<uint8_t>(~1);
            if (wasselecting && left) callnotify(this, onpick);
            // contextmenu is tested here as well because showmenu runs an onmenu handler before
            // its own test.
            if (!pressonscrollbar && contextmenu && form->currentkey == 2) showmenu();
            pressonscrollbar = false;
        }
        if (!mouse && form->source == sourcekey && form->phase == phaserelease) {
            // onenter waits for the key's release, while onpick has already run on the press.
            if (form->currentkey == keyenter) callnotify(this, onenter);
            if (form->currentkey == keyesc) callnotify(this, onesc);
        }
    } catch (...) {
        swallowed();
    }
    tvirtualcontrol::handleinput();
}

// Shift has its own bit, so letting go of it during a mouse drag doesn't end the range.
void tvirtualbaselist::shiftchanged() {
    if (form != nullptr && form->shiftdown)
        rangestate |= 2;
    else
        rangestate &= static_cast<uint8_t>(~2);
}

void tvirtualbaselist::autorepeat() {
    tvirtualcontrol::autorepeat();
    if (form == nullptr) return;
    try {
        if (pressonscrollbar) {
            if (scrollbar != nullptr) scrollbar->autorepeat();
            return;
        }
        // Scrolls on only while the left button of a drag that began on the rows is still down.
        if (!mouseselecting || !form->buttondown || form->currentkey != 0) return;
        const int y = mousey(), h = std::max(effectiverowheight, 1), bottom = visiblerows() * h;
        if (y < 0) {
            const int a = -y / h;
            // The further out the mouse is, the faster the cursor moves: 40 pixels above with rows
            // of 18 is 2 rows away and gives 2 / 2 + 1 = 2 lines per call.
            setitemindex(std::max(cursor - a / 2 - 1, 0));
        } else if (y > bottom) {
            const int e = (y - bottom) / h;
            setitemindex(std::min(cursor + e / 2 + 1, count - 1));
        }
    } catch (...) {
        swallowed();
    }
}

void tvirtualbaselist::mousewheel() {
    tvirtualcontrol::mousewheel();
    // The scrollbar takes the notches with their multipliers: the view moves, not the cursor.
    if (scrollbar != nullptr) scrollbar->mousewheel();
}

// Painting.

std::string tvirtualbaselist::takesnapshot() const {
    std::string s;
    const uint32_t top = static_cast<uint32_t>(toprow());
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((top >> (8 * i)) & 0xFF);
    const int first = firstvisible(), rows = visiblerows();
    for (int i = 0; i < rows; ++i)
        s += isselected(first + i) ? '1' : '0';
    return s;
}

void tvirtualbaselist::repaintchanged() {
    // The scrollbar repaints on its own when its position moved. At once: the snapshot of
    // this moment says which rows to skip.
    partialrepaint = true;
    if (canpaint()) form->paintimmediately(this, false);
    partialrepaint = false;
}

void tvirtualbaselist::paintrow(plat::canvas& canvas, bool selected, const plat::rect& r, int line) {
    // Runs before anything is drawn, with the handlers that the drawing below will use.
    if (onprepaint) onprepaint(this, canvas, onrownumber, onrowicon, onrowtext, selected, r, line);
    trowiconhandler icon = onrowicon;
    if (!icon && rowicon_ && !rowicon_->isempty())
        icon = [this](tvirtualcontrol* c, int l, int& cell, tvirtualimage*& image) { rowiconof(c, l, cell, image); };
    if (onpaintrow) {
        onpaintrow(this, canvas, onrownumber, icon, onrowtext, selected, r, line);
        return;
    }
    // The drawing service is preferred when there is one; paintlistrow does the job otherwise.
    if (tdraws* draws = getdraws())
        draws->drawrow(this, &canvas, onrownumber, icon, onrowtext, selected ? rowselected : 0, r, line);
    else
        paintlistrow(nullptr, this, &canvas, line, r, selected ? rowselected : 0, onrowtext, icon, onrownumber);
}

void tvirtualbaselist::rowiconof(tvirtualcontrol*, int line, int& cell, tvirtualimage*& image) {
    // For a line outside the list, image and cell keep what the caller put in. The picture stays
    // owned by the list.
    if (line >= 0 && line < count && rowicon_) {
        image = rowicon_.get();
        cell = 0;
    }
}

void tvirtualbaselist::paint(plat::canvas& canvas) {
    try {
        // Rows are drawn through a small bitmap of their own to avoid flicker, which isn't needed
        // when the whole control already has a paint buffer.
        const bool onerow = rowbuffering && paintbuffer == nullptr;
        const int perpage = rowsperpage();
        const colorset* set = colors != nullptr ? colors : &standardcolors;
        const plat::color textcolor = isenabled() || !greydisabled ? set->font : canvas.font.color;
        // Read before the loop, because row painting may change the canvas; the loop sets the
        // colours again for each row.
        const plat::color background = canvas.brush.color;
        // Skipping needs an unchanged top row. After a scroll the same place shows another line,
        // so the old marks say nothing about it.
        const bool skipping =
            partialrepaint && paintbuffer == nullptr && snapshot_.size() >= 4 &&
            static_cast<int>(static_cast<uint8_t>(snapshot_[0]) | (static_cast<uint8_t>(snapshot_[1]) << 8) |
                             (static_cast<uint8_t>(snapshot_[2]) << 16) |
                             (static_cast<uint32_t>(static_cast<uint8_t>(snapshot_[3])) << 24)) == toprow();
        const int w = clientwidth(), h = effectiverowheight;
        const int first = firstvisible(), last = lastvisible();
        const bool markers = printmarkers && printable;
        int y = 0;
        for (int line = first; line <= last && line >= 0; ++line, y += h) {
            const bool selected = isselected(line);
            const size_t at = 4 + static_cast<size_t>(line - first);
            if (skipping && at < snapshot_.size() && (snapshot_[at] == '1') == selected) continue;
            canvas.font.color = textcolor;
            canvas.brush.color = background;
            canvas.brush.style = plat::brushstyle::solid;
            if (onerow) {
                // The buffer is kept between rows and paints, and made anew only when the row size
                // changes.
                if (rowbuffer_.width() != w || rowbuffer_.height() != h) rowbuffer_ = plat::bitmap(std::max(w, 1), h);
                plat::canvas row(rowbuffer_);
                row.font = canvas.font;
                row.brush = canvas.brush;
                row.pen = canvas.pen;
                paintrow(row, selected, {0, 0, w, h}, line);
                canvas.draw(0, y, rowbuffer_);
            } else {
                paintrow(canvas, selected, {0, y, w, y + h}, line);
            }
            if (markers && line % perpage == 0) {
                canvas.pen.color = textcolor;
                canvas.moveto(0, y);
                canvas.lineto(w, y);
                const std::string page = std::to_string(line / perpage + 1) + "/" + std::to_string(printcount());
                const int barw = scrollbar != nullptr ? scrollbar->width : 0;
                canvas.brush.style = plat::brushstyle::clear;
                canvas.font.color = textcolor;
                // Right-aligned, and moved left by the bar's width so that the bar doesn't cover
                // it.
                canvas.textout(w - canvas.textwidth(page) - barw - 2, y, page);
                canvas.brush.style = plat::brushstyle::solid;
            }
        }
        // Fills the space below the last row, which is the whole area for an empty list. A partial
        // repaint leaves it out, as a changed selection doesn't touch it.
        if (!skipping && y < clientheight()) {
            canvas.brush.color = background;
            canvas.brush.style = plat::brushstyle::solid;
            canvas.fillrect({0, y, w, clientheight()});
        }
    } catch (...) {
        swallowed();
    }
}

// Printing.

int tvirtualbaselist::printpagecount() {
    const int perpage = rowsperpage();
    // A part page counts as a full one: 101 lines at 25 per page give 4 + 1 = 5.
    return count / perpage + (count % perpage != 0 ? 1 : 0);
}

int tvirtualbaselist::printcurrentpage() {
    // Counts from 0, like the page number that printpage takes: top row 60 at 25 per page is page
    // 2.
    return std::max(toprow(), 0) / rowsperpage();
}

bool tvirtualbaselist::printpage(plat::bitmap& bitmap, int pagewidth, int page, int pageheight) {
    try {
        const int perpage = rowsperpage();
        // Computed in 64 bits, so a very large page number is refused below instead of
        // overflowing.
        const int64_t firstline = static_cast<int64_t>(page) * perpage;
        if (page < 0 || firstline >= count) return false;
        const int h = std::max(effectiverowheight * perpage, 1);
        // A page lower than one block of rows would divide by 0.
        const int blocks = std::max(pageheight / h, 1);
        // The bitmap is just one block of rows high, so the width is scaled down to match. A page
        // 4800 wide and 2000 high with a block of 450 holds 4 blocks and gives 1200; the width
        // never goes below 800.
        const int w = std::max(pagewidth / blocks, 800);
        if (!bitmap.setsize(w, h)) return false;
        const colorset* set = colors != nullptr ? colors : &standardcolors;
        plat::canvas canvas(bitmap);
        canvas.brush.color = set->background;
        canvas.brush.style = plat::brushstyle::solid;
        canvas.fillrect({0, 0, w, h});
        const int lastline = static_cast<int>(std::min<int64_t>(firstline + perpage, count)) - 1;
        for (int line = static_cast<int>(firstline); line <= lastline; ++line) {
            const int y = (line - static_cast<int>(firstline)) * effectiverowheight;
            canvas.font.color = set->font;
            canvas.brush.color = set->background;
            canvas.brush.style = plat::brushstyle::solid;
            // Passes false for selected, so the selection doesn't show on paper.
            paintrow(canvas, false, {0, y, w, y + effectiverowheight}, line);
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Settings, updates and layout.

void tvirtualbaselist::settingsnotify(int phase) {
    // Only a changed bar width calls for a new placement here.
    if (phase == 3 && scrollbar != nullptr && scrollbar->width != controlscrollbarsize) placescrollbar();
}

void tvirtualbaselist::beginupdate() {
    tvirtualcontrol::beginupdate();
    if (scrollbar != nullptr) scrollbar->beginupdate();
}

void tvirtualbaselist::endupdate() {
    // The bar's lock is released before the list's own and the bar is repainted last, when both
    // are free. Each beginupdate needs exactly one endupdate, since both locks are taken together.
    if (scrollbar != nullptr) scrollbar->unlockupdate(false);
    tvirtualcontrol::endupdate();
    if (scrollbar != nullptr) scrollbar->invalidate();
}

bool tvirtualbaselist::canlayout() {
    return tvirtualcontrol::canlayout() && scrollbar != nullptr;
}

void tvirtualbaselist::layout() {
    if (!canlayout()) return;
    // The bar is placed before the refresh, which then works out its range and visibility from the
    // new client height.
    placescrollbar();
    refresh();
}

} // namespace tolvex
