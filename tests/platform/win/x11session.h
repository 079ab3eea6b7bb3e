// One X11 test at a time on the test script's shared Xvfb: the display named by
// TOLVEX_TEST_DISPLAY, a lock file for it (pointer, focus, clipboard and root properties are
// shared), the back end switched to X11, and a second connection, the probe, that reads the
// server's answers. Include it after GoogleTest: the X headers define macros that clash with it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/file.h>
#include <unistd.h>

#include "platform/gfx/region.h"
#include "platform/win/win.h"

// The rectangles of a window's shape (ShapeBounding or ShapeInput) as the server holds it, from
// the window's top-left, asked through the given connection.
inline std::vector<plat::rect> shaperects(Display* display, unsigned long window, int kind) {
    int count = 0, ordering = 0;
    XRectangle* rs = XShapeGetRectangles(display, window, kind, &count, &ordering);
    std::vector<plat::rect> got;
    for (int i = 0; i < count; ++i)
        got.push_back(plat::rect{rs[i].x, rs[i].y, rs[i].x + rs[i].width, rs[i].y + rs[i].height});
    if (rs) XFree(rs);
    return got;
}

class x11session {
public:
    std::string display;
    Display* probe = nullptr;

    ~x11session() { stop(); }

    // The test display, or empty when the test should skip.
    static std::string testdisplay() {
        const char* d = std::getenv("TOLVEX_TEST_DISPLAY");
        return d != nullptr ? d : "";
    }
    // Takes the lock, switches to X11 and opens the probe; false with a reason on failure.
    bool start(std::string& why) {
        display = testdisplay();
        lockfd = open(("/tmp/tolvex-x11-test" + display.substr(display.find(':') + 1) + ".lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockfd < 0 || flock(lockfd, LOCK_EX) != 0) return (why = "no lock file"), false;
        if (!plat::win::usex11(display)) return (why = "the X11 back end did not open " + display), false;
        probe = XOpenDisplay(display.c_str());
        if (probe == nullptr) return (why = "the probe did not open " + display), false;
        return true;
    }
    // Back to the headless back end; the lock goes last.
    void stop() {
        plat::win::useheadless();
        if (probe != nullptr) XCloseDisplay(probe);
        probe = nullptr;
        if (lockfd >= 0) close(lockfd);
        lockfd = -1;
    }

private:
    int lockfd = -1;
};
