/*
 * Checks the pixel helpers on bitmaps of a few pixels: making, sizing, reading, writing and
 * copying them, and counting the live ones. The helpers take pointers and answer a null, an
 * outside position or a refused size with clnone, nullptr or false, so several tests pair a normal
 * call with a refused one. Some helpers change a bitmap's format or size on the way, so the tests
 * look at the bitmap again after the call. Object counts are compared with values read beforehand,
 * not with fixed numbers.
 */
#include "imaging/pixels/bitmaps.h"

#include "imaging/formats/bitmapenhanced.h"
#include "imaging/formats/virtualmoviebasic.h"

#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

TEST(NewBitmap, EdgesAreAtLeastOneAndFormatIsSet) {
    auto b = newbitmap24(0, -5);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width(), 1);
    EXPECT_EQ(b->height(), 1);
    EXPECT_EQ(b->format(), plat::pixelformat::pf24bit);
    auto m = newbitmap8(3, 2);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->format(), plat::pixelformat::pf8bit);
    auto e = newbitmapenhanced(-1, 4);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->width(), 1);
    EXPECT_EQ(e->info.frames, 1);
}

TEST(NewBitmap, RefusedSizeGivesNil) {
    EXPECT_FALSE(newbitmap24(100000, 100000));
    EXPECT_FALSE(newbitmapenhanced(100000, 100000));
    plat::bitmap b(2, 2);
    EXPECT_FALSE(sizebitmap24(&b, 100000, 100000));
    // A refused resize leaves the bitmap at its old size.
    EXPECT_EQ(b.width(), 2);
}

TEST(Pixels, ReadsAndWritesOutsideAreHarmless) {
    plat::bitmap b(3, 2);
    EXPECT_EQ(getpixel24(&b, 3, 0), clnone);
    EXPECT_EQ(getpixel24(&b, 0, -1), clnone);
    EXPECT_EQ(getpixel24(nullptr, 0, 0), clnone);
    setpixel24(&b, 1, 1, rgb(255, 0, 0));
    EXPECT_EQ(getpixel24(&b, 1, 1), rgb(255, 0, 0));
    // Pixel 1 starts three bytes into the row, and the bytes are stored blue, green, red, so pure
    // red is 0, 0, 255.
    const uint8_t* p = b.row(1) + 3;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);
    // Writing clnone changes nothing, and neither does a position outside the bitmap.
    setpixel24(&b, 1, 1, clnone);
    setpixel24(&b, -1, 5, 0);
    EXPECT_EQ(getpixel24(&b, 1, 1), rgb(255, 0, 0));
    EXPECT_EQ(getpixelif(&b, 1, 1, false), clnone);
}

TEST(Pixels, EightBitBitmapIsMadeTwentyFourBit) {
    plat::bitmap b(2, 2, plat::pixelformat::pf8bit);
    b.clear(rgb(9, 9, 9));
    // Just reading a pixel converts the bitmap in place, so a caller's 8-bit bitmap doesn't stay
    // 8-bit.
    EXPECT_EQ(getpixel24(&b, 0, 0), rgb(9, 9, 9));
    EXPECT_EQ(b.format(), plat::pixelformat::pf24bit);
}

TEST(CornerColor, MostSharedCornerWithTiesToTheEarlier) {
    // In the first case red and blue have two corners each, and red wins because the top left
    // comes first. With four different colours each has one corner, so the top left wins again.
    struct Case {
        plat::color tl, tr, br, bl, expected;
    } cases[] = {
        {rgb(255, 0, 0), rgb(0, 0, 255), rgb(0, 0, 255), rgb(255, 0, 0), rgb(255, 0, 0)},
        {1, 2, 2, 3, 2},
        {1, 2, 3, 4, 1},
        {5, 5, 5, 5, 5},
    };
    for (const Case& c : cases) {
        plat::bitmap b(3, 3);
        b.setpixel(0, 0, c.tl);
        b.setpixel(2, 0, c.tr);
        b.setpixel(2, 2, c.br);
        b.setpixel(0, 2, c.bl);
        EXPECT_EQ(cornercolor(&b), c.expected);
    }
    EXPECT_EQ(cornercolor(nullptr), clnone);
}

TEST(RowTable, HoldsEveryRowTopDown) {
    plat::bitmap b(2, 3, plat::pixelformat::pf8bit);
    std::vector<uint8_t*> rows;
    uint8_t** table = rowtable24(&b, rows);
    // The table is the vector's own storage, so it is valid only while the vector lives and isn't
    // resized.
    ASSERT_EQ(table, rows.data());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], b.row(2));
    EXPECT_EQ(rowtable8(nullptr, rows), nullptr);
}

TEST(CopyPixels, ConvertsBetweenFormats) {
    plat::bitmap src(2, 1);
    src.setpixel(0, 0, rgb(10, 200, 30));
    plat::bitmap grey(1, 1, plat::pixelformat::pf8bit);
    ASSERT_TRUE(copypixels(&grey, &src));
    EXPECT_EQ(grey.width(), 2);
    EXPECT_EQ(grey.format(), plat::pixelformat::pf8bit);
    // 200 is the largest channel of (10, 200, 30) and also its green; a brightness-weighted mean
    // would come out lower.
    EXPECT_EQ(grey.row(0)[0], 200);
    plat::bitmap back(1, 1);
    ASSERT_TRUE(copypixels(&back, &grey));
    EXPECT_EQ(back.pixel(0, 0), rgb(200, 200, 200));
}

TEST(CopyBitmap, SizesDestinationAndCopiesRecordOfEnhancedBitmaps) {
    tbitmapenhanced src(3, 2), dst;
    src.setpixel(2, 1, rgb(1, 2, 3));
    src.info.format = "GIF";
    src.info.frames = 4;
    ASSERT_TRUE(copyenhanced(&dst, &src));
    EXPECT_EQ(dst.width(), 3);
    EXPECT_EQ(dst.pixel(2, 1), rgb(1, 2, 3));
    EXPECT_EQ(dst.info.format, "GIF");
    EXPECT_EQ(dst.info.frames, 4);
    plat::bitmap empty;
    EXPECT_FALSE(copybitmap24(&dst, &empty));
}

} // namespace
} // namespace tolvex

#include "core/services/counters.h"

namespace tolvex {
namespace {

// A movie reaches for the timer service: the fixture frees what it makes.
class Counting : public frameworktest {};

TEST_F(Counting, BitmapsAndEnhancedBitmapsAreCountedWhileTheyLive) {
    const int bitmaps = objectkindvalue(okbitmap), enhanced = objectkindvalue(okbitmapenhanced);
    {
        auto b = newbitmap24(2, 2);
        auto e = newbitmapenhanced(2, 2);
        e->movie = std::make_unique<tvirtualmoviebasic>();
        // The plain count rises for b alone: neither e nor the two enhanced bitmaps inside its
        // movie show up in it.
        EXPECT_EQ(objectkindvalue(okbitmap), bitmaps + 1);
        EXPECT_EQ(objectkindvalue(okbitmapenhanced), enhanced + 3); // the movie's canvas and background
        // release gives up the smart pointer's ownership, so freeobj has to delete the object; it
        // also sets the pointer to null.
        plat::bitmap* raw = newbitmap8(1, 1).release();
        freeobj(raw);
        EXPECT_EQ(raw, nullptr);
        EXPECT_EQ(objectkindvalue(okbitmap), bitmaps + 1);
    }
    // The movie went with its bitmap (the leak checker would see it otherwise).
    EXPECT_EQ(objectkindvalue(okbitmap), bitmaps);
    EXPECT_EQ(objectkindvalue(okbitmapenhanced), enhanced);
}

TEST(AnimationInformation, DefaultsAndCopiesByValue) {
    tanimationinformation a;
    a.format = "GIF";
    a.frames = 9;
    a.depth = 8;
    tanimationinformation b = a;
    // b was copied before the reset, so it must keep "GIF" and 9 while a goes back to its
    // defaults.
    resetaniminfo(a);
    EXPECT_EQ(a.format, "");
    EXPECT_EQ(a.frames, 1);
    EXPECT_EQ(a.depth, 24);
    EXPECT_EQ(a.binary, 1);
    EXPECT_EQ(b.format, "GIF");
    EXPECT_EQ(b.frames, 9);
}

} // namespace
} // namespace tolvex
