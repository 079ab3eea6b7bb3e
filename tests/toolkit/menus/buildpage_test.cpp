// Rows and size of a pop-up menu as buildpage makes them, against the sizes worked out here.
#include <cmath>

#include "core/diag/frameworkstatistics.h"
#include "tests/toolkit/popups/popupfixture.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/virtualmenuitem.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpagescroll.h"

namespace tolvex {
namespace {

constexpr const char* icon = "T2A00E00)3000fOrPl()~000GL5GgQ1fgPagMLggQfggbggMggQfggbggMggQKLL0000#";

class BuildPage : public testing::popuptest {
protected:
    std::string menu;
    void TearDown() override {
        // The entries live in menus() and not in the text, so they are freed here, before the base
        // class takes its fixture down.
        menus().freemenu(menu);
        popuptest::TearDown();
    }
};

int rounded(double v) {
    // nearbyint takes halves to the even neighbour in the default rounding mode, so 2.5 becomes 2
    // and 3.5 becomes 4. The 5 pixel margin below therefore counts 5 at scale 1 and 2 at scale 2.
    return static_cast<int>(std::nearbyint(v));
}

TEST_F(BuildPage, ATitleAnItemAndASeparatorGiveTheWorkedOutSizeAndColumns) {
    menus().addtitle(menu, "Program options", "", "Options");
    const int item = menus().additem(menu, "Open", icon, "Opens", "ctrl+o", 5, true);
    menus().addsep(menu);
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        // Set before the popup is constructed, so that nothing of it is measured at the previous
        // scale.
        uiscale = scale;
        tpopmenu popup(owner.get());
        // Only the left and top corner, 40 and 50, survive buildpage; the 100 by 100 size is
        // replaced by the computed one.
        popup.setbounds({40, 50, 140, 150});
        tvirtualpage* page = popup.rowspage();
        menus().buildpage(&popup, page, menu);
        ASSERT_EQ(page->children->count(), 3);
        tvirtualcontrol* title = page->children->item(0);
        auto* row = dynamic_cast<tvirtualmenuitem*>(page->children->item(1));
        tvirtualcontrol* sep = page->children->item(2);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(title->cornerstyle, 2);
        EXPECT_EQ(title->hinttext, "Options");
        EXPECT_EQ(row->tag, item);
        EXPECT_EQ(row->border, 0);
        EXPECT_EQ(row->shortcuttext, "CTRL+O");

        // The caption without "&" counts the width of one; the widest caption is the title's
        // when it is wider.
        const tfontmap& map = *uifontmap;
        const int caption = map.textwidth("Open") + map.textwidth("&");
        const int widest = std::max(title->preferredwidth(), caption);
        const int iconcolumn = row->iconwidth() + 5;
        EXPECT_EQ(row->iconcolumn, iconcolumn);
        // The tab stop goes down to unscaled units and back, rounding twice: at scale 2 a widest
        // of 81 gives 40.5, then 40, then 80, one pixel short of the text.
        EXPECT_EQ(row->tabstext(), "TABS:S1,L0,L" + std::to_string(rounded(rounded(widest / scale) * scale)) + ",");
        const int border = popup.rootpage->border;
        // The shortcut is measured as it is displayed, Ctrl+O, while the row keeps the stored
        // CTRL+O; the two can differ in width.
        const int width = rounded(5 / scale) + 2 * border + iconcolumn + widest + map.textwidth("Ctrl+O") + 2;
        const int content = title->preferredheight() + row->preferredheight() + sep->preferredheight();
        EXPECT_EQ(popup.bounds(),
                  (plat::rect{40, 50, 40 + width, 50 + popup.header->preferredheight() + 2 * border + content}));
        // The page holds the rows alone, so header and borders are left out here; they count in
        // the popup's bounds only.
        EXPECT_EQ(popup.scrollpage->height, content);
        EXPECT_FALSE(popup.scrollpage->isscrollbarshown());
    }
}

TEST_F(BuildPage, ALongMenuScrollsWithinTheScreen) {
    for (int i = 0; i < 500; ++i)
        menus().additem(menu, "Entry " + std::to_string(i), "", "", "", i + 1, true);
    tpopmenu popup(owner.get());
    popup.usemenu(&menu);
    // Read after the popup exists, so its own controls are in the base and the difference later is
    // one control for each of the 500 entries.
    const int32_t controls = frameworkcounters.controlsinuse;
    int32_t during = 0;
    plat::rect shown;
    bool scrollbarshown = false, scrollbarfocused = false;
    // popupat returns only when the menu closes, so the first function reads the state while it is
    // open and then sends Escape, which gives the tag 0 checked below.
    const int32_t tag = testing::popuptest::during({[&] {
                                                       during = frameworkcounters.controlsinuse;
                                                       shown = popup.bounds();
                                                       auto* scroll =
                                                           dynamic_cast<tvirtualpagescroll*>(popup.scrollpage);
                                                       scrollbarshown = scroll->isscrollbarshown();
                                                       scrollbarfocused = popup.focused == scroll->scrollbar;
                                                       key(XK_Escape);
                                                   }},
                                                   [&] { return popup.popupat(owner.get(), 100, 100, 0); });
    EXPECT_EQ(tag, 0);
    EXPECT_EQ(during - controls, 500);
    EXPECT_EQ(frameworkcounters.controlsinuse, controls);
    // The whole height of the screen: the header and the frame take their share of it.
    EXPECT_EQ(shown.top, 0);
    EXPECT_EQ(shown.height(), 768);
    EXPECT_TRUE(scrollbarshown);
    EXPECT_TRUE(scrollbarfocused);
}

} // namespace
} // namespace tolvex
