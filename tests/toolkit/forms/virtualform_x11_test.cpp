// A framework window on a real X server (the Xvfb display of the test script).
#include "imaging/regions/windowshape.h"
#include "platform/win/win.h"
#include "tests/imaging/regions/shapepixels.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tolvex {
namespace {

class X11Form : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("TOLVEX_TEST_DISPLAY");
        if (!d || !*d) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        const std::string display = d;
        // The X11 tests of every folder share one server: one at a time.
        lockfd = open(("/tmp/tolvex-x11-test" + display.substr(display.find(':') + 1) + ".lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lockfd, 0);
        ASSERT_EQ(flock(lockfd, LOCK_EX), 0);
        ASSERT_TRUE(plat::win::usex11(display));
        probe = XOpenDisplay(display.c_str());
        ASSERT_NE(probe, nullptr);
        registervirtualformclass();
        roundedcorners = true;
    }
    void TearDown() override {
        form.reset();
        plat::win::useheadless();
        if (probe) XCloseDisplay(probe);
        if (lockfd >= 0) close(lockfd);
    }
    pixelset boundingshape() {
        int count = 0, ordering = 0;
        XRectangle* rs = XShapeGetRectangles(probe, form->handle()->nativeid(), ShapeBounding, &count, &ordering);
        std::vector<plat::rect> got;
        for (int i = 0; i < count; ++i)
            got.push_back({rs[i].x, rs[i].y, rs[i].x + rs[i].width, rs[i].y + rs[i].height});
        if (rs) XFree(rs);
        return pixelsof(got);
    }
    // The screen inside the shape shows exactly the window's back buffer.
    bool screenshowsbuffer(const pixelset& shape) {
        const plat::rect b = form->bounds();
        XImage* image = XGetImage(probe, DefaultRootWindow(probe), b.left, b.top, static_cast<unsigned>(b.width()),
                                  static_cast<unsigned>(b.height()), AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        bool same = true;
        const plat::bitmap& buffer = form->handle()->buffer();
        for (const auto& [x, y] : shape) {
            const unsigned long p = XGetPixel(image, x, y);
            const plat::color c = plat::rgb(int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255));
            if (c != buffer.pixel(x, y)) same = false;
        }
        XDestroyImage(image);
        return same;
    }

    int lockfd = -1;
    Display* probe = nullptr;
    std::unique_ptr<tvirtualform> form;
};

TEST_F(X11Form, ABorderlessRoundedFormShowsItsBufferAtItsBounds) {
    form = std::make_unique<tvirtualform>();
    form->setbounds({40, 30, 340, 230});
    form->show();
    ASSERT_TRUE(form->handleallocated());
    const pixelset want = pixelsof(makeregion(0, 0, 300, 200, true)->rects());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool shaped = false, shown = false;
    while (std::chrono::steady_clock::now() < end) {
        plat::win::waitevents(10);
        XWindowAttributes a{};
        shaped = boundingshape() == want;
        if (shaped && XGetWindowAttributes(probe, form->handle()->nativeid(), &a) && a.map_state == IsViewable &&
            a.width == 300 && a.height == 200 && screenshowsbuffer(want)) {
            shown = true;
            break;
        }
    }
    EXPECT_TRUE(shaped);
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace tolvex
