#include "clock/clockfixture.h"
#include "clock/dial/dialfixture.h"

#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/regions/windowshape.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "toolkit/forms/formclass.h"

#include "clock/script/space.h"
#include "platform/gfx/canvas.h"
#include "toolkit/look/appearance.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace tolvex {
namespace {

using DialRender = dialfixture;

std::string shippedscript(const std::string& name) {
    // The build names the sources' root; this file's own name may be relative to the build.
    std::ifstream in(std::string(TOLVEX_SOURCE_DIR) + "/data/hands/" + name + ".txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Phase 0 adds a length to the declared one that the hour hand draws with, the second hand leaves a colour for
// the cap, and a white mark (drawn as the system window colour) lies under the hands.
const std::string handoverscript =
    "$reach 0\r\n$capcolour 0\r\npull $handmode\r\nif 0\r\nifgo marks\r\n"
    "pull $handmode\r\nif 1\r\nifgo hour\r\npull $handmode\r\nif 3\r\nifgo second\r\n"
    "pull $handmode\r\nif 4\r\nifgo cap\r\nstop\r\n"
    "label marks\r\npull $reach\r\nadd 60\r\npush $reach\r\npencolor -16777211\r\npenwidth 3\r\n"
    "axispoint\r\nsetdeg 45\r\nsetlen 40\r\ncalcpoint\r\ntolast\r\nsetlen 90\r\n"
    "calcpoint\r\ntonext\r\ndrawline\r\nstop\r\n"
    "label hour\r\npencolor $syscol1\r\naxispoint\r\ntolast\r\nsetlen $reach\r\n"
    "calcpoint\r\ntonext\r\ndrawline\r\nstop\r\n"
    "label second\r\npull $handmode\r\nadd 16711677\r\npush $capcolour\r\n"
    "pencolor #0000ff\r\naxispoint\r\ntolast\r\nsetlen 80\r\ncalcpoint\r\ntonext\r\n"
    "drawline\r\nstop\r\n"
    "label cap\r\npencolor $capcolour\r\nbrushcolor $syscol2\r\naxispoint\r\ntolast\r\n"
    "setlen 20\r\ndrawcirclef\r\nstop\r\n";

// The dial's hands as a fresh engine draws them, compiled anew, every phase run, and smoothed
// pixel by pixel over the whole picture.
void freshhands(ttolvexface& dial, const std::string& script, plat::bitmap& picture) {
    tspace engine;
    int line = 0;
    std::string error;
    if (!engine.compile(script, line, error)) engine.reset();
    engine.syscolour1 = dial.colour3;
    engine.syscolour2 = dial.colour4;
    engine.antiqueshading = dial.antiquecapable && !dial.antiquehands;
    const int w = picture.width(), h = picture.height();
    plat::bitmap layer(w, h);
    layer.clear(white);
    const bool smooth = dial.smoothhandsamount > 0;
    plat::canvas canvas(smooth ? layer : picture);
    const int angles[5] = {0, dial.hourangle, dial.minuteangle, dial.secondangle, 0};
    for (int phase = 0; phase < 5; ++phase)
        engine.execute(&canvas, w / 2, h / 2, w / 2, dial.face->width() / 2, angles[phase], phase);
    if (!smooth) return;
    const plat::color key = picture.pixel(0, 0);
    const uint8_t alternative = (key & 0xFF) == 255 ? 254 : static_cast<uint8_t>((key & 0xFF) + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const plat::color l = layer.pixel(x, y);
            if (l == white || picture.pixel(x, y) == key) continue;
            picture.setpixel(x, y, (l & 0xFF) == (key & 0xFF) ? (l & 0xFFFF00) | alternative : l);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (picture.pixel(x, y) != key) dial.smoothpixel(&layer, &picture, x, y, dial.smoothhandsamount);
}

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

// The phases kept from earlier paints, the script compiled once, the smoothing of the hands'
// surroundings only and the rows composed again over the last paint only give what fresh runs
// over the whole picture give, paint after paint, while hands, colours and scripts change.
TEST_F(DialRender, KeptPhasesPaintAsFreshRuns) {
    std::vector<std::pair<std::string, std::string>> scripts = {{"handover", handoverscript}};
    for (const char* name : {"Roman", "Tinted", "Minimal", "Midnight"}) {
        scripts.push_back({name, shippedscript(name)});
        ASSERT_FALSE(scripts.back().second.empty()) << name;
    }
    for (const auto& [name, script] : scripts)
        for (int amount : {0, 50, 100}) {
            SCOPED_TRACE(::testing::Message() << name << ", smoothing " << amount);
            store->setbool(524, amount > 0);
            store->setint(528, amount);
            open(facedata(100, white, black), script);
            ASSERT_EQ(dial->width(), 100);
            for (int step = 0; step < 14; ++step) {
                SCOPED_TRACE(step);
                dial->secondangle = 90 - 6 * step;
                dial->minuteangle = 90 - step / 3;
                dial->hourangle = 90 - 30 * (step / 5);
                if (step == 7) dial->colour3 = 0x2080C0; // a new hand colour
                if (step == 9) dial->antiquehands = !dial->antiquehands;
                if (step == 11) dial->handsscript = scripts[0].second + "// changed\r\n";
                dial->composedial();
                plat::bitmap expected = *dial->background;
                freshhands(*dial, dial->handsscript, expected);
                int differ = 0;
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 100; ++x)
                        differ += expected.pixel(x, y) != dial->painted->pixel(x, y);
                ASSERT_EQ(differ, 0);
                // With smoothing, a paint after one where only the second hand moved composes
                // the rows near it alone.
                if (amount > 0 && (step == 1 || step == 2 || step == 4)) {
                    EXPECT_LT(dial->composedbottom - dial->composedtop, 60);
                }
            }
            delete dial;
            dial = nullptr;
        }
}

// Once on screen, a paint sends only the bands where the picture changed, and the screen then
// shows the paint; a forced redraw sends everything.
TEST_F(DialRender, APaintSendsOnlyWhatChanged) {
    open(facedata(40, white, black));
    dial->secondangle = 90;
    dial->paintpage(nullptr, true);
    plat::win::flushpresents();
    const plat::win::window& window = *dial->handle();
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        dial->secondangle = 90 - 90 * step;
        dial->paintpage(nullptr, true);
        const plat::rect sent = window.damage().bounds();
        plat::win::flushpresents();
        EXPECT_FALSE(sent.empty());
        EXPECT_LT(sent.width() * sent.height(), 40 * 40 / 2);
        const plat::bitmap& screen = plat::win::headless::presented(window);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(screen.pixel(x, y), dial->painted->pixel(x, y)) << x << ", " << y;
    }
    // Nothing changed: nothing is sent.
    dial->paintpage(nullptr, true);
    EXPECT_TRUE(window.damage().empty());
    dial->forceredraw = true;
    dial->paintpage(nullptr, true);
    EXPECT_EQ(window.damage().bounds(), (plat::rect{0, 0, 40, 40}));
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
    EXPECT_TRUE(dial->appearancechanged(false)); // still, until it is applied
    EXPECT_TRUE(dial->appearancechanged(true));
    // The look's colours change no slot, and the dial takes them without custom colours.
    const auto highlight = standardcolors.highlight;
    standardcolors.highlight ^= 0x010101;
    EXPECT_TRUE(dial->appearancechanged(false));
    standardcolors.highlight = highlight;
    EXPECT_FALSE(dial->appearancechanged(false));
}

} // namespace
} // namespace tolvex
