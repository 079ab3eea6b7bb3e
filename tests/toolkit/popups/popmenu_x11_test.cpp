// A pop-up menu on a real X server (the Xvfb display of the test script).
#include "core/services/getters.h"
#include "core/timers/timerservice.h"
#include "platform/app/app.h"
#include "platform/win/win.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "tests/platform/win/x11session.h"
#include "tests/support/processstate.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>

namespace tolvex {
namespace {

// Runs the toolkit against a real server and watches it through a second connection, the probe.
// The probe reports what the server holds and injects the input, so the checks do not rest on the
// toolkit's own view of its windows.
class X11PopMenu : public frameworktest {
protected:
    void SetUp() override {
        // GoogleTest calls TearDown after a skip too. The probe is still null then, and TearDown
        // returns before touching anything that was not set up.
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
        probe = session.probe;
        registervirtualformclass();
        createfontmaps();
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
    }
    void TearDown() override {
        if (probe == nullptr) return;
        // The owner window goes first, while fonts, timers and the session it may use still exist;
        // the session stops last.
        owner.reset();
        modalstack::clear();
        timersslot = nullptr;
        delete timers;
        freefontmaps();
        unregistervirtualformclass();
        session.stop();
    }
    // Keeps the toolkit's events running while it waits, so it can be called from inside a
    // pop-up's loop. The condition is tested after each wait of up to 10 ms; false means that the
    // time ran out.
    static bool until(const std::function<bool()>& done, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            plat::win::waitevents(10);
            if (done()) return true;
        }
        return false;
    }
    bool viewable(unsigned long id, bool* overrides = nullptr) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(probe, id, &a)) return false;
        // Written only when the server knows the window; otherwise the caller's value stays as it
        // was.
        if (overrides != nullptr) *overrides = a.override_redirect != 0;
        return a.map_state == IsViewable;
    }
    // Whether some client holds the pointer: the probe cannot grab it then.
    bool pointergrabbed() {
        const int r = XGrabPointer(probe, DefaultRootWindow(probe), False, ButtonPressMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime);
        // A grab that succeeds is given back at once, or the probe itself would keep the pointer
        // from the pop-up. The sync sends the release out before the next check.
        if (r == GrabSuccess) XUngrabPointer(probe, CurrentTime);
        XSync(probe, False);
        return r == AlreadyGrabbed;
    }
    // Whether the first window lies above the second among the root's children.
    bool stackedabove(unsigned long upper, unsigned long lower) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(probe, DefaultRootWindow(probe), &root, &parent, &children, &count)) return false;
        // A window that is not a direct child of the root stays at -1, and the answer is then
        // false.
        int u = -1, l = -1;
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == upper) u = int(i);
            if (children[i] == lower) l = int(i);
        }
        if (children != nullptr) XFree(children);
        return u >= 0 && l >= 0 && u > l; // bottom to top
    }
    void moveto(int x, int y) {
        // The last argument of the XTest calls is a delay; CurrentTime is 0, so the event goes out
        // immediately. The sync waits for the server, not for the toolkit, which still has to read
        // the event.
        XTestFakeMotionEvent(probe, DefaultScreen(probe), x, y, CurrentTime);
        XSync(probe, False);
    }
    void pressat(int x, int y) {
        moveto(x, y);
        XTestFakeButtonEvent(probe, 1, True, CurrentTime);
        XTestFakeButtonEvent(probe, 1, False, CurrentTime);
        XSync(probe, False);
    }

    x11session session;
    Display* probe = nullptr;
    tmt* timers = nullptr;
    std::unique_ptr<tvirtualform> owner;
};

TEST_F(X11PopMenu, OpensAtThePointerAndEndsWithAPressOutside) {
    owner = std::make_unique<tvirtualform>();
    owner->setbounds({100, 100, 500, 400});
    owner->show();
    ASSERT_TRUE(until([&] { return viewable(owner->handle()->nativeid()); }));
    moveto(220, 180);
    // The menu opens where the toolkit believes the pointer is, so the motion event must have
    // arrived before popupatcursor is called.
    ASSERT_TRUE(until([&] { return plat::win::cursorpos().x == 220; }));

    tpopmenu popup(owner.get());
    std::string menu;
    getmenus()->additem(menu, "&One", "", "", "", 1, true);
    getmenus()->additem(menu, "&Two", "", "", "", 2, true);
    popup.setmenu(menu);
    bool overrides = false, mapped = false, grabbed = false, looping = false, above = false;
    plat::rect at;
    // The second step runs only once the loop waits for events.
    plat::app::post([&] {
        plat::app::post([&] {
            mapped =
                until([&] { return popup.handle() != nullptr && viewable(popup.handle()->nativeid(), &overrides); });
            at = popup.bounds();
            above = stackedabove(popup.handle()->nativeid(), owner->handle()->nativeid());
            grabbed = until([&] { return pointergrabbed(); });
            // The condition never holds, so this is simply a pause of 300 ms with events running.
            until([] { return false; }, 300); // a rest without input keeps it open
            looping = popup.ownloop && popup.isvisible();
            // The point is on no window of this program, so the press can reach the pop-up only
            // through its pointer grab. It also ends the loop that popupatcursor blocks in.
            pressat(900, 800); // on the desktop, outside every window of ours
        });
    });
    const int32_t tag = popup.popupatcursor(owner.get());
    EXPECT_TRUE(looping);
    EXPECT_TRUE(mapped);
    EXPECT_TRUE(overrides);
    EXPECT_TRUE(above);
    EXPECT_EQ(at.left, 220);
    EXPECT_EQ(at.top, 180);
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(tag, 0);
    EXPECT_FALSE(popup.isvisible());
    // The server may see the release slightly after the call returns, so it is polled for.
    EXPECT_TRUE(until([&] { return !pointergrabbed(); }));
}

} // namespace
} // namespace tolvex
