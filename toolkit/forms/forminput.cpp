// Input routing of the framework window: the window's mouse and key events become the form's
// input state and are dispatched once to the focused control or the control under the mouse.
// The dispatch also keeps the focus and the hover control, starts border resizes and window
// drags, sets the cursor, the hint and the header's help line.
#include <algorithm>
#include <cmath>

#include "core/diag/frameworkstatistics.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/lines.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/timers/tickclock.h"
#include "platform/sys/time.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/controls/virtualcontrols.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

// The tick time at which a dispatch last got to its end, shared by all forms.
int64_t lastinputtime = 0;

namespace {

// Tick values are milliseconds times 10000, so 500 * ms is half a second.
constexpr int64_t ms = 10000; // fixed point

// Clears busy on every way out of a handler.
struct busyguard {
    uint8_t& flag;
    // The guard sets a flag and keeps no count, so guards must not be nested: the inner one would
    // clear busy while the outer handler still runs. The handlers therefore test busy before they
    // make one.
    explicit busyguard(uint8_t& f) : flag(f) { flag = 1; }
    ~busyguard() { flag = 0; }
};

void noteinput() {
    if (auto* pg = dynamic_cast<tpg*>(pgslot))
        pg->noteinput(); // input before the controller exists counts from its making
}

bool isalnumupper(int k) {
    return (k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z');
}

// Adds a control before its children, and the children in stored order. A control that is dying or
// filtered out takes its whole subtree with it, even where a child would pass the filter itself.
void collect(tvirtualcontrol* c, bool visibleonly, bool enabledonly, tvirtualcontrols& out) {
    if (c == nullptr || c->dying) return;
    if (visibleonly && !c->visible) return;
    if (enabledonly && !c->enabled) return;
    out.add(c);
    if (!c->children) return;
    for (int i = 0; i < c->children->count(); ++i)
        collect(c->children->item(i), visibleonly, enabledonly, out);
}

} // namespace

bool tvirtualform::ismouseinput() const {
    return source == sourcemouse;
}

// formkeypress sets sourcechar for characters and formkeydown sets sourcekey for key codes; both
// are dispatched to the focused control.
bool tvirtualform::iskeyinput() const {
    return source == sourcechar || source == sourcekey;
}

// Left and top edges belong to the rectangle, right and bottom do not, and an empty or reversed
// rectangle contains no point.
bool tvirtualform::pointinrect(int x, int y, const plat::rect& r) {
    return r.left < r.right && r.top < r.bottom && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Either axis is enough: a move of 3 by 3 pixels is still a click, one of 4 by 0 is a drag.
bool tvirtualform::isdragging() const {
    return std::abs(mousepos.x - presspos.x) > 3 || std::abs(mousepos.y - presspos.y) > 3;
}

bool tvirtualform::isusable(const tvirtualcontrol* control) {
    return control != nullptr && !control->dying && control->visible && control->isenabled();
}

// Keys that formkeydown dispatches itself. The other keys, save the focused control's presskey,
// are left to formkeypress, so that one stroke is not dispatched twice.
bool tvirtualform::isspecialkey(int key) {
    return key == 8 || key == 9 || key == 13 || key == 27 || (key >= 33 && key <= 40) || key == 46 ||
           (key >= 112 && key <= 135);
}

bool tvirtualform::isnavkey(int key) const {
    return key == 9 || (arrowmoves && key >= 37 && key <= 40);
}

bool tvirtualform::acceptsletters() const {
    // Text, list and drop-down controls take letters themselves; they say so by their kind.
    return focused == nullptr || !focused->takesletters();
}

bool tvirtualform::isautorepeat() const {
    return focused != nullptr && (buttondown || keydown) && tickms() - presstime >= 500 * ms;
}

// Hit testing.

tvirtualcontrol* tvirtualform::hittestcontrol(tvirtualcontrol* control, int x, int y, bool focusableonly,
                                              bool enabledonly) {
    // A hidden, dying or, with enabledonly, disabled control ends the search for its whole
    // subtree.
    if (control == nullptr || control->dying || !control->visible) return nullptr;
    if (enabledonly && !control->isenabled()) return nullptr;
    const plat::rect& r = control->visiblerect;
    // A child is asked only when the point lies in the parent's visible rectangle too, so parts
    // that stick out of the parent cannot be hit.
    if (r.right <= r.left || r.bottom <= r.top || x < r.left || x >= r.right || y < r.top || y >= r.bottom)
        return nullptr;
    // Runs from the last child to the first, so where two children overlap the later one wins.
    if (control->children)
        for (int i = control->children->count() - 1; i >= 0; --i) {
            tvirtualcontrol* hit = hittestcontrol(control->children->item(i), x, y, focusableonly, enabledonly);
            if (hit != nullptr) {
                if (hit->isshowing()) return hit;
                break;
            }
        }
    // With focusableonly, a control that cannot take the focus yields null, and the search goes on
    // with the sibling below it or falls back to the parent.
    if (control->isshowing() && (!focusableonly || control->canfocus())) return control;
    return nullptr;
}

bool tvirtualform::hittest(int x, int y, bool focusableonly, bool enabledonly, tvirtualcontrol*& found) {
    found = nullptr;
    if (dying || rootpage == nullptr || !rootpage->children) return false;
    // Only the root page's children can be found, so false also means that the point lies on the
    // bare root page.
    for (int i = rootpage->children->count() - 1; i >= 0 && found == nullptr; --i)
        found = hittestcontrol(rootpage->children->item(i), x, y, focusableonly, enabledonly);
    return found != nullptr;
}

// Focus.

void tvirtualform::setfocuscontrol(tvirtualcontrol* control) {
    if (dying) return;
    // A control that cannot take the focus clears it; the old control does not keep it.
    if (control != nullptr && !control->canfocus()) control = nullptr;
    if (control == focused) return;
    tvirtualcontrol* old = focused;
    focused = control;
    // The remainder was scaled with the old control's wheelstep and must not scroll the new one.
    wheelaccumulator = 0;
    if (old != nullptr && !old->dying) old->invalidate();
    if (control != nullptr) control->invalidate();
}

tvirtualcontrol* tvirtualform::nextfocus(bool forward) {
    // The list is made for this call and freed with it.
    std::unique_ptr<tvirtualcontrols> all(usablecontrols());
    tvirtualcontrols candidates;
    for (tvirtualcontrol* c : all->items())
        if (c->tabstop && c->canfocus()) candidates.add(c);
    const int n = candidates.count();
    if (n == 0) return nullptr;
    // A negative index means that the focus is on no candidate; forward then begins at position 0.
    const int i = candidates.indexof(focused);
    // Past either end the search wraps round to the other.
    if (forward) return candidates.item(i + 1 < n ? i + 1 : 0);
    // Backward without a focused candidate begins at the last one. Of three candidates, index 0
    // goes back to index 2 and index 2 goes forward to index 0.
    if (i < 0) return candidates.item(n - 1);
    return candidates.item(i > 0 ? i - 1 : n - 1);
}

// The caller frees the list. A dying form gives an empty list and not null, so the result can be
// walked without a check.
tvirtualcontrols* tvirtualform::controllist(bool visibleonly, bool enabledonly) {
    auto* list = new tvirtualcontrols;
    if (!dying) collect(rootpage, visibleonly, enabledonly, *list);
    return list;
}

void tvirtualform::notifygroup(tvirtualcontrol* sender, int32_t key, const groupnotify& handler) {
    if (key == 0 || !handler) return;
    // Collected before the first handler runs, so controls that a handler adds are not notified.
    // Hidden and disabled members are included, and an exception from one handler ends the round
    // for the rest.
    std::unique_ptr<tvirtualcontrols> all(controllist(false, false));
    try {
        for (tvirtualcontrol* c : all->items())
            if (c != sender && c->groupkey == key) handler(sender, c, key);
    } catch (...) {
        swallowed();
    }
}

// Shortcuts.

std::string tvirtualform::shortcuttext(int k) const {
    // Ctrl with a letter arrives as a character from 1 to 26: 3 + 64 is 67, 'C', which gives
    // "CTRL+C".
    if (ctrldown && !altdown && k >= 1 && k <= 26) return "CTRL+" + std::string(1, static_cast<char>(k + 64));
    if (altdown && !ctrldown && isalnumupper(k)) return "ALT+" + std::string(1, static_cast<char>(k));
    if (!altdown && !ctrldown && isalnumupper(k)) return std::string(1, static_cast<char>(k));
    return {};
}

// Tries the focused control first for CTRL+ and ALT+ texts, then the usable controls in list
// order, where the first match is clicked. True means that the text is used up and the caller
// should not pass it on.
bool tvirtualform::shortcut(const std::string& text) {
    if (text.empty() || dying) return false;
    try {
        // Changes ASCII letters only; bytes above 127 stay as they are.
        auto upper = [](std::string s) {
            for (char& c : s)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            return s;
        };
        const std::string up = upper(text);
        const bool ctrl = up.compare(0, 5, "CTRL+") == 0;
        const bool alt = up.compare(0, 4, "ALT+") == 0;
        uint8_t letter = 0;
        // Only a text without a modifier counts as an accelerator letter, and only while the form
        // allows them; otherwise the letter stays 0 and matches nothing.
        if (!ctrl && !alt && acceleratorletters) letter = tmenus::keyletter(text);
        if ((ctrl || alt) && isusable(focused)) {
            // The control's own method goes before its event, and a true from either keeps the
            // text from the other controls' shortcuts.
            if (focused->shortcut(text)) return true;
            if (focused->onshortcutevent && focused->onshortcutevent(focused, text)) return true;
        }
        if (letter == 0 && !ctrl && !alt) return false;
        std::unique_ptr<tvirtualcontrols> all(usablecontrols());
        for (tvirtualcontrol* c : all->items()) {
            if (letter != 0 && c->acceleratorletter == letter) {
                c->click();
                return true;
            }
            if ((ctrl || alt) && !c->shortcuttext.empty() && upper(c->shortcuttext) == up) {
                c->click();
                return true;
            }
        }
    } catch (...) {
        swallowed();
    }
    return false;
}

// Moves and clicks the real mouse pointer while Ctrl is held, 16 pixels a key or 1 with Shift.
// formkeydown calls it for every key pressed with Alt or Ctrl, so the test for Ctrl drops the
// plain Alt keys.
void tvirtualform::mousekeys(int key) {
    if (!ctrldown) return;
    const int step = shiftdown ? 1 : 16;
    const plat::point p = plat::win::cursorpos();
    plat::point to = p;
    switch (key) {
    case 37:
        to.x -= step;
        break;
    case 38:
        to.y -= step;
        break;
    case 39:
        to.x += step;
        break;
    case 40:
        to.y += step;
        break;
    case 36:
        to = {plat::win::screenwidth() / 2, plat::win::screenheight() / 2};
        break;
    case 13:
    case 32: {
        const auto button = key == 13 ? plat::win::mousebutton::left : plat::win::mousebutton::right;
        plat::win::sendbutton(button, true);
        // Holds the button down for a tenth of a second and blocks the calling thread meanwhile.
        plat::sys::sleepms(100);
        plat::win::sendbutton(button, false);
        return;
    }
    default:
        return;
    }
    if (to.x != p.x || to.y != p.y) plat::win::setcursorpos(to.x, to.y);
}

// Hints and help.

std::string tvirtualform::hovertext() {
    tvirtualcontrol* c = nullptr;
    if (!hittest(mousepos.x, mousepos.y, false, false, c)) return {};
    std::string extra = c->usagehelptext;
    if (!c->secondhelptext.empty()) extra += (extra.empty() ? "" : "\r\n") + c->secondhelptext;
    // The blank line stands there even when one half is empty, so what comes before it is the hint
    // and what comes after it is the help.
    return c->hinttext + "\r\n\r\n" + extra;
}

void tvirtualform::sethintcontrol(tvirtualcontrol* control) {
    const bool shown = control != nullptr && control->visible;
    std::string text = shown ? control->tooltiptext : std::string();
    // "[raw]" only asks for the text to be shown unchanged, which every hint here is.
    if (text.size() >= 5 && lowercase(text.substr(0, 5)) == "[raw]") text.erase(0, 5);
    // The same control may change its hint with the part under the pointer (a page's links).
    if (control == hintcontrol && text == hint) return;
    hintcontrol = control;
    hinthidepause = shown ? control->tooltiptime : 3000;
    if (text != hint) {
        // The old hint is hidden before its text is replaced. The new text is only stored; showing
        // it takes a separate showhint(true).
        showhint(false);
        hint = text;
    }
}

void tvirtualform::dismisshint() {
    showhint(false);
    // As if the hint had had its time: it shows again only once the pointer moved and rested.
    lastmovetime = tickms() - (500 + hinthidepause) * ms;
}

void tvirtualform::showhint(bool flag) {
    try {
        // Showing an empty hint counts as hiding it.
        hintshown = flag && !hint.empty();
        if (!hintshown) {
            if (hintwindow) hintwindow->hide();
            return;
        }
        // The window is made on first use and afterwards only hidden, so later hints use it again.
        if (!hintwindow) {
            plat::win::createparams params;
            params.kind = plat::win::windowkind::popup;
            params.classname = "TVirtualHint";
            params.owner = window_.get();
            params.activates = false; // the form keeps the keyboard, and its own loop runs on
            hintwindow = plat::win::createwindow(params);
            if (!hintwindow) return;
        }
        // The hint speaks in the controls' font.
        auto usefont = [](plat::canvas& canvas) {
            if (!standardcolors.fontname.empty()) canvas.font.name = standardcolors.fontname;
            if (standardcolors.fontmap != nullptr) canvas.font.size = standardcolors.fontmap->font.size;
        };
        // Each line break of the hint starts a line of its own.
        const std::vector<std::string> lines = splitlines(hint);
        plat::canvas measure(hintwindow->buffer());
        usefont(measure);
        const int lineheight = measure.textheight("#");
        int w = 0;
        for (const std::string& line : lines)
            w = std::max(w, measure.textwidth(line));
        // 4 pixels on either side, matching the x of 4 at which the lines are drawn; the height
        // gets 3 above and 3 below. Two lines of 15 make a height of 36.
        w += 8;
        const int h = static_cast<int>(lines.size()) * lineheight + 6;
        const plat::point c = plat::win::cursorpos();
        // Placed 20 pixels below the pointer, so the hint does not cover what is pointed at.
        hintwindow->setbounds({c.x, c.y + 20, c.x + w, c.y + 20 + h});
        // A second canvas on the buffer after the window got its size; font settings belong to a
        // canvas, so they are applied again.
        plat::canvas canvas(hintwindow->buffer());
        usefont(canvas);
        canvas.brush.color = standardcolors.background;
        canvas.brush.style = plat::brushstyle::solid;
        canvas.pen.color = standardcolors.border;
        canvas.rectangle(0, 0, w, h);
        canvas.font.color = standardcolors.font;
        // A clear brush keeps the text from painting its own background over the filled rectangle.
        canvas.brush.style = plat::brushstyle::clear;
        for (size_t i = 0; i < lines.size(); ++i)
            canvas.textout(4, 3 + static_cast<int>(i) * lineheight, lines[i]);
        hintwindow->show();
        hintwindow->presentall();
    } catch (...) {
        swallowed();
    }
}

// Mouse events.

void tvirtualform::formmousedown(uint8_t button, int x, int y) {
    // One input at a time: a second button or a key during a press is refused until the first
    // input has ended and source is back to none.
    if (dying || busy || buttondown || keydown || source != sourcenone) return;
    noteinput();
    try {
        busyguard guard(busy);
        presstime = tickms();
        source = sourcemouse;
        buttondown = 1;
        phase = phasepress;
        moved = 0;
        // For mouse input currentkey holds the button: dispatchinput resizes with 0 and centers
        // the window with 2.
        currentkey = button;
        mousepos = presspos = {x, y};
        // One pixel off the press, so that the last and the current position differ during this
        // dispatch.
        lastmousepos = {x + 1, y + 1};
        ++frameworkcounters.virtualclicks;
        dispatchinput();
        // Set only after the dispatch. While it is 0, the press finds its target by hit test and
        // focuses it; once it is 1, moves and the release go to the focused control, wherever the
        // pointer is.
        pressdispatched = 1;
    } catch (...) {
        swallowed();
    }
}

void tvirtualform::formmousemove(int x, int y) {
    if (dying || busy || source == sourcechar || source == sourcekey) return;
    try {
        busyguard guard(busy);
        // A move without a button borrows the mouse source for its dispatch and gives it back at
        // the end; if it stayed set, the next press would be refused.
        const bool wasnone = source == sourcenone;
        source = sourcemouse;
        moved = 1;
        phase = phasemove;
        mousepos = {x, y};
        lastmovetime = tickms();
        dispatchinput();
        // Updated after the dispatch, so that a control can compare the old and new position while
        // it handles the move. wmdropfiles later takes it as the place of the drop.
        lastmousepos = {x, y};
        if (wasnone) source = sourcenone;
    } catch (...) {
        swallowed();
    }
}

void tvirtualform::formmouseleave() {
    // While a button is held the pressing window keeps the mouse, and its hover with it.
    if (dying || buttondown) return;
    try {
        tvirtualcontrol* old = hover;
        // Cleared before the repaint is asked for, so the old control no longer finds itself
        // hovered when it draws.
        hover = nullptr;
        if (old != nullptr && !old->dying) old->invalidate();
        sethintcontrol(nullptr);
        showhint(false);
    } catch (...) {
        swallowed();
    }
}

void tvirtualform::formmouseup() {
    if (dying) return;
    noteinput();
    if (buttondown) endmouseinput();
}

void tvirtualform::endmouseinput() {
    if (dying) return;
    // A release that comes while a handler runs, or without a mouse input under way, is only noted
    // in releasepending and not dispatched.
    if (busy || source != sourcemouse) {
        releasepending = 1;
        return;
    }
    try {
        {
            busyguard guard(busy);
            // The button is up before the dispatch while pressdispatched is still 1, so the
            // focused control gets the release even when the pointer has left it.
            buttondown = 0;
            moved = 0;
            phase = phaserelease;
            dispatchinput();
        }
        // Only now can a new press or key start.
        source = sourcenone;
        phase = phasenone;
        pressdispatched = 0;
        releasepending = 0;
    } catch (...) {
        busy = 0;
        swallowed();
    }
}

// Key events.

void tvirtualform::formkeydown(int key, uint8_t shift) {
    if (dying) return;
    noteinput();
    try {
        const uint8_t wasalt = altdown;
        const uint8_t s = shift & plat::win::ssshift ? 1 : 0, a = shift & plat::win::ssalt ? 1 : 0,
                      c = shift & plat::win::ssctrl ? 1 : 0;
        // The modifier state is kept up to date even when the key itself is then refused because
        // another input is running.
        const bool changed = s != shiftdown || a != altdown || c != ctrldown;
        shiftdown = s;
        altdown = a;
        ctrldown = c;
        if (changed && focused != nullptr && !focused->dying) focused->shiftchanged();
        // Needs Alt to have been down already at an earlier key event, so the event that first
        // reports Alt starts no shortcut.
        if (altdown && wasalt && !ctrldown) shortcut(shortcuttext(key));
        // Keys with Alt or Ctrl end here. Ctrl shortcuts come later through formkeypress, as the
        // characters 1 to 26.
        if (altdown || ctrldown) {
            mousekeys(key);
            return;
        }
        uint8_t presskey = 0;
        if (isusable(focused) && focused->presskey != 0) presskey = focused->presskey;
        if (busy || source == sourcemouse) return;
        // Both closing keys skip the filters below and are still dispatched after closemodal.
        if (key == 27 && esccancels)
            closemodal(2);
        else if (key == 13 && enteraccepts)
            closemodal(1);
        else {
            // Keys that produce a character wait for formkeypress; the focused control's presskey
            // is let through because its hold has to be tracked from here.
            if (key != presskey && !isspecialkey(key)) return;
            if (isnavkey(key)) {
                // Keys 39 and 40 move forward, 37 and 38 back. Key 9 does nothing here, since
                // formkeypress moves the focus on its character and would otherwise move it twice.
                if (key >= 37 && key <= 40) setfocuscontrol(nextfocus(key == 39 || key == 40));
                return;
            }
        }
        // Set by hand and not by a guard, because it has to outlast this call while a presskey is
        // held, shutting out other input until formkeyup.
        busy = 1;
        source = sourcekey;
        keydown = 1;
        phase = phasepress;
        moved = 0;
        currentkey = static_cast<uint8_t>(std::clamp(key, 0, 255));
        dispatchinput();
        // Asks for the focused control again, since the dispatch may have moved the focus or
        // disabled the control.
        if (isusable(focused) && focused->presskey == key && key != 0) {
            heldpresskey = static_cast<uint8_t>(key);
            focused->invalidate();
        }
        pressdispatched = 1;
        if (heldpresskey == 0) {
            // Cleared first, because endkeyinput returns at once while busy is set.
            busy = 0;
            endkeyinput();
        }
    } catch (...) {
        busy = 0;
        swallowed();
    }
}

void tvirtualform::formkeypress(uint8_t c) {
    if (dying) return;
    noteinput();
    try {
        const uint8_t letter = tmenus::keyletter(std::string(1, static_cast<char>(c)));
        // A held presskey repeats its character; the repeats must not start a new input.
        if (c != 0 && c == heldpresskey) return;
        if (ctrldown && !altdown) {
            shortcut(shortcuttext(c));
            return;
        }
        if (altdown || ctrldown || busy || source != sourcenone) return;
        // formkeydown deals with 8, 13 and 27 as keys, so their characters are dropped here.
        if (c <= 8 || c == 13 || c == 27) return;
        if (isnavkey(c)) {
            if (c == 9) setfocuscontrol(nextfocus(!shiftdown));
            return;
        }
        if (isusable(focused) && c == focused->presskey) return;
        // An accelerator is tried before the dispatch, but only when the focused control does not
        // take letters itself; a letter that matches nothing goes on to that control.
        if (acceleratorletters && acceptsletters() && isalnumupper(letter) &&
            shortcut(std::string(1, static_cast<char>(c))))
            return;
        {
            busyguard guard(busy);
            source = sourcechar;
            keydown = 1;
            phase = phasepress;
            moved = 0;
            currentkey = c;
            dispatchinput();
            pressdispatched = 0;
        }
        // A character has no key-up of its own, so its release follows at once.
        endkeyinput();
    } catch (...) {
        busy = 0;
        swallowed();
    }
}

void tvirtualform::formkeyup(int key, uint8_t shift) {
    if (dying) return;
    noteinput();
    try {
        ++frameworkcounters.virtualkeys;
        const uint8_t s = shift & plat::win::ssshift ? 1 : 0, a = shift & plat::win::ssalt ? 1 : 0,
                      c = shift & plat::win::ssctrl ? 1 : 0;
        const bool changed = s != shiftdown || a != altdown || c != ctrldown;
        shiftdown = s;
        altdown = a;
        ctrldown = c;
        if (changed && focused != nullptr && !focused->dying) focused->shiftchanged();
        // Only the release of the held presskey ends an input here; for other keys just the
        // modifiers are updated.
        if (busy && heldpresskey != 0 && heldpresskey == key) {
            if (isusable(focused) && focused->presskey == key) {
                // The key is up and the repaint asked for before the click runs. If the focus has
                // moved or the control is no longer usable there is no click, but the input is
                // still ended below.
                keydown = 0;
                focused->invalidate();
                focused->click();
            }
            // Kept set during the click, so input that arrives while it runs is refused; then
            // cleared so that endkeyinput can dispatch the release.
            busy = 0;
            endkeyinput();
            heldpresskey = 0;
        }
    } catch (...) {
        busy = 0;
        swallowed();
    }
}

void tvirtualform::endkeyinput() {
    if (dying || busy || (source != sourcechar && source != sourcekey)) return;
    try {
        {
            busyguard guard(busy);
            // Cleared before the dispatch, so the focused control sees the key as up in the
            // release phase.
            keydown = 0;
            phase = phaserelease;
            moved = 0;
            dispatchinput();
        }
        source = sourcenone;
        pressdispatched = 0;
    } catch (...) {
        busy = 0;
        swallowed();
    }
}

void tvirtualform::wmmousewheel(int delta) {
    if (dying) return;
    noteinput();
    try {
        // Only the new delta is scaled: the remainder a control left from earlier notches has
        // been scaled already.
        float add = static_cast<float>(delta) / 120.0f;
        // 120 units make one notch. With a wheelstep of 3 and a wheelspeed of 1, a delta of 60
        // adds 1.5; a wheelstep below 1 counts as 1.
        if (focused != nullptr) add *= static_cast<float>(std::max(focused->wheelstep, 1)) * wheelspeed;
        wheelaccumulator += add;
        // The wheel goes to the focused control, not to the one under the pointer. The control
        // takes what it uses from wheelaccumulator and leaves the rest.
        if (focused != nullptr && !focused->dying) focused->mousewheel();
    } catch (...) {
        swallowed();
    }
}

// The dispatch.

void tvirtualform::dispatchinput() {
    // The order is fixed: the target handles the input, then come hover, border resize, cursor,
    // window drag, hint and help line, and last the two notifications, which see the finished
    // state.
    if (dying) return;
    std::string hovertxt;
    uint8_t kind = cursorkind();
    tvirtualcontrol* target = nullptr;
    const bool mouse = ismouseinput();
    // While the border is dragged and no control has the focus, no control gets the input.
    if (!(resizing && focused == nullptr)) {
        if (!mouse) {
            target = focused;
            if (target != nullptr && !target->dying) target->handleinput();
        } else if (focused != nullptr && pressdispatched) {
            target = focused;
            if (!target->dying) target->handleinput();
        } else {
            // With a button held only focusable controls count, so a press on a plain label
            // reaches what lies under it; without a button any enabled control is found.
            hittest(mousepos.x, mousepos.y, buttondown || pressdispatched, true, target);
            if (target != nullptr) {
                // The focus moves before the control handles the press, so the control already
                // finds itself focused.
                if (phase == phasepress) setfocuscontrol(target);
                if (!target->dying) target->handleinput();
            } else if (buttondown) {
                // A press that hits nothing focusable takes the focus away, which the resize below
                // depends on: it runs only without a focused control.
                setfocuscontrol(nullptr);
            }
        }
        if (mouse) {
            if (target != nullptr)
                kind = target->cursorkind;
            else
                kind = rootpage != nullptr && rootpage->isshowing() ? rootpage->cursorkind : 0;
        }
        // Handling the input may have begun the target's destruction, so it is dropped before the
        // hover takes it over.
        if (target != nullptr && target->dying) target = nullptr;
        if (mouse) {
            tvirtualcontrol* h = target;
            // Goes up one level only, and only when the parent is itself a part of its own parent.
            if (h != nullptr && h->partofparent && h->parent != nullptr && h->parent->partofparent) h = h->parent;
            if (h != nullptr && !h->canhover()) h = nullptr;
            if (h != hover) {
                tvirtualcontrol* old = hover;
                hover = h;
                if (old != nullptr && !old->dying) old->invalidate();
                if (h != nullptr) h->invalidate();
            }
        }
    }
    // The border ring of the root page resizes the window.
    if (mouse && ownstate == statenormal && rootpage != nullptr && !rootpage->dying && rootpage->border > 0 &&
        borderresizable) {
        // The ring is whatever lies outside the root page's client rectangle; its right and bottom
        // edges already belong to the ring.
        const plat::rect client = rootpage->clientrectonform();
        if (mousepos.x < client.left || mousepos.x >= client.right || mousepos.y < client.top ||
            mousepos.y >= client.bottom) {
            // Only the first dispatch of a press starts a resize or centers; later moves have
            // pressdispatched set.
            if (buttondown && !pressdispatched) {
                if (currentkey == 0)
                    setresizing(true);
                else if (currentkey == 2)
                    center();
            }
            hovertxt = "Hold down left mouse button and drag to resize Window, or right click, to center Window";
            kind = 4;
        }
    }
    // Anything but a mouse input with button 0 held ends a resize or move, including the release,
    // which clears buttondown before it gets here.
    if (!mouse || !buttondown || currentkey != 0) {
        if (resizing) setresizing(false);
        if (moving) setmoving(false);
    }
    if (resizing && buttondown && currentkey == 0 && focused == nullptr) {
        resizestep();
    }
    if (resizing) kind = 4;
    setcursorkind(kind);
    // Drag-anywhere and keyboard moves.
    if (draganywhere && ownstate == statenormal) {
        if (mouse && buttondown) {
            // Screen coordinates, because form coordinates shift as the window moves under the
            // pointer.
            const plat::point cursor = plat::win::cursorpos();
            if (phase == phasepress) {
                const plat::rect b = bounds();
                // The distance from pointer to window corner. With the window at 100 and the
                // pointer at 130 it is -30, so a move to 150 puts the window at 120.
                dragoffset = {b.left - cursor.x, b.top - cursor.y};
            } else if (phase == phasemove) {
                const plat::rect b = bounds();
                setbounds({cursor.x + dragoffset.x, cursor.y + dragoffset.y, cursor.x + dragoffset.x + b.width(),
                           cursor.y + dragoffset.y + b.height()});
            }
        } else if (source == sourcekey && keydown && phase == phasepress) {
            const int step = shiftdown ? 1 : 10, page = shiftdown ? 1 : 50;
            plat::rect b = bounds();
            int dx = 0, dy = 0;
            switch (currentkey) {
            case 33:
                dy = -page;
                break;
            case 34:
                dy = page;
                break;
            case 37:
                dx = -step;
                break;
            case 38:
                dy = -step;
                break;
            case 39:
                dx = step;
                break;
            case 40:
                dy = step;
                break;
            case 36:
                center();
                break;
            default:
                break;
            }
            if (dx != 0 || dy != 0) setbounds({b.left + dx, b.top + dy, b.right + dx, b.bottom + dy});
        }
    }
    if (mouse) {
        // While a button is held the hint stays with the control it had.
        if (!buttondown) {
            tvirtualcontrol* under = nullptr;
            // Disabled controls are found here too, so they can show a hint although they get no
            // input.
            hittest(mousepos.x, mousepos.y, false, false, under);
            sethintcontrol(under);
        }
        if (hovertxt.empty()) hovertxt = hovertext();
    } else if (hovertxt.empty()) {
        hovertxt = helptext();
    }
    lastinputtime = tickms();
    sethelptext(hovertxt);
    callnotify(this, onafterinput1);
    callnotify(this, onafterinput2);
}

// Dropped files.

void tvirtualform::wmdropfiles(const std::vector<std::string>& names) {
    if (dying || names.empty()) return;
    try {
        tvirtualcontrol* c = nullptr;
        // The drop brings no position of its own, so the form's last dispatched mouse position
        // stands for it.
        if (!hittest(lastmousepos.x, lastmousepos.y, false, true, c)) return;
        // Climbs to the nearest visible and enabled ancestor that accepts drops, and stops at the
        // topmost control, which the next test may still turn down.
        while (c->parent != nullptr && !(c->visible && c->isenabled() && c->acceptsdrops))
            c = c->parent;
        if (!c->acceptsdrops) return;
        dropcount = static_cast<int32_t>(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            // Set with dropcount before the handlers run, so they can tell which of how many names
            // they are given.
            dropindex = static_cast<int32_t>(i);
            const std::string& name = names[i];
            std::string folder, path;
            // A folder is passed as both path and folder, with a trailing backslash. For
            // C:\\a\\b.txt the path stays whole and the folder is C:\\a\\.
            if (folderexists(name)) {
                folder = addbackslash(name);
                path = folder;
            } else {
                folder = addbackslash(extractpath(name));
                path = name;
            }
            const int x = lastmousepos.x, y = lastmousepos.y;
            bool taken = c->dropfile(this, path, x, y, folder);
            // The event runs even when dropfile took the name, and one of the two is enough.
            if (c->ondrop && c->ondrop(this, c, path, x, y, folder)) taken = true;
            // The first name that neither takes ends the drop for those after it.
            if (!taken) break;
        }
    } catch (...) {
        swallowed();
    }
    // Also reached after an exception, so no count is left over from a broken drop.
    dropindex = dropcount = 0;
}

} // namespace tolvex
