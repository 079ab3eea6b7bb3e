/*
 * Checks a pop-up list from the outside: its height, where the selection starts, and how clicks,
 * keys and the close link end a showing. Each test sets the list's text and options first, then
 * opens it with a call that blocks in the pop-up's own loop while queued steps inject the input.
 * What can only be seen during the showing is copied into locals by a step and compared after the
 * loop has ended.
 */
#include "toolkit/popups/poplist.h"

#include "tests/toolkit/popups/popupfixture.h"
#include "toolkit/lists/virtuallist.h"

namespace tolvex {
namespace {

class PopList : public testing::popuptest {
protected:
    std::unique_ptr<tpoplist> pop;
    void SetUp() override {
        popuptest::SetUp();
        pop = std::make_unique<tpoplist>(owner.get());
    }
    void TearDown() override {
        pop.reset();
        popuptest::TearDown();
    }
    // The screen point of row `row` of the pop-up's list.
    plat::point rowpoint(int row) const {
        // The pop-up's bounds are in screen points and the list's client area is relative to the
        // form, so the two are added. Row 2 lands at two row heights plus 3 pixels, just inside
        // that row. The sum takes no account of scrolling.
        const plat::rect b = pop->bounds();
        const plat::rect c = pop->list->clientrectonform();
        return {b.left + c.left + 10, b.top + c.top + row * pop->list->effectiverowheight + 3};
    }
    // Blocks until the pop-up closes and returns its answer, so the last step has to close it. No
    // height is passed, which leaves the height to the list.
    bool show(std::vector<std::function<void()>> steps) {
        return during(std::move(steps), [&] { return pop->popupsized(owner.get(), 200, 200, 20, 150); });
    }
};

TEST_F(PopList, HeightFollowsTheRowsShown) {
    struct row {
        // Three lines under a limit of 10 give three rows, an empty text still takes one row, and
        // ten lines under a limit of 3 are cut to three.
        const char* lines;
        int visible, rows;
    } rows[] = {{"a\nb\nc", 10, 3}, {"", 10, 1}, {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 3, 3}};
    for (const row& r : rows) {
        pop->linestext = r.lines;
        pop->visiblerows = r.visible;
        int height = 0;
        show({[&] { height = pop->height(); }, [&] { key(XK_Escape); }});
        EXPECT_EQ(height, r.rows * pop->list->effectiverowheight + 2 * pop->list->border) << r.lines;
    }
}

TEST_F(PopList, TheSelectionStartsOnTheTextElseTheIndexAndIsCentred) {
    pop->linestext = "zero\r\none\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight\r\nnine";
    pop->visiblerows = 4;
    struct row {
        // "SIX" finds "six" whatever the case and beats index 0; "missing" is not in the list, so
        // index 2 decides. With four rows showing, the top is one above the cursor: 6 gives 5, 2
        // gives 1, and 0 stays at 0.
        const char* text;
        int index, cursor, top;
    } rows[] = {{"SIX", 0, 6, 5}, {"missing", 2, 2, 1}, {"", 0, 0, 0}};
    for (const row& r : rows) {
        pop->selectedtext = r.text;
        pop->selectedindex = r.index;
        // No case expects -2, so a step that never ran fails the comparison.
        int cursor = -2, top = -2;
        show({[&] {
                  cursor = pop->list->cursor;
                  top = pop->list->toprow();
              },
              [&] { key(XK_Escape); }});
        EXPECT_EQ(cursor, r.cursor) << r.text;
        EXPECT_EQ(top, r.top) << r.text;
    }
}

TEST_F(PopList, AClickPicksAndEscAnswersFalseKeepingWhatWasBrowsed) {
    pop->linestext = "red\ngreen\nblue";
    int changes = 0;
    // The handler is a plain function with a data pointer, so the counter reaches it through that
    // pointer.
    pop->onchange = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &changes};
    EXPECT_TRUE(show({[&] { clickat(rowpoint(2)); }}));
    EXPECT_EQ(pop->selectedindex, 2);
    EXPECT_EQ(pop->selectedtext, "blue");
    EXPECT_GE(changes, 1);
    EXPECT_FALSE(pop->isvisible());

    pop->selectedtext = "red";
    EXPECT_FALSE(show({[&] { key(XK_Down); }, [&] { key(XK_Escape); }}));
    EXPECT_EQ(pop->selectedindex, 1); // the change event followed the cursor
    EXPECT_EQ(pop->selectedtext, "green");

    // The last showing left "green" selected; without this reset Down would move on to "blue".
    pop->selectedtext = "red";
    EXPECT_TRUE(show({[&] { key(XK_Down); }, [&] { key(XK_Return); }}));
    EXPECT_EQ(pop->selectedtext, "green");
}

TEST_F(PopList, WithTheCloseLinkAClickOnlySelectsAndTheLinkAccepts) {
    pop->linestext = "red\ngreen\nblue";
    pop->titletext = "Colours";
    ASSERT_NE(pop->closelink, nullptr);
    bool stillshown = false, linkshown = false;
    int height = 0;
    // The first click must leave the loop running. The second step records that before its own
    // click on the link ends the showing.
    EXPECT_TRUE(show({[&] { clickat(rowpoint(1)); },
                      [&] {
                          stillshown = pop->isvisible();
                          linkshown = pop->closelink->isshowing();
                          height = pop->height();
                          clickat(centre(pop->closelink));
                      }}));
    EXPECT_TRUE(stillshown);
    EXPECT_TRUE(linkshown);
    // Title height and gap come on top of the three rows, and the margin is 3 pixels wider on both
    // sides than in a list without a title.
    EXPECT_EQ(height, pop->title->preferredheight() + pop->title->topgap + 2 * (pop->list->border + 3) +
                          3 * pop->list->effectiverowheight);
    EXPECT_EQ(pop->selectedtext, "green");
    // With the link switched off a click picks again.
    pop->closelinkshown = 0;
    EXPECT_TRUE(show({[&] { clickat(rowpoint(2)); }}));
    EXPECT_EQ(pop->selectedtext, "blue");
}

} // namespace
} // namespace tolvex
