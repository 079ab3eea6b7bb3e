// The controller's tray icon on an Xvfb server of the test's own with trayer: the task-bar
// button goes (a skip-taskbar state request the test sees) only while the icon is docked.
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/timerservice.h"
#include "platform/win/win.h"
#include "support/processstate.h"
#include "support/traymanager.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <functional>

namespace tolvex {
namespace {

bool within(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        plat::win::waitevents(10);
        if (done()) return true;
    }
    return false;
}

class X11TrayIcon : public frameworktest {
protected:
    void SetUp() override {
        if (!std::getenv("TOLVEX_TEST_DISPLAY")) GTEST_SKIP() << "X11 tests run under scripts/test";
        ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start";
        ASSERT_TRUE(plat::win::usex11(xvfb.display));
        probe = XOpenDisplay(xvfb.display.c_str());
        ASSERT_NE(probe, nullptr);
        registervirtualformclass();
        trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
        state = XInternAtom(probe, "_NET_WM_STATE", False);
        skip = XInternAtom(probe, "_NET_WM_STATE_SKIP_TASKBAR", False);
        XSelectInput(probe, DefaultRootWindow(probe), SubstructureNotifyMask);
        XSync(probe, False);
    }
    void TearDown() override {
        if (pg != nullptr) pg->settrayicon(0);
        delete pg; // before the back end goes: its tray window is of this server
        form.reset();
        plat::win::useheadless();
        if (probe) XCloseDisplay(probe);
    }
    // The skip-taskbar requests for the window that reached the root so far: 1 add, 0 remove.
    std::vector<long> requests(Window w) {
        XSync(probe, False);
        std::vector<long> got;
        while (XPending(probe) > 0) {
            XEvent e{};
            XNextEvent(probe, &e);
            if (e.type == ClientMessage && e.xclient.message_type == state && e.xclient.window == w &&
                static_cast<Atom>(e.xclient.data.l[1]) == skip)
                got.push_back(e.xclient.data.l[0]);
        }
        return got;
    }

    testsupport::ownxvfb xvfb;
    Display* probe = nullptr;
    Atom state = 0, skip = 0;
    std::unique_ptr<tvirtualform> form;
    tpg* pg = nullptr;
};

TEST_F(X11TrayIcon, TheTaskBarButtonGoesOnlyWhileATrayShowsTheIcon) {
    form = std::make_unique<tvirtualform>();
    form->setbounds({40, 40, 240, 200});
    form->show();
    ASSERT_TRUE(form->handleallocated());
    const Window w = form->handle()->nativeid();
    ASSERT_TRUE(within([&] {
        XWindowAttributes at{};
        return XGetWindowAttributes(probe, w, &at) && at.map_state == IsViewable;
    }));
    pg = getpg();
    pg->starting = 0;

    // No tray manager: the icon waits, the button stays.
    pg->settrayicon(1);
    for (int i = 0; i < 20; ++i) plat::win::waitevents(10);
    EXPECT_TRUE(requests(w).empty());
    EXPECT_FALSE(form->handle()->skiptaskbar());

    std::vector<long> seen;
    auto trayer = testsupport::starttrayer(xvfb.display);
    ASSERT_TRUE(within([&] {
        for (long r : requests(w)) seen.push_back(r);
        return !seen.empty();
    })) << "docking asks to leave the task bar";
    EXPECT_EQ(seen, std::vector<long>{1});

    // The manager goes: the button comes back; a second one takes the icon again.
    trayer.reset();
    seen.clear();
    ASSERT_TRUE(within([&] {
        for (long r : requests(w)) seen.push_back(r);
        return !seen.empty();
    }));
    EXPECT_EQ(seen, std::vector<long>{0});
    trayer = testsupport::starttrayer(xvfb.display);
    seen.clear();
    ASSERT_TRUE(within([&] {
        for (long r : requests(w)) seen.push_back(r);
        return !seen.empty();
    }));
    EXPECT_EQ(seen, std::vector<long>{1});

    // Switched off, the icon goes and the button is back at once. The request travels on the
    // window's own connection, so the probe may see it a moment later.
    pg->settrayicon(0);
    EXPECT_FALSE(form->handle()->skiptaskbar());
    seen.clear();
    ASSERT_TRUE(within([&] {
        for (long r : requests(w)) seen.push_back(r);
        return !seen.empty();
    }));
    EXPECT_EQ(seen, std::vector<long>{0});
}

} // namespace
} // namespace tolvex
