/*
 * Checks a chart of 60 samples: how values are stored, where they land in the client area and what
 * is painted. New values enter at index 0 and push the others back; samplepoint() turns an index
 * into a pixel using the maximum, the direction and the flags. The last test reads the painted
 * window itself.
 */
#include "toolkit/controls/virtualchart.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

class VirtualChart : public testing::pagetest {
protected:
    tvirtualchart* chart = nullptr;
    void SetUp() override {
        testing::pagetest::SetUp();
        roundedcorners = false;
        chart = dynamic_cast<tvirtualchart*>(add("chart"));
        ASSERT_NE(chart, nullptr);
        chart->heightmode = 1;
        // The border takes one row at the top and one at the bottom, so with a maximum of 100 a
        // value equals its height in pixels.
        chart->height = 102; // a client of 100 rows
    }
};

TEST_F(VirtualChart, SamplesAreNewestFirstAndTheOldestDrops) {
    for (int v = 1; v <= 61; ++v)
        chart->addvalue(v);
    EXPECT_EQ(chart->samples[0], 61);
    EXPECT_EQ(chart->samples[59], 2); // the first value is gone
    EXPECT_EQ(chart->sidevalue, -1);
    // The index steps back by one for each value and wraps at 60: after 61 values it is (0 - 1 +
    // 60) % 60 = 59.
    EXPECT_EQ(chart->sweepindex, (0 - 61 % 60 + 60) % 60);
    chart->addsample(5, 40);
    EXPECT_EQ(chart->sidevalue, 40);

    // The samples are divided by the maximum, so it is kept at 1 or more.
    chart->setmaximum(0);
    EXPECT_EQ(chart->maximum, 1);
    chart->setmaximum(-9);
    EXPECT_EQ(chart->maximum, 1);
}

TEST_F(VirtualChart, PointsAreProductsRoundedToTheNearest) {
    // The points depend on the client's width, which is settled by the layout.
    showandarrange();
    chart->setmaximum(3);
    chart->samples.fill(0);
    chart->samples[0] = 1;  // 100 / 3 = 33.3 -> y 67
    chart->samples[1] = 50; // above the maximum: the top
    const int plot = chart->clientwidth();
    EXPECT_EQ(chart->samplepoint(0), (plat::point{static_cast<int>(std::nearbyint(plot / 59.0 * 59)), 67}));
    EXPECT_EQ(chart->samplepoint(1).y, 0);
    EXPECT_EQ(chart->samplepoint(59), (plat::point{0, 100}));
    // The other direction puts the newest sample at the left, and the side bar takes the first 16
    // pixels. With a plot of 193, sample 3 lands at 177 / 59 * 3 + 16 = 25.
    chart->setdirection(1);
    chart->setflags(chart->flags | tvirtualchart::chartside);
    EXPECT_EQ(chart->samplepoint(0).x, 16);
    EXPECT_EQ(chart->samplepoint(3).x, static_cast<int>(std::nearbyint((plot - 16) / 59.0 * 3)) + 16);
}

TEST_F(VirtualChart, GridLinesAndTheFilledArea) {
    chart->setflags(tvirtualchart::chartgrid);
    paint();
    const plat::rect r = chart->clientrectonform();
    const tcolor pen = standardcolors.border;
    for (int y : {75, 50, 25})
        EXPECT_TRUE(filled({r.left, r.top + y, r.right, r.top + y + 1}, pen)) << y;
    EXPECT_TRUE(filled({r.left, r.top + 26, r.right, r.top + 49}, standardcolors.background));

    // The flags are replaced as a whole, so the grid is gone and cannot disturb the areas checked
    // below.
    chart->setflags(tvirtualchart::chartfill);
    for (int i = 0; i < 60; ++i)
        chart->addvalue(40); // y 60 everywhere
    form->repaintwindow();
    // The checked areas stay 2 rows away from the curve at 60, and off the sides, so the line
    // itself is not counted.
    EXPECT_TRUE(filled({r.left + 2, r.top + 62, r.right - 2, r.bottom - 1}, standardcolors.highlight));
    EXPECT_TRUE(filled({r.left + 2, r.top + 20, r.right - 2, r.top + 58}, standardcolors.background));
}

} // namespace
} // namespace tolvex
