/*
 * Drives pop-up menus and plain pop-ups on the headless back end and checks what they answer, who
 * owns the menu entries and where the window is placed. A test opens a pop-up with a blocking
 * call, and queued steps inject clicks and keys into its loop until something closes it. Rows
 * exist only during a showing, so steps look them up afresh, while the answer is checked after the
 * call returns. Global counts of controls and menu items, taken beforehand, show whether rows and
 * entries are released.
 */
#include "core/diag/frameworkstatistics.h"
#include "core/services/counters.h"
#include "platform/win/headless.h"
#include "tests/toolkit/popups/popupfixture.h"
#include "toolkit/menus/virtualmenuitem.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

// Holds one menu of four entries that tests lend to their pop-ups. The pop-ups do not own it, so
// the fixture frees it itself.
class PopMenu : public testing::popuptest {
protected:
    // Rows in order: Open (11), Gone (12, disabled), Save &as (13, CTRL+S), Close (14).
    std::string menu;
    // What additem returned for the entries, in row order. A row carries this number as its tag,
    // which is not the tag given to additem: the third row answers 13 but is found through
    // index[2].
    std::vector<int> index;
    void SetUp() override {
        popuptest::SetUp();
        // Elements of a braced list are evaluated from left to right, so the entries are added in
        // the order written.
        index = {menus().additem(menu, "&Open", "", "Opens", "", 11, true),
                 menus().additem(menu, "&Gone", "", "", "", 12, false),
                 menus().additem(menu, "Save &as", "", "", "ctrl+s", 13, true),
                 menus().additem(menu, "Close", "", "", "", 14, true)};
    }
    void TearDown() override {
        menus().freemenu(menu);
        popuptest::TearDown();
    }
    // The row that shows the entry, while the pop-up shows.
    static tvirtualcontrol* row(tpopmenu& popup, int entry) {
        // The page can hold children that are not menu items, so the type is tested before the
        // tag. Outside a showing the search finds no row and gives null.
        tvirtualpage* page = popup.rowspage();
        for (int i = 0; i < page->children->count(); ++i)
            if (dynamic_cast<tvirtualmenuitem*>(page->children->item(i)) != nullptr &&
                page->children->item(i)->tag == entry)
                return page->children->item(i);
        return nullptr;
    }
};

TEST_F(PopMenu, EventScriptsAnswerThePickedTagAndIndex) {
    struct script {
        const char* name;
        std::function<void(tpopmenu&, const std::vector<int>&)> act;
        int32_t tag;
        int row; // into index; -1 for none
    };
    const std::vector<script> scripts = {
        {"click on the third row", [](tpopmenu& p, auto& ix) { clickat(centre(row(p, ix[2]))); }, 13, 2},
        {"Esc", [](tpopmenu&, auto&) { key(XK_Escape); }, 0, -1},
        {"press outside on the owner",
         [](tpopmenu&, auto&) {
             // The point lies inside the owner, which spans 100 to 500 across and 100 to 400 down,
             // but left of the pop-up, which opens at x = 150.
             clickat({120, 380});
         },
         0, -1},
        {"Down Down Enter skips the disabled row",
         [](tpopmenu&, auto&) {
             // The first Down reaches Open; the second passes over Gone and stops on the third
             // row, whose tag is 13.
             key(XK_Down);
             key(XK_Down);
             key(XK_Return);
         },
         13, 2},
        {"accelerator letter", [](tpopmenu&, auto&) { key(XK_a); }, 13, 2},
        {"a disabled row neither clicks nor answers to its letter",
         [](tpopmenu& p, auto& ix) {
             clickat(centre(row(p, ix[1])));
             key(XK_g);
             // Neither the click nor the letter should close the pop-up, so Esc is needed to end
             // the loop.
             if (p.isvisible()) key(XK_Escape);
         },
         0, -1},
    };
    // One pop-up serves all the scripts, so a picked tag or index left from an earlier showing
    // would fail the scripts that expect 0.
    tpopmenu popup(owner.get());
    popup.usemenu(&menu);
    // Taken after the pop-up is built and before it first shows, so the pop-up's lasting controls
    // are part of the baseline.
    const int32_t controls = frameworkcounters.controlsinuse;
    for (const script& s : scripts) {
        SCOPED_TRACE(s.name);
        const int32_t tag =
            during({[&] { s.act(popup, index); }}, [&] { return popup.popupat(owner.get(), 150, 150, 0); });
        EXPECT_EQ(tag, s.tag);
        EXPECT_EQ(popup.pickedtag, s.tag);
        EXPECT_EQ(popup.pickedindex, s.row < 0 ? 0 : index[size_t(s.row)]);
        EXPECT_FALSE(popup.isvisible());
        // The rows lived for the showing only.
        EXPECT_EQ(frameworkcounters.controlsinuse, controls);
        EXPECT_EQ(row(popup, index[0]), nullptr);
    }
    EXPECT_FALSE(popup.ownsmenu());
    EXPECT_EQ(tmenus::menuindexes(menu).size(), 4u); // a borrowed menu stays
}

TEST_F(PopMenu, RowsCarryTheEntriesAndTheMenuSizesThePopup) {
    tpopmenu popup(owner.get());
    popup.usemenu(&menu);
    std::vector<std::string> seen;
    during({[&] {
               for (int i : index) {
                   const tvirtualcontrol* r = row(popup, i);
                   ASSERT_NE(r, nullptr);
                   // Joins caption, state, shortcut and accelerator into one string. The shortcut
                   // entered as "ctrl+s" appears as Ctrl+S after a tab in the caption and as
                   // CTRL+S in shortcuttext. Without a shortcut the tab stays with nothing behind
                   // it, and a caption without & has no letter, shown here as '-'.
                   seen.push_back(r->caption() + "|" + (r->isenabled() ? "on" : "off") + "|" + r->shortcuttext + "|" +
                                  std::string(1, char(r->acceleratorletter ? r->acceleratorletter : '-')));
               }
               EXPECT_EQ(popup.bounds().left, 150);
               EXPECT_EQ(popup.bounds().top, 150);
               EXPECT_GT(popup.height(), 4 * row(popup, index[0])->height);
               key(XK_Escape);
           }},
           [&] { return popup.popupat(owner.get(), 150, 150, 0); });
    EXPECT_EQ(seen, (std::vector<std::string>{"&Open\t|on||O", "&Gone\t|off||G", "Save &as\tCtrl+S|on|CTRL+S|A",
                                              "Close\t|on||-"}));
}

TEST_F(PopMenu, ASecondShowingIsRefusedAndAnOwnedMenuLeavesTheRegistryWithThePopup) {
    // The baseline for the counts below: two owned entries make live + 2, the single entry that
    // replaces them makes live + 1, and destroying the pop-up brings back live.
    const int32_t live = objectkindvalue(okmenuitems);
    auto popup = std::make_unique<tpopmenu>(owner.get());
    std::string own;
    menus().additem(own, "One", "", "", "", 1, true);
    menus().additem(own, "Two", "", "", "", 2, true);
    // Unlike usemenu, setmenu hands the entries over to the pop-up.
    popup->setmenu(own);
    EXPECT_TRUE(popup->ownsmenu());
    int32_t inner = -1;
    int rowsduring = 0;
    const int32_t tag = during({[&] {
                                    rowsduring = popup->rowspage()->children->count();
                                    EXPECT_FALSE(popup->canpopup());
                                    // Called from inside the loop of the first showing, this must
                                    // return 0 at once and not start a second loop. The next step
                                    // then finds the rows untouched and picks the first entry.
                                    inner = popup->popupatcursor(owner.get());
                                },
                                [&] {
                                    // The refused call left the rows of the showing alone.
                                    EXPECT_EQ(popup->rowspage()->children->count(), rowsduring);
                                    key(XK_Down);
                                    key(XK_Return);
                                }},
                               [&] { return popup->popupatcursor(owner.get()); });
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(tag, 1);
    EXPECT_TRUE(popup->canpopup());
    EXPECT_EQ(objectkindvalue(okmenuitems), live + 2);
    // Another menu takes the place of the one owned so far, which leaves the registry.
    std::string next;
    menus().additem(next, "Three", "", "", "", 3, true);
    popup->setmenu(next);
    EXPECT_EQ(objectkindvalue(okmenuitems), live + 1);
    popup.reset();
    EXPECT_EQ(objectkindvalue(okmenuitems), live);
}

TEST_F(PopMenu, TheOwnersHidingEndsTheShowing) {
    tpopmenu popup(owner.get());
    popup.usemenu(&menu);
    // Hiding the owner is the only step, so nothing else can end the loop; the answer is then 0,
    // as when nothing is picked.
    const int32_t tag = during({[&] { owner->hide(); }}, [&] { return popup.popupat(owner.get(), 150, 150, 0); });
    EXPECT_EQ(tag, 0);
    EXPECT_FALSE(popup.isvisible());
}

TEST_F(PopMenu, PopupsArePlacedInsideTheScreen) {
    struct place {
        // The anchor is the height of the strip above y that the pop-up keeps clear when it opens
        // upwards: with y 718, anchor 20 and height 200 the bottom edge is 718 - 20 = 698 and the
        // top 498.
        int x, y, anchor, w, h;
        plat::rect expected;
    } cases[] = {
        {300, 100, 20, 200, 200, {300, 100, 500, 300}}, // room below
        {300, 718, 20, 200, 200, {300, 498, 500, 698}}, // no room: above the anchor line
        {300, 718, 0, 200, 200, {300, 568, 500, 768}},  // no anchor: bottom edge
        {900, 10, 0, 200, 50, {824, 10, 1024, 60}},     // past the right edge
        {-50, 10000, 0, 5, 5, {0, 752, 16, 768}},       // 16 x 16 at least
        {10, 10, 0, 2000, 30, {0, 10, 2000, 40}},       // wider than the screen starts at 0
        {10, 700, 900, 50, 100, {10, 0, 60, 100}},      // an anchor above the top clamps to 0
    };
    for (const place& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(tpop::placement(c.x, c.y, c.anchor, c.w, c.h, 1024, 768), c.expected);
    }
    // A real showing: 200 high at y = screen - 50 under an anchor line of 20 opens at y - 220.
    tpop pop(owner.get());
    plat::rect shown;
    const bool accepted = during({[&] {
                                     shown = pop.bounds();
                                     key(XK_Return);
                                 }},
                                 [&] { return pop.popupsized(owner.get(), 300, 768 - 50, 20, 120, 200); });
    EXPECT_TRUE(accepted); // Enter accepts a plain pop-up
    EXPECT_EQ(shown, (plat::rect{300, 768 - 270, 420, 768 - 70}));
    during({[&] {
               shown = pop.bounds();
               key(XK_Escape);
           }},
           [&] { return pop.popupsized(owner.get(), -50, 10000, 0, 5, 5); });
    // A real showing has a minimum size of its own in both directions, a text row plus 2 pixels,
    // where that exceeds 16. With a row height of 20 it would be 22 pixels square with its top at
    // 746.
    const int least = std::max(16, int(textrowheight) + 2);
    EXPECT_EQ(shown, (plat::rect{0, 768 - least, least, 768}));
}

TEST_F(PopMenu, APickEndsAPlainPopupAcceptedAndThenFiresThePickedEvent) {
    tpop pop(owner.get());
    // shownwhenfired starts as true, so the check after the showing passes only if the handler ran
    // and found the pop-up already hidden.
    struct seen {
        tpop* pop;
        bool fired = false, shownwhenfired = true;
    } s{&pop};
    pop.onpicked = {[](void* d, tobjectex*) {
                        auto* s = static_cast<seen*>(d);
                        s->fired = true;
                        s->shownwhenfired = s->pop->isvisible();
                    },
                    &s};
    // The pick is made by calling itempicked directly from inside the loop, without a row. The
    // showing must end as accepted even though the item is null.
    EXPECT_TRUE(during({[&] { pop.itempicked(nullptr); }}, [&] { return pop.popup(owner.get(), 10, 10, 0); }));
    EXPECT_TRUE(s.fired);
    EXPECT_FALSE(s.shownwhenfired);
    EXPECT_TRUE(pop.canpopup());
}

} // namespace
} // namespace tolvex
