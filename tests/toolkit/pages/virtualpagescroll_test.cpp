/*
 * Checks a page that scrolls its content. It is built from three children: a scroll bar, an inner
 * page that holds the content, and a button bar at the bottom. Controls added through the page go
 * to the inner one, the layout works out the scroll range from their heights, and moving the bar
 * shifts the inner page's origin. Sizes are compared with the client area, so the tests do not
 * depend on a fixed form size.
 */
#include "toolkit/pages/virtualpagescroll.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/systembuttons.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

class VirtualPageScroll : public testing::pagetest {
protected:
    tvirtualpagescroll* page = nullptr;

    void SetUp() override {
        testing::pagetest::SetUp();
        page = dynamic_cast<tvirtualpagescroll*>(add("pagescroll"));
        ASSERT_NE(page, nullptr);
    }
    // Rows of the given height in the inner page.
    void rows(int count, int height) {
        for (int i = 0; i < count; ++i) {
            // addchild passes the row on to the inner page, so the rows count as scrolled content.
            tvirtualcontrol* row = page->addchild("panel", "", {}, placerow);
            row->heightmode = 1;
            row->height = height;
        }
    }
};

TEST_F(VirtualPageScroll, ItsPartsAndChildrenGoWhereTheyBelong) {
    ASSERT_NE(page->scrollbar, nullptr);
    ASSERT_NE(page->inner, nullptr);
    ASSERT_NE(page->buttonbar, nullptr);
    EXPECT_EQ(page->children->count(), 3);
    // The order of the children is fixed as well, not only their presence.
    EXPECT_EQ(page->children->item(0), page->scrollbar);
    EXPECT_EQ(page->children->item(1), page->inner);
    EXPECT_EQ(page->children->item(2), page->buttonbar);
    EXPECT_TRUE(page->scrollbar->vertical);
    EXPECT_EQ(page->fillheight, 1);
    EXPECT_EQ(page->inner->filllowestchild, 0);
    EXPECT_EQ(page->inner->clampchildrenheight, 0);
    EXPECT_EQ(page->clientpage(), page->inner);

    tvirtualcontrol* child = page->addchild("button", "B", {}, placeleft);
    EXPECT_EQ(child->parent, page->inner);
    tvirtualcontrol* bound = page->addsettingchild("tick", "T", "", "", tvirtualstorage::typeflag, 710, {}, placeleft);
    EXPECT_EQ(bound->parent, page->inner);
    EXPECT_EQ(bound->sysptr, 710);
    tvirtualcontrol* viaform = add("label", "L", "", page);
    EXPECT_EQ(viaform->parent, page); // the factory takes the parent it is given
}

TEST_F(VirtualPageScroll, ShortContentHasNoScrollRange) {
    // Three rows of 40 make 120 pixels, which fit the page, so the range is empty. The bar still
    // keeps its place and width.
    rows(3, 40);
    showandarrange();
    const int cw = page->clientwidth(), ch = page->clientheight();
    EXPECT_EQ(page->scrollbar->minimum, 0);
    EXPECT_EQ(page->scrollbar->maximum, 0);
    EXPECT_EQ(page->scrollbar->left, cw - pagescrollbarsize);
    EXPECT_EQ(page->scrollbar->width, pagescrollbarsize);
    EXPECT_EQ(page->scrollbar->height, ch);
    EXPECT_EQ(page->inner->width, cw - pagescrollbarsize);
    EXPECT_EQ(page->inner->height, ch);
    EXPECT_EQ(page->scrollbar->thumbscale, 4);
    EXPECT_EQ(page->scrollbar->linestep, 16);
    // A page step is nine tenths of the visible height but at least one line step of 16: a height
    // of 200 gives 180, while a height of 10 would give 9 and so 16.
    EXPECT_EQ(page->scrollbar->pagestep, std::max(static_cast<int>(std::nearbyint(0.9 * ch)), 16));

    page->showscrollbar(false);
    EXPECT_FALSE(page->isscrollbarshown());
    // Hiding the bar gives its width to the inner page only when the page is laid out again.
    form->arrange();
    EXPECT_EQ(page->inner->width, cw);
}

TEST_F(VirtualPageScroll, LongContentScrollsTheInnerPage) {
    rows(30, 40);
    showandarrange();
    const int content = 30 * 40;
    // The range is the part that does not fit: 1200 pixels of rows in an inner page of 500 would
    // give 700.
    EXPECT_EQ(page->scrollbar->maximum, content - page->inner->height);
    tvirtualcontrol* first = page->inner->children->item(0);
    EXPECT_EQ(first->top, 0);
    // The position is applied at once, without a new layout, as a negative origin: at 100 the
    // first row stands at -100.
    page->scrollbar->setposition(100);
    EXPECT_EQ(page->inner->originy, -100);
    EXPECT_EQ(first->top, -100);
    // Laying out again keeps the position and the range.
    form->arrange();
    EXPECT_EQ(page->scrollbar->position, 100);
    EXPECT_EQ(first->top, -100);
    EXPECT_EQ(page->scrollbar->maximum, content - page->inner->height);
}

TEST_F(VirtualPageScroll, SystemButtonsSitInTheBarFromTheRight) {
    rows(2, 30);
    page->addsystembuttons();
    showandarrange();
    tvirtualpage* bar = page->buttonbar;
    EXPECT_EQ(bar->heightmode, 9);
    ASSERT_EQ(bar->children->count(), 3);
    const int kinds[] = {systemapply, systemdefaults, systemdefaultappearance};
    for (int i = 0; i < 3; ++i) {
        auto* button = dynamic_cast<tvirtualsystembutton*>(bar->children->item(i));
        ASSERT_NE(button, nullptr);
        // The children keep the order in which they were added, though on screen they run from
        // right to left, as each is placed at the right.
        EXPECT_EQ(button->kind, kinds[i]);
        EXPECT_EQ(button->placement, placeright);
    }
    // Apply is the rightmost.
    EXPECT_GT(bar->children->item(0)->left, bar->children->item(1)->left);
    // The bar's own preferred height is taken from the bottom of the page. The inner page and the
    // scroll bar both end where it starts, while the bar runs the full width, also below the
    // scroll bar.
    const int b = bar->preferredheight();
    EXPECT_GT(b, 0);
    EXPECT_EQ(bar->top, page->clientheight() - b);
    EXPECT_EQ(bar->height, b);
    EXPECT_EQ(bar->width, page->clientwidth());
    EXPECT_EQ(page->inner->height, page->clientheight() - b);
    EXPECT_EQ(page->scrollbar->height, page->clientheight() - b);
}

} // namespace
} // namespace tolvex
