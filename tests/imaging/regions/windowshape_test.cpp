/*
 * Checks how a picture becomes a window shape. The top-left pixel's colour is the key,
 * shaperects() turns the pixels that differ from it into one rectangle per horizontal run, and
 * setwindowshape() gives those to the window. Expected shapes come from keptpixels(), which
 * compares pixels one by one and so works independently of the runs. The headless platform hands
 * back the stored shape and counts presents, which shows whether a redraw took place.
 */
#include "imaging/regions/windowshape.h"

#include "imaging/services/tccs.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/imaging/regions/shapepixels.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rect;
using plat::rgb;

TEST(ShapeRects, OneRectanglePerRun) {
    struct shapecase {
        const char* what;
        std::vector<std::string> rows;
        std::vector<rect> runs;
    };
    // Right and bottom are exclusive: ".###." in row 1 keeps columns 1 to 3 and gives {1, 1, 4,
    // 2}. The lists are compared in order, top to bottom and then left to right, and equal runs in
    // neighbouring rows would not be merged.
    const shapecase cases[] = {
        {"disc on white", {".....", ".###.", "#####", ".###."}, {{1, 1, 4, 2}, {0, 2, 5, 3}, {1, 3, 4, 4}}},
        {"black top-left inverts", {"#..#", "##.#"}, {{1, 0, 3, 1}, {2, 1, 3, 2}}},
        {"run at the last column", {"...#", "..##"}, {{3, 0, 4, 1}, {2, 1, 4, 2}}},
        {"key row and two runs", {"k#k#", "kkkk", "##kk"}, {{1, 0, 2, 1}, {3, 0, 4, 1}, {0, 2, 2, 3}}},
        {"all key", {"kk", "kk"}, {}},
    };
    for (const auto& c : cases) {
        plat::bitmap b = picture(c.rows);
        EXPECT_EQ(shaperects(&b), c.runs) << c.what;
    }
    EXPECT_TRUE(shaperects(nullptr).empty());
    setwindowshape(nullptr, nullptr, true); // nothing happens
}

TEST(ShapeRects, RegionCoversExactlyThePixels) {
    // The ring encloses two white pixels, so the region must also leave out a hole, not just the
    // outside.
    plat::bitmap b = picture({"......", ".####.", "##..##", ".####."});
    const plat::region r = plat::region::frombands(shaperects(&b));
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            EXPECT_EQ(r.contains(x, y), b.pixel(x, y) != b.pixel(0, 0)) << x << "," << y;
}

TEST(MakeRegion, PlainOrRoundedWithTheMeasuredCorrection) {
    tccs* imaging = getimaging();
    struct regioncase {
        bool rounded, narrower, lower;
        rect bounds;
    };
    // The corrections apply to rounded regions alone: the plain case has both flags set and keeps
    // its bounds. For rounded ones, roundnarrower moves the right edge from 30 to 31 and
    // roundlower the bottom from 20 to 21.
    const regioncase cases[] = {
        {false, true, true, {2, 3, 30, 20}},
        {true, false, false, {2, 3, 30, 20}},
        {true, true, false, {2, 3, 31, 20}},
        {true, false, true, {2, 3, 30, 21}},
    };
    for (const auto& c : cases) {
        imaging->roundnarrower = c.narrower;
        imaging->roundlower = c.lower;
        std::unique_ptr<plat::region> r = makeregion(2, 3, 30, 20, c.rounded);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->bounds(), c.bounds);
        // The corner pixel tells the two kinds apart, since rounding cuts it off.
        EXPECT_EQ(r->contains(2, 3), !c.rounded);
        freeregion(r);
        EXPECT_FALSE(r);
    }
    // Comes after the loop, whose last case leaves roundlower set by hand on the imaging object.
    imaging->checkroundregions();
}

class HeadlessShape : public frameworktest {
protected:
    void SetUp() override {
        plat::win::useheadless();
        registervirtualformclass();
        // Both minimums are lifted before the bounds are set, so that neither can enlarge the
        // small 41 x 37 form and put it out of step with the dial.
        form.setminwidth(0);
        form.setminheight(0);
        form.setbounds({30, 40, 30 + 41, 40 + 37});
        ASSERT_TRUE(form.createhandle());
    }
    std::vector<rect> stored() { return plat::win::headless::shaperects(*form.handle()); }
    tvirtualform form;
};

TEST_F(HeadlessShape, TheWindowKeepsExactlyTheDialPixels) {
    for (const bool inverted : {false, true}) {
        plat::bitmap dial = discpicture(41, 37, inverted);
        setwindowshape(&form, &dial, true);
        // Compared as pixel sets, because the same shape may be cut into rectangles in more than
        // one way.
        EXPECT_EQ(pixelsof(stored()), keptpixels(dial)) << inverted;
        plat::win::flushpresents();
        // The count adds up over both rounds, one present for each call with redraw on, and is
        // read after the flush that carries out pending ones.
        EXPECT_EQ(plat::win::headless::presentcount(*form.handle()), inverted ? 2 : 1);
    }
    // No bitmap and a form without its window: nothing changes.
    const std::vector<rect> before = stored();
    setwindowshape(&form, nullptr, true);
    plat::bitmap empty;
    setwindowshape(&form, &empty, true);
    EXPECT_EQ(stored(), before);
    tvirtualform bare;
    plat::bitmap dial = discpicture(41, 37, false);
    setwindowshape(&bare, &dial, true);
    setroundshape(&bare, true, true);
    setroundshape(nullptr, true, true);
    // Shaping a form that has no window must not create one as a side effect.
    EXPECT_FALSE(bare.handleallocated());
}

TEST_F(HeadlessShape, RoundShapeIsTheRoundedRectangleOfTheFormsSize) {
    getimaging()->checkroundregions();
    setroundshape(&form, true, false);
    const auto want = pixelsof(plat::region::fromroundrect({0, 0, 41, 37}, 10, 13).rects());
    EXPECT_EQ(pixelsof(stored()), want);
    // Guards the expectation itself: a missing corner and a present top edge show that it really
    // is rounded and not a plain or empty rectangle.
    EXPECT_FALSE(want.count({0, 0}));
    EXPECT_TRUE(want.count({20, 0}));
    setroundshape(&form, false, false);
    EXPECT_EQ(stored(), std::vector<rect>({{0, 0, 41, 37}}));
    plat::win::flushpresents();
    // Both calls passed false for redraw, so even after a flush nothing has been presented.
    EXPECT_EQ(plat::win::headless::presentcount(*form.handle()), 0);
}

} // namespace
} // namespace tolvex
