/*
 * Exercises the menu store on local tmenus objects: entries sit in numbered slots of the object,
 * and a menu is a text that lists their indexes. One object serves several menus, so slot numbers
 * run on across them. The tests add, look up, change and free entries through both routes, by
 * index and by menu text, and also check the static helpers for the text format, accelerator
 * letters and shortcut display.
 */
#include <gtest/gtest.h>

#include "core/services/counters.h"
#include "toolkit/menus/menus.h"

namespace {

using namespace tolvex;

TEST(menus, entriesfillthelowestfreeslotandlistthemselvesinthemenutext) {
    tmenus menus; // owned by the test, not registered
    std::string first = "junk", second;
    EXPECT_EQ(menus.additem(first, "&Open", "not an image", "Opens", "ctrl+o", 7, true), 1);
    EXPECT_EQ(menus.addsep(first), 2);
    // A second menu text still takes the next slot of the same object, 3, and not 1.
    EXPECT_EQ(menus.addtitle(second, "Title", "", ""), 3);
    // Four letters, then four bytes per index with the low byte first: 4 + 2 * 4 = 12. The length
    // is passed because the zero bytes would end a plain literal.
    EXPECT_EQ(first, std::string("MENU\x01\0\0\0\x02\0\0\0", 12)); // not a menu before: replaced
    EXPECT_EQ(tmenus::menuindexes(first), (std::vector<int>{1, 2}));

    const tmenuentry* open = menus.entry(1);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut, "CTRL+O");
    EXPECT_EQ(open->icon, ""); // only image data is kept
    EXPECT_TRUE(open->enabled);
    EXPECT_EQ(menus.entry(2)->kind, "sep");
    EXPECT_FALSE(menus.entry(2)->enabled);
    EXPECT_EQ(menus.entry(3)->kind, "titlesmall");

    const int32_t live = objectkindvalue(okmenuitems);
    EXPECT_TRUE(menus.freemenu(first));
    EXPECT_EQ(first, "");
    EXPECT_EQ(objectkindvalue(okmenuitems), live - 2);
    EXPECT_EQ(menus.entry(1), nullptr);
    EXPECT_FALSE(menus.freemenu(first));
    // Freed slots are taken again, lowest first.
    EXPECT_EQ(menus.additem(second, "Again", "", "", "", 0, false), 1);
    // Indexes keep the order of adding, so the reused slot 1 comes after 3.
    EXPECT_EQ(tmenus::menuindexes(second), (std::vector<int>{3, 1}));
}

TEST(menus, shortorforeigntextslistnoentries) {
    for (const std::string& text :
         {std::string(""), std::string("MENU"), std::string("MENU\x01\0\0", 7), std::string("MUNE\x01\0\0\0", 8)})
        EXPECT_TRUE(tmenus::menuindexes(text).empty());
    // The header matches in lower case too, and the single byte left after index 5 is too short
    // for another index and is ignored.
    EXPECT_EQ(tmenus::menuindexes(std::string("menu\x05\0\0\0\x06", 9)), std::vector<int>{5});
}

} // namespace

namespace {

using namespace tolvex;

TEST(tmenus, FindItemAnswersTheFirstEntryWithTheTagAndNoneForTagZero) {
    tmenus menus;
    std::string menu, other;
    menus.addsep(menu);                                              // 1, tag 0
    const int seven = menus.additem(menu, "A", "", "", "", 7, true); // 2
    menus.additem(menu, "B", "", "", "", 7, true);                   // 3
    const int elsewhere = menus.additem(other, "C", "", "", "", 9, true);
    EXPECT_EQ(menus.finditem(menu, 7), seven);
    EXPECT_EQ(menus.finditem(menu, 0), 0); // although the separator carries tag 0
    EXPECT_EQ(menus.finditem(menu, 9), 0); // only the menu's own entries count
    EXPECT_EQ(menus.finditem(other, 9), elsewhere);
    EXPECT_EQ(menus.finditem("", 7), 0);

    menus.enablebytag(menu, 7, false);
    EXPECT_FALSE(menus.entry(seven)->enabled);
    EXPECT_TRUE(menus.entry(seven + 1)->enabled); // the first one only
    menus.enablebytag(menu, 42, false);           // none: nothing
    menus.removeentry(seven);
    EXPECT_EQ(menus.finditem(menu, 7), seven + 1); // a freed index no longer answers
}

TEST(tmenus, AccessorsIgnoreInvalidIndexes) {
    tmenus menus;
    std::string menu;
    const int item = menus.additem(menu, "Copy", "", "", "alt+x", 5, true);
    EXPECT_EQ(menus.tagof(item), 5);
    EXPECT_EQ(menus.shortcutof(item), "ALT+X");
    menus.setcaption(item, "Paste");
    menus.setenabled(item, false);
    EXPECT_EQ(menus.entry(item)->caption, "Paste");
    EXPECT_FALSE(menus.entry(item)->enabled);
    menus.seticon(item, "not image data");
    EXPECT_EQ(menus.entry(item)->icon, "");
    menus.removeentry(item);
    // Zero, a negative number, a slot just freed and one never used: getters answer 0 or empty
    // text, and setters leave the entry absent.
    for (int bad : {0, -1, item, 99}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(menus.tagof(bad), 0);
        EXPECT_EQ(menus.shortcutof(bad), "");
        menus.setcaption(bad, "x");
        menus.seticon(bad, "x");
        menus.setenabled(bad, true);
        EXPECT_EQ(menus.entry(bad), nullptr);
    }
}

TEST(tmenus, AcceleratorsAndShownShortcuts) {
    // The first character that follows an "&" and is not one itself is taken, in upper case: "&b
    // &c" gives B, "&&x" gives X, and a trailing "&" gives 0.
    struct {
        const char* caption;
        uint8_t letter;
    } accelerators[] = {{"Save &as", 'A'}, {"&&x", 'X'}, {"no letter", 0}, {"trailing&", 0},
                        {"&&", 0},         {"a&1", '1'}, {"&b &c", 'B'}};
    for (const auto& c : accelerators) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(tmenus::accelerator(c.caption), c.letter);
    }
    // The first and last characters are shown in upper case and those between in lower case, which
    // is why DEL comes out as DeL.
    struct {
        const char* stored;
        const char* shown;
    } shortcuts[] = {{"CTRL+C", "Ctrl+C"}, {"ALT+X", "Alt+X"}, {"F", "F"}, {"f", "F"}, {"", ""}, {"DEL", "DeL"}};
    for (const auto& c : shortcuts) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(tmenus::displayshortcut(c.stored), c.shown);
    }
    std::string text = "junk";
    tmenus::ensuremenu(text);
    EXPECT_EQ(text, "MENU");
    text = std::string("menu\x02\0\0\0", 8);
    tmenus::ensuremenu(text);
    EXPECT_EQ(text.size(), 8u); // a menu stays as it was
}

} // namespace
