/*
 * Loads the caller's text lines into a list control, sizes the window to them and blocks in the
 * base class's modal loop until the showing ends. List and close link report back through the two
 * thunks: a cursor move records the selection, a pick or the link closes the loop as accepted.
 * Results are left in selectedindex and selectedtext, which also serve as the starting selection
 * of the next showing.
 */
#include "toolkit/popups/poplist.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {

namespace {

void notifythunk(void* self, tobjectex* sender) {
    static_cast<tpoplist*>(self)->listnotify(sender);
}

void pickthunk(void* self, tobjectex* sender) {
    static_cast<tpoplist*>(self)->itempicked(dynamic_cast<tvirtualcontrol*>(sender));
}

} // namespace

tpoplist::tpoplist(tvirtualform* owner) : tpop(owner) {
    try {
        if (rootpage != nullptr) rootpage->border = 0;
        title = addcontrol(rootpage, "titlesmall", "", placerow);
        if (title != nullptr) {
            closelink = title->addlinkright(captiontext("close"), "", {&notifythunk, this}, hinttext("Close list"));
            title->setvisible(false);
        }
        list = dynamic_cast<tvirtuallist*>(addcontrol(rootpage, "list", "", placerow));
        if (list != nullptr) list->setvisible(true);
    } catch (...) {
        swallowed();
    }
}

tpoplist::~tpoplist() {
    teardown();
}

// Needs the lines, borders and title visibility already set. Three lines of 16 pixels with a list
// border of 1, no title and no root border give 2 + 48 = 50; an empty list still gets one row.
int tpoplist::computedheight() const {
    const int rootborder = rootpage != nullptr ? rootpage->border : 0;
    const int titleheight = title != nullptr && title->visible ? title->preferredheight() + title->topgap : 0;
    const int listborder = list != nullptr ? list->border : 0;
    const int lines = list != nullptr ? list->count : 0;
    const int rowheight = list != nullptr ? list->effectiverowheight : 16;
    return titleheight + 2 * (listborder + rootborder) + std::max(std::min(visiblerows, lines), 1) * rowheight;
}

bool tpoplist::popupsized(tvirtualform* owner, int x, int y, int anchorheight, int width) {
    if (!canpopup() || list == nullptr) return false;
    try {
        // The handlers stay off while the list is filled, so loading it cannot run listnotify and
        // overwrite the selection that is about to be looked up.
        list->onchange = {};
        list->onpick = {};
        const bool hastitle = !titletext.empty() && title != nullptr;
        if (title != nullptr) {
            title->setcaption(titletext);
            title->setvisible(hastitle);
        }
        if (rootpage != nullptr) rootpage->border = hastitle ? 3 : 0;
        const bool linkshown = hastitle && closelinkshown && closelink != nullptr;
        if (closelink != nullptr) closelink->setvisible(linkshown);

        list->rangestate = 0;
        list->settext(linestext);
        // The text takes precedence; selectedindex counts only when no line matches it.
        int index = list->indexof(selectedtext);
        if (index < 0) index = selectedindex;
        list->setitemindex(index);
        // Puts the selection near the middle: index 20 with 10 visible rows makes row 16 the top
        // one, so the selection is fifth.
        list->settoprow(std::clamp(index - visiblerows / 2 + 1, 0, std::max(list->count - 1, 0)));
        list->rownumbers = numberedrows;
        if (tvirtualcontrol::istabspec(tabcolumns)) list->settabs(tabcolumns);

        const int height = computedheight();
        setfocuscontrol(list);
        list->onchange = {&notifythunk, this};
        // With the close link shown, picking a line does not end the showing, so the user can go
        // on choosing until the link accepts.
        if (!linkshown) list->onpick = {&pickthunk, this};
        const bool accepted = tpop::popupsized(owner, x, y, anchorheight, width, height);
        // Read again from the cursor, because a line can be accepted without any change having
        // been reported.
        if (accepted && list->cursor >= 0) {
            selectedindex = list->cursor;
            selectedtext = list->itemtext(list->cursor);
        }
        return accepted;
    } catch (...) {
        swallowed();
        return false;
    }
}

// The base class's popup arrives here through the virtual call; its height is dropped in favour of
// computedheight.
bool tpoplist::popupsized(tvirtualform* owner, int x, int y, int anchorheight, int width, int) {
    return popupsized(owner, x, y, anchorheight, width);
}

// Unlike the base version this does not fire onpicked; callers go by the result of popupsized.
void tpoplist::itempicked(tvirtualcontrol*) {
    closemodal(1);
}

void tpoplist::setrowicon(const std::string& picture) {
    if (list != nullptr) list->setrowicon(picture);
}

void tpoplist::listnotify(tobjectex* sender) {
    try {
        if (sender != nullptr && sender == closelink) {
            itempicked(closelink);
            return;
        }
        if (list != nullptr && sender == list) {
            // The selection follows the cursor while the list is open, so a cancelled showing does
            // not bring the earlier one back.
            if (list->cursor >= 0) {
                selectedindex = list->cursor;
                selectedtext = list->itemtext(list->cursor);
            }
            callnotify(this, onchange);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
