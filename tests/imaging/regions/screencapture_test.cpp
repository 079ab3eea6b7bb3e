/*
 * Checks screen captures against a headless 64 x 48 screen whose pixels encode their own position.
 * The fixture fills that screen, a test captures part of it, and every resulting pixel is traced
 * back to the screen point it should have come from. Rectangle captures size the bitmap
 * themselves, while the capture around the cursor fills the size it is given.
 */
#include "imaging/regions/screencapture.h"

#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

// Every screen pixel tells where it is.
plat::color at(int x, int y) {
    // Coordinates stay below 64, so no two points share a colour. The constant 7 keeps even (0, 0)
    // from being black, which the tests use for "no screen here".
    return rgb(x, y, 7);
}

class Capture : public frameworktest {
protected:
    void SetUp() override {
        plat::win::useheadless();
        plat::win::headless::setscreensize(64, 48);
        plat::bitmap screen(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                screen.setpixel(x, y, at(x, y));
        plat::win::headless::setscreencontent(screen);
    }
};

TEST_F(Capture, RectanglesCopyAndStretchFromTheScreen) {
    struct capturecase {
        const char* what;
        int dl, dt, dw, dh, sl, st, sw, sh;
        int width, height;
        // The screen point that lands at destination (x, y), or none (-1) for black.
        std::function<std::pair<int, int>(int, int)> from;
    };
    const capturecase cases[] = {
        {"plain copy", 0, 0, 8, 6, 10, 5, 8, 6, 8, 6,
         [](int x, int y) {
             return std::pair{10 + x, 5 + y};
         }},
        {"doubled", 0, 0, 16, 12, 10, 5, 8, 6, 16, 12,
         [](int x, int y) {
             // Integer division repeats each source pixel twice: destination (15, 11) comes from
             // (10 + 7, 5 + 5) = (17, 10).
             return std::pair{10 + x / 2, 5 + y / 2};
         }},
        {"whole screen", -1, -1, -1, -1, -1, -1, -1, -1, 64, 48,
         [](int x, int y) {
             return std::pair{x, y};
         }},
        {"negative corner counts as 0", -5, -5, 4, 4, -3, -9, 4, 4, 4, 4,
         [](int x, int y) {
             return std::pair{x, y};
         }},
        {"off the right edge stays black", 0, 0, 6, 2, 61, 0, 6, 2, 6, 2,
         [](int x, int y) {
             // The screen ends at x 63, so columns 0 to 2 come from 61 to 63 and columns 3 to 5
             // have no source.
             return x < 3 ? std::pair{61 + x, y} : std::pair{-1, -1};
         }},
    };
    for (const auto& c : cases) {
        // Starts with the wrong size and format on purpose, so the checks below show that the
        // capture replaces both.
        plat::bitmap b(1, 1, plat::pixelformat::pf8bit);
        ASSERT_TRUE(capturescreen(c.dl, c.dt, c.dw, c.dh, c.sl, c.st, c.sw, c.sh, &b)) << c.what;
        ASSERT_EQ(b.width(), c.width) << c.what;
        ASSERT_EQ(b.height(), c.height) << c.what;
        EXPECT_EQ(b.format(), plat::pixelformat::pf24bit);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const auto [sx, sy] = c.from(x, y);
                ASSERT_EQ(b.pixel(x, y), sx < 0 ? 0 : at(sx, sy)) << c.what << " " << x << "," << y;
            }
    }
    EXPECT_FALSE(capturescreen(0, 0, 4, 4, 0, 0, 4, 4, nullptr));
    plat::bitmap whole;
    ASSERT_TRUE(capturewholescreen(&whole));
    EXPECT_EQ(whole.pixel(63, 47), at(63, 47));
}

TEST_F(Capture, AroundTheCursorAndSinglePixels) {
    plat::win::setcursorpos(2, 3);
    plat::bitmap b(10, 8);
    ASSERT_TRUE(captureatcursor(&b));
    // Centred on the cursor: left -3, top -1; what lies off the screen stays white.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // The bitmap's middle sits on the cursor: left is 2 - 10 / 2 = -3 and top is 3 - 8 / 2
            // = -1, so bitmap pixel (3, 1) shows screen (0, 0).
            const int sx = x - 3, sy = y - 1;
            ASSERT_EQ(b.pixel(x, y), sx < 0 || sy < 0 ? 0xFFFFFF : at(sx, sy)) << x << "," << y;
        }
    plat::bitmap none;
    // The bitmap's size says how much to capture, so an empty one is refused.
    EXPECT_FALSE(captureatcursor(&none));
    EXPECT_FALSE(captureatcursor(nullptr));

    EXPECT_EQ(screenpixel(40, 30), at(40, 30));
    // x 64 is the first column past the edge. The answer 0 cannot be confused with a real pixel,
    // as those all have blue 7.
    EXPECT_EQ(screenpixel(64, 0), 0);
    EXPECT_EQ(screenpixel(-1, 5), 0);
    EXPECT_EQ(cursorpixel(), at(2, 3));
}

} // namespace
} // namespace tolvex
