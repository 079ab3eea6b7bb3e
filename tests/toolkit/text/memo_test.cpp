/*
 * Tests a multi-line text editor through injected keys, mouse and wheel, checking text, caret,
 * anchor, rows, scroll bars and painted colours. A helper puts a focused memo of a fixed size on
 * the form, and the tests then send input to it and read its state. Positions are byte offsets
 * into the text, where a line end takes two bytes but counts as one step. Pixel positions are
 * worked out from the font's own measures, so they follow the font in use.
 */
#include "toolkit/text/memo.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/toolkit/text/textfixture.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

using plat::win::ssctrl;
using plat::win::ssshift;
using strokes = std::vector<std::pair<unsigned long, uint8_t>>;

class Memo : public testing::texttest {
protected:
    // A focused memo of w x h with the text, laid out on the root page.
    tmemo* make(const std::string& text, bool wrap, int w = 300, int h = 200) {
        // Gives null when the control cannot be created, which callers must check before use.
        auto* memo = tvirtualcontrol::create<tmemo>(form.get());
        if (memo == nullptr) return nullptr;
        root()->embed(memo);
        memo->placement = placeleft;
        memo->widthmode = memo->heightmode = 1;
        memo->width = w;
        memo->height = h;
        memo->fillline = 0;
        memo->setwordwrap(wrap);
        memo->settext(text);
        // Layout runs after size, wrapping and text are set, so rows and scroll bars match them
        // before the memo gets the focus and the first key.
        form->arrange();
        focus(memo);
        return memo;
    }
    // Sends the keys in order, each with its own modifier bits, so a selection is built by
    // repeating a key with ssshift.
    void keys(const strokes& list) {
        for (const auto& [sym, shift] : list)
            press(sym, shift);
    }
    // Measures in the interface font, the one the tests take the memo's rows to be drawn in.
    static int width(const std::string& s) { return uifontmap->textwidth(s); }
};

TEST_F(Memo, EditingKeysTreatCrLfAsOneStep) {
    struct row {
        const char* name;
        std::string text;
        strokes keys;
        std::string after;
        // The caret is the end that moves and the anchor the end that stays. They are equal when
        // nothing is selected, and the caret is the smaller one after selecting backwards.
        size_t caret, anchor;
    };
    // In "ab\r\ncd" the offsets are a 0, b 1, the line end 2 and 3, c 4 and d 5, so three times
    // Right goes 1, 2, 4 and never stops at 3. In the column case End gives 6, Down is held to the
    // end of "ab" at 10, and the next Down returns to column 6 of the line that starts at 12,
    // which is 18.
    const std::vector<row> rows = {
        {"typing and Enter", "", {{'a', 0}, {XK_Return, 0}, {'b', 0}}, "a\r\nb", 4, 4},
        {"right over a line end", "ab\r\ncd", {{XK_Right, 0}, {XK_Right, 0}, {XK_Right, 0}}, "ab\r\ncd", 4, 4},
        {"left over a line end", "ab\r\ncd", {{XK_Down, 0}, {XK_Left, 0}}, "ab\r\ncd", 2, 2},
        {"Delete at a line end", "ab\r\ncd", {{XK_End, 0}, {XK_Delete, 0}}, "abcd", 2, 2},
        {"Backspace at a line start", "ab\r\ncd", {{XK_Down, 0}, {XK_Home, 0}, {XK_BackSpace, 0}}, "abcd", 2, 2},
        {"Backspace and Delete at the ends", "ab", {{XK_BackSpace, 0}, {XK_End, 0}, {XK_Delete, 0}}, "ab", 2, 2},
        {"typing replaces the selection", "abc", {{XK_Right, ssshift}, {XK_Right, ssshift}, {'x', 0}}, "xc", 1, 1},
        {"Shift+Left selects back", "abc", {{XK_End, 0}, {XK_Left, ssshift}, {XK_Left, ssshift}}, "abc", 1, 3},
        {"Left ends a selection at its start", "abc", {{XK_End, 0}, {XK_Left, ssshift}, {XK_Left, 0}}, "abc", 2, 2},
        {"Shift+Home and Delete",
         "ab\r\ncd",
         {{XK_Down, 0}, {XK_End, 0}, {XK_Home, ssshift}, {XK_Delete, 0}},
         "ab\r\n",
         4,
         4},
        {"Ctrl+A and Backspace", "ab\r\ncd", {{'a', ssctrl}, {XK_BackSpace, 0}}, "", 0, 0},
        // Up and Down keep the column the caret came from over a shorter line.
        {"Down keeps the column",
         "abcdef\r\nab\r\nabcdef",
         {{XK_End, 0}, {XK_Down, 0}, {XK_Down, 0}},
         "abcdef\r\nab\r\nabcdef",
         18,
         18},
        {"Up from the first row stays on it", "abc", {{XK_Right, 0}, {XK_Up, 0}}, "abc", 1, 1},
        {"Shift+Down selects to the next row", "ab\r\ncd", {{XK_Down, ssshift}}, "ab\r\ncd", 4, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        tmemo* memo = make(r.text, true);
        ASSERT_NE(memo, nullptr);
        keys(r.keys);
        EXPECT_EQ(memo->text(), r.after);
        EXPECT_EQ(memo->caret(), r.caret);
        EXPECT_EQ(memo->anchor(), r.anchor);
        // The memo is freed before the next case makes its own, so cases share neither text nor
        // caret.
        tvirtualcontrol* c = memo;
        tvirtualcontrol::freecontrol(c);
    }
}

TEST_F(Memo, CutCopyAndPasteGoThroughTheClipboard) {
    tmemo* memo = make("one two", false);
    ASSERT_NE(memo, nullptr);
    keys({{'c', ssctrl}, {'x', ssctrl}}); // nothing selected: the clipboard stays as it was
    EXPECT_EQ(clipboard(), "");
    EXPECT_EQ(memo->text(), "one two");
    // End puts the caret at 7, and three steps back with Shift select offsets 4 to 7, the word
    // "two".
    keys({{XK_End, 0}, {XK_Left, ssshift}, {XK_Left, ssshift}, {XK_Left, ssshift}, {'x', ssctrl}});
    EXPECT_EQ(clipboard(), "two");
    EXPECT_EQ(memo->text(), "one ");
    // Pasting at the start leaves the caret at 3, behind the pasted word, so Shift+Home selects
    // just that word and the copy gives "two" again.
    keys({{XK_Home, 0}, {'v', ssctrl}, {XK_Home, ssshift}, {'c', ssctrl}});
    EXPECT_EQ(memo->text(), "twoone ");
    EXPECT_EQ(clipboard(), "two");
    keys({{'a', ssctrl}, {'c', ssctrl}});
    EXPECT_EQ(clipboard(), "twoone ");
    plat::win::setclipboardtext("a\r\nb");
    // Everything is still selected from Ctrl+A, so the paste replaces the whole text and the caret
    // ends behind its four bytes.
    keys({{'v', ssctrl}});
    EXPECT_EQ(memo->text(), "a\r\nb");
    EXPECT_EQ(memo->caret(), 4u);
}

TEST_F(Memo, WrapBreaksRowsAtBlanksAndScrollsOnlyVertically) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word ";
    text += std::string(200, 'x'); // wider than the memo: broken where it fills a row
    tmemo* memo = make(text, true, 200, 100);
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(memo->vscroll, nullptr);
    ASSERT_NE(memo->hscroll, nullptr);
    EXPECT_TRUE(memo->vscroll->visible);
    EXPECT_FALSE(memo->hscroll->visible);
    ASSERT_GT(memo->rowcount(), 5);
    const int area = memo->clientwidth() - 20;
    for (int i = 1; i < memo->rowcount(); ++i) {
        // The text from one row start to the next is the whole of row i - 1, including the blank
        // it was broken at.
        const size_t start = memo->rowstart(i), prev = memo->rowstart(i - 1);
        SCOPED_TRACE(i);
        EXPECT_LE(width(text.substr(prev, start - prev)), area);
        // The run of x begins at offset 200, after 40 words of five bytes. Rows starting up to
        // there must follow a blank; later ones begin inside the run, where there is no blank to
        // break at.
        if (start <= text.find('x')) {
            EXPECT_EQ(text[start - 1], ' ');
        }
    }
    // End stands before the blank that ends a wrapped row; Down goes to the next row.
    press(XK_End);
    // The offset rowstart(1) already belongs to the second row, so End has to stop one short of it
    // to stay on the first.
    EXPECT_EQ(memo->caret(), memo->rowstart(1) - 1);
    press(XK_Home);
    press(XK_Down);
    EXPECT_EQ(memo->caret(), memo->rowstart(1));
    // Page Down moves a page of rows and scrolls the bar with it; Page Up comes back.
    const int page = (memo->clientheight()) / uifontmap->rowheight();
    press(XK_Page_Down);
    EXPECT_EQ(memo->caret(), memo->rowstart(1 + page));
    EXPECT_EQ(memo->vscroll->position, memo->toprow());
    // The caret went from row 1 to row 1 + page. With page rows in view, the smallest top row that
    // still shows it is 2.
    EXPECT_EQ(memo->toprow(), 2);
    press(XK_Page_Up);
    EXPECT_EQ(memo->caret(), memo->rowstart(1));
    press(XK_Page_Down, ssshift);
    EXPECT_EQ(memo->anchor(), memo->rowstart(1));
    // A notch of the wheel towards the user scrolls three rows, the caret staying where it is.
    const int top = memo->toprow();
    // Taken after the shifted Page Down, which may have scrolled, so the wheel is measured from
    // the present state.
    const size_t caret = memo->caret();
    const plat::point inside = at(memo, 20, 20);
    plat::win::headless::injectwheel(-1, inside.x, inside.y);
    EXPECT_EQ(memo->toprow(), top + 3);
    EXPECT_EQ(memo->vscroll->position, top + 3);
    EXPECT_EQ(memo->caret(), caret);
}

TEST_F(Memo, UnwrappedRowsScrollSideways) {
    const std::string line(120, 'm');
    tmemo* memo = make(line + "\r\nshort", false, 200, 100);
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->vscroll->visible);
    EXPECT_TRUE(memo->hscroll->visible);
    EXPECT_EQ(memo->rowcount(), 2);
    EXPECT_GT(memo->hscroll->maximum, 0);
    EXPECT_EQ(memo->hscroll->position, 0);
    press(XK_End);
    // The caret stops at 120, before the two bytes of the line end, and the view has to scroll
    // sideways to show it.
    EXPECT_EQ(memo->caret(), line.size());
    EXPECT_GT(memo->hscroll->position, 0);
    press(XK_Home);
    EXPECT_EQ(memo->hscroll->position, 0);
    // Switching the wrapping on in a live memo must break the long line anew and drop the
    // horizontal bar without the text being set again.
    memo->setwordwrap(true);
    EXPECT_FALSE(memo->hscroll->visible);
    EXPECT_GT(memo->rowcount(), 2);
}

TEST_F(Memo, TheMouseSetsTheCaretAndShiftOrDragSelects) {
    tmemo* memo = make("abcd\r\nefgh\r\nijkl", true);
    ASSERT_NE(memo, nullptr);
    const int h = uifontmap->rowheight();
    // Just past the middle of "g" on the second row: after it.
    const int x = 2 + width("ef") + uifontmap->widths['g'] / 2 + 1;
    click(at(memo, x, h + h / 2));
    EXPECT_EQ(memo->caret(), 9u);
    EXPECT_EQ(memo->anchor(), 9u);
    click(at(memo, 0, h / 2)); // before the first character
    EXPECT_EQ(memo->caret(), 0u);
    using namespace plat::win::headless;
    // The first point is far to the right of the last row's text, so it stands for the end of the
    // text, offset 16.
    const plat::point end = at(memo, 200, 2 * h + h / 2), mid = at(memo, x, h + h / 2);
    injectkey(XK_Shift_L, true, ssshift); // Shift held through the click
    click(end);
    // Shift is released before the drag, so that the next press starts a new selection and does
    // not extend this one.
    injectkey(XK_Shift_L, false, 0);
    EXPECT_EQ(memo->caret(), 16u);
    EXPECT_EQ(memo->anchor(), 0u);
    // A drag from the end back into the second row.
    now += 1000; // not a double click
    // The press sets the anchor at 16 and the move takes the caret back to 9. The selected text
    // still reads forwards, from the h at 9 to the end.
    injectmouse(mouseaction::down, plat::win::mousebutton::left, end.x, end.y);
    injectmouse(mouseaction::move, plat::win::mousebutton::left, mid.x, mid.y);
    injectmouse(mouseaction::up, plat::win::mousebutton::left, mid.x, mid.y);
    EXPECT_EQ(memo->anchor(), 16u);
    EXPECT_EQ(memo->caret(), 9u);
    EXPECT_EQ(memo->selectedtext(), "h\r\nijkl");
}

TEST_F(Memo, TheSelectionShowsOnTheHighlightColour) {
    tmemo* memo = make("aaaa\r\naaaa", true);
    ASSERT_NE(memo, nullptr);
    keys({{XK_Right, ssshift}, {XK_Right, ssshift}});
    paint();
    // Half a character in lies within the first "a", which is selected. The samples are taken low
    // in the row, where a letter without a descender should leave the background bare.
    const int h = uifontmap->rowheight(), inside = 2 + width("a") / 2;
    EXPECT_EQ(pixel(memo, inside, h - 1), standardcolors.highlight);
    // One pixel into the fourth character, past the two selected ones.
    EXPECT_EQ(pixel(memo, 2 + width("aaa") + 1, h - 1), standardcolors.background);
    EXPECT_EQ(pixel(memo, inside, 2 * h - 1), standardcolors.background); // the second row
}

} // namespace
} // namespace tolvex
