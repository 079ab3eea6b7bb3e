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
    EXPECT_EQ(b.width(), 4);
    EXPECT_EQ(b.height(), 4);
}

} // namespace
} // namespace plat
