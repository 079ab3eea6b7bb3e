/*
 * Checks colour mixing, inversion and vertical gradients by reading single pixels back. Bitmaps
 * are first filled with a marker colour where a test has to show which rows were left unpainted.
 * Gradients run from the first row to the last, and the same function is tried on a bitmap and on
 * a canvas with a clip.
 */
#include "imaging/effects/gradients.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

TEST(MixColor, ChannelsAndClamp) {
    EXPECT_EQ(mixcolor(0, rgb(200, 100, 50), 50), rgb(100, 50, 25));
    // Percentages outside 0 to 100 are clamped: 150 gives the second colour whole, -5 the first.
    EXPECT_EQ(mixcolor(0, rgb(200, 100, 50), 150), rgb(200, 100, 50));
    EXPECT_EQ(mixcolor(rgb(10, 10, 10), 0, -5), rgb(10, 10, 10));
}

TEST(InvertBitmap, EveryChannel) {
    plat::bitmap b(1, 1);
    b.clear(rgb(0, 100, 255));
    std::string error;
    ASSERT_TRUE(invertbitmap(&b, error));
    EXPECT_EQ(b.pixel(0, 0), rgb(255, 155, 0));
    plat::bitmap empty;
    EXPECT_FALSE(invertbitmap(&empty, error));
    EXPECT_EQ(error, "Unexpected error");
}

TEST(PaintGradient, ThreeRowsWithLimits) {
    const plat::color none = 0x123456, white = rgb(255, 255, 255), grey = rgb(127, 127, 127), black = 0;
    struct Case {
        // Percent of the way down. The rows stand at 0, 50 and 100, so 50 paints down to the
        // middle row and -50 from it onwards; the colours are not rescaled. White to black at 50
        // is 127.5, cut to 127.
        int limit;
        plat::color rows[3];
    } cases[] = {
        {0, {white, grey, black}},
        {50, {white, grey, none}},
        {-50, {none, grey, black}},
    };
    for (const Case& c : cases) {
        plat::bitmap b(2, 3);
        b.clear(none);
        std::string error;
        ASSERT_TRUE(paintgradient(&b, white, black, c.limit, error));
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(b.pixel(1, y), c.rows[y]) << c.limit << " row " << y;
    }
    // A single row has no distance between first and last, so it is refused; two rows are enough
    // in the next test.
    plat::bitmap one(4, 1);
    std::string error;
    EXPECT_FALSE(paintgradient(&one, white, black, 0, error));
    // The cast picks the bitmap overload, as a bare nullptr could also mean a canvas.
    EXPECT_FALSE(paintgradient(static_cast<plat::bitmap*>(nullptr), white, black, 0, error));
}

TEST(PaintGradient, DefaultsForNoColour) {
    plat::bitmap b(1, 2);
    std::string error;
    ASSERT_TRUE(paintgradient(&b, clnone, clnone, 0, error));
    EXPECT_EQ(b.pixel(0, 0), rgb(255, 255, 255));
    EXPECT_EQ(b.pixel(0, 1), rgb(128, 128, 128));
}

TEST(PaintColorGradient, NoLightNoDarkIsFlat) {
    plat::bitmap b(2, 4);
    std::string error;
    ASSERT_TRUE(paintcolorgradient(&b, rgb(10, 20, 30), 0, 0, false, error));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(b.pixel(0, y), rgb(10, 20, 30));
    // At full strength the ends lose the base colour: black on top, white at the bottom.
    ASSERT_TRUE(paintcolorgradient(&b, rgb(100, 100, 100), 100, 100, true, error));
    EXPECT_EQ(b.pixel(0, 0), 0);
    EXPECT_EQ(b.pixel(0, 3), rgb(255, 255, 255));
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

TEST(PaintGradient, CanvasPaintsThroughItsClipAndKeepsThePen) {
    plat::bitmap b(4, 5);
    b.clear(plat::rgb(1, 2, 3));
    plat::canvas c(b);
    c.setclip(plat::region::fromrect({0, 1, 4, 3}));
    std::string error;
    ASSERT_TRUE(paintgradient(&c, 0, plat::rgb(200, 200, 200), 0, error));
    // Rows 0..3 run to the clip's bottom 3 (row g at g x 100 div 3 percent); only rows 1
    // and 2 lie inside the clip.
    EXPECT_EQ(b.pixel(0, 0), plat::rgb(1, 2, 3));
    // Row 1 is at 33 percent, and 200 x 33 / 100 is 66; row 2 at 66 percent gives 132.
    EXPECT_EQ(b.pixel(3, 1), plat::rgb(66, 66, 66));
    EXPECT_EQ(b.pixel(3, 2), plat::rgb(132, 132, 132));
    EXPECT_EQ(b.pixel(0, 3), plat::rgb(1, 2, 3));
    // This is row 3's colour at 100 percent, though that row lies outside the clip.
    EXPECT_EQ(c.pen.color, plat::rgb(200, 200, 200));
    c.setclip(plat::region{});
    EXPECT_FALSE(paintgradient(&c, 0, 0, 0, error)); // nothing to paint through
}

} // namespace
} // namespace tolvex
