// The dial window on a real X server (the Xvfb display of the test script): its shape, what the
// screen shows over it, the hands-only shape, the copied picture and the set-time dialog, each
// read back by a second connection or another client.
#include "clock/dial/dialfixture.h"

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "imaging/regions/windowshape.h"
#include "platform/app/app.h"
#include "platform/win/win.h"
#include "shell/services/clocksetter.h"
#include "support/childprocess.h"
#include "tests/imaging/regions/shapepixels.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/text/virtualdroplist.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "tests/platform/win/x11session.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace tolvex {
namespace {

constexpr plat::color facecolour = 0xB4B4B4; // grey, 180 on every channel
constexpr plat::color rootcolour = 0x800080; // purple: neither the face nor a hand has it
constexpr int side = 60;

class X11Dial : public dialfixture {
protected:
    void SetUp() override {
        dialfixture::SetUp();
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
        probe = session.probe;
        root = DefaultRootWindow(probe);
        XSetWindowBackground(probe, root, rgbpixel(rootcolour));
        XClearWindow(probe, root);
        XSync(probe, False);
    }
    void TearDown() override {
        delete dial;
        dial = nullptr;
        if (probe != nullptr) {
            // None gives the root window its default background again.
            XSetWindowBackgroundPixmap(probe, root, 0L);
            XClearWindow(probe, root);
            XSync(probe, False);
        }
        session.stop();
        dialfixture::TearDown();
    }

    static unsigned long rgbpixel(plat::color c) { return (c & 0xFF) << 16 | (c >> 8 & 0xFF) << 8 | (c >> 16 & 0xFF); }
    bool until(const std::function<bool()>& cond, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            plat::win::waitevents(10);
        }
        return true;
    }
    // The shown dial at 10:08:30.500 over the grey disc face, one tick run.
    void opendial() {
        settime(10, 8, 30, 500);
        open(facedata(side, white, facecolour));
        dial->setbounds({200, 150, 200 + side, 150 + side});
        dial->tick(nullptr);
        ASSERT_EQ(dial->hourangle, 146);
        ASSERT_EQ(dial->minuteangle, 399);
        ASSERT_EQ(dial->secondangle, 270);
    }
    pixelset servershape(int kind) {
        int count = 0, ordering = 0;
        XRectangle* rs = XShapeGetRectangles(probe, dial->handle()->nativeid(), kind, &count, &ordering);
        pixelset set;
        for (int i = 0; i < count; ++i)
            for (int y = rs[i].y; y < rs[i].y + rs[i].height; ++y)
                for (int x = rs[i].x; x < rs[i].x + rs[i].width; ++x)
                    set.insert({x, y});
        if (rs) XFree(rs);
        return set;
    }
    bool shapeis(const pixelset& want) {
        return until([&] { return servershape(ShapeBounding) == want && servershape(ShapeInput) == want; });
    }
    // The screen over the dial's bounds.
    std::vector<plat::color> screen() {
        const plat::rect b = dial->bounds();
        std::vector<plat::color> out;
        XImage* image =
            XGetImage(probe, root, b.left, b.top, unsigned(b.width()), unsigned(b.height()), AllPlanes, ZPixmap);
        if (image == nullptr) return out;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                out.push_back(plat::rgb(int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)));
            }
        XDestroyImage(image);
        return out;
    }
    // A point of the hand's ray as the angles define it, d pixels from the centre.
    static std::pair<int, int> raypoint(int angle, int d) {
        const double t = angle * M_PI / 180.0;
        return {side / 2 + int(std::trunc(d * std::cos(t))), side / 2 - int(std::trunc(d * std::sin(t)))};
    }
    // The colour lies on the ray at distances from..to, allowing the line a pixel either way.
    static bool rayshows(const std::vector<plat::color>& shown, int angle, int from, int to, plat::color colour) {
        for (int d = from; d <= to; ++d) {
            const auto [x, y] = raypoint(angle, d);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int px = x + dx, py = y + dy;
                    found = px >= 0 && py >= 0 && px < side && py < side && shown[size_t(py * side + px)] == colour;
                }
            if (!found) return false;
        }
        return true;
    }

    x11session session;
    Display* probe = nullptr;
    Window root = 0;
    const testsupport::scratchfolder scratch;
    const std::string folder = scratch.path();
};

TEST_F(X11Dial, ShapeAndScreenShowTheFaceAndTheHands) {
    opendial();
    // The face's own pixels that are not the white outside, computed here from the face.
    pixelset facepixels;
    const int c = side / 2, r = side * 9 / 20;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if ((x - c) * (x - c) + (y - c) * (y - c) <= r * r) facepixels.insert({x, y});
    ASSERT_TRUE(shapeis(facepixels));

    std::vector<plat::color> shown;
    const auto hands = [&] {
        shown = screen();
        return shown.size() == size_t(side * side) && rayshows(shown, 270, 4, 26, blue) &&
               rayshows(shown, 399, 4, 19, green) && rayshows(shown, 146, 4, 13, red);
    };
    ASSERT_TRUE(until(hands)) << "the hands never showed on the screen";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const plat::color p = shown[size_t(y * side + x)];
            if (!facepixels.count({x, y}))
                ASSERT_EQ(p, rootcolour) << x << "," << y;
            else
                ASSERT_TRUE(p == facecolour || p == red || p == green || p == blue) << x << "," << y << " " << p;
        }
}

TEST_F(X11Dial, HandsOnlyShapeIsTheHandsAndTheCopyReadsBack) {
    store->setbool(519, true);
    opendial();
    // The hands on a white ground: every pixel the script drew.
    const pixelset drawn = keptpixels(*dial->background);
    ASSERT_FALSE(drawn.empty());
    EXPECT_LT(drawn.size(), 150u);
    ASSERT_TRUE(shapeis(drawn));
    std::vector<plat::color> shown;
    ASSERT_TRUE(until([&] {
        shown = screen();
        if (shown.size() != size_t(side * side)) return false;
        for (const auto& [x, y] : drawn) {
            const plat::color p = shown[size_t(y * side + x)];
            if (p != red && p != green && p != blue) return false;
        }
        return true;
    }));
    EXPECT_TRUE(rayshows(shown, 270, 4, 26, blue));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (!drawn.count({x, y})) {
                ASSERT_EQ(shown[size_t(y * side + x)], rootcolour) << x << "," << y;
            }

    // The copy: another client reads a PNG of the dial's size off the CLIPBOARD.
    ASSERT_TRUE(dial->shortcut("CTRL+O"));
    const std::string png = folder + "/dial.png", info = folder + "/info.txt";
    int status = 0;
    {
        childprocess xclip(
            {"/usr/bin/xclip", "-display", session.display, "-selection", "clipboard", "-t", "image/png", "-o"}, png);
        ASSERT_TRUE(until([&] { return xclip.exited(status); }));
    }
    {
        childprocess id({"/usr/bin/identify", "-format", "%m %w %h", png}, info);
        ASSERT_TRUE(until([&] { return id.exited(status); }, 20000));
    }
    std::ifstream in(info);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "PNG 60 60");
}

// CTRL+T typed on the dial opens the set-time dialog; one hour more in its offset hour list and
// OK move the hour hand a twelfth of a turn, without a request to set the computer's clock.
TEST_F(X11Dial, ControlTOpensTheSetTimeDialogAndAnOffsetHourMovesTheHourHand) {
    store->define(20, tvirtualstorage::typeint, "0", "");
    std::vector<double> requests;
    setclocksetter([&](double local, std::string&) {
        requests.push_back(local);
        return true;
    });
    createfontmaps();
    struct restore {
        ~restore() {
            modalstack::clear();
            freefontmaps();
            setclocksetter({});
        }
    } restored;
    opendial();
    ASSERT_TRUE(until([&] {
        const auto shown = screen();
        return shown.size() == size_t(side * side) && rayshows(shown, 146, 4, 13, red);
    })) << "the hour hand never showed";
    dial->handle()->activate();
    ASSERT_TRUE(until([&] { return dial->active != 0; }));

    const auto key = [&](KeySym sym, bool down) {
        XTestFakeKeyEvent(probe, XKeysymToKeycode(probe, sym), down ? True : False, CurrentTime);
    };
    key(XK_Control_L, true);
    key(XK_t, true);
    key(XK_t, false);
    key(XK_Control_L, false);
    XSync(probe, False);

    tmisc* misc = getmisc();
    ASSERT_NE(misc, nullptr);
    bool seen = false;
    int width = 0;
    const auto steps = std::vector<testing::dialogstep>{[&](tvirtualdlg& d) {
        seen = true;
        XWindowAttributes a{};
        until([&] { return XGetWindowAttributes(probe, d.handle()->nativeid(), &a) && a.map_state == IsViewable; });
        width = a.width;
        // The offset hour list, the first list of the second pane.
        tvirtualpage* offsets = d.split != nullptr ? d.split->secondpane : nullptr;
        ASSERT_NE(offsets, nullptr);
        tvirtualdropliststatic* hours = nullptr;
        for (int i = 0; i < offsets->children->count() && hours == nullptr; ++i)
            hours = dynamic_cast<tvirtualdropliststatic*>(offsets->children->item(i));
        ASSERT_NE(hours, nullptr);
        hours->setitemindex(hours->itemindex() + 1);
        EXPECT_EQ(hours->itemtext(), "+1");
        // OK, clicked as the user clicks it.
        tvirtualcontrol* ok = testing::barbutton(d, 1);
        ASSERT_NE(ok, nullptr);
        const plat::point at = testing::screencentre(ok);
        XTestFakeMotionEvent(probe, DefaultScreen(probe), at.x, at.y, CurrentTime);
        XTestFakeButtonEvent(probe, 1, True, CurrentTime);
        XTestFakeButtonEvent(probe, 1, False, CurrentTime);
        XSync(probe, False);
    }};
    testing::answering(steps, [&] {
        return until(
            [&] {
                plat::app::processmessages();
                return seen && misc->settimebusy == 0;
            },
            20000);
    });
    EXPECT_TRUE(seen) << "CTRL+T opened no dialog";
    EXPECT_EQ(width, 460);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(store->getint(20), 1);
    dial->tick(nullptr);
    EXPECT_EQ(dial->hourangle, 116);
    EXPECT_TRUE(until([&] {
        const auto shown = screen();
        return shown.size() == size_t(side * side) && rayshows(shown, 116, 4, 13, red) &&
               !rayshows(shown, 146, 4, 13, red);
    })) << "the hour hand did not move to its new ray";
}

} // namespace
} // namespace tolvex
