/*
 * Builds the edit menu into an empty text and checks what the shared menu store holds for it. The
 * text yields entry indexes, each index is looked up in getmenus(), and the live counter of menu
 * items is compared before building, after building and after freeing.
 */
#include "toolkit/menus/editmenu.h"

#include "core/services/counters.h"
#include "core/services/getters.h"
#include "support/processstate.h"
#include "toolkit/menus/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tolvex;

class editmenu : public frameworktest {};

TEST_F(editmenu, twelvedisabledentriesinorder) {
    // Other code may already hold menu items, so the counter is compared with this start value and
    // not with zero.
    const int32_t before = objectkindvalue(okmenuitems);
    std::string menu;
    buildeditmenu(menu);
    const std::vector<int> indexes = tmenus::menuindexes(menu);
    // Fatal on a mismatch, because the loop below uses each position to read the 12-row table.
    ASSERT_EQ(indexes.size(), 12u);
    // Rows stand in menu order; the separator counts as an entry of its own, with caption "-" and
    // tag 0.
    const struct {
        const char* kind;
        const char* caption;
        const char* shortcut;
        int tag;
    } expected[] = {
        {"menuitem", "Cu&t", "CTRL+T", 1},
        {"menuitem", "&Copy", "CTRL+C", 2},
        {"menuitem", "Copy &All", "CTRL+A", 9},
        {"menuitem", "&Paste", "CTRL+P", 3},
        {"menuitem", "&Delete", "CTRL+D", 4},
        {"menuitem", "&Select All", "CTRL+S", 8},
        {"sep", "-", "", 0},
        {"menuitem", "&Upper Case", "CTRL+U", 5},
        {"menuitem", "&Lower Case", "CTRL+L", 6},
        {"menuitem", "&Edit", "CTRL+E", 7},
        {"menuitem", "P&rint", "CTRL+X", 12},
        {"menuitem", "Print &Markers", "", 13},
    };
    for (size_t i = 0; i < indexes.size(); ++i) {
        SCOPED_TRACE(expected[i].caption);
        const tmenuentry* e = getmenus()->entry(indexes[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind, expected[i].kind);
        EXPECT_EQ(e->caption, expected[i].caption);
        EXPECT_EQ(e->shortcut, expected[i].shortcut);
        EXPECT_EQ(e->tag, expected[i].tag);
        EXPECT_FALSE(e->enabled);
        // Every entry but the separator and the last one shows a text picture.
        EXPECT_EQ(!e->icon.empty(), i != 6 && i != 11);
    }
    EXPECT_EQ(getmenus()->entry(indexes[11])->hint, "Tick: Show print related guides and information");
    EXPECT_EQ(objectkindvalue(okmenuitems), before + 12);
    EXPECT_TRUE(getmenus()->freemenu(menu));
    EXPECT_EQ(objectkindvalue(okmenuitems), before);
}

} // namespace
