// The X11 back end against a real server (the Xvfb display of the test script): each test
// reads the result back through a second connection, another X client or ImageMagick.
#include "platform/app/app.h"
#include "platform/sys/paths.h"
#include "platform/win/win.h"
#include "support/childprocess.h"
#include "support/temproot.h"

// GoogleTest before Xlib: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include "tests/platform/win/x11session.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace plat;
using namespace plat::win;

namespace {

// The handlers append to the log in order of arrival. Taking a kind returns copies and removes
// nothing, so a condition can ask again on every try; a test that wants a fresh start clears the
// events itself.
struct recorded {
    std::vector<event> events;
    std::vector<event> take(eventkind k) const {
        std::vector<event> out;
        for (const auto& e : events)
            if (e.kind == k) out.push_back(e);
        return out;
    }
};

using child = childprocess;

// Binary mode keeps the bytes exactly as the child process wrote them. A file that cannot be
// opened reads as an empty string, which then fails the comparison in the test.
std::string readfile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The stream closes when the function returns, so the data is in the file before a child process
// is started to read it.
void writefile(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

// Two connections reach the same server: the library's own and the probe. Nothing orders requests
// between them, so a result is normally waited for with until instead of being read once.
class x11win : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here keeps the test body from running, but GoogleTest still calls TearDown,
        // which then finds no windows and a null probe.
        if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
        std::string why;
        ASSERT_TRUE(session.start(why)) << why;
        display = session.display;
        probe = session.probe;
    }
    void TearDown() override {
        // The windows go first, while the connection they were made on is still up. The probe is a
        // copy of the session's pointer, so it is just forgotten here and not closed.
        wins.clear();
        session.stop();
        probe = nullptr;
    }

    // Pumps our events until the condition holds (bounded; no fixed sleeps).
    bool until(const std::function<bool()>& cond, int ms = 5000) {
        // The condition is tried before the clock is read, so one that already holds returns at
        // once without handling events, and one that came true during the last wait still counts.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            waitevents(10);
        }
        return true;
    }

    // The window belongs to the fixture's list. The list stores pointers, so the returned
    // reference stays valid while more windows are added and ends when the list is cleared.
    window& make(const rect& r, recorded& log, windowkind kind = windowkind::toplevel) {
        createparams p;
        p.kind = kind;
        p.bounds = r;
        p.title = "test window";
        wins.push_back(createwindow(p));
        window& w = *wins.back();
        w.sethandler([&log](window&, const event& e) { log.events.push_back(e); });
        return w;
    }

    // This asks the server, not the window object. A window that has been told to show but is not
    // mapped yet gives false, and so does one that no longer exists.
    bool viewable(const window& w) {
        XWindowAttributes at;
        return XGetWindowAttributes(probe, w.nativeid(), &at) && at.map_state == IsViewable;
    }

    // Shows the window and waits until the server has it on screen and painted it once.
    void showandwait(window& w, recorded& log) {
        w.show();
        // Any paint already in the log satisfies this, so a window shown a second time needs its
        // log cleared first. A failed assertion returns from this helper, not from the test that
        // called it.
        ASSERT_TRUE(until([&] { return viewable(w) && !log.take(eventkind::paint).empty(); }));
    }

    // A stay-on-top window at (300, 200), 200 x 150, showing rgb(x, 70, y), put on screen.
    window& showpattern(recorded& log) {
        // Red carries the column and blue the row, so a pixel put in the wrong place has the wrong
        // colour. The pixel at (120, 90), for example, reads 0x78465A. Both coordinates stay below
        // 256 and fit a byte.
        window& w = make(rect{300, 200, 500, 350}, log);
        w.setstayontop(true);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                w.buffer().setpixel(x, y, rgb(x, 70, y));
        showandwait(w, log);
        // The first paint may have covered just the exposed part. This sends the full buffer once
        // more, and one loop round carries it to the server.
        w.presentall();
        app::processmessages();
        return w;
    }

    void focus(window& w) {
        // Synthetic keys go to whichever window has the input focus, so a test that types has to
        // call this first.
        w.activate();
        ASSERT_TRUE(until([&] { return w.active(); }));
    }

    void key(KeySym sym, bool down) {
        // The symbol is turned into the physical key that carries it, without any modifier. Shift
        // has to be pressed as a key of its own: with it held, the key for 1 types an exclamation
        // mark.
        XTestFakeKeyEvent(probe, XKeysymToKeycode(probe, sym), down, CurrentTime);
        // Xlib buffers requests, and the probe may not make another call for a while, so the key
        // is pushed out now.
        XFlush(probe);
    }

    x11session session;
    std::string display;
    const testsupport::scratchfolder scratch;
    // Initialised from the scratch folder's path, so it must stay declared after it.
    const std::string folder = scratch.path();
    Display* probe = nullptr;
    std::vector<std::unique_ptr<window>> wins;
};

} // namespace

TEST_F(x11win, BorderlessWindowAppearsAtItsBounds) {
    recorded log;
    window& w = make(rect{100, 120, 400, 320}, log);
    showandwait(w, log);
    XWindowAttributes at;
    ASSERT_TRUE(XGetWindowAttributes(probe, w.nativeid(), &at));
    int x = 0, y = 0;
    Window childwin;
    // The attributes give a position relative to the parent window. Translating the window's own
    // origin to the root gives the place on the screen whatever the parent is.
    XTranslateCoordinates(probe, w.nativeid(), DefaultRootWindow(probe), 0, 0, &x, &y, &childwin);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(at.width, 300);
    EXPECT_EQ(at.height, 200);
    // A top-level window stays under a window manager's control; the pop-up at the end of this
    // test bypasses it.
    EXPECT_FALSE(at.override_redirect);

    // No decorations through the Motif hints.
    Atom motif = XInternAtom(probe, "_MOTIF_WM_HINTS", False), type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    ASSERT_EQ(
        XGetWindowProperty(probe, w.nativeid(), motif, 0, 5, False, AnyPropertyType, &type, &format, &n, &after, &data),
        Success);
    ASSERT_EQ(n, 5u);
    // For 32-bit properties Xlib returns an array of long, even where long has 64 bits, so the
    // data must not be read as 32-bit integers.
    const long* hints = reinterpret_cast<const long*>(data);
    // Bit 2 of the flags says that the decorations field counts. That field, the third value, is
    // zero and so asks for no border or title.
    EXPECT_EQ(hints[0] & 2, 2);
    EXPECT_EQ(hints[2], 0);
    XFree(data);

    w.setbounds(rect{50, 60, 50, 60}); // an empty size becomes 1 x 1
    EXPECT_TRUE(until([&] {
        XWindowAttributes a2;
        return XGetWindowAttributes(probe, w.nativeid(), &a2) && a2.width == 1 && a2.height == 1 && a2.x == 50;
    }));

    recorded plog;
    window& pop = make(rect{10, 10, 60, 40}, plog, windowkind::popup);
    showandwait(pop, plog);
    ASSERT_TRUE(XGetWindowAttributes(probe, pop.nativeid(), &at));
    EXPECT_TRUE(at.override_redirect);
}

TEST_F(x11win, ShapeFromRoundRectReadsBackAsTheSameRectangles) {
    recorded log;
    window& w = make(rect{20, 20, 220, 170}, log);
    showandwait(w, log);
    const region round = region::fromroundrect(rect{0, 0, 200, 150}, 60, 40);
    // Our requests and the probe's travel on two connections: read back until ours are through.
    auto readback = [&](int kind) { return shaperects(probe, w.nativeid(), kind); };
    w.setshape(round);
    w.setshape(round); // the same shape again costs nothing and changes nothing
    EXPECT_TRUE(until([&] { return readback(ShapeBounding) == round.rects(); }));
    // The input shape is checked as well as the visible one: without it, clicks on the cut-off
    // corners would still go to this window.
    EXPECT_TRUE(until([&] { return readback(ShapeInput) == round.rects(); }));
    // Guards against a trivial match: a region that was just the bounding box would have one
    // rectangle, while rounded corners need many rows of different widths.
    EXPECT_GT(round.rects().size(), 10u);
    w.clearshape();
    // A window without a shape reports its full area as one rectangle, here 200 x 150.
    const std::vector<rect> whole{rect{0, 0, 200, 150}};
    EXPECT_TRUE(until([&] { return readback(ShapeBounding) == whole; }));
}

TEST_F(x11win, PresentPutsTheBackBufferOnScreen) {
    recorded log;
    window& w = make(rect{300, 200, 364, 248}, log);
    w.setstayontop(true);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            w.buffer().setpixel(x, y, rgb(x * 4, y * 5, 99));
    showandwait(w, log); // the paint request puts the exposed area on screen
    // Reads one pixel and masks off the top byte, which carries no colour here. A failed read
    // counts as no match, so the caller tries again.
    auto pixelis = [&](int x, int y, unsigned long want) {
        XImage* one = XGetImage(probe, w.nativeid(), x, y, 1, 1, AllPlanes, ZPixmap);
        const bool is = one && (XGetPixel(one, 0, 0) & 0xFFFFFF) == want;
        if (one) XDestroyImage(one);
        return is;
    };
    // The bottom right pixel, red 252 and green 235, must be there before the whole image is
    // fetched, so that the samples below are not read too early.
    ASSERT_TRUE(until([&] { return pixelis(63, 47, (63 * 4) << 16 | (47 * 5) << 8 | 99); }));
    XImage* img = XGetImage(probe, w.nativeid(), 0, 0, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 9) {
            const unsigned long px = XGetPixel(img, x, y);
            EXPECT_EQ(px & 0xFFFFFF, static_cast<unsigned long>((x * 4) << 16 | (y * 5) << 8 | 99)) << x << "," << y;
        }
    XDestroyImage(img);

    // A rectangle presented changes only that rectangle.
    w.buffer().clear(rgb(255, 255, 0));
    // The whole buffer is yellow now, but just columns 10 to 19 and rows 10 to 14 are presented.
    // Right and bottom are exclusive, so the neighbours at column 20 and column 9 must keep the
    // old pattern.
    w.present(rect{10, 10, 20, 15});
    ASSERT_TRUE(until([&] { return pixelis(19, 14, 0xFFFF00u); }));
    img = XGetImage(probe, w.nativeid(), 0, 0, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(XGetPixel(img, 10, 10) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(XGetPixel(img, 19, 14) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_NE(XGetPixel(img, 20, 14) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_NE(XGetPixel(img, 9, 10) & 0xFFFFFF, 0xFFFF00u);
    XDestroyImage(img);

    // The screen reading sees the same pixels from the root window.
    EXPECT_EQ(screenpixel(310, 210), rgb(255, 255, 0));
    bitmap shot;
    // Screen coordinates again: the captured area starts at the window's corner, so (0, 0) still
    // shows the old pattern and (15, 12) lies in the yellow rectangle.
    ASSERT_TRUE(capturescreen(rect{300, 200, 364, 248}, shot));
    EXPECT_EQ(shot.pixel(0, 0), rgb(0, 0, 99));
    EXPECT_EQ(shot.pixel(15, 12), rgb(255, 255, 0));
}

// The presents of one loop round reach the server in that round's flush: after one round (and
// no more of ours) the probe reads every presented pixel, and the rest as it was.
TEST_F(x11win, OneLoopRoundPutsThePresentedRegionOnScreen) {
    recorded log;
    window& w = make(rect{300, 200, 364, 248}, log);
    w.setstayontop(true);
    w.buffer().clear(rgb(0, 0, 255));
    showandwait(w, log);
    auto matches = [&](const std::function<unsigned long(int, int)>& want) {
        XImage* img = XGetImage(probe, w.nativeid(), 0, 0, 64, 48, AllPlanes, ZPixmap);
        if (!img) return false;
        bool same = true;
        for (int y = 0; y < 48 && same; ++y)
            for (int x = 0; x < 64 && same; ++x)
                same = (XGetPixel(img, x, y) & 0xFFFFFF) == want(x, y);
        XDestroyImage(img);
        return same;
    };
    ASSERT_TRUE(until([&] { return matches([](int, int) { return 0x0000FFul; }); }));

    w.buffer().clear(rgb(255, 0, 0));
    // Ten rectangles of 4 x 3 step down the diagonal without touching, the last ending at (58,
    // 39). A present that grew to the bounding box would turn the gaps red as well.
    std::vector<rect> parts;
    for (int i = 0; i < 10; ++i)
        parts.push_back(rect{i * 6, i * 4, i * 6 + 4, i * 4 + 3});
    for (const rect& p : parts)
        w.present(p);
    const region want = region::fromrects(parts);
    // Presents are collected as damage and nothing is sent until the loop round, after which the
    // damage must be empty.
    EXPECT_EQ(w.damage(), want);
    app::processmessages();
    EXPECT_TRUE(w.damage().empty());
    bool shown = false;
    // Sleeping is deliberate: until would handle more of our events between tries, and a later
    // round could then send what the first one left out. The loop gives up after about two
    // seconds.
    for (int i = 0; i < 100 && !shown; ++i) { // the probe's own connection may lag a little
        shown = matches([&](int x, int y) { return want.contains(x, y) ? 0xFF0000ul : 0x0000FFul; });
        if (!shown) usleep(20000);
    }
    EXPECT_TRUE(shown);
}

// Large presents go through shared memory, small ones as plain images; mixed in any order
// every one reaches the screen and nothing else changes.
TEST_F(x11win, LargeAndSmallPresentsBothReachTheScreen) {
    recorded log;
    window& w = make(rect{300, 200, 500, 350}, log);
    w.setstayontop(true);
    w.buffer().clear(rgb(0, 0, 255));
    showandwait(w, log);
    auto matches = [&](const std::function<unsigned long(int, int)>& want) {
        XImage* img = XGetImage(probe, w.nativeid(), 0, 0, 200, 150, AllPlanes, ZPixmap);
        bool same = img != nullptr;
        // Every third row and column is compared, which keeps the repeated reads cheap. The
        // presented rectangles are far larger than that step.
        for (int y = 0; y < 150 && same; y += 3)
            for (int x = 0; x < 200 && same; x += 3)
                same = (XGetPixel(img, x, y) & 0xFFFFFF) == want(x, y);
        if (img) XDestroyImage(img);
        return same;
    };
    // Without dispatching more of ours: only what the round sent can show.
    auto shows = [&](const std::function<unsigned long(int, int)>& want) {
        // Up to 100 tries of 20 ms each, with no loop round of ours in between.
        for (int i = 0; i < 100; ++i) {
            if (matches(want)) return true;
            usleep(20000);
        }
        return false;
    };
    ASSERT_TRUE(until([&] { return matches([](int, int) { return 0x0000FFul; }); }));
    // Each round paints a pattern of its own, so a band put from the wrong place shows.
    const auto pattern = [](int round, int x, int y) {
        // Red tells the rounds apart (30, 90, 150, 210), while green and blue give the column and
        // row.
        return static_cast<unsigned long>((round * 60 + 30) << 16 | x << 8 | y);
    };
    // The small rectangle has 60 x 30 = 1800 pixels, the large one 30000, so alternating them
    // takes both ways of sending.
    const rect small{30, 30, 90, 60}, large{0, 0, 200, 150};
    int shown = -1; // the round whose pattern the whole window shows
    for (int round = 0; round < 4; ++round) {
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                w.buffer().setpixel(x, y, rgb(round * 60 + 30, x, y));
        // Even rounds present the small rectangle, odd ones the whole window. In round 2 the
        // buffer is all new, yet outside the small rectangle the screen must still show round 1.
        const rect r = round % 2 == 0 ? small : large;
        w.present(r);
        app::processmessages();
        const auto inside = [&r](int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
        EXPECT_TRUE(shows([&](int x, int y) {
            return inside(x, y) ? pattern(round, x, y) : shown < 0 ? 0x0000FFul : pattern(shown, x, y);
        })) << round;
        // A small present leaves the rest of the window at an older pattern, so the remembered
        // round moves on after a large one alone.
        if (r == large) shown = round;
    }
}

// A window that put a large band once sends later bands as the pixels that changed since: a
// few pixels, a line, the whole window anew (through shared memory, written again at once the
// next round), nothing changed, a small band; after each round the screen shows the buffer.
TEST_F(x11win, ChangedPixelsOfLaterPresentsReachTheScreen) {
    recorded log;
    window& w = make(rect{300, 200, 500, 350}, log);
    w.setstayontop(true);
    bitmap& b = w.buffer();
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            b.setpixel(x, y, rgb(x, y, 40));
    showandwait(w, log);
    // This full present is the large band that later rounds are compared with; without it the
    // first case would not test the sending of changes.
    w.presentall();
    app::processmessages();
    auto showsbuffer = [&] {
        for (int i = 0; i < 100; ++i) { // the probe's own connection may lag a little
            XImage* img = XGetImage(probe, w.nativeid(), 0, 0, 200, 150, AllPlanes, ZPixmap);
            bool same = img != nullptr;
            for (int y = 0; y < 150 && same; ++y)
                for (int x = 0; x < 200 && same; ++x) {
                    // The expected picture is the buffer itself, read pixel by pixel, so the cases
                    // below need not state what they painted.
                    const color c = b.pixel(x, y);
                    same = (XGetPixel(img, x, y) & 0xFFFFFF) ==
                           static_cast<unsigned long>(getr(c) << 16 | getg(c) << 8 | getb(c));
                }
            if (img) XDestroyImage(img);
            if (same) return true;
            usleep(20000);
        }
        return false;
    };
    ASSERT_TRUE(showsbuffer());
    // A fixed seed gives the same sequence of numbers on every run, so a failure can be repeated.
    uint32_t seed = 7;
    auto next = [&seed](int below) {
        // The arithmetic wraps at 32 bits, as unsigned types may. The lowest eight bits are
        // dropped because in a generator of this kind they repeat after short cycles.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(below));
    };
    // After a case the screen must equal the whole buffer, so whatever paint changes has to lie
    // inside the presented rectangle.
    struct change {
        const char* what;
        std::function<void()> paint;
        rect presented;
    };
    const rect all{0, 0, 200, 150};
    // The cases run in this order on one window and build on each other: "nothing" has to follow a
    // present that left the screen equal to the buffer, and the full repaint comes twice in a row
    // on purpose.
    const change changes[] = {
        {"scattered pixels",
         [&] {
             for (int i = 0; i < 12; ++i)
                 b.setpixel(next(200), next(150), rgb(next(256), next(256), next(256)));
         },
         all},
        {"a diagonal line",
         [&] {
             // The line runs from (40, 10) to (159, 129), one changed pixel in each of 120 rows.
             for (int i = 0; i < 120; ++i)
                 b.setpixel(40 + i, 10 + i, rgb(255, 255, 255));
         },
         all},
        {"the whole window anew",
         [&] {
             for (int y = 0; y < 150; ++y)
                 for (int x = 0; x < 200; ++x)
                     b.setpixel(x, y, rgb(y, 90, x));
         },
         all},
        {"the whole window anew again",
         [&] {
             for (int y = 0; y < 150; ++y)
                 for (int x = 0; x < 200; ++x)
                     b.setpixel(x, y, rgb(200 - x, y, 150));
         },
         all},
        {"nothing", [] {}, all},
        {"a small band",
         [&] {
             for (int y = 20; y < 30; ++y)
                 for (int x = 5; x < 60; ++x)
                     b.setpixel(x, y, rgb(0, 255, 0));
         },
         rect{5, 20, 60, 30}},
        {"the edges",
         [&] {
             // The four corners are the first and last pixels of the first and last rows, where an
             // off-by-one in the search for changes would show.
             b.setpixel(0, 0, rgb(1, 2, 3));
             b.setpixel(199, 0, rgb(4, 5, 6));
             b.setpixel(0, 149, rgb(7, 8, 9));
             b.setpixel(199, 149, rgb(10, 11, 12));
         },
         all},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        c.paint();
        w.present(c.presented);
        app::processmessages();
        EXPECT_TRUE(showsbuffer());
    }
}

// Pixels another window covered are gone from the screen though the buffer still holds them:
// the exposure puts them back whole, not as the (no) change since the last put.
TEST_F(x11win, AnExposurePutsBackWhatWasCovered) {
    recorded log;
    showpattern(log);
    auto pixelat = [&](int x, int y) { // what the screen shows there, whichever window it is
        // Reading through the root window includes whatever lies on top. A failed read gives 0,
        // which equals neither of the colours waited for.
        XImage* one = XGetImage(probe, DefaultRootWindow(probe), 300 + x, 200 + y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long px = one ? XGetPixel(one, 0, 0) & 0xFFFFFF : 0;
        if (one) XDestroyImage(one);
        return px;
    };
    const unsigned long want = 120ul << 16 | 70ul << 8 | 90;
    ASSERT_TRUE(until([&] { return pixelat(120, 90) == want; }));

    XSetWindowAttributes at{};
    at.background_pixel = 0xFF00FF;
    at.override_redirect = True;
    // The cover belongs to the probe's connection, so our side learns of it from the server's
    // events alone. It hides columns 50 to 149 and rows 50 to 109 of our window.
    const Window cover = XCreateWindow(probe, DefaultRootWindow(probe), 350, 250, 100, 60, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &at);
    XMapRaised(probe, cover);
    XSync(probe, False);
    // Without waiting for the cover to show, the final check could pass on pixels that had not
    // been covered at all.
    ASSERT_TRUE(until([&] { return pixelat(120, 90) == 0xFF00FFul; }));
    XDestroyWindow(probe, cover);
    XSync(probe, False);
    // Two points are checked: one well inside the covered area and (50, 50), its top left corner,
    // so that a partial repair does not pass.
    EXPECT_TRUE(until([&] { return pixelat(120, 90) == want && pixelat(50, 50) == (50ul << 16 | 70ul << 8 | 50); }));
}

// A scroll moves the window's pixels on the server; what the server cannot copy because another
// window covers the source comes back as graphics exposures and is filled from the back buffer.
TEST_F(x11win, AScrollShowsTheBackBufferAlsoWhereAnotherWindowCoveredTheSource) {
    // A negative distance moves the content up, a positive one down. The covered cases make the
    // server's copy incomplete in each direction.
    struct row {
        const char* what;
        bool covered;
        int dy;
    } rows[] = {{"in the open, up", false, -40},
                {"source partly covered, up", true, -40},
                {"source partly covered, down", true, 30}};
    for (const auto& c : rows) {
        SCOPED_TRACE(c.what);
        recorded log;
        window& w = showpattern(log);
        auto xpixel = [](color c) {
            return static_cast<unsigned long>(getr(c)) << 16 | static_cast<unsigned long>(getg(c)) << 8 | getb(c);
        };
        auto shows = [&](const bitmap& want) { // the whole window as the screen shows it
            XImage* img = XGetImage(probe, DefaultRootWindow(probe), 300, 200, 200, 150, AllPlanes, ZPixmap);
            if (img == nullptr) return false;
            bool same = true;
            for (int y = 0; y < 150 && same; ++y)
                for (int x = 0; x < 200 && same; ++x)
                    same = (XGetPixel(img, x, y) & 0xFFFFFF) == xpixel(want.pixel(x, y));
            XDestroyImage(img);
            return same;
        };
        ASSERT_TRUE(until([&] { return shows(w.buffer()); }));
        Window cover = 0;
        if (c.covered) { // over the rows the copy reads from
            XSetWindowAttributes at{};
            at.background_pixel = 0xFF00FF;
            at.override_redirect = True;
            // Scrolling up by 40 copies from rows 40 to 149, and the cover hides rows 100 to 139.
            // Scrolling down by 30 copies from rows 0 to 119, and the cover hides rows 10 to 49.
            const int top = c.dy < 0 ? 200 + 100 : 200 + 10;
            cover = XCreateWindow(probe, DefaultRootWindow(probe), 350, top, 100, 40, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWBackPixel | CWOverrideRedirect, &at);
            XMapRaised(probe, cover);
            XSync(probe, False);
        }
        w.scroll(rect{0, 0, 200, 150}, 0, c.dy);
        // The band that came free, painted as a whole repaint would paint it.
        const int bandtop = c.dy < 0 ? 150 + c.dy : 0, bandbottom = c.dy < 0 ? 150 : c.dy;
        for (int y = bandtop; y < bandbottom; ++y)
            for (int x = 0; x < 200; ++x)
                w.buffer().setpixel(x, y, rgb(x, 200, y));
        // Just the band is presented. The remaining rows have to arrive through the server's copy
        // and the repair of what it could not copy.
        w.present(rect{0, bandtop, 200, bandbottom});
        app::processmessages();
        if (cover) {
            // The cover goes after the loop round, so it is still in place when the scroll is
            // sent.
            XDestroyWindow(probe, cover);
            XSync(probe, False);
        }
        EXPECT_TRUE(until([&] { return shows(w.buffer()); }));
        // The handler writes to this round's log, so the window must go before the log does at the
        // end of the loop body.
        wins.clear();
    }
}

TEST_F(x11win, PointerEnterAndLeaveReachTheWindow) {
    recorded log;
    window& w = make(rect{400, 300, 500, 400}, log);
    w.setstayontop(true);
    // The pointer is parked outside first; if the window appeared under it, that would already
    // count as entering.
    setcursorpos(10, 10);
    showandwait(w, log);
    log.events.clear();
    setcursorpos(450, 350);
    ASSERT_TRUE(until([&] { return !log.take(eventkind::mouseenter).empty(); }));
    const event in = log.take(eventkind::mouseenter)[0];
    EXPECT_EQ(in.x, 50);
    EXPECT_EQ(in.y, 50);
    EXPECT_TRUE(log.take(eventkind::mouseleave).empty());
    setcursorpos(10, 10);
    ASSERT_TRUE(until([&] { return !log.take(eventkind::mouseleave).empty(); }));
    EXPECT_EQ(log.take(eventkind::mouseenter).size(), 1u);
    // The order: in before out.
    size_t enter = 0, leave = 0;
    // Keeps the position of the last event of either kind. Exactly one enter was found above, so
    // its position is unambiguous.
    for (size_t i = 0; i < log.events.size(); ++i) {
        if (log.events[i].kind == eventkind::mouseenter) enter = i;
        if (log.events[i].kind == eventkind::mouseleave) leave = i;
    }
    EXPECT_LT(enter, leave);
}

TEST_F(x11win, SyntheticKeysArriveWithTheDesignedCodes) {
    recorded log;
    window& w = make(rect{0, 0, 200, 100}, log);
    showandwait(w, log);
    focus(w);
    // The held keys go down first, then the key itself. The expected character is that of the key
    // press event, with -1 meaning that there must be none.
    struct keycase {
        std::vector<KeySym> hold;
        KeySym sym;
        int vk, ch;
    };
    // Control turns the letter into its place in the alphabet, 3 for C. Function and cursor keys,
    // and letters typed with Alt, give key events but no character.
    const keycase cases[] = {
        {{}, XK_a, 'A', 'a'},           {{XK_Shift_L}, XK_a, 'A', 'A'}, {{XK_Control_L}, XK_c, 'C', 3},
        {{XK_Shift_L}, XK_1, '1', '!'}, {{}, XK_Return, 13, 13},        {{}, XK_Escape, 27, 27},
        {{}, XK_F5, 116, -1},           {{}, XK_Left, 37, -1},          {{}, XK_Delete, 46, -1},
        {{}, XK_Next, 34, -1},          {{XK_Alt_L}, XK_x, 'X', -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(XKeysymToString(c.sym));
        log.events.clear();
        for (KeySym h : c.hold)
            key(h, true);
        key(c.sym, true);
        key(c.sym, false);
        for (KeySym h : c.hold)
            key(h, false);
        ASSERT_TRUE(until([&] {
            // The release comes last for a key, so once it is in the log the press and its
            // character are there too. Late releases of held modifiers may fall into the next
            // case, but they carry other codes.
            for (const auto& e : log.events)
                if (e.kind == eventkind::keyup && e.key == c.vk) return true;
            return false;
        }));
        bool down = false;
        // Held modifiers can log key-downs of their own, so the wanted code is searched for and
        // not counted.
        for (const auto& e : log.take(eventkind::keydown))
            down = down || e.key == c.vk;
        EXPECT_TRUE(down);
        const auto presses = log.take(eventkind::keypress);
        if (c.ch < 0) {
            EXPECT_TRUE(presses.empty());
        } else {
            // Exactly one character: a held modifier must not produce one itself.
            ASSERT_EQ(presses.size(), 1u);
            EXPECT_EQ(presses[0].ch, c.ch);
        }
    }
}

TEST_F(x11win, SyntheticMouseEventsAndCaptureWhileAButtonIsHeld) {
    recorded log;
    window& w = make(rect{100, 100, 300, 250}, log);
    showandwait(w, log);
    const int screen = DefaultScreen(probe);
    XTestFakeMotionEvent(probe, screen, 150, 130, CurrentTime);
    XTestFakeButtonEvent(probe, 1, True, CurrentTime);
    // (400, 300) on the screen is (300, 200) in the window, past its 200 x 150 size. The
    // coordinates are passed on as they are, without being cut to the window's edge.
    XTestFakeMotionEvent(probe, screen, 400, 300, CurrentTime); // outside, button held
    XTestFakeButtonEvent(probe, 1, False, CurrentTime);
    XTestFakeButtonEvent(probe, 4, True, CurrentTime); // outside: no wheel for us
    XTestFakeButtonEvent(probe, 4, False, CurrentTime);
    XTestFakeMotionEvent(probe, screen, 160, 140, CurrentTime);
    XTestFakeButtonEvent(probe, 3, True, CurrentTime);
    XTestFakeButtonEvent(probe, 3, False, CurrentTime);
    // X reports the wheel as buttons: 4 is a notch up, 5 a notch down. This one happens inside the
    // window and must arrive.
    XTestFakeButtonEvent(probe, 5, True, CurrentTime);
    XTestFakeButtonEvent(probe, 5, False, CurrentTime);
    XFlush(probe);
    // The wheel notch inside is sent last, so once it is in, the earlier events have had their
    // turn as well.
    ASSERT_TRUE(
        until([&] { return log.take(eventkind::wheel).size() == 1 && log.take(eventkind::mouseup).size() == 2; }));

    const auto downs = log.take(eventkind::mousedown), ups = log.take(eventkind::mouseup);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].button, mousebutton::left);
    EXPECT_EQ(downs[0].x, 50);
    EXPECT_EQ(downs[0].y, 30);
    EXPECT_EQ(ups[0].button, mousebutton::left);
    EXPECT_EQ(ups[0].x, 300); // the release outside still reaches the pressing window
    EXPECT_EQ(ups[0].y, 200);
    // The state that comes with a release is the one from just before it, so the left button still
    // counts as held.
    EXPECT_EQ(ups[0].shift & ssleft, ssleft);
    EXPECT_EQ(downs[1].button, mousebutton::right);
    EXPECT_EQ(downs[1].x, 60);
    const auto wheels = log.take(eventkind::wheel);
    // The single wheel event is the downward notch, -120. The upward one happened outside after
    // the button was released, so no capture brought it here.
    EXPECT_EQ(wheels[0].delta, -120);
    bool movedoutside = false;
    for (const auto& e : log.take(eventkind::mousemove))
        movedoutside = movedoutside || (e.x == 300 && e.y == 200);
    EXPECT_TRUE(movedoutside);

    // Explicit capture: moves far outside come to the window until it lets go.
    log.events.clear();
    // No button is held now, so the explicit capture alone brings in moves from outside. (600,
    // 500) on the screen becomes (500, 400) in the window.
    w.setcapture();
    EXPECT_TRUE(w.captured());
    setcursorpos(600, 500);
    ASSERT_TRUE(until([&] {
        for (const auto& e : log.take(eventkind::mousemove))
            if (e.x == 500 && e.y == 400) return true;
        return false;
    }));
    w.releasecapture();
    EXPECT_FALSE(w.captured());
    EXPECT_EQ(cursorpos(), (point{600, 500}));

    // The program's own synthetic press at the cursor.
    log.events.clear();
    // The press is made wherever the pointer stands, so it is moved first. Screen column 110 is
    // column 10 of the window.
    setcursorpos(110, 120);
    sendbutton(mousebutton::left, true);
    sendbutton(mousebutton::left, false);
    ASSERT_TRUE(until([&] { return !log.take(eventkind::mouseup).empty(); }));
    EXPECT_EQ(log.take(eventkind::mousedown).at(0).x, 10);
}

TEST_F(x11win, ClipboardTextRoundTripsThroughAnotherClient) {
    const std::string out = folder + "/out.txt";
    ASSERT_TRUE(setclipboardtext("caf\xE9 \x80 5")); // Windows-1252 bytes
    int status = 0;
    {
        child xclip({"/usr/bin/xclip", "-display", display, "-selection", "clipboard", "-o"}, out);
        // The other program gets its data from us, so our events must be handled while it runs.
        // Simply waiting for it to end would leave both sides stuck.
        ASSERT_TRUE(until([&] { return xclip.exited(status); }));
    }
    // The byte E9 became C3 A9 and the byte 80 became E2 82 AC, the euro sign in UTF-8.
    EXPECT_EQ(readfile(out), "caf\xC3\xA9 \xE2\x82\xAC 5");
    {
        child xclip({"/usr/bin/xclip", "-display", display, "-selection", "clipboard", "-o", "-t", "STRING"}, out);
        ASSERT_TRUE(until([&] { return xclip.exited(status); }));
    }
    EXPECT_EQ(readfile(out), "caf\xE9 ? 5"); // Latin-1 has no euro sign

    // Large text goes out in INCR pieces.
    std::string big(3 * 1024 * 1024 + 17, 'x');
    // A different letter every 1000 bytes makes a lost, doubled or swapped piece visible; a plain
    // run of one letter would hide a swap.
    for (size_t i = 0; i < big.size(); i += 1000)
        big[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(setclipboardtext(big));
    {
        child xclip({"/usr/bin/xclip", "-display", display, "-selection", "clipboard", "-o"}, out);
        ASSERT_TRUE(until([&] { return xclip.exited(status); }, 20000));
    }
    // Compared as a truth value so that a failure does not print three megabytes of text.
    EXPECT_TRUE(readfile(out) == big);

    // The other way: xclip owns the clipboard and we take its text, small and large.
    for (const std::string& text : {std::string("gr\xC3\xBC\xC3\x9F dich"), big}) {
        // Our own ownership from before must end first, or the wait below could be satisfied by
        // our text instead of that of xclip.
        clearclipboard();
        const std::string in = folder + "/in.txt";
        writefile(in, text);
        Atom clipboard = XInternAtom(probe, "CLIPBOARD", False);
        // The quiet option keeps xclip in the foreground, so this child is the process that serves
        // the clipboard. It has to live until the text has been read.
        child xclip({"/usr/bin/xclip", "-display", display, "-selection", "clipboard", "-i", "-quiet", in}, out);
        ASSERT_TRUE(until([&] {
            Window owner = XGetSelectionOwner(probe, clipboard);
            return owner != None && !hasclipboardpicture() && hasclipboardtext() && owner != 0;
        }));
        std::string got;
        ASSERT_TRUE(getclipboardtext(got));
        // The text comes back as UTF-8, unlike the Windows-1252 bytes that were put on the
        // clipboard above.
        EXPECT_TRUE(got == text) << got.size() << " bytes";
    }
}

TEST_F(x11win, ClipboardPicturesRoundTripAsPng) {
    bitmap pic(9, 5);
    // Red and green grow with column and row, so the last pixel, (8, 4), is (200, 200, 7). Reading
    // that one back also shows that the rows are not upside down.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            pic.setpixel(x, y, rgb(x * 25, y * 50, 7));
    ASSERT_TRUE(setclipboardpicture(pic));
    const std::string png = folder + "/out.png", txt = folder + "/id.txt";
    int status = 0;
    {
        child xclip({"/usr/bin/xclip", "-display", display, "-selection", "clipboard", "-t", "image/png", "-o"}, png);
        ASSERT_TRUE(until([&] { return xclip.exited(status); }));
    }
    {
        // An independent decoder reads the file, so an error shared by our own writer and reader
        // cannot cancel itself out.
        child id({"/usr/bin/convert", png, "-format", "%w %h %[pixel:p{8,4}]", "info:"}, txt);
        ASSERT_TRUE(until([&] { return id.exited(status); }, 20000));
    }
    EXPECT_EQ(readfile(txt), "9 5 srgb(200,200,7)");

    // A picture that ImageMagick made, offered by xclip, arrives as our bitmap.
    const std::string made = folder + "/made.png";
    {
        child mk({"/usr/bin/convert", "-size", "6x4", "xc:#102030", made}, txt);
        ASSERT_TRUE(until([&] { return mk.exited(status); }, 20000));
    }
    Atom clipboard = XInternAtom(probe, "CLIPBOARD", False);
    clearclipboard();
    // Declared outside any inner block because it must go on owning the clipboard until the
    // picture has been fetched.
    child xclip(
        {"/usr/bin/xclip", "-display", display, "-selection", "clipboard", "-t", "image/png", "-i", "-quiet", made},
        txt);
    ASSERT_TRUE(until([&] { return XGetSelectionOwner(probe, clipboard) != None && hasclipboardpicture(); }));
    // The owner offers a PNG and nothing else, so no text may be reported.
    EXPECT_FALSE(hasclipboardtext());
    bitmap back;
    ASSERT_TRUE(getclipboardpicture(back));
    EXPECT_EQ(back.width(), 6);
    EXPECT_EQ(back.height(), 4);
    EXPECT_EQ(back.pixel(5, 3), rgb(0x10, 0x20, 0x30));
}

TEST_F(x11win, ClipboardSerialMovesOncePerOwnerAndTheClearEndsAnotherOwner) {
    const Atom clipboard = XInternAtom(probe, "CLIPBOARD", False);
    const std::string in = folder + "/in.txt", out = folder + "/out.txt";
    writefile(in, "owned by xclip");
    clearclipboard();
    ASSERT_TRUE(until([&] { return XGetSelectionOwner(probe, clipboard) == None; }));
    // The notice of our own clear arrives; after it the count rests.
    uint32_t before = clipboardserial();
    // The result is ignored on purpose: the notice may already have been counted, and then nothing
    // changes and the wait simply runs out after half a second.
    until([&] { return clipboardserial() != before; }, 500);
    before = clipboardserial();
    // Handling events a little longer shows that the count has come to rest; the sums below need a
    // steady starting value.
    waitevents(50);
    EXPECT_EQ(clipboardserial(), before);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        child xclip({"/usr/bin/xclip", "-display", display, "-selection", "clipboard", "-i", "-quiet", in}, out);
        ASSERT_TRUE(until([&] { return XGetSelectionOwner(probe, clipboard) != None; }));
        ASSERT_TRUE(until([&] { return clipboardserial() != before; }));
        // One new owner moves the count by one, however many formats it offers.
        EXPECT_EQ(clipboardserial(), before + 1);
        EXPECT_TRUE(hasclipboardtext());
        // Emptied although xclip owns it: xclip hears of it and ends.
        clearclipboard();
        int status = -1;
        ASSERT_TRUE(until([&] { return xclip.exited(status); }));
        EXPECT_EQ(XGetSelectionOwner(probe, clipboard), static_cast<Window>(None));
        EXPECT_FALSE(hasclipboardtext());
        // Two steps per round: one for xclip taking the clipboard and one for the clear.
        ASSERT_TRUE(until([&] { return clipboardserial() == before + 2; }));
        // The second round starts from here, which shows that a new owner after a clear is noticed
        // just like the first.
        before = clipboardserial();
    }
}

TEST_F(x11win, FileDroppedByAnXdndSourceArrivesAsAPath) {
    recorded log;
    window& w = make(rect{200, 200, 400, 400}, log);
    showandwait(w, log);
    Window target = w.nativeid();
    // The drag source: a window of the second connection that owns XdndSelection.
    Window source = XCreateSimpleWindow(probe, DefaultRootWindow(probe), 0, 0, 1, 1, 0, 0, 0);
    auto atom = [&](const char* n) { return XInternAtom(probe, n, False); };
    const Atom sel = atom("XdndSelection"), urilist = atom("text/uri-list");
    XSetSelectionOwner(probe, sel, source, CurrentTime);

    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(probe, target, atom("XdndAware"), 0, 1, False, AnyPropertyType, &type, &format, &n,
                                 &after, &data),
              Success);
    ASSERT_EQ(n, 1u);
    // The window announces version 5 of the drag protocol, which is also the version the source
    // names when it enters.
    EXPECT_EQ(*reinterpret_cast<long*>(data), 5);
    XFree(data);

    // The messages sent here all carry the source window in the first value; the other four depend
    // on the message. With an empty event mask the server delivers to the client that created the
    // target window.
    auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = target;
        ev.xclient.message_type = atom(message);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(source);
        ev.xclient.data.l[1] = l1, ev.xclient.data.l[2] = l2, ev.xclient.data.l[3] = l3, ev.xclient.data.l[4] = l4;
        XSendEvent(probe, target, False, NoEventMask, &ev);
        XFlush(probe);
    };
    // The top byte holds the version. The lowest bit stays clear because no more than three types
    // are offered, and these travel in the message itself, the usable one second.
    send("XdndEnter", 5L << 24, static_cast<long>(atom("text/plain")), static_cast<long>(urilist), 0);
    // The position is in screen coordinates, packed with x in the upper 16 bits: (250, 260) is
    // (50, 60) in a window placed at (200, 200).
    send("XdndPosition", 0, (250L << 16) | 260L, CurrentTime, static_cast<long>(atom("XdndActionCopy")));

    // Lines end in CR LF. The web address names no local file and must be left out, and %20 has to
    // come back as a space.
    const std::string list = "file:///tmp/dropped%20file.txt\r\nhttp://elsewhere.invalid/\r\nfile:///tmp/two\r\n";
    bool accepted = false, dropped = false, finished = false, finishok = false;
    ASSERT_TRUE(until([&] {
        // The probe plays the source in the same thread, so its queue is drained on every try
        // while until handles the target's events in between. A blocking read here would stop both
        // sides.
        while (XPending(probe)) {
            XEvent ev;
            XNextEvent(probe, &ev);
            if (ev.type == ClientMessage && ev.xclient.message_type == atom("XdndStatus")) {
                accepted = (ev.xclient.data.l[1] & 1) != 0;
                // The drop may follow only once the target has accepted, and the flag keeps a
                // second status message from sending it again.
                if (accepted && !dropped) {
                    send("XdndDrop", 0, CurrentTime, 0, 0);
                    dropped = true;
                }
            } else if (ev.type == ClientMessage && ev.xclient.message_type == atom("XdndFinished")) {
                finished = true;
                finishok = (ev.xclient.data.l[1] & 1) != 0;
            } else if (ev.type == SelectionRequest) {
                const auto& req = ev.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = req.requestor;
                reply.xselection.selection = req.selection;
                reply.xselection.target = req.target;
                reply.xselection.time = req.time;
                // An empty property refuses the request. It stays that way for any type other than
                // the file list, so the requestor gets an answer in either case.
                reply.xselection.property = None;
                if (req.target == urilist) {
                    // The data must be in the requestor's property before the notice goes out,
                    // since the notice tells it to read.
                    XChangeProperty(probe, req.requestor, req.property, urilist, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
                    reply.xselection.property = req.property;
                }
                XSendEvent(probe, req.requestor, False, NoEventMask, &reply);
                XFlush(probe);
            }
        }
        // Both ends have to be done: the source has been told of the finish and the window has
        // received its event.
        return finished && !log.take(eventkind::dropfiles).empty();
    }));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(finishok);
    const auto drops = log.take(eventkind::dropfiles);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].files,
              (std::vector<std::string>{sys::systempath("/tmp/dropped file.txt"), sys::systempath("/tmp/two")}));
    EXPECT_EQ(drops[0].x, 50);
    EXPECT_EQ(drops[0].y, 60);
    XDestroyWindow(probe, source);
}

TEST_F(x11win, WorkAreaComesFromTheRootWindow) {
    const Window root = DefaultRootWindow(probe);
    const Atom workareaatom = XInternAtom(probe, "_NET_WORKAREA", False);
    // Without the property the work area falls back to the whole screen, so any earlier value is
    // removed first.
    XDeleteProperty(probe, root, workareaatom);
    XSync(probe, False);
    EXPECT_TRUE(until([&] { return workarea() == rect{0, 0, screenwidth(), screenheight()}; }));
    // Two desktops with x, y, width and height each; the first must be used and the tiny second
    // one ignored. The top is 28 and the height is the screen's less 68, so the bottom edge lies
    // 40 above the screen's.
    long area[8] = {0, 28, screenwidth(), screenheight() - 28 - 40, 5, 5, 10, 10};
    XChangeProperty(probe, root, workareaatom, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(area),
                    8);
    XSync(probe, False);
    // The change is seen once its notice has come in; until then the last reading stands.
    EXPECT_TRUE(until([&] { return workarea() == rect{0, 28, screenwidth(), screenheight() - 40}; }));
    // Besides testing the way back, this leaves the root window without the property for the tests
    // that follow.
    XDeleteProperty(probe, root, workareaatom);
    XSync(probe, False);
    EXPECT_TRUE(until([&] { return workarea() == rect{0, 0, screenwidth(), screenheight()}; }));
}

TEST_F(x11win, StatesAndCursorsWithoutAWindowManager) {
    recorded log;
    window& w = make(rect{10, 10, 110, 60}, log);
    showandwait(w, log);
    w.setstayontop(true); // best effort: no window manager, no error
    EXPECT_TRUE(w.stayontop());
    w.minimize();
    EXPECT_TRUE(w.minimized());
    // With no window manager to carry out the request, minimizing still has to take the window off
    // the screen.
    EXPECT_TRUE(until([&] { return !viewable(w); }));
    w.restore();
    EXPECT_FALSE(w.minimized());
    EXPECT_TRUE(until([&] { return viewable(w); }));

    w.setcursor(cursorshape::hand);
    EXPECT_EQ(w.cursor(), cursorshape::hand);
    picture32 p{16, 16, std::vector<uint32_t>(256, 0xFF00FF00)};
    w.setcursorpicture(p, 8, 8);
    EXPECT_EQ(w.cursor(), cursorshape::custom);
    w.seticon(p);
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    ASSERT_TRUE(until([&] {
        // Each try allocates a new block, so that of the last try is freed before the next read.
        if (data) XFree(data), data = nullptr;
        return XGetWindowProperty(probe, w.nativeid(), XInternAtom(probe, "_NET_WM_ICON", False), 0, 1000, False,
                                  AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
               n == 2u + 256u;
    }));
    EXPECT_EQ(reinterpret_cast<long*>(data)[0], 16);
    // The property holds width, height and then the pixels, 2 + 256 values in all, so index 2 is
    // the first pixel. The mask removes a sign extension that a 64-bit long may carry in its upper
    // half.
    EXPECT_EQ(static_cast<unsigned long>(reinterpret_cast<long*>(data)[2]) & 0xFFFFFFFFul, 0xFF00FF00ul);
    XFree(data);
}

TEST_F(x11win, PopupEndsWithAClickOutsideIt) {
    recorded olog, plog;
    window& owner = make(rect{100, 100, 400, 300}, olog);
    showandwait(owner, olog);
    // Built by hand because the helper does not set an owner, and this test is about what the
    // owner gets to see.
    createparams p;
    p.kind = windowkind::popup;
    p.bounds = rect{150, 150, 250, 220};
    p.owner = &owner;
    wins.push_back(createwindow(p));
    window& pop = *wins.back();
    pop.sethandler([&plog](window&, const event& e) { plog.events.push_back(e); });
    showandwait(pop, plog);
    ASSERT_TRUE(until([&] { return pop.active(); })); // a pop-up takes the keyboard when it shows

    // A click inside the pop-up stays with it.
    const int screen = DefaultScreen(probe);
    XTestFakeMotionEvent(probe, screen, 160, 160, CurrentTime);
    XTestFakeButtonEvent(probe, 1, True, CurrentTime);
    XTestFakeButtonEvent(probe, 1, False, CurrentTime);
    XFlush(probe);
    ASSERT_TRUE(until([&] { return !plog.take(eventkind::mouseup).empty(); }));
    EXPECT_EQ(plog.take(eventkind::mousedown).at(0).x, 10);
    EXPECT_TRUE(plog.take(eventkind::deactivate).empty());

    // A click on the desktop ends it and reaches nobody else.
    XTestFakeMotionEvent(probe, screen, 900, 800, CurrentTime);
    XTestFakeButtonEvent(probe, 1, True, CurrentTime);
    XTestFakeButtonEvent(probe, 1, False, CurrentTime);
    XFlush(probe);
    ASSERT_TRUE(until([&] { return !plog.take(eventkind::deactivate).empty(); }));
    EXPECT_FALSE(pop.active());
    // Still the one press from the click inside.
    EXPECT_EQ(plog.take(eventkind::mousedown).size(), 1u);
    EXPECT_TRUE(olog.take(eventkind::mousedown).empty());

    // Shown again, a press on its owner ends it too, and the owner gets the press.
    plog.events.clear();
    // The log is cleared before the pop-up is hidden and shown again, so the wait that follows
    // needs a fresh paint.
    pop.hide();
    showandwait(pop, plog);
    ASSERT_TRUE(until([&] { return pop.active(); }));
    // (350, 280) is on the owner but outside the pop-up, and is column 250 of the owner. Here the
    // click that ends the pop-up is not swallowed.
    XTestFakeMotionEvent(probe, screen, 350, 280, CurrentTime);
    XTestFakeButtonEvent(probe, 1, True, CurrentTime);
    XTestFakeButtonEvent(probe, 1, False, CurrentTime);
    XFlush(probe);
    ASSERT_TRUE(until([&] { return !olog.take(eventkind::mouseup).empty(); }));
    EXPECT_EQ(plog.take(eventkind::deactivate).size(), 1u);
    EXPECT_EQ(olog.take(eventkind::mousedown).at(0).x, 250);
    EXPECT_TRUE(plog.take(eventkind::mousedown).empty());
}

// Hidden while it has the keyboard, a pop-up gives it straight back to its owner: the focus
// never reverts to the root, where keys would reach whatever window the pointer is over.
TEST_F(x11win, AHiddenPopupHandsTheKeyboardBackToItsOwner) {
    recorded olog, blog, plog;
    window& behind = make(rect{0, 0, 600, 500}, blog);
    showandwait(behind, blog);
    window& owner = make(rect{100, 100, 400, 300}, olog);
    showandwait(owner, olog);
    focus(owner);
    createparams p;
    p.kind = windowkind::popup;
    p.bounds = rect{150, 280, 250, 380}; // hangs below the owner, over the window behind
    p.owner = &owner;
    wins.push_back(createwindow(p));
    window& pop = *wins.back();
    pop.sethandler([&plog](window&, const event& e) { plog.events.push_back(e); });
    // The pointer rests on the pop-up below the owner's bottom edge at 300. When the pop-up goes,
    // the window behind is under it, and that is where keys would land if the focus fell back to
    // the root.
    XTestFakeMotionEvent(probe, DefaultScreen(probe), 200, 350, CurrentTime);
    XFlush(probe);
    showandwait(pop, plog);
    ASSERT_TRUE(until([&] { return pop.active(); }));
    ASSERT_TRUE(until([&] { return !owner.active(); }));
    // Drops the activation from the start of the test, so the count below covers the hand-back
    // alone.
    olog.events.clear();
    pop.hide();
    ASSERT_TRUE(until([&] { return owner.active(); }));
    EXPECT_EQ(olog.take(eventkind::activate).size(), 1u);
    int revert = 0;
    Window focused = 0;
    // Asked of the server, since the owner's own idea of being active could differ from where keys
    // really go.
    XGetInputFocus(probe, &focused, &revert);
    EXPECT_EQ(focused, owner.nativeid());
    key(XK_a, true);
    key(XK_a, false);
    ASSERT_TRUE(until([&] { return !olog.take(eventkind::keyup).empty(); }));
    // The owner's key-up has arrived, so by now a key press gone astray would have been sent to
    // the window behind.
    EXPECT_TRUE(blog.take(eventkind::keydown).empty());
}

TEST_F(x11win, AHintPopupLeavesTheKeyboardAndTheMouseToItsOwner) {
    recorded olog, hlog;
    window& owner = make(rect{100, 100, 400, 300}, olog);
    showandwait(owner, olog);
    owner.activate();
    ASSERT_TRUE(until([&] { return owner.active(); }));
    createparams p;
    p.kind = windowkind::popup;
    p.bounds = rect{150, 150, 250, 180};
    p.owner = &owner;
    // The one setting that differs from the pop-ups above: it shows without taking the keyboard or
    // grabbing the pointer.
    p.activates = false;
    wins.push_back(createwindow(p));
    window& hint = *wins.back();
    hint.sethandler([&hlog](window&, const event& e) { hlog.events.push_back(e); });
    showandwait(hint, hlog);
    // Checked after the first paint, by which time an ordinary pop-up would be taking the focus.
    EXPECT_FALSE(hint.active());
    // No pointer grab: a press on the owner is the owner's alone, and it stays active.
    XTestFakeMotionEvent(probe, DefaultScreen(probe), 350, 280, CurrentTime);
    XTestFakeButtonEvent(probe, 1, True, CurrentTime);
    XTestFakeButtonEvent(probe, 1, False, CurrentTime);
    XFlush(probe);
    ASSERT_TRUE(until([&] { return !olog.take(eventkind::mouseup).empty(); }));
    EXPECT_TRUE(owner.active());
    EXPECT_TRUE(olog.take(eventkind::deactivate).empty());
    // No loss is reported to the hint either, because it did not become active.
    EXPECT_TRUE(hlog.take(eventkind::deactivate).empty());
    int revert = 0;
    Window focus = 0;
    XGetInputFocus(probe, &focus, &revert);
    EXPECT_EQ(focus, owner.nativeid());
}

TEST_F(x11win, TheEventLoopDeliversXEvents) {
    // No waitevents here: only the event loop's rounds (the watched connection and the hook
    // that flushes requests and drains Xlib's queue) bring the events in.
    recorded log;
    window& w = make(rect{30, 30, 130, 90}, log);
    w.show();
    // The loop is written out here because until calls waitevents, which would bring the events in
    // by the very way this test leaves out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((log.take(eventkind::paint).empty() || !viewable(w)) && std::chrono::steady_clock::now() < end)
        plat::app::processmessages();
    EXPECT_FALSE(log.take(eventkind::paint).empty());
    // A round trip of our own (reading the cursor) must not strand events in Xlib's queue.
    XTestFakeMotionEvent(probe, DefaultScreen(probe), 40, 50, CurrentTime);
    // Waits until the server has carried out the movement, so its event is already on the way when
    // the cursor is read next.
    XSync(probe, False);
    (void)cursorpos();
    // While waiting for its answer, the cursor reading may have moved the event from the socket
    // into Xlib's queue. The socket then shows nothing to read, so a loop that watched it alone
    // would run into this time limit.
    const auto end2 = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (log.take(eventkind::mousemove).empty() && std::chrono::steady_clock::now() < end2)
        plat::app::processmessages();
    ASSERT_FALSE(log.take(eventkind::mousemove).empty());
    // Screen column 40 less the window's left edge at 30.
    EXPECT_EQ(log.take(eventkind::mousemove).back().x, 10);
}
