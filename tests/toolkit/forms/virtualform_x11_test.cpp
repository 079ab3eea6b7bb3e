// A framework window on a real X server (the Xvfb display of the test script).
#include "imaging/regions/windowshape.h"
#include "platform/app/app.h"
#include "platform/win/win.h"
#include "support/processstate.h"
#include "tests/imaging/regions/shapepixels.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "tests/platform/win/x11session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

namespace tolvex {
namespace {

// Runs forms against a real X server and compares the toolkit's view with the server's. The probe
// connection comes from the session and reads back windows, properties and screen pixels, so a
// check does not rest on the form's own records alone. Tests put their form in the member so that
// TearDown can destroy it at the right moment.
class X11Form : public frameworktest {
protected:
    void SetUp() override {
        // Without a test display the tests are skipped, not failed. GoogleTest still calls
        // TearDown after a skip, when form is null and reset does nothing.
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
        probe = session.probe;
        // createhandle fails while the form class is unregistered, so this comes before any test
        // shows a form.
        registervirtualformclass();
        // The tests compare with makeregion called with rounding on, so the program-wide setting
        // has to agree.
        roundedcorners = true;
    }
    void TearDown() override {
        // The form goes first, since destroying its window needs the session that is stopped next.
        form.reset();
        session.stop();
    }
    // The shape is compared as a set of pixels, so it does not matter how the server divides it
    // into rectangles.
    pixelset boundingshape() { return pixelsof(shaperects(probe, form->handle()->nativeid(), ShapeBounding)); }
    // The screen inside the shape shows exactly the window's back buffer.
    bool screenshowsbuffer(const pixelset& shape) {
        const plat::rect b = form->bounds();
        // The picture is taken from the root window at the form's bounds, so it holds what is
        // really visible there. Image pixel 0, 0 is the window's upper left corner, which lets
        // shape, image and buffer share the same coordinates.
        XImage* image = XGetImage(probe, DefaultRootWindow(probe), b.left, b.top, static_cast<unsigned>(b.width()),
                                  static_cast<unsigned>(b.height()), AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        bool same = true;
        const plat::bitmap& buffer = form->handle()->buffer();
        // Pixels outside the shape belong to whatever lies behind the window and are not compared.
        for (const auto& [x, y] : shape) {
            // The shifts expect a screen whose pixel values hold red, green and blue in 8 bits
            // each, red highest.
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
    // The bounds 40, 30 to 340, 230 make a window of 300 x 200; the shape is relative to the
    // window, so it starts at 0, 0.
    const pixelset want = pixelsof(makeregion(0, 0, 300, 200, true)->rects());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool shaped = false, shown = false;
    // Mapping, shaping and painting reach the server at their own pace, so the state is polled for
    // up to five seconds. Each round first lets the toolkit handle its events, without which the
    // form would not paint.
    while (std::chrono::steady_clock::now() < end) {
        plat::win::waitevents(10);
        XWindowAttributes a{};
        // Kept apart from shown, so that a failure tells a wrong shape from wrong contents.
        shaped = boundingshape() == want;
        // The screen is read last, once the window is viewable and has its final size.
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
    // The font maps have to exist before the form paints its head bar, as they supply the fonts of
    // the interface.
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
    // The drawn buttons are examined only after the whole window, 400 x 300 with rounded corners,
    // has matched its buffer on the screen. The buffer can then stand for what the server shows.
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
        // The hint text names the button in a failure message, as the three share the same checks.
        SCOPED_TRACE(button->hinttext);
        EXPECT_TRUE(button->visible);
        // The visible rectangle is used directly as buffer coordinates, with no offset for the
        // header or the root page.
        const plat::rect r = button->visiblerect;
        ASSERT_GT(r.width(), 4);
        ASSERT_GT(r.height(), 4);
        std::set<plat::color> colours;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                colours.insert(buffer.pixel(x, y));
        EXPECT_GE(colours.size(), 2u);
    }
    // The form is destroyed here and not left to TearDown, so that no control outlives the font
    // maps.
    form.reset();
    freefontmaps();
}

// A control asked to repaint is painted by the form's hook of the same loop round, before that
// round's flush sends the window's damage to the server: no later round is needed to show it.
TEST_F(X11Form, ARepaintShowsOnTheServerAfterOneLoopRound) {
    form = std::make_unique<tvirtualform>();
    form->setbounds({40, 30, 340, 230});
    tvirtualcontrol* c = testing::fixedcontrol(form.get(), form->rootpage, 20, 60, 100, 40);
    // The highlight is turned off because the test expects to read exactly the control's own
    // background colour.
    c->highlightbackground = 0;
    c->ownbackground = plat::rgb(200, 30, 30);
    form->show();
    form->arrange();
    ASSERT_TRUE(form->handleallocated());
    const plat::rect r = c->clientrectonform();
    // One pixel in the middle of the client area is enough, and it keeps clear of the control's
    // border.
    const plat::point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Reads that single pixel from the root window, adding the form's position on the screen.
    auto onscreen = [&] {
        const plat::rect b = form->bounds();
        XImage* image =
            XGetImage(probe, DefaultRootWindow(probe), b.left + middle.x, b.top + middle.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return plat::color{};
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return plat::rgb(int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255));
    };
    // Polls the screen for a colour for up to five seconds. With runloop the toolkit handles
    // events between reads; without it the test only watches the server, so the form gets no
    // further chance to paint or flush.
    auto shows = [&](plat::color wanted, bool runloop) {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < end;) {
            if (runloop) plat::win::waitevents(10);
            if (onscreen() == wanted) return true;
        }
        return false;
    };
    // The first colour must be on the screen before the change, or the second wait could not be
    // told from the window's first appearance.
    ASSERT_TRUE(shows(plat::rgb(200, 30, 30), true));

    c->ownbackground = plat::rgb(30, 30, 200);
    // Invalidating only marks the control: the form is dirty until the loop round below paints it.
    c->invalidate();
    EXPECT_TRUE(form->hasdirty());
    plat::app::processmessages();
    EXPECT_FALSE(form->hasdirty());
    // The loop stays still here. The wait only gives the server time to carry out requests that
    // the single round already sent.
    EXPECT_TRUE(shows(plat::rgb(30, 30, 200), false));
}

TEST_F(X11Form, AnOwnLoopRunsOnceTheServerGrantsTheActivation) {
    form = std::make_unique<tvirtualform>();
    form->setbounds({60, 60, 300, 200});
    bool ended = false;
    // The timer is set before the loop because modalloop does not return until the run ends, and
    // here only this callback ends it.
    const int stop = plat::app::settimer(300, false, [&] {
        ended = true;
        form->endmodal(1);
    });
    // The window has no activation yet when the loop starts. If the loop took that for the end of
    // the run, it would return before the 300 ms are over and ended would still be false.
    EXPECT_TRUE(form->modalloop()); // not ended at once for want of the activation
    EXPECT_TRUE(ended);
    plat::app::killtimer(stop);
}

// A property of a window as the probe reads it: its bytes (format-32 items as longs).
std::string property(Display* x, Window w, const char* name, Atom& type) {
    Atom t = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* value = nullptr;
    std::string out;
    type = 0;
    // The length limit counts 32-bit units, far more than these properties hold, so one read
    // fetches the whole value. A property that is not set leaves value null, and the caller gets
    // an empty string and type 0.
    if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 1 << 20, False, AnyPropertyType, &t, &format, &n,
                           &after, &value) == Success &&
        value != nullptr) {
        type = t;
        // Xlib hands over format 32 items as longs whatever the size of a long, so six items take
        // 48 bytes where a long has 8 bytes, not 24. Other formats take format / 8 bytes per item.
        out.assign(reinterpret_cast<char*>(value), n * (format == 32 ? sizeof(long) : size_t(format / 8)));
    }
    // Xlib allocates the value, so it has to be released with XFree.
    if (value != nullptr) XFree(value);
    return out;
}

TEST_F(X11Form, WindowsCarryNamesClassIconAndOwnerOnTheServer) {
    const testing::programidentity identity;
    form = std::make_unique<tvirtualform>();
    form->setcaption("R\xC3\xA9veil");
    form->setbounds({40, 40, 340, 240});
    form->show();
    ASSERT_TRUE(form->handleallocated());
    tvirtualdlg dialog;
    dialog.setbounds({60, 60, 360, 200});
    form->active = 1; // the activation the window manager would give
    ASSERT_TRUE(dialog.createhandle());
    // The owner was fixed when the dialog's handle was created, so the flag is needed no longer.
    form->active = 0;
    XSync(probe, False);
    const Window w = form->handle()->nativeid(), d = dialog.handle()->nativeid();

    Atom type = 0;
    // WM_NAME is of type STRING, which is Latin-1: the two UTF-8 bytes C3 A9 become the single
    // byte E9. The next property keeps the UTF-8 form.
    EXPECT_EQ(property(probe, w, "WM_NAME", type), "R\xE9veil");
    EXPECT_EQ(type, XA_STRING);
    EXPECT_EQ(property(probe, w, "_NET_WM_NAME", type), "R\xC3\xA9veil");
    EXPECT_EQ(type, XInternAtom(probe, "UTF8_STRING", False));
    EXPECT_EQ(property(probe, d, "_NET_WM_NAME", type), "Tolvex"); // no caption: the program's title
    // The form and the dialog must carry the same class and icon, since both come from the program
    // and not from the window.
    for (Window each : {w, d}) {
        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(probe, each, &hint));
        EXPECT_STREQ(hint.res_name, "tolvex");
        EXPECT_STREQ(hint.res_class, "Tolvex");
        // XGetClassHint allocates both strings and leaves it to the caller to free them.
        XFree(hint.res_name);
        XFree(hint.res_class);
        const std::string icon = property(probe, each, "_NET_WM_ICON", type);
        // Width, height and 2 x 2 pixels make 2 + 4 = 6 items.
        ASSERT_EQ(icon.size(), 6 * sizeof(long));
        std::vector<long> longs(6);
        std::memcpy(longs.data(), icon.data(), icon.size());
        // The server keeps 32 bits of each; Xlib hands them back sign-extended.
        std::vector<uint32_t> values(longs.begin(), longs.end());
        // The icon starts with its width and height; the pixels follow row by row, each with alpha
        // in the highest byte.
        EXPECT_EQ(values, (std::vector<uint32_t>{2, 2, 0xFF102030, 0x80405060, 0, 0xFFFFFFFF}));
    }
    Window owner = 0;
    // The form has no owner, so the hint is absent and the call returns zero; the dialog's hint
    // must name the form's window.
    EXPECT_FALSE(XGetTransientForHint(probe, w, &owner));
    ASSERT_TRUE(XGetTransientForHint(probe, d, &owner));
    EXPECT_EQ(owner, w);
}

// The screen shrinks under RandR (xrandr --fb, as a monitor leaving would): the server tells the
// root's new size and the form comes back inside it. The test display gets its size back.
TEST_F(X11Form, AScreenShrunkByRandRBringsTheFormInside) {
    if (std::system("xrandr --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xrandr";
    const int width = DisplayWidth(probe, DefaultScreen(probe)), height = DisplayHeight(probe, DefaultScreen(probe));
    auto resize = [&](int w, int h) {
        // The command runs in a process of its own, so it is told which display to change;
        // otherwise it would use the one in the environment.
        const std::string command = "DISPLAY=" + session.display + " xrandr --fb " + std::to_string(w) + "x" +
                                    std::to_string(h) + " > /dev/null 2>&1";
        // xrandr answers an error for the output's mode, but the screen takes the size.
        (void)std::system(command.c_str());
    };
    // The destructor gives the display its size back on every way out of the test, including an
    // ASSERT that returns early. It is set up before the first resize.
    struct restore {
        std::function<void()> back;
        ~restore() { back(); }
    } guard{[&] { resize(width, height); }};
    form = std::make_unique<tvirtualform>();
    // The form is 280 x 200 and starts wholly on the screen, placed from the lower right corner so
    // that the shrinking cuts it off.
    form->setbounds({width - 300, height - 250, width - 20, height - 50});
    form->show();
    ASSERT_TRUE(form->handleallocated());
    XSync(probe, False);
    resize(800, 600);
    // The size is kept and the form is pushed to the new corner: 800 - 280 = 520 and 600 - 200 =
    // 400.
    const plat::rect want{520, 400, 800, 600};
    bool inside = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !inside && std::chrono::steady_clock::now() < end;) {
        plat::win::waitevents(10);
        // Both have to hold: the toolkit has learnt the new screen width and the form has moved
        // because of it.
        inside = plat::win::screenwidth() == 800 && form->bounds() == want;
    }
    EXPECT_TRUE(inside) << form->bounds().left << "," << form->bounds().top;
    XWindowAttributes a{};
    // The bounds above are the form's own record. This second wait asks the server, which may
    // carry out the move a little later.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5); std::chrono::steady_clock::now() < end;) {
        XGetWindowAttributes(probe, form->handle()->nativeid(), &a);
        if (a.x == want.left && a.y == want.top) break;
        plat::win::waitevents(10);
    }
    EXPECT_EQ(a.x, want.left);
    EXPECT_EQ(a.y, want.top);
}

// A panel that takes the top of the screen (the window manager's _NET_WORKAREA) brings the form
// inside what is left; a switch to a desktop with the same work area leaves it where it was.
TEST_F(X11Form, AWorkAreaOfAnotherSizeMovesTheFormADesktopSwitchDoesNot) {
    const Window root = DefaultRootWindow(probe);
    const Atom workarea = XInternAtom(probe, "_NET_WORKAREA", False),
               desktop = XInternAtom(probe, "_NET_CURRENT_DESKTOP", False);
    // Both properties sit on the root window and would outlive the test, so they are deleted at
    // the end. XSync sees to it that the server has handled the deletions before the next test
    // starts.
    struct restore {
        Display* x;
        Window root;
        Atom a, b;
        ~restore() {
            XDeleteProperty(x, root, a);
            XDeleteProperty(x, root, b);
            XSync(x, False);
        }
    } guard{probe, root, workarea, desktop};
    const long width = DisplayWidth(probe, DefaultScreen(probe)), height = DisplayHeight(probe, DefaultScreen(probe));
    auto setarea = [&](long top) {
        // Each desktop has four values: left, top, width and height. Two desktops get the same
        // area, so switching between them changes nothing. A top of 350 leaves a height of the
        // screen's height less 350.
        long areas[8] = {0, top, width, height - top, 0, top, width, height - top};
        XChangeProperty(probe, root, workarea, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(areas),
                        8);
        XSync(probe, False);
    };
    auto setdesktop = [&](long n) {
        XChangeProperty(probe, root, desktop, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&n), 1);
        XSync(probe, False);
    };
    // Events for a while, or until the form has the bounds.
    auto settles = [&](const plat::rect& want) {
        // A match counts only in a round where waitevents returns false, so bounds that are right
        // at first but about to change are not accepted early. This matters most where the form is
        // expected to stay.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3); std::chrono::steady_clock::now() < end;)
            if (!plat::win::waitevents(50) && form->bounds() == want) return true;
        return form->bounds() == want;
    };
    // The whole screen is the work area and desktop 0 is current before the form exists, so the
    // later changes start from a known state.
    setarea(0);
    setdesktop(0);
    form = std::make_unique<tvirtualform>();
    form->keepinside = 1;
    form->show();
    form->setbounds({-100, 300, 200, 500}); // pushed partly off by the user
    // The bounds are read back and not assumed, as setbounds may adjust what it is asked for.
    const plat::rect pushed = form->bounds();
    ASSERT_TRUE(settles(pushed));
    setdesktop(1);
    EXPECT_TRUE(settles(pushed)) << form->bounds().left;
    setarea(350);
    // The left edge comes back to 0 and the top goes down from 300 to 350, while the width and
    // height stay as they were.
    const plat::rect inside{0, 350, pushed.width(), 350 + pushed.height()};
    EXPECT_TRUE(settles(inside)) << form->bounds().left << "," << form->bounds().top;
}

} // namespace
} // namespace tolvex
