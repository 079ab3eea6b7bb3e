/*
 * Drives the movie class in memory, with no files involved: settings, frame strips, single-frame
 * drawing, copying and the sound-free timing path. A movie is set up by the builder helpers, gets
 * its images first and then frames that place those images by index. Its pixels are then read back
 * from a bitmap or strip. Raw values go in through the setters and come within bounds in
 * applysettings, so checks on width, height, delay and colour come after that call. The fixture is
 * shared, but each scenario that alters a movie's size or frames builds its own.
 */
#include "imaging/formats/virtualmoviebasic.h"

#include "platform/gfx/syscolors.h"
#include "tests/imaging/formats/moviebuilder.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using namespace moviebuilder;
using plat::rgb;
using rows = std::vector<std::string>;

constexpr plat::color red = rgb(255, 0, 0), green = rgb(0, 255, 0), blue = rgb(0, 0, 255), white = 0xFFFFFF;

using Movie = frameworkroottest;

TEST_F(Movie, StartsEmptyAndKeepsItsSettingsInBounds) {
    tvirtualmoviebasic m;
    EXPECT_EQ(m.width, 64);
    EXPECT_EQ(m.height, 64);
    EXPECT_EQ(m.color, 0);
    EXPECT_EQ(m.delay, 500);
    EXPECT_EQ(m.framecount(), 0);
    EXPECT_TRUE(m.empty);
    EXPECT_EQ(m.still.width(), 32);
    EXPECT_EQ(m.still.pixel(31, 31), white);
    EXPECT_EQ(m.background.width(), 1);
    EXPECT_EQ(m.transparentcolor(), plat::clnone);

    // The low values rise to the floors of 2 pixels and 20 for the delay, while the height drops
    // to the bitmap cap. Colour -1 is kept as it is: it marks a movie without a fill, and white
    // then becomes the transparent colour.
    m.setwidth(1);
    m.setheight(100000); // beyond the bitmap caps
    m.setdelay(5);
    m.setcolor(-1);
    m.applysettings();
    EXPECT_EQ(m.width, 2);
    EXPECT_EQ(m.height, plat::maxbitmapside);
    EXPECT_EQ(m.delay, 20);
    EXPECT_EQ(m.color, -1);
    EXPECT_EQ(m.transparentcolor(), white);
    m.setcolor(plat::clwindow); // a system colour becomes plain RGB
    m.applysettings();
    EXPECT_EQ(m.color, plat::colortorgb(plat::clwindow));

    // Lists are parsed piece by piece: 150 and -5 are stored unclamped, x reads as 0, and the
    // empty piece after the last comma gets the default power of 100.
    m.setpowers("150, -5,x,");
    m.setfeathers("30");
    EXPECT_EQ(m.getpowers(), "150,-5,0,100");
    EXPECT_EQ(m.getfeathers(), "30");
    struct expect {
        int k, power, feather;
    };
    // Clamping happens on lookup, so 150 gives 100 and -5 gives 0. An index outside the list, on
    // either side, falls back to full power and no feather.
    for (const expect& e : {expect{0, 100, 30}, {1, 0, 0}, {2, 0, 0}, {3, 100, 0}, {4, 100, 0}, {-1, 100, 0}}) {
        SCOPED_TRACE(e.k);
        EXPECT_EQ(m.powerof(e.k), e.power);
        EXPECT_EQ(m.featherof(e.k), e.feather);
    }
}

TEST_F(Movie, StripsFitTheBudgetAndTheBitmapCaps) {
    struct scenario {
        int w, h, frames;
        plat::color color;
        int stripframes; // 0: no strip
    };
    // The strip drops trailing frames to fit. At 100 pixels a frame, 163 frames make 16300 columns
    // and a 164th would need 16400; at 300 pixels, 54 frames make 16200. A movie without frames
    // yields no strip and a false result.
    for (const scenario& s : {scenario{100, 100, 50, 0, 50},
                              {100, 100, 1000, 0, 163},
                              {10, 8, 3, -1, 3},
                              {300, 200, 100, 0, 54},
                              {10, 10, 0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " " + std::to_string(s.frames));
        tvirtualmoviebasic m;
        setup(m, s.w, s.h, s.color);
        m.setdelay(80);
        const int image = addimage(m, 3, 3, blue);
        // The image shifts one column a frame and starts over after five, so neighbouring cells
        // differ and a cell copied from the wrong frame shows up.
        for (int k = 0; k < s.frames; ++k)
            addframe(m, {{k % 5, 1, image}});
        tbitmapenhanced strip(1, 1);
        ASSERT_EQ(m.tostrip(&strip), s.stripframes > 0);
        if (s.stripframes == 0) continue;
        EXPECT_EQ(strip.width(), s.w * s.stripframes);
        EXPECT_EQ(strip.height(), s.h);
        EXPECT_EQ(strip.info.frames, s.stripframes);
        EXPECT_EQ(strip.info.cellwidth, s.w);
        EXPECT_EQ(strip.info.cellheight, s.h);
        EXPECT_EQ(strip.info.delay, 80);
        EXPECT_EQ(strip.info.transparent, s.color == -1 ? 1 : 0);
        // Seven frames are enough to pass the wrap at k = 5. The blue probe is the centre of the 3
        // x 3 image placed at (k % 5, 1).
        for (int k = 0; k < std::min(s.stripframes, 7); ++k) {
            const int x = k * s.w;
            EXPECT_EQ(strip.pixel(x, 0), s.color == -1 ? white : 0) << "frame " << k;
            EXPECT_EQ(strip.pixel(x + k % 5 + 1, 2), blue) << "frame " << k;
        }
    }
}

TEST_F(Movie, PowerBlendsAndFeatherSoftens) {
    tvirtualmoviebasic m;
    setup(m, 21, 21, 0);
    // A red square inside a white key border.
    const int image = addimage(m, 21, 21, white);
    for (int y = 1; y < 20; ++y)
        for (int x = 1; x < 20; ++x)
            m.imagelist[image]->setpixel(x, y, red);
    addframe(m, {{0, 0, image}});
    struct scenario {
        const char* name;
        const char* powers;
        const char* feathers;
        // An edge of -1 asks for an upper limit instead of an exact value, since the feathered
        // edge is only known to be darker.
        int edge, centre; // red value at (1, 10) and (10, 10)
    };
    // Half power over the black fill gives 255 / 2, about 127. Feathering has to leave the centre
    // at 255, nine pixels inside the edge.
    for (const scenario& s :
         {scenario{"plain", "", "", 255, 255}, {"half power", "50", "", 127, 127}, {"feather", "", "100", -1, 255}}) {
        SCOPED_TRACE(s.name);
        m.setpowers(s.powers);
        m.setfeathers(s.feathers);
        plat::bitmap b;
        m.drawframe(0, &b, plat::clnone);
        ASSERT_EQ(b.width(), 21);
        EXPECT_EQ(b.pixel(0, 0), 0); // the key leaves the black fill
        EXPECT_NEAR(plat::getr(b.pixel(10, 10)), s.centre, 1);
        // Green would rise above 0 here if the white key were blended into the red.
        EXPECT_EQ(plat::getg(b.pixel(10, 10)), 0);
        if (s.edge >= 0)
            EXPECT_NEAR(plat::getr(b.pixel(1, 10)), s.edge, 1);
        else
            EXPECT_LT(plat::getr(b.pixel(1, 10)), 200); // softened towards the black fill
    }
}

TEST_F(Movie, TransparentMovieLeavesTheTargetWhereNothingIsDrawn) {
    tvirtualmoviebasic m;
    setup(m, 4, 3, -1);
    addframe(m, {{1, 1, addimage(m, 4, 3, red)}}); // runs past the movie's rectangle
    struct scenario {
        plat::color fill;
        rows expected;
    };
    // The movie covers columns 2 to 5 and rows 2 to 4 of the target. The image starts at (3, 3)
    // and is cut at row 4, so row 5 stays green. Its own top-left pixel does not show, which
    // leaves the fill or the target visible there.
    for (const scenario& s : {scenario{plat::clnone, {"......", "......", "......", "....RR", "...RRR", "......"}},
                              {blue, {"......", "......", "..BBBB", "..BBRR", "..BRRR", "......"}}}) {
        SCOPED_TRACE(s.fill);
        plat::bitmap target(6, 6);
        target.clear(green);
        m.drawframeat(2, 2, s.fill, &target, 0);
        EXPECT_EQ(picture(target, {{green, '.'}, {red, 'R'}, {blue, 'B'}}), s.expected);
    }
    // drawframe of a movie without colour fills white, and copies a background whole.
    m.background.reset(2, 1, green);
    plat::bitmap b;
    // With one frame, index 5 draws frame 0. The 2 x 1 background lands unscaled in the top-left
    // corner, under the red image.
    m.drawframe(5, &b, plat::clnone); // the frame index is clamped
    EXPECT_EQ(picture(b, {{green, 'G'}, {red, 'R'}, {white, 'w'}}), (rows{"GGww", "wwRR", "wRRR"}));
}

TEST_F(Movie, AssignCopiesEverythingAndRendersTheStill) {
    tvirtualmoviebasic source;
    setup(source, 5, 4, blue);
    source.setdelay(120);
    source.setpowers("70");
    source.sound = "RIFF";
    addframe(source, {{1, 1, addimage(source, 3, 3, red)}});
    addframe(source, {});
    tvirtualmoviebasic copy;
    // The copy is rendered at once, which is why its still has the movie's 5 x 4 size and not the
    // 32 pixels of a fresh movie.
    copy.assign(source);
    EXPECT_EQ(copy.width, 5);
    EXPECT_EQ(copy.height, 4);
    EXPECT_EQ(copy.color, blue);
    EXPECT_EQ(copy.delay, 120);
    EXPECT_EQ(copy.sound, "RIFF");
    EXPECT_EQ(copy.getpowers(), "70");
    EXPECT_EQ(copy.framecount(), 2);
    EXPECT_FALSE(copy.empty);
    ASSERT_EQ(copy.imagelist.size(), 1u);
    // The copy owns separate bitmaps, so drawing into one movie's images cannot change the other.
    EXPECT_NE(copy.imagelist[0].get(), source.imagelist[0].get());
    EXPECT_EQ(copy.still.width(), 5);
    EXPECT_EQ(copy.still.pixel(0, 0), blue);
    EXPECT_NE(copy.still.pixel(2, 2), blue); // the placement, at 70 %
    copy.clear();
    EXPECT_EQ(copy.framecount(), 0);
    EXPECT_EQ(copy.sound, "");
    EXPECT_EQ(copy.still.width(), 32);
}

TEST_F(Movie, SyncframeGivesBackTheFrameWithoutSound) {
    tvirtualmoviebasic m;
    EXPECT_EQ(m.syncframe(3), 3); // empty
    setup(m, 4, 4, 0);
    addframe(m, {{0, 0, addimage(m, 2, 2, red)}});
    m.empty = false;
    // Index 1 is past the single frame and still comes back unchanged: without sound the index is
    // neither advanced nor clamped.
    EXPECT_EQ(m.syncframe(1), 1); // silent
}

} // namespace
} // namespace tolvex
