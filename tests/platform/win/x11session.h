// One X11 test at a time on each of the test script's Xvfb servers: a display of those that
// TOLVEX_TEST_DISPLAYS lists (or the one TOLVEX_TEST_DISPLAY names) held through a lock file
// (pointer, focus, clipboard and root properties are the server's), the back end switched to
// X11, and a second connection, the probe, that reads the server's answers. Include it after
// GoogleTest: the X headers define macros that clash with it.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// The viewable top-level windows of a process, by their process property.
inline std::vector<std::pair<Window, XWindowAttributes>> windowsof(Display* x, pid_t pid) {
    std::vector<std::pair<Window, XWindowAttributes>> found;
    const Atom pidatom = XInternAtom(x, "_NET_WM_PID", False);
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &r, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* value = nullptr;
        XWindowAttributes a{};
        if (XGetWindowProperty(x, children[i], pidatom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &value) ==
                Success &&
            value != nullptr && n == 1 && pid_t(*reinterpret_cast<unsigned long*>(value)) == pid &&
            XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable)
            found.emplace_back(children[i], a);
        if (value != nullptr) XFree(value);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// A click of the left button at a point of a window, as the user makes it.
inline void click(Display* x, Window w, int px, int py) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), px, py, &rx, &ry, &child);
    XTestFakeMotionEvent(x, DefaultScreen(x), rx, ry, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XSync(x, False);
}

class x11session {
public:
    std::string display;
    Display* probe = nullptr;

    ~x11session() { stop(); }

    // The test displays, or none when the test should skip.
    static std::vector<std::string> testdisplays() {
        std::vector<std::string> found;
        const char* many = std::getenv("TOLVEX_TEST_DISPLAYS");
        const char* one = std::getenv("TOLVEX_TEST_DISPLAY");
        const std::string list = many != nullptr && *many != 0 ? many : (one != nullptr ? one : "");
        for (size_t at = 0; at < list.size();) {
            const size_t end = std::min(list.find(' ', at), list.size());
            if (end > at) found.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return found;
    }
    static std::string testdisplay() {
        const std::vector<std::string> all = testdisplays();
        return all.empty() ? "" : all.front();
    }
    // Takes the lock of a free display (waiting for one only when all are taken), switches to
    // X11 and opens the probe; false with a reason on failure.
    bool start(std::string& why) {
        const std::vector<std::string> all = testdisplays();
        if (all.empty()) return (why = "no test display"), false;
        // Parallel tests start their search at different displays, so that they rarely meet.
        const size_t first = size_t(getpid()) % all.size();
        for (size_t i = 0; i <= all.size() && lockfd < 0; ++i) {
            const std::string& d = all[(first + i) % all.size()];
            const int fd = open(("/tmp/tolvex-x11-test" + d.substr(d.find(':') + 1) + ".lock").c_str(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            // Past the last display, the first is waited for.
            if (flock(fd, i < all.size() ? LOCK_EX | LOCK_NB : LOCK_EX) == 0) {
                lockfd = fd;
                display = d;
            } else {
                close(fd);
            }
        }
        if (lockfd < 0) return (why = "no lock file"), false;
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
