// The window interface on the headless back end: input codes, routing, capture, presentation,
// shapes, screen, clipboard and message boxes.
#include "platform/app/app.h"
#include "platform/sys/paths.h"
#include "platform/sys/time.h"
#include "platform/win/formats.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_LATIN9
#define XK_CURRENCY
#include <X11/keysymdef.h>

#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <vector>

using namespace plat;
using namespace plat::win;

namespace {

// A window that records what reaches its handler.
struct recorder {
    std::unique_ptr<window> w;
    std::vector<event> events;

    explicit recorder(const rect& r, windowkind kind = windowkind::toplevel) : recorder(params(r, kind)) {}
    explicit recorder(const createparams& p) : w(createwindow(p)) {
        // The handler keeps the address of this recorder, so a recorder has to stay where it was
        // built. Events sent while the window is being created come before the handler and are not
        // recorded.
        w->sethandler([this](window&, const event& e) { events.push_back(e); });
    }
    static createparams params(const rect& r, windowkind kind) {
        createparams p;
        p.kind = kind;
        p.bounds = r;
        return p;
    }
    // Copies the matching events and leaves the record alone, so counts add up over a test until
    // events is cleared: a second press makes the size 2, not 1.
    std::vector<event> take(eventkind k) {
        std::vector<event> out;
        for (const auto& e : events)
            if (e.kind == k) out.push_back(e);
        return out;
    }
};

class headlesswin : public ::testing::Test {
protected:
    void SetUp() override { useheadless(); }
};

} // namespace

TEST_F(headlesswin, KeysArriveWithVirtualCodesAndWindows1252Characters) {
    // base is the keysym of the key without modifiers and decides the virtual code; sym is what
    // the key yields with them and decides the character. Shift+1 thus has base XK_1 and sym
    // XK_exclam, giving the code of '1' but the character '!'.
    struct keycase {
        unsigned long base, sym;
        uint8_t shift;
        int vk, ch; // ch -1: no key press
    };
    // Ctrl with a letter types the letter's place in the alphabet, so Ctrl+Z gives 26 and
    // Ctrl+Shift+A gives 1. Keysyms from 0x1000000 on carry a Unicode code point in their lower
    // part: 0x10020AC is U+20AC, the euro sign, which Windows-1252 keeps at 0x80.
    const keycase cases[] = {
        {XK_a, XK_a, 0, 'A', 'a'},
        {XK_a, XK_A, ssshift, 'A', 'A'},
        {XK_z, XK_z, ssctrl, 'Z', 26},
        {XK_a, XK_a, ssctrl | ssshift, 'A', 1},
        {XK_m, XK_m, ssalt, 'M', -1}, // Alt+letter is an accelerator, not typing
        {XK_1, XK_exclam, ssshift, '1', '!'},
        {XK_0, XK_0, 0, '0', '0'},
        {XK_BackSpace, XK_BackSpace, 0, 8, 8},
        {XK_Tab, XK_Tab, 0, 9, 9},
        {XK_Return, XK_Return, 0, 13, 13},
        {XK_KP_Enter, XK_KP_Enter, 0, 13, 13},
        {XK_Escape, XK_Escape, 0, 27, 27},
        {XK_Prior, XK_Prior, 0, 33, -1},
        {XK_Next, XK_Next, 0, 34, -1},
        {XK_End, XK_End, 0, 35, -1},
        {XK_Home, XK_Home, 0, 36, -1},
        {XK_Left, XK_Left, 0, 37, -1},
        {XK_Up, XK_Up, 0, 38, -1},
        {XK_Right, XK_Right, ssctrl, 39, -1},
        {XK_Down, XK_Down, 0, 40, -1},
        {XK_Delete, XK_Delete, 0, 46, -1},
        {XK_F1, XK_F1, 0, 112, -1},
        {XK_F24, XK_F24, 0, 135, -1},
        {XK_Shift_L, XK_Shift_L, 0, 16, -1},
        {XK_Control_R, XK_Control_R, 0, 17, -1},
        {XK_Alt_L, XK_Alt_L, 0, 18, -1},
        {XK_space, XK_space, 0, 32, ' '},
        {XK_e, XK_EuroSign, ssctrl | ssalt, 'E', 0x80}, // AltGr+E
        {XK_e, 0x10020AC, ssctrl | ssalt, 'E', 0x80},   // the same as a Unicode keysym
        {XK_o, XK_oe, 0, 'O', 0x9C},
        {XK_o, 0x1000153, 0, 'O', 0x9C},
        {XK_a, XK_adiaeresis, 0, 'A', 0xE4},
        {XK_s, 0x1000161, 0, 'S', 0x9A}, // s with caron
        {XK_x, 0x1000416, 0, 'X', -1},   // a Cyrillic letter the code page lacks
        {XK_KP_5, XK_KP_5, 0, 101, '5'},
        {XK_Return, XK_Return, ssctrl, 13, 10},
    };
    recorder r({10, 10, 110, 110});
    r.w->show();
    // Keystrokes are delivered to the active window, so without this the recorder would stay
    // empty.
    r.w->activate();
    for (const auto& c : cases) {
        r.events.clear();
        headless::injectkeystroke(c.base, c.shift, c.sym);
        SCOPED_TRACE(testing::Message() << "keysym 0x" << std::hex << c.sym << " shift " << int(c.shift));
        auto downs = r.take(eventkind::keydown), ups = r.take(eventkind::keyup), presses = r.take(eventkind::keypress);
        ASSERT_EQ(downs.size(), 1u);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(downs[0].key, c.vk);
        EXPECT_EQ(ups[0].key, c.vk);
        // Other state bits are masked out. The rows for Shift, Ctrl and Alt themselves expect 0
        // here, because the state is the one before the key went down.
        EXPECT_EQ(downs[0].shift & (ssshift | ssctrl | ssalt), c.shift);
        if (c.ch < 0) {
            EXPECT_TRUE(presses.empty());
        } else {
            ASSERT_EQ(presses.size(), 1u);
            EXPECT_EQ(presses[0].ch, c.ch);
        }
        // Down, then the typed character, then up.
        EXPECT_EQ(r.events.front().kind, eventkind::keydown);
        EXPECT_EQ(r.events.back().kind, eventkind::keyup);
    }
}

TEST_F(headlesswin, KeysGoToTheActiveWindowOnly) {
    recorder a({0, 0, 50, 50}), b({100, 0, 150, 50});
    a.w->show();
    b.w->show();
    a.w->activate();
    headless::injectkeystroke(XK_q);
    EXPECT_EQ(a.take(eventkind::keydown).size(), 1u);
    EXPECT_TRUE(b.take(eventkind::keydown).empty());
    // The point (120, 20) lies in b alone, so this press moves the activation there, and each
    // window hears of the change once.
    headless::injectmouse(headless::mouseaction::down, mousebutton::left, 120, 20);
    EXPECT_TRUE(b.w->active());
    EXPECT_FALSE(a.w->active());
    EXPECT_EQ(a.take(eventkind::deactivate).size(), 1u);
    EXPECT_EQ(b.take(eventkind::activate).size(), 1u);
}

TEST_F(headlesswin, APopupTakesTheActivationAndAPressOutsideTakesItAway) {
    // The owner covers 0..300 x 0..200 and the pop-up 50..150 x 50..100. So (60, 60) hits the
    // pop-up lying over its owner, (250, 150) hits the owner only, and (900, 700) hits neither.
    struct presscase {
        const char* where;
        point at;
        bool staysactive;
        size_t ownerpresses;
    } cases[] = {
        {"inside", {60, 60}, true, 0},
        {"on the owner", {250, 150}, false, 1},
        {"on the desktop", {900, 700}, false, 0},
    };
    for (const presscase& c : cases) {
        SCOPED_TRACE(c.where);
        // Both windows are made anew for each case, so the event counts below start from zero.
        recorder owner({0, 0, 300, 200});
        owner.w->show();
        owner.w->activate();
        createparams p = recorder::params({50, 50, 150, 100}, windowkind::popup);
        p.owner = owner.w.get();
        recorder pop(p);
        pop.w->show();
        EXPECT_TRUE(pop.w->active()); // it takes the keyboard as it shows
        EXPECT_EQ(owner.take(eventkind::deactivate).size(), 1u);
        headless::injectmouse(headless::mouseaction::down, mousebutton::left, c.at.x, c.at.y);
        headless::injectmouse(headless::mouseaction::up, mousebutton::left, c.at.x, c.at.y);
        EXPECT_EQ(pop.w->active(), c.staysactive);
        EXPECT_EQ(pop.take(eventkind::deactivate).size(), c.staysactive ? 0u : 1u);
        EXPECT_EQ(pop.take(eventkind::mousedown).size(), c.staysactive ? 1u : 0u);
        // The press that takes the activation from the pop-up is not swallowed: if it lands on the
        // owner, the owner receives it as an ordinary press.
        EXPECT_EQ(owner.take(eventkind::mousedown).size(), c.ownerpresses);
    }

    // A hint pop-up takes nothing: its owner keeps the keyboard.
    recorder owner({0, 0, 300, 200});
    owner.w->show();
    owner.w->activate();
    createparams p = recorder::params({50, 50, 150, 100}, windowkind::popup);
    // This flag is what separates a hint from the pop-ups above; the kind and the bounds are the
    // same.
    p.activates = false;
    recorder hint(p);
    hint.w->show();
    EXPECT_TRUE(hint.w->visible());
    EXPECT_FALSE(hint.w->active());
    EXPECT_TRUE(hint.take(eventkind::activate).empty());
    EXPECT_TRUE(owner.w->active());
    EXPECT_TRUE(owner.take(eventkind::deactivate).empty());
}

// As under a window manager: a top-level window's activation arrives with the next events
// read; a pop-up still takes it at once, and a window that hid meanwhile never gets it.
TEST_F(headlesswin, DeferredActivationArrivesWithTheNextEventsRead) {
    headless::deferactivation(true);
    recorder a({0, 0, 300, 200}), b({400, 0, 700, 200});
    a.w->show();
    b.w->show();
    a.w->activate();
    EXPECT_FALSE(a.w->active());
    // The zero limit means no waiting, yet the answer is true because there is something to read,
    // and reading it delivers the activation.
    EXPECT_TRUE(waitevents(0));
    EXPECT_TRUE(a.w->active());
    EXPECT_EQ(a.take(eventkind::activate).size(), 1u);

    b.w->activate();
    // b hides between asking for the activation and the next read, so the request lapses and a,
    // active since the first read, stays so.
    b.w->hide();
    dispatchevents();
    EXPECT_TRUE(a.w->active());
    EXPECT_TRUE(b.take(eventkind::activate).empty());

    createparams p = recorder::params({50, 50, 150, 100}, windowkind::popup);
    p.owner = a.w.get();
    recorder pop(p);
    pop.w->show();
    // No events were read since the pop-up was shown, so its activation cannot have been deferred.
    EXPECT_TRUE(pop.w->active());
    pop.w->hide();
    // Asked for while deferral is still on; no read follows, so only the end of the deferral on
    // the next line can grant it.
    a.w->activate();
    headless::deferactivation(false); // what was asked for is granted as the deferral ends
    EXPECT_TRUE(a.w->active());
    // From here on an activation takes effect at once again, with no events read in between.
    b.w->show();
    b.w->activate();
    EXPECT_TRUE(b.w->active());
}

TEST_F(headlesswin, HeldButtonKeepsTheMouseWithThePressingWindow) {
    recorder a({0, 0, 100, 100}), b({200, 0, 300, 100});
    a.w->show();
    b.w->show();
    // The press lands in a, which from then on owns the mouse. The move and the release that
    // follow lie over b, from x = 200 on, and still have to reach a.
    headless::injectmouse(headless::mouseaction::down, mousebutton::right, 50, 50);
    headless::injectmouse(headless::mouseaction::move, mousebutton::right, 250, 40, ssshift);
    headless::injectmouse(headless::mouseaction::up, mousebutton::right, 260, 30);
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, 270, 20);

    auto downs = a.take(eventkind::mousedown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].button, mousebutton::right);
    EXPECT_EQ(downs[0].x, 50);
    auto moves = a.take(eventkind::mousemove);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, 250); // client coordinates beyond the window's own width
    EXPECT_EQ(moves[0].y, 40);
    // Shift comes from the injected move and the button bit from the press still being held, so a
    // handler can recognise a drag from the move alone.
    EXPECT_EQ(moves[0].shift, ssshift | ssright);
    auto ups = a.take(eventkind::mouseup);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].x, 260);
    EXPECT_EQ(ups[0].shift, ssright); // the state before the release, as a button event carries it
    // After the release the mouse belongs to whatever lies under it.
    auto bmoves = b.take(eventkind::mousemove);
    ASSERT_EQ(bmoves.size(), 1u);
    // Client coordinates again: the screen position 270 less b's left edge of 200.
    EXPECT_EQ(bmoves[0].x, 70);
    EXPECT_TRUE(b.take(eventkind::mousedown).empty());
}

TEST_F(headlesswin, ExplicitCaptureTakesEveryMouseEventUntilReleased) {
    recorder a({0, 0, 100, 100}), b({200, 0, 300, 100});
    a.w->show();
    b.w->show();
    // No button is down here, so the capture alone has to bring the events to b, although the
    // pointer is over a at (10, 10).
    b.w->setcapture();
    EXPECT_TRUE(b.w->captured());
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, 10, 10);
    headless::injectwheel(-2, 10, 10);
    EXPECT_TRUE(a.take(eventkind::mousemove).empty());
    auto moves = b.take(eventkind::mousemove);
    ASSERT_EQ(moves.size(), 1u);
    // The pointer is left of the capturing window, so the client coordinate goes negative: 10 -
    // 200 = -190.
    EXPECT_EQ(moves[0].x, -190);
    auto wheels = b.take(eventkind::wheel);
    ASSERT_EQ(wheels.size(), 1u);
    // One wheel notch counts 120, so two notches towards the user give -240. The wheel follows the
    // capture just as the moves do.
    EXPECT_EQ(wheels[0].delta, -240);

    a.w->setcapture(); // taking the capture away tells the old holder
    EXPECT_EQ(b.take(eventkind::capturelost).size(), 1u);
    EXPECT_FALSE(b.w->captured());
    a.w->releasecapture();
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, 210, 10);
    // With no capture left, the position decides: 210 lies inside b. The count is 2 because the
    // captured move from before is still on record.
    EXPECT_EQ(b.take(eventkind::mousemove).size(), 2u);
}

TEST_F(headlesswin, PresentPutsOnlyTheRectangleOnScreen) {
    recorder r({0, 0, 40, 30});
    r.w->buffer().clear(rgb(0, 0, 255));
    r.w->show(); // the paint request that showing makes puts the whole buffer on screen
    flushpresents();
    // This refers to the back end's own picture of the screen, so the later checks see each flush
    // without fetching it again.
    const auto& screen = headless::presented(*r.w);
    EXPECT_EQ(headless::presentcount(*r.w), 1);
    EXPECT_EQ(screen.pixel(39, 29), rgb(0, 0, 255));
    r.w->buffer().clear(rgb(255, 0, 0));
    EXPECT_EQ(screen.pixel(5, 4), rgb(0, 0, 255)); // drawing alone shows nothing
    r.w->present(rect{-10, -10, 10, 5});           // clipped to the window
    flushpresents();
    // The rectangle began at (-10, -10) and is cut to the window's corner. Right and bottom edges
    // are exclusive, so pixel (9, 4) is the last one to turn red, while (10, 4) and (9, 5) stay
    // blue.
    EXPECT_EQ(headless::lastpresented(*r.w), (rect{0, 0, 10, 5}));
    EXPECT_EQ(screen.pixel(9, 4), rgb(255, 0, 0));
    EXPECT_EQ(screen.pixel(10, 4), rgb(0, 0, 255));
    EXPECT_EQ(screen.pixel(9, 5), rgb(0, 0, 255));
    r.w->present(rect{50, 50, 60, 60}); // nothing of the window: nothing happens
    flushpresents();
    // Still 2, one for the show and one for the clipped rectangle: a present that misses the
    // window does not even count as an empty one.
    EXPECT_EQ(headless::presentcount(*r.w), 2);
    r.w->presentall();
    flushpresents();
    EXPECT_EQ(screen.pixel(39, 29), rgb(255, 0, 0));
}

// A scroll moves pixels of the buffer and of the screen alike, with no present; pending damage
// moves with its pixels; the rows nothing moved into keep theirs.
TEST_F(headlesswin, ScrollMovesTheBufferTheScreenAndTheDamageTogether) {
    struct row {
        const char* what;
        rect area;
        int dx, dy;
    } rows[] = {
        {"whole width up", {0, 0, 40, 30}, 0, -7},
        {"part of the width down", {5, 4, 30, 26}, 0, 6},
        {"sideways, past the buffer's edge", {10, -5, 60, 20}, -3, 0},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.what);
        recorder r({0, 0, 40, 30});
        // Each pixel's colour holds its own coordinates, so after the scroll a colour tells
        // exactly where the pixel came from.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                r.w->buffer().setpixel(x, y, rgb(x, y, 7));
        r.w->show();
        flushpresents();
        // Showing has already presented once, so the check below compares with this count instead
        // of with zero.
        const int presents = headless::presentcount(*r.w);
        r.w->buffer().setpixel(20, 15, rgb(255, 255, 255)); // drawn, not yet on screen: damage
        r.w->present(rect{20, 15, 21, 16});
        // A copy, taken after the white pixel was drawn, because the scroll changes the buffer in
        // place.
        const bitmap before = r.w->buffer();
        r.w->scroll(c.area, c.dx, c.dy);
        // The expected result works on the area cut to the 40 x 30 buffer: the third row's {10,
        // -5, 60, 20} becomes {10, 0, 40, 20}.
        const rect a{std::max(c.area.left, 0), std::max(c.area.top, 0), std::min(c.area.right, 40),
                     std::min(c.area.bottom, 30)};
        // A pixel changes only if both it and its source lie in the area. With the whole width
        // moved up by 7, (0, 22) comes from (0, 29), but (0, 23) would need row 30, which does not
        // exist, and so keeps its own colour.
        auto moved = [&](int x, int y) { // where (x, y)'s pixel now comes from
            const bool into = x >= a.left && x < a.right && y >= a.top && y < a.bottom;
            const int sx = x - c.dx, sy = y - c.dy;
            return into && sx >= a.left && sx < a.right && sy >= a.top && sy < a.bottom ? point{sx, sy} : point{x, y};
        };
        const bitmap& screen = headless::presented(*r.w);
        // A scroll that presented the area again would give the same pixels, so only the count can
        // tell the two apart.
        EXPECT_EQ(headless::presentcount(*r.w), presents);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const point from = moved(x, y);
                ASSERT_EQ(r.w->buffer().pixel(x, y), before.pixel(from.x, from.y)) << x << "," << y;
                // Unlike the buffer, the screen still shows the old colour where the white pixel
                // was drawn, since that damage has not been flushed; the scroll must not bring it
                // out early.
                ASSERT_EQ(screen.pixel(x, y), rgb(from.x, from.y, 7)) << x << "," << y;
            }
        const point at{20 + c.dx, 15 + c.dy}; // every area holds the drawn pixel
        // If the damage stayed at (20, 15), the flush would present the wrong place and the white
        // pixel would never show. For the first row it has to be found at (20, 8).
        EXPECT_TRUE(r.w->damage().contains(at.x, at.y));
        flushpresents();
        EXPECT_EQ(screen.pixel(at.x, at.y), rgb(255, 255, 255));
        // With the moved damage flushed, screen and buffer agree everywhere; a difference here is
        // a pixel that neither the scroll nor the flush brought up to date.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(screen.pixel(x, y), r.w->buffer().pixel(x, y)) << x << "," << y;
    }
}

// Presenting only collects damage; the loop's round puts all of it on screen in one flush.
TEST_F(headlesswin, PresentsOfOneRoundReachTheScreenOnceAsOneRegion) {
    recorder r({0, 0, 100, 80});
    r.w->buffer().clear(rgb(0, 0, 255));
    r.w->show();
    // Uses up the paint request from showing, so the single present counted next is the starting
    // point for the rest.
    app::processmessages();
    ASSERT_EQ(headless::presentcount(*r.w), 1);
    r.w->buffer().clear(rgb(255, 0, 0));
    std::vector<rect> parts;
    for (int i = 0; i < 9; ++i)
        parts.push_back(rect{i * 10, i * 5, i * 10 + 15, i * 5 + 8}); // each overlaps the next
    for (const rect& p : parts)
        r.w->present(p);
    const rect corner{-20, 70, 5, 200}; // only 0..5 x 70..80 lies in the window
    r.w->present(region::fromrect(corner));
    // The corner piece is entered as it should look after clipping to the 100 x 80 window.
    parts.push_back(rect{0, 70, 5, 80});
    const region want = region::fromrects(parts);
    // One region grew present by present and the other was built in one go; overlaps must not make
    // them differ.
    EXPECT_EQ(r.w->damage(), want);
    EXPECT_EQ(headless::presentcount(*r.w), 1); // nothing on screen before the round ends
    // (5, 2) lies in the first rectangle and is already red in the buffer, so blue here means that
    // the screen is still waiting.
    EXPECT_EQ(headless::presented(*r.w).pixel(5, 2), rgb(0, 0, 255));

    app::processmessages();
    EXPECT_EQ(headless::presentcount(*r.w), 2);
    EXPECT_EQ(headless::lastpresentedregion(*r.w), want);
    EXPECT_TRUE(r.w->damage().empty());
    const bitmap& screen = headless::presented(*r.w);
    // The rectangles run along a diagonal, so a flush of their bounding box would also turn the
    // pixels beside them red. Checking the whole window catches that.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(screen.pixel(x, y), want.contains(x, y) ? rgb(255, 0, 0) : rgb(0, 0, 255)) << x << "," << y;
    app::processmessages(); // a round with nothing presented shows nothing
    EXPECT_EQ(headless::presentcount(*r.w), 2);

    // Damage of a buffer that shrank before the flush keeps to the new size.
    r.w->present(rect{50, 40, 100, 80});
    r.w->setbounds(rect{0, 0, 60, 50}); // its paint request presents all of the new size
    app::processmessages();
    EXPECT_EQ(headless::lastpresentedregion(*r.w), region::fromrect({0, 0, 60, 50}));
}

TEST_F(headlesswin, PointerEnterAndLeaveFollowTheWindowUnderIt) {
    recorder a({0, 0, 100, 100}), b({100, 0, 200, 100});
    a.w->show();
    b.w->show();
    std::vector<std::pair<char, eventkind>> seen;
    // These handlers replace the recorders' own, so take would find nothing new from here on. Both
    // write into one list, because the order between the two windows is what is checked.
    for (auto* rec : {&a, &b}) {
        const char name = rec == &a ? 'a' : 'b';
        rec->w->sethandler([&seen, name](window&, const event& e) {
            if (e.kind == eventkind::mouseenter || e.kind == eventkind::mouseleave || e.kind == eventkind::mousemove)
                seen.emplace_back(name, e.kind);
        });
    }
    using ek = eventkind;
    // Puts the pointer outside both windows first; it adds nothing to the list, and the move that
    // follows is then a true entry into a.
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, 300, 50); // the desktop
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, 50, 50);
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, 60, 50);
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, 150, 50);
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, 300, 50);
    // Entering comes before the first move inside, and the old window is left before the new one
    // is entered. A further move within a repeats no enter, and going back to the desktop brings a
    // leave and no move.
    EXPECT_EQ(seen, (std::vector<std::pair<char, eventkind>>{{'a', ek::mouseenter},
                                                             {'a', ek::mousemove},
                                                             {'a', ek::mousemove},
                                                             {'a', ek::mouseleave},
                                                             {'b', ek::mouseenter},
                                                             {'b', ek::mousemove},
                                                             {'b', ek::mouseleave}}));
    // A held button keeps the moves with the pressing window; the hover still follows the pointer.
    seen.clear();
    headless::injectmouse(headless::mouseaction::down, mousebutton::left, 50, 50);
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, 150, 50);
    headless::injectmouse(headless::mouseaction::up, mousebutton::left, 150, 50);
    // The press enters a, coming from the desktop. The move to (150, 50) then changes the hover
    // from a to b, but the move event itself goes to a, which holds the button. The release adds
    // nothing, as the pointer is already over b and this list takes no button events.
    EXPECT_EQ(seen, (std::vector<std::pair<char, eventkind>>{
                        {'a', ek::mouseenter}, {'a', ek::mouseleave}, {'b', ek::mouseenter}, {'a', ek::mousemove}}));
    // Hiding the window under the pointer ends its hover.
    seen.clear();
    // The pointer still rests at (150, 50) from the release, so b gets its leave without any mouse
    // movement.
    b.w->hide();
    EXPECT_EQ(seen, (std::vector<std::pair<char, eventkind>>{{'b', ek::mouseleave}}));
}

TEST_F(headlesswin, LastInputTimeFollowsUserInput) {
    uint32_t now = 0xFFFFFF00u; // close to the wrap
    sys::settickSource([&] { return now; });
    recorder r({0, 0, 50, 50});
    r.w->show();
    r.w->activate();
    headless::injectkeystroke(XK_a);
    EXPECT_EQ(lastinputtime(), 0xFFFFFF00u);
    // 0xFFFFFF00 is 256 short of 2^32, so the clock wraps and reads 244 from here. Code that kept
    // the larger of two times would stay at the old one.
    now += 500;
    r.w->presentall(); // drawing is no input
    EXPECT_EQ(lastinputtime(), 0xFFFFFF00u);
    headless::injectmouse(headless::mouseaction::move, mousebutton::left, 10, 10);
    EXPECT_EQ(lastinputtime(), 0xFFFFFF00u + 500);
    // The source reads the local variable now, so it must not outlive this test.
    sys::settickSource(nullptr);
}

TEST_F(headlesswin, ShowAndResizeRequestPaintsAndTheBufferFollowsTheSize) {
    recorder r({10, 20, 110, 70});
    EXPECT_EQ(r.w->buffer().width(), 100);
    EXPECT_EQ(r.w->buffer().height(), 50);
    r.w->show();
    auto paints = r.take(eventkind::paint);
    ASSERT_EQ(paints.size(), 1u);
    // The paint area is in client coordinates: it starts at (0, 0) although the window stands at
    // (10, 20).
    EXPECT_EQ(paints[0].area, (rect{0, 0, 100, 50}));
    r.events.clear();
    // Both the place and the size change, from 100 x 50 to 60 x 100, so one call has to bring a
    // move, a resize and a paint, each exactly once.
    r.w->setbounds(rect{30, 40, 90, 140});
    auto resizes = r.take(eventkind::resize);
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0].width, 60);
    EXPECT_EQ(resizes[0].height, 100);
    EXPECT_EQ(r.w->buffer().width(), 60);
    EXPECT_EQ(r.take(eventkind::move).size(), 1u);
    EXPECT_EQ(r.take(eventkind::paint).size(), 1u);
    r.events.clear();
    r.w->setbounds(rect{35, 40, 95, 140}); // a move alone repaints nothing
    EXPECT_TRUE(r.take(eventkind::paint).empty());
    EXPECT_EQ(r.take(eventkind::move).size(), 1u);
}

// A window never grows beyond what its back buffer can hold: bounds, buffer and the resize
// event agree after every change.
TEST_F(headlesswin, WindowSizesClampToWhatTheBackBufferHolds) {
    struct sizecase {
        rect in;
        int w, h;
    };
    // The width is limited first, to 16384, and the height then to what is left of 64 * 1024 *
    // 1024 = 67108864 pixels: 67108864 / 16384 = 4096, and 67108864 / 16000 = 4194 rounded down.
    // Empty and inverted rectangles come out as at least one pixel each way.
    const sizecase cases[] = {
        {{0, 0, 32767, 100}, 16384, 100},
        {{0, 0, 20000, 20000}, 16384, 4096},
        {{0, 0, 16000, 5000}, 16000, 4194}, // 64 megapixels / 16000
        {{0, 0, 0, 0}, 1, 1},
        {{0, 0, -5, 10}, 1, 10},
        {{5, 5, 5, 5}, 1, 1},
        {{5, 5, -20, 0}, 1, 1},
        {{-10, 0, 40000, 100}, 16384, 100},
        {{0, 0, 300, 200}, 300, 200},
    };
    recorder r({0, 0, 10, 10});
    for (const auto& c : cases) {
        r.events.clear();
        // The cases run on one window, so whether a resize is due depends on the case before. {5,
        // 5, -20, 0} clamps to 1 x 1 just as {5, 5, 5, 5} did, and therefore must send none.
        const rect before = r.w->bounds();
        r.w->setbounds(c.in);
        EXPECT_EQ(r.w->bounds().width(), c.w) << c.in.right;
        EXPECT_EQ(r.w->bounds().height(), c.h) << c.in.right;
        // Clamping moves the right and bottom edges only; the window stays where it was put, even
        // at -10.
        EXPECT_EQ(r.w->bounds().left, c.in.left);
        EXPECT_EQ(r.w->buffer().width(), c.w);
        EXPECT_EQ(r.w->buffer().height(), c.h);
        const auto resizes = r.take(eventkind::resize);
        if (before.width() == c.w && before.height() == c.h) {
            EXPECT_TRUE(resizes.empty());
        } else {
            ASSERT_EQ(resizes.size(), 1u);
            EXPECT_EQ(resizes[0].width, c.w);
            EXPECT_EQ(resizes[0].height, c.h);
        }
    }
    // Creation has to clamp as well, not just setbounds, or a window could start out with bounds
    // its buffer does not match.
    createparams wide;
    wide.bounds = {0, 0, 32767, 100};
    auto made = createwindow(wide);
    EXPECT_EQ(made->bounds(), (rect{0, 0, 16384, 100}));
    EXPECT_EQ(made->buffer().width(), 16384);
    EXPECT_EQ(made->buffer().height(), 100);
    made.reset();
    r.w->setminsize(170, 30);
    r.w->setbounds(rect{0, 0, 20, 20});
    // The least size works from the other side: 20 x 20 is raised to 170 x 30, with the top left
    // corner kept.
    EXPECT_EQ(r.w->bounds(), (rect{0, 0, 170, 30}));
}

TEST_F(headlesswin, ShapesAreRectangleListsThatDecideWhereTheWindowIs) {
    recorder below({0, 0, 100, 100}), above({0, 0, 100, 100});
    below.w->show();
    // Both windows have the same bounds, so the one shown last covers the other completely until
    // its shape is set.
    above.w->show();
    const region round = region::fromroundrect(rect{0, 0, 100, 100}, 40, 40);
    above.w->setshape(round);
    EXPECT_TRUE(above.w->shaped());
    EXPECT_EQ(headless::shaperects(*above.w), round.rects());
    // A plain rectangle would be a single entry, so more than one shows that the corners were
    // really cut.
    EXPECT_GT(round.rects().size(), 1u);

    // The corner is cut away: a press there reaches the window below.
    headless::injectmouse(headless::mouseaction::down, mousebutton::left, 1, 1);
    headless::injectmouse(headless::mouseaction::up, mousebutton::left, 1, 1);
    EXPECT_EQ(below.take(eventkind::mousedown).size(), 1u);
    above.w->activate(); // the press raised the window below; bring the shaped one back
    headless::injectmouse(headless::mouseaction::down, mousebutton::left, 50, 50);
    headless::injectmouse(headless::mouseaction::up, mousebutton::left, 50, 50);
    EXPECT_EQ(above.take(eventkind::mousedown).size(), 1u);

    above.w->clearshape();
    EXPECT_FALSE(above.w->shaped());
    EXPECT_TRUE(headless::shaperects(*above.w).empty());
    headless::injectmouse(headless::mouseaction::down, mousebutton::left, 1, 1);
    // The same point that fell through the cut corner now hits this window. The count of 2
    // includes the press in the middle from before.
    EXPECT_EQ(above.take(eventkind::mousedown).size(), 2u);
}

TEST_F(headlesswin, StayOnTopAndPopupsStackAboveOrdinaryWindows) {
    recorder low({0, 0, 10, 10}), top({0, 0, 10, 10}), pop({0, 0, 10, 10}, windowkind::popup);
    recorder hidden({0, 0, 10, 10}, windowkind::message);
    top.w->show();
    top.w->setstayontop(true);
    low.w->show();
    low.w->activate(); // activation raises, but not above a stay-on-top window
    pop.w->show();
    // Listed from the bottom to the top. low was activated after top had been shown and still
    // comes first; the pop-up comes last.
    auto order = headless::windows();
    ASSERT_EQ(order.size(), 3u); // message windows are no part of the screen
    EXPECT_EQ(order[0], low.w.get());
    EXPECT_EQ(order[1], top.w.get());
    EXPECT_EQ(order[2], pop.w.get());
    // Nobody asked for this: being a pop-up is enough to count as stay-on-top.
    EXPECT_TRUE(pop.w->stayontop());
    hidden.w->show();
    EXPECT_FALSE(hidden.w->visible());

    low.w->minimize();
    EXPECT_TRUE(low.w->minimized());
    EXPECT_FALSE(low.w->active());
    low.w->restore();
    EXPECT_FALSE(low.w->minimized());
}

TEST_F(headlesswin, ScreenWorkAreaAndContent) {
    headless::setscreensize(200, 100);
    EXPECT_EQ(screenwidth(), 200);
    EXPECT_EQ(workarea(), (rect{0, 0, 200, 100})); // no panels: the whole screen
    headless::setworkarea(rect{0, 24, 200, 100});
    EXPECT_EQ(workarea(), (rect{0, 24, 200, 100}));

    bitmap content(200, 100);
    content.clear(rgb(0, 0, 255));
    content.setpixel(199, 99, rgb(1, 2, 3));
    headless::setscreencontent(content);
    EXPECT_EQ(screenpixel(199, 99), rgb(1, 2, 3));
    // Columns run from 0 to 199, so x = 200 is just off the screen and answers 0 instead of
    // failing.
    EXPECT_EQ(screenpixel(200, 99), 0);
    bitmap shot;
    // Only the upper left 2 x 2 of this 4 x 4 rectangle lies on the screen. The picture keeps the
    // size asked for: (1, 1) is the screen's last pixel (199, 99), and (2, 2) would be (200, 100),
    // so it stays 0.
    ASSERT_TRUE(capturescreen(rect{198, 98, 202, 102}, shot));
    EXPECT_EQ(shot.width(), 4);
    EXPECT_EQ(shot.pixel(0, 0), rgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(1, 1), rgb(1, 2, 3));
    EXPECT_EQ(shot.pixel(2, 2), 0);
}

TEST_F(headlesswin, CursorShapesPicturesAndPosition) {
    recorder r({0, 0, 50, 50});
    EXPECT_EQ(r.w->cursor(), cursorshape::arrow);
    r.w->setcursor(cursorshape::ibeam);
    EXPECT_EQ(r.w->cursor(), cursorshape::ibeam);
    picture32 p{4, 4, std::vector<uint32_t>(16, 0xFF000000)};
    // The picture is 4 x 4, so its last column is 3: the hot spot (9, 2) becomes (3, 2).
    r.w->setcursorpicture(p, 9, 2); // the hot spot stays inside the picture
    EXPECT_EQ(r.w->cursor(), cursorshape::custom);
    EXPECT_EQ(headless::cursorhotspot(*r.w), (point{3, 2}));
    r.w->setcursor(cursorshape::hand);
    // Choosing a stock shape drops the picture, so no stale one is left behind the new cursor.
    EXPECT_FALSE(headless::cursorpicture(*r.w).valid());

    r.w->show();
    setcursorpos(20, 30);
    EXPECT_EQ(cursorpos(), (point{20, 30}));
    r.events.clear();
    // No position is passed; the press lands where setcursorpos put the pointer, which the x of 20
    // below confirms.
    sendbutton(mousebutton::left, true);
    sendbutton(mousebutton::left, false);
    auto downs = r.take(eventkind::mousedown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].x, 20);
    EXPECT_EQ(r.take(eventkind::mouseup).size(), 1u);
}

TEST_F(headlesswin, ClipboardSerialMovesWithEverySetAndClear) {
    // The second clear finds the clipboard already empty and has to count all the same, as does a
    // change made by another program.
    const std::function<void()> changes[] = {
        [] { setclipboardtext("a"); },
        [] { setclipboardpicture(bitmap(2, 2)); },
        [] { headless::setclipboardraw("text", "from another program"); },
        [] { clearclipboard(); },
        [] { clearclipboard(); },
    };
    for (const auto& change : changes) {
        const uint32_t before = clipboardserial();
        EXPECT_EQ(clipboardserial(), before); // asking alone moves nothing
        change();
        // Exactly one step for each change: a picture or text that moved the serial twice would
        // look like two changes to a program watching it.
        EXPECT_EQ(clipboardserial(), before + 1);
    }
    EXPECT_FALSE(hasclipboardtext());
}

TEST_F(headlesswin, ClipboardRoundTripsTextAndPictures) {
    EXPECT_FALSE(hasclipboardtext());
    ASSERT_TRUE(setclipboardtext("caf\xE9 \x80")); // Windows-1252 bytes come back as UTF-8
    EXPECT_TRUE(hasclipboardtext());
    EXPECT_FALSE(hasclipboardpicture());
    std::string text;
    ASSERT_TRUE(getclipboardtext(text));
    // The single byte E9 becomes C3 A9, and 80, the euro sign in Windows-1252, becomes E2 82 AC.
    EXPECT_EQ(text, "caf\xC3\xA9 \xE2\x82\xAC");
    // This text is valid UTF-8 already and must come back byte for byte, not be converted a second
    // time.
    ASSERT_TRUE(setclipboardtext("\xC3\xA9t\xC3\xA9"));
    ASSERT_TRUE(getclipboardtext(text));
    EXPECT_EQ(text, "\xC3\xA9t\xC3\xA9");

    bitmap pic(7, 3);
    // No two pixels share a colour, so a flipped row, a mirrored column or a swapped channel would
    // show in the comparison.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            pic.setpixel(x, y, rgb(x * 30, y * 80, 200 - x));
    ASSERT_TRUE(setclipboardpicture(pic));
    // Setting a picture replaces the text; the clipboard does not offer both from two separate
    // sets.
    EXPECT_FALSE(hasclipboardtext());
    EXPECT_TRUE(hasclipboardpicture());
    bitmap back;
    ASSERT_TRUE(getclipboardpicture(back));
    ASSERT_EQ(back.width(), 7);
    ASSERT_EQ(back.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(back.pixel(x, y), pic.pixel(x, y));

    // Another program's BMP alone is taken as well; foreign or broken data answers nothing.
    headless::setclipboardraw("image/bmp", detail::encodebmp(pic));
    ASSERT_TRUE(getclipboardpicture(back));
    EXPECT_EQ(back.pixel(6, 2), pic.pixel(6, 2));
    // The type says picture but the content cannot be decoded, so only the attempt to read it can
    // fail.
    headless::setclipboardraw("image/png", "\x89PNG broken");
    EXPECT_FALSE(getclipboardpicture(back));
    headless::setclipboardraw("application/x-other", "data");
    EXPECT_FALSE(hasclipboardtext());
    EXPECT_FALSE(hasclipboardpicture());
}

TEST_F(headlesswin, DroppedUriListsArriveAsPaths) {
    recorder r({0, 0, 50, 50});
    // Three of these lines survive. The comment, the blank line, the web address, the cut escape
    // "%2" and the file on another host are dropped one by one, without spoiling the rest. An
    // empty host, "localhost" and the short form "file:/" all mean this machine, and a lone line
    // feed ends a line as well as CR LF does.
    headless::injecturilist(*r.w,
                            "# a comment\r\n"
                            "file:///home/user/My%20Notes.txt\r\n"
                            "http://example.invalid/x\r\n"
                            "file:///cut%2\r\n"
                            "file://localhost/tmp/a%25b\r\n"
                            "file://otherhost/tmp/remote\r\n"
                            "file:/short/form\n"
                            "\r\n",
                            5, 6);
    auto drops = r.take(eventkind::dropfiles);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].x, 5);
    // Escapes are resolved once: "%20" gives a blank and "%25" a percent sign, so "a%25b" ends as
    // "a%b" and the result is not decoded again.
    EXPECT_EQ(drops[0].files, (std::vector<std::string>{sys::systempath("/home/user/My Notes.txt"),
                                                        sys::systempath("/tmp/a%b"), sys::systempath("/short/form")}));
    // The first character is skipped because the drive letter depends on how the root is set up;
    // the rest of the form does not.
    EXPECT_EQ(drops[0].files[1].substr(1), ":\\tmp\\a%b"); // the system's own form

    r.events.clear();
    headless::injecturilist(*r.w, "http://only.invalid/\r\n", 0, 0); // nothing usable: no event
    EXPECT_TRUE(r.take(eventkind::dropfiles).empty());
    r.w->acceptfiles(false);
    // The path itself would be usable, so the missing event is due to the window's refusal alone.
    headless::injectdrop(*r.w, {"/tmp/x"}, 0, 0);
    EXPECT_TRUE(r.take(eventkind::dropfiles).empty());
}

TEST_F(headlesswin, MessageBoxesAreRecorded) {
    messagebox("Error!", "Cannot open the settings.");
    messagebox("Information", "");
    // Both calls came back with nobody there to answer them; the boxes are kept in the order in
    // which they were raised.
    const auto& boxes = headless::messageboxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Error!");
    EXPECT_EQ(boxes[0].text, "Cannot open the settings.");
    EXPECT_EQ(boxes[1].title, "Information");
    headless::clearmessageboxes();
    EXPECT_TRUE(headless::messageboxes().empty());
}

TEST_F(headlesswin, CloseAndActivationRequestsReachTheHandler) {
    recorder r({0, 0, 50, 50});
    // This is only a request: the window is still there afterwards and receives the two activation
    // events that follow.
    headless::injectclose(*r.w);
    headless::injectactivate(*r.w, true);
    headless::injectactivate(*r.w, false);
    // The window is never shown, so no paint mixes in and the three events are the whole record,
    // in the order they were injected.
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].kind, eventkind::close);
    EXPECT_EQ(r.events[1].kind, eventkind::activate);
    EXPECT_EQ(r.events[2].kind, eventkind::deactivate);
}
