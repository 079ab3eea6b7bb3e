// Window shapes read back from a real X server (the Xvfb display of the test script).
#include "imaging/regions/windowshape.h"

#include "imaging/services/tccs.h"
#include "platform/win/win.h"
#include "tests/imaging/regions/shapepixels.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "support/processstate.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "tests/platform/win/x11session.h"

#include <chrono>
#include <functional>

namespace tolvex {
namespace {

class X11Shape : public frameworktest {
protected:
    void SetUp() override {
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
        probe = session.probe;
        registervirtualformclass();
        form = std::make_unique<tvirtualform>();
        form->setminwidth(0);
        form->setminheight(0);
        form->setbounds({60, 50, 60 + 120, 50 + 90});
        ASSERT_TRUE(form->createhandle());
        form->handle()->show();
    }
    void TearDown() override {
        form.reset();
        session.stop();
    }

    // The pixels of the window's shape as the server holds it, from the window's top-left.
    pixelset readback(int kind) { return pixelsof(shaperects(probe, form->handle()->nativeid(), kind)); }
    // Our requests and the probe's travel on two connections: read until ours are through.
    bool shapeis(const pixelset& want) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (readback(ShapeBounding) != want || readback(ShapeInput) != want) {
            if (std::chrono::steady_clock::now() > end) return false;
            plat::win::waitevents(10);
        }
        return true;
    }

    x11session session;
    Display* probe = nullptr;
    std::unique_ptr<tvirtualform> form;
};

TEST_F(X11Shape, BoundingAndInputShapesHoldExactlyTheDialPixels) {
    for (const bool inverted : {false, true}) {
        plat::bitmap dial = discpicture(120, 90, inverted);
        setwindowshape(form.get(), &dial, true);
        EXPECT_TRUE(shapeis(keptpixels(dial))) << inverted;
    }
}

TEST_F(X11Shape, RoundShapeIsTheRoundedRectangleOfTheFormsSize) {
    getimaging()->checkroundregions();
    setroundshape(form.get(), true, true);
    EXPECT_TRUE(shapeis(pixelsof(plat::region::fromroundrect({0, 0, 120, 90}, 10, 13).rects())));
    setroundshape(form.get(), false, true);
    EXPECT_TRUE(shapeis(pixelsof({{0, 0, 120, 90}})));
}

} // namespace
} // namespace tolvex
