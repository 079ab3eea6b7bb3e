/*
 * Runs the message, question, list and input dialogs on a headless back end and checks what each
 * call returns. A test hands answering a list of steps and a call: the call opens a dialog, the
 * steps look at it, press its buttons or let time pass, and the call's result comes back. Steps
 * write what they see into locals captured by reference, so the checks on those locals follow the
 * run. Where no dialog may open, the call gets no steps or stands outside answering. The replace
 * questions need the folder and the file that the fixture lays down first.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "core/diag/messages.h"
#include "core/startup/programvalues.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "platform/sys/files.h"
#include "platform/win/headless.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/errorbox.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/virtualdroplist.h"
#include "toolkit/text/virtualtext.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tolvex {
namespace {

namespace headless = plat::win::headless;
using testing::answering;
using testing::endwith;
using testing::look;
using testing::press;
using testing::stroke;

class Questions : public testing::dialogtest {
protected:
    // Must stay declared before root: members are built in declaration order, and root takes its
    // path from temp.
    const testsupport::temporaryroot temp;
    const std::filesystem::path root = temp.path();
    // The base fixture is set up first, then the entries that the replace tests name as C:\sub and
    // C:\file.txt are made below the temporary root.
    void SetUp() override {
        dialogtest::SetUp();
        std::filesystem::create_directories(root / "sub");
        temp.put("file.txt", "x");
    }
    // The captions of the bar's buttons as they read on screen, from left to right.
    static std::string buttons(tvirtualdlg& d) {
        std::string all;
        // Children are walked from last to first because the bar fills from the right, so the
        // button added first stands last on screen. A bar with Cancel added before Yes gives
        // "&Yes|&Cancel|", with a bar sign after the last caption too.
        for (int i = d.buttonbar->children->count() - 1; i >= 0; --i)
            all += d.buttonbar->children->item(i)->caption() + "|";
        return all;
    }
};

TEST_F(Questions, ACountOfZeroWaitsAndMinusSixtyCancelsAtSixtySeconds) {
    // Count 0: a minute passes and the question is still open.
    bool open = false;
    // The 120 seconds are twice the default countdown of a plain question, so a count of 0 that
    // fell back to the default would have closed the dialog before the look step.
    EXPECT_TRUE(answering(
        {seconds(120), look([&](tvirtualdlg&) { open = testing::runningdialog() != nullptr; }), press(answeryes)},
        [] { return askquerytimed("Sure?", 0); }));
    EXPECT_TRUE(open);

    // Count -60: Cancel counts down and presses itself at 60 seconds.
    std::string caption;
    // askquery takes no count and uses the default. After 59 of its 60 seconds the Cancel caption
    // must show the one second left, as "[1]", and one more second ends the question with false
    // without any press.
    EXPECT_FALSE(answering(
        {seconds(59), look([&](tvirtualdlg& d) { caption = testing::barbutton(d, answercancel)->displaycaption(); }),
         seconds(1)},
        [] { return askquery("Sure?"); }));
    EXPECT_NE(caption.find("[1]"), std::string::npos) << caption;

    // A positive count presses Yes.
    EXPECT_TRUE(answering({seconds(5)}, [] { return askquerytimed("Sure?", 5); }));
}

TEST_F(Questions, QueriesShowTheirTitleButtonsAndAnimation) {
    std::string title, bar;
    bool icon = false;
    // The same step serves three runs and overwrites title, bar and icon each time, so each check
    // has to come before the next run that would replace its value.
    auto record = look([&](tvirtualdlg& d) {
        title = d.caption();
        bar = buttons(d);
        icon = d.header->head->icon != nullptr && d.header->head->icon->frames() == 2;
    });
    EXPECT_FALSE(answering({record, press(answercancel)}, [] { return askquery("Sure?"); }));
    EXPECT_EQ(title, "Query");
    EXPECT_EQ(bar, "&Yes|&Cancel|"); // added Cancel first, flowing from the right
    EXPECT_TRUE(icon);
    // Only the title matters here, so the answer is dropped. The caller's title must replace the
    // default "Query".
    answering({record, press(answeryes)}, [] { return askquerytitled("Own title", "Sure?", 0); });
    EXPECT_EQ(title, "Own title");
    answering({record, press(answerno)}, [] { return askyesnocancel("Sure?", 0); });
    EXPECT_EQ(bar, "&Yes|&No|&Cancel|");
}

TEST_F(Questions, AskYesNoCancelFoldsEveryEndIntoThreeAnswers) {
    // Each pair is the code the dialog ends with and the answer the caller gets. Ends 1, 6 and 50
    // all come back as 1, and 7 and 51 as 7. Ends 99 and 0 come back as 2, so a dialog that closes
    // in an unexpected way never counts as a yes or a no.
    const std::pair<int, int> table[] = {{1, 1}, {6, 1}, {50, 1}, {7, 7}, {51, 7}, {2, 2}, {99, 2}, {0, 2}};
    for (const auto& [end, answer] : table) {
        SCOPED_TRACE(end);
        EXPECT_EQ(answering({endwith(end)}, [] { return askyesnocancel("Which?", 0); }), answer);
    }
    EXPECT_EQ(answering({press(answerno)}, [] { return askyesnocancel("Which?", 0); }), answerno);
    // The countdown rule: a positive count presses Yes, a negative one Cancel.
    EXPECT_EQ(answering({seconds(3)}, [] { return askyesnocancel("Which?", 3); }), answeryes);
    EXPECT_EQ(answering({seconds(3)}, [] { return askyesnocancel("Which?", -3); }), answercancel);
}

TEST_F(Questions, ConfirmTwiceAsksTheSecondOnlyAfterYes) {
    std::vector<std::string> titles;
    // Titles are collected in a list rather than a single string, so the test sees how many
    // questions were looked at and in which order. The list is cleared between runs because the
    // step only appends.
    auto record = look([&](tvirtualdlg& d) { titles.push_back(d.caption()); });
    EXPECT_FALSE(answering({record, press(answercancel)}, [] { return confirmtwice("Delete all?"); }));
    EXPECT_EQ(titles, (std::vector<std::string>{"Confirm - 1 of 2"}));
    titles.clear();
    EXPECT_TRUE(
        answering({record, press(answeryes), record, press(answeryes)}, [] { return confirmtwice("Delete all?"); }));
    EXPECT_EQ(titles, (std::vector<std::string>{"Confirm - 1 of 2", "Confirm - 2 of 2"}));
    // A yes to the first question is not enough: cancelling the second one still makes the whole
    // call false.
    EXPECT_FALSE(answering({press(answeryes), press(answercancel)}, [] { return confirmtwice("Delete all?"); }));
}

TEST_F(Questions, AskReplaceAsksOnlyForAnExistingFile) {
    struct row {
        const char* name;
        std::vector<testing::dialogstep> steps;
        bool answer;
    };
    // An empty step list means that no question is expected and the call answers true by itself.
    // That holds for a missing file and also for C:\sub, since a folder is not a file to replace.
    // The last row ends the dialog with 99, which must refuse just like Cancel.
    const std::vector<row> table = {
        {"C:\\none.txt", {}, true},
        {"C:\\sub", {}, true},
        {"C:\\file.txt", {press(answeryes)}, true},
        {"C:\\file.txt", {press(answercancel)}, false},
        {"C:\\file.txt", {endwith(99)}, false},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(answering(r.steps, [&] { return askreplacefile(r.name, false); }), r.answer);
    }
}

TEST_F(Questions, AskReplaceNamesTheNounAndTheFileItAsksAbout) {
    // An empty noun, or one made only of blanks, falls back to "file", while "report" is used as
    // given. The fullpath flag decides whether the message shows "file.txt" or "C:\file.txt"; the
    // path passed in is the same in all rows.
    const struct {
        const char* noun;
        bool fullpath;
        const char* message;
    } table[] = {
        {"", false, "Replace existing file:\r\nfile.txt?"},
        {" \xA0 ", false, "Replace existing file:\r\nfile.txt?"}, // blanks and non-breaking spaces
        {"report", false, "Replace existing report:\r\nfile.txt?"},
        {"", true, "Replace existing file:\r\nC:\\file.txt?"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.message);
        std::string shown;
        EXPECT_TRUE(answering({look([&](tvirtualdlg& d) { shown = testing::messagetext(d); }), press(answeryes)},
                              [&] { return askreplace("C:\\file.txt", row.noun, row.fullpath); }));
        EXPECT_EQ(shown, row.message);
    }
}

TEST_F(Questions, AskReplaceFolderAsksOnlyForAnExistingFolder) {
    // The first two calls run without steps because they must return true without opening a
    // dialog: one path does not exist and the other is a file, not a folder. C:\sub is asked about
    // with and without its closing backslash.
    EXPECT_TRUE(askreplacefolder("C:\\nothere"));
    EXPECT_TRUE(askreplacefolder("C:\\file.txt"));
    EXPECT_FALSE(answering({press(answercancel)}, [] { return askreplacefolder("C:\\sub"); }));
    EXPECT_TRUE(answering({press(answeryes)}, [] { return askreplacefolder("C:\\sub\\"); }));
}

TEST_F(Questions, ShowErrorDuringShutdownTakesTheSystemBox) {
    // With programstate at 1 the error goes to the system message box instead of a modal dialog,
    // so the call needs no steps. It still returns true, and the headless back end records the box
    // for the checks below.
    programstate = 1;
    EXPECT_TRUE(showerror("Going down"));
    ASSERT_EQ(headless::messageboxes().size(), 1u);
    EXPECT_EQ(headless::messageboxes()[0].title, "Error!");
    EXPECT_EQ(headless::messageboxes()[0].text, "Going down");
}

TEST_F(Questions, WithoutFontsEveryMessageTakesTheSystemBox) {
    freefontmaps();
    EXPECT_TRUE(showinfo("Starting"));
    errorbox("plain");
    infobox("note");
    // The font maps come back before the first ASSERT, because a failed ASSERT leaves the test at
    // once and would otherwise leave later tests without fonts.
    createfontmaps();
    ASSERT_EQ(headless::messageboxes().size(), 3u);
    EXPECT_EQ(headless::messageboxes()[0].title, "Information");
    EXPECT_EQ(headless::messageboxes()[1].title, "Error!");
    EXPECT_EQ(headless::messageboxes()[2].title, "Information");
}

TEST_F(Questions, TheLayersBelowAskThroughTheDialogs) {
    std::string title;
    auto record = look([&](tvirtualdlg& d) { title = d.caption(); });
    // These calls go through messagehook, the way code below the toolkit reaches the dialogs, and
    // must behave like the direct calls. The empty list of system boxes at the end shows that none
    // of them took the other route.
    EXPECT_EQ(answering({record, press(answerno)}, [] { return messagehook()->askyesnocancel("Which?", 0); }),
              answerno);
    EXPECT_EQ(title, "Query");
    // The record step runs once, before the first yes, so title keeps the first question's caption
    // even though a second question follows.
    EXPECT_TRUE(answering({record, press(answeryes), press(answeryes)},
                          [] { return messagehook()->confirmtwice("Delete all?"); }));
    EXPECT_EQ(title, "Confirm - 1 of 2");
    EXPECT_TRUE(answering({record, press(answeryes)}, [] { return messagehook()->askquery("Sure?"); }));
    EXPECT_TRUE(answering({record, seconds(60)}, [] { return messagehook()->showerror("Broken"); }));
    EXPECT_EQ(title, "Error!");
    EXPECT_TRUE(headless::messageboxes().empty());
}

TEST_F(Questions, ShowErrorOpensTheErrorDialogThatPressesOkAfterAMinute) {
    std::string title, bar;
    EXPECT_TRUE(answering({look([&](tvirtualdlg& d) {
                               title = d.caption();
                               bar = buttons(d);
                           }),
                           seconds(60)},
                          [] { return showerror("Broken"); }));
    EXPECT_EQ(title, "Error!");
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // bar begins with "&OK" and leaves open which buttons follow.
    EXPECT_EQ(bar.rfind("&OK", 0), 0u) << bar;
    EXPECT_TRUE(headless::messageboxes().empty());
    EXPECT_TRUE(answering({press(1)}, [] { return showinfo("Done"); }));
    EXPECT_FALSE(answering({stroke(XK_Escape)}, [] { return messagedialog("", "Text", "", 0); }));
}

TEST_F(Questions, ChooseFromListReturnsTheCursorLineOrTheSelectedLines) {
    std::string items = "alpha\r\nBeta\r\ngamma\r\n", selection = "beta";
    // Starts at -2, which is neither a line nor the -1 of a list without a cursor, so a look step
    // that never got this far cannot pass for a result.
    int cursor = -2;
    EXPECT_TRUE(answering({look([&](tvirtualdlg& d) {
                               auto* list = dynamic_cast<tvirtuallist*>(d.focused);
                               // A failed ASSERT inside the lambda leaves only the lambda, not the
                               // test. It is here to keep the next lines from using a null list.
                               ASSERT_NE(list, nullptr);
                               cursor = list->cursor;
                               EXPECT_EQ(list->contextmenu, 0);
                           }),
                           press(1)},
                          [&] { return choosefromlist(items, selection, "", "", "", false, true, false, 0); }));
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(selection, "Beta");
    EXPECT_EQ(items, "alpha\r\nBeta\r\ngamma\r\n");

    // Cancelled: nothing changes.
    selection = "gamma";
    EXPECT_FALSE(
        answering({press(2)}, [&] { return choosefromlist(items, selection, "", "", "", true, true, false, 0); }));
    EXPECT_EQ(selection, "gamma");

    // No lines with multiple selection: an empty selection even when accepted.
    std::string none, chosen = "x";
    int height = 0;
    EXPECT_TRUE(answering({look([&](tvirtualdlg& d) { height = d.focused->height; }), press(1)},
                          [&] { return choosefromlist(none, chosen, "", "", "", true, false, true, 0); }));
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(height, 350);
}

TEST_F(Questions, ChooseFromListWithAnUnknownSelectionHasNoCursor) {
    std::string items = "one\r\ntwo\r\n", selection = "three";
    int cursor = 0;
    // "three" is not among the lines, so the list opens with its cursor at -1. Accepting it that
    // way empties the selection instead of handing the unknown text back.
    EXPECT_TRUE(
        answering({look([&](tvirtualdlg& d) { cursor = dynamic_cast<tvirtuallist*>(d.focused)->cursor; }), press(1)},
                  [&] { return choosefromlist(items, selection, "", "", "", false, true, false, 0); }));
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(selection, "");
}

TEST_F(Questions, InputTextsComeBackOnOkOnly) {
    std::string text = "ab";
    std::string label;
    // End is pressed before typing so that "cd" lands behind "ab" wherever the caret starts. The
    // title passed in is empty, which makes the dialog fall back to "Text".
    EXPECT_TRUE(
        answering({look([&](tvirtualdlg& d) { label = d.caption(); }), stroke(XK_End), testing::type("cd"), press(1)},
                  [&] { return inputtext(text, "", "Name", "", "hint"); }));
    EXPECT_EQ(label, "Text");
    EXPECT_EQ(text, "abcd");
    // The typed "zz" lives only in the dialog's edit. Button 2 closes it without writing back, so
    // text is still "abcd" for the runs that follow.
    EXPECT_FALSE(answering({testing::type("zz"), press(2)}, [&] { return inputtext(text, "T", "", "", ""); }));
    EXPECT_EQ(text, "abcd");
    // The default countdown cancels after a minute; a positive one accepts.
    EXPECT_FALSE(answering({seconds(60)}, [&] { return inputtext(text, "", "", "", ""); }));
    EXPECT_TRUE(answering({seconds(2)}, [&] { return inputtexttimed(text, "", "", "", "", 2); }));
    EXPECT_EQ(text, "abcd");
}

TEST_F(Questions, InputChoiceOffersTheChoicesOfBothSeparators) {
    // Each choice is led by its separator, either # or the byte 1. A hex escape takes in every hex
    // digit that follows, so a choice starting with a to f right after \x01 would change the byte;
    // "red" and "green" do not.
    for (const std::string& choices : {std::string("#red#green"), std::string("\x01red\x01green")}) {
        std::string text = "blue", items;
        EXPECT_TRUE(answering({look([&](tvirtualdlg& d) {
                                   auto* drop = dynamic_cast<tvirtualdroplist*>(d.focused);
                                   ASSERT_NE(drop, nullptr);
                                   items = drop->getitems();
                                   drop->settext("green");
                               }),
                               press(1)},
                              [&] { return inputchoice(text, choices, "", "", "", ""); }));
        EXPECT_EQ(items, "red\r\ngreen\r\n");
        EXPECT_EQ(text, "green");
    }
}

TEST_F(Questions, TheMessageGoesIntoAWrappedTextWithoutBorder) {
    std::string shown;
    int border = -1;
    EXPECT_TRUE(answering({look([&](tvirtualdlg& d) {
                               auto* view = dynamic_cast<tvirtualtextwrap*>(d.mainbody->children->item(0));
                               ASSERT_NE(view, nullptr);
                               shown = view->gettext();
                               border = view->border;
                           }),
                           press(1)},
                          [] { return showinfo("All done"); }));
    // The view ends its text with a line break that the message passed in does not have.
    EXPECT_EQ(shown, "All done\r\n");
    EXPECT_EQ(border, 0);
}

TEST_F(Questions, TheFormHelpersFindTheInputDialogAndItsEdit) {
    std::string text = "seed", seen;
    int tag = -1;
    bool found = false;
    // The helpers start from the focused edit and have to climb to the dialog round it; the tag of
    // 42 set on the dialog proves they reached the right one. No press step follows, because
    // enddialogwithedit itself ends the run with 1.
    EXPECT_TRUE(answering({look([&](tvirtualdlg& d) {
                              d.tag = 42;
                              tobjectex* owner = nullptr;
                              found = findowningdialog(d.focused, owner) && owner == &d;
                              tag = dialogtag(d.focused);
                              dialogedittext(d.focused, seen);
                              enddialogwithedit(d.focused, 1);
                          })},
                          [&] { return inputtext(text, "", "", "", ""); }));
    EXPECT_TRUE(found);
    EXPECT_EQ(tag, 42);
    EXPECT_EQ(seen, "seed");
    tvirtualform plain;
    // owner starts out non-null, and seen still holds "seed", so the checks show that a failed
    // lookup clears both rather than leaving them alone. A plain form is no dialog and gives the
    // tag 0.
    tobjectex* owner = &plain;
    EXPECT_FALSE(findowningdialog(plain.rootpage, owner));
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(dialogtag(&plain), 0);
    EXPECT_FALSE(dialogedittext(&plain, seen));
    EXPECT_EQ(seen, "");
}

} // namespace
} // namespace tolvex
