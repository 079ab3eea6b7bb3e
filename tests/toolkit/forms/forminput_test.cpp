/*
 * Feeds injected keys, mouse events, wheel turns and file drops to forms on the headless screen
 * and checks which control gets them and how the window reacts. make() builds a shown and active
 * form with a row of probes that record their input, at() gives the screen point of a control, and
 * press(), release() and clickat() send the mouse there. Time stands still unless a test moves it:
 * advance() also ticks the timers, while adding to now alone does not. A modal loop holds its
 * caller until something ends it, so those tests post their steps before they enter it.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/diag/frameworkstatistics.h"
#include "core/startup/folders.h"
#include "platform/app/app.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/controls/virtualcontrols.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;
using headless::mouseaction;
using plat::win::mousebutton;
using plat::win::ssalt;
using plat::win::ssctrl;
using plat::win::ssshift;

// A control that records what reaches it.
class probe : public tvirtualcontrol {
public:
    explicit probe(tvirtualform* f) : tvirtualcontrol(f) {}
    std::vector<std::string> seen;
    int clicks = 0, doubles = 0;
    std::string handles; // a shortcut text this control handles itself
    // The entry reads source:phase:currentkey and is written before the hook and the base class
    // run, so nothing they do to the form can change it. For the left button a press is "1:1:0", a
    // move "1:2:0" and a release "1:3:0".
    void handleinput() override {
        seen.push_back(std::to_string(form->source) + ":" + std::to_string(form->phase) + ":" +
                       std::to_string(form->currentkey));
        if (onhandle) onhandle();
        tvirtualcontrol::handleinput();
    }
    // True means the shortcut is dealt with here, and then no other control is clicked for it.
    bool shortcut(const std::string& text) override {
        seen.push_back("shortcut " + text);
        return text == handles;
    }
    void click() override {
        ++clicks;
        tvirtualcontrol::click();
    }
    void doubleclick() override {
        ++doubles;
        tvirtualcontrol::doubleclick();
    }
    // Runs inside handleinput, before the base class handles the input, so a test can act while
    // the form is still in the middle of an event.
    std::function<void()> onhandle;
};

class FormInput : public testing::formtest {
protected:
    std::unique_ptr<tvirtualform> form;
    // Bare pointers that nothing here deletes; they must not be used once TearDown has reset the
    // form.
    std::vector<probe*> probes;

    // A count of 0 gives a form for tests that bring their own controls. The form is arranged
    // after it is shown because at() needs the laid-out visiblerect of a control, and it is
    // activated so that injected keys go to it.
    void make(int count) {
        form = std::make_unique<tvirtualform>();
        form->setbounds({100, 100, 500, 400});
        for (int i = 0; i < count; ++i) {
            auto* p = tvirtualcontrol::create<probe>(form.get());
            p->parent = form->rootpage;
            form->rootpage->children->add(p, true);
            p->placement = placeleft;
            p->widthmode = 1;
            p->heightmode = 1;
            p->width = 60;
            p->height = 30;
            p->attach();
            p->setvisible(true);
            probes.push_back(p);
        }
        form->show();
        form->arrange();
        form->handle()->activate();
        // Only the probes are tab stops.
        std::unique_ptr<tvirtualcontrols> all(form->controllist(false, false));
        // The form has controls of its own, which would otherwise take their turn in the Tab order
        // between the probes.
        for (tvirtualcontrol* c : all->items())
            if (std::find(probes.begin(), probes.end(), c) == probes.end()) c->tabstop = 0;
    }
    // The form goes first, while the timer service and the window class that the base teardown
    // removes are still there. The modal stack is shared by all forms, so it is emptied before the
    // next test.
    void TearDown() override {
        form.reset();
        modalstack::clear();
        testing::formtest::TearDown();
    }
    // Screen point of a control's centre.
    plat::point at(tvirtualcontrol* c, int dx = 0, int dy = 0) const {
        // visiblerect is relative to the form, so the window's corner is added: on a form whose
        // left is 100, a control from 10 to 70 has its centre at 100 + 40 = 140. dx and dy shift
        // the point from there.
        const plat::rect b = form->bounds();
        return {b.left + (c->visiblerect.left + c->visiblerect.right) / 2 + dx,
                b.top + (c->visiblerect.top + c->visiblerect.bottom) / 2 + dy};
    }
    void press(plat::point p, mousebutton b = mousebutton::left) {
        headless::injectmouse(mouseaction::down, b, p.x, p.y);
    }
    void release(plat::point p, mousebutton b = mousebutton::left) {
        headless::injectmouse(mouseaction::up, b, p.x, p.y);
    }
    void clickat(plat::point p) {
        press(p);
        release(p);
    }
    // The pointer rests on the control until its hint shows; answers where it rests.
    plat::point restuntilhint(tvirtualcontrol* c) {
        // The move comes first because the rest is timed from it. A hint is still hidden after 400
        // ms and visible after 550, so one advance of 550 is enough.
        const plat::point p = at(c);
        headless::injectmouse(mouseaction::move, mousebutton::left, p.x, p.y);
        advance(550);
        EXPECT_TRUE(form->hintshown);
        return p;
    }
    // The hint window as it should look: a one-pixel frame, the background and the lines, one
    // below the other from (4, 3).
    static plat::bitmap hintpicture(const plat::rect& bounds, const std::vector<std::string>& lines) {
        plat::bitmap picture(bounds.width(), bounds.height());
        plat::canvas canvas(picture);
        canvas.brush.color = standardcolors.background;
        // The order matters: the fill would cover the frame and the text if it came later. The
        // brush is then cleared so that the text does not fill a box of its own behind the
        // letters.
        canvas.fillrect({0, 0, bounds.width(), bounds.height()});
        canvas.brush.color = standardcolors.border;
        canvas.framerect({0, 0, bounds.width(), bounds.height()});
        canvas.brush.style = plat::brushstyle::clear;
        canvas.font.name = standardcolors.fontname;
        canvas.font.color = standardcolors.font;
        const int lineheight = canvas.textheight("#");
        for (size_t i = 0; i < lines.size(); ++i)
            canvas.textout(4, 3 + static_cast<int>(i) * lineheight, lines[i]);
        return picture;
    }
};

TEST_F(FormInput, TabMovesTheFocusInTreeOrderAndWraps) {
    make(4);
    // The steps form one chain, each starting from the focus the last one left. Nothing has the
    // focus at first, so the first Tab goes to probe 0; the fifth wraps from 3 to 0, and Shift+Tab
    // then wraps back from 0 to 3.
    struct step {
        uint8_t shift;
        int expected; // index into probes
    } steps[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 0}, {ssshift, 3}, {ssshift, 2}};
    for (const step& s : steps) {
        // X11 reports Tab with Shift held as a keysym of its own, XK_ISO_Left_Tab, so the key has
        // to change along with the shift state.
        headless::injectkeystroke(s.shift ? XK_ISO_Left_Tab : XK_Tab, s.shift);
        EXPECT_EQ(form->focused, probes[static_cast<size_t>(s.expected)]) << s.expected;
    }
    // One candidate keeps the focus.
    for (size_t i = 1; i < 4; ++i)
        probes[i]->tabstop = 0;
    form->setfocuscontrol(probes[0]);
    headless::injectkeystroke(XK_Tab);
    EXPECT_EQ(form->focused, probes[0]);
    headless::injectkeystroke(XK_ISO_Left_Tab, ssshift);
    EXPECT_EQ(form->focused, probes[0]);
}

TEST_F(FormInput, KeysReachShortcutsLettersAndMouseKeys) {
    make(3);
    // With this set a bare letter is enough to click the control whose caption marks it, without
    // Alt.
    form->acceleratorletters = 1;
    probes[1]->setcaption("&Save");
    probes[2]->shortcuttext = "CTRL+C";
    probes[0]->shortcuttext = "ALT+O";
    // "s" clicks "&Save".
    headless::injectkeystroke(XK_s);
    EXPECT_EQ(probes[1]->clicks, 1);
    // Ctrl+C: the focused control first, then its shortcut event, then the control with the text.
    form->setfocuscontrol(probes[0]);
    std::vector<std::string> order;
    probes[0]->onshortcutevent = [&](tvirtualcontrol*, const std::string& t) {
        order.push_back("event " + t);
        // False lets the shortcut travel on; without that the control that carries the text would
        // not be clicked below.
        return false;
    };
    headless::injectkeystroke(XK_c, ssctrl);
    ASSERT_FALSE(probes[0]->seen.empty());
    EXPECT_EQ(probes[0]->seen.back(), "shortcut CTRL+C");
    EXPECT_EQ(order, std::vector<std::string>{"event CTRL+C"});
    EXPECT_EQ(probes[2]->clicks, 1);
    // Handled by the focused control: nobody else is clicked.
    probes[0]->handles = "CTRL+C";
    // The focus is set again so that this step does not depend on where the last click left it.
    // The count of 1 checked afterwards is the click from the round before.
    form->setfocuscontrol(probes[0]);
    headless::injectkeystroke(XK_c, ssctrl);
    EXPECT_EQ(probes[2]->clicks, 1);
    // Alt held before O clicks the "ALT+O" control; O arriving with Alt first does not.
    const int before = probes[0]->clicks;
    headless::injectkey(XK_Alt_L, true, ssalt);
    headless::injectkeystroke(XK_o, ssalt);
    headless::injectkey(XK_Alt_L, false, 0);
    EXPECT_EQ(probes[0]->clicks, before + 1);
    // Ctrl+arrows move the cursor by 16, with Shift by 1; Ctrl+Home centres it.
    plat::win::setcursorpos(300, 300);
    headless::injectkeystroke(XK_Right, ssctrl);
    EXPECT_EQ(plat::win::cursorpos().x, 316);
    headless::injectkeystroke(XK_Down, ssctrl | ssshift);
    EXPECT_EQ(plat::win::cursorpos().y, 301);
    headless::injectkeystroke(XK_Home, ssctrl);
    EXPECT_EQ(plat::win::cursorpos().x, 512);
    EXPECT_EQ(plat::win::cursorpos().y, 384);
    // Ctrl+Enter presses and releases the left button at the cursor.
    const plat::point p = at(probes[1]);
    plat::win::setcursorpos(p.x, p.y);
    // This probe was already clicked by its letter, so the click is measured against the count so
    // far.
    const int saves = probes[1]->clicks;
    headless::injectkeystroke(XK_Return, ssctrl);
    EXPECT_EQ(probes[1]->clicks, saves + 1);
}

TEST_F(FormInput, MouseRoutingKeepsTheDragAndDefersReentrantReleases) {
    make(2);
    // A press on a label in a page that cannot take the focus clears the focus.
    form->setfocuscontrol(probes[1]);
    // With interaction off the probe gets no input at all, which is why its record stays empty
    // although the press lands on it.
    probes[0]->setinteraction(0);
    form->rootpage->setinteraction(0);
    press(at(probes[0]));
    EXPECT_EQ(form->focused, nullptr);
    EXPECT_TRUE(probes[0]->seen.empty());
    release(at(probes[0]));
    // A drag that leaves the pressed control keeps its moves and its release.
    probes[1]->seen.clear();
    press(at(probes[1]));
    headless::injectmouse(mouseaction::move, mousebutton::left, at(probes[0]).x, at(probes[0]).y);
    release(at(probes[0]));
    EXPECT_EQ(probes[1]->seen, (std::vector<std::string>{"1:1:0", "1:2:0", "1:3:0"}));
    EXPECT_EQ(probes[1]->clicks, 0); // released outside
    // A release injected inside a handler arrives on the next tick.
    probes[1]->seen.clear();
    const plat::point p = at(probes[1]);
    // The point is worked out before the press, and the hook acts in the press phase only, so a
    // later event cannot send another release.
    probes[1]->onhandle = [&] {
        if (form->phase == phasepress) release(p);
    };
    // The release comes in while the press is still being handled. It is held in releasepending,
    // so only the press is recorded here; the tick in advance(250) delivers it, and that makes the
    // click.
    press(p);
    EXPECT_EQ(probes[1]->seen.size(), 1u);
    EXPECT_TRUE(form->releasepending);
    probes[1]->onhandle = nullptr;
    advance(250);
    EXPECT_EQ(probes[1]->seen.back(), "1:3:0");
    EXPECT_FALSE(form->releasepending);
    EXPECT_EQ(probes[1]->clicks, 1);
}

TEST_F(FormInput, DoubleClicksNeedLessThan500MsAndFivePixels) {
    make(1);
    // The rows sit on both sides of each limit: 499 ms with 5 pixels both ways is a double click,
    // 500 ms at the same spot is not, and 6 pixels along either axis is too far in whichever
    // direction.
    struct row {
        uint32_t wait;
        int dx, dy;
        int doubles;
    } rows[] = {{499, 5, 5, 1}, {500, 0, 0, 0}, {100, 6, 0, 0}, {100, 0, -6, 0}, {0, -5, 0, 1}};
    for (const row& r : rows) {
        // Without this the last click of one row could pair with the first click of the next.
        probes[0]->forgetclick();
        probes[0]->doubles = 0;
        clickat(at(probes[0], -10, -4));
        // Only the clock moves here; no timer runs between the two clicks.
        now += r.wait;
        clickat(at(probes[0], -10 + r.dx, -4 + r.dy));
        EXPECT_EQ(probes[0]->doubles, r.doubles) << r.wait << " " << r.dx << "," << r.dy;
    }
}

TEST_F(FormInput, TheCountersCount) {
    make(1);
    // The counters are running totals, so the test compares differences. The second click follows
    // at once on the same spot, in time for a double click, and still counts as a click of its
    // own.
    const int64_t clicks = frameworkcounters.virtualclicks, keys = frameworkcounters.virtualkeys;
    clickat(at(probes[0]));
    clickat(at(probes[0]));
    headless::injectkeystroke(XK_a);
    EXPECT_EQ(frameworkcounters.virtualclicks, clicks + 2);
    EXPECT_EQ(frameworkcounters.virtualkeys, keys + 1);
}

TEST_F(FormInput, WheelScalesOnlyTheNewDelta) {
    make(0);
    auto* bar = static_cast<tvirtualscrollbar*>(form->addcontrol(form->rootpage, "SCROLLBAR", "", placerow));
    ASSERT_NE(bar, nullptr);
    bar->setvisible(true);
    form->arrange();
    wheelspeed = 1;
    // Without a focused control a notch adds 1.
    form->wmmousewheel(120);
    EXPECT_FLOAT_EQ(form->wheelaccumulator, 1);
    bar->wheelstep = 3;
    bar->setparams(0, 50, 100, false);
    form->setfocuscontrol(bar);
    EXPECT_FLOAT_EQ(form->wheelaccumulator, 0); // reset by the focus change
    // Two half notches with step 3 move the bar by 3, like one notch.
    form->wmmousewheel(60);
    form->wmmousewheel(60);
    EXPECT_EQ(bar->position, 47);
    form->wmmousewheel(-120);
    EXPECT_EQ(bar->position, 50);
    // Ctrl: -1000 x line step, clamped.
    const plat::point p = at(bar);
    headless::injectwheel(1, p.x, p.y, ssctrl);
    EXPECT_EQ(bar->position, 0);
    // Big deltas give whole steps only.
    bar->setparams(0, 50, 100, false);
    bar->wheelstep = 0;
    form->wheelaccumulator = 0;
    // -32767 / 120 is about -273.06: 273 whole steps are taken, the bar stops at its end of 100,
    // and about -0.06 stays in the accumulator. The step of 0 counts here like a step of 1.
    form->wmmousewheel(-32767);
    EXPECT_EQ(bar->position, 100);
    EXPECT_NEAR(form->wheelaccumulator, -32767.0 / 120 + 273, 1e-3);
}

TEST_F(FormInput, ACountdownCountsDownAndClicksOnce) {
    make(1);
    probes[0]->setcaption("Go");
    std::vector<std::string> shown;
    // The callback is a plain function with a data pointer, so it captures nothing and reaches the
    // list through d.
    probes[0]->oncountdown = {[](void* d, tobjectex* s) {
                                  static_cast<std::vector<std::string>*>(d)->push_back(
                                      static_cast<tvirtualcontrol*>(s)->displaycaption());
                              },
                              &shown};
    probes[0]->setcountdown(-1);
    EXPECT_TRUE(shown.empty());
    probes[0]->setcountdown(3);
    for (int i = 0; i < 4; ++i)
        advance(1000);
    // The number follows the caption while it is above 0 and is gone at the end. One click has
    // come by then, and the second that follows must not bring another.
    EXPECT_EQ(shown, (std::vector<std::string>{"Go [3]", "Go [2]", "Go [1]", "Go"}));
    EXPECT_EQ(probes[0]->clicks, 1);
    advance(1000);
    EXPECT_EQ(probes[0]->clicks, 1);
}

TEST_F(FormInput, OwnModalLoopsNestAndEndByKeysAndOutsidePresses) {
    make(1);
    tvirtualform outer, inner;
    outer.setbounds({50, 50, 300, 300});
    inner.setbounds({400, 400, 700, 700});
    outer.esccancels = 1;
    inner.enteraccepts = 1;
    std::vector<std::string> log;
    bool innerresult = true, outerresult = true;
    // The inner loop ends on Enter; the outer gets the focus back and ends on Esc.
    plat::app::post([&] {
        // This has to be posted before inner.modalloop(), which does not return until the inner
        // loop ends. The inner loop runs it, and its Enter lets the outer step go on to the log
        // lines and the Esc that ends the outer loop.
        plat::app::post([&] {
            log.push_back(std::string("inner stacked ") + (modalstack::topmost() == &inner ? "yes" : "no"));
            headless::injectkeystroke(XK_Return);
        });
        innerresult = inner.modalloop();
        log.push_back(std::string("outer active ") + (outer.active ? "yes" : "no"));
        log.push_back(std::string("outer top ") + (modalstack::topmost() == &outer ? "yes" : "no"));
        headless::injectkeystroke(XK_Escape);
    });
    outerresult = outer.modalloop();
    EXPECT_EQ(log, (std::vector<std::string>{"inner stacked yes", "outer active yes", "outer top yes"}));
    EXPECT_TRUE(innerresult);
    EXPECT_FALSE(outerresult);
    EXPECT_EQ(modalstack::topmost(), nullptr);
    // An outside press, on another window or on the desktop, ends an own loop unless it stays
    // open; a pop-up window's loop alike.
    struct outside {
        bool popup, open;
        plat::point at;
    } presses[] = {
        {false, false, at(probes[0])}, {false, true, at(probes[0])}, {true, false, at(probes[0])},
        {true, false, {1000, 700}},    {true, true, {1000, 700}},
    };
    for (const outside& o : presses) {
        SCOPED_TRACE(std::to_string(o.popup) + std::to_string(o.open) + " " + std::to_string(o.at.x));
        tvirtualform pop;
        pop.popupwindow = o.popup;
        pop.setbounds({600, 100, 800, 300});
        pop.keepopen = o.open;
        bool ran = false;
        plat::app::post([&] {
            EXPECT_TRUE(pop.active);
            EXPECT_EQ(pop.handle()->kind() == plat::win::windowkind::popup, o.popup);
            press(o.at);
            release(o.at);
            // This runs inside the loop only if the press did not end it, so ran tells whether the
            // loop stayed open; endmodal then closes the one that did.
            plat::app::post([&] {
                ran = true;
                pop.endmodal(2);
            });
        });
        pop.modalloop();
        EXPECT_EQ(ran, o.open);
        // If the press ended the loop, the inner step is still waiting. It holds references to ran
        // and pop, so it has to run before both go out of scope.
        plat::app::processmessages();
    }
    // A second own loop answers false.
    tvirtualform twice;
    // The posted step runs inside the form's own loop, so the nested call comes back at once with
    // false. endmodal(1) then ends the first loop, which answers true.
    plat::app::post([&] {
        EXPECT_FALSE(twice.modalloop());
        twice.endmodal(1);
    });
    EXPECT_TRUE(twice.modalloop());
}

TEST_F(FormInput, TheStandardRunKeepsTheSchedulerTicking) {
    make(0);
    tvirtualform dialog;
    int outerruns = 0;
    plat::app::post([&] {
        // The dialog is already running when this step arrives, so the call must return 2 without
        // nesting. endmodal(6) then gives the run outside its answer.
        EXPECT_EQ(dialog.runmodal(), 2); // a second standard run
        ++outerruns;
        dialog.endmodal(6);
    });
    EXPECT_EQ(dialog.runmodal(), 6);
    EXPECT_EQ(outerruns, 1);

    // A scheduler that has not ticked for a second is ticked during the run.
    int ticks = 0;
    timers->addtimer(true, {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &ticks}, 10000);
    // The clock jumps two seconds without a tick, so the scheduler is overdue when the run begins.
    // Nothing calls advance() from here on, so the ticks counted must come from the run.
    now += 2000;
    // The injected clock does not move by itself, so a platform timer adds 20 ms about every 5 ms
    // until the other one ends the dialog after 300.
    const int clock = plat::app::settimer(5, true, [this] { now += 20; });
    const int stop = plat::app::settimer(300, false, [&] { dialog.endmodal(1); });
    EXPECT_EQ(dialog.runmodal(), 1);
    // The callbacks use the test and its dialog, so neither timer may outlive them.
    plat::app::killtimer(clock);
    plat::app::killtimer(stop);
    EXPECT_GE(ticks, 3);
}

// The left button held on a focused control: cursor moves neither end nor step the resize.
void holdbutton(tvirtualform& f, tvirtualcontrol* c) {
    f.buttondown = 1;
    f.currentkey = 0;
    f.focused = c;
}

TEST_F(FormInput, ResizeByCorners) {
    make(1);
    holdbutton(*form, probes[0]);
    // The cursor moves by 10 across and 20 down. Corner 0 moves left and top, 1 left and bottom, 2
    // right and top, 3 right and bottom. Balanced, the opposite edges move the other way: for
    // corner 0 right goes from 500 to 490 and bottom from 400 to 380. Corner 4 acts like 2 but is
    // not mirrored.
    struct row {
        uint8_t corner;
        bool balanced;
        plat::rect got;
    } rows[] = {
        {0, false, {110, 120, 500, 400}}, {1, false, {110, 100, 500, 420}}, {2, false, {100, 120, 510, 400}},
        {3, false, {100, 100, 510, 420}}, {4, true, {100, 120, 510, 400}},  {0, true, {110, 120, 490, 380}},
        {1, true, {110, 80, 490, 420}},   {2, true, {90, 120, 510, 380}},   {3, true, {90, 80, 510, 420}},
    };
    for (const row& r : rows) {
        balancedresize = r.balanced;
        form->setbounds({100, 100, 500, 400});
        plat::win::setcursorpos(200, 200);
        // The first call notes where the cursor and the window start, and the second applies the
        // distance moved since. setresizing(false) ends the resize so that the next row starts
        // afresh.
        form->resizeby(r.corner);
        plat::win::setcursorpos(210, 220);
        form->resizeby(r.corner);
        EXPECT_EQ(form->bounds(), r.got) << int(r.corner) << " " << r.balanced;
        form->setresizing(false);
    }
    // The fixture's setup does not set this global, so it is put back here for later tests.
    balancedresize = false;
}

TEST_F(FormInput, MovesSnapAndKeysMoveTheWindow) {
    make(1);
    // The height of 740 differs from the screen's 768, so the snapped result shows which of the
    // two was used.
    headless::setworkarea({0, 0, 1024, 740});
    tvirtualform dialog;
    dialog.secondary = 1;
    dialog.show();
    auto* inside = tvirtualcontrol::create<probe>(&dialog);
    // Both windows are dragged to the left edge of the screen. The main form snaps to the left
    // half of the work area, 512 x 740; the secondary one just follows the cursor from 150 to 0,
    // so its left goes from 100 to -50.
    struct row {
        tvirtualform* f;
        tvirtualcontrol* c;
        plat::rect got;
    } rows[] = {{form.get(), probes[0], {0, 0, 512, 740}}, {&dialog, inside, {-50, 100, 350, 400}}};
    for (const row& r : rows) {
        holdbutton(*r.f, r.c);
        r.f->setbounds({100, 100, 500, 400});
        plat::win::setcursorpos(150, 110);
        r.f->phase = phasepress;
        r.f->dragmove();
        r.f->phase = phasemove;
        plat::win::setcursorpos(30, 110);
        r.f->dragmove();
        EXPECT_TRUE(r.f->moving);
        plat::win::setcursorpos(0, 110);
        r.f->dragmove();
        r.f->repaintwindow(); // the move paint picks the snap zone
        r.f->setmoving(false);
        EXPECT_EQ(r.f->bounds(), r.got) << r.f->secondary;
        r.f->buttondown = 0;
        // The focus was set by hand, and inside is freed after the loop, so the dialog must not
        // keep pointing at it.
        r.f->focused = nullptr;
    }
    tvirtualcontrol::freecontrol(reinterpret_cast<tvirtualcontrol*&>(inside));
    // Keyboard moves with drag-anywhere on: 10, 1 with Shift, Page Up 50.
    form->draganywhere = 1;
    form->setbounds({100, 100, 500, 400});
    form->handle()->activate();
    // Each row is measured from where the row before left the window. Shift turns the Page Down
    // step into 1 as well.
    struct key {
        unsigned long sym;
        uint8_t shift;
        int dx, dy;
    } keys[] = {{XK_Left, 0, -10, 0}, {XK_Down, ssshift, 0, 1}, {XK_Prior, 0, 0, -50}, {XK_Next, ssshift, 0, 1}};
    for (const key& k : keys) {
        const plat::rect b = form->bounds();
        headless::injectkeystroke(k.sym, k.shift);
        EXPECT_EQ(form->bounds().left, b.left + k.dx);
        EXPECT_EQ(form->bounds().top, b.top + k.dy);
    }
}

TEST_F(FormInput, DropsStopAtTheFirstRefusalAndKeepFolders) {
    make(1);
    probes[0]->acceptsdrops = 1;
    std::vector<std::string> got;
    int answers = 0;
    probes[0]->ondrop = [&](tvirtualform* f, tvirtualcontrol*, const std::string& name, int, int,
                            const std::string& folder) {
        got.push_back(name + "|" + folder + "|" + std::to_string(f->dropindex) + "/" + std::to_string(f->dropcount));
        // The first call answers false and all later ones true. The drop of three files therefore
        // stops after one, while the second drop delivers both of its names.
        return answers++ > 0;
    };
    const plat::rect b = form->bounds();
    const plat::point p = at(probes[0]);
    // injectdrop takes a point within the window, so the form's corner is taken off the screen
    // point.
    headless::injectdrop(*form->handle(), {"C:\\a\\one.txt", "C:\\a\\two.txt", "C:\\a\\three.txt"}, p.x - b.left,
                         p.y - b.top);
    EXPECT_EQ(got, std::vector<std::string>{"C:\\a\\one.txt|C:\\a\\|0/3"});
    // A folder comes with its backslash as both name and folder; a long name comes whole.
    got.clear();
    const std::string folder = tempfolder(), longname = "C:\\" + std::string(4000, 'x');
    headless::injectdrop(*form->handle(), {folder, longname}, p.x - b.left, p.y - b.top);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], addbackslash(folder) + "|" + addbackslash(folder) + "|0/2");
    EXPECT_EQ(got[1], longname + "|C:\\|1/2");
    // A drop on no control does nothing.
    got.clear();
    // The form is 400 x 300, so this is its bottom right pixel.
    headless::injectdrop(*form->handle(), {"C:\\x"}, 399, 299);
    EXPECT_TRUE(got.empty());
}

TEST_F(FormInput, HoverSetsTheHelpLineAndTheHintShowsAfterRest) {
    make(2);
    probes[0]->hinttext = "Saves the file";
    probes[0]->usagehelptext = "Ctrl+S";
    probes[0]->tooltiptext = "Save";
    probes[0]->tooltiptime = 2000;
    const plat::point p = at(probes[0]);
    headless::injectmouse(mouseaction::move, mousebutton::left, p.x, p.y);
    EXPECT_EQ(form->hover, probes[0]);
    EXPECT_EQ(form->helptext(), "Saves the file\r\n\r\nCtrl+S");
    EXPECT_EQ(form->hint, "Save");
    // The two steps add up to 550 ms of rest: the hint is still hidden at 400. Once shown it stays
    // for the 2000 ms of tooltiptime.
    advance(400);
    EXPECT_FALSE(form->hintshown);
    advance(150);
    ASSERT_TRUE(form->hintshown);
    ASSERT_NE(form->hintwindow, nullptr);
    EXPECT_TRUE(form->hintwindow->visible());
    plat::win::flushpresents(); // what was presented reaches the screen at the end of the round
    // On screen: a one-pixel frame, the background and the text, 20 pixels below the cursor.
    const plat::bitmap& shown = headless::presented(*form->hintwindow);
    const plat::rect hb = form->hintwindow->bounds();
    EXPECT_EQ(hb.left, p.x);
    EXPECT_EQ(hb.top, p.y + 20);
    ASSERT_GT(hb.width(), 20);
    const plat::bitmap expected = hintpicture(hb, {"Save"});
    int differing = 0, ink = 0;
    for (int y = 0; y < hb.height(); ++y)
        for (int x = 0; x < hb.width(); ++x) {
            differing += shown.pixel(x, y) != expected.pixel(x, y);
            // The frame is left out, so ink counts text only. Without this check two pictures that
            // both lack the text would compare as equal.
            const bool inside = x > 0 && y > 0 && x < hb.width() - 1 && y < hb.height() - 1;
            ink += inside && shown.pixel(x, y) != standardcolors.background;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(ink, 20);
    EXPECT_TRUE(form->handle()->active()); // the hint leaves the keyboard with the form
    advance(2000);
    EXPECT_FALSE(form->hintwindow->visible());
    // Another control takes the hover; its empty hint hides the window.
    headless::injectmouse(mouseaction::move, mousebutton::left, at(probes[1]).x, at(probes[1]).y);
    EXPECT_EQ(form->hover, probes[1]);
    EXPECT_EQ(form->hint, "");
}

TEST_F(FormInput, AHintMarkedRawShowsWithoutItsMark) {
    make(2);
    probes[0]->tooltiptext = "[RAW]http://host/<a>";
    headless::injectmouse(mouseaction::move, mousebutton::left, at(probes[0]).x, at(probes[0]).y);
    // The hint text is set as soon as the pointer arrives, so no rest is needed, and the angle
    // brackets come through unchanged.
    EXPECT_EQ(form->hint, "http://host/<a>");
}

TEST_F(FormInput, HoverAndItsHintEndWhenThePointerLeavesTheWindow) {
    make(2);
    probes[0]->tooltiptext = "Save";
    const plat::point p = restuntilhint(probes[0]);
    ASSERT_TRUE(probes[0]->ishot());
    headless::injectmouse(mouseaction::move, mousebutton::left, 900, 700); // onto the desktop
    EXPECT_EQ(form->hover, nullptr);
    EXPECT_FALSE(probes[0]->ishot());
    EXPECT_FALSE(form->hintshown);
    EXPECT_FALSE(form->hintwindow->visible());
    advance(1000); // the hint does not come back while the pointer is away
    EXPECT_FALSE(form->hintwindow->visible());

    // Held down, the button keeps the mouse and its hover until the release.
    headless::injectmouse(mouseaction::move, mousebutton::left, p.x, p.y);
    EXPECT_TRUE(probes[0]->ishot());
    press(p);
    headless::injectmouse(mouseaction::move, mousebutton::left, 900, 700);
    EXPECT_TRUE(probes[0]->ishot());
    release({900, 700});
}

TEST_F(FormInput, AHintShowsOneLineForEachLineBreak) {
    make(1);
    const std::vector<std::string> lines = {"Right click for menu", "Ctrl+M = Show menu", "Ctrl+H = Help"};
    // Both kinds of line break are used, and the one at the end must not add an empty fourth line.
    probes[0]->tooltiptext = lines[0] + "\r\n" + lines[1] + "\n" + lines[2] + "\r\n";
    restuntilhint(probes[0]);
    ASSERT_TRUE(form->hintshown);
    plat::win::flushpresents();
    const plat::bitmap& shown = headless::presented(*form->hintwindow);
    plat::bitmap scratch(1, 1);
    plat::canvas measure(scratch);
    measure.font.name = standardcolors.fontname;
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, measure.textwidth(line));
    const plat::rect hb = form->hintwindow->bounds();
    // The 8 is 4 pixels on each side of the widest line, and the 6 is 3 above and 3 below the
    // lines, which matches where hintpicture starts its text.
    EXPECT_EQ(hb.width(), widest + 8);
    EXPECT_EQ(hb.height(), 3 * measure.textheight("#") + 6);
    const plat::bitmap expected = hintpicture(hb, lines);
    int differing = 0;
    for (int y = 0; y < hb.height(); ++y)
        for (int x = 0; x < hb.width(); ++x)
            differing += shown.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// A menu or pop-up opening closes the hint, which stays away until the pointer rests again.
TEST_F(FormInput, AHintClosesWhenAnOwnLoopOpensAndWaitsForTheNextRest) {
    make(1);
    probes[0]->tooltiptext = "Save";
    const plat::point p = restuntilhint(probes[0]);
    tvirtualform menu;
    menu.popupwindow = 1;
    menu.setbounds({p.x, p.y, p.x + 100, p.y + 100});
    // Starts as true so that the test fails if the posted step never runs.
    bool shownduring = true;
    plat::app::post([&] {
        advance(1000);
        shownduring = form->hintshown || form->hintwindow->visible();
        menu.endmodal(2);
    });
    menu.modalloop();
    EXPECT_FALSE(shownduring);
    advance(1000); // the pointer did not move
    EXPECT_FALSE(form->hintwindow->visible());
    // One pixel is enough to count as a new move, and the rest starts again from there.
    headless::injectmouse(mouseaction::move, mousebutton::left, p.x + 1, p.y);
    advance(550);
    EXPECT_TRUE(form->hintwindow->visible());
}

// Printing hooks: a control with pages that records what printpage got.
class pages : public tvirtualcontrol {
public:
    explicit pages(tvirtualform* f) : tvirtualcontrol(f) {}
    int count = 3, calls = 0;
    bool was24bit = false;
    int printpagecount() override { return count; }
    // A negative position, which printposition has to turn into 0.
    int printcurrentpage() override { return -4; }
    // Pulls the page back to the last one, so a request for page 7 of 3 comes back as 2 through
    // the reference.
    bool printpage(plat::bitmap* b, int32_t width, int32_t& page, int32_t height) override {
        ++calls;
        was24bit = b->format() == plat::pixelformat::pf24bit;
        b->setsize(width, height);
        page = std::min(page, count - 1);
        return true;
    }
};

using VirtualControl = FormInput;

TEST_F(VirtualControl, PrintingNeedsAPrintableControlAndA24BitBitmap) {
    make(0);
    auto* c = tvirtualcontrol::create<pages>(form.get());
    // Starts with 8 bits, so finding 24 bits inside printpage shows that printto changed the
    // format before the call.
    plat::bitmap b(4, 4, plat::pixelformat::pf8bit);
    int32_t page = 7;
    EXPECT_FALSE(c->printto(&b, 800, page, 600)); // not printable
    EXPECT_EQ(c->calls, 0);
    EXPECT_EQ(c->printcount(), 0);
    c->printable = 1;
    EXPECT_TRUE(c->printto(&b, 800, page, 600));
    EXPECT_TRUE(c->was24bit);
    EXPECT_EQ(b.width(), 800);
    EXPECT_EQ(page, 2);
    // A null bitmap is refused before printpage is reached, so the call count stays at 1.
    EXPECT_FALSE(c->printto(nullptr, 800, page, 600));
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(c->printcount(), 3);
    c->count = -1;
    EXPECT_EQ(c->printcount(), 0);
    EXPECT_EQ(c->printposition(), 0);
    // The base prints nothing even when printable.
    auto* plain = tvirtualcontrol::create<tvirtualcontrol>(form.get());
    plain->printable = 1;
    EXPECT_FALSE(plain->printto(&b, 800, page, 600));
    // Neither control was given a parent, so the test frees both itself while the form still
    // exists.
    tvirtualcontrol* freed[] = {c, plain};
    for (tvirtualcontrol* f : freed)
        tvirtualcontrol::freecontrol(f);
}

TEST(MenusKeyletter, TakesTheFirstCharacterInUpperCase) {
    // A character without an upper case, such as a digit, comes back as it is.
    EXPECT_EQ(tmenus::keyletter("save"), 'S');
    EXPECT_EQ(tmenus::keyletter("9"), '9');
    EXPECT_EQ(tmenus::keyletter(""), 0);
}

} // namespace
} // namespace tolvex
