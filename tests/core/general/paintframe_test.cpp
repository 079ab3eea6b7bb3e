#include "core/general/paintframe.h"
#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>

using namespace tolvex;

namespace {

constexpr tcolor white = 0xFFFFFF;
constexpr tcolor base = 0x00C000;

plat::bitmap blank() {
    plat::bitmap b(24, 24);
    b.clear(white);
    return b;
}

// The colour of ring e where the rectangle style draws its left side.
tcolor ring(const plat::bitmap& b, int e) {
    return b.pixel(e, 12);
}

} // namespace

TEST(PaintFrame, BandsRunFromStartToEndColourAndStopAtTheSize) {
    plat::bitmap b = blank();
    paintframe({base, 10, "50,255,0|r,d,d", 1, ""}, &b);
    for (int e = 0; e <= 5; ++e)
        EXPECT_EQ(ring(b, e), colormix(e * 20, 0, 255)) << e;
    EXPECT_EQ(ring(b, 0), 0x0000FF);
    EXPECT_EQ(ring(b, 5), 0);
    for (int e = 6; e <= 9; ++e)
        EXPECT_EQ(ring(b, e), base) << e;
    EXPECT_EQ(ring(b, 10), white);              // the second band would reach ring 11
    EXPECT_EQ(b.pixel(23 - 3, 12), ring(b, 3)); // right side of the same ring
    EXPECT_EQ(b.pixel(12, 0), 0x0000FF);        // top side
}

TEST(PaintFrame, ShadedColours) {
    plat::bitmap b = blank();
    paintframe({base, 10, "// a comment||30,s50,s150", 1, ""}, &b);
    EXPECT_EQ(ring(b, 0), colormix(50, base, 0));
    EXPECT_EQ(ring(b, 3), colormix(150, base, 0));
    EXPECT_EQ(ring(b, 4), white); // remaining share 70 is never used
}

TEST(PaintFrame, AnUnreadableNumberStopsButKeepsWhatWasDrawn) {
    plat::bitmap b = blank();
    paintframe({base, 10, "20,d,d|30,x7,d|d", 1, ""}, &b);
    EXPECT_EQ(ring(b, 2), base);
    EXPECT_EQ(ring(b, 3), white);
}

TEST(PaintFrame, LinesStyleAndNothingCases) {
    plat::bitmap b = blank();
    paintframe({base, 4, "d", 3, ""}, &b);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(b.pixel(17, y), base) << y;
    EXPECT_EQ(b.pixel(17, 4), white);

    plat::bitmap c = blank();
    paintframe({base, 4, "d", 0, ""}, &c);
    paintframe({base, 0, "d", 1, ""}, &c);
    paintframe({base, 4, "", 1, ""}, &c);
    paintframe({base, 4, "d", 1, ""}, nullptr);
    EXPECT_EQ(c.pixel(0, 0), white);
}

TEST(PaintFrame, EllipsesStayInsideTheBitmap) {
    plat::bitmap b = blank();
    paintframe({-5, 3, "d,255,255", 2, ""}, &b); // a negative base counts as black
    EXPECT_EQ(b.pixel(0, 0), white);             // the corner lies outside every ellipse
    EXPECT_EQ(b.pixel(12, 0), 0x0000FF);
}
