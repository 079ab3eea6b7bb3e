/*
 * Checks what a canvas paints into its bitmap: lines, shapes, fills and copies, under clips, a
 * shifted origin, different pens and brushes and both pixel formats. Most tests draw with a red
 * pen and a blue brush on white and compare the result with a picture written as rows of
 * characters. Where no fixed picture is practical, the expected pixels come from a second source:
 * a region, the ellipse formula, or the same drawing done without a clip. Several tests also
 * follow state that outlives a call, such as the pen position, the copy mode and the box of drawn
 * pixels.
 */
#include "platform/gfx/canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/region.h"
#include "platform/gfx/syscolors.h"

namespace plat {
namespace {

constexpr color white = rgb(255, 255, 255), red = rgb(255, 0, 0), blue = rgb(0, 0, 255);

// The bitmap as rows of characters: '.' white, '#' red (pen), 'o' blue (brush), '?' other.
std::vector<std::string> picture(const bitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.height(); ++y) {
        std::string row;
        for (int x = 0; x < b.width(); ++x) {
            const color c = b.pixel(x, y);
            // Colours have to match exactly, so a pixel that is off by one in a single channel
            // shows as '?'.
            row += c == white ? '.' : c == red ? '#' : c == blue ? 'o' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Holds a white 8 by 6 bitmap and a canvas drawing into it. The bitmap has to be declared before
// the canvas, because members are built in that order and the canvas is made from the bitmap.
struct Canvas : ::testing::Test {
    bitmap bmp{8, 6};
    canvas cv{bmp};
    void SetUp() override {
        bmp.clear(white);
        cv.pen.color = red;
        cv.brush.color = blue;
    }
    void resize(int w, int h) {
        // Assigns into the same bitmap object, so cv goes on drawing into it at the new size. The
        // pen and brush keep their settings.
        bmp = bitmap(w, h);
        bmp.clear(white);
    }
};

struct linecase {
    const char* name;
    point from, to;
    std::vector<std::string> expected;
};

TEST_F(Canvas, OnePixelLinesLeaveOutTheirEndPoint) {
    // Painting includes the start and leaves out the end, whichever way the line runs: from x = 1
    // to 5 it covers 1 to 4, but from 5 to 1 it covers 5 to 2. Sloping lines take the nearest
    // pixel: in "shallow", y is x / 3, so x = 1 rounds to row 0, x = 2 to row 1 and x = 5 to row
    // 2.
    const std::vector<linecase> cases = {
        {"right", {1, 1}, {5, 1}, {"........", ".####...", "........", "........", "........", "........"}},
        {"left", {5, 1}, {1, 1}, {"........", "..####..", "........", "........", "........", "........"}},
        {"down", {2, 0}, {2, 4}, {"..#.....", "..#.....", "..#.....", "..#.....", "........", "........"}},
        {"diagonal", {0, 0}, {4, 4}, {"#.......", ".#......", "..#.....", "...#....", "........", "........"}},
        {"shallow", {0, 0}, {6, 2}, {"##......", "..###...", ".....#..", "........", "........", "........"}},
        {"steep up", {1, 5}, {3, 0}, {"........", "...#....", "..#.....", "..#.....", ".#......", ".#......"}},
        {"one point", {3, 3}, {3, 3}, {"........", "........", "........", "........", "........", "........"}},
    };
    for (const auto& c : cases) {
        bmp.clear(white);
        cv.moveto(c.from.x, c.from.y);
        cv.lineto(c.to.x, c.to.y);
        EXPECT_EQ(picture(bmp), c.expected) << c.name;
        // The pen moves to the end point although that pixel stays unpainted, so a following
        // lineto starts there and paints it.
        EXPECT_EQ(cv.penpos(), c.to) << c.name;
    }
}

// A line without a clip walks the pixel bytes directly; with a clip that covers the whole
// bitmap it goes pixel by pixel through the clip. Both must write the same pixels and report
// the same drawn box, for lines that cross the bitmap's edges along either axis too.
TEST_F(Canvas, OnePixelLinesWriteTheSamePixelsWithAndWithoutAClip) {
    // Covers steep and shallow slopes in both directions, ends beyond different edges, a single
    // point, and a line from (-2, -1) to (-9, -8) that misses the bitmap altogether.
    const std::vector<std::pair<point, point>> lines = {
        {{-5, 2}, {20, 4}},  {{3, -7}, {5, 30}},   {{-4, -4}, {12, 12}}, {{15, 1}, {-9, 3}},
        {{1, 9}, {14, -3}},  {{-30, 40}, {40, -30}}, {{7, 2}, {7, 2}},   {{-2, -1}, {-9, -8}},
        {{0, 5}, {13, 0}},   {{6, -2}, {-3, 11}},  {{2, 3}, {9, 3}},     {{-100000, 3}, {100000, 4}},
    };
    for (const auto& [from, to] : lines) {
        SCOPED_TRACE(testing::Message() << from.x << "," << from.y << " to " << to.x << "," << to.y);
        for (bool eightbit : {false, true}) {
            bitmap plain(13, 9), clipped(13, 9);
            if (eightbit) plain.setformat(pixelformat::pf8bit), clipped.setformat(pixelformat::pf8bit);
            plain.clear(white), clipped.clear(white);
            canvas a(plain), b(clipped);
            // Dark enough to show in an 8-bit bitmap's grey, which is the brightest channel.
            a.pen.color = b.pen.color = rgb(40, 40, 40);
            b.setclip(region::fromrect({0, 0, 13, 9}));
            a.moveto(from.x, from.y), a.lineto(to.x, to.y);
            b.moveto(from.x, from.y), b.lineto(to.x, to.y);
            EXPECT_EQ(picture(plain), picture(clipped)) << (eightbit ? "8-bit" : "24-bit");
            EXPECT_EQ(a.drawn(), b.drawn()) << (eightbit ? "8-bit" : "24-bit");
        }
    }
}

TEST_F(Canvas, PolylineDrawsEachCornerOnceAndKeepsThePenPosition) {
    cv.moveto(7, 5);
    // The last point (1, 4) is left out as with lineto, so row 4 begins at x = 2, while the
    // corners in between are painted.
    cv.polyline({{1, 1}, {5, 1}, {5, 4}, {1, 4}});
    EXPECT_EQ(picture(bmp),
              (std::vector<std::string>{"........", ".#####..", ".....#..", ".....#..", "..####..", "........"}));
    EXPECT_EQ(cv.penpos(), (point{7, 5}));
}

TEST_F(Canvas, WidePensHaveRoundEnds) {
    resize(10, 7);
    cv.pen.width = 5;
    cv.moveto(3, 3);
    cv.lineto(6, 3);
    // Width 5 reaches 2 pixels to each side of the line, and past both ends: columns 1 to 8 and
    // rows 1 to 5. The rounding takes the corner pixels off, so the outer rows cover only 2 to 7.
    // Unlike a one-pixel line, this one covers its end point.
    EXPECT_EQ(picture(bmp), (std::vector<std::string>{"..........", "..######..", ".########.", ".########.",
                                                      ".########.", "..######..", ".........."}));
    bmp.clear(white);
    cv.pen.width = 2; // even widths sit half a pixel up and left
    cv.moveto(3, 3);
    cv.lineto(6, 3);
    // With width 2 the line at y = 3 covers rows 2 and 3, and columns 2 to 6.
    EXPECT_EQ(picture(bmp), (std::vector<std::string>{"..........", "..........", "..#####...", "..#####...",
                                                      "..........", "..........", ".........."}));
}

TEST_F(Canvas, DashesAndDotsFollowTheirPatternsAcrossSegments) {
    resize(40, 1);
    cv.pen.style = penstyle::dash;
    cv.moveto(0, 0);
    cv.lineto(20, 0);
    // Dashes are 18 pixels on and 6 off. The second segment starts at x = 20, inside the gap of 18
    // to 23, and has to finish that gap; a pattern started afresh would paint from 20 on.
    cv.lineto(40, 0);
    EXPECT_EQ(picture(bmp)[0], "##################......################");
    bmp.clear(white);
    cv.pen.style = penstyle::dot;
    // After moveto the pattern starts from its beginning, with three pixels on and three off.
    cv.moveto(0, 0);
    cv.lineto(14, 0);
    EXPECT_EQ(picture(bmp)[0].substr(0, 16), "###...###...##..");
}

TEST_F(Canvas, LinesWithFarAwayEndsDrawOnlyWhatIsVisible) {
    // The ends are 4,000,000,000 apart, more than a 32-bit int holds, so the difference has to be
    // taken in a wider type.
    cv.moveto(-2000000000, 2);
    cv.lineto(2000000000, 2);
    EXPECT_EQ(picture(bmp)[2], "########");
    bmp.clear(white);
    cv.pen.width = 5;
    cv.moveto(-2000000000, -2000000000);
    cv.lineto(2000000000, 2000000000);
    EXPECT_EQ(bmp.pixel(0, 0), red);
    // The pixel is (7 - 1) / sqrt(2), about 4.2 pixels, away from the diagonal.
    EXPECT_EQ(bmp.pixel(7, 1), white); // more than 2.5 pixels from the diagonal
    EXPECT_EQ(bmp.pixel(5, 5), red);
}

TEST_F(Canvas, RectangleIsFramedAndFilledAndWithoutPenStopsShort) {
    cv.rectangle(1, 1, 6, 5);
    EXPECT_EQ(picture(bmp),
              (std::vector<std::string>{"........", ".#####..", ".#ooo#..", ".#ooo#..", ".#####..", "........"}));
    bmp.clear(white);
    // Without a pen the shape loses its last column and row: corners (1, 1) and (6, 5) now fill
    // columns 1 to 4 and rows 1 to 3, where the framed rectangle reached column 5 and row 4.
    cv.pen.style = penstyle::clear;
    cv.rectangle(6, 5, 1, 1); // reversed corners are put the right way round
    EXPECT_EQ(picture(bmp),
              (std::vector<std::string>{"........", ".oooo...", ".oooo...", ".oooo...", "........", "........"}));
}

TEST_F(Canvas, FillAndFrameUseTheBrush) {
    cv.fillrect({1, 1, 4, 3});
    // The frame is drawn with the brush, so the '#' in this picture is brush colour and the pen
    // plays no part.
    cv.brush.color = red;
    cv.framerect({4, 1, 8, 6});
    // Reversed corners are not swapped here, unlike in rectangle().
    cv.fillrect({3, 3, 1, 1}); // reversed: nothing
    EXPECT_EQ(picture(bmp),
              (std::vector<std::string>{"........", ".ooo####", ".ooo#..#", "....#..#", "....#..#", "....####"}));
}

TEST_F(Canvas, RoundRectCoversTheSamePixelsAsItsRegion) {
    // The rectangles fill the bitmap, lie inside it, stick out at the top left and run past the
    // bottom. The last is only 8 wide, less than the corner width of 10.
    for (const rect r : {rect{0, 0, 40, 30}, rect{3, 2, 23, 17}, rect{-5, -4, 14, 12}, rect{1, 1, 9, 40}}) {
        resize(40, 30);
        cv.roundrect(r.left, r.top, r.right, r.bottom, 10, 13);
        // The region is the reference: it gets the same corner sizes, so both have to round the
        // corners alike.
        const region shape = region::fromroundrect(r, 10, 13);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(bmp.pixel(x, y) != white, shape.contains(x, y))
                    << "at " << x << "," << y << " of " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        // The frame is the shape's edge: the pixels with a neighbour outside it.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // Border pixels are left out of the frame check only; the loop above has already
                // compared whether they are painted.
                if (!shape.contains(x, y) || x == 0 || y == 0 || x == 39 || y == 29) continue;
                // Only the four direct neighbours count, so a pixel that touches the outside just
                // at a diagonal belongs to the fill.
                const bool edge = !shape.contains(x - 1, y) || !shape.contains(x + 1, y) || !shape.contains(x, y - 1) ||
                                  !shape.contains(x, y + 1);
                ASSERT_EQ(bmp.pixel(x, y), edge ? red : blue) << x << "," << y;
            }
    }
}

TEST_F(Canvas, EllipseHoldsThePixelsWhoseCentresAreInside) {
    resize(12, 9);
    // With pen and brush alike, the test sees only which pixels the ellipse covers, not where its
    // frame ends.
    cv.pen.color = blue;
    cv.ellipse(1, 1, 12, 8);
    const double cx = 6.5, cy = 4.5, a = 5.5, b = 3.5;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            // Measures from the pixel's centre in units of the half axes. Pixel (1, 4) gives about
            // 0.83 + 0 and is inside; the box corner (1, 1) gives about 0.83 + 0.73 and is
            // outside.
            const double u = (x + 0.5 - cx) / a, v = (y + 0.5 - cy) / b;
            EXPECT_EQ(bmp.pixel(x, y) == blue, u * u + v * v <= 1.0) << x << "," << y;
        }
}

TEST_F(Canvas, WidePenShapesKeepTheirOutsideAndFillTheRest) {
    resize(12, 10);
    cv.pen.width = 3;
    cv.rectangle(2, 2, 10, 8);
    const auto pic = picture(bmp);
    // The frame's centre line runs along columns 2 and 9. A pen of 3 adds one pixel on each side,
    // giving columns 1 to 3 and 8 to 10, with 4 to 7 left for the brush.
    EXPECT_EQ(pic[4], ".###oooo###.");
    EXPECT_EQ(pic[1][5], '#');
    EXPECT_EQ(pic[0][5], '.');
    bmp.clear(white);
    cv.ellipse(2, 2, 10, 8);
    EXPECT_EQ(picture(bmp)[5][1], '#');
    EXPECT_EQ(picture(bmp)[5][5], 'o');
}

TEST_F(Canvas, PolygonIsFilledInsideItsFrame) {
    // The outline closes itself, so the last corner (1, 4) is painted, unlike in polyline. Column
    // 6 and row 4 belong to the shape too, whereas rectangle() stops one short of its right and
    // bottom.
    cv.polygon({{1, 0}, {6, 0}, {6, 4}, {1, 4}});
    EXPECT_EQ(picture(bmp),
              (std::vector<std::string>{".######.", ".#oooo#.", ".#oooo#.", ".#oooo#.", ".######.", "........"}));
    resize(9, 9);
    cv.pen.style = penstyle::clear;
    // Two overlapping squares as one outline: even-odd leaves the overlap empty.
    cv.polygon({{0, 0}, {6, 0}, {6, 6}, {3, 6}, {3, 3}, {9, 3}, {9, 9}, {0, 9}});
    EXPECT_EQ(bmp.pixel(1, 1), blue);
    // Going right from the centre of this pixel, the outline is crossed at x = 6 and x = 9. An
    // even count means outside.
    EXPECT_EQ(bmp.pixel(4, 4), white);
    EXPECT_EQ(bmp.pixel(7, 7), blue);
}

TEST_F(Canvas, EverythingStaysInsideTheClipRegionAndTheBitmap) {
    cv.setclip(region::fromrects({{0, 0, 2, 6}, {5, 2, 8, 4}}));
    cv.fillrect({-1000, -1000, 1000, 1000});
    cv.pen.width = 1;
    cv.moveto(0, 5);
    cv.lineto(8, 5);
    // This point lies between the two clip boxes, so no red may appear there.
    cv.setpixel(3, 3, red);
    bitmap stamp(20, 20);
    stamp.clear(rgb(1, 2, 3));
    // The stamp covers columns 6 and up and rows -3 to 16, but the clip lets only columns 6 and 7
    // of rows 2 and 3 through.
    cv.draw(6, -3, stamp);
    EXPECT_EQ(picture(bmp),
              (std::vector<std::string>{"oo......", "oo......", "oo...o??", "oo...o??", "oo......", "##......"}));
    // Coordinates near the ends of the integer range neither wrap nor spill.
    cv.clearclip();
    const std::vector<std::string> full(6, "oooooooo");
    bmp.clear(white);
    cv.ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(picture(bmp), full) << "the bitmap lies inside the ellipse";
    bmp.clear(white);
    cv.roundrect(2000000000, 2000000000, -2000000000, -2000000000, 10, 13);
    EXPECT_EQ(picture(bmp), full) << "and inside the rounded rectangle";
    bitmap halves(2, 1);
    halves.setpixel(0, 0, red);
    halves.setpixel(1, 0, white);
    bmp.clear(rgb(9, 9, 9));
    // The target is centred on x = 0, so columns 0 to 7 fall into its right half and take the
    // white source pixel. Its reversed top and bottom span rows -7 to 4, which leaves row 5 in the
    // ground colour.
    cv.stretchdraw({-2000000000, 5, 2000000000, -7}, halves);
    const std::vector<std::string> right{"........", "........", "........", "........", "........", "????????"};
    EXPECT_EQ(picture(bmp), right) << "the right half of the source covers rows 0 to 4";
    cv.textout(-2000000000, 2000000000, "far away");
    EXPECT_EQ(picture(bmp), right) << "text far away draws nothing";
}

// What each drawing changes lies in the drawn box, and for the shapes the box is exactly the
// changed pixels' bounds, clip and origin included.
TEST_F(Canvas, DrawnHoldsExactlyTheChangedPixels) {
    struct drawcase {
        const char* name;
        void (*draw)(canvas&);
        bool exact; // a copy may hold pixels of the ground's colour
    };
    const drawcase cases[] = {
        {"thin line", [](canvas& c) { c.moveto(1, 1), c.lineto(9, 6); }, true},
        {"wide line", [](canvas& c) { c.pen.width = 3, c.moveto(3, 3), c.lineto(12, 3); }, true},
        {"polygon",
         [](canvas& c) {
             c.polygon({{2, 1}, {10, 4}, {4, 9}});
         },
         true},
        {"ellipse", [](canvas& c) { c.ellipse(-3, 2, 5, 8); }, true},
        {"fill",
         [](canvas& c) {
             c.fillrect({4, 4, 7, 20});
         },
         true},
        {"pixel", [](canvas& c) { c.setpixel(13, 0, red); }, true},
        {"clipped",
         [](canvas& c) {
             // Only {2, 2, 6, 6} changes, and the drawn box has to be cut to that too.
             c.setclip(region::fromrect({0, 0, 6, 6})), c.fillrect({2, 2, 14, 14});
         },
         true},
        {"shifted",
         [](canvas& c) {
             // The fill lands on {3, 2, 5, 4}. The drawn box is compared in these bitmap
             // coordinates, not in logical ones.
             c.setorigin(3, 2), c.fillrect({0, 0, 2, 2});
         },
         true},
        {"copy",
         [](canvas& c) {
             bitmap stamp(3, 2);
             stamp.clear(red);
             c.draw(9, 7, stamp);
         },
         false},
    };
    for (const drawcase& k : cases) {
        SCOPED_TRACE(k.name);
        resize(14, 10);
        // A new canvas for each case keeps the clip, origin or pen width set by one from reaching
        // the next.
        canvas c(bmp);
        c.pen.color = red;
        c.brush.color = blue;
        c.resetdrawn();
        k.draw(c);
        // Starts empty and has to add nothing when united with the first changed pixel; otherwise
        // the box for the single pixel (13, 0) would stretch back to column 0.
        rect changed;
        for (int y = 0; y < bmp.height(); ++y)
            for (int x = 0; x < bmp.width(); ++x)
                if (bmp.pixel(x, y) != white) changed = unite(changed, {x, y, x + 1, y + 1});
        const rect drawn = c.drawn();
        EXPECT_FALSE(changed.empty());
        if (k.exact) {
            EXPECT_EQ(drawn, changed);
        } else {
            // Uniting changes nothing only if the changed pixels already lie within the drawn box,
            // so the box may be larger but not smaller.
            EXPECT_EQ(unite(drawn, changed), drawn);
        }
        c.resetdrawn();
        EXPECT_TRUE(c.drawn().empty());
    }
}

TEST_F(Canvas, OriginShiftsLogicalCoordinates) {
    cv.setorigin(3, 2);
    cv.fillrect({0, 0, 2, 2});
    // Adding the origin (3, 2) brings this to bitmap pixel (0, 0), so negative logical coordinates
    // can still be visible.
    cv.setpixel(-3, -2, red);
    EXPECT_EQ(bmp.pixel(3, 2), blue);
    EXPECT_EQ(bmp.pixel(4, 3), blue);
    EXPECT_EQ(bmp.pixel(0, 0), red);
    // Reading through the canvas applies the origin as well: this is bitmap pixel (3, 2).
    EXPECT_EQ(cv.pixel(0, 0), blue);
}

TEST_F(Canvas, InvertModePersistsAndUndoesItself) {
    bitmap stamp(2, 2);
    stamp.clear(rgb(255, 255, 0));
    cv.mode = copymode::invert;
    cv.draw(1, 1, stamp);
    // Each channel is combined by exclusive or: 255 with 255 gives 0, and 255 with 0 gives 255, so
    // white under yellow turns blue. Doing it again restores white.
    EXPECT_EQ(bmp.pixel(1, 1), rgb(0, 0, 255));
    EXPECT_EQ(bmp.pixel(0, 0), white);
    cv.draw(1, 1, stamp);
    EXPECT_EQ(cv.mode, copymode::invert);
    EXPECT_EQ(picture(bmp), std::vector<std::string>(6, "........"));
}

TEST_F(Canvas, StretchScalesAndMirrorsReversedRectangles) {
    bitmap src(2, 1);
    src.setpixel(0, 0, red);
    src.setpixel(1, 0, blue);
    cv.stretchdraw({0, 0, 4, 2}, src);
    // Covers columns 4 to 7 of row 3, with the source's blue left pixel-pair first and red after
    // it.
    cv.stretchdraw({8, 3, 4, 4}, src); // right before left: mirrored
    cv.copyrect({0, 5, 3, 6}, src, {1, 0, 2, 1});
    EXPECT_EQ(picture(bmp),
              (std::vector<std::string>{"##oo....", "##oo....", "........", "....oo##", "........", "ooo....."}));
}

// A clipped copy equals the unclipped one inside the clip and leaves the rest alone, whatever
// the scale, mirroring or the clip's shape.
TEST_F(Canvas, ClippedCopiesEqualUnclippedOnesInsideTheClip) {
    bitmap src(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            src.setpixel(x, y, rgb(40 * x, 70 * y, 9));
    const region two = region::combine(region::fromrect({0, 0, 3, 2}), region::fromrect({5, 3, 8, 6}), region::op::or_);
    const struct {
        const char* what;
        rect dest, source;
    } copies[] = {{"same size", {1, 1, 6, 4}, {0, 0, 5, 3}},
                  {"stretched", {-2, 0, 9, 6}, {0, 0, 5, 3}},
                  {"mirrored", {7, 5, 1, 0}, {0, 0, 5, 3}},
                  {"part", {2, 2, 5, 4}, {1, 1, 4, 3}}};
    const struct {
        const char* what;
        region clip;
    } clips[] = {{"band", region::fromrect({0, 2, 8, 4})}, {"two boxes", two}, {"empty", region()}};
    for (const auto& c : copies)
        for (const auto& k : clips) {
            SCOPED_TRACE(std::string(c.what) + ", " + k.what);
            bitmap whole(8, 6), clipped(8, 6);
            whole.clear(white), clipped.clear(white);
            // The canvas lasts only for this statement; the pixels stay in the bitmap.
            canvas(whole).copyrect(c.dest, src, c.source);
            canvas cut(clipped);
            cut.setclip(k.clip);
            cut.copyrect(c.dest, src, c.source);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x)
                    EXPECT_EQ(clipped.pixel(x, y), k.clip.contains(x, y) ? whole.pixel(x, y) : white) << x << "," << y;
        }
}

// A keyed copy leaves the target wherever the source holds the key, at any scale, under a clip
// and the origin; every other pixel is the plain copy's.
TEST_F(Canvas, KeyedCopiesLeaveTheKeyColourOut) {
    const color green = rgb(0, 255, 0);
    bitmap src(3, 2);
    src.clear(green);
    src.setpixel(0, 0, red);
    src.setpixel(2, 1, blue);
    const struct {
        const char* what;
        rect dest, source, clip;
        point origin;
        std::vector<std::string> expected;
    } rows[] = {
        {"same size", {1, 1, 4, 3}, {0, 0, 3, 2}, {0, 0, 8, 6}, {0, 0},
         {"........", ".#......", "...o....", "........", "........", "........"}},
        {"doubled", {0, 0, 6, 4}, {0, 0, 3, 2}, {0, 0, 8, 6}, {0, 0},
         {"##......", "##......", "....oo..", "....oo..", "........", "........"}},
        {"clipped and shifted", {0, 0, 3, 2}, {0, 0, 3, 2}, {0, 0, 4, 6}, {2, 3},
         {"........", "........", "........", "..#.....", "........", "........"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bmp.clear(white);
        canvas c(bmp);
        // The clip stays in bitmap coordinates when the origin moves. In the shifted case red
        // lands on (2, 3) inside it, while blue would land on (4, 4), just past the clip's right
        // edge at 4.
        c.setclip(region::fromrect(r.clip));
        c.setorigin(r.origin.x, r.origin.y);
        c.copyrectkeyed(r.dest, src, r.source, green);
        EXPECT_EQ(picture(bmp), r.expected);
    }
    // No key is the plain copy; an 8-bit source compares its grey value.
    bmp.clear(white);
    cv.copyrectkeyed({0, 0, 3, 2}, src, {0, 0, 3, 2}, clnone);
    EXPECT_EQ(bmp.pixel(1, 0), green);
    bitmap grey(2, 1, pixelformat::pf8bit);
    grey.setpixel(0, 0, rgb(7, 7, 7));
    grey.setpixel(1, 0, rgb(255, 255, 255));
    bmp.clear(red);
    // The first grey pixel equals the key, so the red ground stays; the second is copied as white.
    cv.copyrectkeyed({0, 0, 2, 1}, grey, {0, 0, 2, 1}, rgb(7, 7, 7));
    EXPECT_EQ(picture(bmp)[0], "#.######");
}

TEST_F(Canvas, CopyWithinOneBitmapReadsTheOldPixels) {
    cv.fillrect({0, 0, 2, 1});
    cv.copyrect({1, 0, 3, 1}, bmp, {0, 0, 2, 1});
    EXPECT_EQ(picture(bmp)[0], "ooo.....");
}

TEST_F(Canvas, EightBitTargetsTakeTheBrightestChannel) {
    bitmap grey(3, 1, pixelformat::pf8bit);
    canvas g(grey);
    g.brush.color = rgb(10, 200, 30);
    g.fillrect({0, 0, 1, 1});
    bitmap src(1, 1);
    src.clear(rgb(70, 20, 90));
    g.draw(1, 0, src);
    g.pen.color = rgb(0, 0, 77);
    g.moveto(2, 0);
    // One pixel long: it paints x = 2 and leaves out x = 3, which lies outside the bitmap anyway.
    g.lineto(3, 0);
    EXPECT_EQ(grey.row(0)[0], 200);
    EXPECT_EQ(grey.row(0)[1], 90);
    EXPECT_EQ(grey.row(0)[2], 77);
    bmp.clear(white);
    cv.draw(0, 0, grey);
    // Going back to 24 bits, the grey value is repeated in all three channels.
    EXPECT_EQ(bmp.pixel(1, 0), rgb(90, 90, 90));
}

TEST_F(Canvas, NoColourDrawsNothingAndSystemColoursResolve) {
    cv.brush.color = clnone;
    cv.pen.color = clnone;
    cv.rectangle(0, 0, 8, 6);
    cv.fillrect({0, 0, 8, 6});
    cv.setpixel(1, 1, clnone);
    EXPECT_EQ(picture(bmp), std::vector<std::string>(6, "........"));
    // A system colour is turned into its RGB value when drawing, so the bitmap holds what
    // colortorgb gives. Plain colours and clnone pass through colortorgb unchanged.
    cv.brush.color = clbtnface;
    cv.fillrect({0, 0, 1, 1});
    EXPECT_EQ(bmp.pixel(0, 0), colortorgb(clbtnface));
    EXPECT_EQ(colortorgb(clwindow), white);
    EXPECT_EQ(colortorgb(rgb(1, 2, 3)), rgb(1, 2, 3));
    EXPECT_EQ(colortorgb(clnone), clnone);
}

TEST_F(Canvas, ClearBrushFillsNothing) {
    cv.brush.style = brushstyle::clear;
    cv.rectangle(0, 0, 3, 3);
    cv.fillrect({4, 0, 8, 6});
    // The pen still frames the rectangle; only the inside pixel (1, 1) keeps the ground colour.
    EXPECT_EQ(picture(bmp)[1], "#.#.....");
    EXPECT_EQ(bmp.pixel(5, 3), white);
}

} // namespace
} // namespace plat
