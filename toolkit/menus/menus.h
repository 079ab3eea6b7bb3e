// The registry of menu entries. A menu is a text: "MENU" and then the registry index of each
// entry, 4 bytes little-endian, in display order. Whoever builds a menu adds entries to its
// text and hands it to a pop-up menu (toolkit/popups/popmenu.h), which shows the entries as
// rows built by buildpage and answers the tag of the one picked.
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

class tvirtualform;
class tvirtualpage;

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
    int addtitle(std::string& menu, const std::string& caption, const std::string& icon = "",
                 const std::string& hint = "");
    bool removeentry(int index);
    // Removes every entry the menu lists and empties it; true when any was removed.
    bool freemenu(std::string& menu);

    bool isvalid(int index) const;
    // The entry at a valid index, else nullptr.
    const tmenuentry* entry(int index) const;
    // The indexes a menu text lists (none for a text shorter than 8 bytes or without "MENU").
    static std::vector<int> menuindexes(const std::string& menu);
    static bool ismenu(const std::string& text);
    // A text that is no menu becomes the empty menu "MENU".
    static void ensuremenu(std::string& text);
    // The first character with a to z turned to A to Z; 0 for an empty text.
    static uint8_t keyletter(const std::string& text);
    // The first character other than "&" after the first "&", upper-cased; 0 without one.
    static uint8_t accelerator(const std::string& caption);
    // A stored shortcut as rows show it: first and last characters upper case, the rest
    // lower case ("CTRL+C" shows "Ctrl+C").
    static std::string displayshortcut(const std::string& shortcut);

    // The first entry of the menu with the tag; 0 when none, and always for tag 0.
    int finditem(const std::string& menu, int32_t tag) const;
    void enablebytag(const std::string& menu, int32_t tag, bool enabled);
    // Getters answer 0 or empty and setters do nothing for an invalid index.
    int32_t tagof(int index) const;
    std::string shortcutof(int index) const;
    void setcaption(int index, const std::string& caption);
    // Text that is no image data leaves the entry without an icon.
    void seticon(int index, const std::string& icon);
    void setenabled(int index, bool flag);

    // Adds the menu's entries to the page (the pop-up's root page when none) as rows, then
    // sizes the pop-up to them, keeping its position: one full-width row per valid entry,
    // "menuitem" rows with the caption and the shortcut in two tab columns after the icon
    // column and the pop-up's itempicked as click handler.
    void buildpage(tvirtualform* popup, tvirtualpage* page, const std::string& menu);

private:
    std::vector<tmenuentry> entries_; // index 0 is never used
};

} // namespace tolvex
