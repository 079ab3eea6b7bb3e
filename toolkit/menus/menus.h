// The registry of menu entries. A menu is a text: "MENU" and then the registry index of each
// entry, 4 bytes little-endian, in display order. Whoever builds a menu adds entries to its
// text; the pop-up menus that show them come with the toolkit's windows.
#pragma once

#include "core/services/rootobject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

struct tmenuentry {
    std::string kind; // "menuitem", "sep", "titlesmall" or another control keyword
    std::string caption;
    std::string hint;
    std::string icon;     // image data only
    std::string shortcut; // upper case: "CTRL+C"
    bool enabled = false;
    int32_t tag = 0;
    bool inuse = false;
};

class tmenus : public trootobject {
public:
    ~tmenus() override;

    // A new entry in the lowest free slot (from 1), appended to the menu text when one is given;
    // answers its index, 0 on failure.
    int addentry(std::string* menu, const std::string& kind, const std::string& caption, const std::string& icon,
                 const std::string& hint, const std::string& shortcut, int32_t tag, bool enabled);
    int additem(std::string& menu, const std::string& caption, const std::string& icon, const std::string& hint,
                const std::string& shortcut, int32_t tag, bool enabled);
    int addsep(std::string& menu);
    int addtitle(std::string& menu, const std::string& caption, const std::string& icon, const std::string& hint);
    bool removeentry(int index);
    // Removes every entry the menu lists and empties it; true when any was removed.
    bool freemenu(std::string& menu);

    bool isvalid(int index) const;
    // The entry at a valid index, else nullptr.
    const tmenuentry* entry(int index) const;
    // The indexes a menu text lists (none for a text shorter than 8 bytes or without "MENU").
    static std::vector<int> menuindexes(const std::string& menu);
    static bool ismenu(const std::string& text);
    // The first character with a to z turned to A to Z; 0 for an empty text.
    static uint8_t keyletter(const std::string& text);

private:
    std::vector<tmenuentry> entries_; // index 0 is never used
};

} // namespace tolvex
