/*
 * Checks colour arithmetic on values that hold red in the lowest byte, so hex texts, which put red
 * first, come out with their bytes reversed.
 */
#include "core/general/colors.h"
#include "platform/gfx/syscolors.h"

#include <gtest/gtest.h>

using namespace tolvex;

TEST(Colors, Colormix) {
    EXPECT_EQ(colormix(50, clwhite, clblack), 0x7F7F7F);
    // Above 100 the first colour moves towards white: 150 takes black half way, 127 in each
    // channel, with no trace of the second.
    EXPECT_EQ(colormix(150, clblack, 0x123456), 0x7F7F7F);
    EXPECT_EQ(colormix(100, 0x0000FF, clblack), 0x0000FF);
    EXPECT_EQ(colormix(0, 0x0000FF, 0x00FF00), 0x00FF00);
    EXPECT_EQ(colormix(-50, clwhite, clblack), 0); // each channel clamped, none spills
    EXPECT_EQ(colormix(300, 0x102030, 0), clwhite);
}

TEST(Colors, Invertcolor) {
    EXPECT_EQ(invertcolor(0x00FF00, 1), 0xFF00FF);
    // Plain inversion would give 0x7F7F7F, almost the same grey; mode 1 answers white.
    EXPECT_EQ(invertcolor(0x808080, 1), clwhite);
    EXPECT_EQ(invertcolor(0x808080, 0), 0x7F7F7F);
    EXPECT_EQ(invertcolor(static_cast<tcolor>(0x2A000000), 0), static_cast<tcolor>(0x2AFFFFFF));
    EXPECT_EQ(invertcolor(0x123456, 2), 0x123456);
}

TEST(Colors, BlendKeepsTheFirstTopByte) {
    // The low channel is a quarter of 100 plus three quarters of 200, which is 175 or 0xAF.
    EXPECT_EQ(blendcolor(25, static_cast<tcolor>(0x01000064), 0x0000C8), static_cast<tcolor>(0x010000AF));
    const trgbpixel p = blendpixel(50, 0x0000FF, 0xFF0000);
    EXPECT_EQ(p.red, 127);
    EXPECT_EQ(p.green, 0);
    EXPECT_EQ(p.blue, 127);
    EXPECT_EQ(maxchannel(0x103050), 0x50);
}

TEST(Colors, HexTexts) {
    EXPECT_EQ(hextocolor(""), clwhite);
    // Missing digits count as F, so this reads as 1FFFFF.
    EXPECT_EQ(hextocolor("#1"), 0xFFFF1F);
    EXPECT_EQ(hextocolor("ff8000"), 0x0080FF);
    EXPECT_EQ(hextocolor("zz0000"), 0x000000);
    EXPECT_EQ(colortohex(0x0080FF, true), "#FF8000");
    EXPECT_EQ(colortohex(0x563412, false), "123456");
}

TEST(Colors, SystemColoursAreResolved) {
    EXPECT_EQ(colortohex(plat::clwindow, false), colortohex(plat::colortorgb(plat::clwindow), false));
    EXPECT_EQ(shiftcolor(plat::clwindowtext, 0), plat::colortorgb(plat::clwindowtext));
}

TEST(Colors, ShiftcolorTurnsBackAtTheEnds) {
    EXPECT_EQ(shiftcolor(0x404040, 32), 0x606060);
    EXPECT_EQ(shiftcolor(0xF0F0F0, 32), 0xD0D0D0); // near white: darkened instead
    // 16 - 32 would fall below zero, so 32 is added instead.
    EXPECT_EQ(shiftcolor(0x101010, -32), 0x303030);
    EXPECT_EQ(shiftcolor(0x123456, 0), 0x123456);
}
