// The pop-up menu: shows a menu text of the menu registry as rows on a scrolling page and
// answers the tag of the entry picked (0 for none). The rows are made for each showing and
// freed after it, so one pop-up can show a different menu every time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/popups/pop.h"

namespace tolvex {

class tvirtualpage;
class tvirtualpagescroll;

class tpopmenu : public tpop {
public:
    explicit tpopmenu(tvirtualform* owner = nullptr);
    // Frees an owned menu text, and with it its entries.
    ~tpopmenu() override;

    // The pop-up takes a copy of the menu text and owns it (freeing one it owned before).
    void setmenu(const std::string& menu);
    // Shows the caller's menu text, read at every showing (none: the pop-up's own).
    void usemenu(std::string* menu);
    // Shows the menu with its top-left corner at (x, y), above the anchor line when there is no
    // room below; the picked entry's tag, 0 when none was picked or the pop-up was showing.
    int32_t popupat(tvirtualform* owner, int x, int y, int anchorheight);
    // popupat at the mouse cursor with no anchor.
    int32_t popupatcursor(tvirtualform* owner);
    void itempicked(tvirtualcontrol* control) override;

    // The last showing's pick, readable after it ended.
    int32_t pickedindex = 0, pickedtag = 0;
    const std::string& menu() const { return *menuinuse_; }
    bool ownsmenu() const { return ownsmenu_ != 0; }
    // The page the rows go to, and freeing them after a showing (the rows live for one only).
    tvirtualpage* rowspage() const;
    void freerows();
    tvirtualpagescroll* scrollpage = nullptr;

private:
    std::string ownmenu_ = "MENU";
    std::string* menuinuse_ = &ownmenu_;
    uint8_t ownsmenu_ = 0;
};

// Shows the shared edit menu at the mouse cursor with the entries of the offered codes enabled
// as given; afterwards every entry is disabled again for the next control. The holder owns
// the pop-up while it shows. Answers the picked code, 0 for none.
int32_t popupeditmenu(tvirtualform* owner, tpopmenu*& holder, const std::vector<std::pair<int32_t, bool>>& offers);

// Shows the menu text at the mouse cursor in a pop-up the holder owns while it shows, then
// frees the pop-up and the menu text. Answers the picked tag, 0 for none; the picked entry's
// shortcut goes to the last argument when given. Nothing while the holder holds a pop-up.
int32_t popupmenutext(tvirtualform* owner, tpopmenu*& holder, std::string& text, std::string* pickedshortcut = nullptr);

// The edit menu's Copy and Copy All: puts the text on the clipboard. A failure leaves "Task
// failed" as the control's error text (which the command sets before trying).
bool copytoclipboard(std::string& errortext, const std::function<std::string()>& text);

} // namespace tolvex
