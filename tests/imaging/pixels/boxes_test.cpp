#include "imaging/pixels/boxes.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

int count(const plat::bitmap& b, plat::color c) {
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            n += b.pixel(x, y) == c;
    return n;
}

TEST(DrawBox, SquareFillAndFrame) {
    plat::bitmap b(10, 10);
    b.clear(0);
    plat::canvas c(b);
    drawbox(&c, {1, 1, 5, 5}, 0, rgb(0, 255, 0), rgb(255, 0, 0));
    EXPECT_EQ(count(b, rgb(255, 0, 0)), 12); // frame of the 4 x 4 box
    EXPECT_EQ(count(b, rgb(0, 255, 0)), 4);
    b.clear(0);
    drawbox(&c, {1, 1, 5, 5}, 0, clnone, clnone);
    drawbox(&c, {1, 1, 5, 5}, 7, rgb(1, 1, 1), rgb(1, 1, 1));
    EXPECT_EQ(count(b, 0), 100);
}

TEST(DrawBox, RoundWithoutFrameIsOnePixelLarger) {
    plat::bitmap framed(30, 30), bare(30, 30);
    framed.clear(0);
    bare.clear(0);
    plat::canvas cf(framed), cb(bare);
    drawbox(&cf, {2, 2, 22, 22}, 1, rgb(0, 0, 255), rgb(0, 0, 255));
    drawbox(&cb, {2, 2, 22, 22}, 1, rgb(0, 0, 255), clnone);
    EXPECT_EQ(cb.pen.style, plat::penstyle::solid); // the cleared pen is set back
    // A fill without a pen stops one pixel short; the larger box makes up for it, so the
    // bare box covers the pixels of the framed one.
    for (int x : {2, 21}) {
        EXPECT_EQ(bare.pixel(x, 12), rgb(0, 0, 255)) << x;
        EXPECT_EQ(framed.pixel(x, 12), rgb(0, 0, 255)) << x;
    }
    EXPECT_EQ(bare.pixel(22, 12), 0);
}

TEST(DrawBox, NestedBoxesShrink) {
    plat::bitmap b(10, 10);
    b.clear(0);
    plat::canvas c(b);
    drawnestedboxes(&c, {0, 0, 10, 10}, 2, 0, clnone, rgb(9, 9, 9));
    EXPECT_EQ(b.pixel(0, 0), rgb(9, 9, 9));
    EXPECT_EQ(b.pixel(1, 1), rgb(9, 9, 9));
    EXPECT_EQ(b.pixel(2, 2), 0);
    EXPECT_EQ(growrect({5, 5, 6, 6}, 2), (plat::rect{3, 3, 8, 8}));
}

TEST(FillAroundImage, FillsTheFourMargins) {
    plat::bitmap b(12, 12), picture(4, 3);
    b.clear(0);
    plat::canvas c(b);
    fillaroundimage(&c, 10, 10, rgb(5, 5, 5), 2, 3, &picture);
    EXPECT_EQ(count(b, rgb(5, 5, 5)), 100 - 12);
    EXPECT_EQ(b.pixel(3, 2), 0);
    EXPECT_EQ(b.pixel(6, 4), 0);
    EXPECT_EQ(b.pixel(7, 4), rgb(5, 5, 5));
    EXPECT_EQ(b.pixel(10, 10), 0); // outside the client area
}

TEST(XorText, InvertsUnderTheTextAndKeepsTheMode) {
    plat::bitmap b(60, 24);
    b.clear(rgb(10, 20, 30));
    plat::canvas c(b);
    c.font.size = 14;
    xortext(&c, 0, 0, 60, 24, "W");
    EXPECT_EQ(c.mode, plat::copymode::invert);
    EXPECT_GT(count(b, rgb(245, 235, 225)), 0); // full white glyph pixels
    EXPECT_GT(count(b, rgb(10, 20, 30)), 1000); // black box leaves the rest
}

} // namespace
} // namespace tolvex
