/*
 * Checks how a bitmap stores and keeps its pixels through resizing, a change of format, refused
 * sizes and copying. Each test builds its own small bitmaps, changes them and reads the result
 * back through pixel() or the raw bytes of row(). No state passes from one test to the next.
 */
#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(Bitmap, ResizeKeepsTopLeftAndFillsNewAreaWhite) {
    bitmap b(2, 2);
    b.clear(rgb(10, 20, 30));
    ASSERT_TRUE(b.setsize(3, 1));
    EXPECT_EQ(b.pixel(0, 0), rgb(10, 20, 30));
    EXPECT_EQ(b.pixel(1, 0), rgb(10, 20, 30));
    EXPECT_EQ(b.pixel(2, 0), rgb(255, 255, 255));
    // Row 1 went away with the new height of 1, so reading there gives clnone.
    EXPECT_EQ(b.pixel(0, 1), clnone);
}

TEST(Bitmap, PixelsAreStoredBlueGreenRed) {
    bitmap b(1, 1);
    b.setpixel(0, 0, rgb(1, 2, 3));
    EXPECT_EQ(b.row(0)[0], 3);
    EXPECT_EQ(b.row(0)[1], 2);
    EXPECT_EQ(b.row(0)[2], 1);
}

TEST(Bitmap, FormatChangeTakesBrightestChannelAndReplicates) {
    bitmap b(1, 1);
    b.setpixel(0, 0, rgb(40, 200, 90));
    b.setformat(pixelformat::pf8bit);
    EXPECT_EQ(b.row(0)[0], 200);
    b.setformat(pixelformat::pf24bit);
    EXPECT_EQ(b.pixel(0, 0), rgb(200, 200, 200));
}

TEST(Bitmap, RefusesSizesBeyondTheCaps) {
    bitmap b(4, 4);
    EXPECT_FALSE(b.setsize(maxbitmapside + 1, 1));
    EXPECT_FALSE(b.setsize(10000, 10000));
    // A refused setsize leaves the old size standing.
    EXPECT_EQ(b.width(), 4);
    EXPECT_EQ(b.height(), 4);
}

TEST(Bitmap, CopiesAndAssignmentsOwnTheirPixels) {
    bitmap a(3, 2, pixelformat::pf8bit);
    a.setfillcolor(rgb(9, 9, 9));
    a.clear(rgb(50, 50, 50));
    bitmap b;
    ASSERT_TRUE(b.assign(a));
    bitmap c = a;
    // Written after both copies were made: a copy sharing a's pixels would now show 200 here
    // instead of 50.
    a.setpixel(0, 0, rgb(200, 200, 200));
    for (const bitmap* x : {&b, &c}) {
        EXPECT_EQ(x->width(), 3);
        EXPECT_EQ(x->format(), pixelformat::pf8bit);
        EXPECT_EQ(x->fillcolor(), rgb(9, 9, 9));
        EXPECT_EQ(x->pixel(0, 0), rgb(50, 50, 50));
    }
    EXPECT_TRUE(b.assign(b));
    EXPECT_EQ(b.pixel(2, 1), rgb(50, 50, 50));
}

} // namespace
} // namespace plat
