/*
 * Stores menu entries in one table and turns menus into rows on a popup form. A menu is only a
 * text: "MENU" followed by four-byte little-endian table indexes, so a change to an entry shows in
 * each menu that names it when the menu is next built. Adding an entry fills a table slot and
 * appends its index; buildpage walks the indexes, creates the rows and sizes the popup. freemenu
 * gives the slots back for reuse, so copies of a freed menu's text must not be used afterwards.
 */
#include "toolkit/menus/menus.h"

#include <algorithm>
#include <cmath>

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/littleendian.h"
#include "core/general/textroutines.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "imaging/loading/imageformats.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/virtualmenuitem.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpagescroll.h"

namespace tolvex {

// Balances the counting in addentry for entries still in use. Slot 0 is skipped because it never
// holds an entry.
tmenus::~tmenus() {
    for (size_t i = 1; i < entries_.size(); ++i)
        if (entries_[i].inuse) countobjectkind(okmenuitems, countdown);
}

bool tmenus::ismenu(const std::string& text) {
    return text.size() >= 4 && sametext(text.substr(0, 4), "MENU");
}

// Reads whole indexes only: a text of 14 bytes yields those at 4 and 8 and ignores the last two
// bytes. The values are not checked against the table, so callers go through isvalid or entry.
std::vector<int> tmenus::menuindexes(const std::string& menu) {
    std::vector<int> indexes;
    if (menu.size() < 8 || !ismenu(menu)) return indexes;
    for (size_t at = 4; at + 4 <= menu.size(); at += 4)
        indexes.push_back(getle<int32_t>(menu, at));
    return indexes;
}

// Index 0 is never valid, which lets it stand for "none" in results. The lower bound is tested
// before the cast, so a negative index is not turned into a huge one.
bool tmenus::isvalid(int index) const {
    return index >= 1 && size_t(index) < entries_.size() && entries_[index].inuse;
}

// Points into the table itself, so removing the entry blanks what the pointer shows.
const tmenuentry* tmenus::entry(int index) const {
    return isvalid(index) ? &entries_[index] : nullptr;
}

int tmenus::addentry(std::string* menu, const std::string& kind, const std::string& caption, const std::string& icon,
                     const std::string& hint, const std::string& shortcut, int32_t tag, bool enabled) {
    try {
        // The first use creates slot 0 as a placeholder, so real entries start at 1.
        if (entries_.empty()) entries_.resize(1);
        // The lowest free slot wins: with 1 to 3 in use and 2 removed, the next entry becomes 2.
        size_t index = 1;
        while (index < entries_.size() && entries_[index].inuse)
            ++index;
        if (index == entries_.size()) entries_.emplace_back();
        tmenuentry& e = entries_[index];
        e.kind = kind.empty() ? "menuitem" : kind;
        e.caption = caption;
        e.hint = hint;
        e.icon = isimagedata(icon) ? icon : "";
        e.shortcut = upperascii(shortcut);
        e.enabled = enabled;
        e.tag = tag;
        // Set only after the texts are copied, so an exception while copying leaves the slot free
        // and uncounted.
        e.inuse = true;
        countobjectkind(okmenuitems, countup);
        // Adding entry 3 to an empty text gives "MENU" and the bytes 3, 0, 0, 0.
        if (menu != nullptr) {
            ensuremenu(*menu);
            putle(*menu, static_cast<int32_t>(index));
        }
        return int(index);
    } catch (...) {
        swallowed();
        return 0;
    }
}

int tmenus::additem(std::string& menu, const std::string& caption, const std::string& icon, const std::string& hint,
                    const std::string& shortcut, int32_t tag, bool enabled) {
    return addentry(&menu, "menuitem", caption, icon, hint, shortcut, tag, enabled);
}

// With tag 0 a separator cannot be found by finditem, and so cannot be enabled by tag.
int tmenus::addsep(std::string& menu) {
    return addentry(&menu, "sep", "-", "", "", "", 0, false);
}

int tmenus::addtitle(std::string& menu, const std::string& caption, const std::string& icon, const std::string& hint) {
    return addentry(&menu, "titlesmall", caption, icon, hint, "", 0, true);
}

bool tmenus::removeentry(int index) {
    if (!isvalid(index)) return false;
    // The blank entry is no longer in use, which hands the slot back to addentry.
    entries_[index] = tmenuentry{};
    countobjectkind(okmenuitems, countdown);
    return true;
}

bool tmenus::freemenu(std::string& menu) {
    bool removed = false;
    // The removal must stand before the "or": the other way round, the first success would skip
    // all later removals.
    for (int index : menuindexes(menu))
        removed = removeentry(index) || removed;
    menu.clear();
    return removed;
}

// A text that is not a menu is replaced, not extended.
void tmenus::ensuremenu(std::string& text) {
    if (!ismenu(text)) text = "MENU";
}

uint8_t tmenus::keyletter(const std::string& text) {
    if (text.empty()) return 0;
    const auto c = static_cast<uint8_t>(text[0]);
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

// Takes the first character after the first run of ampersands: "Cu&t" gives T and "&&x" gives X. A
// caption with no ampersand, or with nothing after it, gives 0.
uint8_t tmenus::accelerator(const std::string& caption) {
    const size_t amp = caption.find('&');
    if (amp == std::string::npos) return 0;
    const size_t at = caption.find_first_not_of('&', amp + 1);
    return at == std::string::npos ? 0 : keyletter(caption.substr(at, 1));
}

// "CTRL+T" is shown as "Ctrl+T": all lower case, then the first and last characters raised.
std::string tmenus::displayshortcut(const std::string& shortcut) {
    std::string shown = lowerascii(shortcut);
    if (shown.empty()) return shown;
    shown.front() = static_cast<char>(keyletter(shown.substr(0, 1)));
    shown.back() = static_cast<char>(keyletter(shown.substr(shown.size() - 1)));
    return shown;
}

// Tag 0 marks entries without a command and is never searched for. With duplicate tags the first
// in menu order wins, and a result of 0 is ignored by the setters.
int tmenus::finditem(const std::string& menu, int32_t tag) const {
    if (tag == 0) return 0;
    for (int index : menuindexes(menu))
        if (isvalid(index) && entries_[size_t(index)].tag == tag) return index;
    return 0;
}

void tmenus::enablebytag(const std::string& menu, int32_t tag, bool enabled) {
    setenabled(finditem(menu, tag), enabled);
}

int32_t tmenus::tagof(int index) const {
    return isvalid(index) ? entries_[size_t(index)].tag : 0;
}

std::string tmenus::shortcutof(int index) const {
    return isvalid(index) ? entries_[size_t(index)].shortcut : std::string();
}

void tmenus::setcaption(int index, const std::string& caption) {
    if (isvalid(index)) entries_[size_t(index)].caption = caption;
}

void tmenus::seticon(int index, const std::string& icon) {
    // Follows the rule of addentry: anything that is not image data clears the icon.
    if (isvalid(index)) entries_[size_t(index)].icon = isimagedata(icon) ? icon : "";
}

void tmenus::setenabled(int index, bool flag) {
    if (isvalid(index)) entries_[size_t(index)].enabled = flag;
}

namespace {

// The pointer is the popup that buildpage hands over with each row, so the popup must outlive its
// rows.
void onpicked(void* popup, tobjectex* sender) {
    static_cast<tvirtualform*>(popup)->itempicked(dynamic_cast<tvirtualcontrol*>(sender));
}

int uitextwidth(const std::string& text) {
    return uifontmap != nullptr ? uifontmap->textwidth(text) : 0;
}

} // namespace

// Works in two passes, because the shortcut column can be placed only when the widest caption is
// known: the first creates and measures the rows, the second gives them common tab stops and a
// common icon column. A null page means the popup's root page.
void tmenus::buildpage(tvirtualform* popup, tvirtualpage* page, const std::string& menu) {
    if (popup == nullptr || popup->rootpage == nullptr) return;
    try {
        if (page == nullptr) page = popup->rootpage;
        // The scrolling page around the rows, when there is one: its height is set below.
        auto* scroller = dynamic_cast<tvirtualpagescroll*>(page->parent);
        if (scroller != nullptr) scroller->heightmode = 1;
        std::vector<tvirtualmenuitem*> items;
        int widestcaption = 0, widestshortcut = 0, iconwidth = 0;
        bool anyicon = false;
        for (int index : menuindexes(menu)) {
            const tmenuentry* e = entry(index);
            if (e == nullptr) continue;
            // Titles, separators and other kinds get no click handler and count only towards the
            // caption width.
            if (lowerascii(e->kind) != "menuitem") {
                tvirtualcontrol* c = page->addchild(e->kind, e->caption, {}, placerow, e->hint, e->icon);
                if (c == nullptr) continue;
                const std::string kind = lowerascii(e->kind);
                if (kind == "title" || kind == "titlesmall") c->cornerstyle = 2;
                widestcaption = std::max(widestcaption, c->preferredwidth());
                continue;
            }
            const std::string shown = displayshortcut(e->shortcut);
            auto* item = dynamic_cast<tvirtualmenuitem*>(
                page->addchild("menuitem", e->caption + "\t" + shown, {&onpicked, popup}, placerow, e->hint));
            if (item == nullptr) continue;
            item->seticon(e->icon);
            item->setenabled(e->enabled);
            // The row carries the table index, not the entry's own tag; tagof turns one into the
            // other.
            item->tag = index;
            item->shortcuttext = e->shortcut;
            item->acceleratorletter = accelerator(e->caption);
            item->highlightframe = 0;
            item->border = 0;
            if (item->hasicon()) {
                anyicon = true;
                iconwidth = std::max(iconwidth, item->iconwidth());
            }
            int w = uitextwidth(e->caption);
            // Captions without an ampersand get its width added, so they are measured like those
            // that have one.
            if (e->caption.find('&') == std::string::npos) w += uitextwidth("&");
            widestcaption = std::max(widestcaption, w);
            widestshortcut = std::max(widestshortcut, uitextwidth(shown));
            items.push_back(item);
        }
        if (anyicon) iconwidth += 5;
        const float scale = uiscale > 0 ? uiscale : 1.0f;
        // The measured width is divided by the scale: 120 pixels at a scale of 1.5 gives "L80".
        const std::string tabs =
            "TABS:S1,L0,L" + std::to_string(static_cast<int>(std::nearbyint(widestcaption / double(scale))));
        for (tvirtualmenuitem* item : items) {
            item->settabs(tabs);
            item->iconcolumn = iconwidth;
        }
        // The rows must be laid out before their total height is read. With no rows the popup
        // keeps its size.
        page->layout();
        if (page->children->count() == 0) return;
        const tvirtualcontrol* root = popup->rootpage;
        const int b = root->border;
        const bool headershown = popup->header != nullptr && popup->header->visible;
        const int headerh = headershown ? popup->header->preferredheight() : 0;
        int content = std::max(page->childrenheight(), 0);
        // On the root page the children's height includes the header and both borders: 230 with a
        // header of 24 and a border of 3 leaves 200 for the rows.
        if (page == root) content = std::max(content - headerh - 2 * b, 0); // the rows follow the header
        // Limited to the screen: at a screen height of 768 the same header and border leave 738,
        // so 900 of content is cut to 738 and scrolls if there is a scrolling page.
        const int height = std::clamp(content, 0, std::max(plat::win::screenheight() - headerh - 2 * b, 0));
        const bool scrolls = scroller != nullptr && height < content;
        // At scale 1 with no scroll bar, a border of 3, icons of 21, captions of 120 and shortcuts
        // of 40 give 5 + 6 + 21 + 120 + 40 + 2 = 194.
        const int width = (scrolls ? pagescrollbarsize : 0) + static_cast<int>(std::nearbyint(5 / double(scale))) +
                          2 * b + iconwidth + widestcaption + widestshortcut + 2;
        if (scroller != nullptr) {
            scroller->showscrollbar(scrolls);
            scroller->setheight(height);
            scroller->layout();
            if (scrolls) popup->setfocuscontrol(scroller->scrollbar);
        }
        // The top left corner stays where it is; only the size changes.
        const plat::rect at = popup->bounds();
        popup->setbounds({at.left, at.top, at.left + width, at.top + headerh + 2 * b + height});
    } catch (...) {
        swallowed();
    }
}

tmenus* getmenus() {
    return getservice<tmenus>(&menusslot);
}

} // namespace tolvex
