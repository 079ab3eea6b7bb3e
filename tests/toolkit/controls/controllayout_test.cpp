/*
 * Checks where a page puts its children, what sizes they get, and how controls are listed,
 * reparented and freed. The layout tests share a fixture whose page has a client of 100 by 80: a
 * test adds children, sets their fields, calls layout() on the page and compares the resulting
 * rectangles. Children are placed in the order they were added, so the order of the child() calls
 * is part of the expected numbers. The ControlTree tests build their own form and controls
 * instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/win/headless.h"
#include "support/processstate.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {
namespace {

// A parent page of a given client size and children of fixed preferred sizes. The form makes
// a timer service on first use; the base frees it, so no later test meets its loop timer.
class ControlLayout : public frameworktest {
protected:
    // As a member the form is destroyed after TearDown, so it outlives the page and the children
    // made on it.
    tvirtualform form;
    tvirtualpage* parent = nullptr;

    // Without a border the client is the whole of the bounds, so the tests can count from 0 to 100
    // across and from 0 to 80 down.
    void SetUp() override {
        parent = tvirtualcontrol::create<tvirtualpage>(&form);
        ASSERT_NE(parent, nullptr);
        parent->border = 0;
        parent->detached = 0;
        parent->visible = 1;
        parent->setboundsonly(0, 0, 100, 80);
    }
    // freecontrol clears the pointer it is given, so it needs a variable of the base type, which
    // the copy provides. The children are freed with the page, and parent must not be used after
    // this.
    void TearDown() override {
        tvirtualcontrol* p = parent;
        tvirtualcontrol::freecontrol(p);
    }
    // Adds a borderless child at the end of the page's list. Width and height mode 1 make w and h
    // its preferred size; a test that wants another rule changes the mode afterwards.
    tvirtualpanel* child(uint8_t placement, int w, int h) {
        auto* c = tvirtualcontrol::create<tvirtualpanel>(&form);
        c->parent = parent;
        parent->children->add(c, true);
        c->placement = placement;
        c->attach();
        c->widthmode = 1;
        c->heightmode = 1;
        c->border = 0;
        c->width = w;
        c->height = h;
        return c;
    }
    static plat::rect at(const tvirtualcontrol* c) { return {c->left, c->top, c->left + c->width, c->top + c->height}; }
};

TEST_F(ControlLayout, LeftFlowWrapsUnlessALineIsFilled) {
    tvirtualpanel* a = child(placeleft, 60, 20);
    tvirtualpanel* b = child(placeleft, 60, 25);
    // Two widths of 60 make 120, more than the line of 100, so b starts a new line at 20, just
    // below a.
    parent->layout();
    EXPECT_EQ(at(a), (plat::rect{0, 0, 60, 20}));
    EXPECT_EQ(at(b), (plat::rect{0, 20, 60, 45}));
    EXPECT_EQ(parent->lowestchild, b);

    // Now b stays on a's line and gets the 40 pixels left there, from 60 to 100, instead of its
    // own 60.
    b->fillline = 1;
    b->widthmode = 2; // fill takes the rest whatever the mode
    parent->layout();
    EXPECT_EQ(at(a), (plat::rect{0, 0, 60, 20}));
    EXPECT_EQ(at(b), (plat::rect{60, 0, 100, 25}));
}

TEST_F(ControlLayout, MarginsGapsAndRightFlow) {
    tvirtualpanel* a = child(placeright, 30, 10);
    tvirtualpanel* b = child(placeright, 30, 10);
    // Right flow starts at the right edge: a takes 70 to 100, and its gap of 5 puts b's right edge
    // at 65.
    a->gapafter = 5;
    parent->layout();
    EXPECT_EQ(at(a), (plat::rect{70, 0, 100, 10}));
    EXPECT_EQ(at(b), (plat::rect{35, 0, 65, 10}));
    // Reversed, the child added last takes the edge and a follows it. The gap after a now falls on
    // its free side, so the two touch at 70.
    parent->reverserightflow = 1;
    parent->layout();
    EXPECT_EQ(at(b), (plat::rect{70, 0, 100, 10}));
    EXPECT_EQ(at(a), (plat::rect{40, 0, 70, 10}));

    // The left flow shares the line with the two on the right. c starts 3 from the left for its
    // margin and 3 + 2 = 5 from the top; its bottom is 5 + 10 + 2 = 17.
    tvirtualpanel* c = child(placeleft, 20, 10);
    c->margin = 3;
    c->topgap = 2;
    parent->layout();
    EXPECT_EQ(at(c), (plat::rect{3, 5, 23, 17})); // height is preferred + top gap
}

TEST_F(ControlLayout, WidthAndHeightLimits) {
    parent->setboundsonly(0, 0, 10, 8);
    // Mode 1 keeps a width of 50 even on a line of 10, whereas mode 3 gives way to the line.
    tvirtualpanel* fixed = child(placeleft, 50, 4);
    tvirtualpanel* large = child(placeleft, 50, 4);
    large->widthmode = 3; // at least 24 wide, cut to the line
    parent->layout();
    EXPECT_EQ(fixed->width, 50);
    EXPECT_EQ(large->width, 10);

    // Height: clamped to the client unless the parent says otherwise; a fixed height stays.
    parent->setboundsonly(0, 0, 100, 8);
    tvirtualpanel* tall = child(placeleft, 10, 30);
    tall->heightmode = 7; // large height, taller than the client
    parent->layout();
    EXPECT_EQ(tall->height, 8);
    EXPECT_EQ(fixed->height, 4);
    // Without the clamp the same child gets its full large height, beyond the client's 8 rows.
    parent->clampchildrenheight = 0;
    parent->layout();
    EXPECT_EQ(tall->height, tall->largeheight());
    parent->clampchildrenheight = 1;
    fixed->height = 50;
    parent->layout();
    EXPECT_EQ(fixed->height, 50); // height mode 1 keeps at least its current height
}

TEST_F(ControlLayout, RowsStackAndTheLastFillsTheRest) {
    tvirtualpanel* a = child(placerow, 0, 10);
    tvirtualpanel* b = child(placerow, 0, 12);
    // The margin insets a on both sides, 2 to 98, and from the top. b starts at 12 + 2 + 3 = 17:
    // a's bottom, its lower margin and its gap.
    a->margin = 2;
    a->gapafter = 3;
    parent->layout();
    EXPECT_EQ(at(a), (plat::rect{2, 2, 98, 12}));
    EXPECT_EQ(at(b), (plat::rect{0, 17, 100, 29}));
    EXPECT_EQ(parent->lowestchild, b);
    b->fillheight = 1;
    parent->layout();
    EXPECT_EQ(at(b), (plat::rect{0, 17, 100, 80}));
    // With the page's own switch off, b is no longer stretched to 80 although its fillheight is
    // still set.
    parent->filllowestchild = 0;
    b->height = 12; // a fixed height keeps what the fill gave it
    parent->layout();
    EXPECT_EQ(at(b), (plat::rect{0, 17, 100, 29}));
    // Hidden, detached and unplaced children take no part.
    b->visible = 0;
    tvirtualpanel* none = child(placenone, 5, 5);
    // 77 lies far from where a placed child would land, so an unchanged left shows that the layout
    // passed this one by.
    none->left = none->top = 77;
    parent->layout();
    EXPECT_EQ(parent->lowestchild, a);
    EXPECT_EQ(none->left, 77);
}

TEST_F(ControlLayout, PreferredSizesByMode) {
    tvirtualpanel* c = child(placeleft, 40, 30);
    c->border = 1;
    // std::max wants both arguments of one type, hence the casts of textrowheight here and below.
    // A text row of 20 gives a standard size of 24; a row of 14 gives 18, which is raised to 20.
    const int standard = std::max(static_cast<int>(textrowheight) + 4, 20);
    struct row {
        uint8_t mode;
        int width, height;
    } rows[] = {
        {0, standard, standard}, {1, 40, 30}, {2, standard, std::max<int>(textrowheight, 14)},
        {3, std::max(standard + 4, 24), standard}, {4, 100, standard + 2},
        {6, 2, 2 * (std::max<int>(textrowheight, 14) + 2) + 2}, {8, 40, 80},
    };
    // The border of 1 adds 2 where a size is built from text rows. With a text row of 20, height
    // mode 6 gives two rows of 22 plus 2, so 46. Width mode 4 and height mode 8 take the page's
    // full 100 and 80.
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.mode));
        c->widthmode = r.mode;
        c->heightmode = r.mode;
        EXPECT_EQ(c->preferredwidth(), r.width);
        EXPECT_EQ(c->preferredheight(), r.height);
    }
    // A percentage above 100 is cut, so the child asks for the page's 100 and not for 150.
    c->percent = 150;
    c->widthmode = 6;
    EXPECT_EQ(c->preferredwidth(), 100);
    c->heightmode = 5;
    // Height mode 5 goes by the number of rows; none at all falls back to the standard height.
    c->rows = 0;
    EXPECT_EQ(c->preferredheight(), standard);
    // A child that fills the rest asks for no height of its own.
    c->fillheight = 1;
    EXPECT_EQ(c->preferredheight(), 0);

    // Children sizes: the sum of the flowed children, and the lowest child's bottom.
    parent->widthmode = 5;
    parent->heightmode = 9;
    c->widthmode = 1;
    c->heightmode = 1;
    c->fillheight = 0;
    c->margin = 1;
    c->gapafter = 2;
    // The width counts the left margin, the child and its gap, 43 in all. The height ends at the
    // child's bottom, so the gap is not in it.
    EXPECT_EQ(parent->preferredwidth(), 1 + 40 + 2);
    EXPECT_EQ(parent->preferredheight(), 1 + 30);
}

TEST_F(ControlLayout, BoundsCountAsChangedWhenThePreferredHeightDiffers) {
    tvirtualpanel* c = child(placenone, 10, 10);
    EXPECT_FALSE(c->setboundsex(c->left, c->top, 10, 10, false));
    // The same bounds count as a change now, because mode 3 prefers at least 20 rows and the
    // control has 10. A negative width is stored as 0.
    c->heightmode = 3;
    EXPECT_TRUE(c->setboundsex(c->left, c->top, 10, 10, false));
    EXPECT_TRUE(c->setboundsex(0, 0, -5, 10, true));
    EXPECT_EQ(c->width, 0);
}

TEST_F(ControlLayout, TabSpecsReadAndWriteBack) {
    tvirtualpanel* c = child(placeleft, 10, 10);
    // S sets the gap and is no tab stop, so three stops remain. A letter without a number stands
    // at 0, and the unknown letter x reads as a left stop.
    c->settabs("TABS:S5,R100,C,x50");
    EXPECT_EQ(c->tabgap, 5);
    ASSERT_EQ(c->tabcount(), 3);
    int alignment = 0, position = 0;
    ASSERT_TRUE(c->tab(0, alignment, position));
    EXPECT_EQ(alignment, 1);
    EXPECT_EQ(position, static_cast<int>(std::nearbyint(100 * uiscale)));
    // An index past the last stop returns false and resets the alignment that the call before had
    // set to 1.
    EXPECT_FALSE(c->tab(3, alignment, position));
    EXPECT_EQ(alignment, 0);
    // At scale 1 the written positions equal those in the spec. The checks up to the restore are
    // EXPECTs, which do not leave the test, so the global scale is put back even when one fails.
    const float saved = uiscale;
    uiscale = 1.0f;
    EXPECT_EQ(c->tabstext(), "TABS:S5,R100,C0,L50,");
    // The prefix is read in either case, a negative gap becomes 0, and a position is capped at
    // 65535.
    c->settabs("tabs:S-5,R70000,,Lx,C");
    EXPECT_EQ(c->tabstext(), "TABS:S0,R65535,L0,C0,");
    uiscale = saved;
    c->settabs("no spec");
    EXPECT_EQ(c->tabgap, 0);
    EXPECT_EQ(c->tabcount(), 0);
}

TEST(ControlTree, ListsMoveRefuseAndFree) {
    processstate state; // frees the timer service a form makes
    tvirtualform form;
    tvirtualcontrol* parent = tvirtualcontrol::create<tvirtualpage>(&form);
    tvirtualcontrol* a = tvirtualcontrol::create<tvirtualpanel>(&form);
    tvirtualcontrol* b = tvirtualcontrol::create<tvirtualpanel>(&form);
    tvirtualcontrollist& list = *parent->children;
    EXPECT_EQ(list.add(a, true), 0);
    EXPECT_EQ(list.add(b, true), 1);
    EXPECT_EQ(list.add(a, true), 1); // re-adding moves it to the end
    EXPECT_EQ(list.item(0), b);
    EXPECT_EQ(list.add(a, false), 0);
    EXPECT_EQ(list.item(0), a);
    // While locked the list refuses changes and answers -1 even for a control that is in it.
    list.lock();
    EXPECT_EQ(list.add(b, true), -1);
    EXPECT_FALSE(list.remove(b));
    EXPECT_EQ(list.indexof(a), -1);
    list.unlock();
    a->parent = b->parent = parent;
    // setparent never makes a cycle.
    b->setparent(a);
    EXPECT_EQ(b->parent, a);
    a->setparent(b);
    EXPECT_EQ(a->parent, parent);
    tvirtualcontrol::freecontrol(parent); // frees its children with it
    EXPECT_EQ(parent, nullptr);
}

TEST(ControlTree, CaptionsGiveAcceleratorsAndControlsNeedAForm) {
    processstate state; // frees the timer service a form makes
    tvirtualform form;
    tvirtualcontrol* c = tvirtualcontrol::create<tvirtualpanel>(&form);
    struct row {
        const char* caption;
        uint8_t letter;
    } rows[] = {{"&&A", 'A'}, {"&file", 'F'}, {"Open&Save", 'S'}, {"none", 0}, {"end&", 0}};
    // The letter after the last ampersand counts, in upper case. With nothing behind the
    // ampersand, as in "end&", there is none.
    for (const row& r : rows) {
        c->setcaption(r.caption);
        EXPECT_EQ(c->acceleratorletter, r.letter) << r.caption;
    }
    c->countdown = 3;
    // The caption is still the one from the last row of the table, with the count added behind it.
    EXPECT_EQ(c->displaycaption(), "end& [3]");
    c->setprogress(150);
    EXPECT_EQ(c->progress, 100);
    c->setprogress(-5);
    EXPECT_EQ(c->progress, 0);
    // NaN fails every ordered comparison, so it needs a case of its own beside the two limits.
    c->setprogress(std::nanl(""));
    EXPECT_EQ(c->progress, 0);
    c->setborder(300);
    EXPECT_EQ(c->border, 255);
    tvirtualcontrol::freecontrol(c);

    plat::win::useheadless();
    // The list of boxes is emptied first, so that the one counted below comes from the refused
    // create.
    plat::win::headless::clearmessageboxes();
    EXPECT_EQ(tvirtualcontrol::create<tvirtualpanel>(nullptr), nullptr);
    ASSERT_EQ(plat::win::headless::messageboxes().size(), 1u); // no fonts yet: the system box
    EXPECT_EQ(plat::win::headless::messageboxes()[0].text.rfind("Error: unspecified gui\r\nID: ", 0), 0u);
}

} // namespace
} // namespace tolvex
