/*
 * Puts an animated strip picture under a hand-driven clock and checks which cell it shows, what it
 * draws and what it exports. A test builds a strip with cells(), or a package or file, hands it to
 * the picture, and moves time with tickat(), which sets the fixture's clock and ticks the timer
 * service once. The picture's record of frames, cell width, delay and current cell decides whether
 * a timer runs and which cell appears, so several tests rewrite it through applyanimation().
 * Animation and object counts are shared by the whole process, so they are compared with a value
 * read beforehand.
 */
#include "imaging/pixels/virtualbitmapanimated.h"

#include "core/diag/frameworkstatistics.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "imaging/formats/tepwriter.h"
#include "imaging/pixels/colorcount.h"
#include "platform/gfx/bmp.h"
#include "platform/sys/time.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/forms/virtualform.h"

#include "tests/imaging/formats/moviebuilder.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tolvex {
namespace {

using plat::rgb;

const plat::color white = rgb(255, 255, 255);

// Cells of w x h side by side, cell i filled with colour i of the list.
std::unique_ptr<tbitmapenhanced> cells(const std::vector<plat::color>& colours, int w, int h, int delay,
                                       uint8_t transparent = 0) {
    auto b = std::make_unique<tbitmapenhanced>(w * static_cast<int>(colours.size()), h);
    for (size_t i = 0; i < colours.size(); ++i)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b->setpixel(static_cast<int>(i) * w + x, y, colours[i]);
    // The record has to match the pixels: frames times cellwidth is the bitmap's width, so cell i
    // starts at x = i * w. Four colours at w 2 give a bitmap 8 wide whose cell 3 starts at x 6.
    b->info.frames = static_cast<int>(colours.size());
    b->info.cellwidth = w;
    b->info.delay = delay;
    b->info.transparent = transparent;
    return b;
}

// The timer service runs on an injected clock and is ticked by the test itself; a fresh
// folder stands in as drive C:.
class VirtualBitmapAnimated : public frameworkroottest {
public:
    void SetUp() override {
        frameworkroottest::SetUp();
        // The clock source goes in first, so the tick clock is reset and the timer service created
        // on test time. From here on time stands still until a test calls tickat().
        plat::sys::settickSource([this] { return now; });
        resettickclock();
        schedulertime = 0;
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
    }
    void TearDown() override {
        timersslot = nullptr; // not the registered service any more: freeing it closes nothing
        // A test may already have deleted the service and set the pointer to null; deleting null
        // does nothing.
        delete timers;
        programstate = 0;
        // The installed closure reads a member of this fixture, so it must be removed before the
        // fixture is destroyed.
        plat::sys::settickSource(nullptr);
        resettickclock();
        frameworkroottest::TearDown();
    }
    // One call gives one tick at time t. Tests that expect a step pass times one delay apart: with
    // a delay of 100, the ticks at 100 and 200 move the picture one cell each.
    void tickat(uint32_t t) {
        now = t;
        timers->tick(nullptr);
    }

    uint32_t now = 0;
    tmt* timers = nullptr;
};

// A control that records its repaints.
class recordingcontrol : public tvirtualcontrol {
public:
    explicit recordingcontrol(tvirtualform* form) : tvirtualcontrol(form) {}
    bool canpaint() const override { return true; }
    // Counts the request without calling the base class, so a step of the animation can be
    // observed without any painting.
    void invalidate() override { ++invalidations; }
    int invalidations = 0;
};

TEST_F(VirtualBitmapAnimated, StepsThroughItsCellsOnTheTimer) {
    tvirtualform form_owner; // its head bar's two glyphs animate
    recordingcontrol owner(&form_owner);
    // Read after the form exists, so the form's own animated glyphs are already in the baseline
    // and any difference comes from the picture below.
    const int64_t animations = frameworkcounters.virtualanimations;
    tvirtualbitmapanimated picture(&owner);
    auto strip = cells({rgb(1, 0, 0), rgb(2, 0, 0), rgb(3, 0, 0), rgb(4, 0, 0)}, 2, 3, 100);
    picture.assign(strip.get());
    // One running animation weighs 10000 in this counter, not 1. Emptying the picture at the end
    // of the test must take exactly that amount off again.
    EXPECT_EQ(frameworkcounters.virtualanimations, animations + 10000);
    EXPECT_EQ(picture.cellwidth(), 2);
    EXPECT_EQ(picture.cellheight(), 3);
    ASSERT_TRUE(picture.hastimer());
    // The first entry is taken before any tick, so the list also proves that assigning a strip
    // starts at cell 0. The fourth tick then wraps from cell 3 back to 0.
    std::vector<int> shown{picture.cellshown()};
    for (uint32_t t : {100u, 200u, 300u, 400u}) {
        tickat(t);
        shown.push_back(picture.cellshown());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 0}));
    // A lower bound of one repaint for each of the four steps; further repaints, for instance on
    // assigning, are allowed.
    EXPECT_GE(owner.invalidations, 4);

    // Delay 0: no timer, always the first cell.
    tanimationinformation still = picture.info();
    still.delay = 0;
    // Asks for cell 2 together with delay 0, to show that the delay wins and the current cell is
    // put back to 0.
    still.currentcell = 2;
    EXPECT_TRUE(picture.applyanimation(still, false));
    EXPECT_FALSE(picture.hastimer());
    EXPECT_EQ(picture.currentcell(), 0);
    tickat(500);
    tickat(600);
    EXPECT_EQ(picture.cellshown(), 0);
    // The return value tells whether the record changed, so handing the picture its own record
    // back must give false.
    EXPECT_FALSE(picture.applyanimation(picture.info(), false)); // nothing changed

    picture.assign(static_cast<plat::bitmap*>(nullptr));
    EXPECT_TRUE(picture.isempty());
    EXPECT_EQ(frameworkcounters.virtualanimations, animations);
}

TEST_F(VirtualBitmapAnimated, RestsOnTheFirstCellWhenStopped) {
    tvirtualbitmapanimated picture;
    auto strip = cells({rgb(1, 0, 0), rgb(2, 0, 0), rgb(3, 0, 0)}, 1, 1, 50);
    picture.assign(strip.get());
    tickat(50);
    tickat(100);
    ASSERT_EQ(picture.cellshown(), 2);
    picture.setanimating(false);
    EXPECT_FALSE(picture.hastimer());
    // Stopping does not rewind. The current cell stays 2, and only what is shown falls back to
    // cell 0 while restonfirst is set; clearing restonfirst brings cell 2 back into view without a
    // tick.
    EXPECT_EQ(picture.cellshown(), 0);
    picture.restonfirst = 0;
    EXPECT_EQ(picture.cellshown(), 2);
    tickat(150);
    EXPECT_EQ(picture.currentcell(), 2); // stopped: no steps
    picture.setanimating(true);
    EXPECT_TRUE(picture.hastimer());
}

TEST_F(VirtualBitmapAnimated, OutlivingTheTimerServiceBringsNoNewOne) {
    auto picture = std::make_unique<tvirtualbitmapanimated>();
    auto strip = cells({rgb(1, 0, 0), rgb(2, 0, 0)}, 1, 1, 40);
    picture->assign(strip.get());
    ASSERT_TRUE(picture->hastimer());
    // Deleting the service also clears the slot it was created in, as the assertion below
    // confirms. The picture still believes it has a timer at this point, so stopping and freeing
    // it must neither use the dead service nor create another one.
    delete timers; // as the shutdown frees it
    timers = nullptr;
    ASSERT_EQ(timersslot, nullptr);
    picture->setanimating(false);
    picture.reset();
    EXPECT_EQ(timersslot, nullptr);
}

TEST_F(VirtualBitmapAnimated, RefusesBadRecordsAndData) {
    tvirtualbitmapanimated picture;
    auto strip = cells({rgb(1, 0, 0), rgb(2, 0, 0)}, 2, 2, 0);
    picture.assign(strip.get());
    // Starts from a valid record and spoils three fields at once. The expected result is not a
    // partial repair: frames, current cell and delay all end at 0, and the picture counts as empty
    // although a strip had been assigned.
    tanimationinformation bad = picture.info();
    bad.frames = -3;
    bad.currentcell = 99;
    bad.delay = -1;
    picture.applyanimation(bad, true);
    EXPECT_EQ(picture.frames(), 0);
    EXPECT_EQ(picture.currentcell(), 0);
    EXPECT_EQ(picture.delay(), 0);
    EXPECT_FALSE(picture.hastimer());
    EXPECT_TRUE(picture.isempty());

    // Empty data and unreadable data must fail alike: false, a message in error, and a picture
    // that stays empty without a timer.
    for (const std::string& data : {std::string(), std::string("no picture at all")}) {
        SCOPED_TRACE(data);
        std::string error;
        EXPECT_FALSE(picture.loadfromdata(data, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(picture.isempty());
        EXPECT_FALSE(picture.hastimer());
    }
}

TEST_F(VirtualBitmapAnimated, LoadsAnimationTextsAndRemovesItsTimerWhenFreed) {
    plat::bitmap two(4, 2);
    two.clear(white);
    two.setpixel(2, 0, rgb(0, 0, 0));
    std::string tep, error;
    ASSERT_TRUE(writetep(&two, tep, error));
    // Both counts are taken before the inner scope opens. Inside it they are one higher, for the
    // picture and its timer, and leaving the scope must bring both back, which shows that the
    // picture frees its timer.
    const int kind = objectkindvalue(okvirtualbitmapanimated);
    const int timerkind = objectkindvalue(oktimer);
    {
        tvirtualbitmapanimated picture;
        EXPECT_EQ(objectkindvalue(okvirtualbitmapanimated), kind + 1);
        // The text before '#' describes the animation and the image follows it. Here c2 splits the
        // 4-pixel-wide image into 2 cells of width 2, and d250 sets the delay, which is enough to
        // start a timer.
        ASSERT_TRUE(picture.loadfromdata("anm:c2,d250#" + tep, error)) << error;
        EXPECT_EQ(picture.frames(), 2);
        EXPECT_EQ(picture.cellwidth(), 2);
        EXPECT_EQ(picture.delay(), 250);
        EXPECT_TRUE(picture.hastimer());
        EXPECT_EQ(objectkindvalue(oktimer), timerkind + 1);
    }
    EXPECT_EQ(objectkindvalue(okvirtualbitmapanimated), kind);
    EXPECT_EQ(objectkindvalue(oktimer), timerkind);
}

TEST_F(VirtualBitmapAnimated, LoadsFilesAndEmptiesOnAMissingOne) {
    auto strip = cells({rgb(1, 0, 0), rgb(2, 0, 0)}, 3, 2, 0);
    std::string bmp;
    ASSERT_TRUE(plat::encodebmp(*strip, bmp));
    put("cells.bmp", bmp);
    tvirtualbitmapanimated picture;
    std::string error;
    ASSERT_TRUE(picture.loadfromfile("C:\\cells.bmp", error)) << error;
    EXPECT_EQ(picture.strip().width(), 6);
    // A BMP file carries no animation record, so the two cells of 3 pixels come back as a single
    // frame 6 wide.
    EXPECT_EQ(picture.frames(), 1);
    EXPECT_EQ(picture.strip().getpixel(5, 1), rgb(2, 0, 0));
    // The failed load must not leave the earlier picture in place, so a caller that ignores the
    // result shows nothing instead of the wrong image.
    EXPECT_FALSE(picture.loadfromfile("C:\\missing.bmp", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(picture.isempty());
}

TEST_F(VirtualBitmapAnimated, DrawsTheCellShownFlippedAndOnItsBackground) {
    // Two cells 3 x 2; cell 1 has its key (top-left) colour and one dark pixel.
    const plat::color key = rgb(0, 255, 0), dark = rgb(9, 9, 9), c0 = rgb(50, 50, 50);
    auto strip = cells({c0, key}, 3, 2, 0);
    // Strip pixel (5, 1) is (2, 1) within cell 1. Mirrored in a cell 3 wide it moves to x 0, and
    // drawn at (1, 1) it lands on target (1, 2).
    strip->setpixel(5, 1, dark);
    strip->info.transparent = 1;
    tvirtualbitmapanimated picture;
    picture.assign(strip.get());
    // The picture is stopped below, and a stopped picture would show cell 0 if it still rested on
    // the first.
    picture.restonfirst = 0;
    tanimationinformation at1 = picture.info();
    // The strip came with delay 0, which forces the current cell to 0. A delay above 0 is needed
    // for the request for cell 1 to hold.
    at1.delay = 10;
    at1.currentcell = 1;
    at1.fliph = 1;
    picture.setanimating(false); // no timer service is needed to show cell 1
    picture.applyanimation(at1, false);
    ASSERT_EQ(picture.cellshown(), 1);

    // Both values of the flag must give the same pixels, so the expectations are shared.
    for (bool rowbyrow : {false, true}) {
        SCOPED_TRACE(rowbyrow);
        plat::bitmap target(5, 3);
        target.clear(white);
        plat::canvas canvas(target);
        const plat::color background = rgb(200, 0, 200);
        picture.draw(&canvas, {1, 1, 3, 9}, rowbyrow, nullptr, background, plat::clnone);
        // Mirrored: the dark pixel moves to the cell's left edge; key pixels take the background.
        EXPECT_EQ(target.pixel(0, 1), white);
        EXPECT_EQ(target.pixel(1, 1), background);
        EXPECT_EQ(target.pixel(1, 2), dark);
        EXPECT_EQ(target.pixel(3, 2), background);
        EXPECT_EQ(target.pixel(4, 2), white);
        // These two calls follow the expectations, so they check only that a null canvas and an
        // empty rectangle are tolerated.
        picture.draw(nullptr, {0, 0, 3, 2}, rowbyrow, nullptr, background, plat::clnone); // nothing
        picture.draw(&canvas, {0, 0, 0, 2}, rowbyrow, nullptr, background, plat::clnone);
    }

    // A recolour colour tints black pixels; without a background there is no key colour.
    auto glyph = cells({rgb(0, 0, 0)}, 2, 1, 0);
    glyph->setpixel(1, 0, rgb(9, 9, 9));
    // The new strip brings its own record along. Had the mirroring from above survived, the tinted
    // pixel would appear at x 1 instead of x 0.
    picture.assign(glyph.get());
    plat::bitmap target(2, 1);
    plat::canvas canvas(target);
    picture.draw(&canvas, {0, 0, 2, 1}, false, nullptr, plat::clnone, rgb(0, 0, 200));
    EXPECT_EQ(target.pixel(0, 0), rgb(0, 0, 200));
    // This pixel is almost black and yet keeps its colour: the tint applies to exact black, not to
    // dark shades.
    EXPECT_EQ(target.pixel(1, 0), rgb(9, 9, 9));
}

TEST_F(VirtualBitmapAnimated, BitmapTargetsShowThroughExactlyAtKeyPixels) {
    // One cell 3 x 1: key, white, other.
    const plat::color key = rgb(0, 255, 0), other = rgb(10, 20, 30), under = rgb(70, 80, 90);
    auto strip = cells({key}, 3, 1, 0, 1);
    strip->setpixel(1, 0, white);
    strip->setpixel(2, 0, other);
    tvirtualbitmapanimated picture;
    picture.assign(strip.get());
    plat::bitmap target(4, 2);
    target.clear(under);
    // The cell is drawn from (1, 1) in a target of 4 x 2, so row 0 and column 0 must keep their
    // colour. Pure white comes out one step darker per channel, which callers comparing colours
    // have to allow for.
    picture.drawtobitmap(&target, {1, 1, 9, 9}, nullptr, plat::clnone, plat::clnone);
    EXPECT_EQ(target.pixel(0, 1), under);
    EXPECT_EQ(target.pixel(1, 1), under);              // key: the target shows
    EXPECT_EQ(target.pixel(2, 1), rgb(254, 254, 254)); // genuine white stays visible
    EXPECT_EQ(target.pixel(3, 1), other);
    EXPECT_EQ(target.pixel(1, 0), under);

    // Not transparent: every pixel is copied, clipped to the target.
    strip->info.transparent = 0;
    picture.assign(strip.get());
    target.clear(under);
    // Drawn from x 2 in a target 4 wide, the cell's third pixel would fall on x 4 and is cut off.
    // Without transparency the key colour is copied like any other, and white stays at exactly
    // 255.
    picture.drawtobitmap(&target, {2, 0, 3, 1}, nullptr, plat::clnone, plat::clnone);
    EXPECT_EQ(target.pixel(2, 0), key);
    EXPECT_EQ(target.pixel(3, 0), white);
}

TEST_F(VirtualBitmapAnimated, CountsTheCellsAnExportHolds) {
    struct countcase {
        int frames, cellwidth, cellheight, expected;
    };
    // At a cell width of 100 the limit is 65,535 / 100 = 655 whole cells, so 656 frames are cut
    // and 655 just fit. Two cells of 32,000 would still be within the width, so there the height
    // brings the count down to 1. A zero frame count or cell width gives 0, with no division by
    // zero.
    const countcase cases[] = {
        {1000, 100, 100, 655},                                             // 65,535 pixels wide at most
        {656, 100, 100, 655},  {655, 100, 100, 655}, {10, 32000, 3200, 1}, // the byte limit
        {5, 0, 10, 0},         {0, 10, 10, 0},       {70000, 1, 1, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " x " << c.cellwidth << " x " << c.cellheight);
        EXPECT_EQ(stripcellcount(c.frames, c.cellwidth, c.cellheight), c.expected);
    }
}

TEST_F(VirtualBitmapAnimated, ExportsCellsWithTheirRecordOrRefuses) {
    auto strip = cells({rgb(1, 0, 0), rgb(2, 0, 0), rgb(3, 0, 0)}, 2, 2, 70, 1);
    tvirtualbitmapanimated picture;
    picture.assign(strip.get());
    tbitmapenhanced target(1, 1);
    ASSERT_TRUE(picture.tostrip(&target));
    EXPECT_EQ(target.width(), 6);
    EXPECT_EQ(target.height(), 2);
    // Cells are 2 wide, so x 4 is the first column of cell 2, which holds the third colour.
    EXPECT_EQ(target.pixel(4, 1), rgb(3, 0, 0));
    EXPECT_EQ(target.info.frames, 3);
    EXPECT_EQ(target.info.cellwidth, 2);
    EXPECT_EQ(target.info.delay, 70);
    EXPECT_EQ(target.info.transparent, 1);

    // A refused export must leave the target as it was, so format and width are checked after the
    // call.
    plat::bitmap grey(2, 2, plat::pixelformat::pf8bit);
    EXPECT_FALSE(picture.tostrip(&grey));
    EXPECT_EQ(grey.format(), plat::pixelformat::pf8bit);
    EXPECT_EQ(grey.width(), 2);

    tvirtualbitmapanimated empty;
    // The target still holds the strip from the first export; a width of 6 proves that an empty
    // picture does not clear it.
    EXPECT_FALSE(empty.tostrip(&target));
    EXPECT_EQ(target.width(), 6);
}

TEST_F(VirtualBitmapAnimated, AMovieSuppliesTheCells) {
    // A 6 x 4 blue movie whose frame k holds a red square at (k, 0).
    std::string package, error;
    {
        // The movie lives only in this scope, so the picture below can draw on nothing but the
        // saved package.
        tvirtualmoviebasic m;
        moviebuilder::setup(m, 6, 4, rgb(0, 0, 255));
        m.setdelay(60);
        const int image = moviebuilder::addimage(m, 3, 3, rgb(255, 0, 0));
        for (int k = 0; k < 3; ++k)
            moviebuilder::addframe(m, {{k, 0, image}});
        ASSERT_TRUE(m.savedata(package, "AAN", error, "BMP")) << error;
    }
    tvirtualbitmapanimated picture;
    // Set before loading, so that the package may be taken in as a movie.
    picture.allowmovie = 1;
    ASSERT_TRUE(picture.loadfromdata(package, error)) << error;
    ASSERT_TRUE(picture.moviein());
    EXPECT_EQ(picture.frames(), 3);
    EXPECT_EQ(picture.cellwidth(), 6);
    // Finds the shown frame by its content instead of asking for its number: the first red pixel
    // of row 1 lies at x = k for frame k. It gives -1 when there is no red at all.
    const auto squareat = [&] {
        plat::bitmap b(6, 4);
        picture.drawtobitmap(&b, {0, 0, 6, 4}, nullptr, plat::clnone, plat::clnone);
        for (int x = 0; x < 6; ++x)
            if (b.pixel(x, 1) == rgb(255, 0, 0)) return x;
        return -1;
    };
    std::vector<int> shown{squareat()};
    picture.restonfirst = 0;
    for (uint32_t t : {60u, 120u, 180u}) {
        tickat(t);
        shown.push_back(squareat());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0})); // without sound the cells follow each other
    tbitmapenhanced strip(1, 1);
    ASSERT_TRUE(picture.tostrip(&strip));
    EXPECT_EQ(strip.width(), 18);
    // Frame 2 starts at x = 2 * 6 = 12 and its square at x 2 within it, so 14 is red while 13 is
    // still background.
    EXPECT_EQ(strip.pixel(12 + 2, 1), rgb(255, 0, 0));
    EXPECT_EQ(strip.pixel(12 + 1, 1), rgb(0, 0, 255));
}

TEST_F(VirtualBitmapAnimated, CountsColoursOfTheWholeStrip) {
    auto strip = cells({rgb(1, 0, 0), rgb(2, 0, 0), rgb(1, 0, 0)}, 2, 2, 0);
    tvirtualbitmapanimated picture;
    EXPECT_EQ(countcolors(&picture), 0);
    picture.assign(strip.get());
    // Three cells but two distinct colours: the repeated one counts once, and cells that are not
    // being shown count too.
    EXPECT_EQ(countcolors(&picture), 2);
    // The casts choose the overload for the base class, which has to find out for itself what
    // object it was given. A picture without content and a null pointer both count 0.
    EXPECT_EQ(countcolors(static_cast<tobjectex*>(&picture)), 2);
    tvirtualbitmap other;
    EXPECT_EQ(countcolors(static_cast<tobjectex*>(&other)), 0);
    EXPECT_EQ(countcolors(static_cast<tobjectex*>(nullptr)), 0);
}

} // namespace
} // namespace tolvex
