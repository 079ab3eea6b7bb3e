// Paint requests between two screen flushes: each control asked for is painted once, in tree
// order, by the form's pre-poll hook, and shows what a whole repaint would show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/headless.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/helpstrip.h"
#include "toolkit/pages/virtualheader.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class FormDirty : public testing::pagetest {
protected:
    void SetUp() override {
        savedhelp = realtimehelp;
        realtimehelp = true; // the header shows its help strip
        testing::pagetest::SetUp();
        roundedcorners = false;
    }
    void TearDown() override {
        testing::pagetest::TearDown();
        realtimehelp = savedhelp;
    }
    // A plain control of the root page whose paints append its name to the order.
    tvirtualcontrol* named(const std::string& name, tvirtualcontrol* parent = nullptr) {
        tvirtualcontrol* c = add("panel", "", "", parent);
        c->onpaint = [this, name](tvirtualcontrol* self, plat::canvas& canvas) {
            order.push_back(name);
            canvas.fillrect(self->clientrect());
        };
        return c;
    }
    // Shown, laid out and wholly painted; the order starts empty.
    void ready() {
        paint();
        order.clear();
    }
    plat::point onscreen(const tvirtualcontrol* c) const {
        const plat::rect b = form->bounds(), r = c->clientrectonform();
        return {b.left + (r.left + r.right) / 2, b.top + (r.top + r.bottom) / 2};
    }
    // The control's client pixels in the back buffer.
    std::vector<plat::color> pixels(const tvirtualcontrol* c) {
        std::vector<plat::color> all;
        const plat::rect r = c->clientrectonform();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                all.push_back(at(x, y));
        return all;
    }

    bool savedhelp = false;
    std::vector<std::string> order;
};

TEST_F(FormDirty, ManyRequestsInOneRoundPaintOnceAtTheRoundsEnd) {
    tvirtualcontrol* a = named("a");
    ready();
    const uint32_t before = a->paints;
    a->invalidate();
    a->invalidatenow();
    a->invalidatedeferred();
    a->repaint(false);
    form->paintpage(a, true);
    EXPECT_EQ(a->paints, before); // nothing yet: the round has not ended
    EXPECT_TRUE(form->hasdirty());
    paintround();
    EXPECT_EQ(a->paints, before + 1);
    EXPECT_FALSE(form->hasdirty());
    paintround(); // a round with nothing asked paints nothing
    EXPECT_EQ(a->paints, before + 1);
}

TEST_F(FormDirty, DirtyControlsPaintInTreeOrderAndAParentCoversItsChildren) {
    tvirtualcontrol* first = named("first");
    tvirtualcontrol* inner = named("inner", first);
    tvirtualcontrol* second = named("second");
    ready();
    second->invalidate();
    inner->invalidate();
    first->invalidate(); // with its children: inner needs no paint of its own
    paintround();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "inner", "second"}));

    // Without its children the parent leaves the child to its own request.
    order.clear();
    inner->invalidate();
    form->paintcontrol(first, false, false);
    paintround();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "inner"}));
}

TEST_F(FormDirty, AFreedControlLeavesTheSetEvenWhileTheSetIsBeingPainted) {
    tvirtualcontrol* a = named("a");
    tvirtualcontrol* b = named("b");
    tvirtualcontrol* c = named("c");
    ready();
    b->invalidate();
    tvirtualcontrol::freecontrol(b);
    EXPECT_FALSE(form->hasdirty());
    ready(); // the tree changed: laid out and painted afresh

    // Painting a frees c, which waits later in the same pass.
    a->onpaint = [&](tvirtualcontrol*, plat::canvas&) {
        order.push_back("a");
        if (c != nullptr) tvirtualcontrol::freecontrol(c);
    };
    c->invalidate();
    a->invalidate();
    paintround();
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
}

TEST_F(FormDirty, APaintThatKeepsAskingWaitsForTheNextRound) {
    tvirtualcontrol* a = named("a");
    ready();
    a->onpaint = [&](tvirtualcontrol* self, plat::canvas&) {
        order.push_back("a");
        self->invalidate();
    };
    a->invalidate();
    EXPECT_TRUE(form->paintdirty()); // work left: the loop must not sleep
    EXPECT_EQ(order.size(), 3u);
    EXPECT_TRUE(form->hasdirty());
    a->onpaint = nullptr;
    EXPECT_FALSE(form->paintdirty());
}

TEST_F(FormDirty, ADeferredRequestLeavesItToAPendingWholeRepaint) {
    tvirtualcontrol* a = named("a");
    ready();
    form->requestrepaint();
    form->paintpage(a, true);
    EXPECT_FALSE(form->hasdirty());
    // The whole repaint on the tick paints what was dirty before it: nothing is left for the
    // round.
    a->invalidate();
    advance(40);
    EXPECT_FALSE(form->hasdirty());
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
}

// A window off screen (minimised, or unmapped by the window manager or another client) is
// painted whole, once, when it shows again, and nothing of it before.
TEST_F(FormDirty, AnOffScreenWindowPaintsNothingUntilItShowsAgain) {
    for (const bool bywindowmanager : {true, false}) {
        SCOPED_TRACE(bywindowmanager ? "by the window manager" : "by the program");
        tvirtualcontrol* a = named("a");
        tvirtualcontrol* b = named("b");
        ready();
        if (bywindowmanager)
            headless::injectminimized(*form->handle(), true);
        else
            form->handle()->minimize();
        for (int round = 0; round < 5; ++round) {
            a->invalidate();
            b->invalidate();
            form->paintpage(form->rootpage, true);
            advance(250);
        }
        EXPECT_TRUE(order.empty());
        EXPECT_FALSE(form->hasdirty());
        if (bywindowmanager)
            headless::injectminimized(*form->handle(), false);
        else
            form->handle()->restore();
        for (int step = 0; step < 10; ++step)
            advance(50);
        EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
        tvirtualcontrol::freecontrol(a);
        tvirtualcontrol::freecontrol(b);
    }
}

// A click on a tick box: the press gives it the focus and shows it pressed, the release turns
// its glyph and ends the press; each phase paints the box once, and it shows what a whole
// repaint shows.
TEST_F(FormDirty, AClickPaintsTheTickBoxOncePerPhase) {
    auto* tick = dynamic_cast<tvirtualtick*>(add("tick", "Keep"));
    ASSERT_NE(tick, nullptr);
    ready();
    const plat::point p = onscreen(tick);
    for (auto action : {headless::mouseaction::down, headless::mouseaction::up}) {
        SCOPED_TRACE(action == headless::mouseaction::down ? "press" : "release");
        const uint32_t before = tick->paints;
        headless::injectmouse(action, plat::win::mousebutton::left, p.x, p.y);
        paintround();
        EXPECT_EQ(tick->paints, before + 1);
        const std::vector<plat::color> shown = pixels(tick);
        form->repaintwindow();
        EXPECT_EQ(pixels(tick), shown);
    }
    EXPECT_TRUE(tick->checked());
}

TEST_F(FormDirty, MovingOntoAControlPaintsItAndTheHelpStripOnceEach) {
    thelpstrip* help = form->header->helpstrip;
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->visible);
    auto* button = add("button", "Go", "", nullptr);
    button->hinttext = "Goes";
    ready();
    const uint32_t buttonbefore = button->paints, helpbefore = help->paints;
    const uint64_t allbefore = form->controlpaints;
    const plat::point p = onscreen(button);
    headless::injectmouse(headless::mouseaction::move, plat::win::mousebutton::left, p.x, p.y);
    paintround();
    ASSERT_EQ(form->hover, button);
    EXPECT_EQ(button->paints, buttonbefore + 1);
    EXPECT_EQ(help->paints, helpbefore + 1);
    EXPECT_EQ(form->controlpaints, allbefore + 2 + (help->children->count()));
}

} // namespace
} // namespace tolvex
