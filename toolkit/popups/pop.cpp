#include "toolkit/popups/pop.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "platform/app/app.h"
#include "platform/win/win.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

tpop::tpop(tvirtualform* owner) : tvirtualform(owner) {
    try {
        popupwindow = 1;
        if (rootpage != nullptr) rootpage->border = 1;
        if (header != nullptr) header->setvisible(false);
        borderresizable = 0;
        stayontop = 1;
        const int border = rootpage != nullptr ? rootpage->border : 0;
        setminwidth(textrowheight + 2 * border);
        setminheight(textrowheight + 2 * border);
        setbounds({0, 0, 100, 100});
        esccancels = 1;
        enteraccepts = 1;
        keepinside = 0;
    } catch (...) {
        swallowed();
    }
}

bool tpop::canpopup() {
    if (ownloop || standardrun || dying) return false;
    return !isvisible();
}

bool tpop::popup(tvirtualform* owner, int x, int y, int anchorheight) {
    return popupsized(owner, x, y, anchorheight, width(), height());
}

plat::rect tpop::placement(int x, int y, int anchorheight, int width, int height, int screenwidth, int screenheight) {
    width = std::max(width, 16);
    height = std::max(height, 16);
    if (x < 0)
        x = 0;
    else if (int64_t(x) + width > screenwidth)
        x = screenwidth - width;
    if (y < 0)
        y = 0;
    else if (int64_t(y) + height > screenheight)
        y = anchorheight <= 0 ? screenheight - height : std::max(y - anchorheight - height, 0);
    // A pop-up larger than the screen starts at its edge rather than off it.
    x = std::max(x, 0);
    y = std::max(y, 0);
    return {x, y, x + width, y + height};
}

bool tpop::popupsized(tvirtualform* owner, int x, int y, int anchorheight, int width, int height) {
    if (!canpopup()) return false;
    try {
        setbounds(placement(x, y, anchorheight, width, height, plat::win::screenwidth(), plat::win::screenheight()));
        ownerwindow = owner;
        acceleratorletters = 1;
        // The loop ends on a lost activation, so it starts once the window has it: the X server
        // grants it only after mapping the window (the headless back end at once).
        show();
        if (handle() != nullptr) handle()->activate();
        waitforactivation();
        return modalloop();
    } catch (...) {
        swallowed();
        return false;
    }
}

void tpop::itempicked(tvirtualcontrol*) {
    closemodal(1);
    callnotify(this, onpicked);
}

} // namespace tolvex
