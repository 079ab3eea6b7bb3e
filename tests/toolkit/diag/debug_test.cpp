/*
 * Drives tdebug's status text, fitted text, busy bar and banner on the headless window back end,
 * then checks the windows, texts and presented pixels that result. The fixture gives each test its
 * own tdebug, built once the dialog environment is up. A text opens or updates a window, and an
 * empty text closes it again, which is how the tests end what they started. The cipher batch test
 * works on the object from getdebug() instead, because the batch reports and is cancelled through
 * that one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/diag/debug.h"
#include "core/general/tbt.h"
#include "platform/app/app.h"
#include "platform/win/headless.h"
#include "support/processstate.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/text/virtualbasetext.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class Debug : public frameworkroottest {
protected:
    testing::dialogenvironment windows;
    std::unique_ptr<tdebug> debug;
    void SetUp() override {
        frameworkroottest::SetUp();
        windows.setup();
        debug = std::make_unique<tdebug>();
    }
    // Undoes SetUp in reverse order: the tdebug goes while the environment it was built in still
    // stands, and the base fixture goes last.
    void TearDown() override {
        debug.reset();
        windows.teardown();
        frameworkroottest::TearDown();
    }
    // A null control or one that holds no text gives "?", because dynamic_cast yields null for
    // both. A wrong control then shows up as a text mismatch instead of a crash.
    static std::string textof(tvirtualcontrol* c) {
        auto* box = dynamic_cast<tvirtualbasetext*>(c);
        return box != nullptr ? box->gettext() : std::string("?");
    }
    // The pixels of the control's rectangle on screen that have the colour.
    static int pixelsof(tvirtualcontrol* c, plat::color colour) {
        // Pending presents are flushed before the bitmap is read, so the count reflects the latest
        // painting. Right and bottom of visiblerect are exclusive.
        plat::win::flushpresents();
        const plat::bitmap& shown = headless::presented(*c->form->handle());
        int n = 0;
        for (int y = c->visiblerect.top; y < c->visiblerect.bottom; ++y)
            for (int x = c->visiblerect.left; x < c->visiblerect.right; ++x)
                if (shown.pixel(x, y) == colour) ++n;
        return n;
    }
};

TEST_F(Debug, TwoStatusTextsShareOneWindowAndAnEmptyTextClosesIt) {
    debug->showtext("first");
    tvirtualform* window = debug->textwindow();
    ASSERT_NE(window, nullptr);
    debug->showtext("second");
    // The same pointer must come back: a second text reuses the open window and replaces the first
    // text, it does not add to it.
    EXPECT_EQ(debug->textwindow(), window);
    EXPECT_TRUE(window->isvisible());
    EXPECT_EQ(window->width(), 250);
    EXPECT_EQ(window->height(), 80);
    EXPECT_EQ(textof(debug->textcontrol()), "second\r\n");
    debug->showtext("");
    EXPECT_EQ(debug->textwindow(), nullptr);
}

TEST_F(Debug, TheFittedWindowSitsTopLeftAndFollowsItsText) {
    debug->showfittedtext("7");
    tvirtualform* window = debug->fitwindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->bounds().left, 0);
    EXPECT_EQ(window->bounds().top, 0);
    EXPECT_EQ(window->width(), 300);
    // The height for one line is the measure for the six-line text below. Only the order of the
    // two heights is checked, so no font measure is fixed here.
    const int one = window->height();
    debug->showfittedtext("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    EXPECT_EQ(debug->fitwindow(), window);
    EXPECT_GT(window->height(), one);
    EXPECT_EQ(debug->fittedtext, "1\r\n2\r\n3\r\n4\r\n5\r\n6");
    debug->showfittedtext("");
    EXPECT_EQ(debug->fitwindow(), nullptr);
}

TEST_F(Debug, TheBusyBarIsFullAtOneHundredFiftyAndEmptyBelowZero) {
    debug->showbusy(""); // no window: nothing happens
    EXPECT_EQ(debug->busywindow(), nullptr);
    // Each row holds the percentage given, the one the button must keep, and whether the bar
    // shows. NaN equals nothing, not even itself, so finding 0 stored proves that it was replaced.
    const struct {
        long double percent, stored;
        bool filled;
    } table[] = {{150, 100, true}, {-5, 0, false}, {std::nanl(""), 0, false}};
    for (const auto& row : table) {
        SCOPED_TRACE(static_cast<double>(row.percent));
        debug->showprogress("Working", row.percent);
        tvirtualcontrol* button = debug->busybutton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(debug->busywindow()->width(), 350);
        EXPECT_EQ(button->progress, row.stored);
        // The limits are loose because the button draws more than the bar. For a button of 300 x
        // 20, which is 6000 pixels, a full bar needs over 3000 in the hover colour and an empty
        // one under 600.
        const int area = button->visiblerect.width() * button->visiblerect.height();
        const int bar = pixelsof(button, standardcolors.hover);
        if (row.filled)
            EXPECT_GT(bar, area / 2);
        else
            EXPECT_LT(bar, area / 10);
    }
    debug->showbusy("");
    EXPECT_EQ(debug->busywindow(), nullptr);
}

TEST_F(Debug, AClickOnTheBusyTextOrButtonRequestsTheCancel) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        // Cleared in each round, so that the 1 checked below comes from this round's click and not
        // from the previous one.
        debug->cancelrequested = 0;
        debug->showbusy("Working");
        tvirtualcontrol* target = which == 0 ? debug->busytext() : debug->busybutton();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->hinttext, "Click to cancel current task");
        testing::clickon(target);
        // The request is read only after another call with the same text, as a running task would
        // make it. This also shows that a repeated showbusy does not wipe out a request.
        debug->showbusy("Working");
        EXPECT_EQ(debug->cancelrequested, 1);
        debug->showbusy("");
    }
}

TEST_F(Debug, ACancelledCipherBatchStopsAfterTheFirstFile) {
    put("one.txt", "1");
    put("two.txt", "2");
    put("three.txt", "3");
    tdebug* service = getdebug();
    ASSERT_NE(service, nullptr);
    // A click on the busy window once the first file is under way.
    plat::app::post([service] {
        // The outer call only posts this inner one, so the click cannot come before the message
        // loop has already run a posted call. Without a busy text there is no click, and the
        // report below would then not match.
        plat::app::post([service] {
            if (service->busytext() != nullptr) testing::clickon(service->busytext());
        });
    });
    std::string report, error;
    EXPECT_TRUE(
        tbtcryptfilesdefault(nullptr, "pw", "C:\\one.txt\r\nC:\\two.txt\r\nC:\\three.txt", report, error, 1, true));
    // A cancel is no error: the call still returns true. The total counts the files reached, so
    // the report says 1 of 1 and not 1 of 3.
    EXPECT_EQ(report, "Overview: 1 of 1 files processed\r\n"
                      "Encrypted: C:\\one.txt\r\n"
                      "Task cancelled\r\n");
    // The test never closes this window itself, so the batch has to do it on the cancelled path
    // too.
    EXPECT_EQ(service->busywindow(), nullptr);
}

TEST_F(Debug, TheBannerIsWhiteOnRedFromTheLeftOffset) {
    debug->showbanner("ALERT");
    plat::win::window* banner = debug->bannerwindow();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->bounds(), (plat::rect{120, 0, 1024, 100}));
    plat::win::flushpresents();
    const plat::bitmap& shown = headless::presented(*banner);
    int white = 0, red = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const plat::color c = shown.pixel(x, y);
            // Each comparison adds 0 or 1. Only exact colours count, so a blended pixel at the
            // edge of a letter is neither white nor red.
            white += c == plat::rgb(255, 255, 255);
            red += c == plat::rgb(255, 0, 0);
        }
    EXPECT_GT(white, 20);
    // With the bounds above the picture is 904 x 100, or 90400 pixels, of which more than 81360
    // must be red. The corner checked next shows that the red reaches the far end.
    EXPECT_GT(red, shown.width() * shown.height() * 9 / 10);
    EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), plat::rgb(255, 0, 0));
    debug->showbanner("");
    EXPECT_EQ(debug->bannerwindow(), nullptr);
}

} // namespace
} // namespace tolvex
