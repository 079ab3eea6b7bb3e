// Where a dialog opens: at its anchor, inside the desktop work area.
#include <algorithm>
#include <climits>

#include "core/diag/swallowed.h"
#include "core/general/windowhelpers.h"
#include "core/services/shellservices.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

// Works out a preferred position and a second top edge from the anchor, then lets fitworkarea
// choose between them. A dialog that is not a tvirtualform is left untouched.
void tmisc::placedialog(tobjectex* dialog, int width, int height, tobjectex* anchor) {
    auto* form = dynamic_cast<tvirtualform*>(dialog);
    if (form == nullptr) return;
    try {
        // The minimum size is applied first, because centring and the second top edge are computed
        // from the final size.
        width = std::max(width, form->minwidth);
        height = std::max(height, form->minheight);
        int left = 0, top = 0, alternative = 0;
        const plat::point cursor = plat::win::cursorpos();
        // This object and atcursor serve as marks recognised by address, so they must be tested
        // before the casts below.
        if (anchor != nullptr && (anchor == this || anchor == &atcursor)) {
            left = cursor.x;
            top = cursor.y;
            // Opens below the cursor, or above it when there is no room: with the cursor at 900
            // and a height of 300, the top is 900 and the alternative 600.
            alternative = cursor.y - height;
        } else if (anchor != nullptr && anchor == &centeredoncursor) {
            left = cursor.x - width / 2;
            top = cursor.y - height / 2;
            // The second try puts the bottom edge at the cursor: at 900 with a height of 300, the
            // top is 750 and the alternative 600.
            alternative = top - height / 2;
        } else if (auto* control = dynamic_cast<tvirtualcontrol*>(anchor)) {
            left = control->screenleft();
            top = control->screentop() + control->height;
            alternative = control->screentop() - height;
        } else if (auto* window = dynamic_cast<tvirtualform*>(anchor)) {
            const plat::rect b = window->bounds();
            left = b.left;
            top = b.bottom;
            alternative = b.top - height;
        } else {
            const std::optional<trect> active = currentformbounds();
            // Bounds under two pixels either way are treated as no form at all, and the dialog is
            // centred in the work area instead.
            if (active && active->width() >= 2 && active->height() >= 2) {
                left = active->left + (active->width() - width) / 2;
                top = active->top + (active->height() - height) / 2;
            } else {
                const plat::rect area = plat::win::workarea();
                left = area.left + (area.width() - width) / 2;
                top = area.top + (area.height() - height) / 2;
            }
            alternative = top;
        }
        // Takes height before width, and may enlarge both, so the bounds are built only
        // afterwards.
        fitworkarea(left, top, alternative, height, width);
        form->setbounds({left, top, left + width, top + height});
    } catch (...) {
        swallowed();
    }
}

// Moves a rectangle into the work area by changing its arguments. An alternativetop of INT_MAX
// means that there is no second position to try.
void tmisc::fitworkarea(int& left, int& top, int alternativetop, int& height, int& width) {
    try {
        width = std::max(width, 16);
        height = std::max(height, 16);
        const plat::rect area = plat::win::workarea();
        // The sum is made in 64 bits, so a left edge near the integer limit can't wrap round and
        // pass the test.
        if (left <= area.left)
            left = area.left;
        else if (int64_t(left) + width > area.right)
            left = area.right - width;
        bool triedalternative = alternativetop == INT_MAX;
        // Runs at most twice. In an area from 0 to 1000, a height of 300 at top 900 ends at 1200,
        // so the alternative 600 is tried and fits. If that failed too, the top would become 700.
        for (;;) {
            if (top <= area.top) {
                top = area.top;
                break;
            }
            if (int64_t(top) + height <= area.bottom) break;
            if (!triedalternative) {
                triedalternative = true;
                top = alternativetop;
                continue;
            }
            top = area.bottom - height;
            break;
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
