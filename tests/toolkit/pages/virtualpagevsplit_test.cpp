/*
 * Checks a page divided into two panes, side by side or one above the other. createpanes makes the
 * panes, and a split size in pixels or a percentage then sets how the length is shared out.
 * lengths() lays the form out and returns both panes along the split direction, and the tests
 * compare these with sums worked out from the client area.
 */
#include "toolkit/pages/virtualpagevsplit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/pages/virtualpagescroll.h"

namespace tolvex {
namespace {

class VirtualPageVSplit : public testing::pagetest {
protected:
    tvirtualpagevsplit* split = nullptr;

    void SetUp() override {
        testing::pagetest::SetUp();
        split = dynamic_cast<tvirtualpagevsplit*>(add("pagevsplit"));
        ASSERT_NE(split, nullptr);
        // The flags choose the kind of each pane: false gives a plain page for the first, true a
        // scrolling one for the second.
        split->createpanes(false, true);
    }
    // First and second pane lengths along the split.
    std::pair<int, int> lengths() {
        // A new size or percentage shows in the panes after a layout, so this comes before reading
        // them.
        form->arrange();
        if (split->sidebyside) return {split->pane(0)->width, split->pane(1)->width};
        return {split->pane(0)->height, split->pane(1)->height};
    }
};

TEST_F(VirtualPageVSplit, PanesAreMadeOnceWithTheAskedKinds) {
    EXPECT_EQ(split->border, 0);
    EXPECT_EQ(split->fillheight, 1);
    ASSERT_NE(split->firstpane, nullptr);
    EXPECT_EQ(typeid(*split->firstpane), typeid(tvirtualpage));
    EXPECT_EQ(typeid(*split->secondpane), typeid(tvirtualpagescroll));
    EXPECT_EQ(split->firstpane->border, 0);
    tvirtualpage* first = split->firstpane;
    // The panes exist already, so this call changes nothing, although it asks for a scrolling
    // first pane.
    split->createpanes(true, true);
    EXPECT_EQ(split->firstpane, first);
    // Pane numbers are clamped: below 0 gives the first pane, above 1 the second.
    EXPECT_EQ(split->pane(-3), first);
    EXPECT_EQ(split->pane(7), split->secondpane);
}

TEST_F(VirtualPageVSplit, SideBySideSizesFollowTheSplitSizeAndPercent) {
    showandarrange();
    split->setsidebyside(1);
    const int length = split->clientwidth();
    struct row {
        int size;
        long double percent; // used when size is 0
        int first, second;
    };
    // A negative size fixes the first pane, a positive one the second, and one pixel between them
    // is left free. With a length of 600, -140 gives 140 and 459, 200 gives 399 and 200, and 25
    // percent gives 150 and 449. Too large a value gives the first pane everything and the second
    // 0, never less. A negative percentage and NAN count as 0.
    const row rows[] = {
        {-140, 0, 140, length - 140 - 1},
        {200, 0, length - 200 - 1, 200},
        {-100000, 0, length, 0},
        {0, 25, static_cast<int>(std::nearbyint(length * 0.25)),
         length - static_cast<int>(std::nearbyint(length * 0.25)) - 1},
        {0, 150, length, 0},
        {0, -20, 0, length - 1},
        {0, NAN, 0, length - 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.size);
        SCOPED_TRACE(static_cast<double>(r.percent));
        if (r.size != 0)
            split->setsplitsize(r.size);
        else
            split->setsplitpercent(r.percent);
        EXPECT_EQ(lengths(), std::make_pair(r.first, r.second));
        EXPECT_EQ(split->pane(1)->left, r.first + 1);
    }
    // Size and percentage exclude each other: setting one clears the other, so the last one set
    // decides.
    split->setsplitsize(-140);
    EXPECT_EQ(split->splitpercent, 0);
    split->setsplitpercent(50);
    EXPECT_EQ(split->splitsize, 0);
    EXPECT_EQ(lengths().first, static_cast<int>(std::nearbyint(length * 0.5)));
}

TEST_F(VirtualPageVSplit, OneAboveTheOtherAPaneOfAnotherHeightModeTakesItsOwnHeight) {
    showandarrange();
    const int length = split->clientheight();
    split->setsplitsize(-300);
    EXPECT_EQ(lengths(), std::make_pair(300, length - 300)); // no gap one above the other

    tvirtualpage* second = split->secondpane;
    // In this mode the second pane takes its preferred height and the first gets the rest, so all
    // three settings below must give the same result.
    second->setheightmode(9);
    tvirtualcontrol* row = second->addchild("panel", "", {}, placerow);
    row->heightmode = 1;
    row->height = 70;
    for (int size : {-300, 0, 120}) {
        SCOPED_TRACE(size);
        if (size == 0)
            split->setsplitpercent(80);
        else
            split->setsplitsize(size);
        const int h = second->preferredheight();
        EXPECT_EQ(lengths(), std::make_pair(length - h, h));
        EXPECT_EQ(second->top, length - h);
    }
    // The height is that of the taller pane, not the sum of both.
    EXPECT_EQ(split->childrenheight(), std::max(split->firstpane->preferredheight(), second->preferredheight()));
}

} // namespace
} // namespace tolvex
