/*
 * Works out window positions on the screen and applies them through the tplaceable interface, so
 * no toolkit type is needed here. The centring functions take a rectangle, compute left and top,
 * and end in placeat; centeroverform prefers the form reported by the source that
 * setcurrentformbounds stored. Shaking runs the message loop between moves, so the control may be
 * gone afterwards and each step reports whether to go on. The rest shows result texts as errors
 * through the message hook.
 */
#include "core/general/windowhelpers.h"

#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "platform/app/app.h"
#include "platform/sys/time.h"
#include "platform/win/win.h"

#include <algorithm>

namespace tolvex {

namespace {

std::function<std::optional<trect>()>& currentform() {
    // Being local, the source is built on first use, so it can be set during the start-up of other
    // static objects.
    static std::function<std::optional<trect>()> source;
    return source;
}

trect screenorworkarea(bool wholescreen) {
    if (wholescreen) return {0, 0, plat::win::screenwidth(), plat::win::screenheight()};
    return getworkarea();
}

void placeat(tplaceable* control, int left, int top, int width, int height) {
    const trect r{left, top, left + width, top + height};
    if (control->bounds() != r) control->setbounds(r);
}

// Places the control at its home rectangle moved down by dy, lets messages run and pauses. False
// once closing has begun: what ran meanwhile may have freed the control.
bool shakestep(tplaceable* control, const trect& home, int dy) {
    trect r = home;
    r.top += dy;
    r.bottom += dy;
    control->setbounds(r);
    plat::app::processmessages();
    plat::sys::sleepms(50);
    return programstate == 0;
}

} // namespace

void shakecontrol(tplaceable* control) {
    if (control == nullptr) return;
    try {
        // Every step is placed from the rectangle read once: a window system's late report of
        // an earlier step must not make the shake wander.
        const trect home = control->bounds();
        // The || stops at the first false step, and the return leaves the control untouched from
        // then on. A full shake pauses 8 times 50 ms, 400 ms in all.
        for (int i = 0; i < 4; ++i)
            if (!shakestep(control, home, 5) || !shakestep(control, home, 0)) return;
    } catch (...) {
        swallowed();
    }
}

void centerwindow(tplaceable* control, int width, int height, bool wholescreen) {
    if (control == nullptr) return;
    centerinrect(control, width, height, screenorworkarea(wholescreen));
}

void centerinrect(tplaceable* control, int width, int height, const trect& area) {
    if (control == nullptr) return;
    // In an area from 0 to 1000 a window 400 wide gets left 300. A window larger than the area
    // sticks out on both sides, as nothing is clamped here.
    const int left = area.left + (std::max(area.width(), 200) - width) / 2;
    const int top = area.top + (std::max(area.height(), 200) - height) / 2;
    placeat(control, left, top, width, height);
}

std::optional<trect> currentformbounds() {
    // Calling an empty std::function throws, so the source is tested first.
    return currentform() ? currentform()() : std::nullopt;
}

void centeroverform(tplaceable* control, int width, int height, bool wholescreen) {
    if (control == nullptr) return;
    const trect area = screenorworkarea(wholescreen);
    const std::optional<trect> form = currentformbounds();
    int left, top;
    if (form) {
        // A form at left 100, 600 wide, puts a window of 200 at 100 + 300 - 100 = 300.
        left = form->left + form->width() / 2 - width / 2;
        top = form->top + form->height() / 2 - height / 2;
    } else {
        left = area.left + (std::max(area.width(), 1) - width) / 2;
        top = area.top + (std::max(area.height(), 1) - height) / 2;
    }
    // In an area from 0 to 1000, a window 400 wide with left 700 is pulled back to 600.
    if (left < area.left)
        left = area.left;
    else if (left > area.right - width)
        left = area.right - width;
    if (top < area.top)
        top = area.top;
    else if (top > area.bottom - height)
        top = area.bottom - height;
    placeat(control, left, top, width, height);
}

void setcurrentformbounds(std::function<std::optional<trect>()> source) {
    currentform() = std::move(source);
}

void outofmemory() {
    // The message has to come first, because fatalstop does not return.
    messagehook()->showerror(captiontext("Out of memory"));
    fatalstop();
}

void showifnotok(const std::string& result) {
    if (result.empty() || result == "OK") return;
    // Escaping makes the text appear as written instead of being read as markup.
    messagehook()->showerror(escapemarkup(result));
}

void discarderror(const std::string&) {}

trect getworkarea() {
    try {
        const plat::rect r = plat::win::workarea();
        return {r.left, r.top, r.right, r.bottom};
    } catch (...) {
        swallowed();
        // Callers get a default rectangle after a failure; centerinrect still counts its sides as
        // 200.
        return {};
    }
}

trect getscreenrect() {
    return {0, 0, screenwidth(), screenheight()};
}

} // namespace tolvex
