/*
 * Drives list controls on a headless window and checks what comes out: row geometry, clamped
 * state, texts, cursor moves, painted pixels and printed pages. The fixture supplies the list, its
 * owner and the input helpers; a test fills the list, acts on it through a setter, a key or the
 * mouse, and reads the result back. Tests that depend on the size of the view set the row height
 * to 22 first, which makes four rows visible. Callbacks count into a local variable handed over as
 * a void pointer, which shows how often the list reports. The printing tests change process-wide
 * variables and restore them at their end.
 */
#include "toolkit/lists/virtualbaselist.h"

#include <gtest/gtest.h>

#include "core/general/colors.h"
#include "tests/toolkit/lists/listfixture.h"
#include "toolkit/factory/controlfactory.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

using plat::win::mousebutton;
namespace headless = plat::win::headless;

// Adds nothing to listtest but the suite name; GoogleTest builds a new instance for each test, so
// no list state carries over.
class VirtualBaseList : public testing::listtest {};

// A list whose font is 20 pixels high.
class tallfontlist : public tvirtualbaselist {
public:
    using tvirtualbaselist::tvirtualbaselist;
    // The effective row height is the larger of the set height and the text height plus 2, so this
    // font asks for 22.
    int textheight() override { return 20; }
};

TEST_F(VirtualBaseList, GeometryFollowsCountClientHeightAndRowHeight) {
    setlines(10);
    list->setrowheight(22);
    EXPECT_EQ(list->effectiverowheight, 22);
    EXPECT_EQ(list->visiblerows(), 4);
    // The maximum is the last possible top row: 10 lines less the 4 in view leave 6.
    EXPECT_EQ(list->scrollbar->maximum, 6);
    // A page step is one row less than the view, so a row of the old view stays in sight.
    EXPECT_EQ(list->scrollbar->pagestep, 3);
    EXPECT_TRUE(list->scrollbar->visible);
    setlines(4);
    // Four lines fit into the four visible rows, so nothing is left to scroll and the scrollbar
    // hides.
    EXPECT_EQ(list->scrollbar->maximum, 0);
    EXPECT_FALSE(list->scrollbar->visible);
    list->hidescrollbar = false;
    list->refresh();
    list->setrowheight(23); // a change re-evaluates the visibility
    EXPECT_TRUE(list->scrollbar->visible);
    // The scrollbar stands at the right edge, the standard width wide.
    EXPECT_EQ(list->scrollbar->width, controlscrollbarsize);
    EXPECT_EQ(list->scrollbar->left, list->clientwidth() - controlscrollbarsize);
}

// The arguments of setstate run: anchor, cursor, a flag, row height, count, top row. The count
// bounds the cursor, and the answer tells whether the clamped values differ from the ones held
// before.
TEST_F(VirtualBaseList, SetStateClampsAndAnswersFalseWhenNothingChanges) {
    int changes = 0;
    list->onchange = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &changes};
    // Each value out of range is pulled in: count -3 becomes 0, which leaves no line for cursor 99
    // and makes it -1; top row -1 becomes 0 and row height 2 becomes 6. All these changes together
    // raise one onchange.
    EXPECT_TRUE(list->setstate(0, 99, true, 2, -3, -1));
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->cursor, -1);
    EXPECT_EQ(list->toprow(), 0);
    EXPECT_EQ(list->rowheight, 6);
    EXPECT_EQ(list->effectiverowheight, std::max(6, list->textheight() + 2));
    EXPECT_EQ(changes, 1);
    // These are the values the first call ended with, so nothing changes and the counter stays at
    // 1.
    EXPECT_FALSE(list->setstate(0, -1, true, 6, 0, 0));
    EXPECT_EQ(changes, 1);
    // With alwaysnotify the callback runs even without a change, while the answer remains false.
    list->alwaysnotify = true;
    EXPECT_FALSE(list->setstate(0, -1, true, 6, 0, 0));
    EXPECT_EQ(changes, 2);
    setlines(5);
    // With five lines the anchor -7 clamps to the first line and the cursor 99 to the last, 4.
    EXPECT_TRUE(list->setstate(-7, 99, false, 16, 5, 99));
    EXPECT_EQ(list->anchor, 0);
    EXPECT_EQ(list->cursor, 4);
    EXPECT_EQ(list->toprow(), 0); // the scrollbar's maximum is 0 with 5 lines in view

    tallfontlist* tall = tvirtualcontrol::create<tallfontlist>(owner.get());
    ASSERT_NE(tall, nullptr);
    // The stored height clamps to 6, yet the 20 pixel font needs 22; both values are kept apart.
    tall->setrowheight(2);
    EXPECT_EQ(tall->rowheight, 6);
    EXPECT_EQ(tall->effectiverowheight, 22);
    tvirtualcontrol* c = tall;
    tvirtualcontrol::freecontrol(c);
}

TEST_F(VirtualBaseList, LinesSearchAndSelection) {
    list->setlines({"Apple", "banana", "Cherry", "blueberry", "apple pie"});
    // indexof compares the whole text without regard to case, so "APPLE" finds "Apple" and not
    // "apple pie".
    EXPECT_EQ(list->indexof("APPLE"), 0);
    EXPECT_EQ(list->indexof("grape"), -1);
    // findprefix ignores case too. A negative start counts as 0: from -5 "b" reaches banana at 1.
    // From 4 "b" finds nothing up to the end and needs wrap to come round to 1. A start past the
    // end, such as 5, still works with wrap.
    struct row {
        int start;
        const char* text;
        bool wrap;
        int found;
    } rows[] = {
        {-5, "b", false, 1}, {2, "B", false, 3}, {4, "b", false, -1}, {4, "b", true, 1},
        {1, "app", true, 4}, {5, "ch", true, 2}, {0, "zz", true, -1},
    };
    for (const row& r : rows)
        EXPECT_EQ(list->findprefix(r.start, r.text, r.wrap), r.found) << r.start << r.text;
    EXPECT_EQ(list->rowat(0, false), 0);
    // A height below the last line belongs to no row unless the second argument asks for the
    // nearest one, here the last.
    EXPECT_EQ(list->rowat(10000, false), -1);
    EXPECT_EQ(list->rowat(10000, true), 4);

    list->setmultiselect(true);
    // Anchor 1 and cursor 3 span the rows 1 to 3, both ends included.
    list->setstate(1, 3, false, 16, 5, 0);
    EXPECT_EQ(list->selstart(), 1);
    EXPECT_EQ(list->selcount(), 3);
    // Every selected line ends in a line break, the last one as well.
    EXPECT_EQ(list->selectedtext(), "banana\r\nCherry\r\nblueberry\r\n");
    EXPECT_FALSE(list->isselected(0));
    EXPECT_TRUE(list->isselected(2));
    EXPECT_FALSE(list->isselected(5));
    // Without multiple selection the anchor no longer counts: the selection is the cursor's row 3
    // alone.
    list->setmultiselect(false);
    EXPECT_EQ(list->selcount(), 1);
    EXPECT_EQ(list->getselection(), "blueberry\r\n");

    // With no lines there is no row to clamp to, so even rowat with its clamping flag answers -1
    // instead of 0.
    list->setlines({});
    EXPECT_EQ(list->indexof(""), -1);
    EXPECT_EQ(list->rowat(5, true), -1);
    EXPECT_EQ(list->selcount(), 0);
    EXPECT_EQ(list->lastvisible(), -1);
}

TEST_F(VirtualBaseList, ABareBaseListComputesItsLineTexts) {
    tvirtualcontrol* bare = owner->addcontrol(owner->rootpage, "baselist", "", placeleft);
    auto* base = dynamic_cast<tvirtualbaselist*>(bare);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->count, 0);
    EXPECT_EQ(base->operations, 0x002E);
    EXPECT_TRUE(base->readonly);
    EXPECT_EQ(base->usagehelptext, "Right click for menu or press \"CTRL+M\"");
    // The bare list is given a count but no texts; itemtext builds each line from its index when
    // asked.
    base->setcount(5);
    EXPECT_EQ(base->itemtext(3), "Example\tItem - \t3");
    int deleted = -1;
    // The handler receives the index of the deleted line, and the list lowers its own count from 5
    // to 4.
    base->ondelete = [&](tvirtualbaselist*, int line) { deleted = line; };
    base->deleteitem(2);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(base->count, 4);
    tvirtualcontrol::freecontrol(bare);
    auto* full = dynamic_cast<tvirtuallist*>(owner->addcontrol(owner->rootpage, "LIST", "", placeleft));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->operations, 0x01FF);
    // Both kinds of line break separate lines, and the closing one adds no empty fourth line.
    // gettext writes the long form after each line, so the result can differ from the input.
    full->settext("a\r\nb\nc\r\n");
    EXPECT_EQ(full->count, 3);
    EXPECT_EQ(full->gettext(), "a\r\nb\r\nc\r\n");
    // An index past the last line yields an empty text instead of failing.
    EXPECT_EQ(full->itemtext(7), "");
    tvirtualcontrol* f = full;
    tvirtualcontrol::freecontrol(f);
}

TEST_F(VirtualBaseList, TheFactoryFillsListsFromTheirItemsText) {
    // The first character of the items text is the separator, so "|a|b|c" and ";x;y" split
    // differently. A lone separator gives no lines, and neither does the text that starts with
    // TABS.
    struct row {
        const char* keyword;
        const char* items;
        int count;
    } rows[] = {{"LIST", "|a|b|c", 3}, {"LIST", "|", 0}, {"LIST", "TABS:L0,L40", 0}, {"LISTB", ";x;y", 2}};
    for (const row& r : rows) {
        auto* made =
            dynamic_cast<tvirtuallist*>(owner->addcontrol(r.keyword, "", r.items, "", placerow, owner->rootpage, {}));
        ASSERT_NE(made, nullptr) << r.items;
        EXPECT_EQ(made->count, r.count) << r.items;
        if (std::string(r.keyword) == "LISTB") {
            // A LISTB is sized to its lines: two rows plus the border at top and bottom. Its
            // fillheight of 0 goes with that fixed height.
            EXPECT_EQ(made->height, 2 * made->effectiverowheight + 2 * made->border);
            EXPECT_EQ(made->fillheight, 0);
            EXPECT_EQ(made->itemtext(1), "y");
        }
        tvirtualcontrol* c = made;
        tvirtualcontrol::freecontrol(c);
    }
}

TEST_F(VirtualBaseList, CursorMovesScrollTheCursorIntoView) {
    setlines(10);
    list->setrowheight(22); // 4 visible rows
    // Row 5 lies below the view 0 to 3, which moves just far enough: 5 - 4 + 1 = 2.
    list->setitemindex(5);
    EXPECT_EQ(list->toprow(), 2); // the last visible row
    list->setitemindex(1);
    EXPECT_EQ(list->toprow(), 1); // the first visible row
    list->setitemindex(3);
    EXPECT_EQ(list->toprow(), 1); // in view: no scroll
}

TEST_F(VirtualBaseList, KeysMoveTheCursorAndPick) {
    list->setlines({"alpha", "beta", "gamma", "Bravo", "delta", "epsilon", "zeta", "eta", "theta", "iota"});
    list->setrowheight(22);
    int picks = 0;
    list->onpick = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &picks};
    // Page keys move by 3, one less than the four visible rows, and stop at the ends: 8 + 3 gives
    // 9. Left and Right act as Up and Down. A letter searches from the row after the cursor and
    // wraps, so "b" on beta goes to Bravo and on Bravo back to beta; without a match the cursor
    // stays.
    struct step {
        unsigned long sym;
        int start, cursor;
    } steps[] = {
        {XK_Next, 0, 3}, {XK_Next, 8, 9}, {XK_Prior, 1, 0},  {XK_Prior, 5, 2}, {XK_End, 2, 9}, {XK_Home, 7, 0},
        {XK_Down, 9, 9}, {XK_Up, 0, 0},   {XK_Right, 4, 5},  {XK_Left, 4, 3},  {XK_b, 1, 3},   {XK_B, 3, 1},
        {XK_b, 9, 1},    {XK_z, 0, 6},    {XK_period, 4, 4}, {XK_x, 4, 4},
    };
    for (const step& s : steps) {
        // Setting the cursor anew makes each step independent of where the one before ended.
        list->setitemindex(s.start);
        press(s.sym);
        EXPECT_EQ(list->cursor, s.cursor) << s.sym << " from " << s.start;
    }
    EXPECT_EQ(list->count, 10); // a typed full stop deletes nothing
    press(XK_Return);
    press(XK_space);
    // Return and space pick once each; the total of 2 also shows that none of the moves above
    // picked.
    EXPECT_EQ(picks, 2);
    list->readonly = false;
    list->setitemindex(2);
    // Removing gamma at 2 lets Bravo move up from 3 into its place.
    press(XK_Delete);
    EXPECT_EQ(list->count, 9);
    EXPECT_EQ(list->itemtext(2), "Bravo");
}

TEST_F(VirtualBaseList, ShiftExtendsTheSelectionAndAPlainMoveCollapsesIt) {
    setlines(10);
    list->setmultiselect(true);
    list->setitemindex(2);
    // Shift leaves the anchor at 2 while the cursor goes to 5, which selects four rows.
    for (int i = 0; i < 3; ++i)
        press(XK_Down, plat::win::ssshift);
    EXPECT_EQ(list->anchor, 2);
    EXPECT_EQ(list->cursor, 5);
    EXPECT_EQ(list->selstart(), 2);
    EXPECT_EQ(list->selcount(), 4);
    // Without shift the anchor follows the cursor to 6, so one row remains selected.
    press(XK_Down);
    EXPECT_EQ(list->cursor, 6);
    EXPECT_EQ(list->anchor, 6);
    EXPECT_EQ(list->selcount(), 1);
}

TEST_F(VirtualBaseList, MouseSelectsPicksAndLeavesTheScrollbarItsOwnClicks) {
    setlines(20);
    list->setmultiselect(true);
    int picks = 0, menus = 0;
    list->onpick = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &picks};
    list->contextmenu = 1;
    list->onmenu = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &menus};
    click(atrow(2));
    EXPECT_EQ(list->cursor, 2);
    EXPECT_EQ(picks, 1);
    // A drag from row 1 to row 3 selects 1..3.
    headless::injectmouse(headless::mouseaction::down, mousebutton::left, atrow(1).x, atrow(1).y);
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, atrow(3).x, atrow(3).y);
    headless::injectmouse(headless::mouseaction::up, mousebutton::left, atrow(3).x, atrow(3).y);
    EXPECT_EQ(list->anchor, 1);
    EXPECT_EQ(list->cursor, 3);
    // The whole drag counts as one pick, added to the one from the click before.
    EXPECT_EQ(picks, 2);
    // A right release on the rows opens the menu; on the scrollbar it does not.
    click(atrow(1), mousebutton::right);
    EXPECT_EQ(menus, 1);
    // Four pixels inside the scrollbar; near the bottom the track is free while the top row is 0.
    const plat::point bar = at(list->scrollbar->left + 4, list->clientheight() - 20); // below the thumb
    click(bar, mousebutton::right);
    EXPECT_EQ(menus, 1);
    // A left click on the scrollbar's track pages the view, not the cursor.
    const int cursor = list->cursor;
    click(bar);
    EXPECT_GT(list->toprow(), 0);
    EXPECT_EQ(list->cursor, cursor);
    EXPECT_FALSE(list->pressonscrollbar);
    // The count is unchanged since the drag, so neither the right clicks nor the scrollbar click
    // picked.
    EXPECT_EQ(picks, 2);
}

TEST_F(VirtualBaseList, TheWheelScrollsTheViewNotTheCursor) {
    setlines(50);
    list->setitemindex(0);
    list->form->setfocuscontrol(list);
    int changes = 0;
    list->onchange = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &changes};
    headless::injectwheel(-2, atrow(1).x, atrow(1).y);
    // A negative turn scrolls down, by wheelspeed rows for each notch.
    EXPECT_EQ(list->toprow(), 2 * wheelspeed);
    EXPECT_EQ(list->cursor, 0);
    EXPECT_GE(changes, 1);
    // One plain notch back would stop at wheelspeed; with shift a notch goes further and reaches
    // the top.
    headless::injectwheel(1, atrow(1).x, atrow(1).y, plat::win::ssshift);
    EXPECT_EQ(list->toprow(), 0); // clamped at the top
}

TEST_F(VirtualBaseList, ACursorMoveRepaintsOnlyTheRowsThatChanged) {
    setlines(20);
    list->setitemindex(0);
    // The full paint is done before the recorder below is attached, so the recorder sees just what
    // the move repaints.
    owner->repaintwindow();
    std::vector<int> painted;
    list->onprepaint = [&](tvirtualbaselist*, plat::canvas&, const trownumberhandler&, const trowiconhandler&,
                           const trowtexthandler&, bool, const plat::rect&, int line) { painted.push_back(line); };
    const int h = list->effectiverowheight;
    // Right of the texts, clear of the rounded corners.
    const int x = 120;
    // One pixel below the top edge of each row, read before the move for comparison.
    const plat::color row0 = pixel(x, 1), row1 = pixel(x, h + 1), row2 = pixel(x, 2 * h + 1);
    list->setitemindex(1);
    EXPECT_EQ(painted, (std::vector<int>{0, 1}));
    // Row 0 lost the highlight and row 1 took it; row 2 kept its pixels.
    EXPECT_EQ(row0, shiftcolor(standardcolors.highlight, 10));
    EXPECT_EQ(pixel(x, 1), row2);
    EXPECT_NE(pixel(x, h + 1), row1);
    // The highlight on row 1 is the plain colour, while row 0 had it shifted by 10; the expected
    // value depends on the row.
    EXPECT_EQ(pixel(x, h + 1), standardcolors.highlight);
    EXPECT_EQ(pixel(x, 2 * h + 1), row2);
    // A move that scrolls paints every row.
    painted.clear();
    list->setitemindex(19);
    EXPECT_EQ(static_cast<int>(painted.size()), list->visiblerows());
}

TEST_F(VirtualBaseList, PrintingCountsPagesAndPaintsTheirLines) {
    const int keep = printrowsperpage;
    printrowsperpage = 40;
    setlines(85);
    list->printable = 1;
    // 85 lines at 40 a page make two full pages and one of five lines.
    EXPECT_EQ(list->printpagecount(), 3);
    std::vector<int> painted;
    list->onprepaint = [&](tvirtualbaselist*, plat::canvas&, const trownumberhandler&, const trowiconhandler&,
                           const trowtexthandler&, bool, const plat::rect&, int line) { painted.push_back(line); };
    plat::bitmap page;
    ASSERT_TRUE(list->printpage(page, 2000, 2, 100000));
    EXPECT_EQ(painted, (std::vector<int>{80, 81, 82, 83, 84}));
    EXPECT_EQ(page.height(), 40 * list->effectiverowheight);
    EXPECT_EQ(page.width(), 800); // 2000 div (100000 div height) is below 800
    EXPECT_FALSE(list->printpage(page, 2000, 3, 100000));
    // A page lower than one block of rows takes the whole page width.
    ASSERT_TRUE(list->printpage(page, 2000, 0, 10));
    // Here 10 div the block height is 0, which leaves no quotient to divide the width by.
    EXPECT_EQ(page.width(), 2000);
    list->settoprow(50);
    // With the top row at 50 this is 50 / 40, page index 1.
    EXPECT_EQ(list->printcurrentpage(), list->toprow() / 40);
    printrowsperpage = 0;
    EXPECT_EQ(list->printpagecount(), 85); // at least 1 row per page
    printrowsperpage = keep;
}

TEST_F(VirtualBaseList, PrintMarkersStandLeftOfTheScrollbar) {
    const bool keepmarkers = printmarkers;
    const int keeprows = printrowsperpage;
    printmarkers = true;
    printrowsperpage = 3;
    setlines(20);
    // The cursor rests on row 1 so that the highlight stays away from row 3, whose pixels are
    // read.
    list->setitemindex(1);
    list->printable = 1;
    owner->repaintwindow();
    // Row 3 starts page 2: a line across its top edge in the text colour.
    const int h = list->effectiverowheight;
    EXPECT_EQ(pixel(5, 3 * h), standardcolors.font);
    // The next pixel down has another colour, so the marker is one pixel high.
    EXPECT_NE(pixel(5, 3 * h + 1), standardcolors.font);
    printmarkers = false;
    owner->repaintwindow();
    EXPECT_NE(pixel(5, 3 * h), standardcolors.font);
    printmarkers = keepmarkers;
    printrowsperpage = keeprows;
}

} // namespace
} // namespace tolvex
