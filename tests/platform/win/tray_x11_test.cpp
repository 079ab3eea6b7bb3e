// The tray icon against a real XEmbed tray: trayer on an Xvfb server of the test's own, so that
// no other test sees a tray manager own the selection.
#include "platform/win/tray.h"
#include "platform/win/win.h"
#include "support/childprocess.h"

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

namespace {

// Polls the condition, handling our events between tries, for at most ten seconds.
bool within(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        waitevents(10);
        if (done()) return true;
    }
    return false;
}

// An Xvfb that picks its own display number and tells it through a pipe.
class ownxvfb {
public:
    ownxvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24",
                                         "-nolisten", "tcp", "-noreset", "+extension", "XTEST"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        // Our event loop blocks SIGTERM; the server must not inherit that, or it would not end.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ) != 0) pid = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (pid > 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    ~ownxvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string display;

private:
    pid_t pid = -1;
};

// trayer on the given display, as a user's panel would run it.
std::unique_ptr<childprocess> starttrayer(const std::string& display) {
    const char* before = std::getenv("DISPLAY");
    const std::string saved = before ? before : "";
    setenv("DISPLAY", display.c_str(), 1);
    auto c = std::make_unique<childprocess>(
        std::vector<std::string>{"/usr/bin/trayer", "--edge", "top", "--align", "left", "--widthtype", "request",
                                 "--height", "38", "--SetDockType", "false", "--SetPartialStrut", "false"},
        "/dev/null");
    if (before) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
    return c;
}

picture32 twocolours() {
    // Left half red, right half blue, fully opaque.
    picture32 p;
    p.width = p.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) p.pixels.push_back(x < 8 ? 0xFFFF0000u : 0xFF0000FFu);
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
        return icon.docked() && parentof(icon.nativeid()) != DefaultRootWindow(probe) &&
               parentof(icon.nativeid()) != 0;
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
    for (auto& p : green.pixels) p = 0xFF00FF00;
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
