/*
 * Pins down how colours of a bitmap are counted, turned into a pixel depth and gathered into a
 * palette. The distinct helper gives each pixel its own colour, so the right count is simply width
 * times height. Limits get special care, since counting, adding and collecting each stop at one. A
 * null bitmap counts as 0 colours.
 */
#include "imaging/pixels/colorcount.h"

#include "imaging/formats/bitmapenhanced.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

// A w x h bitmap whose pixel i has colour i (as red + green x 256).
plat::bitmap distinct(int w, int h) {
    // Red and green together hold 16 bits of the index, so colours repeat once w x h passes
    // 65,536.
    plat::bitmap b(w, h);
    for (int i = 0; i < w * h; ++i)
        b.setpixel(i % w, i / w, rgb(i & 255, i >> 8, 0));
    return b;
}

TEST(CountColors, ExactCount) {
    plat::bitmap b(2, 2);
    b.setpixel(0, 0, 0);
    b.setpixel(1, 0, rgb(255, 255, 255));
    b.setpixel(0, 1, 0);
    b.setpixel(1, 1, rgb(255, 0, 0));
    EXPECT_EQ(countcolors24(&b), 3);
    EXPECT_EQ(countcolors24(nullptr), 0);
    plat::bitmap big = distinct(100, 30);
    EXPECT_EQ(countcolors(&big), 3000);
    tbitmapenhanced movie(2, 2);
    movie.hasmovie = 1;
    // The pixels of a bitmap marked as a movie are not counted.
    EXPECT_EQ(countcolors(&movie), 0);
}

TEST(CountColors, UpToStopsOncePastTheLimit) {
    plat::bitmap b = distinct(20, 20);
    // There are 400 colours, but counting ends at the limit, so a result equal to the limit means
    // "at least this many".
    EXPECT_EQ(countcolorsupto(&b, 257), 257);
    EXPECT_EQ(countcolorsupto(&b, 10), 10);
    EXPECT_EQ(countcolorsupto(&b, 1000), 400);
    // Equal neighbours (across the row end too) count once.
    plat::bitmap flat(3, 3);
    flat.clear(rgb(1, 1, 1));
    flat.setpixel(2, 2, rgb(2, 2, 2));
    EXPECT_EQ(countcolorsupto(&flat, 257), 2);
}

TEST(DepthForCount, Thresholds) {
    plat::bitmap b(1, 1);
    const std::pair<int, int> cases[] = {{2, 1}, {3, 4}, {16, 4}, {17, 8}, {256, 8}, {257, 24}};
    for (auto [count, depth] : cases)
        EXPECT_EQ(depthforcount(&b, count), depth) << count;
    plat::bitmap many = distinct(20, 20);
    EXPECT_EQ(neededdepth(&many), 24);
    plat::bitmap two(2, 1);
    two.setpixel(0, 0, 0);
    EXPECT_EQ(neededdepth(&two), 1);
    EXPECT_EQ(neededdepth(nullptr), 0);
}

TEST(Palette, AddFindAndFullList) {
    tpalettelist list;
    EXPECT_EQ(addpalettecolor(list, 0x010203), 0);
    EXPECT_EQ(addpalettecolor(list, 0x040506), 1);
    EXPECT_EQ(addpalettecolor(list, 0x010203), 0);
    EXPECT_EQ(paletteindex(list, 0x040506), 1);
    EXPECT_EQ(paletteindex(list, 0x777777), -1);
    // Triple integer 0x010203 is blue 3, green 2, red 1.
    EXPECT_EQ(list.colors[0], rgb(1, 2, 3));
    // Two entries exist already, so 254 more fill the list to 256.
    for (int i = 2; i < 256; ++i)
        addpalettecolor(list, 0x100000 + i);
    ASSERT_EQ(list.count, 256);
    EXPECT_EQ(addpalettecolor(list, 0xABCDEF), -1);
    EXPECT_EQ(list.count, 256);
}

TEST(Palette, CollectStopsAtTheLimit) {
    plat::bitmap b = distinct(10, 10);
    tpalettelist list;
    list.count = 7;
    // The preset count of 7 is dropped: the result is 100, not 107.
    ASSERT_TRUE(collectpalette(&b, list, 1000));
    EXPECT_EQ(list.count, 100);
    EXPECT_EQ(list.colors[99], rgb(99, 0, 0));
    ASSERT_TRUE(collectpalette(&b, list, 5));
    EXPECT_EQ(list.count, 5);
    EXPECT_FALSE(collectpalette(nullptr, list, 5));
}

} // namespace
} // namespace tolvex
