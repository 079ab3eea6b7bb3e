/*
 * Checks the arithmetic on single colours: reordering channels, comparing against a threshold, and
 * deriving contrasting or barely different colours.
 */
#include "imaging/pixels/colorvalues.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

TEST(ColorValues, TripleAndSwap) {
    const pixeltriple t = colortopixel(rgb(1, 2, 3));
    EXPECT_EQ(t, (pixeltriple{3, 2, 1}));
    EXPECT_EQ(swaprb(0x7F112233), 0x332211);
    uint8_t r, g, b;
    splitrgb(rgb(4, 5, 6), r, g, b);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(g, 5);
    EXPECT_EQ(b, 6);
}

TEST(ColorValues, ColorsDiffer) {
    struct Case {
        color a, b;
        int threshold;
        bool expected;
    } cases[] = {
        {0, rgb(29, 29, 29), -1, false},
        {0, rgb(0, 0, 30), -1, true},
        {rgb(100, 0, 0), rgb(90, 0, 0), 10, true},
        {rgb(100, 0, 0), rgb(91, 0, 0), 10, false},
    };
    // A negative threshold acts as 30 here. Reaching the threshold is enough to differ: 100 - 90 =
    // 10 does, 100 - 91 = 9 does not.
    for (const Case& c : cases)
        EXPECT_EQ(colorsdiffer(c.a, c.b, c.threshold), c.expected);
}

TEST(ColorValues, ContrastNearAndTwins) {
    EXPECT_EQ(contrastcolor(rgb(255, 0, 0), 0, -1), rgb(255, 0, 0));
    EXPECT_EQ(contrastcolor(rgb(0, 255, 0), rgb(0, 250, 0), -1), rgb(255, 0, 255));
    // The inverse of 128 is 127, too close to stand out, so white is returned instead.
    EXPECT_EQ(contrastcolor(rgb(128, 128, 128), rgb(128, 128, 128), -1), 0xFFFFFF);
    EXPECT_EQ(nearcolor(rgb(0, 5, 5)), rgb(1, 5, 5));
    EXPECT_EQ(nearcolor(rgb(9, 5, 5)), rgb(8, 5, 5));
    EXPECT_EQ(nearcolor(clnone), 0);
    pixeltriple own, twin;
    ASSERT_TRUE(colortwinpixels(0, own, twin));
    EXPECT_EQ(twin, (pixeltriple{1, 1, 1}));
    ASSERT_TRUE(colortwinpixels(rgb(10, 0, 20), own, twin));
    // In blue, green, red order: 20 and 10 drop by one, while the 0 stays 0.
    EXPECT_EQ(twin, (pixeltriple{19, 0, 9}));
    EXPECT_FALSE(colortwinpixels(clnone, own, twin));
    EXPECT_EQ(own, pixeltriple{});
}

} // namespace
} // namespace tolvex
