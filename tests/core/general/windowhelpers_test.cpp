#include "core/general/windowhelpers.h"

#include "core/startup/programvalues.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

using namespace tolvex;

namespace {

// A control that only keeps its bounds and counts how often they were set.
class fakecontrol : public tplaceable {
public:
    explicit fakecontrol(trect r) : r_(r) {}
    trect bounds() const override { return r_; }
    void setbounds(const trect& r) override {
        r_ = r;
        ++sets;
    }
    int sets = 0;

private:
    trect r_;
};

class WindowHelpersTest : public frameworktest {
protected:
    void SetUp() override {
        plat::win::useheadless();
        plat::win::headless::setscreensize(1000, 800);
        // The work area begins 40 below the top of the screen, so centering in it gives another
        // result than centering on the screen.
        plat::win::headless::setworkarea({0, 40, 1000, 800});
        plat::win::headless::clearmessageboxes();
    }
    void TearDown() override { setcurrentformbounds(nullptr); }
};

} // namespace

TEST_F(WindowHelpersTest, CenterinrectCountsSmallSidesAs200) {
    fakecontrol c({0, 0, 10, 10});
    centerinrect(&c, 300, 50, {0, 0, 100, 100});
    // The target is 100 wide but counts as 200, so left is (200 - 300) / 2 = -50 and top is (200 -
    // 50) / 2 = 75.
    EXPECT_EQ(c.bounds(), (trect{-50, 75, 250, 125}));
    centerinrect(&c, 300, 50, {0, 0, 100, 100});
    EXPECT_EQ(c.sets, 1); // unchanged bounds are not set again
    centerinrect(&c, 101, 100, {10, 20, 411, 620});
    EXPECT_EQ(c.bounds(), (trect{160, 270, 261, 370})); // halves toward zero
}

TEST_F(WindowHelpersTest, CenterwindowUsesScreenOrWorkArea) {
    fakecontrol c({});
    // On the screen the top is (800 - 100) / 2 = 350. In the work area, 760 high, it is 40 + (760
    // - 100) / 2 = 370.
    centerwindow(&c, 200, 100, true);
    EXPECT_EQ(c.bounds(), (trect{400, 350, 600, 450}));
    centerwindow(&c, 200, 100, false);
    EXPECT_EQ(c.bounds(), (trect{400, 370, 600, 470}));
}

TEST_F(WindowHelpersTest, CenteroverformKeepsInsideTheArea) {
    fakecontrol c({});
    setcurrentformbounds([] { return std::optional<trect>(trect{900, 700, 1000, 800}); });
    centeroverform(&c, 200, 100, true);
    EXPECT_EQ(c.bounds(), (trect{800, 700, 1000, 800})); // pulled back to the right and bottom edges
    setcurrentformbounds([] { return std::optional<trect>(trect{-50, 0, 50, 20}); });
    centeroverform(&c, 200, 100, false);
    // Centered on the form the corner would be at -100, -40; the work area moves it to 0, 40.
    EXPECT_EQ(c.bounds(), (trect{0, 40, 200, 140}));
    setcurrentformbounds(nullptr);
    // Without a form the window is centered in the area itself.
    centeroverform(&c, 200, 100, false);
    EXPECT_EQ(c.bounds(), (trect{400, 370, 600, 470}));
}

TEST_F(WindowHelpersTest, ShakeReturnsTheControlToItsPlace) {
    fakecontrol c({5, 5, 10, 10});
    shakecontrol(&c);
    shakecontrol(nullptr);
    EXPECT_EQ(c.bounds(), (trect{5, 5, 10, 10}));
    // Four moves away and four back, the last of which restores the start.
    EXPECT_EQ(c.sets, 8);
}

// A window system that reports each move late, and closing that begins (freeing the window)
// while the shake lets messages run.
TEST_F(WindowHelpersTest, ShakeStepsFromItsStartAndStopsOnceClosingBegins) {
    class latecontrol : public tplaceable {
    public:
        trect r{0, 100, 50, 150}, reported = r;
        std::vector<int> tops;
        trect bounds() const override { return reported; }
        void setbounds(const trect& to) override {
            // If each step began from bounds(), this delay would make the control drift: after the
            // move to 105 it still reports 100, and 5 less would be 95. The steps must come from a
            // start position read once.
            reported = r; // the report of the step before
            r = to;
            tops.push_back(to.top);
        }
    } late;
    shakecontrol(&late);
    EXPECT_EQ(late.tops, (std::vector<int>{105, 100, 105, 100, 105, 100, 105, 100}));
    fakecontrol c({5, 5, 10, 10});
    programstate = 1;
    shakecontrol(&c);
    // The first move is made before messages run. Afterwards the control may no longer exist, so
    // it must not be touched again, not even to put it back.
    EXPECT_EQ(c.sets, 1);
    // Later tests read the same value, so it goes back to 0.
    programstate = 0;
}

TEST_F(WindowHelpersTest, ShowifnotokShowsOnlyFailures) {
    // Both "OK" and an empty text mean success and show nothing.
    showifnotok("OK");
    showifnotok("");
    discarderror("ignored");
    EXPECT_TRUE(plat::win::headless::messageboxes().empty());
    showifnotok("File <x> not found");
    ASSERT_EQ(plat::win::headless::messageboxes().size(), 1u);
    // The text goes through the markup escape on its way to the box.
    EXPECT_EQ(plat::win::headless::messageboxes()[0].text, "File {x} not found");
}

TEST_F(WindowHelpersTest, MouseCaptureAndScreenSize) {
    EXPECT_EQ(screenwidth(), 1000);
    EXPECT_EQ(screenheight(), 800);
    auto a = plat::win::createwindow({});
    auto b = plat::win::createwindow({});
    ASSERT_TRUE(a && b);
    setmousecapture(a.get());
    EXPECT_TRUE(a->captured());
    // One window at a time holds the capture, so giving it to b takes it from a.
    setmousecapture(b.get());
    EXPECT_FALSE(a->captured());
    EXPECT_TRUE(b->captured());
    // Released while both windows still exist, so the capture does not outlive them.
    setmousecapture(nullptr);
    EXPECT_FALSE(b->captured());
    EXPECT_EQ(mousecapture(), nullptr);
}

TEST_F(WindowHelpersTest, ScreenRectIsTheWholeScreenAndWorkAreaWhatPanelsLeave) {
    plat::win::headless::setscreensize(1024, 700);
    plat::win::headless::setworkarea({0, 30, 1024, 680});
    EXPECT_EQ(getscreenrect(), (trect{0, 0, 1024, 700}));
    EXPECT_EQ(getworkarea(), (trect{0, 30, 1024, 680}));
    // An empty work area means none is known, and the whole screen is used instead.
    plat::win::headless::setworkarea({});
    EXPECT_EQ(getworkarea(), (trect{0, 0, 1024, 700}));
}
