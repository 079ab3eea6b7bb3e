/*
 * Edits a text held as one byte string, with the caret and the selection's other end, the anchor,
 * as offsets into it. rows_ is derived from the text and the width and must be rebuilt whenever
 * either changes, since painting, hit testing and caret moves all read it. Edits go through
 * replaceselection and then changedtext, which rebuilds the rows before anything that depends on
 * them. Key and mouse moves go through moveto, which scrolls the caret into view. Both scrollbars
 * mirror toprow_ and leftpixel_ and write them back through scrolled.
 */
#include "toolkit/text/memo.h"

#include <algorithm>
#include <string_view>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

// Compared with currentkey for key events alone: for character events the same field holds a
// character, and 37 to 40 would then be '%', '&', an apostrophe and '('.
constexpr int vkback = 8, vkenter = 13, vkpageup = 33, vkpagedown = 34, vkend = 35, vkhome = 36, vkleft = 37, vkup = 38,
              vkright = 39, vkdown = 40, vkdelete = 46;

tvirtualscrollbar* memobar(tmemo* memo, bool vertical, const tnotifyevent& onchange) {
    tvirtualscrollbar* bar =
        addpartscrollbar(memo, vertical, hinttext(vertical ? "Scroll text vertically" : "Scroll text horizontally"));
    if (bar != nullptr) bar->onchange = onchange;
    return bar;
}

} // namespace

tmemo::tmemo(tvirtualform* owner) : tvirtualcontrol(owner) {
    cursorkind = 2;
    border = 0;
    highlightbackground = 0;
    try {
        vscroll = memobar(this, true, notifyof<&tmemo::scrolled>(this));
        hscroll = memobar(this, false, notifyof<&tmemo::scrolled>(this));
        // Comes after the bars are made, because it hides the horizontal one. It also builds the
        // first row, and xof and offsetat rely on rows_ never being empty.
        setwordwrap(true);
    } catch (...) {
        swallowed();
    }
}

tmemo::~tmemo() {
    try {
        teardown();
        vscroll = hscroll = nullptr; // children, freed with the control
    } catch (...) {
        swallowed();
    }
}

// Replaces the whole text and puts the caret at its start. It does not call changed(), which is
// kept for edits made through replaceselection.
void tmemo::settext(const std::string& text) {
    text_ = text;
    caret_ = anchor_ = 0;
    toprow_ = leftpixel_ = 0;
    wantedx_ = -1;
    changedtext();
}

void tmemo::setwordwrap(bool wrap) {
    wrap_ = wrap;
    if (hscroll != nullptr) hscroll->setvisible(!wrap);
    // Wrapped text does not scroll sideways, so an old offset would leave it shifted with no bar
    // to move it back.
    leftpixel_ = 0;
    changedtext();
}

std::string tmemo::selectedtext() const {
    // The caret lies before the anchor when the selection was extended backwards, hence the min
    // and max here and in the other users of the selection.
    const size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    return text_.substr(a, b - a);
}

void tmemo::selectall() {
    anchor_ = 0;
    caret_ = text_.size();
    keepcaretvisible();
    invalidate();
}

// At least 1, because visiblerows and the mouse code divide by it.
int tmemo::rowheight() const {
    return std::max<int>(uifontmap != nullptr ? uifontmap->rowheight() : 14, 1);
}

int tmemo::charwidth(char c) const {
    // One byte counts as one character. The cast keeps bytes from 128 up from becoming negative
    // indexes where char is signed.
    return uifontmap != nullptr ? uifontmap->widths[static_cast<unsigned char>(c)] : 7;
}

// The width of text_[from, to).
int tmemo::spanwidth(size_t from, size_t to) const {
    int sum = 0;
    for (size_t i = from; i < to && i < text_.size(); ++i)
        sum += charwidth(text_[i]);
    return sum;
}

// The vertical bar's strip is always left out, so wrapping does not depend on whether the bar is
// needed. A client width of 200 with a 16 pixel bar leaves 180.
int tmemo::textareawidth() const {
    return std::max(clientwidth() - controlscrollbarsize - 4, 1);
}

// Counts whole rows, so 100 pixels at 14 per row give 7. Without wrapping the horizontal bar takes
// its strip from the height.
int tmemo::visiblerows() const {
    const int h = clientheight() - (wrap_ ? 0 : controlscrollbarsize);
    return std::max(h / rowheight(), 1);
}

// Rows: the lines between CR LF (or a lone LF), each broken at its last blank that fits the
// width when wrapped (a word wider than the width is broken where it fills it).
void tmemo::buildrows() {
    rows_.clear();
    const int width = textareawidth();
    size_t start = 0;
    for (;;) {
        size_t end = text_.find('\n', start);
        // A text ending in a line break gets a last empty row: "a" plus LF gives the rows {0, 1}
        // and {2, 0}, so the caret has a place after the break.
        const size_t next = end == std::string::npos ? std::string::npos : end + 1;
        if (end == std::string::npos) end = text_.size();
        if (end > start && text_[end - 1] == '\r') --end;
        size_t s = start;
        if (!wrap_ || end == start) {
            rows_.push_back({start, end - start});
        } else {
            while (s < end) {
                size_t fit = s;
                // Stops at the first character that no longer fits, or at the end of the line.
                for (int used = 0; fit < end && used + charwidth(text_[fit]) <= width; ++fit)
                    used += charwidth(text_[fit]);
                if (fit >= end) {
                    rows_.push_back({s, end - s});
                    break;
                }
                // The search includes the character at fit, so a blank that just misses the width
                // stays on this row. With room for five characters, "hello world" has fit 5 and
                // cut 6, giving the rows {0, 6} and {6, 5}.
                size_t cut = text_.rfind(' ', fit);
                if (cut == std::string::npos || cut < s)
                    cut = fit;
                else
                    ++cut;
                // Happens when even one character is wider than the area; without the step forward
                // the loop would never end.
                if (cut == s) cut = s + 1;
                rows_.push_back({s, cut - s});
                s = cut;
            }
        }
        if (next == std::string::npos) break;
        start = next;
    }
    if (rows_.empty()) rows_.push_back({0, 0});
}

size_t tmemo::rowstart(int index) const {
    return index >= 0 && index < rowcount() ? rows_[static_cast<size_t>(index)].start : text_.size();
}

// The last row starting at or before the offset: the boundary of a wrapped row belongs to the
// row it continues on.
int tmemo::rowof(size_t offset) const {
    // With rows starting at 0 and 6, offset 5 gives row 0 and offset 6 gives row 1. The binary
    // search needs the ascending starts that buildrows produces.
    const auto after =
        std::upper_bound(rows_.begin(), rows_.end(), offset, [](size_t o, const row& r) { return o < r.start; });
    return std::max(static_cast<int>(after - rows_.begin()) - 1, 0);
}

// Measured from the start of the row, without the left margin or the sideways scroll; paint adds
// both.
int tmemo::xof(size_t offset) const {
    return spanwidth(rows_[static_cast<size_t>(rowof(offset))].start, offset);
}

size_t tmemo::offsetat(int rowindex, int x) const {
    // Rows outside the text become the first or the last one, so a click below the text or Up on
    // the first row needs no test at the caller.
    rowindex = std::clamp(rowindex, 0, static_cast<int>(rows_.size()) - 1);
    const row& r = rows_[static_cast<size_t>(rowindex)];
    // The boundary nearest to x: past a character once x reaches its middle.
    size_t best = r.start;
    // With characters 7 wide, x = 2 stays before the first one and x = 3 goes past it.
    for (int left = 0; best < r.start + r.length; ++best) {
        const int w = charwidth(text_[best]);
        if (x < left + w / 2) break;
        left += w;
    }
    // The end of a wrapped row that continues lies before its first character on the next row.
    const bool continues = rowindex + 1 < static_cast<int>(rows_.size()) &&
                           rows_[static_cast<size_t>(rowindex) + 1].start == r.start + r.length;
    // In the rows {0, 6} and {6, 5}, a click far to the right on the first gives 5, since rowof(6)
    // is already the second row and the caret would jump down.
    if (continues && best == r.start + r.length && r.length > 0) --best;
    return best;
}

// Leaves wantedx_ alone, so a caller that moves sideways has to reset it.
void tmemo::moveto(size_t offset, bool extend) {
    caret_ = std::min(offset, text_.size());
    // Never inside a CR LF pair.
    if (caret_ > 0 && caret_ < text_.size() && text_[caret_ - 1] == '\r' && text_[caret_] == '\n') --caret_;
    if (!extend) anchor_ = caret_;
    keepcaretvisible();
    invalidate();
}

// Typing, pasting and deleting all end here. With caret and anchor equal it inserts, and with an
// empty string it deletes. changed() comes last, so a handler sees the rows and the caret already
// up to date.
void tmemo::replaceselection(const std::string& with) {
    const size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    text_.replace(a, b - a, with);
    caret_ = anchor_ = a + with.size();
    wantedx_ = -1;
    changedtext();
    changed();
}

void tmemo::changedtext() {
    buildrows();
    keepcaretvisible();
    updatescrollbars();
    invalidate();
}

void tmemo::keepcaretvisible() {
    if (rows_.empty()) return;
    // Scrolls no further than needed: with 5 rows visible from row 0, a caret on row 7 makes row 3
    // the top one. The clamp then pulls the view back when the text has become shorter.
    const int r = rowof(caret_), n = visiblerows();
    if (r < toprow_) toprow_ = r;
    if (r >= toprow_ + n) toprow_ = r - n + 1;
    toprow_ = std::clamp(toprow_, 0, std::max(static_cast<int>(rows_.size()) - n, 0));
    if (!wrap_) {
        // Sideways the view jumps by an extra quarter width, so it does not move with each
        // character. At width 180 and offset 0, a caret at 200 gives 200 - 180 + 45 = 65.
        const int x = xof(caret_), w = textareawidth();
        if (x < leftpixel_) leftpixel_ = std::max(x - w / 4, 0);
        if (x > leftpixel_ + w) leftpixel_ = x - w + w / 4;
    }
    updatescrollbars();
}

void tmemo::updatescrollbars() {
    if (vscroll != nullptr) {
        const int top = std::max(static_cast<int>(rows_.size()) - visiblerows(), 0);
        vscroll->setparams(0, std::min(toprow_, top), top, false);
        // One row less than a page, so a row stays in view as a landmark.
        vscroll->setlargestep(std::max(visiblerows() - 1, 1));
    }
    if (hscroll != nullptr && !wrap_) {
        int widest = 0;
        for (const row& r : rows_)
            widest = std::max(widest, spanwidth(r.start, r.start + r.length));
        // Leaves 8 pixels beyond the widest row: 300 wide in an area of 180 gives a range of 128.
        // The position is capped for the bar alone, since keepcaretvisible may put leftpixel_ past
        // that range.
        const int most = std::max(widest + 8 - textareawidth(), 0);
        hscroll->setparams(0, std::min(leftpixel_, most), most, false);
        hscroll->setlargestep(std::max(textareawidth() / 2, 1));
    }
}

// The caret stays where it is and may leave the view; the next moveto or edit brings it back.
void tmemo::scrolled(tobjectex* sender) {
    if (sender == vscroll && vscroll != nullptr) toprow_ = vscroll->position;
    if (sender == hscroll && hscroll != nullptr) leftpixel_ = hscroll->position;
    invalidate();
}

void tmemo::layout() {
    if (!canlayout()) return;
    try {
        const int w = clientwidth(), h = clientheight();
        const int bar = controlscrollbarsize;
        if (vscroll != nullptr) {
            vscroll->setboundsex(w - bar, 0, bar, std::max(h - (wrap_ ? 0 : bar), 0), false);
            vscroll->measure();
        }
        if (hscroll != nullptr) {
            hscroll->setboundsex(0, h - bar, std::max(w - bar, 0), bar, false);
            hscroll->measure();
        }
        // A new width changes where the rows break, so they are rebuilt before the caret's row is
        // looked up.
        buildrows();
        keepcaretvisible();
    } catch (...) {
        swallowed();
    }
}

void tmemo::paint(plat::canvas& canvas) {
    try {
        const plat::rect client = clientrect();
        if (uifontmap != nullptr) {
            canvas.font.name = uifontmap->font.name;
            canvas.font.size = uifontmap->font.size;
            canvas.font.style = 0;
        }
        canvas.brush.style = plat::brushstyle::solid;
        canvas.brush.color = colors->background;
        canvas.fillrect(client);
        const size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
        const int h = rowheight(), n = visiblerows(), caretrow = rowof(caret_);
        // The 2 pixel left margin less the sideways scroll; handleinput undoes the same sum for
        // the mouse.
        const int x0 = 2 - leftpixel_;
        for (int i = 0; i < n && toprow_ + i < static_cast<int>(rows_.size()); ++i) {
            const row& r = rows_[static_cast<size_t>(toprow_ + i)];
            const int y = i * h;
            const std::string_view line = std::string_view(text_).substr(r.start, r.length);
            canvas.brush.style = plat::brushstyle::clear;
            canvas.font.color = colors->font;
            canvas.textout(x0, y, line);
            // The selected part of the row again, in the selection colours.
            const size_t sa = std::clamp(a, r.start, r.start + r.length),
                         sb = std::clamp(b, r.start, r.start + r.length);
            if (sb > sa) {
                const plat::rect band{x0 + spanwidth(r.start, sa), y, x0 + spanwidth(r.start, sb), y + h};
                canvas.brush.style = plat::brushstyle::solid;
                canvas.brush.color = colors->highlight;
                canvas.fillrect(band);
                canvas.brush.style = plat::brushstyle::clear;
                canvas.font.color = colors->fonthighlight;
                // The whole line is drawn from the same x0 as before, so the highlighted
                // characters fall exactly over the plain ones.
                canvas.textrect(band, x0, y, line);
            }
            canvas.brush.style = plat::brushstyle::solid;
            if (hasfocus() && caretrow == toprow_ + i) {
                const int cx = x0 + xof(caret_);
                canvas.brush.color = colors->font;
                canvas.fillrect({cx, y, cx + 1, y + h});
            }
        }
    } catch (...) {
        swallowed();
    }
}

void tmemo::mousewheel() {
    tvirtualcontrol::mousewheel();
    if (form == nullptr || vscroll == nullptr) return;
    // Whole steps are used and the fraction stays for the next event: 1.5 scrolls up 3 rows and
    // leaves 0.5. toprow_ is then read back from the bar, which has the say on the final position.
    const int whole = static_cast<int>(form->wheelaccumulator);
    form->wheelaccumulator -= static_cast<float>(whole);
    if (whole != 0) vscroll->setposition(vscroll->position - 3 * whole);
    toprow_ = vscroll->position;
    invalidate();
}

void tmemo::handleinput() {
    if (form == nullptr || dying) return;
    try {
        const bool shift = form->shiftdown != 0;
        if (form->ismouseinput()) {
            const bool onbar = (vscroll != nullptr && vscroll->visible &&
                                tvirtualform::pointinrect(form->mousepos.x, form->mousepos.y, vscroll->visiblerect)) ||
                               (hscroll != nullptr && hscroll->visible &&
                                tvirtualform::pointinrect(form->mousepos.x, form->mousepos.y, hscroll->visiblerect));
            if (onbar) {
                tvirtualscrollbar* bar =
                    tvirtualform::pointinrect(form->mousepos.x, form->mousepos.y, vscroll->visiblerect) ? vscroll
                                                                                                        : hscroll;
                bar->handleinput();
            } else if (form->currentkey == 0 &&
                       (form->phase == phasepress || (form->phase == phasemove && form->buttondown))) {
                // Turns the form's mouse position into a position in the text. Dragging above the
                // area gives a negative y: at 14 per row, -20 means one row above toprow_, and
                // moveto scrolls there.
                const int x = form->mousepos.x - visiblerect.left - border - 2 + leftpixel_;
                const int y = form->mousepos.y - visiblerect.top - border;
                moveto(offsetat(toprow_ + y / rowheight(), x), shift || form->phase == phasemove);
                wantedx_ = -1;
            }
            tvirtualcontrol::handleinput();
            return;
        }
        if (form->phase != phasepress) return;
        if (form->source == sourcechar) {
            const uint8_t c = form->currentkey;
            // Control characters are left out here because Enter, Backspace and Delete arrive as
            // key events below, and Ctrl combinations are commands.
            if (c >= 32 && c != 127 && !form->ctrldown) replaceselection(std::string(1, static_cast<char>(c)));
            return;
        }
        if (form->source != sourcekey) return;
        const int key = form->currentkey;
        const int r = rowof(caret_);
        // Keeps the column across shorter rows: starting at x = 70, passing a row 21 pixels wide
        // and moving on returns to 70. A wantedx_ of -1 means that no vertical run is under way;
        // sideways moves and edits set it back.
        auto vertical = [&](int to) {
            if (wantedx_ < 0) wantedx_ = xof(caret_);
            const int keep = wantedx_;
            moveto(offsetat(to, wantedx_), shift);
            wantedx_ = keep;
        };
        switch (key) {
        case vkleft:
            // Without Shift a selection collapses to its near end and the caret moves no further.
            // A CR LF pair is crossed in one step, as it is in the cases below.
            if (caret_ != anchor_ && !shift)
                moveto(std::min(caret_, anchor_), false);
            else if (caret_ > 0)
                moveto(caret_ >= 2 && text_.compare(caret_ - 2, 2, "\r\n") == 0 ? caret_ - 2 : caret_ - 1, shift);
            wantedx_ = -1;
            break;
        case vkright:
            if (caret_ != anchor_ && !shift)
                moveto(std::max(caret_, anchor_), false);
            else if (caret_ < text_.size())
                moveto(text_.compare(caret_, 2, "\r\n") == 0 ? caret_ + 2 : caret_ + 1, shift);
            wantedx_ = -1;
            break;
        case vkup:
            vertical(r - 1);
            break;
        case vkdown:
            vertical(r + 1);
            break;
        case vkpageup:
            vertical(r - visiblerows());
            break;
        case vkpagedown:
            vertical(r + visiblerows());
            break;
        case vkhome:
            moveto(rows_[static_cast<size_t>(r)].start, shift);
            wantedx_ = -1;
            break;
        case vkend: {
            const row& rw = rows_[static_cast<size_t>(r)];
            size_t end = rw.start + rw.length;
            // At a wrap the end offset already belongs to the next row, so End stops one character
            // earlier. After a line break the next row starts further on and the caret can stand
            // at the true end.
            const bool continues =
                r + 1 < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(r) + 1].start == end;
            if (continues && end > rw.start) --end;
            moveto(end, shift);
            wantedx_ = -1;
            break;
        }
        case vkback:
            // With nothing selected, the character or CR LF pair before the caret is selected
            // first, so replaceselection removes it like any selection.
            if (caret_ == anchor_ && caret_ > 0)
                anchor_ = caret_ >= 2 && text_.compare(caret_ - 2, 2, "\r\n") == 0 ? caret_ - 2 : caret_ - 1;
            replaceselection("");
            break;
        case vkdelete:
            if (caret_ == anchor_ && caret_ < text_.size())
                anchor_ = text_.compare(caret_, 2, "\r\n") == 0 ? caret_ + 2 : caret_ + 1;
            replaceselection("");
            break;
        case vkenter:
            replaceselection("\r\n");
            break;
        default:
            break;
        }
    } catch (...) {
        swallowed();
    }
}

bool tmemo::shortcut(const std::string& key) {
    try {
        if (key == "CTRL+A") {
            selectall();
            return true;
        }
        if (key == "CTRL+C" || key == "CTRL+X") {
            // Without a selection the clipboard keeps its content, but the key still counts as
            // handled.
            if (caret_ != anchor_) plat::win::setclipboardtext(selectedtext());
            if (key == "CTRL+X") replaceselection("");
            return true;
        }
        if (key == "CTRL+V") {
            std::string pasted;
            // When no text can be read from the clipboard, the selection stays as it is.
            if (plat::win::getclipboardtext(pasted)) replaceselection(pasted);
            return true;
        }
    } catch (...) {
        swallowed();
    }
    return false;
}

} // namespace tolvex
