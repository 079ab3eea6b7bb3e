// Layout tables: item positions, lines, scroll ranges, print pages and the visible range.
#include "tests/pageviewer/viewerfixture.h"

#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"

#include <gtest/gtest.h>

namespace tolvex::testing {
namespace {

// Items get fixed sizes and a page of known size, so the expected positions can be worked out by
// hand. Apart from the cases that parse markup, a test calls page, adds items, runs layout and
// then reads the tables through x, y and lines. With margins of 5 the first line starts at 5, 5
// and the right limit R is w - 5.
class PageLayout : public viewertest {
protected:
    // A viewer whose content page is exactly w x h (no bars, no border).
    void page(int w, int h) {
        viewer->showvscroll = viewer->showhscroll = false;
        viewer->marginleft = viewer->marginright = viewer->margintop = 5;
        viewer->setboundsex(0, 0, w, h, true);
    }
    // Returns the index used with x and y. A line break is added with size 0 x 0, so the line
    // takes its height from the words in it.
    int item(int kind, int w, int h, const std::string& text = "") {
        const int i = viewer->additem(kind);
        viewer->items.itemwidth[i] = w;
        viewer->items.itemheight[i] = h;
        if (!text.empty()) viewer->items.itemtext.set(i, text);
        return i;
    }
    int x(int i) const { return viewer->items.itemx[i]; }
    int y(int i) const { return viewer->items.itemy[i]; }
    std::vector<int32_t> lines() const { return viewer->lineheights; }
};

// The page still counts as having a first print page, number 0, and the average line height stays
// at its floor of 10 instead of 0.
TEST_F(PageLayout, AnEmptyPageHasNoLinesRangesOrVisibleItems) {
    page(300, 200);
    viewer->layout();
    EXPECT_TRUE(viewer->linetops.empty());
    EXPECT_EQ(viewer->vscroll->maximum, 0);
    EXPECT_EQ(viewer->hscroll->maximum, 0);
    EXPECT_EQ(viewer->firstvisible, -1);
    EXPECT_EQ(viewer->lastvisible, -1);
    EXPECT_FALSE(viewer->hasvisiblerange());
    EXPECT_EQ(viewer->lastprintpage, 0);
    EXPECT_EQ(viewer->avglineheight, 10);
}

TEST_F(PageLayout, TwoBreaksBetweenWordsLeaveOneEmptyLineOfTheFontsHeight) {
    page(300, 200);
    parse("<body>one<br><br>two");
    viewer->layout();
    // The expectations are built from the loaded font's own row height, so they hold for whatever
    // font fills slot 0.
    const int row = viewer->fonts[0]->rowheight();
    // one + break, the second break alone, two.
    ASSERT_EQ(lines(), (std::vector<int32_t>{row, row, row}));
    // The items are one, break, break, two, so "two" is item 3. With a row of 16, for example, the
    // tops are 5, 21 and 37 and the range ends at 53, the bottom of the last line.
    EXPECT_EQ(viewer->linetops, (std::vector<int32_t>{5, 5 + row, 5 + 2 * row}));
    EXPECT_EQ(x(0), 5);
    EXPECT_EQ(x(3), 5);
    EXPECT_EQ(y(3), 5 + 2 * row);
    EXPECT_EQ(viewer->vscroll->maximum, 5 + 3 * row);
}

TEST_F(PageLayout, ABlockBreakAddsNoVerticalSpace) {
    page(300, 200);
    parse("<body>one<p>two");
    viewer->layout();
    const int row = viewer->fonts[0]->rowheight();
    // A paragraph tag gives two lines in a row, where two line breaks put an empty one between the
    // words.
    EXPECT_EQ(lines(), (std::vector<int32_t>{row, row}));
}

TEST_F(PageLayout, TabStopsCountFromTheContentsLeftEdge) {
    page(500, 200);
    item(itemword, 30, 10, "w");
    const int tab = item(itemtabstop, 0, 0);
    viewer->items.itempercent[tab] = 40;
    const int after = item(itemword, 10, 10, "x");
    item(itemtabstop, 50, 0); // left of the current x: 3 pixels on
    const int last = item(itemword, 10, 10, "y");
    viewer->layout();
    // For a tab the table holds the target position, not the gap that was crossed: the next word
    // starts at 196, without the left margin added.
    EXPECT_EQ(viewer->items.itemwidth[tab], 196); // (500 - 5 - 5) x 40 / 100
    EXPECT_EQ(x(after), 196);
    // The second tab aims at 50, but the line has already reached 206, so it moves on by 3 pixels
    // to 209 instead of going back.
    EXPECT_EQ(x(last), 196 + 10 + 3);
}

TEST_F(PageLayout, WrappingBreaksAtTheRightMarginUnlessItIsOff) {
    struct row {
        const char* what;
        uint8_t wrapoverride;
        std::vector<int> xs;
        size_t lines;
    } rows[] = {
        // R = 100 - 5 = 95: the third 40-pixel word passes it.
        {"wrap on", 0, {5, 45, 5}, 2},
        {"wrap forced off", 2, {5, 45, 85}, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        viewer->cleardocument();
        viewer->wrapoverride = r.wrapoverride;
        page(100, 200);
        for (int i = 0; i < 3; ++i)
            item(itemword, 40, 10, "w");
        // The third word would run from 85 to 125. With wrapping on it starts a second line at x
        // 5; with it off it stays at 85, past the margin.
        viewer->layout();
        EXPECT_EQ((std::vector<int>{x(0), x(1), x(2)}), r.xs);
        EXPECT_EQ(viewer->linetops.size(), r.lines);
    }
}

TEST_F(PageLayout, AWordWiderThanTheLineStaysAloneAndGrowsTheHorizontalRange) {
    page(100, 200);
    item(itemword, 20, 10, "a");
    const int wide = item(itemword, 300, 10, "wide");
    const int next = item(itemword, 20, 10, "b");
    viewer->layout();
    EXPECT_EQ(y(wide), 15);
    EXPECT_EQ(x(wide), 5);
    EXPECT_EQ(y(next), 25);
    // The range is the part that sticks out past R: the word ends at 305 and R is 95, which leaves
    // 210.
    EXPECT_EQ(viewer->hscroll->maximum, 5 + 300 - 95);
}

// A word and the blank after it are judged together. The word "b" alone would end at 90 and fit,
// but with its blank it reaches 100, so it moves to the next line at y 15.
TEST_F(PageLayout, AWordWhoseFollowingBlankWouldPassTheMarginMovesOn) {
    page(100, 200);
    item(itemword, 40, 10, "a");
    const int fits = item(itemword, 45, 10, "b"); // ends at 90, inside R = 95
    item(itemword, 10, 10, " ");                  // would end at 100
    viewer->layout();
    EXPECT_EQ(x(fits), 5);
    EXPECT_EQ(y(fits), 15);
}

// The line is as high as its tallest item, 60. Alignment 1 keeps an image at the top, and 2
// centres it, (60 - 20) / 2 = 20 below the line's top. The word sits on the bottom at 49.
TEST_F(PageLayout, ImagesAlignInTheirLineAndWordsSitAtTheBottom) {
    page(400, 200);
    const int large = item(itemimagekind, 60, 60);
    viewer->items.itemimagealign[large] = 1;
    const int small = item(itemimagekind, 20, 20);
    viewer->items.itemimagealign[small] = 2;
    viewer->items.itemhspace[small] = 4;
    const int word = item(itemword, 30, 16, "w");
    viewer->layout();
    EXPECT_EQ(y(large), 5);
    EXPECT_EQ(y(small), 5 + 20);
    EXPECT_EQ(x(small), 5 + 60 + 2); // moved by half its spacing
    EXPECT_EQ(y(word), 5 + 60 - 16);
    EXPECT_EQ(lines(), (std::vector<int32_t>{60}));
}

TEST_F(PageLayout, AlignmentMovesTheLineIntoItsFreeSpace) {
    struct row {
        uint8_t align;
        // The word fills 5 to 35 and R is 95, so 60 pixels are free. Value 2 moves it by half of
        // that to 35 and value 5 by all of it to 65; 4 and 1 leave it at the margin.
        int x;
    } rows[] = {{2, 5 + (95 - 35) / 2}, {5, 5 + 95 - 35}, {4, 5}, {1, 5}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.align));
        viewer->cleardocument();
        page(100, 200);
        const int i = item(itemword, 30, 10, "w");
        viewer->items.itemalign[i] = r.align;
        viewer->layout();
        EXPECT_EQ(x(i), r.x);
    }
}

TEST_F(PageLayout, LineSpacingMultipliesHeightsRoundingHalvesToEven) {
    struct row {
        long double spacing;
        // 22.5 becomes 22 and 25.5 becomes 26, the even neighbour each time. A spacing of 0.5 does
        // not shrink the line: 16 stays 16 and does not become 8.
        int height, expected;
    } rows[] = {{1.5L, 16, 24}, {1.5L, 15, 22}, {1.5L, 17, 26}, {0.5L, 16, 16}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.height);
        viewer->cleardocument();
        viewer->linespacing = r.spacing;
        page(100, 200);
        item(itemword, 10, r.height, "w");
        viewer->layout();
        EXPECT_EQ(lines(), (std::vector<int32_t>{r.expected}));
    }
}

TEST_F(PageLayout, TheAverageLineHeightRunsAndIsAtLeastTen) {
    page(100, 200);
    for (int h : {4, 20, 40}) {
        item(itemword, 10, h, "w");
        item(itemlinebreak, 0, 0);
    }
    viewer->layout();
    // Each line is averaged with the result so far, so later lines weigh more: 4 and 20 give 12,
    // then 40 gives 26. The floor of 10 is applied to the final value; applied to the first line
    // it would lead to 27.
    EXPECT_EQ(viewer->avglineheight, ((4 + 20) / 2 + 40) / 2);
    viewer->cleardocument();
    item(itemword, 10, 4, "w");
    viewer->layout();
    EXPECT_EQ(viewer->avglineheight, 10);
}

// The print page is 100 high here. Lines of 30 end at 35, 65, 95 and 125; the fourth would cross
// 100, so the page ends at 95 and the next one runs to 195. The line of 250 starts at 5, and
// ending there would leave the page almost empty, so it is cut at 100, 200 and 300. No items still
// give one page.
TEST_F(PageLayout, PrintPagesEndBeforeALineOrSplitOneWhenLessThanThreeQuartersFull) {
    struct row {
        const char* what;
        std::vector<int> heights;
        std::vector<int32_t> bottoms;
    } rows[] = {
        {"four lines of 30", {30, 30, 30, 30}, {95, 195}},
        {"one line taller than a page", {250}, {100, 200, 300}},
        {"nothing", {}, {100}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        viewer->cleardocument();
        page(200, 100);
        for (int h : r.heights) {
            item(itemword, 10, h, "w");
            item(itemlinebreak, 0, 0);
        }
        viewer->layout();
        EXPECT_EQ(viewer->pagebottoms, r.bottoms);
        EXPECT_EQ(viewer->lastprintpage, static_cast<int>(r.bottoms.size()) - 1);
        EXPECT_EQ(viewer->printpagecount(), static_cast<int>(r.bottoms.size()));
        EXPECT_EQ(viewer->pagetops.front(), 0);
    }
}

TEST_F(PageLayout, PagesAndLinesAreFoundByRow) {
    page(200, 100);
    for (int i = 0; i < 4; ++i) {
        item(itemword, 10, 30, "w");
        item(itemlinebreak, 0, 0);
    }
    viewer->layout();
    int32_t top = 0, bottom = 0;
    // Row 4 lies in the top margin and belongs to no line. A line includes its top row and
    // excludes its bottom row: 35 is in the second line, 124 in the fourth, and 125 is past the
    // end.
    EXPECT_FALSE(viewer->lineofrow(4, top, bottom));
    ASSERT_TRUE(viewer->lineofrow(35, top, bottom));
    EXPECT_EQ(top, 35);
    EXPECT_EQ(bottom, 65);
    ASSERT_TRUE(viewer->lineofrow(124, top, bottom));
    EXPECT_EQ(top, 95);
    EXPECT_FALSE(viewer->lineofrow(125, top, bottom));
    EXPECT_EQ(viewer->pageat(0), 0);
    EXPECT_EQ(viewer->pageat(94), 0);
    EXPECT_EQ(viewer->pageat(95), 1);
    // Rows beyond the last page count as the last page.
    EXPECT_EQ(viewer->pageat(5000), 1);
    viewer->gotopage(7); // clamped to the last page
    EXPECT_EQ(viewer->vscrollpos(), std::min(95, viewer->vscroll->maximum));
}

TEST_F(PageLayout, TheVisibleRangeFollowsTheScrollPosition) {
    page(200, 50);
    for (int i = 0; i < 10; ++i) {
        item(itemword, 10, 20, "w");
        item(itemlinebreak, 0, 0);
    }
    viewer->layout();
    EXPECT_EQ(viewer->firstvisible, 0);
    // Rows 0..50 reach the word of the third line (top 45); its break sits at 65.
    EXPECT_EQ(viewer->lastvisible, 4);
    // Moving the bar alone must refresh the visible range and the on-screen flags; no layout call
    // follows.
    viewer->vscroll->setposition(100);
    EXPECT_EQ(viewer->firstvisible, 8); // the word of line 4 ends at 105
    EXPECT_TRUE(viewer->items.itemonscreen[8]);
    EXPECT_FALSE(viewer->items.itemonscreen[0]);
    EXPECT_EQ(viewer->firstvisibleitem(), 8);
    EXPECT_TRUE(viewer->hasvisiblerange());
}

TEST_F(PageLayout, ScrollStepsComeFromTheFirstFontSlot) {
    page(200, 100);
    item(itemword, 10, 500, "w");
    viewer->layout();
    // A line step is three times the font's height but at least 5. The page step is the view's
    // height less one line step, so some rows stay in view, and never less than a line step.
    const int line = std::max(3 * viewer->fonts[0]->maxheight, 5);
    EXPECT_EQ(viewer->vscroll->linestep, line);
    EXPECT_EQ(viewer->vscroll->pagestep, std::max(100 - line, line));
    viewer->novscroll = true;
    viewer->layout();
    EXPECT_EQ(viewer->vscroll->maximum, 0);
}

// Uncapped, the last line would end at 5 + 100000 x 16384 = 1,638,400,005. Positions below the cap
// stay exact, as item 2 shows, and the lines past it keep their entries, all held at the cap.
TEST_F(PageLayout, HostileSizesAreHeldAtTheCapAndStayInTheTable) {
    page(640, 480);
    for (int i = 0; i < 100000; ++i) {
        item(itemrule, 16384, 16384);
        item(itemlinebreak, 0, 0);
    }
    viewer->layout();
    EXPECT_EQ(viewer->linetops.size(), 100000u);
    EXPECT_EQ(viewer->linebottoms.back(), tpageviewer::maxposition);
    EXPECT_LE(viewer->vscroll->maximum, tpageviewer::maxposition);
    // Rules have the even indexes and breaks the odd ones, so 199998 is the last rule.
    EXPECT_EQ(viewer->items.itemy[199998], tpageviewer::maxposition);
    EXPECT_EQ(viewer->items.itemy[2], 5 + 16384);
    EXPECT_EQ(viewer->pagebottoms.back(), tpageviewer::maxposition);
    viewer->vscroll->setposition(viewer->vscroll->maximum);
    // Many items share the capped position, and a first visible one must still be found at the end
    // of the range.
    EXPECT_GE(viewer->firstvisible, 0);
}

TEST_F(PageLayout, HostileNestingAndAOneMegabyteWordLayOut) {
    page(640, 480);
    std::string nested = "<body>";
    for (int i = 0; i < 100000; ++i)
        nested += "<ul>";
    parse(nested + "x");
    viewer->layout();
    // However deep the nesting, the layout may make at most one line per item, and the check below
    // holds the indents within the cap.
    EXPECT_LE(viewer->linetops.size(), viewer->items.count());
    for (size_t i = 0; i < viewer->items.count(); ++i)
        ASSERT_LE(viewer->items.itemx[i], tpageviewer::maxposition);

    parse("<body>a " + std::string(1000000, 'w') + " b");
    viewer->layout();
    int word = 0;
    // The long word's index depends on how the text is split into items, so it is found as the
    // widest item.
    for (size_t i = 0; i < viewer->items.count(); ++i)
        if (viewer->items.itemwidth[i] > viewer->items.itemwidth[word]) word = static_cast<int>(i);
    ASSERT_GT(viewer->items.itemwidth[word], 640);
    EXPECT_EQ(x(word), 5); // alone on its line
    EXPECT_GT(y(word), y(0));
    // The excess past R, here 640 - 5 = 635, is worked out in 64 bits before it is capped, so that
    // the sum cannot overflow.
    EXPECT_EQ(viewer->hscroll->maximum,
              std::min<int64_t>(int64_t(5) + viewer->items.itemwidth[word] - 635, tpageviewer::maxposition));
}

} // namespace
} // namespace tolvex::testing
