// A program's windows as another X client sees them: its viewable top-level windows by their
// process property, and a click of the left button at a point of a window, as a user makes it.
// Include it after GoogleTest: the X headers define macros that clash with it.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <sys/types.h>

#include <utility>
#include <vector>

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

inline void click(Display* x, Window w, int px, int py) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), px, py, &rx, &ry, &child);
    XTestFakeMotionEvent(x, DefaultScreen(x), rx, ry, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XSync(x, False);
}
