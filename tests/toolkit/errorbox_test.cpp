/*
 * Checks that the screen and work area rectangles follow the sizes set on the headless platform.
 */
#include "toolkit/errorbox.h"

#include "platform/win/headless.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(errorbox, ScreenRectIsTheWholeScreenAndWorkAreaWhatPanelsLeave) {
    plat::win::useheadless();
    plat::win::headless::setscreensize(1024, 700);
    plat::win::headless::setworkarea({0, 30, 1024, 680});
    EXPECT_EQ(getscreenrect(), (trect{0, 0, 1024, 700}));
    EXPECT_EQ(getworkarea(), (trect{0, 30, 1024, 680}));
    // An empty work area makes getworkarea fall back to the whole screen.
    plat::win::headless::setworkarea({});
    EXPECT_EQ(getworkarea(), (trect{0, 0, 1024, 700}));
}

} // namespace
} // namespace tolvex
