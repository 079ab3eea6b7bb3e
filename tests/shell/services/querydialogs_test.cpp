/*
 * Drives the questions that tmisc asks in dialogs with a scripted user. Each test hands answering
 * a list of steps, such as keys, button presses or seconds that pass, and a lambda that opens the
 * dialog; the steps run in order while the dialog is open, and answering returns what the lambda
 * returned. Steps made with look copy what the open dialog shows into locals of the test, which
 * are compared after the call has come back. Texts and numbers passed by reference are both the
 * starting value and the answer, so the tests also check that they stay as they were after a
 * cancel.
 */
#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "platform/sys/paths.h"
#include "platform/win/headless.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualpaint.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/virtualdroplist.h"
#include "toolkit/text/virtualedit.h"
#include "tools/pages/toolcontrols.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using testing::answering;
using testing::look;
using testing::press;
using testing::stroke;
using testing::type;

// The test framework builds a new fixture for each test, so what one test leaves in misc, such as
// lastdatafile, does not reach the next one.
class QueryDialogs : public testing::dialogtest {
protected:
    // The bar's buttons from left to right: caption, result and the gap on the left.
    static std::string buttons(tvirtualdlg& d) {
        std::string all;
        // The first child sits at the right end of the bar, so the walk goes backwards to read
        // from left to right. A single Close button with result 1 and a gap of 5 gives "&Close=1/5
        // ", with a space behind each entry, the last one too.
        for (int i = d.buttonbar->children->count() - 1; i >= 0; --i) {
            tvirtualcontrol* b = d.buttonbar->children->item(i);
            all += b->caption() + "=" + std::to_string(b->modalresult) + "/" + std::to_string(b->gapafter) + " ";
        }
        return all;
    }
    tmisc misc;
};

TEST_F(QueryDialogs, LeftAloneTheyEndByTheirCountdown) {
    bool open = false;
    // Placed between 59 seconds and one more, this step shows that the dialog is still running
    // just before the minute is full. The scripts hold no button press, so only the countdown can
    // end the run.
    auto stillopen = look([&](tvirtualdlg&) { open = testing::runningdialog() != nullptr; });
    EXPECT_TRUE(answering({seconds(59), stillopen, seconds(1)}, [&] { return misc.shownote(nullptr, "Done."); }));
    EXPECT_TRUE(open);
    // Set back before each run, or the true of the run before would pass for this one.
    open = false;
    EXPECT_FALSE(answering({seconds(59), stillopen, seconds(1)}, [&] { return misc.askyescancel(nullptr, "Go?"); }));
    EXPECT_TRUE(open);
    open = false;
    // Each question has its own answer when time runs out: true for the note, false for yes or
    // cancel, and skiponce here, which replaces nothing.
    EXPECT_EQ(answering({seconds(59), stillopen, seconds(1)}, [&] { return misc.askskipreplace(nullptr, "x?"); }),
              tmisc::skiponce);
    EXPECT_TRUE(open);
}

TEST_F(QueryDialogs, NoteAndYesCancelAreCompact) {
    std::string bar;
    int width = 0;
    // Starts as the opposite of what is expected, so the check fails if the look step never ran.
    bool headshown = true;
    auto record = look([&](tvirtualdlg& d) {
        bar = buttons(d);
        width = d.minimumwidth;
        headshown = d.header->head->visible != 0;
    });
    EXPECT_TRUE(answering({record, press(1)}, [&] { return misc.shownote(nullptr, "Done."); }));
    EXPECT_EQ(bar, "&Close=1/5 ");
    EXPECT_EQ(width, 150);
    EXPECT_FALSE(headshown);
    EXPECT_TRUE(answering({record, press(1)}, [&] { return misc.askyescancel(nullptr, "Go?"); }));
    EXPECT_EQ(bar, "&Yes=1/5 &Cancel=2/5 ");
    EXPECT_EQ(width, 250);
    // Result 2 belongs to Cancel and comes back as false; result 1 of Yes came back as true above.
    EXPECT_FALSE(answering({press(2)}, [&] { return misc.askyescancel(nullptr, "Go?"); }));
}

TEST_F(QueryDialogs, SkipReplaceAnswersTheButtonPressed) {
    // press takes the result of the button to push, and the question hands that same number back.
    // The constants are therefore button results and answers at once, and changing one changes
    // both.
    for (int answer : {tmisc::cancel, tmisc::skipall, tmisc::skiponce, tmisc::replaceall, tmisc::replaceonce}) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(answering({press(answer)}, [&] { return misc.askskipreplace(nullptr, "Replace x?"); }), answer);
    }
    std::string bar, title;
    int width = 0;
    EXPECT_EQ(answering({look([&](tvirtualdlg& d) {
                             bar = buttons(d);
                             title = d.caption();
                             width = d.minimumwidth;
                         }),
                         press(tmisc::cancel)},
                        [&] { return misc.askskipreplace(nullptr, "Replace x?"); }),
              tmisc::cancel);
    // The gap of 10 stands to the left of Skip All and of Replace All, which sets three groups
    // apart: Cancel, the two skip buttons and the two replace buttons. Within a group the gap is
    // 5.
    EXPECT_EQ(bar, "&Cancel=2/5 Skip All=51/10 &Skip=7/5 Replace All=50/10 &Replace=6/5 ");
    EXPECT_EQ(title, captiontext("query"));
    EXPECT_EQ(width, 400);
}

TEST_F(QueryDialogs, TheSkipReplaceIconAnimatesOnlyInTheEnhancedLook) {
    // enhancedlook outlives this test, so its value is kept and put back at the end. The checks in
    // the loop are EXPECT and not ASSERT, since a failing ASSERT would leave the test before the
    // value is restored.
    const bool kept = enhancedlook;
    for (bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced);
        enhancedlook = enhanced;
        // Both start with the wrong answer, so a look step that did not run makes the checks fail.
        bool animating = !enhanced, twoframes = false;
        answering({look([&](tvirtualdlg& d) {
                       tvirtualbitmapanimated* icon = d.header->head->icon;
                       twoframes = icon != nullptr && icon->frames() == 2;
                       animating = icon != nullptr && icon->animating();
                   }),
                   press(tmisc::skiponce)},
                  [&] { return misc.askskipreplace(nullptr, "Replace x?"); });
        EXPECT_TRUE(twoframes);
        EXPECT_EQ(animating, enhanced);
    }
    enhancedlook = kept;
}

// The text of the dialog's editable drop lists and the state of its controls, in tree order.
std::string optionstate(tvirtualdlg& d) {
    // Each entry is the text of a list, or "on" or "off" for a tick, then "(off)" when the control
    // is disabled and "*" when it has the focus. A disabled list with 3, a focused one with 500
    // and two ticks give "3(off) 500* on off ". Other kinds of controls leave no entry.
    std::string all;
    for (int i = 0; i < d.mainbody->children->count(); ++i) {
        tvirtualcontrol* c = d.mainbody->children->item(i);
        if (auto* list = dynamic_cast<tvirtualdroplist*>(c))
            all += list->gettext();
        else if (auto* tick = dynamic_cast<tvirtualtick*>(c))
            all += tick->checked() ? "on" : "off";
        else
            continue;
        all += std::string(c->isenabled() ? "" : "(off)") + (d.focused == c ? "*" : "") + " ";
    }
    return all;
}

TEST_F(QueryDialogs, ChoiceAnswersTheListsText) {
    std::string value = "500", shown;
    auto record = look([&](tvirtualdlg& d) {
        shown = optionstate(d);
        // The list is reached through the focus, so the expected text with its items also proves
        // that the dialog opens with the list focused.
        auto* list = dynamic_cast<tvirtualdroplist*>(d.focused);
        if (list != nullptr) shown += list->getitems();
    });
    // Backspace makes "50" of "500" and the typed digit makes "501". That is not one of the
    // offered items, so the answer is the text in the box and not the nearest choice.
    EXPECT_TRUE(answering({record, stroke(XK_BackSpace), type("1"), press(1)}, [&] {
        // The semicolon in front makes no empty item of its own: two items come back, each closed
        // by a carriage return and a line feed.
        return misc.askchoice(nullptr, value, "Rate", "Rate", "", ";0 - Static;500 - 2fps");
    }));
    EXPECT_EQ(shown, "500* 0 - Static\r\n500 - 2fps\r\n");
    EXPECT_EQ(value, "501");
    EXPECT_FALSE(
        answering({type("9"), press(2)}, [&] { return misc.askchoice(nullptr, value, "", "Rate", "", ";1;2"); }));
    // The 9 typed before Cancel is dropped, and value still holds the answer of the run before.
    EXPECT_EQ(value, "501");
}

TEST_F(QueryDialogs, IconOptionsFollowTheMaskAndKeepTheirLimits) {
    const struct {
        // The characters stand for cells, delay, transparent and bits32 in that order. A '0'
        // disables its control, and a control beyond the end of the mask stays enabled: "01" turns
        // off just the cells, and an empty mask turns off nothing.
        const char* mask;
        int cells, delay;
        bool transparent, bits32;
        std::vector<testing::dialogstep> keys; // typed into the focused control
        // The state when the dialog opens, before the keys are sent. It can differ from the values
        // passed in, as limits are applied for showing too: 0 cells appear as 1.
        const char* shown;
        int cellsafter, delayafter;
        bool transparentafter, bits32after;
    } cases[] = {
        // A delay below 20 shows as 500; typing 5 gives the least delay, 20.
        {"01",
         3,
         0,
         true,
         false,
         {stroke(XK_BackSpace), stroke(XK_BackSpace), stroke(XK_BackSpace), type("5")},
         "3(off) 500* on off ",
         3,
         20,
         true,
         false},
        // Text without digits gives one cell; a click ticks the first tick.
        {"",
         0,
         40,
         false,
         false,
         {stroke(XK_BackSpace), type("abc"), look([](tvirtualdlg& d) {
              for (int i = 0; i < d.mainbody->children->count(); ++i)
                  if (auto* tick = dynamic_cast<tvirtualtick*>(d.mainbody->children->item(i))) {
                      testing::clickon(tick);
                      // Leaves after the first tick, which is transparent. Going on would click
                      // the second one as well and change bits32.
                      return;
                  }
          })},
         "1* 40 off off ",
         1,
         40,
         true,
         false},
        // Only the last option enabled: it takes the focus.
        {"0001", 7, 100, false, true, {}, "7(off) 100(off) off(off) on* ", 7, 100, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // The dialog writes its answers into these four, so each case works on copies and the
        // table stays as it is.
        int32_t cells = c.cells, delay = c.delay;
        bool transparent = c.transparent, bits32 = c.bits32;
        std::string shown;
        // The look step has to come first, since the keys that follow change the text it records,
        // and the press has to come last, since it ends the dialog.
        std::vector<testing::dialogstep> steps{look([&](tvirtualdlg& d) { shown = optionstate(d); })};
        steps.insert(steps.end(), c.keys.begin(), c.keys.end());
        steps.push_back(press(1));
        EXPECT_TRUE(answering(
            steps, [&] { return misc.askiconoptions(nullptr, cells, delay, transparent, bits32, 0, c.mask); }));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(cells, c.cellsafter);
        EXPECT_EQ(delay, c.delayafter);
        EXPECT_EQ(transparent, c.transparentafter);
        EXPECT_EQ(bits32, c.bits32after);
    }
}

TEST_F(QueryDialogs, IconOptionsCountDownOnTheButtonTheSignNames) {
    int32_t cells = 2, delay = 0;
    bool transparent = false, bits32 = false;
    // A countdown of 5 ends in acceptance: the 2 is replaced by the typed 5, and that is kept
    // after five seconds without a button press. The delay was not touched, yet 0 comes back as
    // the 500 that the dialog showed for it.
    EXPECT_TRUE(answering({stroke(XK_BackSpace), type("5"), seconds(5)},
                          [&] { return misc.askiconoptions(nullptr, cells, delay, transparent, bits32, 5, "1111"); }));
    EXPECT_EQ(cells, 5);
    EXPECT_EQ(delay, 500);
    // Cancelled by itself: nothing changes.
    EXPECT_FALSE(answering({stroke(XK_BackSpace), type("9"), seconds(5)}, [&] {
        // With the minus sign the same five seconds lead to Cancel, so the typed 9 is lost.
        return misc.askiconoptions(nullptr, cells, delay, transparent, bits32, -5, "1111");
    }));
    EXPECT_EQ(cells, 5);
    EXPECT_EQ(delay, 500);
}

TEST_F(QueryDialogs, ImageSettingsApplyToThePicture) {
    tvirtualbitmapanimated picture;
    plat::bitmap strip(40, 10);
    picture.assign(&strip);
    tanimationinformation record = picture.info();
    // The strip is 40 pixels wide, so four frames are 10 wide each. Typing 2 over the 4 leaves the
    // pixels alone but cuts the strip into two frames of 20, which is what cellwidth shows
    // afterwards.
    record.frames = 4;
    record.delay = 100;
    picture.applyanimation(record, false);
    std::string shown;
    EXPECT_TRUE(
        answering({look([&](tvirtualdlg& d) { shown = optionstate(d); }), stroke(XK_BackSpace), type("2"), press(1)},
                  [&] { return misc.imagesettingsdialog(&picture, "1111"); }));
    // The dialog takes its starting values from the picture: the frames and the delay set above,
    // with both ticks off.
    EXPECT_EQ(shown, "4* 100 off off ");
    EXPECT_EQ(picture.frames(), 2);
    EXPECT_EQ(picture.cellwidth(), 20);
    EXPECT_EQ(picture.delay(), 100);
    EXPECT_FALSE(answering({press(2)}, [&] { return misc.imagesettingsdialog(&picture, "1111"); }));
    EXPECT_EQ(picture.frames(), 2);
}

TEST_F(QueryDialogs, CaptureTakesTheScreenAroundTheDragsEnd) {
    // A target without any area and one with 8 bits per pixel are both refused.
    plat::bitmap empty(0, 0), eight(4, 4, plat::pixelformat::pf8bit);
    EXPECT_FALSE(misc.capturedialog(nullptr, empty)); // returns at once: no dialog to answer
    EXPECT_FALSE(misc.capturedialog(nullptr, eight));

    // Each screen pixel carries its own position in red and green, modulo 256, so a captured pixel
    // tells where it was taken from. The constant blue of 7 differs from the 3 in the target's
    // fill, so an untouched target cannot pass for a capture.
    plat::bitmap screen(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            screen.setpixel(x, y, plat::rgb(x % 256, y % 256, 7));
    plat::win::headless::setscreencontent(screen);
    // The size of the target decides how much is captured: 40 by 30 pixels.
    plat::bitmap target(40, 30);
    target.clear(plat::rgb(1, 2, 3));
    std::string bar, title;
    bool headshown = true;
    plat::point end;
    auto drag = look([&](tvirtualdlg& d) {
        using namespace plat::win::headless;
        bar = buttons(d);
        title = d.caption();
        headshown = d.header->head->visible != 0;
        tvirtualcapture* capture = nullptr;
        for (int i = 0; i < d.mainbody->children->count() && capture == nullptr; ++i)
            capture = dynamic_cast<tvirtualcapture*>(d.mainbody->children->item(i));
        // A failing ASSERT inside the lambda leaves just this step and not the whole test.
        ASSERT_NE(capture, nullptr);
        const plat::point start = testing::screencentre(capture);
        // The end lies away from the start in both directions, so a capture taken around the start
        // would give other colours and fail.
        end = {start.x + 10, start.y + 6};
        injectmouse(mouseaction::down, plat::win::mousebutton::left, start.x, start.y);
        injectmouse(mouseaction::move, plat::win::mousebutton::left, end.x, end.y);
        // Letting the button go is what accepts the dialog: the script of the successful run has
        // no press after this step.
        injectmouse(mouseaction::up, plat::win::mousebutton::left, end.x, end.y);
    });
    // Cancelled: the target keeps its pixels.
    EXPECT_FALSE(answering({press(7)}, [&] { return misc.capturedialog(nullptr, target); }));
    EXPECT_EQ(target.pixel(0, 0), plat::rgb(1, 2, 3));
    ASSERT_TRUE(answering({drag}, [&] { return misc.capturedialog(nullptr, target); }));
    EXPECT_EQ(bar, "&Cancel=7/5 ");
    EXPECT_EQ(title, captiontext("capture"));
    EXPECT_FALSE(headshown);
    ASSERT_EQ(target.width(), 40);
    // The target is centred on the end of the drag, so its left edge is at end.x - 20 and its top
    // at end.y - 15. The four corners are enough to catch a shift or a wrong size.
    for (int y : {0, 29})
        for (int x : {0, 39})
            EXPECT_EQ(target.pixel(x, y), plat::rgb((end.x - 20 + x) % 256, (end.y - 15 + y) % 256, 7))
                << x << "," << y;
}

// Gives the texture question a data folder of its own with two files in it. They hold a plain word
// and no image, as the tests work with the names alone.
class TextureQuestions : public QueryDialogs {
protected:
    void SetUp() override {
        QueryDialogs::SetUp();
        // This has to be set before the dialog opens, as the viewer is expected to show the
        // Textures folder below it.
        dataroot = plat::sys::systempath(folder.path());
        for (const char* name : {"wood.jpg", "stone.bmp"})
            folder.put(makername + "/Files/Textures/" + name, "picture");
    }
    const testsupport::scratchfolder folder;
};

TEST_F(TextureQuestions, SelectAnswersTheChosenFileName) {
    const struct {
        const char* given;
        const char* pick; // the viewer's selection made by the user; none keeps the given one
        int button;
        bool accepted;
        const char* after;
    } cases[] = {
        {"wood.jpg", nullptr, 1, true, "wood.jpg"},
        {"wood.jpg", "stone.bmp", 1, true, "stone.bmp"},
        {"wood.jpg", "stone.bmp", 2, false, "wood.jpg"}, // cancelled
        {"gone.jpg", nullptr, 1, false, "gone.jpg"},     // nothing selected
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.given) + " " + (c.pick != nullptr ? c.pick : "-"));
        // The local folder hides the fixture's member of that name; it receives the path that the
        // viewer reports.
        std::string name = c.given, bar, folder, caption;
        int width = 0, height = 0;
        bool links = true;
        auto pick = look([&](tvirtualdlg& d) {
            bar = buttons(d);
            width = d.width();
            height = d.height();
            tvirtualanimationviewer* viewer = nullptr;
            for (int i = 0; i < d.mainbody->children->count() && viewer == nullptr; ++i)
                viewer = dynamic_cast<tvirtualanimationviewer*>(d.mainbody->children->item(i));
            ASSERT_NE(viewer, nullptr);
            folder = viewer->folder();
            caption = viewer->caption();
            links = viewer->supportlinks != 0;
            // The selection is made while the dialog is open and before the button is pressed.
            // Without a pick the viewer keeps the name it was given, or no selection if that file
            // does not exist, and then even Select answers false.
            if (c.pick != nullptr) viewer->selectname(c.pick);
        });
        EXPECT_EQ(answering({pick, press(c.button)}, [&] { return misc.texturedialog(nullptr, name); }), c.accepted);
        EXPECT_EQ(name, c.after);
        EXPECT_EQ(bar, captiontext("&cancel") + "=2/5 " + captiontext("&select") + "=1/5 ");
        EXPECT_EQ(width, 450);
        EXPECT_EQ(height, 350);
        EXPECT_EQ(folder, makerfolder("Files\\Textures"));
        EXPECT_EQ(caption, captiontext("textures"));
        EXPECT_FALSE(links);
    }
}

// Records what the find dialog's handlers see through the dialog of their sender.
struct findrecorder {
    std::vector<std::string> calls;
    void record(const char* which, tobjectex* sender) {
        // A handler is given no more than its sender, so the dialog, its text and its tag are all
        // reached from there. A "?" in the record marks a dialog or an edit box that could not be
        // found.
        tvirtualdlg* d = owningdialog(sender);
        // Tells whether the dialog was still on screen during the call. A search that closed it
        // first would add ":closed" and no longer match the expected list.
        const bool open = d != nullptr && d->isvisible();
        calls.push_back(std::string(which) + ":" + (d != nullptr && d->edit != nullptr ? d->edit->gettext() : "?") +
                        ":" + (d != nullptr ? std::to_string(d->tag) : "?") + (open ? "" : ":closed"));
    }
    void down(tobjectex* sender) { record("down", sender); }
    void up(tobjectex* sender) { record("up", sender); }
};

TEST_F(QueryDialogs, FindButtonsSearchWhileTheDialogStaysOpen) {
    findrecorder found;
    std::string text = "ab", bar, title;
    int width = 0;
    bool focusonbox = false;
    auto record = look([&](tvirtualdlg& d) {
        bar = buttons(d);
        title = d.caption();
        width = d.minimumwidth;
        focusonbox = d.focused != nullptr && d.focused == d.edit;
    });
    answering({record, type("c"), stroke(XK_Return), stroke('f', plat::win::ssctrl), stroke('u', plat::win::ssctrl),
               look([](tvirtualdlg& d) { testing::clickon(testing::barbutton(d, 0)); }), press(2)},
              [&] {
                  // The 42 comes back as the tag of the dialog, which lets a handler tell which
                  // search it serves.
                  misc.finddialog(nullptr, nullptr, 42, notifyof<&findrecorder::down>(&found),
                                  notifyof<&findrecorder::up>(&found), text);
                  return 0;
              });
    // Both search buttons have the result 0, so pushing them calls a handler without ending the
    // dialog. Close has 2 and ends it.
    EXPECT_EQ(bar, "&Close=2/5 " + captiontext("&find") + "=0/5 " + captiontext("&find up") + "=0/5 ");
    EXPECT_EQ(title, captiontext("find"));
    EXPECT_EQ(width, 450);
    EXPECT_TRUE(focusonbox);
    // Enter, Ctrl+F, Ctrl+U, then the rightmost button (find up).
    EXPECT_EQ(found.calls, (std::vector<std::string>{"down:abc:42", "down:abc:42", "up:abc:42", "up:abc:42"}));
    EXPECT_EQ(text, "abc"); // closed with Close, the text still comes back
}

TEST_F(QueryDialogs, FindDialogEndsWithItsOwnerAndKeepsTheTextOnEscape) {
    findrecorder found;
    std::string text;
    // Without a find-up handler there is no find-up button.
    std::string bar;
    answering({look([&](tvirtualdlg& d) { bar = buttons(d); }), type("xy"), stroke(XK_Escape)}, [&] {
        misc.finddialogex(nullptr, nullptr, 0, notifyof<&findrecorder::down>(&found), {}, text, "&Go", "", "", "",
                          "Search");
        return 0;
    });
    EXPECT_EQ(bar, "&Close=2/5 &Go=0/5 ");
    // Escape closes the dialog but is no cancel for the text: what was typed comes back, unlike in
    // the other questions, and no handler is called.
    EXPECT_EQ(text, "xy");
    EXPECT_TRUE(found.calls.empty());

    // The owner going away ends the run; a freed owner is never reached afterwards.
    for (bool freed : {false, true}) {
        SCOPED_TRACE(freed);
        auto* owner = new tvirtualform();
        notmainform(owner);
        owner->show();
        text = "kept";
        // No button press follows this step, so the run can end only because the owner is hidden
        // or freed. The "!" typed before has to survive that and come back behind "kept".
        answering({type("!"), look([&](tvirtualdlg&) {
                       if (freed)
                           tvirtualform::freeform(owner);
                       else
                           owner->hide();
                   })},
                  [&] {
                      misc.finddialog(nullptr, owner, 0, notifyof<&findrecorder::down>(&found), {}, text);
                      return 0;
                  });
        EXPECT_EQ(text, "kept!");
        tvirtualform::freeform(owner);
    }
}

// Questions that take a text, with a temporary folder that appears to the code as drive C:.
class TextQuestions : public QueryDialogs {
protected:
    void TearDown() override {
        // The answer set in a test refers to that test's local variables, so it has to be removed
        // before anything could call it later.
        setfiledialoganswer(nullptr);
        QueryDialogs::TearDown();
    }
    const testsupport::temporaryroot temp;
};

TEST_F(TextQuestions, TheTextChangesOnlyWhenAccepted) {
    std::string text;
    int width = 0;
    auto record = look([&](tvirtualdlg& d) { width = d.minimumwidth; });
    EXPECT_TRUE(answering({record, type("hello"), press(1)}, [&] { return misc.asktext(nullptr, "", "Name", text); }));
    EXPECT_EQ(text, "hello");
    // asktext comes with a least width of 150, while asktextorfile below takes the 300 it is
    // given.
    EXPECT_EQ(width, 150);
    text = "kept";
    EXPECT_FALSE(answering({record, type("x"), press(2)},
                           [&] { return misc.asktextorfile(nullptr, 300, "", "Name", text, false); }));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(width, 300);
    // Left alone, the question is cancelled after a minute.
    EXPECT_FALSE(answering({seconds(60)}, [&] { return misc.asktext(nullptr, "", "Name", text); }));
    EXPECT_EQ(text, "kept");
}

TEST_F(TextQuestions, TheFileButtonAnswersWithTheFileContent) {
    temp.put("docs/note.txt", "from the file");
    // The file dialog starts from this path, and a chosen file changes it: the folder and the
    // extension are kept and the name is dropped, so "C:\docs\note.txt" leaves "C:\docs\.txt". The
    // second case therefore starts from what the first one left.
    misc.lastdatafile = "C:\\";
    const struct {
        const char* chosen;
        const char* text;
        const char* lastdatafile;
    } cases[] = {
        {"C:\\docs\\note.txt", "from the file", "C:\\docs\\.txt"},
        {"C:\\docs\\gone.md", "", "C:\\docs\\.md"}, // unreadable: accepted with an empty text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::string started;
        setfiledialoganswer([&](bool, const std::string&, std::string& path) {
            // path brings the starting point in and takes the choice out, so it has to be read
            // before it is overwritten.
            started = path;
            path = c.chosen;
            return true;
        });
        // Read before the dialog runs, because choosing a file replaces it.
        const std::string before = misc.lastdatafile;
        std::string text = "typed";
        // The file button is the first child of the bar and so the rightmost. Choosing a file
        // accepts the question at once, with no press of another button, and the content takes the
        // place of "typed", even when it is empty.
        EXPECT_TRUE(answering({look([](tvirtualdlg& d) { testing::clickon(testing::barbutton(d, 0)); })},
                              [&] { return misc.asktextorfile(nullptr, 0, "", "Data", text, true); }));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(started, before);
        EXPECT_EQ(misc.lastdatafile, c.lastdatafile);
    }
}

TEST_F(TextQuestions, ThePasswordStyleAsksInAPasswordBox) {
    std::string password, shown;
    bool masked = false;
    EXPECT_TRUE(answering({type("secret"), look([&](tvirtualdlg& d) {
                               // The cast gives null for an ordinary edit box, so masked stays
                               // false unless the focused box is a password box that has a mask
                               // character. The answer itself is the plain text.
                               auto* box = dynamic_cast<tvirtualpassword*>(d.focused);
                               masked = box != nullptr && box->maskchar() != 0;
                           }),
                           press(1)},
                          [&] { return misc.asktextorfile(nullptr, 0, "", "Password", password, false, true); }));
    EXPECT_TRUE(masked);
    EXPECT_EQ(password, "secret");
}

} // namespace
} // namespace tolvex
