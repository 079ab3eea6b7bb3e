// The tray icon against a real XEmbed tray: trayer on an Xvfb server of the test's own, so that
// no other test sees a tray manager own the selection.
#include "platform/app/app.h"
#include "platform/win/tray.h"
#include "platform/win/win.h"
#include "support/traymanager.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

using namespace plat;
using namespace plat::win;
using testsupport::ownxvfb;
using testsupport::starttrayer;

namespace {

// Polls the condition, handling our events between tries; the bound only ends a failed run.
bool within(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        waitevents(10);
        if (done()) return true;
    }
    return false;
}

picture32 twocolours() {
    // Left half red, right half blue, fully opaque.
    picture32 p;
    p.width = p.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            p.pixels.push_back(x < 8 ? 0xFFFF0000u : 0xFF0000FFu);
    return p;
}

class trayx11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("TOLVEX_TEST_DISPLAY")) GTEST_SKIP() << "X11 tests run under scripts/test";
        ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start";
        ASSERT_TRUE(usex11(xvfb.display));
        probe = XOpenDisplay(xvfb.display.c_str());
        ASSERT_NE(probe, nullptr);
        selection = XInternAtom(probe, "_NET_SYSTEM_TRAY_S0", False);
    }
    void TearDown() override {
        useheadless();
        if (probe) XCloseDisplay(probe);
    }
    bool managerruns() { return XGetSelectionOwner(probe, selection) != 0; }
    Window parentof(Window w) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(probe, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        return parent;
    }
    bool embedded(const trayicon& icon) {
        return icon.docked() && parentof(icon.nativeid()) != DefaultRootWindow(probe) && parentof(icon.nativeid()) != 0;
    }
    unsigned long pixelat(Window w, int x, int y) {
        XImage* img = XGetImage(probe, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return 0xFFFFFFFF;
        const unsigned long px = XGetPixel(img, 0, 0) & 0xFFFFFF;
        XDestroyImage(img);
        return px;
    }
    void clickon(Window w, unsigned button) {
        XWindowAttributes at{};
        XGetWindowAttributes(probe, w, &at);
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(probe, w, DefaultRootWindow(probe), at.width / 2, at.height / 2, &rx, &ry, &child);
        XTestFakeMotionEvent(probe, 0, rx, ry, 0);
        XTestFakeButtonEvent(probe, button, True, 0);
        XTestFakeButtonEvent(probe, button, False, 0);
        XSync(probe, False);
    }

    ownxvfb xvfb;
    Display* probe = nullptr;
    Atom selection = 0;
};

TEST_F(trayx11, DocksDrawsClicksAndFollowsTheManager) {
    // No manager yet: the icon waits without an error.
    auto icon = addtrayicon(twocolours(), "Tolvex clock");
    ASSERT_NE(icon, nullptr);
    std::vector<bool> dockings;
    std::vector<mousebutton> clicks;
    icon->setondock([&](bool d) { dockings.push_back(d); });
    icon->setonclick([&](mousebutton b) { clicks.push_back(b); });
    waitevents(50);
    EXPECT_FALSE(icon->docked());

    // The manager announces itself and takes the icon in.
    auto trayer = starttrayer(xvfb.display);
    ASSERT_TRUE(within([&] { return managerruns(); })) << "trayer did not take the tray selection";
    ASSERT_TRUE(within([&] { return embedded(*icon); })) << "the icon did not dock";
    const Window id = icon->nativeid();

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(probe, id, XInternAtom(probe, "_XEMBED_INFO", False), 0, 2, False, AnyPropertyType,
                                 &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(reinterpret_cast<long*>(data)[1], 1) << "mapped flag";
    XFree(data);
    XTextProperty name{};
    ASSERT_TRUE(XGetTextProperty(probe, id, &name, XInternAtom(probe, "_NET_WM_NAME", False)));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name.value), name.nitems), "Tolvex clock");
    XFree(name.value);

    // The frame fills the window's smaller side, centred: red on the left, blue on the right. The
    // tray may size the icon more than once, so each try reads the size afresh.
    const auto shows = [&](unsigned long left, unsigned long right) {
        XWindowAttributes at{};
        if (!XGetWindowAttributes(probe, id, &at) || at.width < 20 || at.height < 20) return false;
        const int cx = at.width / 2, cy = at.height / 2;
        return pixelat(id, cx - 4, cy) == left && pixelat(id, cx + 4, cy) == right;
    };
    EXPECT_TRUE(within([&] { return shows(0xFF0000, 0x0000FF); }));
    XWindowAttributes at{};
    ASSERT_TRUE(XGetWindowAttributes(probe, id, &at));
    EXPECT_GE(at.width, 20) << "the size hints keep the icon from being squeezed";

    // New pixels show without a new dock.
    picture32 green = twocolours();
    for (auto& p : green.pixels)
        p = 0xFF00FF00;
    icon->modify(green, "Alarm");
    EXPECT_TRUE(within([&] { return shows(0x00FF00, 0x00FF00); }));

    clickon(id, 1);
    ASSERT_TRUE(within([&] { return clicks.size() == 1; }));
    clickon(id, 3);
    ASSERT_TRUE(within([&] { return clicks.size() == 2; }));
    EXPECT_EQ(clicks, (std::vector<mousebutton>{mousebutton::left, mousebutton::right}));

    // The manager goes: the icon leaves the tray and docks again in the next one.
    trayer.reset();
    ASSERT_TRUE(within([&] { return !icon->docked(); }));
    trayer = starttrayer(xvfb.display);
    ASSERT_TRUE(within([&] { return embedded(*icon); })) << "the icon did not dock in the second tray";
    EXPECT_EQ(dockings, (std::vector<bool>{true, false, true}));

    // Deleting the icon takes its window out of the tray.
    const Window last = icon->nativeid();
    icon.reset();
    EXPECT_TRUE(within([&] {
        XWindowAttributes gone{};
        return XGetWindowAttributes(probe, last, &gone) == 0;
    }));
}

} // namespace

namespace {

// The task-bar button's state: a property before the window maps, then requests to the root
// that a window manager (here the probe, listening as one would) acts on.
// The tip shows as a pop-up after the pointer rests on the icon, and goes when it leaves.
TEST_F(trayx11, TheTipShowsAfterAHover) {
    auto trayer = starttrayer(xvfb.display);
    ASSERT_TRUE(within([&] { return managerruns(); }));
    auto icon = addtrayicon(twocolours(), "Tolvex \xE2\x80\x93 clock");
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(within([&] { return embedded(*icon); }));
    const Atom name = XInternAtom(probe, "_NET_WM_NAME", False);
    // A viewable override-redirect window on the root that carries the tip as its name.
    const auto tipshown = [&] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        bool found = false;
        if (!XQueryTree(probe, DefaultRootWindow(probe), &root, &parent, &children, &count)) return false;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes at{};
            if (!XGetWindowAttributes(probe, children[i], &at) || !at.override_redirect ||
                at.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(probe, children[i], name, 0, 64, False, AnyPropertyType, &type, &format, &n, &after,
                                   &data) == Success &&
                data) {
                found = std::string(reinterpret_cast<char*>(data), n) == icon->tip();
                XFree(data);
            }
        }
        if (children) XFree(children);
        return found;
    };
    // The pointer rests on the icon: the tray may still map, move or size it after the dock,
    // so each try puts the pointer back on the icon's middle when it is not there.
    const auto rest = [&] {
        XWindowAttributes at{};
        if (!XGetWindowAttributes(probe, icon->nativeid(), &at) || at.map_state != IsViewable) return;
        int rx = 0, ry = 0, px = 0, py = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        Window child = 0, rootw = 0;
        XTranslateCoordinates(probe, icon->nativeid(), DefaultRootWindow(probe), 0, 0, &rx, &ry, &child);
        XQueryPointer(probe, DefaultRootWindow(probe), &rootw, &child, &px, &py, &wx, &wy, &mask);
        if (px >= rx && px < rx + at.width && py >= ry && py < ry + at.height) return;
        XTestFakeMotionEvent(probe, 0, rx + at.width / 2, ry + at.height / 2, 0);
        XSync(probe, False);
    };
    // The loop's timers run the hover delay.
    const auto until = [&](bool shown, const std::function<void()>& each) {
        return within([&] {
            each();
            plat::app::processmessages();
            return tipshown() == shown;
        });
    };
    EXPECT_FALSE(tipshown());
    EXPECT_TRUE(until(true, rest)) << "the tip after a hover";
    XTestFakeMotionEvent(probe, 0, 600, 400, 0);
    XSync(probe, False);
    EXPECT_TRUE(until(false, [] {})) << "leaving the icon takes the tip away";
}

// A manager that names a visual with alpha gets an icon window of that visual, whose pixels
// carry the picture's alpha (premultiplied); this test plays the manager itself.
TEST_F(trayx11, AManagersAlphaVisualCarriesTheTransparency) {
    XVisualInfo argb{};
    if (!XMatchVisualInfo(probe, DefaultScreen(probe), 32, TrueColor, &argb)) GTEST_SKIP() << "no 32-bit visual";
    picture32 half;
    half.width = half.height = 8;
    half.pixels.assign(64, 0x80FF0000u); // red at half opacity
    auto icon = addtrayicon(half, "Tolvex");
    ASSERT_NE(icon, nullptr);

    const Window root = DefaultRootWindow(probe);
    const Window manager = XCreateSimpleWindow(probe, root, 0, 0, 100, 40, 0, 0, 0);
    const Atom visualatom = XInternAtom(probe, "_NET_SYSTEM_TRAY_VISUAL", False);
    unsigned long id = argb.visualid;
    XChangeProperty(probe, manager, visualatom, XA_VISUALID, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&id), 1);
    XMapWindow(probe, manager);
    XSetSelectionOwner(probe, selection, manager, CurrentTime);
    XEvent announce{};
    announce.xclient.type = ClientMessage;
    announce.xclient.window = root;
    announce.xclient.message_type = XInternAtom(probe, "MANAGER", False);
    announce.xclient.format = 32;
    announce.xclient.data.l[0] = CurrentTime;
    announce.xclient.data.l[1] = static_cast<long>(selection);
    announce.xclient.data.l[2] = static_cast<long>(manager);
    XSendEvent(probe, root, False, StructureNotifyMask, &announce);
    XSync(probe, False);

    // The dock request names the window to take in.
    const Atom opcode = XInternAtom(probe, "_NET_SYSTEM_TRAY_OPCODE", False);
    Window asked = 0;
    ASSERT_TRUE(within([&] {
        while (XPending(probe) > 0) {
            XEvent e{};
            XNextEvent(probe, &e);
            if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0)
                asked = static_cast<Window>(e.xclient.data.l[2]);
        }
        return asked != 0;
    }));
    EXPECT_EQ(asked, icon->nativeid());
    XWindowAttributes at{};
    ASSERT_TRUE(XGetWindowAttributes(probe, asked, &at));
    EXPECT_EQ(at.depth, 32);
    EXPECT_EQ(XVisualIDFromVisual(at.visual), argb.visualid);

    XReparentWindow(probe, asked, manager, 0, 0);
    XResizeWindow(probe, asked, 32, 32);
    XMapWindow(probe, asked);
    XSync(probe, False);
    ASSERT_TRUE(within([&] { return icon->docked(); }));
    unsigned long centre = 0;
    EXPECT_TRUE(within([&] {
        XImage* img = XGetImage(probe, asked, 16, 16, 1, 1, AllPlanes, ZPixmap);
        if (!img) return false;
        centre = XGetPixel(img, 0, 0) & 0xFFFFFFFF;
        XDestroyImage(img);
        return centre == 0x80800000u;
    })) << std::hex << centre;
    icon.reset();
    XDestroyWindow(probe, manager);
    XSync(probe, False);
}

TEST_F(trayx11, LeavingTheTaskBarIsAStateRequest) {
    createparams p;
    p.bounds = {10, 10, 60, 60};
    auto w = createwindow(p);
    ASSERT_NE(w, nullptr);
    const Atom state = XInternAtom(probe, "_NET_WM_STATE", False);
    const Atom skip = XInternAtom(probe, "_NET_WM_STATE_SKIP_TASKBAR", False);
    const Atom above = XInternAtom(probe, "_NET_WM_STATE_ABOVE", False);
    const auto states = [&] {
        XSync(probe, False);
        std::vector<Atom> got;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(probe, w->nativeid(), state, 0, 16, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            for (unsigned long i = 0; i < count; ++i)
                got.push_back(reinterpret_cast<Atom*>(data)[i]);
            XFree(data);
        }
        return got;
    };
    // The window's requests travel on a connection of its own: the server may take the probe's
    // question first, so the property is waited for rather than read once.
    const auto statesbecome = [&](const std::vector<Atom>& want) { return within([&] { return states() == want; }); };
    w->setstayontop(true);
    w->setskiptaskbar(true);
    EXPECT_TRUE(w->skiptaskbar());
    EXPECT_TRUE(statesbecome({above, skip}));
    w->setskiptaskbar(false);
    EXPECT_TRUE(statesbecome({above}));
    w->setstayontop(false);
    EXPECT_TRUE(statesbecome({}));

    XSelectInput(probe, DefaultRootWindow(probe), SubstructureNotifyMask);
    XSync(probe, False);
    w->show();
    ASSERT_TRUE(within([&] {
        XWindowAttributes at{};
        return XGetWindowAttributes(probe, w->nativeid(), &at) && at.map_state == IsViewable;
    }));
    waitevents(10);
    w->setskiptaskbar(true);
    XEvent ev{};
    const auto request = [&](XEvent& e) {
        while (XPending(probe) > 0) {
            XNextEvent(probe, &e);
            if (e.type == ClientMessage && e.xclient.message_type == state && e.xclient.window == w->nativeid())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(within([&] { return request(ev); }));
    EXPECT_EQ(ev.xclient.data.l[0], 1) << "add";
    EXPECT_EQ(static_cast<Atom>(ev.xclient.data.l[1]), skip);
}

} // namespace
