/*
 * Checks a form's bounds rules, window states, tick rate, close handling, shape, titles, owners
 * and reloads without a real display. Most tests build a form on the stack, change it through its
 * own methods or by injecting what a window manager would send, then read the result from the form
 * or from the headless window. Bounds are expected against a 1024 x 768 screen until a test sets
 * another screen size or work area. Several tests write program-wide values such as safearea,
 * programstate or the registered window class, so the order of steps inside them matters.
 */
#include "toolkit/forms/virtualform.h"

#include <gtest/gtest.h>

#include "core/settings/storage.h"
#include "imaging/regions/windowshape.h"
#include "tests/toolkit/forms/formfixture.h"
#include "core/startup/programvalues.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class VirtualForm : public testing::formtest {};

TEST_F(VirtualForm, NeverSmallerThanItsMinimum) {
    tvirtualform form;
    ASSERT_NE(form.rootpage, nullptr);
    ASSERT_NE(form.header, nullptr);
    EXPECT_EQ(form.header->parent, form.rootpage);
    // The minimum height is not a constant: it follows the header's preferred height, with 10
    // pixels added.
    EXPECT_EQ(form.minheight, form.header->preferredheight() + 10);
    // Too small, empty and negative sizes all end at the same minimum, 170 pixels wide and
    // minheight high.
    for (const plat::rect& r : {plat::rect{0, 0, 10, 10}, plat::rect{5, 5, 5, 5}, plat::rect{0, 0, -5, 10}}) {
        form.setbounds(r);
        EXPECT_EQ(form.width(), 170);
        EXPECT_EQ(form.height(), form.minheight);
    }
    // The upper limit is the screen: 5000 x 5000 comes back as 1024 x 768.
    form.setbounds({0, 0, 5000, 5000});
    EXPECT_EQ(form.bounds(), (plat::rect{0, 0, 1024, 768}));
}

// With safearea set, 50 pixels of the form stay on screen at the left, right and bottom, and the
// top edge may not go above 0. The form is moved, never resized: a right edge of 10 becomes 50, so
// left goes from -160 to -120; a left edge of 1014 becomes 1024 - 50 = 974; a top of 760 becomes
// 768 - 50 = 718.
TEST_F(VirtualForm, TheSafeAreaKeepsTheMarginOnScreen) {
    tvirtualform form;
    struct row {
        bool safe;
        plat::rect asked, got;
    } rows[] = {
        {false, {-160, 100, 10, 300}, {-160, 100, 10, 300}},
        {true, {-160, 100, 10, 300}, {-120, 100, 50, 300}},
        {true, {1014, 100, 1184, 300}, {974, 100, 1144, 300}},
        {true, {100, -30, 300, 170}, {100, 0, 300, 200}}, // a header above the screen
        {true, {100, 760, 300, 960}, {100, 718, 300, 918}},
    };
    for (const row& r : rows) {
        safearea = r.safe;
        form.setbounds(r.asked);
        EXPECT_EQ(form.bounds(), r.got) << r.asked.left << "," << r.asked.top;
    }
    // Only a moved edge counts, not the clamping of the size.
    int l = 10, t = 10, w = 1, h = 1;
    // The 1 x 1 size is below the minimum, yet the result is false because the position 10, 10
    // needs no change.
    EXPECT_FALSE(form.fitbounds(l, t, w, h));
    // safearea is still true from the last row, so -500 lies beyond the margin and the left edge
    // has to move.
    l = -500;
    EXPECT_TRUE(form.fitbounds(l, t, w, h));
}

// The full state takes the work area, not the screen, so the 30 pixels at the top stay free. Going
// back to normal must bring back the bounds held before the change.
TEST_F(VirtualForm, StatesFillTheWorkAreaAndRestore) {
    headless::setworkarea({0, 30, 1024, 768});
    tvirtualform form;
    form.setbounds({100, 100, 400, 300});
    form.setwindowstate(statefull);
    EXPECT_EQ(form.bounds(), (plat::rect{0, 30, 1024, 768}));
    EXPECT_EQ(form.windowstate(), statefull);
    form.setwindowstate(statenormal);
    EXPECT_EQ(form.bounds(), (plat::rect{100, 100, 400, 300}));
}

// Timer intervals are in units of 100 ns, so 200 * 10000 is 200 ms and 30 * 10000 is 30 ms. Quiet
// time is counted from the repaint that runs at the end of the first advance: 9999 ms later the
// tick is still fast, and 40 ms after that, at 10039 ms, it has dropped to the slow rate.
TEST_F(VirtualForm, TicksFastAfterActivityAndSlowWhenIdle) {
    tvirtualform form;
    ASSERT_NE(form.ticktimer, 0);
    EXPECT_EQ(timers->getinterval(form.ticktimer), 200 * 10000);
    form.requestrepaint();
    EXPECT_EQ(timers->getinterval(form.ticktimer), 30 * 10000);
    advance(9000); // the form's tick runs the pending repaint, which counts as activity
    EXPECT_EQ(timers->getinterval(form.ticktimer), 30 * 10000);
    advance(9999);
    EXPECT_EQ(timers->getinterval(form.ticktimer), 30 * 10000);
    advance(40); // the next 30 ms tick
    EXPECT_EQ(timers->getinterval(form.ticktimer), 200 * 10000);
}

TEST_F(VirtualForm, ACloseRequestClosesTheProgramNotTheWindow) {
    tvirtualform form;
    form.setbounds({10, 10, 310, 210});
    form.show();
    ASSERT_TRUE(form.handleallocated());
    headless::injectclose(*form.handle());
    EXPECT_TRUE(form.isvisible());
    EXPECT_EQ(programstate, 1);
    // programstate is shared by the whole program, so it is put back or the close request would
    // carry over into later tests.
    programstate = 0;
}

TEST_F(VirtualForm, TheShapeFollowsTheCornerStyle) {
    tvirtualform form;
    form.setbounds({0, 0, 300, 200});
    form.show();
    // The expected rectangles come from the same makeregion call with rounding on, in window
    // coordinates starting at 0, 0.
    const std::vector<plat::rect> round = makeregion(0, 0, 300, 200, true)->rects();
    EXPECT_EQ(headless::shaperects(*form.handle()), round);
    // Corner style 2 gives square corners, so the shape shrinks to one rectangle over the whole
    // window.
    form.rootpage->cornerstyle = 2;
    form.updateshape();
    EXPECT_EQ(headless::shaperects(*form.handle()), (std::vector<plat::rect>{{0, 0, 300, 200}}));
}

// What the window manager lists: the caption, else the program's title; the program's icon;
// a dialog belongs to the window that was active when it opened, else to the main one.
TEST_F(VirtualForm, WindowsCarryTheirTitleTheProgramsIconAndTheirOwner) {
    const testing::programidentity identity;

    tvirtualform first, named;
    first.show();
    ASSERT_TRUE(first.handleallocated());
    EXPECT_EQ(headless::title(*first.handle()), "Tolvex");
    named.setcaption("Alarm 1");
    named.show();
    EXPECT_EQ(headless::title(*named.handle()), "Alarm 1");
    // The window already exists here, so each new caption must reach it at once. The UTF-8 bytes
    // pass through unchanged, and the empty caption falls back to the program's title.
    for (const char* caption : {"R\xC3\xA9veil", ""}) {
        named.setcaption(caption);
        EXPECT_EQ(headless::title(*named.handle()), *caption ? caption : "Tolvex");
    }
    for (tvirtualform* form : {&first, &named}) {
        const plat::win::picture32& icon = headless::icon(*form->handle());
        EXPECT_EQ(icon.width, 2);
        EXPECT_EQ(icon.pixels, applicationicon.pixels);
        EXPECT_EQ(headless::owner(*form->handle()), nullptr);
    }

    headless::injectactivate(*named.handle(), true);
    ASSERT_TRUE(named.active);
    tvirtualdlg dialog;
    // The owner is settled when the handle is created, so the dialog need not be shown, but named
    // has to be active by now.
    ASSERT_TRUE(dialog.createhandle());
    EXPECT_EQ(headless::owner(*dialog.handle()), named.handle());
    EXPECT_EQ(headless::title(*dialog.handle()), "Tolvex");
    headless::injectactivate(*named.handle(), false);
    // With no form active, the next dialog must fall back to the main form, which is the first one
    // shown.
    named.active = 0;
    tvirtualdlg unowned;
    ASSERT_TRUE(unowned.createhandle());
    EXPECT_EQ(headless::owner(*unowned.handle()), first.handle()); // the main form

}

// A form that a smaller screen or work area leaves partly outside comes back wholly inside it;
// one wholly inside, a hidden one and one that does not keep inside stay where they are.
TEST_F(VirtualForm, AShrinkingScreenBringsFormsBackInside) {
    // Sizes are kept where they fit. The form right is 300 x 200, so on 800 x 600 it moves to 800
    // - 300 = 500 and 600 - 200 = 400. The form large is 900 x 600 and is cut to 800 wide.
    tvirtualform right, inside, free, hidden, large;
    right.setbounds({900, 500, 1200, 700});
    inside.setbounds({10, 10, 210, 210});
    free.setbounds({700, 400, 900, 600});
    free.keepinside = 0;
    hidden.setbounds({700, 400, 900, 600});
    large.setbounds({100, 100, 1000, 700});
    // hidden is left out on purpose: it has the same bounds as free, but stays put because it is
    // not shown.
    for (tvirtualform* f : {&right, &inside, &free, &large})
        f->show();
    headless::setscreensize(800, 600);
    EXPECT_EQ(right.bounds(), (plat::rect{500, 400, 800, 600}));
    EXPECT_EQ(inside.bounds(), (plat::rect{10, 10, 210, 210}));
    EXPECT_EQ(free.bounds(), (plat::rect{700, 400, 900, 600}));
    EXPECT_EQ(hidden.bounds(), (plat::rect{700, 400, 900, 600}));
    EXPECT_EQ(large.bounds(), (plat::rect{0, 0, 800, 600})); // clamped to the screen, corner inside
    // A panel takes the top of the screen.
    headless::setworkarea({0, 40, 800, 600});
    EXPECT_EQ(inside.bounds(), (plat::rect{10, 40, 210, 240}));
    EXPECT_EQ(right.bounds(), (plat::rect{500, 400, 800, 600}));
}

// Counts the reloads a form receives and still passes each on to the base class, so the form
// behaves as usual.
class countingform : public tvirtualform {
public:
    int reloads = 0;
    void reload() override {
        ++reloads;
        tvirtualform::reload();
    }
};

TEST_F(VirtualForm, BroadcastsReloadOpenFormsAndTheNewestIsInFront) {
    countingform a, b, hidden;
    a.show();
    b.show();
    // The front window handle is the address of the form object as an integer, not a platform
    // window handle.
    EXPECT_EQ(frontwindowhandle(), static_cast<int64_t>(reinterpret_cast<intptr_t>(&b)));
    tvirtualstorage* storage = getstorage();
    ASSERT_NE(storage, nullptr);
    const bool suspended = storage->suspended;
    // The suspended flag belongs to the shared storage, so it is cleared just for this broadcast
    // and then put back.
    storage->suspended = false;
    storage->broadcast();
    storage->suspended = suspended;
    EXPECT_EQ(a.reloads, 1);
    EXPECT_EQ(b.reloads, 1);
    EXPECT_EQ(hidden.reloads, 0);
    b.hide();
    EXPECT_EQ(frontwindowhandle(), static_cast<int64_t>(reinterpret_cast<intptr_t>(&a)));
    EXPECT_EQ(mainform(), firstmainform());
}

// The same form object fails first and succeeds after registration, so a failed createhandle must
// leave it usable. The class is registered for the whole process; the first check is an EXPECT,
// not an ASSERT, so that registration is restored even when it fails.
TEST_F(VirtualForm, CreatingTheWindowNeedsTheRegisteredClass) {
    unregistervirtualformclass();
    tvirtualform form;
    EXPECT_FALSE(form.createhandle());
    registervirtualformclass();
    EXPECT_TRUE(form.createhandle());
}

} // namespace
} // namespace tolvex
