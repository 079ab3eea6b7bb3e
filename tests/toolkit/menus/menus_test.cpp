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
    EXPECT_EQ(menus.addtitle(second, "Title", "", ""), 3);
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
    EXPECT_EQ(tmenus::menuindexes(second), (std::vector<int>{3, 1}));
}

TEST(menus, shortorforeigntextslistnoentries) {
    for (const std::string& text :
         {std::string(""), std::string("MENU"), std::string("MENU\x01\0\0", 7), std::string("MUNE\x01\0\0\0", 8)})
        EXPECT_TRUE(tmenus::menuindexes(text).empty());
    EXPECT_EQ(tmenus::menuindexes(std::string("menu\x05\0\0\0\x06", 9)), std::vector<int>{5});
}

} // namespace
