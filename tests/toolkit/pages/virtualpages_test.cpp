/*
 * Checks a set of tabbed pages: how slots are filled and freed, how one page at a time is shown,
 * and how the selection moves by call, key, timer and click. The fixture adds one set to the form,
 * pages(n) fills it from slot 0 up, and tab(i) gives the button that belongs to a page. Results
 * are read mainly from set->current, which is -1 while nothing is shown, and from the visible
 * flags of the pages. Cycling is driven by advance. The last tests cover the page kinds, a page's
 * own tab set and the user management page.
 */
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include "core/startup/programvalues.h"
#include "platform/win/headless.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualpagescroll.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "tools/pages/toolcontrols.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class VirtualPages : public testing::pagetest {
protected:
    tvirtualpages* set = nullptr;

    void SetUp() override {
        testing::pagetest::SetUp();
        set = dynamic_cast<tvirtualpages*>(add("pages"));
        ASSERT_NE(set, nullptr);
    }
    // Pages "&0", "&1", ... in slots 0..n-1.
    void pages(int n) {
        for (int i = 0; i < n; ++i) {
            // The slot is passed by reference and is also a result: it goes in as a number no page
            // has and comes back as the slot that was taken.
            int slot = -2;
            // A failed ASSERT leaves only this helper, not the test that called it, so the test
            // would go on with fewer pages.
            ASSERT_NE(set->addnewpage("&" + std::to_string(i), "", slot, tvirtualpages::kindpage, ""), nullptr);
            ASSERT_EQ(slot, i);
        }
    }
    tvirtualbutton* tab(int i) { return set->page(i)->tabbutton; }
    // tabkey gets no key code as an argument, it reads the form's input fields. They are filled as
    // for a key release, and source and phase are set back so that later calls do not still see a
    // key.
    void key(int code) {
        form->source = sourcekey;
        form->phase = phaserelease;
        form->currentkey = static_cast<uint8_t>(code);
        set->tabkey(nullptr);
        form->source = sourcenone;
        form->phase = phasenone;
    }
};

TEST_F(VirtualPages, TheFirstSetIsTheFormsPageSetAndShowsOnePage) {
    EXPECT_EQ(form->pageset, set);
    EXPECT_EQ(set->current, -1);
    pages(3);
    showandarrange();
    EXPECT_EQ(set->current, 0);
    EXPECT_EQ(set->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set->page(i)->visible, i == 0) << i;
        EXPECT_EQ(tab(i)->down, i == 0) << i;
        EXPECT_EQ(tab(i)->tag, i);
        EXPECT_EQ(set->page(i)->tag, i);
        EXPECT_EQ(tab(i)->parent, set->bar);
        EXPECT_EQ(tab(i)->extrawidth, 6);
    }
    EXPECT_EQ(tab(0)->shortcuttext, "ALT+0");
    const int bottom = set->barbottom();
    EXPECT_EQ(bottom, set->bar->top + set->bar->height + 1);
    EXPECT_EQ(set->bar->top, 1);
    EXPECT_EQ(set->page(0)->top, bottom);
    // The page takes all the height left below the bar, so bar and page together fill the client
    // area.
    EXPECT_EQ(set->page(0)->height, set->clientheight() - bottom);
    EXPECT_EQ(set->page(0)->width, set->clientwidth());
}

TEST_F(VirtualPages, AHundredPagesFitAndTheNextAddsNothing) {
    pages(100);
    EXPECT_EQ(set->firstfree(), -1);
    // Starts as a valid slot number, so the -1 below can only come from the failed call.
    int slot = 7;
    EXPECT_EQ(set->addnewpage("extra", "", slot, tvirtualpages::kindpage, ""), nullptr);
    EXPECT_EQ(slot, -1);
    // The refused page must not leave a tab button behind in the bar.
    EXPECT_EQ(set->bar->children->count(), 100);
}

TEST_F(VirtualPages, SelectionFallsBackToAVisibleTab) {
    pages(3);
    showandarrange();
    struct row {
        int asked, shown;
    };
    // Numbers outside the range are clamped: with three pages 50 and 500 give 2, and -5 gives 0.
    for (const row& r : {row{50, 2}, row{-5, 0}, row{500, 2}, row{1, 1}}) {
        SCOPED_TRACE(r.asked);
        set->setpageindex(r.asked);
        EXPECT_EQ(set->current, r.shown);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(set->page(i)->visible, i == r.shown) << i;
    }
    tab(1)->setvisible(false);
    set->showpage(1);
    EXPECT_EQ(set->current, 2); // the first visible tab after it
    tab(2)->setvisible(false);
    set->showpage(2);
    EXPECT_EQ(set->current, 0); // none after it: the last one before
    // With fallback off, no other tab is searched for. Tab 1 is still hidden from above, so asking
    // for it leaves no page shown.
    set->fallback = 0;
    set->showpage(1);
    EXPECT_EQ(set->current, -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(set->page(i)->visible) << i;
}

TEST_F(VirtualPages, KeysOnTheTabsStepAndJump) {
    pages(3);
    showandarrange();
    key(35); // End
    EXPECT_EQ(set->current, 2);
    key(36); // Home
    EXPECT_EQ(set->current, 0);
    key(37); // Left wraps
    EXPECT_EQ(set->current, 2);
    key(40); // Down wraps
    EXPECT_EQ(set->current, 0);
    tab(1)->setenabled(false);
    key(39); // Right skips the disabled tab
    EXPECT_EQ(set->current, 2);
    tab(1)->setenabled(true);
    tab(2)->setvisible(false);
    // Goes back to the first page, so that End really has to move the selection.
    set->showpage(0);
    key(35); // End on a hidden last tab: the fall back picks a visible one
    EXPECT_EQ(set->current, 1);
    set->lastpage();
    EXPECT_EQ(set->current, 1);
    set->firstpage();
    EXPECT_EQ(set->current, 0);
}

TEST_F(VirtualPages, TabsCycleBackwardsWhileTheFocusStaysOnThem) {
    pages(3);
    showandarrange();
    int cyclechanges = 0;
    set->oncyclechange = testing::counter(cyclechanges);
    // The sign gives the direction and the amount the interval: -1000 steps back once every 1000.
    // From page 0 that wraps to 2, then goes to 1.
    set->setcycle(-1000);
    EXPECT_EQ(cyclechanges, 1);
    // Starting the cycle moves the focus to the current tab, which it needs, because cycling ends
    // once the focus is elsewhere.
    EXPECT_EQ(form->focused, tab(0));
    advance(1000);
    EXPECT_EQ(set->current, 2);
    advance(1000);
    EXPECT_EQ(set->current, 1);
    // Going back from 1 would reach 0. The filter refuses it, so the step carries on and wraps to
    // 2.
    set->oncyclefilter = [](tvirtualpages*, int index) { return index != 0; };
    advance(1000);
    EXPECT_EQ(set->current, 2); // 0 is filtered out
    EXPECT_EQ(set->cycleinterval, -1000);

    tvirtualcontrol* other = add("button", "elsewhere");
    showandarrange();
    form->setfocuscontrol(other);
    // The lost focus is noticed when the next step is due: the interval becomes 0, the page stays,
    // and oncyclechange is called a second time.
    advance(1000);
    EXPECT_EQ(set->cycleinterval, 0);
    EXPECT_EQ(set->current, 2);
    EXPECT_EQ(cyclechanges, 2);
    advance(3000);
    EXPECT_EQ(set->current, 2);
}

TEST_F(VirtualPages, AClickOnATabStopsTheCyclingAndSelects) {
    pages(3);
    showandarrange();
    // The handler gets the index by reference and can send the click elsewhere: here a click on
    // tab 1 selects page 2.
    set->ontabclick = [](tvirtualbutton*, int& index) { index = index == 1 ? 2 : index; };
    set->setcycle(500);
    int changes = 0;
    // Attached after setcycle, so it counts only the change made by the click. The redirected
    // click must count once, not once per index.
    set->onpagechange = testing::counter(changes);
    set->tabclick(tab(1));
    EXPECT_EQ(set->cycleinterval, 0);
    EXPECT_EQ(set->current, 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(VirtualPages, RemovingAPageShiftsTheLaterSlotsDown) {
    pages(3);
    showandarrange();
    // Kept to show that it is the same page object that moves from slot 2 to slot 1.
    tvirtualpage* last = set->page(2);
    set->showpage(1);
    set->removepage(1);
    EXPECT_EQ(set->count(), 2);
    EXPECT_EQ(set->page(1), last);
    EXPECT_EQ(set->page(2), nullptr);
    // The number stays 1 but now means the page that was in slot 2, which therefore has to become
    // visible.
    EXPECT_EQ(set->current, 1);
    EXPECT_TRUE(last->visible);
    EXPECT_EQ(set->bar->children->count(), 3); // the tabs stay for the caller
    set->removepage(99);                       // clamped to the last page
    EXPECT_EQ(set->count(), 1);
}

TEST_F(VirtualPages, PageKindsAndHeadedPages) {
    tvirtualpage* scroll = set->addscrollpageex("&Scroll", "", true, true, "hint");
    auto* scrolling = dynamic_cast<tvirtualpagescroll*>(scroll);
    ASSERT_NE(scrolling, nullptr);
    EXPECT_EQ(scrolling->buttonbar->children->count(), 3);
    ASSERT_GE(scrolling->inner->children->count(), 1);
    // The heading is the caption without its "&", which only marks the shortcut letter.
    EXPECT_EQ(scrolling->inner->children->item(0)->caption(), "Scroll");
    EXPECT_EQ(scroll->fillheight, 1);

    tvirtualpage* split = set->addsplitpage("Split", "", false, true, true, "");
    auto* splitting = dynamic_cast<tvirtualpagevsplit*>(split);
    ASSERT_NE(splitting, nullptr);
    ASSERT_NE(splitting->secondpane, nullptr);
    EXPECT_EQ(splitting->firstpane->children->item(0)->caption(), "Split");

    int slot = -1;
    tvirtualpage* nested = set->addnewpage("Nested", "", slot, tvirtualpages::kindpages, "");
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->children->count(), 1);
    EXPECT_NE(dynamic_cast<tvirtualpages*>(nested->children->item(0)), nullptr);
    // A nested set must not take over as the form's page set; the first one keeps that place.
    EXPECT_EQ(form->pageset, set);

    tvirtualpage* headed = set->addheadedpage("&Plain", "", true, "");
    EXPECT_EQ(headed->children->item(0)->caption(), "Plain");
    EXPECT_EQ(set->count(), 4);
}

TEST_F(VirtualPages, APagesOwnTabSetHasLinkTabs) {
    auto* page = dynamic_cast<tvirtualpage*>(add("page"));
    tvirtualpages* tabs = page->tabs();
    ASSERT_NE(tabs, nullptr);
    // A second call returns the same set and does not make another.
    EXPECT_EQ(page->tabs(), tabs);
    EXPECT_EQ(tabs->parent, page);
    EXPECT_EQ(tabs->placement, placerow);
    EXPECT_EQ(tabs->barinset, 0);
    EXPECT_EQ(tabs->linktabs, 1);
    EXPECT_EQ(tabs->bar->colors, &titlecolors);
    EXPECT_EQ(tabs->bar->border, 1);
    int slot = -1;
    tabs->addnewpage("&open", tvirtualtick::checkedglyph, slot, tvirtualpages::kindpage, "");
    tvirtualbutton* button = tabs->page(slot)->tabbutton;
    EXPECT_EQ(button->shortcuttext, "ALT+O");
    // Link tabs have no extra width, while the tabs of an ordinary set get 6.
    EXPECT_EQ(button->extrawidth, 0);
    EXPECT_EQ(button->border, 0);
    EXPECT_EQ(button->highlightframe, 0);
    EXPECT_EQ(button->glyphstyle, glyphleft);
    EXPECT_EQ(button->colors, &titlecolors);
    EXPECT_EQ(form->pageset, set); // not the page's own set
}

TEST_F(VirtualPages, UserManagementAddsTheHelpTab) {
    // No page set is named here: the new control lands in the form's own set, in slot 0, with a
    // tab made for it.
    tvirtualcontrol* help = add("user management");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(set->page(0), help);
    EXPECT_EQ(set->page(0)->tabbutton->caption(), "&Help");
    EXPECT_EQ(set->page(0)->tabbutton->hinttext, "Help");
    EXPECT_TRUE(set->page(0)->tabbutton->hasglyph());
    ASSERT_EQ(help->children->count(), 1);
    EXPECT_NE(dynamic_cast<tvirtualsysinfo*>(help->children->item(0)), nullptr);

    headless::clearmessageboxes();
    // Unlike the fixture's form, this one has had no page set added, so the same request gives a
    // message and a null result.
    tvirtualform bare;
    std::vector<testing::messagerecord> shown;
    EXPECT_EQ(testing::answering({testing::acknowledge(shown)},
                                 [&] { return bare.addcontrol("User Management", "", "", "", placerow, nullptr, {}); }),
              nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "No control");
    EXPECT_EQ(programstate, 1);
}

} // namespace
} // namespace tolvex
