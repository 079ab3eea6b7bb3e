/*
 * Checks a level meter by setting levels and reading back its text, its repaint flag and the
 * pixels of the painted form. The fixture gives the meter a height of 100 without a border, so one
 * painted row corresponds to one percent. barrows() paints before it reads pixels, and the test
 * that samples single colours relies on that.
 */
#include "audio/pages/virtualvolume.h"

#include "tests/toolkit/factory/pagefixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolvex {
namespace {

class VirtualVolume : public testing::pagetest {
protected:
    void SetUp() override {
        pagetest::SetUp();
        meter = dynamic_cast<tvirtualvolume*>(add("AUDIOVOLUME"));
        ASSERT_NE(meter, nullptr);
        meter->heightmode = 1;
        meter->height = 100;
        meter->border = 0;
    }
    // The rows of the meter's left edge column (away from the centred text) that show the bar.
    int barrows() {
        paint();
        const plat::rect r = meter->formrect;
        // The right edge column at the top row is taken as background; pixels of column left + 8
        // that differ from it count as bar.
        const plat::color background = at(r.right - 1, r.top);
        int rows = 0;
        for (int y = r.top; y < r.bottom; ++y)
            if (at(r.left + 8, y) != background) ++rows;
        return rows;
    }
    tvirtualvolume* meter = nullptr;
};

TEST_F(VirtualVolume, LevelsAreKeptInRangeAndShownAsWholePercent) {
    // NaN compares false with both limits, so a plain range check could let it through; it has a
    // row of its own and ends up as 0.
    const struct {
        float level;
        const char* text;
        int rows; // of 100
    } rows[] = {
        {150, "100%", 100},
        {-3, "0%", 0},
        {std::numeric_limits<float>::quiet_NaN(), "0%", 0},
        {50, "50%", 50},
        {0.4f, "0%", 0}, // rounds to no bar, not to a full one
        {12.5f, "12%", 12}, // a half goes to the even side
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        meter->setlevel(r.level);
        EXPECT_EQ(meter->leveltext, r.text);
        EXPECT_GE(meter->level, 0);
        EXPECT_LE(meter->level, 100);
        const int painted = barrows();
        EXPECT_NEAR(painted, r.rows, 1);
    }
}

TEST_F(VirtualVolume, TheBarRisesFromTheBottomAndItsTopTurnsRedAsItGrows) {
    meter->setlevel(100);
    barrows();
    const plat::rect r = meter->formrect;
    const plat::color bottom = at(r.left + 8, r.bottom - 2), top = at(r.left + 8, r.top + 2);
    EXPECT_GT(plat::getg(bottom), 200);
    EXPECT_LT(plat::getr(bottom), 50);
    EXPECT_GT(plat::getr(top), 200);
    EXPECT_LT(plat::getg(top), 50);
    meter->setlevel(50);
    EXPECT_NEAR(barrows(), 50, 1);
    // At level 50 the bar starts about 50 rows down, so row 52 is just inside its top.
    const plat::color middle = at(r.left + 8, r.top + 52); // the bar's top: half way
    EXPECT_NEAR(plat::getr(middle), plat::getg(middle), 30);
    EXPECT_EQ(at(r.left + 8, r.top + 10), at(r.right - 1, r.top)); // the upper half stays clear
}

TEST_F(VirtualVolume, OnlyAChangedTextAsksForARepaint) {
    meter->setlevel(40.2f);
    paint();
    EXPECT_FALSE(meter->repaintneeded);
    // 40.2 and 40.4 both show as 40%, so no repaint is asked for; 41 changes the text.
    meter->setlevel(40.4f);
    EXPECT_FALSE(meter->repaintneeded);
    meter->setlevel(41);
    EXPECT_TRUE(meter->repaintneeded);
}

} // namespace
} // namespace tolvex
