/*
 * Checks the single-line edit box, which has no cursor to move: typing appends at the end,
 * Backspace drops the last character, and the edit commands act on the whole text. Keys go to the
 * focused control, so tests focus the box before typing. Drawing is judged by pixels of the
 * window's back buffer, where the caret is found by computing its column from the font map. The
 * blink test moves the clock itself, which makes the phases repeatable.
 */
#include "toolkit/text/virtualedit.h"

#include <gtest/gtest.h>

#include "tests/toolkit/text/textfixture.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

class VirtualEdit : public testing::texttest {
protected:
    static void count(void* counter, tobjectex*) { ++*static_cast<int*>(counter); }
    // The caret column of a box holding text, in client coordinates.
    static int caretx(const tvirtualbasetext* box) {
        // The needed width is the text, its margin and 5 pixels for the caret; when the box is
        // narrower, the text shifts left by the shortage. With a text of 100, a margin of 2 and a
        // client width of 60, 107 are needed, so the caret stands at 102 - 47 = 55, five pixels
        // from the right edge.
        const int w = box->fontmap()->textwidth(box->gettext());
        const int needed = w + box->textmargin + 5;
        return w + box->textmargin + (box->clientwidth() < needed ? box->clientwidth() - needed : 0);
    }
    // The caret stands at its column (the middle row of the box) in the back buffer.
    bool caretshows(tvirtualbasetext* box) {
        return pixel(box, caretx(box), box->clientheight() / 2) == standardcolors.font;
    }
};

TEST_F(VirtualEdit, TypingAppendsBackspaceDropsDeleteClearsAndCursorKeysDoNothing) {
    auto* edit = make<tvirtualedit>("edit");
    ASSERT_NE(edit, nullptr);
    int changes = 0;
    edit->onchanged = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &changes};
    focus(edit);
    type("abc");
    EXPECT_EQ(edit->gettext(), "abc");
    EXPECT_EQ(changes, 3);
    press(XK_BackSpace);
    EXPECT_EQ(edit->gettext(), "ab");
    for (unsigned long sym : {XK_Left, XK_Home, XK_End, XK_Right, XK_Up, XK_Down}) {
        press(sym);
        EXPECT_EQ(edit->gettext(), "ab") << sym;
    }
    press(XK_Delete);
    EXPECT_EQ(edit->gettext(), "");
    press(XK_BackSpace); // nothing left to drop
    EXPECT_EQ(edit->gettext(), "");
}

TEST_F(VirtualEdit, TheMaximumLengthCutsNeverRefuses) {
    auto* edit = make<tvirtualedit>("edit");
    ASSERT_NE(edit, nullptr);
    focus(edit);
    // A negative limit is stored as 0, which means no limit: the effective one is then the largest
    // 32-bit signed integer.
    edit->setmaxlength(-5);
    EXPECT_EQ(edit->maxlength(), 0);
    EXPECT_EQ(edit->effectivemaxlength(), 2147483647);
    edit->setmaxlength(3);
    type("abcd");
    EXPECT_EQ(edit->gettext(), "abc");
    edit->setmaxlength(2);
    EXPECT_EQ(edit->gettext(), "ab");
    edit->setmaxlength(10);
    // A paste of 1,048,576 characters still succeeds and keeps the first ten.
    plat::win::setclipboardtext(std::string(1 << 20, 'x'));
    ASSERT_TRUE(edit->paste());
    EXPECT_EQ(edit->gettext(), std::string(10, 'x'));
    // Leading line ends are skipped and the text stops at the next one, which leaves "b".
    edit->settext("\r\n\r\nb\r\nc");
    EXPECT_EQ(edit->gettext(), "b");
}

TEST_F(VirtualEdit, EnterAndEscCallTheirHandlersUnlessReadOnly) {
    auto* edit = make<tvirtualedit>("edit");
    ASSERT_NE(edit, nullptr);
    int enters = 0, escs = 0;
    edit->onenter = {&count, &enters};
    edit->onesc = {&count, &escs};
    focus(edit);
    press(XK_Return);
    press(XK_Escape);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(escs, 1);
    edit->settext("keep");
    // Read-only stops the typed keys and both handlers, so the counts stay at 1 from the presses
    // above; copying remains possible.
    edit->readonly = true;
    type("x");
    press(XK_BackSpace);
    press(XK_Delete);
    press(XK_Return);
    press(XK_Escape);
    EXPECT_EQ(edit->gettext(), "keep");
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(escs, 1);
    EXPECT_FALSE(edit->cancut());
    EXPECT_FALSE(edit->candelete());
    EXPECT_TRUE(edit->cancopy());
}

TEST_F(VirtualEdit, TheCaretBlinksOnTheTickClockWhileFocused) {
    auto* edit = make<tvirtualedit>("edit", "", 200, 20);
    ASSERT_NE(edit, nullptr);
    focus(edit);
    type("ab"); // typing restarts the caret: it shows at once
    EXPECT_TRUE(caretshows(edit));
    // Every 250 ms the tick looks; each 500 ms the phase turns and the box repaints.
    const bool expected[] = {true, true, true, false, false, true, true, false};
    for (bool shows : expected) {
        advance(250);
        EXPECT_EQ(caretshows(edit), shows) << now;
    }
    focus(nullptr);
    advance(250);
    EXPECT_FALSE(caretshows(edit));
}

TEST_F(VirtualEdit, AWideTextKeepsItsEndAndCaretFivePixelsFromTheRightEdge) {
    auto* edit = make<tvirtualedit>("edit", "", 60, 20);
    ASSERT_NE(edit, nullptr);
    focus(edit);
    type("wwwwwwwwwwwwwwwwww");
    // The text has to overflow, or the caret would follow its end instead of standing at the fixed
    // column.
    ASSERT_GT(edit->fontmap()->textwidth(edit->gettext()), 60);
    form->repaintwindow();
    const int cw = edit->clientwidth(), mid = edit->clientheight() / 2;
    EXPECT_EQ(pixel(edit, cw - 5, mid), standardcolors.font);
    for (int x = cw - 4; x < cw; ++x)
        EXPECT_EQ(pixel(edit, x, mid), standardcolors.background) << x;
    // With the tick timer off neither text nor caret is drawn (the focus mark aside).
    edit->settimer(0);
    form->repaintwindow();
    for (int y = 2; y < edit->clientheight() - 2; ++y)
        for (int x = 2; x < cw - 2; ++x)
            ASSERT_EQ(pixel(edit, x, y), standardcolors.background) << x << "," << y;
}

TEST_F(VirtualEdit, EditCommandsWorkOnTheWholeText) {
    auto* edit = make<tvirtualedit>("edit");
    ASSERT_NE(edit, nullptr);
    edit->settext("Mixed Case");
    ASSERT_TRUE(edit->upper());
    EXPECT_EQ(edit->gettext(), "MIXED CASE");
    ASSERT_TRUE(edit->lower());
    EXPECT_EQ(edit->gettext(), "mixed case");
    ASSERT_TRUE(edit->copy()); // no line is ever selected in a single-line box
    EXPECT_EQ(clipboard(), "mixed case");
    plat::win::setclipboardtext("first\r\nsecond");
    ASSERT_TRUE(edit->paste()); // replaces, never inserts
    EXPECT_EQ(edit->gettext(), "first");
    ASSERT_TRUE(edit->cut());
    EXPECT_EQ(clipboard(), "first");
    EXPECT_EQ(edit->gettext(), "");
    EXPECT_FALSE(edit->cancopy());
    EXPECT_EQ(edit->contenttext(), "\r\n");
    // The edit dialog is not there yet: the text stays and the command still succeeds.
    edit->settext("x");
    EXPECT_FALSE(edit->caneditinwindow());
    EXPECT_TRUE(edit->edit());
    EXPECT_EQ(edit->gettext(), "x");
}

TEST_F(VirtualEdit, ShortcutsAreTheTextBoxSet) {
    auto* edit = make<tvirtualedit>("edit");
    ASSERT_NE(edit, nullptr);
    edit->settext("abc");
    focus(edit);
    // The rows share one box and one clipboard, so their order matters: CTRL+U changes the text
    // but leaves the clipboard, CTRL+T cuts, CTRL+P pastes the cut text back, and the second
    // CTRL+D finds nothing and is not handled.
    struct row {
        const char* key;
        bool handled;
        const char* text;
        const char* clip;
    } rows[] = {
        {"CTRL+C", true, "abc", "abc"},  {"CTRL+U", true, "ABC", "abc"},  {"CTRL+L", true, "abc", "abc"},
        {"CTRL+A", false, "abc", "abc"}, {"CTRL+S", false, "abc", "abc"}, {"CTRL+E", false, "abc", "abc"},
        {"CTRL+X", false, "abc", "abc"}, {"CTRL+R", false, "abc", "abc"}, // not printable
        {"CTRL+T", true, "", "abc"},     {"CTRL+P", true, "abc", "abc"},  {"CTRL+D", true, "", "abc"},
        {"CTRL+D", false, "", "abc"}, // nothing left to delete
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(form->shortcut(r.key), r.handled);
        EXPECT_EQ(edit->gettext(), r.text);
        EXPECT_EQ(clipboard(), r.clip);
    }
}

TEST_F(VirtualEdit, TheMenuOffersWhatTheBoxCanDo) {
    auto* edit = make<tvirtualedit>("edit");
    ASSERT_NE(edit, nullptr);
    edit->settext("abc");
    std::vector<int> shown;
    // The right click starts the menu's loop, so the enabled entries are read in a step inside it;
    // Escape then ends the loop. SetUp emptied the clipboard, which keeps Paste, code 3, out of
    // the list.
    during({[&] {
               shown = enabledcodes();
               press(XK_Escape);
           }},
           [&] {
               click(at(edit, 10, 5), plat::win::mousebutton::right);
               return 0;
           });
    // Cut, Copy, Delete, Upper and Lower Case; Paste needs clipboard text; never Select All,
    // Copy All (not in the mask) or print markers.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(edit->contextmenu_, nullptr);
    EXPECT_TRUE(enabledcodes().empty()); // the shared menu is left all disabled
}

TEST_F(VirtualEdit, FocusedTextControlsTakeAcceleratorLettersAsTyping) {
    // With this set, a plain letter can press the control whose caption marks it, here the S of
    // "&Save". The same key is tried with each control focused: the edit box takes it as text, the
    // button is clicked.
    form->acceleratorletters = 1;
    auto* edit = make<tvirtualedit>("edit");
    ASSERT_NE(edit, nullptr);
    tvirtualcontrol* button = add("button", "&Save", "", nullptr, placeleft);
    int clicks = 0;
    button->onclick = {&count, &clicks};
    form->arrange();
    focus(edit);
    type("s");
    EXPECT_EQ(edit->gettext(), "s");
    EXPECT_EQ(clicks, 0);
    focus(button);
    type("s");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->gettext(), "s");
}

} // namespace
} // namespace tolvex
