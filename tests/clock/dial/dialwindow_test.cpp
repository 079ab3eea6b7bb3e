#include "clock/clockstartup.h"
#include "clock/dial/dialfixture.h"

#include "clock/page/tolvex.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/shellservices.h"
#include "imaging/regions/windowshape.h"
#include "platform/app/app.h"
#include "platform/sys/files.h"
#include "platform/win/win.h"
#include "support/allocations.h"
#include "platform/print/print.h"
#include "tests/imaging/regions/shapepixels.h"
#include "tests/net/tools/printfixture.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/popups/popmenu.h"

#include <X11/keysym.h>

namespace tolvex {
namespace {

class DialWindow : public dialfixture {
protected:
    void TearDown() override {
        if (tmisc* misc = getmisc()) misc->setstarter(nullptr);
        dialfixture::TearDown();
    }
    // Runs the timer service every millisecond for the span, putting what was presented on
    // screen each time; answers the number of dial paints. A paint sends the screen only what
    // changed, so the screen must show the last paint after each.
    int paintsduring(uint32_t span) {
        const int64_t before = dialrecord.paints;
        const uint32_t mark = tick + span;
        while (tick < mark) {
            ++tick;
            const int64_t painted = dialrecord.paints;
            timers->tick(nullptr);
            plat::win::flushpresents();
            if (dialrecord.paints != painted && !screenshowspaint()) return -1;
        }
        return static_cast<int>(dialrecord.paints - before);
    }
    bool screenshowspaint() {
        const plat::bitmap& screen = plat::win::headless::presented(*dial->handle());
        for (int y = 0; y < dial->painted->height(); ++y)
            for (int x = 0; x < dial->painted->width(); ++x)
                if (screen.pixel(x, y) != dial->painted->pixel(x, y)) {
                    ADD_FAILURE() << "the screen differs from the paint at " << x << ", " << y;
                    return false;
                }
        return true;
    }
    std::string snippet(const char* name) {
        std::string text;
        return getio()->loadsnippet(name, text) ? text : "(none)";
    }
    void dropsnippets() {
        for (const char* name : {"pos.x", "pos.y"})
            plat::sys::deletefile(getio()->snippetpath(name));
    }
    pixelset shape() { return pixelsof(plat::win::headless::shaperects(*dial->handle())); }
    static pixelset pixelsof(const std::vector<plat::rect>& rects) {
        pixelset set;
        for (const plat::rect& r : rects)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    set.insert({x, y});
        return set;
    }
};

TEST_F(DialWindow, HandAnglesFollowTheAdjustedTime) {
    struct {
        int h, m, s, ms;
        uint8_t movement;
        bool secondhand;
        int32_t second, minute, hour;
    } cases[] = {
        {12, 0, 0, 0, 0, true, 456, 450, 90},     // one step before twelve
        {12, 0, 0, 1, 0, true, 450, 450, 90},     //
        {0, 30, 0, 0, 0, true, 456, 270, 75},     // hour 0 reads as 12
        {13, 1, 0, 0, 0, true, 456, 444, 60},     // hours past 12 are kept
        {1, 1, 0, 0, 0, true, 456, 444, 419},     // one degree from 13:01 by truncation
        {12, 0, 10, 100, 0, true, 390, 449, 90},  // movement 0: 6 degrees
        {12, 0, 10, 100, 1, true, 393, 449, 90},  // 3 degrees
        {12, 0, 10, 100, 2, true, 394, 449, 90},  // 2 degrees
        {12, 0, 10, 100, 3, true, 395, 449, 90},  // continuous: 1 degree
        {12, 0, 10, 100, 3, false, 390, 449, 90}, // a hidden second hand steps by 6
        {10, 8, 30, 500, 0, true, 270, 399, 146}, //
        {23, 59, 59, 999, 0, true, 96, 90, -269}, // negative angles are not reduced
    };
    makedial({});
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.ms << " movement "
                                          << int(c.movement) << (c.secondhand ? "" : " hidden"));
        settime(c.h, c.m, c.s, c.ms);
        dial->secondmovement = c.movement;
        dial->secondshown = c.secondhand;
        dial->tick(nullptr);
        EXPECT_EQ(dial->secondangle, c.second);
        EXPECT_EQ(dial->minuteangle, c.minute);
        EXPECT_EQ(dial->hourangle, c.hour);
    }
    // The adjustment moves what the dial shows, not the computer's clock.
    settime(12, 0, 10, 100);
    getdates()->setadjustment(1, 30, 0);
    dial->tick(nullptr);
    EXPECT_EQ(dial->minuteangle, 269); // 13:30:10
    EXPECT_EQ(dial->hourangle, 45);
}

TEST_F(DialWindow, PaintsOnlyWhenAnAngleChanges) {
    // Ticks fall 20 ms after each whole second, never on the instant a hand moves.
    struct {
        int movement;
        bool secondhand;
        int paints;
    } cases[] = {{0, true, 60}, {1, true, 120}, {3, true, 360}, {3, false, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "movement " << c.movement << (c.secondhand ? "" : " hidden"));
        store->setint(502, c.movement);
        store->setbool(504, c.secondhand);
        open(facedata(40, white, black));
        settime(12, 0, 0, 20);
        paintsduring(100);
        EXPECT_EQ(paintsduring(60000), c.paints);
        // A forced redraw paints once more; without it nothing changes for the next 100 ms.
        dial->forceredraw = true;
        EXPECT_EQ(paintsduring(50), 1);
        EXPECT_EQ(paintsduring(100), 0);
        delete dial;
        dial = nullptr;
    }
}

TEST_F(DialWindow, AnOffScreenDialPaintsNothingUntilItShowsAgain) {
    // Minimised by the window manager (or unmapped by another client), or by the program itself.
    for (const bool bywindowmanager : {true, false}) {
        SCOPED_TRACE(bywindowmanager ? "by the window manager" : "by the program");
        store->setint(502, 0);
        store->setbool(504, true);
        open(facedata(40, white, black));
        settime(12, 0, 0, 20);
        paintsduring(1000);
        if (bywindowmanager)
            plat::win::headless::injectminimized(*dial->handle(), true);
        else
            EXPECT_TRUE(dial->shortcut("CTRL+N"));
        const int32_t angle = dial->secondangle;
        EXPECT_EQ(paintsduring(5000), 0);
        EXPECT_NE(dial->secondangle, angle) << "the hands keep moving while nothing paints";
        const int64_t before = dialrecord.paints;
        if (bywindowmanager)
            plat::win::headless::injectminimized(*dial->handle(), false);
        else
            dial->handle()->restore();
        plat::win::flushpresents();
        // Shown again, it paints once (the exposure) and the screen shows the time; nothing
        // more is left for the ticks.
        EXPECT_EQ(dialrecord.paints, before + 1);
        EXPECT_TRUE(screenshowspaint());
        EXPECT_EQ(paintsduring(500), 0);
        delete dial;
        dial = nullptr;
    }
}

TEST_F(DialWindow, AnIdleTickAllocatesNothing) {
    // The second hand steps once a second: from 20 ms past one second to 20 ms before the
    // next, every tick of the dial, its chime and the timer service finds nothing changed.
    store->setint(502, 0);
    store->setbool(504, true);
    open(facedata(40, white, black));
    settime(12, 7, 0, 20);
    paintsduring(1000); // the first paint, the position memory, the chime's first look
    const int64_t painted = dialrecord.paints;
    const int64_t largest = largestallocation([&] {
        for (const uint32_t end = tick + 960; tick < end;) {
            ++tick;
            timers->tick(nullptr);
        }
    });
    if (largest < 0) GTEST_SKIP() << "this build cannot watch allocations";
    EXPECT_EQ(dialrecord.paints, painted);
    EXPECT_EQ(largest, 0) << "an idle tick allocated";
}

TEST_F(DialWindow, HandsOnlyShapeFollowsTheHands) {
    store->setbool(519, true);
    open(facedata(40, white, black));
    settime(10, 8, 30, 500);
    dial->tick(nullptr);
    const pixelset first = shape();
    EXPECT_EQ(first, keptpixels(*dial->background));
    // Only the hands: the centre and points along each ray, not the face's disc.
    EXPECT_TRUE(first.count({20, 20}));
    EXPECT_TRUE(first.count({20, 36}));  // the second hand points down
    EXPECT_FALSE(first.count({30, 26})); // the disc, away from every hand
    EXPECT_LT(first.size(), 200u);
    settime(10, 8, 45, 500);
    dial->tick(nullptr);
    EXPECT_NE(shape(), first);
    EXPECT_FALSE(shape().count({20, 36}));
    EXPECT_EQ(shape(), keptpixels(*dial->background));
}

TEST_F(DialWindow, PositionIsSavedOnceASecondWhenItChanged) {
    makedial({});
    dial->loadclockdatafrom("");
    ASSERT_TRUE(dial->dataloaded);
    runto(tick + 1000);
    EXPECT_EQ(snippet("pos.x"), "(none)"); // (0, 0) is what was loaded
    dial->setbounds({30, 40, 130, 140});
    runto(tick + 500);
    EXPECT_EQ(snippet("pos.x"), "(none)"); // not yet: once a second
    runto(tick + 500);
    EXPECT_EQ(snippet("pos.x"), "30");
    EXPECT_EQ(snippet("pos.y"), "40");
    // Unchanged: no file is written again.
    dropsnippets();
    runto(tick + 2000);
    EXPECT_EQ(snippet("pos.x"), "(none)");
    dial->setbounds({-12, 40, 88, 140});
    // Setting the computer's clock back does not stall the step: it runs on the tick clock.
    settime(3, 0, 0, 0);
    runto(tick + 1000);
    EXPECT_EQ(snippet("pos.x"), "-12");
    EXPECT_EQ(snippet("pos.y"), "(none)");
    dial->setbounds({-12, 45, 88, 145});
    runto(tick + 1000);
    EXPECT_EQ(snippet("pos.y"), "45");
    // The next start finds the dial where it was.
    delete dial;
    makedial({});
    dial->loadclockdatafrom("");
    EXPECT_EQ(dial->bounds(), (plat::rect{-12, 45, 88, 145}));
}

TEST_F(DialWindow, APositionOffTheScreenComesBackOnceReloaded) {
    ASSERT_TRUE(getio()->savesnippet("pos.x", "5000"));
    ASSERT_TRUE(getio()->savesnippet("pos.y", "-3000"));
    const bool savedsafearea = safearea;
    safearea = true;
    makedial({});
    dial->loadclockdatafrom("");
    EXPECT_EQ(dial->bounds().left, 5000);
    ASSERT_TRUE(dial->createhandle());
    dial->show();
    dial->reload(); // the placeholder face: 200 x 200, half of it must stay on the work area
    runto(tick + 1000);
    const plat::rect b = dial->bounds();
    EXPECT_EQ(b.width(), 200);
    EXPECT_LE(b.left, 1024 - 100);
    EXPECT_GE(b.top, -100);
    // The position that came back is remembered.
    EXPECT_EQ(snippet("pos.x"), std::to_string(b.left));
    safearea = savedsafearea;
}

// A position saved on a larger screen (a monitor that left) brings the whole dial inside the
// work area at start, and is saved again; a dial the user pushes partly off stays there at the
// next reload, until the screen itself shrinks.
TEST_F(DialWindow, TheWholeDialComesInsideTheWorkAreaAtStartAndWhenTheScreenShrinks) {
    plat::win::headless::setworkarea({0, 30, 1024, 768});
    const struct {
        int x, y;
        plat::point at; // the dial's 200 x 200 placeholder face
    } cases[] = {
        {900, 100, {824, 100}}, {-150, 300, {0, 300}},  {400, 700, {400, 568}},
        {400, 0, {400, 30}},    {5000, -3000, {824, 30}}, {100, 200, {100, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        dropsnippets();
        ASSERT_TRUE(getio()->savesnippet("pos.x", std::to_string(c.x)));
        ASSERT_TRUE(getio()->savesnippet("pos.y", std::to_string(c.y)));
        delete dial;
        makedial({});
        dial->loadclockdatafrom("");
        dial->show();
        dial->reload();
        EXPECT_EQ(dial->bounds(), (plat::rect{c.at.x, c.at.y, c.at.x + 200, c.at.y + 200}));
        runto(tick + 1000);
        EXPECT_EQ(snippet("pos.x"), std::to_string(c.at.x));
        EXPECT_EQ(snippet("pos.y"), std::to_string(c.at.y));
    }
    dial->setbounds({-60, 300, 140, 500});
    dial->reload();
    EXPECT_EQ(dial->bounds().left, -60);
    plat::win::headless::setscreensize(800, 600);
    plat::win::headless::setworkarea({});
    EXPECT_EQ(dial->bounds(), (plat::rect{0, 300, 200, 500}));
    dial->setbounds({700, 500, 900, 700});
    plat::win::headless::setscreensize(640, 480);
    EXPECT_EQ(dial->bounds(), (plat::rect{440, 280, 640, 480}));
    runto(tick + 1000);
    EXPECT_EQ(snippet("pos.x"), "440");
    EXPECT_EQ(snippet("pos.y"), "280");
}

TEST_F(DialWindow, WhileClosingTheTickOnlyWaitsForTheChime) {
    makedial({});
    dial->tick(nullptr);
    const int32_t second = dial->secondangle;
    programstate = 1;
    dial->readytoclose = 0;
    dial->chime->queue = "s";
    settime(12, 0, 30, 500);
    dial->tick(nullptr);
    EXPECT_EQ(dial->readytoclose, 0);
    EXPECT_EQ(dial->secondangle, second);
    dial->chime->queue.clear();
    dial->tick(nullptr);
    EXPECT_EQ(dial->readytoclose, 1);
    EXPECT_EQ(dial->secondangle, second);
}

TEST_F(DialWindow, MenuHoldsTheEntriesInOrder) {
    store->setbool(525, true);
    makedial({});
    std::string menu;
    dial->dialmenu(menu);
    struct row {
        int32_t tag;
        std::string caption, shortcut, hint;
        bool enabled, icon;
    };
    const std::vector<row> expected = {
        {10, "&Settings...", "CTRL+S", "Show settings", true, true},
        {0, "-", "", "", false, false},
        {620, "System Menu", "CTRL+Y", "Show system menu", true, true},
        {500, "&Print...", "CTRL+P", "Print dial", false, true},
        {501, "&Copy", "CTRL+O", "Copy dial to clipboard", false, true},
        {600, "Set Time...", "CTRL+T", "Set computer time and independent time zone", true, true},
        {11, "Mi&nimise", "CTRL+N", "Hide", true, true},
        {603, "Help", "CTRL+H", "Launch Help", true, true},
        {0, "-", "", "", false, false},
        {601, "Lock Position", "CTRL+L", "Lock dial on screen", true, true},
        {612, "Center Dial", "CTRL+C", "Center dial on screen ", true, true},
        {611, "Restore Defaults", "CTRL+D", "Restore program default settings", true, true},
        {0, "-", "", "", false, false},
        {116, "E&xit", "CTRL+X", "Close", true, false},
    };
    tmenus* menus = getmenus();
    const std::vector<int> indexes = tmenus::menuindexes(menu);
    ASSERT_EQ(indexes.size(), expected.size());
    std::string lockicon;
    for (size_t i = 0; i < indexes.size(); ++i) {
        SCOPED_TRACE(i);
        const tmenuentry* e = menus->entry(indexes[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->tag, expected[i].tag);
        EXPECT_EQ(e->caption, expected[i].caption);
        EXPECT_EQ(e->shortcut, expected[i].shortcut);
        EXPECT_EQ(e->hint, expected[i].hint);
        if (expected[i].tag != 0) {
            EXPECT_EQ(e->enabled, expected[i].enabled);
        }
        EXPECT_EQ(!e->icon.empty(), expected[i].icon);
        if (e->tag == 601) lockicon = e->icon;
    }
    menus->freemenu(menu);

    // Painted once, unlocked, closing, with a page whose chime sounds.
    ASSERT_TRUE(dial->painted->reset(40, 40, white));
    store->setbool(525, false);
    programstate = 1;
    ttolvex page(nullptr, dial);
    dial->chime->queue = "s";
    dial->dialmenu(menu);
    std::vector<int> tags;
    for (int index : tmenus::menuindexes(menu)) {
        const tmenuentry* e = menus->entry(index);
        tags.push_back(e->tag);
        const bool enabled = e->tag == 500 || e->tag == 501 || e->tag == 602 || (e->tag != 0 && e->tag != 116);
        EXPECT_EQ(e->enabled, enabled) << e->tag;
        if (e->tag == 601) {
            EXPECT_NE(e->icon, lockicon);
        }
        if (e->tag == 602) {
            EXPECT_EQ(e->caption, "Silence Chime/&Alarms");
        }
    }
    EXPECT_EQ(tags, (std::vector<int>{10, 0, 620, 500, 501, 600, 602, 11, 603, 0, 601, 612, 611, 0, 116}));
    menus->freemenu(menu);
    dial->chime->queue.clear();
}

TEST_F(DialWindow, ShortcutsCarryOutTheirEntries) {
    open(facedata(40, white, black));
    dial->composedial();
    std::vector<std::vector<std::string>> started;
    getmisc()->setstarter([&](const std::vector<std::string>& args) {
        started.push_back(args);
        return true;
    });
    int broadcasts = 0;
    int listener = store->addlistener({[](void* data, tobjectex*) { ++*static_cast<int*>(data); }, &broadcasts});
    plat::bitmap image;
    ASSERT_TRUE(dial->dialimage(&image));

    // The copy puts the dial image on the clipboard.
    plat::win::clearclipboard();
    EXPECT_TRUE(dial->shortcut("CTRL+O"));
    plat::bitmap copied;
    ASSERT_TRUE(plat::win::getclipboardpicture(copied));
    EXPECT_EQ(copied.width(), image.width());
    EXPECT_EQ(copied.height(), image.height());
    EXPECT_EQ(copied.pixel(image.width() / 2, image.height() / 2), image.pixel(image.width() / 2, image.height() / 2));

    EXPECT_TRUE(dial->shortcut("CTRL+H"));
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"/help"}}));

    // The lock flips slot 525 and broadcasts; the reload then stops the dragging.
    EXPECT_EQ(dial->draganywhere, 1);
    EXPECT_TRUE(dial->shortcut("CTRL+L"));
    EXPECT_TRUE(store->getbool(525));
    EXPECT_GT(broadcasts, 0);
    EXPECT_EQ(dial->draganywhere, 0);
    EXPECT_TRUE(dial->shortcut("CTRL+L"));
    EXPECT_FALSE(store->getbool(525));
    EXPECT_EQ(dial->draganywhere, 1);

    // Restoring the defaults asks first; nothing moves on a no.
    store->setint(501, 50);
    dial->reload();
    dial->setbounds({300, 200, 320, 220});
    EXPECT_TRUE(testing::answering({testing::press(answercancel)}, [&] { return dial->shortcut("CTRL+D"); }));
    EXPECT_EQ(dial->bounds(), (plat::rect{300, 200, 320, 220}));
    EXPECT_EQ(store->getint(501), 50);
    std::vector<std::string> asked;
    const auto yes = [&](tvirtualdlg& d) {
        asked.push_back(d.caption());
        testing::press(answeryes)(d);
    };
    EXPECT_TRUE(testing::answering({yes, yes}, [&] { return dial->shortcut("CTRL+D"); }));
    EXPECT_EQ(asked, (std::vector<std::string>{"Confirm - 1 of 2", "Confirm - 2 of 2"}));
    EXPECT_EQ(store->getint(501), 0);
    EXPECT_EQ(dial->bounds().left, 0);
    EXPECT_EQ(dial->bounds().top, 0);

    // Centring uses the work area.
    delete dial;
    store->setint(501, 100);
    open(facedata(40, white, black));
    plat::win::headless::setworkarea({0, 100, 1024, 768});
    EXPECT_TRUE(dial->shortcut("CTRL+C"));
    EXPECT_EQ(dial->bounds(), (plat::rect{492, 414, 532, 454}));
    plat::win::headless::setworkarea({});

    // Setting the time opens the set-time dialog in its form with the offsets; cancelled, it
    // leaves the dial where it was.
    int width = 0;
    EXPECT_TRUE(testing::answering({[&](tvirtualdlg& d) {
                                       width = d.width();
                                       testing::press(2)(d);
                                   }},
                                   [&] { return dial->shortcut("CTRL+T"); }));
    EXPECT_EQ(width, 460);

    // Unknown texts and the services that are not there yet do nothing, and are handled.
    for (const char* text : {"CTRL+Q", "ctrl+l", "CTRL+L ", "", "CTRL+A"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(dial->shortcut(text));
    }
    EXPECT_FALSE(store->getbool(525));
    EXPECT_EQ(dial->bounds(), (plat::rect{492, 414, 532, 454}));

    EXPECT_TRUE(dial->shortcut("CTRL+N"));
    EXPECT_TRUE(dial->handle()->minimized());

    // Exit closes the program; while closing every shortcut is ignored.
    EXPECT_TRUE(dial->shortcut("CTRL+X"));
    EXPECT_NE(programstate, 0);
    EXPECT_TRUE(dial->shortcut("CTRL+L"));
    EXPECT_TRUE(dial->shortcut("CTRL+H"));
    EXPECT_FALSE(store->getbool(525));
    EXPECT_EQ(started.size(), 1u);
    store->removelistener(listener);
}

TEST_F(DialWindow, CopyAndPrintBeforeTheFirstPaintUseWhatExists) {
    makedial({});
    plat::win::clearclipboard();
    EXPECT_TRUE(testing::answering({testing::press(2)}, [&] { return dial->shortcut("CTRL+P"); }));
    EXPECT_TRUE(dial->shortcut("CTRL+O"));
    plat::bitmap copied;
    ASSERT_TRUE(plat::win::getclipboardpicture(copied));
    EXPECT_LE(copied.width(), 1);
    EXPECT_LE(copied.height(), 1);
}

TEST_F(DialWindow, CtrlPPrintsTheDialOnOnePageAndTheDialogClosesByItself) {
    open(facedata(40, white, black));
    dial->composedial();
    plat::print::setfake({{"Desk", {200, 200, 100, 5080, 5080, 0, 0}, false}}, "Desk");
    getmisc()->sethasprinter(true);
    plat::bitmap image;
    ASSERT_TRUE(dial->dialimage(&image));
    std::vector<std::string> messages;
    const bool printed = testing::runprint(
        gettools(),
        [&] {
            tick += 100;
            timers->tick(nullptr);
        },
        messages, [&] { return dial->shortcut("CTRL+P"); });
    EXPECT_TRUE(printed);
    EXPECT_TRUE(messages.empty());
    const std::vector<plat::print::fakejob>& jobs = plat::print::fakejobs();
    ASSERT_EQ(jobs.size(), 1u);
    // The dial's picture sits in the middle of the page at its own size.
    const plat::bitmap& page = jobs[0].picture;
    // The dial's picture fills the square page: the middle of each of its pixels shows on the
    // page in that pixel's colour (a few at the hands' edges blend with their neighbours).
    ASSERT_GT(image.width(), 1);
    ASSERT_EQ(page.width(), 200);
    int same = 0, all = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const plat::color want = image.pixel(x, y);
            const plat::color got = page.pixel((2 * x + 1) * 200 / (2 * image.width()),
                                               (2 * y + 1) * 200 / (2 * image.height()));
            ++all;
            same += std::abs(plat::getr(want) - plat::getr(got)) < 40 &&
                    std::abs(plat::getg(want) - plat::getg(got)) < 40 &&
                    std::abs(plat::getb(want) - plat::getb(got)) < 40;
        }
    EXPECT_GE(same * 100, all * 95) << same << " of " << all;
    EXPECT_FALSE(gettools()->dialogopen);
    delete toolsslot;
    plat::print::clearfake();
}

TEST_F(DialWindow, SilenceStopsTheChimeOnlyWithAPage) {
    makedial({});
    dial->applied = true; // the chime plays only for an applied dial
    dial->chime->queue = "s";
    dial->shortcut("CTRL+A");
    EXPECT_TRUE(dial->chime->busy());
    ttolvex page(nullptr, dial);
    EXPECT_EQ(dial->page, &page);
    EXPECT_TRUE(page.sounding());
    dial->shortcut("CTRL+A");
    runto(tick + 1000); // the chime's own tick ends the sound
    EXPECT_FALSE(dial->chime->busy());
}

TEST_F(DialWindow, SettingsShortcutShowsTheCompanion) {
    open(facedata(40, white, black));
    tvirtualform settings;
    dial->companion = &settings;
    ASSERT_FALSE(settings.isvisible());
    EXPECT_TRUE(dial->shortcut("CTRL+S"));
    EXPECT_TRUE(settings.isvisible());
    dial->companion = nullptr;
}

TEST_F(DialWindow, HoverHelpIsTheFormsHintWhileSwitchedOn) {
    makedial({});
    EXPECT_EQ(dial->hint, "Right click dial for menu\r\nCtrl+M = Show menu\r\nCtrl+C or Home = Center dial\r\n"
                          "Ctrl+H = Help");
    dial->showhoverhelp = false;
    dial->applyhoverhelp();
    EXPECT_EQ(dial->hint, "");
    EXPECT_EQ(dial->rootpage->border, 0);
    EXPECT_FALSE(dial->rootpage->visible);
    EXPECT_EQ(dial->draganywhere, 1);
    EXPECT_EQ(dial->keepinside, 0);
    EXPECT_EQ(dial->minwidth, 8);
    EXPECT_EQ(dial->minheight, 8);
}

TEST_F(DialWindow, HoveringNeedsTheActiveWindowAndTheCursorOnTheCentre) {
    open(facedata(40, white, black)); // bounds (100, 100, 140, 140): centre (120, 120)
    plat::win::headless::injectactivate(*dial->handle(), true);
    ASSERT_EQ(dial->active, 1);
    struct {
        int x, y;
        bool hovering;
    } cases[] = {{120, 120, true},  {110, 110, true},  {129, 129, true},  {130, 120, false},
                 {120, 130, false}, {109, 120, false}, {120, 109, false}, {0, 0, false}};
    for (const auto& c : cases) {
        plat::win::setcursorpos(c.x, c.y);
        EXPECT_EQ(dial->hovering(), c.hovering) << c.x << "," << c.y;
    }
    plat::win::setcursorpos(120, 120);
    dial->buttondown = 1;
    EXPECT_FALSE(dial->hovering());
    dial->buttondown = 0;
    plat::win::headless::injectactivate(*dial->handle(), false);
    EXPECT_FALSE(dial->hovering());
}

// The dial menu through its pop-up: a watcher posted before the menu can open runs inside the
// menu's own loop, notes what it sees and answers with a key.
class DialMenu : public DialWindow {
protected:
    void SetUp() override {
        DialWindow::SetUp();
        createfontmaps();
        open(facedata(40, white, black)); // bounds (100, 100, 140, 140): centre (120, 120)
        dial->composedial();
        // Saving a snippet lets waiting messages run, which would take a watcher early.
        dial->savedleft = dial->savedtop = 100;
        plat::win::headless::injectactivate(*dial->handle(), true);
        plat::win::setcursorpos(120, 120);
    }
    void TearDown() override {
        delete dial;
        dial = nullptr;
        plat::app::processmessages();
        freefontmaps();
        DialWindow::TearDown();
    }
    // The next round of waiting messages: inside the menu it counts the menu as opened and
    // presses the key.
    void watch(unsigned long key = XK_Escape) {
        plat::app::post([this, key] {
            if (dial == nullptr || dial->menu == nullptr || !dial->menu->isvisible()) return;
            ++opened;
            closedwhileshown = closedwhileshown || dial->menuclosed();
            hoveredwhileshown = hoveredwhileshown || dial->hovering();
            plat::win::headless::injectkeystroke(key);
        });
    }
    // Milliseconds of the tick clock until a menu opened, -1 when none did within the limit.
    int msuntilmenu(uint32_t limit) {
        const int before = opened;
        watch();
        for (uint32_t ms = 1; ms <= limit; ++ms) {
            runto(tick + 1);
            if (opened > before) return int(ms);
        }
        plat::app::processmessages(); // the unused watcher goes
        return -1;
    }
    int opened = 0;
    bool closedwhileshown = false, hoveredwhileshown = false;
};

TEST_F(DialMenu, HoverMenuOpensAfterTwoIdleSecondsOnTheCentre) {
    getpg()->noteinput();
    // The once-a-second step first sees the cursor arrive, then needs two idle seconds.
    const int first = msuntilmenu(4000);
    EXPECT_GE(first, 2000);
    EXPECT_LE(first, 3050);
    EXPECT_FALSE(closedwhileshown);
    EXPECT_FALSE(hoveredwhileshown);
    EXPECT_EQ(dial->menu, nullptr);
    // The key that closed it was input: two seconds again.
    plat::win::headless::injectactivate(*dial->handle(), true);
    EXPECT_EQ(msuntilmenu(4000), 2000);
    // A move of the mouse counts from the step that sees it.
    plat::win::headless::injectactivate(*dial->handle(), true);
    runto(tick + 500);
    plat::win::setcursorpos(121, 120);
    EXPECT_EQ(msuntilmenu(4000), 2500);

    // A held button, the cursor 10 pixels away or another active window: never.
    plat::win::headless::injectactivate(*dial->handle(), true);
    dial->buttondown = 1;
    EXPECT_EQ(msuntilmenu(4000), -1);
    dial->buttondown = 0;
    plat::win::setcursorpos(131, 120);
    EXPECT_EQ(msuntilmenu(4000), -1);
    plat::win::setcursorpos(121, 120);
    plat::win::headless::injectactivate(*dial->handle(), false);
    EXPECT_EQ(msuntilmenu(4000), -1);
    plat::win::headless::injectactivate(*dial->handle(), true);
    EXPECT_GT(msuntilmenu(1050), 0);
}

TEST_F(DialMenu, RightReleaseAndCtrlMOpenTheMenu) {
    using plat::win::headless::injectmouse;
    using plat::win::headless::mouseaction;
    const int before = opened;
    watch();
    injectmouse(mouseaction::down, plat::win::mousebutton::left, 120, 120);
    injectmouse(mouseaction::up, plat::win::mousebutton::left, 120, 120);
    plat::app::processmessages();
    EXPECT_EQ(opened, before);
    watch();
    injectmouse(mouseaction::down, plat::win::mousebutton::right, 120, 120);
    injectmouse(mouseaction::up, plat::win::mousebutton::right, 120, 120);
    EXPECT_EQ(opened, before + 1);
    plat::win::headless::injectactivate(*dial->handle(), true);
    watch();
    dial->shortcut("CTRL+M");
    EXPECT_EQ(opened, before + 2);
    EXPECT_EQ(dial->menu, nullptr);

    // CTRL+Y opens the head bar's launcher menu instead.
    bool launcher = false;
    plat::win::headless::injectactivate(*dial->handle(), true);
    plat::app::post([&] {
        launcher = dial->header->head->launchmenu != nullptr && dial->menu == nullptr;
        plat::win::headless::injectkeystroke(XK_Escape);
    });
    dial->shortcut("CTRL+Y");
    EXPECT_TRUE(launcher);
    EXPECT_EQ(dial->header->head->launchmenu, nullptr);
}

TEST_F(DialMenu, APickedEntryRunsItsShortcut) {
    // "Mi&nimise": its letter picks it, and CTRL+N minimises the dial.
    watch(XK_n);
    dial->showmenu();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(dial->handle()->minimized());
    // The menu's entries left the registry with it.
    std::string probe;
    const int next = getmenus()->additem(probe, "probe", "", "", "", 1, true);
    getmenus()->freemenu(probe);
    std::string menu;
    dial->dialmenu(menu);
    EXPECT_EQ(tmenus::menuindexes(menu).front(), next);
    getmenus()->freemenu(menu);
}

} // namespace
} // namespace tolvex
