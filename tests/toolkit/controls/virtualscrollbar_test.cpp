/*
 * Puts one scroll bar on a form and drives it as a user would, with injected mouse and key events,
 * then reads its position, geometry and pixels. setparams sets the range, measure turns the axis
 * length into arrow, track and thumb lengths, and thumbspan gives the thumb's place along the
 * track; the mouse tests aim by these numbers. A handler counts notifications in changes, which is
 * reset before a step whose calls are checked. Settings storage comes last, as a round trip of the
 * position.
 */
#include "toolkit/controls/virtualscrollbar.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/settings/storage.h"
#include "imaging/pixels/virtualbitmap.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;
using headless::mouseaction;
using plat::win::mousebutton;

class VirtualScrollbar : public testing::formtest {
protected:
    std::unique_ptr<tvirtualform> form;
    tvirtualscrollbar* bar = nullptr;
    int changes = 0;

    void SetUp() override {
        testing::formtest::SetUp();
        form = std::make_unique<tvirtualform>();
        form->setbounds({100, 100, 500, 400});
        bar = static_cast<tvirtualscrollbar*>(form->addcontrol(form->rootpage, "SCROLLBAR", "", placeleft));
        bar->widthmode = 1;
        bar->heightmode = 1;
        bar->setvisible(true);
        // The handler is a plain function with a data pointer, so the lambda captures nothing and
        // gets the counter through its first argument.
        bar->onchange = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &changes};
        form->show();
        form->arrange();
        form->handle()->activate();
    }
    void TearDown() override {
        // The form goes first, while what the base fixture set up is still there for its
        // destructor.
        form.reset();
        testing::formtest::TearDown();
    }
    // A vertical bar whose axis is this long.
    void vertical(int axis) {
        bar->setvertical(true);
        // The border takes its share at both ends, so adding it twice leaves a client exactly axis
        // long. The lengths are then measured afresh.
        bar->setbounds(bar->left, bar->top, 16, axis + 2 * bar->border);
        form->arrange();
        bar->measure();
    }
    // Turns a place along the track into screen coordinates. Zero is the first pixel after the
    // start arrow, so a small negative p hits that arrow and a p just past tracklength hits the
    // end arrow.
    plat::point along(int p) const {
        const plat::rect b = form->bounds();
        const plat::rect c = bar->clientrectonform();
        return bar->vertical ? plat::point{b.left + c.left + 4, b.top + c.top + bar->arrowlength + p}
                             : plat::point{b.left + c.left + bar->arrowlength + p, b.top + c.top + 4};
    }
};

TEST_F(VirtualScrollbar, ANewBarIsHorizontalWithTheStandardRange) {
    EXPECT_FALSE(bar->vertical);
    EXPECT_EQ(bar->width, 100);
    EXPECT_EQ(bar->height, 16);
    EXPECT_EQ(bar->minimum, 0);
    EXPECT_EQ(bar->maximum, 100);
    EXPECT_EQ(bar->position, 0);
    EXPECT_EQ(bar->linestep, 1);
    EXPECT_EQ(bar->pagestep, 10);
    EXPECT_EQ(bar->startarrow->width(), 6);
    EXPECT_EQ(bar->startarrow->height(), 7);
}

TEST_F(VirtualScrollbar, ParamsClampAndNotifyOnlyOnChange) {
    struct row {
        int min, pos, max;
        bool notify;
        bool answer;
        int gotmin, gotpos, gotmax, changes;
    } rows[] = {
        {10, 5, 3, true, true, 10, 10, 10, 1}, // range 0: no thumb
        {10, 5, 3, true, false, 10, 10, 10, 0},
        {0, 50, 100, false, true, 0, 50, 100, 0},
        {0, 500, 100, true, true, 0, 100, 100, 1},
    };
    // The rows build on each other. In the first, the maximum 3 is raised to 10 and the position
    // follows; the second asks for the same again and so answers false. The third changes the
    // range silently: it answers true with no notification. The fourth pulls 500 back to 100.
    for (const row& r : rows) {
        changes = 0;
        EXPECT_EQ(bar->setparams(r.min, r.pos, r.max, r.notify), r.answer);
        EXPECT_EQ(bar->minimum, r.gotmin);
        EXPECT_EQ(bar->position, r.gotpos);
        EXPECT_EQ(bar->maximum, r.gotmax);
        EXPECT_EQ(changes, r.changes);
        if (bar->range == 0) {
            EXPECT_EQ(bar->thumblength, 0);
        }
    }
    changes = 0;
    bar->setposition(100);
    EXPECT_EQ(changes, 0);
    bar->setsmallstep(0);
    bar->setthumbscale(-3);
    EXPECT_EQ(bar->linestep, 1);
    EXPECT_EQ(bar->thumbscale, 1);
}

TEST_F(VirtualScrollbar, GeometryFollowsTheAxis) {
    // The vertical arrows are 9 x 4, so each arrow zone is 14 pixels long.
    struct row {
        int axis, arrow, track, thumb;
    } rows[] = {{40, 14, 0, 0}, {60, 14, 32, 24}, {100, 14, 72, 24}, {20, 10, 0, 0}};
    // An axis of 100 less two arrows of 14 leaves a track of 72, and 60 leaves 32. At 40 only 12
    // would remain, less than the smallest thumb of 24, so track and thumb are 0. At 20 even the
    // arrows do not fit and take half each.
    for (const row& r : rows) {
        vertical(r.axis);
        EXPECT_EQ(bar->arrowlength, r.arrow) << r.axis;
        EXPECT_EQ(bar->tracklength, r.track) << r.axis;
        EXPECT_EQ(bar->thumblength, r.thumb) << r.axis;
    }
    EXPECT_EQ(bar->trackrect(), plat::rect{});
    vertical(100);
    // The thumb can travel 72 - 24 = 48 pixels for a range of 100.
    EXPECT_DOUBLE_EQ(static_cast<double>(bar->unitsperpixel), 100.0 / 48);
    bar->setparams(0, 50, 100, false);
    int s = 0, e = 0;
    bar->thumbspan(s, e);
    EXPECT_EQ(s, 24); // 50 / (100 / 48) = 24
    EXPECT_EQ(e, 48);
    // Both rectangles end one pixel before the arrow length plus the span: 14 + 48 - 1 = 61 and 14
    // + 72 - 1 = 85. Across the bar, the track reaches one pixel beyond the client on either side.
    EXPECT_EQ(bar->thumbrect(), (plat::rect{0, 38, 14, 61}));
    EXPECT_EQ(bar->trackrect(), (plat::rect{-1, 14, 15, 85}));
    // A thumb scale shortens the thumb by the range per scale unit, to at least 24.
    bar->setthumbscale(4);
    bar->measure();
    // 72 - 100 / 4 = 47; with a scale of 1 the result would be negative, which is why 24 applied
    // before.
    EXPECT_EQ(bar->thumblength, 47);
    // With no track the arrows still step.
    vertical(40);
    bar->setparams(0, 50, 100, false);
    form->setfocuscontrol(bar);
    const plat::rect b = form->bounds();
    const plat::rect c = bar->clientrectonform();
    headless::injectmouse(mouseaction::down, mousebutton::left, b.left + c.left + 4, b.top + c.top + 2);
    headless::injectmouse(mouseaction::up, mousebutton::left, b.left + c.left + 4, b.top + c.top + 2);
    EXPECT_EQ(bar->position, 49);
}

TEST_F(VirtualScrollbar, MouseStepsDragsAndRepeats) {
    vertical(100);
    bar->setparams(0, 50, 100, false);
    int s = 0, e = 0;
    bar->thumbspan(s, e);
    // A press on the thumb's end pixel starts no drag and takes no step.
    headless::injectmouse(mouseaction::down, mousebutton::left, along(e).x, along(e).y);
    EXPECT_FALSE(bar->dragging);
    EXPECT_EQ(bar->position, 50);
    headless::injectmouse(mouseaction::up, mousebutton::left, along(e).x, along(e).y);
    // The track before the thumb steps a page back; the start arrow a line.
    struct row {
        int p, position;
    } rows[] = {{s - 5, 40}, {-3, 39}, {bar->tracklength + 3, 40}, {e + 2, 50}};
    // Each row starts where the one before left the bar, while s and e stay at 24 and 48. After
    // the page back to 40 the thumb starts near 19, so e + 2 = 50 is past its end and steps a page
    // forward.
    for (const row& r : rows) {
        headless::injectmouse(mouseaction::down, mousebutton::left, along(r.p).x, along(r.p).y);
        headless::injectmouse(mouseaction::up, mousebutton::left, along(r.p).x, along(r.p).y);
        EXPECT_EQ(bar->position, r.position) << r.p;
    }
    // A drag of the thumb by 19 pixels moves by 40.
    bar->thumbspan(s, e);
    // The grip is 2 pixels into the thumb, and the distance moved counts, not the pointer's place:
    // 50 + 19 x 100 / 48 = 89.6, rounded to 90.
    headless::injectmouse(mouseaction::down, mousebutton::left, along(s + 2).x, along(s + 2).y);
    EXPECT_TRUE(bar->dragging);
    headless::injectmouse(mouseaction::move, mousebutton::left, along(s + 21).x, along(s + 21).y);
    EXPECT_EQ(bar->position, 90); // 19 pixels x 100 / 48
    headless::injectmouse(mouseaction::up, mousebutton::left, along(s + 21).x, along(s + 21).y);
    EXPECT_FALSE(bar->dragging);
    // A held arrow repeats after 500 ms.
    bar->setposition(50);
    headless::injectmouse(mouseaction::down, mousebutton::left, along(-3).x, along(-3).y);
    EXPECT_EQ(bar->position, 49);
    advance(300);
    EXPECT_EQ(bar->position, 49);
    // This brings the hold to 600 ms, past the 500 ms delay; the check below accepts any number of
    // repeats.
    advance(300);
    advance(300);
    EXPECT_LT(bar->position, 49);
    headless::injectmouse(mouseaction::up, mousebutton::left, along(-3).x, along(-3).y);
}

TEST_F(VirtualScrollbar, KeysStepOnlyWhileFocused) {
    vertical(100);
    bar->setparams(0, 50, 100, false);
    struct row {
        unsigned long sym;
        int position;
    } rows[] = {{XK_Prior, 40}, {XK_Next, 50}, {XK_Up, 49}, {XK_Right, 50}, {XK_End, 100}, {XK_Home, 0}};
    form->setfocuscontrol(nullptr);
    headless::injectkeystroke(XK_Home);
    EXPECT_EQ(bar->position, 50);
    form->setfocuscontrol(bar);
    // The keys act in sequence on one position, and the arrow keys of both directions work: Up
    // takes the vertical bar to 49 and Right back to 50.
    for (const row& r : rows) {
        headless::injectkeystroke(r.sym);
        EXPECT_EQ(bar->position, r.position);
    }
    headless::injectkeystroke(XK_a); // typed characters never step it
    EXPECT_EQ(bar->position, 0);
}

// A colour through one of the toolkit's pixel filters.
plat::color filtered(tpixelcallback filter, plat::color c) {
    uint8_t b = static_cast<uint8_t>(plat::getb(c)), g = static_cast<uint8_t>(plat::getg(c)),
            r = static_cast<uint8_t>(plat::getr(c));
    // The filter changes the channels in place and takes them blue first, while rgb wants red
    // first.
    filter(b, g, r);
    return plat::rgb(r, g, b);
}

TEST_F(VirtualScrollbar, TheScreenShowsTheThumbStatesAndRecolouredArrows) {
    roundedcorners = false; // square corners: every pixel of the arrow zones is the bar's own
    vertical(100);
    bar->setparams(0, 50, 100, false);
    form->repaintwindow();
    const colorset& set = standardcolors;
    const plat::point away{form->bounds().right - 20, form->bounds().bottom - 20};
    int s = 0, e = 0;
    bar->thumbspan(s, e);
    // The glyph pixels of an arrow picture: all but its top-left key colour.
    auto glyphpixels = [](const tvirtualbitmap& arrow) {
        int n = 0;
        for (int y = 0; y < arrow.height(); ++y)
            for (int x = 0; x < arrow.width(); ++x)
                n += arrow.getpixel(x, y) != arrow.getpixel(0, 0);
        return n;
    };
    const int startglyphs = glyphpixels(*bar->startarrow), endglyphs = glyphpixels(*bar->endarrow);
    // Without this a blank arrow picture would pass, since zero glyph pixels would then be
    // expected.
    ASSERT_GT(startglyphs, 5);
    // make brings the bar into a state, and undo releases the button where one was pressed. The
    // order matters: the disabled state is not undone and so comes last.
    struct state {
        const char* name;
        std::function<void()> make, undo;
        plat::color thumb, frame, startglyph, endglyph;
    } states[] = {
        {"normal", [&] { headless::injectmouse(mouseaction::move, mousebutton::left, away.x, away.y); }, [] {},
         shiftcolor(set.background, -30), set.border, set.font, set.font},
        {"hot", [&] { headless::injectmouse(mouseaction::move, mousebutton::left, along(s - 8).x, along(s - 8).y); },
         [] {}, set.hover, set.highlight, set.font, set.font},
        {"pressed on the thumb",
         [&] { headless::injectmouse(mouseaction::down, mousebutton::left, along(s + 2).x, along(s + 2).y); },
         [&] { headless::injectmouse(mouseaction::up, mousebutton::left, along(s + 2).x, along(s + 2).y); },
         set.highlight, set.highlight, set.font, set.font},
        {"pressed on the start arrow",
         [&] { headless::injectmouse(mouseaction::down, mousebutton::left, along(-3).x, along(-3).y); },
         [&] { headless::injectmouse(mouseaction::up, mousebutton::left, along(-3).x, along(-3).y); }, set.hover,
         set.highlight, filtered(lightenpixel, set.highlight), set.font},
        {"disabled",
         [&] {
             headless::injectmouse(mouseaction::move, mousebutton::left, away.x, away.y);
             form->setfocuscontrol(nullptr);
             bar->setenabled(false);
         },
         [] {}, set.disable, set.disableborder, filtered(greypixel, set.fontdisable),
         filtered(greypixel, set.fontdisable)},
    };
    for (const state& st : states) {
        SCOPED_TRACE(st.name);
        st.make();
        paintround();
        const plat::bitmap& shown = headless::presented(*form->handle());
        const plat::rect c = bar->clientrectonform();
        auto at = [&](int x, int y) { return shown.pixel(c.left + x, c.top + y); };
        // Read anew for every state, because the press on the start arrow steps the position and
        // may move the thumb.
        const plat::rect thumb = bar->thumbrect();
        EXPECT_EQ(at(7, (thumb.top + thumb.bottom) / 2), st.thumb);
        EXPECT_EQ(at(7, thumb.top), st.frame);
        EXPECT_EQ(at(0, thumb.top + 5), st.frame);
        EXPECT_EQ(at(7, bar->arrowlength), st.frame); // the track's ends
        EXPECT_EQ(at(7, bar->arrowlength + bar->tracklength - 2), st.frame);
        EXPECT_EQ(at(7, thumb.top - 4), set.background); // the track inside
        // Each arrow zone holds the background and exactly the picture's glyph pixels.
        const int axis = c.height();
        struct zone {
            int top, glyphs;
            plat::color glyph;
        } zones[] = {{0, startglyphs, st.startglyph}, {axis - bar->arrowlength, endglyphs, st.endglyph}};
        for (const zone& z : zones) {
            // A pixel that is neither glyph nor background counts as other, so a picture's key
            // colour left unmasked would show up here unless it matches the background.
            int glyph = 0, other = 0;
            for (int y = z.top; y < z.top + bar->arrowlength; ++y)
                for (int x = 0; x < c.width(); ++x) {
                    glyph += at(x, y) == z.glyph;
                    other += at(x, y) != z.glyph && at(x, y) != set.background;
                }
            EXPECT_EQ(glyph, z.glyphs) << z.top;
            EXPECT_EQ(other, 0) << z.top;
        }
        st.undo();
    }
}

TEST_F(VirtualScrollbar, SettingsPhasesWriteAndReread) {
    tvirtualstorage* storage = getstorage();
    ASSERT_NE(storage, nullptr);
    const int slot = 1;
    bar->sysptr = slot;
    bar->setparams(0, 30, 100, false);
    // Phase 1 writes the position to the slot given by sysptr; phase 2 reads it back and notifies
    // only when the stored value differs.
    bar->settingsnotify(1);
    EXPECT_EQ(storage->getint(slot), 30);
    changes = 0;
    bar->settingsnotify(2); // unchanged: no change call
    EXPECT_EQ(changes, 0);
    storage->setint(slot, 31);
    bar->settingsnotify(2);
    EXPECT_EQ(bar->position, 31);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace tolvex
