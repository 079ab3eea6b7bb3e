#include "clock/clockfixture.h"
#include "clock/dial/dialfixture.h"

#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/regions/windowshape.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "toolkit/forms/formclass.h"

#include <functional>

namespace tolvex {
namespace {

using DialRender = dialfixture;

TEST_F(DialRender, HandsLieOnTheirRays) {
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        store->setbool(524, smooth);
        open(facedata(40, white, black));
        ASSERT_EQ(dial->width(), 40);
        dial->composedial();
        // Centre (20, 20), unit 20: hour 10 px right, minute 14 px up, second 18 px left.
        const auto ishand = [&](int x, int y, int channel) {
            const plat::color c = at(x, y);
            return ((c >> (8 * channel)) & 0xFF) > 100 && ((c >> (8 * ((channel + 1) % 3))) & 0xFF) < 100;
        };
        EXPECT_TRUE(ishand(26, 20, 0));
        EXPECT_TRUE(ishand(20, 12, 1));
        EXPECT_TRUE(ishand(8, 20, 2));
        // Nothing is drawn below the centre (the face is tinted there).
        for (int y = 25; y < 38; ++y)
            EXPECT_EQ(at(20, y), getpixel24(dial->background, 20, y)) << y;
        // The red hand never takes the white key's red.
        if (smooth)
            EXPECT_NE(at(26, 20) & 0xFF, 255u);
        else
            EXPECT_EQ(at(26, 20) & 0xFF, 255u);
        // Without smoothing no layer beyond 1 x 1 is made.
        EXPECT_EQ(dial->handslayer->width(), smooth ? 40 : 1);
        EXPECT_EQ(dial->handslayer->height(), smooth ? 40 : 1);
        delete dial;
        dial = nullptr;
    }
}

TEST_F(DialRender, SmoothingNeverMakesTheKeyColour) {
    makedial({});
    plat::bitmap layer(3, 3), target(3, 3);
    target.clear(black);
    target.setpixel(0, 0, white);
    layer.clear(0x0A0AFF);
    layer.setpixel(0, 0, white);
    dial->smoothhands(&layer, &target, 100);
    EXPECT_EQ(target.pixel(0, 0), white);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(target.pixel(i % 3, i / 3), 0x0A0AFEu) << i;
    // A layer of another size changes nothing.
    plat::bitmap small(2, 2);
    small.clear(red);
    dial->smoothhands(&small, &target, 100);
    EXPECT_EQ(target.pixel(1, 1), 0x0A0AFEu);
}

TEST_F(DialRender, EdgeBlendsWithTheDesktop) {
    plat::bitmap desk;
    ASSERT_TRUE(desk.reset(1024, 768, black));
    plat::win::headless::setscreencontent(desk);
    store->setbool(505, true);
    const plat::color dialcolour = 0xD29660; // 96, 150, 210
    open(facedata(40, white, dialcolour), "");
    dial->composedial();
    ASSERT_GT(dial->edgepoints->count(), 0);
    // The disc's top pixel is an edge point: a third of its colour; the centre keeps it.
    EXPECT_EQ(at(20, 2), 0x463220u);
    EXPECT_EQ(at(20, 20), dialcolour);
    // Moving the dial keeps the points but reads the desktop at the new place.
    const int points = dial->edgepoints->count();
    desk.clear(white);
    plat::win::headless::setscreencontent(desk);
    dial->setbounds({300, 300, 340, 340});
    dial->composedial();
    EXPECT_EQ(dial->edgepoints->count(), points);
    EXPECT_EQ(at(20, 2), 0xF0DCCAu); // (96 + 510) / 3, (150 + 510) / 3, (210 + 510) / 3
}

TEST_F(DialRender, OutsidePointFollowsTheNeighbourOrder) {
    makedial({});
    ASSERT_TRUE(dial->painted->reset(4, 3, black));
    dial->painted->setpixel(0, 0, white); // key
    dial->painted->setpixel(2, 0, white);
    struct {
        tpoint edge, outside;
    } cases[] = {
        {{0, 1}, {-1, 1}}, {{3, 1}, {4, 1}}, {{1, 0}, {0, 0}}, {{3, 0}, {2, 0}},
        {{2, 1}, {2, 0}},  {{1, 2}, {1, 3}}, {{9, 9}, {4, 2}},
    };
    for (const auto& c : cases) {
        tpoint out;
        dial->outsidepoint(c.edge, out);
        EXPECT_EQ(out, c.outside) << c.edge.x << "," << c.edge.y;
    }
}

TEST_F(DialRender, BadFaceDataGivesThePlaceholder) {
    for (const std::string face : {"C!0not a picture", "unpacked", ""}) {
        SCOPED_TRACE(face);
        store->setint(501, 50);
        open(face);
        EXPECT_EQ(dial->face->width(), 200);
        EXPECT_EQ(dial->face->height(), 200);
        EXPECT_EQ(dial->bounds(), (plat::rect{100, 100, 200, 200}));
        bool redtext = false;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const plat::color c = getpixel24(dial->face, x, y);
                redtext = redtext || ((c & 0xFF) > 200 && (c >> 8 & 0xFF) < 60 && (c >> 16 & 0xFF) < 60);
            }
        EXPECT_TRUE(redtext);
        EXPECT_EQ(getpixel24(dial->face, 0, 0), white);
        EXPECT_EQ(getpixel24(dial->face, 0, 199) & 0xFFFF, 0u); // blue at the bottom
        delete dial;
        dial = nullptr;
    }
}

TEST_F(DialRender, ABrokenOrEmptyScriptPaintsTheFaceAlone) {
    for (const std::string& script :
         std::vector<std::string>{"bogus command\r\n" + threehands, threehands + "bogus", "", "// nothing"}) {
        SCOPED_TRACE(script);
        open(facedata(40, white, black), script);
        dial->composedial();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(at(x, y), getpixel24(dial->background, x, y)) << x << "," << y;
        delete dial;
        dial = nullptr;
    }
}

TEST_F(DialRender, TintColoursOnlyAFaceWithABlackCentre) {
    store->setbool(513, true);
    // A black band across the whole height, so that the gradient's ends show.
    const auto band = [](plat::bitmap& b) {
        for (int y = 0; y < b.height(); ++y)
            for (int x = 16; x < 24; ++x)
                b.setpixel(x, y, black);
    };
    open(facedata(40, white, 0x808080, band));
    EXPECT_TRUE(dial->tinted);
    EXPECT_EQ(getpixel24(dial->background, 20, 0), 0xFF6E00u);
    const plat::color bottom = getpixel24(dial->background, 20, 39);
    EXPECT_GT(bottom & 0xFF, 240u);
    EXPECT_GT(bottom >> 8 & 0xFF, 240u);
    for (int y = 0; y < 40; ++y)
        for (int x = 16; x < 24; ++x)
            ASSERT_NE(getpixel24(dial->background, x, y), white) << x << "," << y;
    EXPECT_EQ(getpixel24(dial->background, 10, 20), 0x808080u);
    delete dial;
    dial = nullptr;

    open(facedata(40, white, 0x808080));
    EXPECT_FALSE(dial->tinted);
    EXPECT_EQ(getpixel24(dial->background, 20, 20), 0x808080u);
}

TEST_F(DialRender, SizeFollowsTheFaceAndTheScreen) {
    struct {
        int percent, side, expected, margin;
    } cases[] = {{20, 300, 60, 30}, {400, 400, 768, 384}, {1, 40, 8, 0}};
    for (const auto& c : cases) {
        store->setint(501, c.percent);
        open(facedata(c.side, white, black), "");
        EXPECT_EQ(dial->width(), c.expected) << c.percent;
        EXPECT_EQ(dial->height(), c.expected) << c.percent;
        EXPECT_EQ(dial->screenmargin, c.margin);
        delete dial;
        dial = nullptr;
    }
}

TEST_F(DialRender, ShapeIsTheBackgroundsRuns) {
    open(facedata(40, white, black));
    const std::vector<plat::rect> expected = shaperects(dial->background);
    ASSERT_FALSE(expected.empty());
    // The window keeps the runs as one region, whose equal bands are joined.
    EXPECT_EQ(plat::region::fromrects(plat::win::headless::shaperects(*dial->handle())),
              plat::region::fromrects(expected));
}

TEST_F(DialRender, DialImageMakesTheKeyWhiteAndTrims) {
    for (bool handsonly : {false, true}) {
        SCOPED_TRACE(handsonly);
        store->setbool(519, handsonly);
        open(facedata(40, green, black), "");
        dial->composedial();
        plat::bitmap image;
        ASSERT_TRUE(dial->dialimage(&image));
        // The plain margin goes: the disc spans 37 of the 40 pixels.
        EXPECT_EQ(image.width() < 38, !handsonly);
        EXPECT_EQ(image.height() < 38, !handsonly);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_NE(image.pixel(x, y), green);
        delete dial;
        dial = nullptr;
    }
}

TEST_F(DialRender, SignatureIgnoresTheAmountOfAnOffSetting) {
    open(facedata(40, white, black), "");
    EXPECT_FALSE(dial->appearancechanged(false));
    store->setint(528, 90); // smooth hands is off: its amount does not count
    EXPECT_FALSE(dial->appearancechanged(false));
    store->setbool(524, true);
    EXPECT_TRUE(dial->appearancechanged(true));
    EXPECT_FALSE(dial->appearancechanged(false));
    store->setbool(505, true);
    EXPECT_TRUE(dial->appearancechanged(false));
}

} // namespace
} // namespace tolvex
