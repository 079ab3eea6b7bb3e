/*
 * Checks scaled copies between bitmaps and between raw pixel rows. Two rectangle conventions meet
 * here: stretchcopy and stretchrows leave out the right and bottom edges and mirror when a
 * rectangle is reversed, while stretchcopymode and stretchcopykeyed include those edges. Mixing
 * them up shifts a result by one pixel.
 */
#include "imaging/pixels/stretch.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvex {
namespace {

using plat::rgb;

TEST(Stretch, ReversedRectangleMirrors) {
    plat::bitmap src(2, 1), dst(2, 1);
    src.setpixel(0, 0, rgb(1, 0, 0));
    src.setpixel(1, 0, rgb(2, 0, 0));
    // Left 2 and right 0 cover columns 0 and 1, drawn from right to left.
    ASSERT_TRUE(stretchcopy({2, 0, 0, 1}, &src, clnone, &dst));
    EXPECT_EQ(dst.pixel(0, 0), rgb(2, 0, 0));
    EXPECT_EQ(dst.pixel(1, 0), rgb(1, 0, 0));
    ASSERT_TRUE(stretchcopy({0, 1, 2, 0}, &src, clnone, &dst)); // upside down: same row
    EXPECT_EQ(dst.pixel(0, 0), rgb(1, 0, 0));
}

TEST(Stretch, EnlargesNearestAndKeepsKeyAndClip) {
    plat::bitmap src(2, 1), dst(4, 2);
    src.setpixel(0, 0, rgb(1, 0, 0));
    src.setpixel(1, 0, rgb(2, 0, 0));
    dst.clear(0);
    // Each source pixel covers two columns and both rows. Columns 2 and 3 come from the key pixel,
    // so they keep the destination's 0.
    ASSERT_TRUE(stretchcopy({0, 0, 4, 2}, &src, rgb(2, 0, 0), &dst));
    EXPECT_EQ(dst.pixel(1, 1), rgb(1, 0, 0));
    EXPECT_EQ(dst.pixel(2, 0), 0);
    dst.clear(0);
    // The clip limits what is written but not the scale: columns 1 and 2 of row 0 get the colours
    // they would have in the full copy.
    ASSERT_TRUE(stretchcopyclipped({0, 0, 4, 2}, {1, 0, 3, 1}, clnone, &dst, &src));
    EXPECT_EQ(dst.pixel(0, 0), 0);
    EXPECT_EQ(dst.pixel(1, 0), rgb(1, 0, 0));
    EXPECT_EQ(dst.pixel(2, 0), rgb(2, 0, 0));
    EXPECT_EQ(dst.pixel(3, 0), 0);
    EXPECT_EQ(dst.pixel(1, 1), 0);
    // Equal left and right edges leave no width, which is refused, unlike a reversed rectangle.
    EXPECT_FALSE(stretchcopy({1, 1, 1, 5}, &src, clnone, &dst));
    EXPECT_FALSE(stretchcopy({0, 0, 1, 1}, nullptr, clnone, &dst));
    // Far outside the destination: nothing to draw, nothing written.
    EXPECT_TRUE(stretchcopy({-2000000000, 0, 2000000000, 2}, &src, clnone, &dst));
}

TEST(Stretch, StripsWiderThanSixteenBitsKeepEveryColumn) {
    const int w = 70000;
    std::vector<uint8_t> s(w * 3), d(w * 3, 0);
    for (int x = 0; x < w; ++x) {
        // Three bytes hold the column number, so column 65,536 differs from column 0 and a
        // position cut to 16 bits would show up.
        s[x * 3] = x & 255;
        s[x * 3 + 1] = (x >> 8) & 255;
        s[x * 3 + 2] = x >> 16;
    }
    const pixelrows24 src{s.data(), w, 1, s.size()}, dst{d.data(), w, 1, d.size()};
    ASSERT_TRUE(stretchrows({0, 0, w, 1}, {0, 0, w, 1}, clnone, dst, src));
    EXPECT_EQ(d, s);
    ASSERT_TRUE(stretchrows({w, 0, 0, 1}, {0, 0, w, 1}, clnone, dst, src));
    EXPECT_EQ(d[0], s[(w - 1) * 3]);
    EXPECT_EQ(d[(w - 1) * 3 + 2], s[2]);
}

TEST(StretchMode, Modes) {
    plat::bitmap src(2, 1), dst(2, 1);
    src.setpixel(0, 0, rgb(10, 20, 30));
    src.setpixel(1, 0, rgb(255, 255, 255));
    struct Case {
        int mode;
        plat::color first, second;
    } cases[] = {
        {0, rgb(10, 20, 30), rgb(255, 255, 255)}, {1, rgb(255, 255, 255), rgb(255, 255, 255)},
        {2, rgb(245, 235, 225), rgb(0, 0, 0)},    {3, rgb(4, 5, 6), rgb(4, 5, 6)},
        {4, rgb(10, 20, 30), rgb(254, 254, 254)}, {5, rgb(255, 255, 255), rgb(254, 254, 254)},
    };
    // Mode 2 inverts, so 10 becomes 245. Modes 4 and 5 turn source white into 254, and mode 5
    // makes everything else white.
    for (const Case& c : cases) {
        dst.clear(0);
        ASSERT_TRUE(stretchcopymode({0, 0, 1, 0}, {0, 0, 1, 0}, rgb(4, 5, 6), clnone, c.mode, &src, &dst));
        EXPECT_EQ(dst.pixel(0, 0), c.first) << c.mode;
        EXPECT_EQ(dst.pixel(1, 0), c.second) << c.mode;
    }
    // Reversed edges are an error here rather than a request to mirror.
    EXPECT_FALSE(stretchcopymode({1, 0, 0, 0}, {0, 0, 1, 0}, clnone, clnone, 0, &src, &dst));
}

TEST(StretchMode, InclusiveRectanglesAndKey) {
    plat::bitmap src(2, 2), dst(4, 4);
    src.setpixel(0, 0, rgb(1, 0, 0));
    src.setpixel(1, 0, rgb(2, 0, 0));
    src.setpixel(0, 1, rgb(3, 0, 0));
    src.setpixel(1, 1, rgb(4, 0, 0));
    dst.clear(0);
    // Each source pixel fills a 2 x 2 block, and the block of the key pixel, at the lower right,
    // stays 0.
    ASSERT_TRUE(stretchcopykeyed({0, 0, 3, 3}, {0, 0, 1, 1}, rgb(4, 0, 0), &src, &dst));
    EXPECT_EQ(dst.pixel(1, 1), rgb(1, 0, 0));
    EXPECT_EQ(dst.pixel(2, 0), rgb(2, 0, 0));
    EXPECT_EQ(dst.pixel(0, 3), rgb(3, 0, 0));
    EXPECT_EQ(dst.pixel(3, 3), 0);
}

} // namespace
} // namespace tolvex
