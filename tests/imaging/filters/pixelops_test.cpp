/*
 * Pins down the per-pixel filter formulas by running each on a single pixel, then the clamp and
 * wrap helpers, the position-dependent monochrome pattern and the random filters. Most of the work
 * goes through applyfilters, so the names in the tables must exist in the filter table. The last
 * test compares runs on two threads with runs made one after the other, which needs the pattern
 * and noise state to belong to the thread.
 */
#include "imaging/filters/filters.h"
#include "imaging/pixels/bitmaps.h"

#include <gtest/gtest.h>

#include <thread>

namespace tolvex {
namespace {

struct rgbcase {
    const char* filter;
    int r, g, b;
    // The channels expected after the filter.
    int er, eg, eb;
};

// One pixel has no differing neighbours and sits at position 0, 0, so only the colour rule shows.
// EXPECT_TRUE is used because the ASSERT macros cannot return from a function with a result.
pixeltriple filtered(const char* list, int r, int g, int b) {
    plat::bitmap bm(1, 1);
    bm.setpixel(0, 0, plat::rgb(r, g, b));
    EXPECT_TRUE(applyfilters(&bm, list));
    return colortopixel(bm.pixel(0, 0));
}

TEST(PixelOperations, GiveTheValuesOfTheirRules) {
    // Several rows sit on either side of a limit: shades4 sends 149 to 0 but 150 to 150, and bw7
    // turns white only when the last channel goes from 250 to 251. Halves round to the even
    // neighbour, so darken3 makes 2 of 5 and 4 of 7.
    const rgbcase cases[] = {
        {"sepia", 100, 50, 20, 100, 63, 8},
        {"sepia", 30, 30, 30, 30, 0, 0},
        {"mix", 255, 255, 255, 255, 255, 255},
        {"plasma", 200, 200, 200, 49, 44, 39},
        {"wrapup", 200, 100, 0, 145, 45, 200},
        {"shades4", 149, 150, 255, 0, 150, 150},
        {"hotcold", 127, 0, 0, 0, 255, 3},
        {"hotcold", 128, 0, 0, 255, 255, 0},
        {"bw7", 251, 251, 250, 0, 0, 0},
        {"bw7", 251, 251, 251, 255, 255, 255},
        {"greyscale2", 0, 0, 0, 20, 20, 20},
        {"greyscale2", 255, 255, 255, 225, 225, 225},
        {"faded", 100, 0, 0, 100, 90, 70},
        {"invert", 1, 2, 3, 254, 253, 252},
        {"shift", 1, 2, 3, 3, 1, 2},
        {"shift2", 1, 2, 3, 2, 3, 1},
        {"brighten", 25, 5, 250, 28, 6, 255},
        {"darken3", 5, 7, 200, 2, 4, 100},
        {"tie", 255, 51, 0, 255, 51, 0},
        {"flat", 0, 255, 10, 102, 153, 104},
        {"cyan", 10, 20, 30, 245, 255, 255},
        {"warp", 90, 0, 0, 150, 60, 60},
        {"wrapdown", 10, 0, 0, 0, 245, 245},
        {"highlightmore", 170, 0, 0, 176, 6, 6},
        {"midtoneless", 150, 150, 150, 135, 135, 135},
        {"shadowless", 80, 0, 0, 91, 11, 11},
        {"stretchup", 130, 0, 0, 132, 2, 2},
        {"fudge", 100, 50, 10, 90, 40, 0},
        {"luminosity", 255, 0, 0, 120, 120, 120},
        {"greyscale3", 3, 4, 6, 4, 4, 4},
        {"sepia5", 255, 255, 255, 255, 255, 112},
        {"bw10", 0, 0, 0, 255, 255, 255},
    };
    for (const rgbcase& c : cases) {
        SCOPED_TRACE(c.filter);
        const pixeltriple t = filtered(c.filter, c.r, c.g, c.b);
        EXPECT_EQ(t.r, c.er);
        EXPECT_EQ(t.g, c.eg);
        EXPECT_EQ(t.b, c.eb);
    }
}

TEST(PixelOperations, TablesClampAndWrapBySteps) {
    EXPECT_EQ(filterclamp(-5), 0);
    EXPECT_EQ(filterclamp(300), 255);
    // Wrapping moves by 255, not 256, until the value is in range: 256 - 255 = 1, and -1024 + 5 *
    // 255 = 251.
    EXPECT_EQ(filterwrap(256), 1);
    EXPECT_EQ(filterwrap(-1), 254);
    EXPECT_EQ(filterwrap(511), 1);
    EXPECT_EQ(filterwrap(-1024), 251);
}

TEST(PixelOperations, MonochromeMakesACheckerboardOfMidGrey) {
    plat::bitmap bm(2, 2);
    bm.clear(plat::rgb(120, 120, 120));
    ASSERT_TRUE(applyfilters(&bm, "monochrome"));
    // Mid grey turns black where x + y is even and white where it is odd. Dark and light greys
    // ignore the position: 200 gives white even at 0, 0.
    EXPECT_EQ(bm.pixel(0, 0), 0);
    EXPECT_EQ(bm.pixel(1, 1), 0);
    EXPECT_EQ(bm.pixel(1, 0), 0xFFFFFF);
    EXPECT_EQ(bm.pixel(0, 1), 0xFFFFFF);
    EXPECT_EQ(filtered("monochrome", 50, 50, 50), (pixeltriple{0, 0, 0}));
    EXPECT_EQ(filtered("monochrome", 200, 200, 200), (pixeltriple{255, 255, 255}));
}

std::vector<uint8_t> noisy(uint32_t seed) {
    // Seeding happens on the thread that then runs the filters, and again before each run, so
    // equal seeds must give equal bytes.
    seedfilterrandom(seed);
    plat::bitmap bm(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            bm.setpixel(x, y, plat::rgb(x * 4, y * 4, 128));
    applyfilters(&bm, "dither,noise3,fuzz2");
    return {bm.bits(), bm.bits() + bm.stride() * bm.height()};
}

TEST(PixelOperations, PatternAndNoiseFiltersKeepTheirStatePerThread) {
    const std::vector<uint8_t> one = noisy(7), two = noisy(99);
    // If the seed had no effect, the comparisons after the threads would prove nothing.
    ASSERT_NE(one, two);
    std::vector<uint8_t> a, b;
    std::thread first([&] {
        for (int i = 0; i < 5; ++i)
            a = noisy(7);
    });
    std::thread second([&] {
        for (int i = 0; i < 5; ++i)
            b = noisy(99);
    });
    first.join();
    second.join();
    // Each vector is written by one thread and read only after both joins, so the test itself has
    // no data race.
    EXPECT_EQ(a, one);
    EXPECT_EQ(b, two);
}

} // namespace
} // namespace tolvex
