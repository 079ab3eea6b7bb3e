/*
 * Builds rows from a menu text, shows them in the modal loop and turns the row picked into the tag
 * of its menu entry. popupat drives a showing: it builds the rows, blocks in popup, reads what
 * itempicked stored and frees the rows again. The two free functions wrap this for a single use,
 * creating the pop-up in the caller's holder and cleaning up afterwards even if the showing threw.
 */
#include "toolkit/popups/popmenu.h"

#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "platform/win/win.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpagescroll.h"

namespace tolvex {

tpopmenu::tpopmenu(tvirtualform* owner) : tpop(owner) {
    try {
        // The header stays for its help line; only the head bar goes.
        if (header != nullptr) {
            header->setvisible(true);
            if (header->head != nullptr) header->head->setvisible(false);
        }
        enteraccepts = 0; // Enter presses the focused row
        scrollpage = dynamic_cast<tvirtualpagescroll*>(addcontrol(rootpage, "pagescroll", "", placerow));
        if (scrollpage != nullptr) {
            scrollpage->border = 0;
            scrollpage->fillheight = 0;
            scrollpage->heightmode = 1;
            scrollpage->height = 32;
        }
    } catch (...) {
        swallowed();
    }
}

tpopmenu::~tpopmenu() {
    try {
        teardown();
        // A text given through usemenu belongs to the caller and is left in the registry.
        if (ownsmenu_)
            if (tmenus* menus = getmenus()) menus->freemenu(ownmenu_);
    } catch (...) {
        swallowed();
    }
}

tvirtualpage* tpopmenu::rowspage() const {
    if (scrollpage != nullptr) return scrollpage->clientpage();
    return rootpage;
}

void tpopmenu::setmenu(const std::string& menu) {
    // A menu owned before leaves the registry, unless it is given again.
    if (ownsmenu_ && ownmenu_ != menu)
        if (tmenus* menus = getmenus()) menus->freemenu(ownmenu_);
    ownmenu_ = menu;
    // Also ends the use of a caller's text set by usemenu earlier.
    menuinuse_ = &ownmenu_;
    ownsmenu_ = 1;
}

// The pointer is kept, not the text, so the string must outlive every showing that uses it.
void tpopmenu::usemenu(std::string* menu) {
    menuinuse_ = menu != nullptr ? menu : &ownmenu_;
}

int32_t tpopmenu::popupat(tvirtualform* owner, int x, int y, int anchorheight) {
    pickedindex = 0;
    pickedtag = 0;
    // A showing under way keeps its rows.
    if (!canpopup()) return 0;
    int32_t tag = 0;
    try {
        arrowmoves = 1;
        if (tmenus* menus = getmenus()) menus->buildpage(this, rowspage(), *menuinuse_);
        // Esc or a lost activation makes popup return false, which leaves the tag at 0.
        if (popup(owner, x, y, anchorheight)) tag = pickedtag;
    } catch (...) {
        swallowed();
        tag = 0;
    }
    // Runs after a failed build or showing too, so the next showing does not start with leftover
    // rows.
    freerows();
    return tag;
}

void tpopmenu::freerows() {
    try {
        tvirtualpage* page = rowspage();
        if (page == rootpage) {
            // The header stays on the root page.
            for (int i = page->children->count() - 1; i >= 0; --i) {
                tvirtualcontrol* child = page->children->item(i);
                if (child != header && child != scrollpage) tvirtualcontrol::freecontrol(child);
            }
        } else if (page != nullptr) {
            page->freechildren();
        }
        // These may point at rows just freed.
        focused = hover = hintcontrol = nullptr;
    } catch (...) {
        swallowed();
    }
}

int32_t tpopmenu::popupatcursor(tvirtualform* owner) {
    const plat::point at = plat::win::cursorpos();
    return popupat(owner, at.x, at.y, 0);
}

void tpopmenu::itempicked(tvirtualcontrol* control) {
    // A row's tag holds the index of its menu entry, and the registry maps that index to the
    // entry's own tag. Both are stored before closemodal because popupat reads them once the loop
    // has ended.
    pickedindex = control != nullptr ? control->tag : 0;
    tmenus* menus = getmenus();
    pickedtag = menus != nullptr ? menus->tagof(pickedindex) : 0;
    closemodal(1);
}

int32_t popupeditmenu(tvirtualform* owner, tpopmenu*& holder, const std::vector<std::pair<int32_t, bool>>& offers) {
    tmenus* menus = getmenus();
    // A filled holder means that this caller's pop-up is still showing, so a second request is
    // dropped.
    if (menus == nullptr || owner == nullptr || holder != nullptr) return 0;
    int32_t code = 0;
    try {
        for (const auto& [tag, on] : offers)
            menus->setenabled(menus->finditem(editmenu, tag), on);
        holder = new tpopmenu(owner);
        holder->usemenu(&editmenu);
        code = holder->popupatcursor(owner);
    } catch (...) {
        swallowed();
    }
    // A separate try block, so the shared entries are disabled again even when the showing failed.
    try {
        // The menu is shared: the next control enables what it offers.
        for (int index : tmenus::menuindexes(editmenu))
            menus->setenabled(index, false);
        tvirtualform::freeform(holder);
    } catch (...) {
        swallowed();
    }
    return code;
}

int32_t popupmenutext(tvirtualform* owner, tpopmenu*& holder, std::string& text, std::string* pickedshortcut) {
    tmenus* menus = getmenus();
    if (menus == nullptr || owner == nullptr || holder != nullptr) return 0;
    int32_t tag = 0;
    try {
        holder = new tpopmenu(owner);
        holder->usemenu(&text);
        tag = holder->popupatcursor(owner);
        // The shortcut must be read before freemenu below, while the registry still has the
        // entries that pickedindex refers to.
        if (pickedshortcut != nullptr) *pickedshortcut = menus->shortcutof(holder->pickedindex);
    } catch (...) {
        swallowed();
    }
    try {
        if (holder != nullptr) {
            tvirtualform* menu = holder;
            // Cleared first, so code that runs during the freeing does not find a pop-up on its
            // way out.
            holder = nullptr;
            tvirtualform::freeform(menu);
        }
        menus->freemenu(text);
    } catch (...) {
        swallowed();
    }
    return tag;
}

bool copytoclipboard(std::string& errortext, const std::function<std::string()>& text) {
    // Set before text() is called, so an exception while building the text leaves the message as
    // well; success does not clear it.
    errortext = "Task failed";
    try {
        return plat::win::setclipboardtext(text());
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
