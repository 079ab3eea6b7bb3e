#include "platform/gfx/canvas.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(CanvasClipRect, BoundsOfTheClipInLogicalCoordinates) {
    bitmap b(10, 8);
    canvas c(b);
    EXPECT_EQ(c.cliprect(), (rect{0, 0, 10, 8}));
    c.setclip(region::fromrects({{1, 1, 3, 2}, {5, 4, 20, 6}}));
    EXPECT_EQ(c.cliprect(), (rect{1, 1, 10, 6})); // cut to the bitmap
    c.setorigin(2, 1);
    EXPECT_EQ(c.cliprect(), (rect{-1, 0, 8, 5}));
    c.setclip(region{});
    EXPECT_TRUE(c.cliprect().empty());
}

} // namespace
} // namespace plat
