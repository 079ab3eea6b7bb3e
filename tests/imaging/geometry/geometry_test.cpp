/*
 * Covers angle and distance helpers, in-place bitmap transforms, colour reduction and generated
 * colour fields. Most operations change the bitmap they are given and report failure through a
 * false result, many with an error text, so several tests chain calls on one bitmap and depend on
 * the order. Rectangles include their right and bottom edges. Source pictures are gradients whose
 * pixels differ from one another, which lets a single pixel tell where it came from.
 */
#include "imaging/geometry/angles.h"
#include "imaging/geometry/fields.h"
#include "imaging/geometry/palette.h"
#include "imaging/geometry/transforms.h"

#include <gtest/gtest.h>

#include <set>

namespace tolvex {
namespace {

plat::bitmap gradient(int w, int h) {
    plat::bitmap bm(w, h);
    // Red grows with the column and green with the row, so at the small sizes used here no two
    // pixels are alike.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bm.setpixel(x, y, plat::rgb(x * 9, y * 13, (x * y) % 256));
    return bm;
}

bool same(const plat::bitmap& a, const plat::bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

TEST(Angles, FollowTheScreenConvention) {
    // Angles run anticlockwise from the right while y grows downwards, so a point above and to the
    // right is at 45 degrees and one straight below at 270.
    EXPECT_EQ(pointanglef(0, 0, 10, -10), 45);
    EXPECT_EQ(pointanglef(0, 0, -10, 10), 225);
    EXPECT_EQ(pointanglef(0, 0, 0, 5), 270);
    EXPECT_EQ(pointanglef(0, 0, 5, 0), 0);
    EXPECT_EQ(pointanglef(0, 0, -5, 0), 180);
    EXPECT_EQ(pointangle(0, 0, 10, 1), 354);
    EXPECT_EQ(pointanglef(0, 0, 1000, 1), 0); // 359.94 is above 359
    EXPECT_EQ(wrapangle(725), 5);
    // Wrapping removes whole turns and keeps the sign: -725 + 720 is -5, not 355.
    EXPECT_EQ(wrapangle(-725), -5);
    EXPECT_EQ(wrapangle(359), 359);
    EXPECT_EQ(wrapanglef(725.5L), 5.5L);
    EXPECT_EQ(wrapanglef(-360.0L), 0.0L);
    EXPECT_EQ(pointdistance(0, 0, 3, 4), 5);
    EXPECT_EQ(pointdistance(0, 0, 0, -7), 7);
    // The true distance is about 1.41; the result is a whole number.
    EXPECT_EQ(pointdistance(0, 0, 1, 1), 1);
}

TEST(Transforms, RotationsMirrorsAndFlips) {
    const plat::bitmap original = gradient(5, 3);
    plat::bitmap bm;
    bm.assign(original);
    std::string error;
    ASSERT_TRUE(rotatebitmap(&bm, 90, error));
    ASSERT_EQ(bm.width(), 3);
    // A quarter turn clockwise takes the top-left pixel to the top right of the new 3 x 5 picture.
    EXPECT_EQ(bm.pixel(2, 0), original.pixel(0, 0));
    ASSERT_TRUE(rotatebitmap(&bm, -90, error));
    EXPECT_TRUE(same(bm, original));
    // Values outside the accepted range fail without touching the bitmap, which the comparison two
    // calls later depends on. -45 succeeds and does nothing.
    EXPECT_FALSE(rotatebitmap(&bm, 300, error));
    EXPECT_EQ(error, "Index out of range");
    ASSERT_TRUE(rotatebitmap(&bm, -45, error)); // -89..-1 leave it
    EXPECT_TRUE(same(bm, original));
    ASSERT_TRUE(rotatebitmap(&bm, 180, error));
    EXPECT_EQ(bm.pixel(0, 0), original.pixel(4, 2));
    // Mirroring and flipping together equal a half turn, so they undo the rotation by 180.
    ASSERT_TRUE(mirrorbitmap(&bm, error) && flipbitmap(&bm, error));
    EXPECT_TRUE(same(bm, original));
    // Columns 1 to 3 of row 0 are reversed and row 1 is left alone.
    ASSERT_TRUE(mirrorrect(&bm, {1, 0, 3, 0}, error));
    EXPECT_EQ(bm.pixel(1, 0), original.pixel(3, 0));
    EXPECT_EQ(bm.pixel(1, 1), original.pixel(1, 1));
    // Half of three rows is 1.5 and comes out as 2, which also sets the bounds for the clipping
    // below.
    ASSERT_TRUE(scalebitmap(&bm, 200, 50, error));
    EXPECT_EQ(bm.width(), 10);
    EXPECT_EQ(bm.height(), 2);
    tpixelrect r;
    // The sides are held to columns 0 to 9 and rows 0 to 1. The bottom, given above the top, is
    // raised to the top, so one row remains.
    cliprect(&bm, {-5, 1, 40, 0}, r);
    EXPECT_EQ(r, (tpixelrect{0, 1, 9, 1}));
}

TEST(Transforms, AutocropKeepsATopMargin) {
    plat::bitmap bm(100, 100);
    bm.clear(0xFFFFFF);
    for (int y = 60; y < 70; ++y)
        for (int x = 40; x < 50; ++x)
            bm.setpixel(x, y, 0);
    bm.setpixel(5, 5, 0); // alone: its row and column stay border
    std::string error;
    // The black square is 10 x 10 and five border rows stay above it, hence a height of 15. The
    // other three sides are cut right at the square.
    ASSERT_TRUE(autocrop(&bm, 0xFFFFFF, 5, false, error));
    EXPECT_EQ(bm.width(), 10);
    EXPECT_EQ(bm.height(), 15);
    EXPECT_EQ(bm.pixel(0, 4), 0xFFFFFF);
    EXPECT_EQ(bm.pixel(0, 5), 0);

    plat::bitmap plain(20, 10);
    plain.clear(0x00FF00);
    // A picture of one colour is all border, yet one pixel remains, so the bitmap does not end up
    // with no size.
    ASSERT_TRUE(autocropall(&plain, 0, error));
    EXPECT_EQ(plain.width(), 1);
    EXPECT_EQ(plain.height(), 1);
    EXPECT_FALSE(autocrop(&plain, clnone, 0, false, error));
}

TEST(Transforms, TileRepeatsTheSource) {
    plat::bitmap target(7, 3), source = gradient(3, 2);
    target.clear(0x111111);
    std::string error;
    EXPECT_FALSE(tilebitmap({0, 0, 6, 2}, &target, &target, clnone, error));
    EXPECT_EQ(error, "Images must unique");
    // Tiling starts at the rectangle's corner and not at the target's, so columns 1 and 4 both
    // show source column 0. The right edge of 100 is cut to the target. Column 5 of row 1 falls on
    // source pixel (1, 1), whose colour is the key.
    ASSERT_TRUE(tilebitmap({1, 0, 100, 1}, &target, &source, source.pixel(1, 1), error));
    EXPECT_EQ(target.pixel(0, 0), 0x111111);
    EXPECT_EQ(target.pixel(1, 0), source.pixel(0, 0));
    EXPECT_EQ(target.pixel(5, 1), 0x111111); // the key pixel of the source is skipped
    EXPECT_EQ(target.pixel(4, 0), source.pixel(0, 0));
    EXPECT_EQ(target.pixel(4, 2), 0x111111);
}

TEST(Palette, ReducesAPhotographToTheLimit) {
    plat::bitmap bm(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            bm.setpixel(x, y, plat::rgb(x * 4, y * 5, (x * y) % 256));
    // The top-left pixel is the key colour. It must survive exactly as entry 0, and no other pixel
    // may be reduced to it, or that pixel would turn transparent.
    const color key = bm.pixel(0, 0);
    std::vector<pixeltriple> palette(256);
    int count = 0;
    std::string error;
    ASSERT_TRUE(reducecolors(&bm, 16, palette, count, error));
    EXPECT_LE(count, 16);
    EXPECT_EQ(tripletocolor(palette[0]), key);
    std::set<color> used;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            used.insert(bm.pixel(x, y));
            if (x == 0 && y == 0) continue;
            EXPECT_NE(bm.pixel(x, y), key);
            // The lookup returns 0 both for the first entry and for a colour it does not find, so
            // a result above 0 proves a match that is not the key.
            EXPECT_GT(paletteposition(palette, count, colortopixel(bm.pixel(x, y))), 0); // every pixel is an entry
        }
    EXPECT_LE(static_cast<int>(used.size()), count);

    plat::bitmap few(3, 1);
    few.setpixel(0, 0, 1);
    few.setpixel(1, 0, 2);
    few.setpixel(2, 0, 1);
    // Two colours are well below the limit of 64, so they are kept exactly, in the order in which
    // they first appear.
    ASSERT_TRUE(reducecolors(&few, 64, palette, count, error));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(few.pixel(1, 0), 2);
    EXPECT_EQ(paletteposition(palette, count, colortopixel(2)), 1);
    EXPECT_EQ(paletteposition(palette, count, colortopixel(3)), 0);
}

TEST(Fields, HueStripAndColourSquare) {
    plat::bitmap bm(1, 1);
    // The strip sets its own size of 270 x 270, whatever the bitmap measured before.
    ASSERT_TRUE(huestrip(&bm, 0, false));
    ASSERT_EQ(bm.width(), 270);
    ASSERT_EQ(bm.height(), 270);
    EXPECT_EQ(bm.pixel(0, 0), plat::rgb(255, 0, 0));
    EXPECT_EQ(bm.pixel(269, 0), plat::rgb(255, 0, 7));
    plat::bitmap sq(4, 5);
    ASSERT_TRUE(colorsquare(&sq, plat::rgb(200, 0, 100), 0));
    EXPECT_EQ(sq.pixel(0, 4), 0);                        // the bottom row is black
    EXPECT_EQ(sq.pixel(3, 1), sq.pixel(0, 1));           // each row one colour
    // Each channel covers 66 percent of its way to 255: 200 + 55 * 0.66 gives 236, 0 gives 168,
    // and 100 + 155 * 0.66 gives 202.
    EXPECT_EQ(sq.pixel(0, 0), plat::rgb(236, 168, 202)); // 66 percent toward white
}

TEST(Fields, KeyToWhiteAndOutline) {
    plat::bitmap bm(4, 4);
    bm.clear(0x0000FF);
    bm.setpixel(1, 1, 0xFFFFFF);
    bm.setpixel(2, 2, 0xFFFFFF);
    bm.setpixel(0, 0, 0);
    ASSERT_TRUE(keytowhite(&bm, true));
    EXPECT_EQ(bm.pixel(0, 0), 0xFFFFFF);
    // White that was there before moves one step in red, so it stays distinct from the key, which
    // is now white.
    EXPECT_EQ(bm.pixel(1, 1), plat::rgb(254, 255, 255));

    plat::bitmap disc(5, 5);
    disc.clear(0xFFFFFF);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            disc.setpixel(x, y, 0);
    tdynamicpoint points;
    std::string error;
    ASSERT_TRUE(outlinepoints(&disc, &points, 0xFFFFFF, error));
    EXPECT_EQ(points.count(), 8); // the ring, not the centre
    EXPECT_EQ(points.item(0), (tpoint{1, 1}));
    // Room for many points is reserved even for a small outline, so the capacity says nothing
    // about how many were found.
    EXPECT_GE(points.capacity(), 10000);
}

TEST(Fields, ShiftStripDownRollsAClearBottomRowToTheTop) {
    plat::bitmap bm(3, 3);
    bm.clear(0xFFFFFF);
    bm.setpixel(1, 1, 0);
    bm.setpixel(1, 0, plat::rgb(9, 9, 9));
    std::string error;
    // The top-left pixel first takes the colour of its right neighbour and then moves down with
    // its row. The white bottom row comes round to the top.
    ASSERT_TRUE(shiftstripdown(&bm, error));
    EXPECT_EQ(bm.pixel(1, 2), 0);
    EXPECT_EQ(bm.pixel(0, 1), plat::rgb(9, 9, 9)); // the repaired top-left moved down a row
    plat::bitmap one(1, 1);
    one.clear(5);
    EXPECT_TRUE(shiftstripdown(&one, error)); // no neighbours: nothing read outside
    EXPECT_EQ(one.pixel(0, 0), 5);
}

TEST(Fields, GridDrawsLinesEverySpacing) {
    plat::bitmap bm(10, 10);
    bm.clear(0xFFFFFF);
    std::string error;
    // With neither line colour given there is nothing to draw; the call returns false but reports
    // OK.
    EXPECT_FALSE(drawgrid(&bm, 4, clnone, clnone, false, error));
    EXPECT_EQ(error, "OK");
    ASSERT_TRUE(drawgrid(&bm, 4, 0x0000FF, 0xFF0000, false, error));
    // Lines fall on the last pixel of each cell of four, at 3 and 7. The first colour draws the
    // vertical lines and the second the horizontal ones.
    EXPECT_EQ(bm.pixel(3, 0), 0x0000FF);
    EXPECT_EQ(bm.pixel(7, 9), 0x0000FF);
    EXPECT_EQ(bm.pixel(0, 3), 0xFF0000);
    EXPECT_EQ(bm.pixel(2, 2), 0xFFFFFF);
}

} // namespace
} // namespace tolvex
