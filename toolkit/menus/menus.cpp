#include "toolkit/menus/menus.h"

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/littleendian.h"
#include "core/general/textroutines.h"
#include "core/services/counters.h"
#include "imaging/loading/imageformats.h"

namespace tolvex {

tmenus::~tmenus() {
    for (size_t i = 1; i < entries_.size(); ++i)
        if (entries_[i].inuse) countobjectkind(okmenuitems, countdown);
}

bool tmenus::ismenu(const std::string& text) {
    return text.size() >= 4 && sametext(text.substr(0, 4), "MENU");
}

std::vector<int> tmenus::menuindexes(const std::string& menu) {
    std::vector<int> indexes;
    if (menu.size() < 8 || !ismenu(menu)) return indexes;
    for (size_t at = 4; at + 4 <= menu.size(); at += 4)
        indexes.push_back(getle<int32_t>(menu, at));
    return indexes;
}

bool tmenus::isvalid(int index) const {
    return index >= 1 && size_t(index) < entries_.size() && entries_[index].inuse;
}

const tmenuentry* tmenus::entry(int index) const {
    return isvalid(index) ? &entries_[index] : nullptr;
}

int tmenus::addentry(std::string* menu, const std::string& kind, const std::string& caption, const std::string& icon,
                     const std::string& hint, const std::string& shortcut, int32_t tag, bool enabled) {
    try {
        if (entries_.empty()) entries_.resize(1);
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
        e.inuse = true;
        countobjectkind(okmenuitems, countup);
        if (menu != nullptr) {
            if (!ismenu(*menu)) *menu = "MENU";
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

int tmenus::addsep(std::string& menu) {
    return addentry(&menu, "sep", "-", "", "", "", 0, false);
}

int tmenus::addtitle(std::string& menu, const std::string& caption, const std::string& icon, const std::string& hint) {
    return addentry(&menu, "titlesmall", caption, icon, hint, "", 0, true);
}

bool tmenus::removeentry(int index) {
    if (!isvalid(index)) return false;
    entries_[index] = tmenuentry{};
    countobjectkind(okmenuitems, countdown);
    return true;
}

bool tmenus::freemenu(std::string& menu) {
    bool removed = false;
    for (int index : menuindexes(menu))
        removed = removeentry(index) || removed;
    menu.clear();
    return removed;
}

uint8_t tmenus::keyletter(const std::string& text) {
    if (text.empty()) return 0;
    const auto c = static_cast<uint8_t>(text[0]);
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

} // namespace tolvex
