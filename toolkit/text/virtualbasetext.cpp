/*
 * Turns keys, ticks and settings notices into changes of a text that the descendant stores, and
 * paints that text as one line with a caret. Each edit reads the whole text with gettext, builds a
 * new one and hands it to the virtual settext, so the base keeps no copy. The caret state is
 * shared: resetcaret sets carettime, tick flips caretphase, and caretvisible combines both for
 * drawline. Descendants that change their text have textchanged to restart the caret, repaint and
 * run the changed operation.
 */
#include "toolkit/text/virtualbasetext.h"

#include <algorithm>
#include <limits>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/timers/tickclock.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

namespace {

// These codes hold only for key events. As characters the same numbers mean something else, 46
// being a full stop and 39 an apostrophe, so handleinput tests the source before it compares them.
constexpr int vkenter = 13, vkesc = 27, vkbackspace = 8, vkend = 35, vkhome = 36, vkleft = 37, vkup = 38, vkright = 39,
              vkdown = 40, vkdelete = 46;
// In the fixed-point units of tickms, so it compares directly with a difference of two tick
// values.
constexpr int64_t blink = 500 * msfixed;

} // namespace

tvirtualbasetext::tvirtualbasetext(tvirtualform* owner) : tvirtualcontrol(owner) {
    try {
        heightmode = 3;
        usagehelptext = tolvex::hinttext("Right click for menu or press ") + "\"CTRL+M\"";
        operations = 0x00F6;
        // With a count of -1 no line index is valid, so selectline settles on -1 and copy takes
        // the whole text.
        linecount = -1;
        selectedline = -1;
        typing = true;
        textmargin = 2;
        cursorkind = 2;
        lineselection = true;
        highlightbackground = 0;
        underlinehot = 0;
        pressedtextcolor = 0;
        contextmenu = 1;
        carettime = tickms();
        settimer(250);
    } catch (...) {
        swallowed();
    }
}

tvirtualbasetext::~tvirtualbasetext() {
    try {
        teardown();
        if (contextmenu_ != nullptr) {
            // The field is emptied before the menu is freed, so code that runs during the freeing
            // no longer finds it.
            tvirtualform* menu = contextmenu_;
            contextmenu_ = nullptr;
            tvirtualform::freeform(menu);
        }
    } catch (...) {
        swallowed();
    }
}

// Length and text.

int tvirtualbasetext::textsize() const {
    // Counts bytes and caps the count, so a huge text cannot turn into a negative int.
    return static_cast<int>(std::min<size_t>(gettext().size(), std::numeric_limits<int>::max()));
}

void tvirtualbasetext::setmaxlength(int n) {
    n = std::max(n, 0);
    if (n == maximumlength) return;
    maximumlength = n;
    // The new limit is already stored when it is applied: going from 12 to 5 keeps the first 5
    // bytes. A limit of 0 cuts nothing, since the effective maximum is then the largest value
    // textsize can return.
    if (effectivemaxlength() < textsize()) settext(tolvex::copy(gettext(), 1, effectivemaxlength()));
}

int tvirtualbasetext::maxlength() const {
    return std::max(maximumlength, 0);
}

int tvirtualbasetext::effectivemaxlength() const {
    const int n = maxlength();
    return n == 0 ? std::numeric_limits<int32_t>::max() : n;
}

std::string tvirtualbasetext::filtertext(const std::string& text) {
    std::string result = text;
    try {
        // The filter edits a copy. If it throws, the untouched input is returned, so a half-made
        // change is dropped.
        if (ontextfilter) ontextfilter(this, result);
    } catch (...) {
        swallowed();
        return text;
    }
    return result;
}

std::string tvirtualbasetext::contenttext() const {
    std::string text = gettext();
    // Masking comes first, so the real characters of a masked text do not leave through this
    // method; only its length shows.
    if (const char mask = maskchar(); mask != 0) text.assign(text.size(), mask);
    // The result ends in a line break in every case: "abc" gains CR LF, "abc" with a line feed
    // stays as it is, and an empty text becomes one blank line.
    if (text.empty() || (text.back() != '\n' && text.back() != '\r')) text += "\r\n";
    return text;
}

bool tvirtualbasetext::canshowmenu() const {
    return contextmenu_ == nullptr && contextmenu;
}

// Lines of the multi-line views.

void tvirtualbasetext::selectline(int line) {
    if (line < -1 || line >= linecount) line = -1;
    if (line == selectedline) return;
    selectedline = line;
    invalidate();
    changed();
}

std::string tvirtualbasetext::selectedtext() const {
    return lineselection ? std::string() : gettext();
}

int tvirtualbasetext::lineheight() {
    return standardtextheight();
}

int tvirtualbasetext::lineat(int firstline, bool clamp) const {
    const int line = firstline + std::max(mousey(), 0) / std::max(lineheight(), 1);
    if (line >= 0 && line < linecount) return line;
    // The empty case must leave before std::clamp, whose upper bound would otherwise lie below its
    // lower one.
    if (!clamp || linecount <= 0) return -1;
    return std::clamp(line, 0, linecount - 1);
}

int tvirtualbasetext::lineattoggle(int firstline) const {
    const int line = lineat(firstline, false);
    return selectedline >= 0 && line == selectedline ? -1 : line;
}

int tvirtualbasetext::vscrollbarwidth() const {
    return hasvscrollbar() ? controlscrollbarsize : 0;
}

int tvirtualbasetext::hscrollbarheight() const {
    return hashscrollbar() ? controlscrollbarsize : 0;
}

const tfontmap* tvirtualbasetext::fontmap() const {
    return colors != nullptr ? colors->fontmap : nullptr;
}

// Typing.

void tvirtualbasetext::typechar(char c) {
    if (!typing) return;
    // The character is appended first and the limit applied after, so at a full length the new
    // character is the one cut off.
    settext(tolvex::copy(gettext() + c, 1, effectivemaxlength()));
}

void tvirtualbasetext::backspace() {
    if (!typing) return;
    settext(tolvex::copy(gettext(), 1, textsize() - 1));
}

void tvirtualbasetext::deletekey() {
    // An empty text is left alone, so the key causes no needless settext.
    if (typing && textsize() > 0) clear();
}

void tvirtualbasetext::handleinput() {
    if (form == nullptr || dying) return;
    try {
        const bool mouse = form->ismouseinput();
        // Editing happens while the control is pressed; Enter and Esc below wait for the release,
        // so holding them down does not repeat their handlers.
        if (!mouse && ispressed() && !readonly) {
            const int key = form->currentkey;
            if (form->source == sourcechar) {
                typechar(static_cast<char>(key));
            } else if (form->source == sourcekey) {
                switch (key) {
                case vkbackspace:
                    backspace();
                    break;
                case vkend:
                    keyend();
                    break;
                case vkhome:
                    keyhome();
                    break;
                case vkleft:
                    keyleft();
                    break;
                case vkup:
                    keyup();
                    break;
                case vkright:
                    keyright();
                    break;
                case vkdown:
                    keydown();
                    break;
                case vkdelete:
                    deletekey();
                    break;
                default:
                    break;
                }
            }
        } else if (mouse) {
            // The mouse branch ignores readonly, so a read-only control still offers its menu.
            if (form->phase == phaserelease && form->currentkey == 2) showmenu();
        } else if (!readonly && form->source == sourcekey && form->phase == phaserelease) {
            if (form->currentkey == vkenter) callnotify(this, onenter);
            if (form->currentkey == vkesc) callnotify(this, onesc);
        }
    } catch (...) {
        swallowed();
    }
    // A handler above may have started the control's destruction, so the flag is read again. An
    // exception above does not keep the base from handling the input.
    if (!dying) tvirtualcontrol::handleinput();
}

// Caret.

void tvirtualbasetext::resetcaret() {
    carettime = tickms();
}

void tvirtualbasetext::textchanged() {
    // The caret time is renewed before the repaint is requested, which keeps the caret showing
    // while someone types.
    resetcaret();
    invalidate();
    changed();
}

bool tvirtualbasetext::caretvisible() const {
    // The second test shows the caret for 500 ms after a reset even in the off phase. Reset at 0
    // in that phase, it stays on until about 1000: the flip near 500 turns the phase on and the
    // next one hides it.
    return hasfocus() && (caretphase || tickms() - carettime < blink);
}

void tvirtualbasetext::tick() {
    if (form == nullptr || form->dying || dying) return;
    try {
        if (hasfocus() && tickms() - carettime >= blink) {
            caretphase = !caretphase;
            // Painted while the caret time is still the old one, so the caret shows only in
            // the on phase.
            paintimmediately();
            carettime = tickms();
        }
    } catch (...) {
        swallowed();
    }
}

// Painting.

void tvirtualbasetext::drawline(plat::canvas& canvas, const std::string& shown) {
    const tfontmap* map = fontmap();
    const int w = map != nullptr ? map->textwidth(shown) : canvas.textwidth(shown);
    const int cw = clientwidth(), ch = clientheight();
    const int64_t needed = static_cast<int64_t>(w) + textmargin + 5;
    // A text too wide is shifted left so that its end shows. With a client width of 100, a text of
    // 120 and a margin of 2, needed is 127 and the offset -27, which puts the caret at 120 + 2 -
    // 27 = 95, five pixels from the edge.
    const int offset = cw < needed ? static_cast<int>(cw - needed) : 0;
    // A fixed sample is measured instead of the shown text, so the line does not move up or down
    // as its letters change.
    const int maxheight = map != nullptr ? map->maxheight : canvas.textheight("Wg");
    const int y = (ch - maxheight) / 2;
    canvas.textrect({textmargin, 0, cw - textmargin, ch}, offset + textmargin, y, shown);
    if (!caretvisible()) return;
    const int x = w + textmargin + offset;
    if (thickcaret) {
        const plat::brush saved = canvas.brush;
        canvas.brush.color = canvas.font.color;
        canvas.brush.style = plat::brushstyle::solid;
        // The same gap is left above and below: with a height of 30 and a font height of 20, the
        // caret runs from 5 to 25.
        canvas.fillrect({x, y, x + 2, ch - y});
        canvas.brush = saved;
    } else {
        const plat::pen saved = canvas.pen;
        canvas.pen.color = canvas.font.color;
        canvas.pen.width = 1;
        canvas.moveto(x, y);
        canvas.lineto(x, ch - y);
        canvas.pen = saved;
    }
}

void tvirtualbasetext::paint(plat::canvas& canvas) {
    try {
        canvas.fillrect(clientrect());
        if (progress > 0) drawprogress(canvas);
        // The clear brush lets the progress drawing show behind the letters; it is set back to
        // solid after the line is drawn.
        canvas.brush.style = plat::brushstyle::clear;
        std::string shown = gettext();
        if (const char mask = maskchar(); mask != 0) shown.assign(shown.size(), mask);
        if (tickinterval() > 0) drawline(canvas, shown);
        canvas.brush.style = plat::brushstyle::solid;
    } catch (...) {
        swallowed();
    }
}

// Settings.

void tvirtualbasetext::settingsnotify(int phase) {
    try {
        // Phase 1 writes the text to the slot and phase 2 reads it back, both only when a slot is
        // bound, which a negative sysptr rules out. The filter is not told the direction, so it
        // must cope with its own output.
        if ((phase == 1 || phase == 2) && sysptr >= 0) {
            tvirtualstorage* storage = getstorage();
            if (storage == nullptr) return;
            if (phase == 1) {
                storage->settext(sysptr, filtertext(gettext()));
            } else {
                const std::string text = filtertext(storage->gettext(sysptr));
                // An equal text is not stored again, so a notice about an unchanged setting does
                // not disturb the control.
                if (text != gettext()) settext(text);
            }
        } else if (phase == 3) {
            const tfontmap* map = fontmap();
            const int fontheight = map != nullptr ? map->maxheight : 0;
            // Layout is repeated only when the font height or scrollbar size differs from the last
            // one seen. Both remembered values start at 0, so the first notice with real sizes
            // lays the control out.
            if (fontheight != fontheightseen || controlscrollbarsize != scrollbarwidthseen) {
                fontheightseen = fontheight;
                scrollbarwidthseen = controlscrollbarsize;
                boundsstale = 1;
                layout();
            }
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
