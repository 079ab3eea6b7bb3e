/*
 * Turns a position within a range into thumb geometry, and mouse, wheel and key input back into a
 * position. measure derives the arrow, track and thumb lengths from the client size and the range;
 * painting and hit testing read those results, so it must run after a change of either. Clicks and
 * keys are first reduced to a part number, which applypart turns into a target position. User
 * moves end in setposition and so in setparams, which limits the value and, on a change, measures,
 * repaints and calls onchange.
 */
#include "toolkit/controls/virtualscrollbar.h"

#include <cmath>

#include "core/diag/swallowed.h"
#include "core/general/colors.h"
#include "core/general/generalroutines.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "imaging/pixels/boxes.h"
#include "imaging/pixels/virtualbitmap.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

namespace tolvex {

namespace {

const char* const verticalstart = "T1900400))))0000~G07ynV#";
const char* const verticalend = "T1900400))))0000~(ZFu02#";
const char* const horizontalstart = "T1600700))))0000~GOSUSOG#";
const char* const horizontalend = "T1600700))))0000~26EUE62#";

// Halves go to the even neighbour.
int roundeven(long double v) {
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

tvirtualscrollbar* addpartscrollbar(tvirtualcontrol* owner, bool vertical, const std::string& hint) {
    auto* bar = tvirtualcontrol::create<tvirtualscrollbar>(owner->form);
    if (bar == nullptr) return nullptr;
    bar->parent = owner;
    owner->children->add(bar, true);
    bar->placement = placenone;
    bar->attach();
    bar->usagehelptext = hint + "\r\n" + bar->usagehelptext;
    bar->setvertical(vertical);
    bar->setinteraction(0);
    bar->partofparent = 1;
    bar->setvisible(true);
    return bar;
}

tvirtualscrollbar::tvirtualscrollbar(tvirtualform* owner) : tvirtualcontrol(owner) {
    try {
        startarrow = std::make_unique<tvirtualbitmap>();
        endarrow = std::make_unique<tvirtualbitmap>();
        setparams(0, 0, 100, false);
        thumblength = 10;
        // Set to true first so that setvertical(false) sees a change; otherwise it would return
        // early and load no arrow pictures.
        vertical = true;
        setvertical(false);
        setbounds(left, top, 100, 16);
        highlightbackground = 0;
        buffered = 1;
        cursorkind = 1;
        usagehelptext = tolvex::hinttext(
            "Scroll wheel to position. Hold down function key for greater movement: Ctrl=x1000, Alt=x100, Shift=x10");
    } catch (...) {
        swallowed();
    }
}

tvirtualscrollbar::~tvirtualscrollbar() {
    teardown();
}

void tvirtualscrollbar::setvertical(bool flag) {
    if (flag == vertical) return;
    vertical = flag;
    std::string error;
    startarrow->loadtep(vertical ? verticalstart : horizontalstart, error);
    endarrow->loadtep(vertical ? verticalend : horizontalend, error);
    measure();
    invalidate();
}

// Stores the three values together; the result tells whether anything changed. With notify false
// the bar neither repaints nor calls onchange. A position outside the range is moved to the nearer
// end, so 120 in 0..100 becomes 100.
bool tvirtualscrollbar::setparams(int min, int pos, int max, bool notify) {
    try {
        if (max < min) max = min;
        pos = std::clamp(pos, min, max);
        if (min == minimum && pos == position && max == maximum) return false;
        minimum = min;
        position = pos;
        maximum = max;
        range = maximum - minimum;
        measure();
        if (notify) {
            invalidate();
            // The fields and the geometry are already up to date here, so a handler that reads
            // them sees the new state.
            callnotify(this, onchange);
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tvirtualscrollbar::setposition(int pos) {
    if (pos != position) setparams(minimum, pos, maximum, true);
}

void tvirtualscrollbar::setmin(int min) {
    if (min != minimum) setparams(min, position, maximum, true);
}

void tvirtualscrollbar::setmax(int max) {
    if (max != maximum) setparams(minimum, position, max, true);
}

// Splits the axis into two arrows and a track. With a picture 10 pixels long, an axis of 200, a
// range of 100 and thumbscale 1, each arrow takes 20, the track 160 and the thumb 60, which leaves
// 100 pixels of travel and 1 unit per pixel.
void tvirtualscrollbar::measure() {
    const int picture = vertical ? std::max(startarrow->height(), endarrow->height())
                                 : std::max(startarrow->width(), endarrow->width());
    const int axis = axislength();
    arrowlength = std::min(picture + 10, axis / 2);
    int free = axis - 2 * arrowlength;
    // A thumb is at least 24 pixels long, so it could not move in a shorter space; the track is
    // then dropped and only the arrows remain.
    if (free < 25) free = 0;
    tracklength = std::max(free, 0);
    if (tracklength > 0 && range > 0) {
        thumblength = std::max(tracklength - range / thumbscale, 24);
        // The divisor is kept at 1 or more because a range smaller than thumbscale gives a thumb
        // as long as the track.
        unitsperpixel = static_cast<long double>(range) / std::max(tracklength - thumblength, 1);
    } else {
        thumblength = 0;
    }
}

void tvirtualscrollbar::thumbspan(int& start, int& end) const {
    start = end = 0;
    if (thumblength <= 0 || unitsperpixel == 0) return;
    // With a minimum of 0, 2.5 units per pixel and a thumb of 60, position 50 gives the span 20 to
    // 80.
    start = roundeven((position - minimum) / unitsperpixel);
    end = start + thumblength;
}

plat::rect tvirtualscrollbar::trackrect() const {
    if (tracklength == 0) return {};
    // One pixel wider than the bar on both sides, so the long edges of the frame fall outside the
    // visible area.
    if (vertical) return {-1, arrowlength, clientwidth() + 1, arrowlength + tracklength - 1};
    return {arrowlength, -1, arrowlength + tracklength - 1, clientheight() + 1};
}

plat::rect tvirtualscrollbar::thumbrect() const {
    if (thumblength <= 0 || unitsperpixel == 0) return {};
    int s = 0, e = 0;
    thumbspan(s, e);
    if (vertical) return {0, arrowlength + s, clientwidth(), arrowlength + e - 1};
    return {arrowlength + s, 0, arrowlength + e - 1, clientheight()};
}

int tvirtualscrollbar::mousepos() const {
    return (vertical ? mousey() : mousex()) - arrowlength;
}

int tvirtualscrollbar::presspos() const {
    return (vertical ? pressy() : pressx()) - arrowlength;
}

uint8_t tvirtualscrollbar::hittest() const {
    if (form == nullptr) return 0;
    if (form->iskeyinput()) {
        if (form->source != sourcekey || !ispressed()) return 0;
        switch (form->currentkey) {
        case 33: return 2;
        case 34: return 5;
        case 35: return 6;
        case 36: return 3;
        case 37:
        case 38: return 1;
        case 39:
        case 40: return 4;
        default: return 0;
        }
    }
    const int p = mousepos();
    // Counted from the start of the track: negative values lie on the start arrow. Without a
    // track, every value from 0 up belongs to the end arrow.
    if (p < 0) return 1;
    if (p >= tracklength) return 4;
    if (thumblength >= 1) {
        int s = 0, e = 0;
        thumbspan(s, e);
        if (p < s) return 2;
        if (p > e) return 5;
    }
    return 0;
}

void tvirtualscrollbar::applypart(uint8_t part) {
    switch (part) {
    case 1: setposition(position - linestep); break;
    case 2: setposition(position - pagestep); break;
    case 3: setposition(minimum); break;
    case 4: setposition(position + linestep); break;
    case 5: setposition(position + pagestep); break;
    case 6: setposition(maximum); break;
    default: break;
    }
}

void tvirtualscrollbar::step() {
    // Only for the mouse, where currentkey 0 is the left button; the keys that hittest knows have
    // other codes and go to applypart directly.
    if (!isenabled() || form == nullptr || form->currentkey != 0) return;
    applypart(activepart);
}

void tvirtualscrollbar::handleinput() {
    if (form == nullptr || dying) return;
    try {
        if (form->iskeyinput()) {
            if (!dragging && ispressed()) {
                activepart = hittest();
                applypart(activepart);
            }
        } else if (form->ismouseinput()) {
            const bool left = form->currentkey == 0;
            if (form->phase == phasepress && left) {
                int s = 0, e = 0;
                thumbspan(s, e);
                const int p = mousepos();
                dragging = s <= p && p < e;
                if (dragging) dragstartposition = position;
            }
            if (form->phase == phasepress && left && !dragging) {
                activepart = hittest();
                step();
            } else if (dragging && ispressed() && left && form->phase != phaserelease) {
                // Measured from the press point and the position held then, so rounding does not
                // add up over many moves. From 40 at 2.5 units per pixel, 3 pixels give 47.5 and
                // so 48, 5 pixels give 52.5 and so 52.
                const long double v = (mousepos() - presspos()) * unitsperpixel + dragstartposition;
                setposition(std::clamp(roundeven(v), minimum, maximum));
            } else if (form->phase == phaserelease) {
                dragging = false;
                activepart = 0;
                invalidate();
            }
        }
    } catch (...) {
        swallowed();
    }
    tvirtualcontrol::handleinput();
}

void tvirtualscrollbar::autorepeat() {
    tvirtualcontrol::autorepeat();
    // Repeats the part chosen on the press, without testing the pointer again; a drag does not
    // repeat.
    if (form != nullptr && form->ismouseinput() && form->buttondown && !dragging) step();
}

void tvirtualscrollbar::mousewheel() {
    tvirtualcontrol::mousewheel();
    if (form == nullptr) return;
    const int n = roundeven(form->wheelaccumulator);
    // The fraction stays for the next event: 2.4 moves two steps and leaves 0.4, and 0.4 alone
    // moves nothing yet.
    form->wheelaccumulator -= static_cast<float>(n);
    if (n == 0) return;
    const int multiplier = form->ctrldown ? 1000 : form->altdown ? 100 : form->shiftdown ? 10 : 1;
    // Computed in 64 bits, since the multiplier and linestep can take the product past an int
    // before the clamp. A positive count goes towards the minimum: 2 with Ctrl and a linestep of 1
    // goes back 2000.
    const int64_t to = static_cast<int64_t>(position) - static_cast<int64_t>(n) * multiplier * linestep;
    setposition(static_cast<int>(std::clamp<int64_t>(to, minimum, maximum)));
}

void tvirtualscrollbar::settingsnotify(int phase) {
    // A negative sysptr means that the bar has no slot. Phase 1 writes the position to the
    // storage; phase 2 reads it back, and setposition limits a stored value outside the range and
    // reports a change through onchange.
    if (sysptr < 0) return;
    tvirtualstorage* storage = getstorage();
    if (storage == nullptr) return;
    if (phase == 1) {
        storage->setint(sysptr, position);
    } else if (phase == 2) {
        const int32_t v = storage->getint(sysptr);
        if (v != position) setposition(v);
    }
}

bool tvirtualscrollbar::canlayout() {
    // measure reads both pictures, so layout has to wait until they exist.
    return tvirtualcontrol::canlayout() && startarrow && endarrow;
}

void tvirtualscrollbar::layout() {
    if (!canlayout()) return;
    tvirtualcontrol::layout();
    measure();
}

void tvirtualscrollbar::paintarrow(plat::canvas& canvas, tvirtualbitmap* arrow, bool atstart, bool pressed) {
    if (arrow == nullptr || arrow->isempty()) return;
    const glyphlook look = glyphfilter();
    tcolor glyph = look == glyphlook::grey ? canvas.font.color : pressed ? colors->highlight : colors->font;
    // The glyph filter acts on the glyph's pixels; the lighter one only while the arrow is pressed.
    tpixelcallback filter = look == glyphlook::grey                 ? greypixel
                            : look == glyphlook::lighter && pressed ? lightenpixel
                                                                    : nullptr;
    if (filter != nullptr) {
        uint8_t b = static_cast<uint8_t>(plat::getb(glyph)), g = static_cast<uint8_t>(plat::getg(glyph)),
                r = static_cast<uint8_t>(plat::getr(glyph));
        filter(b, g, r);
        glyph = plat::rgb(r, g, b);
    }
    const int pw = arrow->width(), ph = arrow->height();
    const int picture = vertical ? ph : pw, cross = crosssize(), across = vertical ? pw : ph;
    // Centred when it fits: 6 pixels in an arrow of 16 start at 5. A longer picture gets a
    // negative offset, so it is cut at the outer end of the bar and stays off the track.
    const int offset = picture < arrowlength ? (arrowlength - picture) / 2 : arrowlength - picture;
    const int along = atstart ? offset : axislength() - picture - offset;
    const int gap = cross - across;
    // The spare pixel of an odd gap lies on opposite sides for the two arrows: a gap of 7 gives 3
    // at the start and 4 at the end.
    const int side = atstart ? gap / 2 : gap - gap / 2;
    const int x0 = vertical ? side : along, y0 = vertical ? along : side;
    // A one-colour picture: its top-left pixel is the key, every other pixel takes the glyph.
    const plat::color key = arrow->getpixel(0, 0);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            canvas.setpixel(x0 + x, y0 + y, arrow->getpixel(x, y) == key ? canvas.brush.color : glyph);
}

void tvirtualscrollbar::paint(plat::canvas& canvas) {
    canvas.fillrect(clientrect());
    const bool keys = form != nullptr && form->iskeyinput();
    const bool pressed = ispressed() && !keys;
    paintarrow(canvas, startarrow.get(), true, pressed && activepart >= 1 && activepart <= 3);
    paintarrow(canvas, endarrow.get(), false, pressed && activepart >= 4 && activepart <= 6);
    const plat::brush saved = canvas.brush;
    const plat::pen savedpen = canvas.pen;
    // Track and thumb are framed in the pen colour, rounded when the corner style asks.
    const int style = iscurved() ? 1 : 0;
    const tcolor frame = canvas.pen.color;
    if (tracklength > 0) drawbox(&canvas, trackrect(), style, plat::clnone, frame);
    if (thumblength >= 1) {
        tcolor c;
        if (dragging && ispressed())
            c = colors->highlight;
        else if (hasfocus() || ishot())
            c = colors->hover;
        else if (isenabled() || !greydisabled)
            c = shiftcolor(colors->background, -30);
        else
            c = colors->disable;
        drawbox(&canvas, thumbrect(), style, c, frame);
    }
    canvas.brush = saved;
    canvas.pen = savedpen;
}

} // namespace tolvex
