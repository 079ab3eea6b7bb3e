// The dial's 50 ms tick: the hand angles from the adjusted time, a paint only when one of
// them changed, and once a second the position memory and the hover menu.
#include "clock/chime/chiming.h"
#include "clock/dial/tolvexface.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "imaging/regions/windowshape.h"
#include "platform/sys/datetime.h"
#include "platform/win/win.h"

#include <algorithm>
#include <string>

namespace tolvex {

namespace {

constexpr plat::color white = 0xFFFFFF;
constexpr int64_t hoverrest = 2000 * msfixed; // idle time before the hover menu opens
constexpr int hoverreach = 10;                // pixels around the centre

// Writes the snippet only when the value moved: snippets are files.
void remember(int32_t value, int32_t& saved, const char* name) {
    if (value == saved) return;
    saved = value;
    if (tio* io = getio()) io->savesnippet(name, std::to_string(value));
}

} // namespace

void ttolvexface::handangles(double datetime, uint8_t movement, bool secondhand, int32_t& second, int32_t& minute,
                             int32_t& hour) {
    int h = 0, m = 0, s = 0, milli = 0;
    plat::sys::decodetime(datetime, h, m, s, milli);
    if (h == 0) h = 12;
    const int32_t ms = std::clamp(s * 1000 + milli, 0, 60000);
    int32_t step = 1;
    switch (movement) {
    case 0:
        step = 6;
        break;
    case 1:
        step = 3;
        break;
    case 2:
        step = 2;
        break;
    default:
        step = 1;
        break;
    }
    if (!secondhand) step = 6;
    // C++ division truncates toward zero, as the angles ask.
    second = step * (((61000 - ms) * 360 / 60000) / step) + 90;
    minute = (3600 - m * 60 - s) * 360 / 3600 + 90;
    hour = (720 - h * 60 - m) * 360 / 720 + 90;
}

void ttolvexface::tick(tobjectex*) {
    if (dying) return;
    try {
        if (programstate != 0) {
            // Closing waits for the chime to end.
            if (chime == nullptr || !chime->busy()) readytoclose = 1;
            return;
        }
        bool changed = false;
        if (reloadpending) {
            reloadpending = false;
            reload();
            changed = true;
        } else if (appearancechanged(false)) {
            reload();
            changed = true;
        }

        tdates* dates = getdates();
        if (dates != nullptr) {
            int32_t s = 0, m = 0, h = 0;
            handangles(dates->now(1), secondmovement, secondshown, s, m, h);
            if (s != secondangle || m != minuteangle || h != hourangle) changed = true;
            secondangle = s;
            minuteangle = m;
            hourangle = h;
        }

        if (forceredraw) changed = true;
        if (changed) {
            if (handsonly && background != nullptr) {
                // The window's shape follows the hands: white is the outside.
                background->clear(white);
                drawhands(background);
                setwindowshape(this, background, false);
            }
            repaintwindow();
        }

        const int64_t now = tickms();
        if (now >= nextsecond) {
            if (dataloaded) {
                const plat::rect b = bounds();
                remember(b.left, savedleft, "pos.x");
                remember(b.top, savedtop, "pos.y");
            }
            if (hovering()) {
                tpg* pg = getpg();
                if (pg != nullptr && pg->idletime() >= hoverrest) showmenu();
            }
            nextsecond = tickms() + 1000 * msfixed;
        }
    } catch (...) {
        swallowed();
    }
}

bool ttolvexface::hovering() {
    try {
        if (!active || buttondown || !menuclosed()) return false;
        const plat::rect b = bounds();
        const int cx = b.left + b.width() / 2, cy = b.top + b.height() / 2;
        const plat::point cursor = plat::win::cursorpos();
        return pointinrect(cursor.x, cursor.y, {cx - hoverreach, cy - hoverreach, cx + hoverreach, cy + hoverreach});
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
