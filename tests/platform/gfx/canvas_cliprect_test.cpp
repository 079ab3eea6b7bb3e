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

// Nested savers each put back what held when they were made: the pixels painted after each
// scope show the clip and origin in force.
TEST(CanvasSaver, RestoresClipAndOriginOnLeavingTheScope) {
    bitmap b(10, 10);
    b.clear(0);
    canvas c(b);
    c.brush.color = rgb(255, 0, 0);
    c.setclip(region::fromrect({0, 0, 5, 10}));
    c.setorigin(1, 0);
    {
        canvassaver outer(c);
        c.clearclip();
        c.setorigin(0, 0);
        {
            canvassaver inner(c);
            c.setclip(region::fromrect({8, 8, 9, 9}));
            c.setorigin(-3, -3);
        }
        EXPECT_FALSE(c.hasclip());
        EXPECT_EQ(c.origin(), (point{0, 0}));
        c.fillrect({9, 0, 10, 1}); // no clip now
    }
    EXPECT_TRUE(c.hasclip());
    EXPECT_EQ(c.origin(), (point{1, 0}));
    c.fillrect({0, 5, 9, 6}); // pixels 1..8 of row 5, clipped to 0..4
    EXPECT_EQ(b.pixel(9, 0), rgb(255, 0, 0));
    EXPECT_EQ(b.pixel(0, 5), 0);
    EXPECT_EQ(b.pixel(4, 5), rgb(255, 0, 0));
    EXPECT_EQ(b.pixel(5, 5), 0);
    c.clearclip();
    {
        canvassaver none(c);
        c.setclip(region{});
    }
    EXPECT_FALSE(c.hasclip()); // "no clip" comes back as no clip, not as an empty one
}

} // namespace
} // namespace plat
