/*
 * Checks filling rectangles and masked areas with one colour, and building an 8-bit mask from a
 * key colour. Rectangles are put in order and clamped to the bitmap before they are filled. A mask
 * limits a fill only if it is large enough and no fill style text is given. Counting the coloured
 * pixels catches stray writes that a look at the corners would miss.
 */
#include "imaging/pixels/fills.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

int countpixels(const plat::bitmap& b, plat::color c) {
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            n += b.pixel(x, y) == c;
    return n;
}

TEST(FillRect, InclusiveClippedAndSwapped) {
    struct Case {
        plat::rect r;
        int left, top, right, bottom;
    } cases[] = {
        {{5, 5, 2, 2}, 2, 2, 5, 5},
        {{-10, -10, 1, 0}, 0, 0, 1, 0},
        {{8, 3, 50, 3}, 8, 3, 9, 3},
        {{50, 60, 70, 80}, 9, 9, 9, 9},
    };
    // The last case lies wholly outside, yet its edges are clamped to 9, so the corner pixel is
    // still filled.
    for (const Case& c : cases) {
        plat::bitmap b(10, 10);
        b.clear(0);
        ASSERT_TRUE(fillrect24(&b, c.r, rgb(255, 0, 0)));
        // Both edges belong to the rectangle, hence the + 1: {5, 5, 2, 2} becomes 2 to 5, which is
        // 4 x 4 = 16 pixels.
        const int expected = (c.right - c.left + 1) * (c.bottom - c.top + 1);
        EXPECT_EQ(countpixels(b, rgb(255, 0, 0)), expected);
        EXPECT_EQ(b.pixel(c.left, c.top), rgb(255, 0, 0));
        EXPECT_EQ(b.pixel(c.right, c.bottom), rgb(255, 0, 0));
    }
    plat::bitmap b(2, 2);
    ASSERT_TRUE(fillrect24(&b, {0, 0, 1, 1}, plat::clwindowtext)); // system colours resolve in fills
    EXPECT_EQ(b.pixel(1, 1), 0);
    EXPECT_FALSE(fillrect24(&b, {0, 0, 1, 1}, clnone));
    EXPECT_FALSE(fillrect24(nullptr, {0, 0, 1, 1}, 0));
}

TEST(FillMasked, OnlyWhereTheMaskHoldsTheValue) {
    plat::bitmap b(2, 2), mask(2, 2, plat::pixelformat::pf8bit);
    b.clear(0);
    mask.clear(0);
    mask.row(1)[1] = 7;
    // The last argument, 7, is the mask value to match, so the three pixels with mask 0 stay as
    // they are.
    ASSERT_TRUE(fillmasked(&b, &mask, "", 0, rgb(1, 2, 3), 7));
    EXPECT_EQ(countpixels(b, rgb(1, 2, 3)), 1);
    EXPECT_EQ(b.pixel(1, 1), rgb(1, 2, 3));
    // A mask smaller than the target is not used: everything is filled.
    plat::bitmap small(1, 2, plat::pixelformat::pf8bit);
    small.clear(0);
    ASSERT_TRUE(fillthroughmask(&b, &small, "", rgb(9, 9, 9)));
    EXPECT_EQ(countpixels(b, rgb(9, 9, 9)), 4);
}

TEST(FillMasked, FillStyleTextPaintsAFrameOverTheWholeHeight) {
    plat::bitmap b(20, 20), mask(20, 20, plat::pixelformat::pf8bit);
    b.clear(0);
    mask.clear(0); // plays no part with a fill style
    ASSERT_TRUE(fillmasked(&b, &mask, "d,d,d", 1, rgb(0, 0, 200), 255));
    EXPECT_EQ(b.pixel(0, 0), rgb(0, 0, 200));
    EXPECT_EQ(b.pixel(19, 19), rgb(0, 0, 200));
    EXPECT_EQ(b.pixel(10, 10), rgb(0, 0, 200));
}

TEST(FillMasked, EightBitTargetTakesTheBrightestChannel) {
    plat::bitmap b(2, 1, plat::pixelformat::pf8bit);
    b.clear(0);
    ASSERT_TRUE(fillthroughmaskvalue(&b, nullptr, "", rgb(10, 90, 40), 255));
    // The largest of 10, 90 and 40 is stored as the grey value.
    EXPECT_EQ(b.row(0)[0], 90);
    EXPECT_EQ(b.format(), plat::pixelformat::pf8bit);
    EXPECT_FALSE(fillthroughmask(nullptr, nullptr, "", 0));
}

TEST(MaskFromColor, ZeroOnKeyElse255) {
    plat::bitmap b(2, 1), mask;
    b.setpixel(0, 0, rgb(1, 1, 1));
    b.setpixel(1, 0, rgb(2, 2, 2));
    // The mask starts out without a size and takes its width and format from this call.
    ASSERT_TRUE(maskfromcolor(&b, &mask, rgb(1, 1, 1)));
    EXPECT_EQ(mask.format(), plat::pixelformat::pf8bit);
    ASSERT_EQ(mask.width(), 2);
    EXPECT_EQ(mask.row(0)[0], 0);
    EXPECT_EQ(mask.row(0)[1], 255);
    // Without a key no pixel can match, so the 0 from the first call becomes 255.
    ASSERT_TRUE(maskfromcolor(&b, &mask, clnone));
    EXPECT_EQ(mask.row(0)[0], 255);
}

} // namespace
} // namespace tolvex
