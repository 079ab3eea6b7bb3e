// A framework window on a real X server (the Xvfb display of the test script).
#include "imaging/regions/windowshape.h"
#include "platform/app/app.h"
#include "platform/win/win.h"
#include "support/processstate.h"
#include "tests/imaging/regions/shapepixels.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "tests/platform/win/x11session.h"

#include <X11/Xutil.h>

#include <chrono>
#include <set>

namespace tolvex {
namespace {

class X11Form : public frameworktest {
protected:
    void SetUp() override {
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
        probe = session.probe;
        registervirtualformclass();
        roundedcorners = true;
    }
    void TearDown() override {
        form.reset();
        session.stop();
    }
    pixelset boundingshape() { return pixelsof(shaperects(probe, form->handle()->nativeid(), ShapeBounding)); }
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

    x11session session;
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

TEST_F(X11Form, TheHeadBarsButtonsAreDrawnAndShownOnTheServer) {
    createfontmaps();
    form = std::make_unique<tvirtualform>();
    form->setbounds({40, 30, 440, 330});
    form->show();
    ASSERT_TRUE(form->handleallocated());
    tvirtualhead* head = form->header != nullptr ? form->header->head : nullptr;
    ASSERT_NE(head, nullptr);
    const pixelset whole = pixelsof(makeregion(0, 0, 400, 300, true)->rects());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < end) {
        plat::win::waitevents(10);
        XWindowAttributes a{};
        shown = XGetWindowAttributes(probe, form->handle()->nativeid(), &a) && a.map_state == IsViewable &&
                screenshowsbuffer(whole);
    }
    EXPECT_TRUE(shown);
    // Each button shows its picture: more than the one colour of its face.
    const plat::bitmap& buffer = form->handle()->buffer();
    for (tvirtualcontrol* button : {head->closebutton, head->fullscreenbutton, head->floatingbutton}) {
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->hinttext);
        EXPECT_TRUE(button->visible);
        const plat::rect r = button->visiblerect;
        ASSERT_GT(r.width(), 4);
        ASSERT_GT(r.height(), 4);
        std::set<plat::color> colours;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                colours.insert(buffer.pixel(x, y));
        EXPECT_GE(colours.size(), 2u);
    }
    form.reset();
    freefontmaps();
}

// A control asked to repaint is painted by the form's hook of the same loop round, before that
// round's flush sends the window's damage to the server: no later round is needed to show it.
TEST_F(X11Form, ARepaintShowsOnTheServerAfterOneLoopRound) {
    form = std::make_unique<tvirtualform>();
    form->setbounds({40, 30, 340, 230});
    tvirtualcontrol* c = testing::fixedcontrol(form.get(), form->rootpage, 20, 60, 100, 40);
    c->highlightbackground = 0;
    c->ownbackground = plat::rgb(200, 30, 30);
    form->show();
    form->arrange();
    ASSERT_TRUE(form->handleallocated());
    const plat::rect r = c->clientrectonform();
    const plat::point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    auto onscreen = [&] {
        const plat::rect b = form->bounds();
        XImage* image =
            XGetImage(probe, DefaultRootWindow(probe), b.left + middle.x, b.top + middle.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return plat::color{};
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return plat::rgb(int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255));
    };
    auto shows = [&](plat::color wanted, bool runloop) {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < end;) {
            if (runloop) plat::win::waitevents(10);
            if (onscreen() == wanted) return true;
        }
        return false;
    };
    ASSERT_TRUE(shows(plat::rgb(200, 30, 30), true));

    c->ownbackground = plat::rgb(30, 30, 200);
    c->invalidate();
    EXPECT_TRUE(form->hasdirty());
    plat::app::processmessages();
    EXPECT_FALSE(form->hasdirty());
    EXPECT_TRUE(shows(plat::rgb(30, 30, 200), false));
}

TEST_F(X11Form, AnOwnLoopRunsOnceTheServerGrantsTheActivation) {
    form = std::make_unique<tvirtualform>();
    form->setbounds({60, 60, 300, 200});
    bool ended = false;
    const int stop = plat::app::settimer(300, false, [&] {
        ended = true;
        form->endmodal(1);
    });
    EXPECT_TRUE(form->modalloop()); // not ended at once for want of the activation
    EXPECT_TRUE(ended);
    plat::app::killtimer(stop);
}

} // namespace
} // namespace tolvex
