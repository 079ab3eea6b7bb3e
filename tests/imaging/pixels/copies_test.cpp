/*
 * Exercises the pixel copies and in-place changes on bitmaps so small that each result can be
 * worked out by hand. Most tests fill a destination with a known colour, run one operation and
 * look at both written and untouched pixels. Key colours, masks and clip rectangles decide which
 * pixels are written. Rolling and smoothing change their own input, so later checks in those tests
 * build on earlier results.
 */
#include "imaging/pixels/copies.h"

#include "imaging/effects/blendtable.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

// A bitmap whose pixel (x, y) is rgb(x, y, 0).
plat::bitmap ramp(int w, int h) {
    // With its position stored in its colour, a pixel found elsewhere tells where it came from.
    plat::bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setpixel(x, y, rgb(x, y, 0));
    return b;
}

TEST(CopyWhereColor, WritesOnlyOverTheKeyAndReplaces) {
    plat::bitmap src(2, 2), dst(2, 2);
    src.clear(rgb(5, 5, 5));
    src.setpixel(1, 1, rgb(0, 7, 7));
    dst.clear(0);
    dst.setpixel(1, 0, rgb(1, 1, 1));
    // The last argument is the key looked for in the destination, and the one before it is the
    // source colour to be replaced. Only (1, 0) does not hold the key 0, so it alone keeps its old
    // colour.
    ASSERT_TRUE(copywherecolor(&dst, &src, false, clnone, rgb(0, 7, 7), 0));
    EXPECT_EQ(dst.pixel(0, 0), rgb(5, 5, 5));
    EXPECT_EQ(dst.pixel(1, 0), rgb(1, 1, 1));
    EXPECT_EQ(dst.pixel(1, 1), rgb(1, 7, 7)); // nearcolor of the replaced colour
    // Inverted: only where the destination differs from the key.
    dst.clear(0);
    dst.setpixel(0, 0, rgb(3, 3, 3));
    ASSERT_TRUE(copywherecolor(&dst, &src, true, clnone, clnone, 0));
    EXPECT_EQ(dst.pixel(0, 0), rgb(5, 5, 5));
    EXPECT_EQ(dst.pixel(1, 0), 0);
}

TEST(CopyWhereColor, ReplacedColourEqualToKeyOnlyResizes) {
    plat::bitmap src(3, 2), dst(1, 1);
    src.clear(rgb(5, 5, 5));
    dst.clear(0);
    // The destination takes the source's size even though no source colour is written.
    ASSERT_TRUE(copywherecolor(&dst, &src, false, clnone, 0, 0));
    EXPECT_EQ(dst.width(), 3);
    EXPECT_EQ(dst.height(), 2);
    EXPECT_EQ(dst.pixel(0, 0), 0);
    plat::bitmap empty;
    EXPECT_FALSE(copywherecolor(&dst, &empty, false, clnone, clnone, 0));
}

TEST(CopyRect, KeyedAndMirrored) {
    plat::bitmap src = ramp(4, 2), dst(4, 2);
    dst.clear(rgb(9, 9, 9));
    // The source rectangle includes its right and bottom edges, so {0, 0, 1, 1} is 2 x 2 pixels.
    // Its corner lands on (1, 0), which puts source (1, 0) on destination (2, 0).
    copyrect24(1, 0, {0, 0, 1, 1}, &dst, &src, rgb(0, 0, 0));
    EXPECT_EQ(dst.pixel(1, 0), rgb(9, 9, 9)); // key left out
    EXPECT_EQ(dst.pixel(2, 0), rgb(1, 0, 0));
    EXPECT_EQ(dst.pixel(1, 1), rgb(0, 1, 0));
    dst.clear(rgb(9, 9, 9));
    // Source column 3 lands on column 0 and column 0 on column 3.
    copyrectmirror(0, 0, 1, clnone, {0, 0, 3, 0}, &dst, &src);
    EXPECT_EQ(dst.pixel(0, 0), rgb(3, 0, 0));
    EXPECT_EQ(dst.pixel(3, 0), rgb(0, 0, 0));
    // Rectangles far outside both bitmaps write nothing.
    copyrect24(-5, -5, {-100, -100, 1000000, 1000000}, &dst, &src, clnone);
}

TEST(Overlay, KeyMasksAndClip) {
    plat::bitmap src(2, 2), dst(4, 4);
    src.clear(rgb(1, 1, 1));
    src.setpixel(0, 0, rgb(7, 7, 7));
    dst.clear(0);
    // Only source pixel (0, 0) falls inside the destination at this offset, and it holds the key,
    // so nothing changes.
    ASSERT_TRUE(drawtransparent(3, 3, &dst, &src, rgb(7, 7, 7)));
    EXPECT_EQ(dst.pixel(3, 3), 0);
    ASSERT_TRUE(drawtransparent(1, 1, &dst, &src, rgb(1, 1, 1)));
    EXPECT_EQ(dst.pixel(1, 1), rgb(7, 7, 7));
    EXPECT_EQ(dst.pixel(2, 2), 0);
    dst.clear(0);
    // The clip rectangle is inclusive as well: {1, 1, 1, 1} lets exactly one pixel through.
    ASSERT_TRUE(overlaybitmap(0, 0, 255, 255, clnone, nullptr, nullptr, nullptr, &src, &dst, true, {1, 1, 1, 1}));
    EXPECT_EQ(dst.pixel(0, 0), 0);
    EXPECT_EQ(dst.pixel(1, 1), rgb(1, 1, 1));
    EXPECT_EQ(dst.pixel(0, 1), 0);
    EXPECT_FALSE(drawtransparent(0, 0, &dst, nullptr, clnone));
}

TEST(Overlay, MasksAreEnlargedAndAlphaBlends) {
    plat::bitmap src(2, 1), dst(2, 1), srcmask(1, 1, plat::pixelformat::pf8bit), alpha(2, 1, plat::pixelformat::pf8bit);
    src.clear(rgb(0, 0, 0));
    dst.clear(rgb(255, 255, 255));
    srcmask.clear(rgb(255, 255, 255));
    alpha.row(0)[0] = 128;
    alpha.row(0)[1] = 255;
    ASSERT_TRUE(drawmasked(0, 0, clnone, &alpha, &srcmask, nullptr, &src, &dst));
    EXPECT_EQ(srcmask.width(), 2); // widened to the source
    // Black over white at alpha 128 leaves 255 - 128 = 127; alpha 255 gives the source colour
    // unmixed.
    EXPECT_EQ(dst.pixel(0, 0), rgb(127, 127, 127));
    EXPECT_EQ(dst.pixel(1, 0), rgb(0, 0, 0));
    // An alpha mask smaller than the source is not used.
    plat::bitmap tiny(1, 1, plat::pixelformat::pf8bit);
    tiny.row(0)[0] = 0;
    dst.clear(rgb(255, 255, 255));
    // Had the alpha of 0 been applied, the pixel would have stayed white.
    ASSERT_TRUE(drawmasked(0, 0, clnone, &tiny, nullptr, nullptr, &src, &dst));
    EXPECT_EQ(dst.pixel(0, 0), 0);
}

TEST(Roll, WrapsAround) {
    plat::bitmap b = ramp(3, 3);
    // One step down brings the last row, y = 2, round to the top.
    ASSERT_TRUE(rollbitmap(0, 1, &b));
    EXPECT_EQ(b.pixel(0, 0), rgb(0, 2, 0));
    EXPECT_EQ(b.pixel(0, 1), rgb(0, 0, 0));
    // Row 1 held reds 0, 1, 2 and holds 1, 2, 0 after one step to the left.
    ASSERT_TRUE(rollbitmap(-1, 0, &b));
    EXPECT_EQ(b.pixel(0, 1), rgb(1, 0, 0));
    EXPECT_EQ(b.pixel(2, 1), rgb(0, 0, 0));
    ASSERT_TRUE(rollbitmap(1000, 0, &b)); // clamped to the width: a whole turn
    EXPECT_EQ(b.pixel(2, 1), rgb(0, 0, 0));
    EXPECT_FALSE(rollbitmap(1, 1, nullptr));
}

TEST(Smooth, AveragesInPlace) {
    plat::bitmap b(3, 1);
    b.setpixel(0, 0, rgb(90, 0, 0));
    b.setpixel(1, 0, rgb(0, 0, 0));
    b.setpixel(2, 0, rgb(0, 0, 0));
    plat::bitmap copy = b;
    ASSERT_TRUE(smoothbitmap(&copy, 0, clnone, false));
    EXPECT_EQ(copy.pixel(0, 0), rgb(90, 0, 0));
    // Power -1 gives the plain average with none of the old colour mixed in.
    ASSERT_TRUE(smoothbitmap(&b, -1, clnone, false));
    // (90 + 0) / 2 = 45, then (45 + 0 + 0) / 3 = 15 with the softened left neighbour, then 7.
    EXPECT_EQ(b.pixel(0, 0), rgb(45, 0, 0));
    EXPECT_EQ(b.pixel(1, 0), rgb(15, 0, 0));
    EXPECT_EQ(b.pixel(2, 0), rgb(7, 0, 0));
    plat::bitmap one(1, 1);
    one.clear(rgb(3, 4, 5));
    ASSERT_TRUE(smoothbitmap(&one, 100, clnone, false));
    EXPECT_EQ(one.pixel(0, 0), rgb(3, 4, 5));
    EXPECT_FALSE(smoothbitmap(nullptr, 100, clnone, false));
}

TEST(Smooth, KeyPixelsAreLeftOutAndPowerMixes) {
    plat::bitmap b(2, 1);
    b.setpixel(0, 0, rgb(100, 0, 0));
    b.setpixel(1, 0, rgb(0, 0, 0));
    // The right pixel holds the key, so it is neither changed nor counted in its neighbour's
    // average.
    ASSERT_TRUE(smoothbitmap(&b, 50, 0, false));
    EXPECT_EQ(b.pixel(0, 0), rgb(100, 0, 0));
    EXPECT_EQ(b.pixel(1, 0), 0);
    // The blue of 2 stops this pixel from being black while its red stays 0, so the red average is
    // (100 + 0) / 2 = 50.
    b.setpixel(1, 0, rgb(0, 0, 2));
    ASSERT_TRUE(smoothbitmap(&b, 50, clnone, false));
    EXPECT_EQ(b.pixel(0, 0), rgb(75, 0, 0)); // (50 x 50 + 100 x 50) / 100
    plat::bitmap all = b;
    ASSERT_TRUE(smoothbitmap(&all, 100, clnone, true)); // inverted without key: all excluded
    EXPECT_EQ(all.pixel(0, 0), b.pixel(0, 0));
}

TEST(BlendTable, Entries) {
    const uint8_t* t = blendtable();
    ASSERT_NE(t, nullptr);
    // The last argument weighs the second colour against the first: 255 gives the second alone, 0
    // the first alone.
    EXPECT_EQ(blendvalue(t, 0, 255, 255), 255);
    EXPECT_EQ(blendvalue(t, 255, 0, 128), 127);
    EXPECT_EQ(blendvalue(t, 10, 200, 0), 10);
}

} // namespace
} // namespace tolvex
