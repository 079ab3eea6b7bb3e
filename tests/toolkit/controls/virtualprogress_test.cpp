/*
 * Follows a percentage from setpercent to the text and then to the screen. Setting a value
 * rewrites the text at once but only marks it as changed; a later timer tick on a showing bar does
 * the repaint and clears the mark. The last test repaints explicitly and compares colours on both
 * sides of the bar's edge.
 */
#include "toolkit/controls/virtualprogress.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

class VirtualProgress : public testing::pagetest {
protected:
    tvirtualprogress* bar = nullptr;
    void SetUp() override {
        testing::pagetest::SetUp();
        roundedcorners = false;
        bar = dynamic_cast<tvirtualprogress*>(add("progress"));
        ASSERT_NE(bar, nullptr);
        bar->heightmode = 1;
        bar->height = 30;
    }
};

TEST_F(VirtualProgress, ThePercentTextHasTwoDecimalsAndRepaintsOnTheTick) {
    EXPECT_EQ(bar->percenttext, "0.00%");
    bar->setpercent(50);
    EXPECT_EQ(bar->percenttext, "50.00%");
    EXPECT_EQ(bar->textchanged, 1);
    advance(100); // not showing yet: nothing repaints
    EXPECT_EQ(bar->textchanged, 1);
    paint();
    bar->setpercent(12.345);
    EXPECT_EQ(bar->percenttext, "12.35%");
    EXPECT_EQ(bar->textchanged, 1);
    advance(100);
    EXPECT_EQ(bar->textchanged, 0);
    struct row {
        double given;
        const char* text;
    };
    // NaN counts as 0, and values outside 0 to 100 are pulled to the nearer end.
    for (const row& r : {row{NAN, "0.00%"}, row{150, "100.00%"}, row{-3, "0.00%"}}) {
        bar->setpercent(r.given);
        EXPECT_EQ(bar->percenttext, r.text) << r.given;
    }
}

TEST_F(VirtualProgress, TheBarCoversItsShareWithTheTextInverted) {
    bar->showtext = 0;
    paint();
    const plat::rect r = bar->clientrectonform();
    EXPECT_TRUE(filled(r, standardcolors.background)); // nothing at 0
    bar->setpercent(50);
    form->repaintwindow();
    // The product is rounded first and the division then drops the fraction: a client of 299 gives
    // 14950 / 100 = 149. The bar ends one pixel later, so it covers 150, while at 0 it covers
    // none.
    const int w = static_cast<int>(std::nearbyint(bar->clientwidth() * 50.0)) / 100;
    EXPECT_TRUE(filled({r.left, r.top, r.left + w + 1, r.bottom}, standardcolors.highlight));
    EXPECT_TRUE(filled({r.left + w + 1, r.top, r.right, r.bottom}, standardcolors.background));

    bar->showtext = 1;
    bar->setcaption("Load ");
    form->repaintwindow();
    // Inverted text: over the bar it shows the inverse of the highlight colour.
    const plat::rect text = ink({r.left + w + 1, r.top, r.right, r.bottom}, standardcolors.background);
    EXPECT_FALSE(text.empty());
    // This flips the three colour bytes: 0x336699 would become 0xCC9966.
    const tcolor inverse = standardcolors.highlight ^ 0xFFFFFF;
    int inverted = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.left + w; ++x)
            inverted += at(x, y) == inverse;
    EXPECT_GT(inverted, 0);
}

} // namespace
} // namespace tolvex
