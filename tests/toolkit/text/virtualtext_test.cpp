#include "toolkit/text/virtualtext.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/toolkit/text/textfixture.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

// Views measured with a font map whose every character is 10 pixels wide (the widest 14).
class VirtualText : public testing::texttest {
protected:
    tfontmap map;
    colorset set;

    void SetUp() override {
        texttest::SetUp();
        for (uint16_t& w : map.widths)
            w = 10;
        map.minwidth = 10;
        map.maxwidth = 14;
        set = standardcolors;
        set.fontmap = &map;
    }
    template <class T> T* view(const std::string& keyword, int w, int h) {
        T* v = make<T>(keyword, "", w, h);
        if (v == nullptr) return nullptr;
        v->colors = &set;
        v->boundsstale = 1;
        v->layout();
        v->boundsstale = 0;
        return v;
    }
    static std::vector<std::string> rows(const tvirtualtextwrap* v) { return v->wrappedlines; }
};

TEST_F(VirtualText, WrapBreaksAtTheLastSpaceThatFitsAndConsumesIt) {
    // 2 x margin 2 + the vertical scrollbar leave 80 pixels: eight characters.
    auto* wrap = view<tvirtualtextwrap>("textwrap", 84 + controlscrollbarsize, 100);
    ASSERT_NE(wrap, nullptr);
    struct row {
        const char* name;
        const char* text;
        std::vector<std::string> rows;
    } table[] = {
        {"two words and their space fit", "one two three", {"one two", "three"}},
        {"a word wider than the row", "abcdefghijk", {"abcdefgh", "ijk"}},
        {"an empty line gives an empty row", "a\r\n\r\nb", {"a", "", "b"}},
        {"a tab shows as a space", "ab\tcd", {"ab cd"}},
        {"a single space gives nothing", " ", {}},
        {"a row ends at a space", "abcdefg hij", {"abcdefg", "hij"}},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        wrap->settext(r.text);
        EXPECT_EQ(rows(wrap), r.rows);
        EXPECT_EQ(wrap->linecount, static_cast<int>(r.rows.size()));
    }
    // A character wider than the whole row still makes a row of one.
    map.widths[static_cast<uint8_t>('W')] = 500;
    wrap->settext("Wa");
    EXPECT_EQ(rows(wrap), (std::vector<std::string>{"W", "a"}));
}

TEST_F(VirtualText, TheHorizontalRangeCoversTheWidestLine) {
    auto* text = view<tvirtualtext>("text", 300, 100);
    ASSERT_NE(text, nullptr);
    text->showvscrollbar(false);
    text->settext(std::string(100, 'x')); // 1,000 pixels
    EXPECT_EQ(text->horizontalstep, 7);
    EXPECT_EQ(text->hscroll->minimum, 0);
    EXPECT_EQ(text->hscroll->maximum, 101); // 704 pixels of excess in steps of 7
    // A font map whose widest character is 1 pixel gives step 0: the range stays.
    map.maxwidth = 1;
    text->settext(std::string(200, 'x'));
    EXPECT_EQ(text->horizontalstep, 0);
    EXPECT_EQ(text->hscroll->maximum, 101);
}

TEST_F(VirtualText, AWidthChangeRewrapsAndAHeightChangeDoesNot) {
    auto* wrap = view<tvirtualtextwrap>("textwrap", 84 + controlscrollbarsize, 100);
    ASSERT_NE(wrap, nullptr);
    wrap->settext("one two three four");
    EXPECT_EQ(rows(wrap), (std::vector<std::string>{"one two", "three", "four"}));
    wrap->height += 40;
    wrap->layout();
    EXPECT_FALSE(wrap->rewrapneeded);
    map.widths[static_cast<uint8_t>('o')] = 30; // would wrap otherwise if measured again
    wrap->layout();
    EXPECT_EQ(rows(wrap), (std::vector<std::string>{"one two", "three", "four"}));
    map.widths[static_cast<uint8_t>('o')] = 10;
    wrap->width += 60; // room for "one two three " with its space
    wrap->layout();
    EXPECT_EQ(rows(wrap), (std::vector<std::string>{"one two three", "four"}));
    EXPECT_EQ(wrap->contentheight(), 2 * tvirtualbasetext::lineheight() + 2 * wrap->border);
    // A 1,000,000-character word in a 100-pixel view: rows of what fits, bounded by the text.
    wrap->width = 100 + 2 * wrap->border;
    wrap->layout();
    wrap->settext(std::string(1000000, 'x'));
    const int perrow = (100 - controlscrollbarsize - 4) / 10;
    EXPECT_EQ(wrap->linecount, (1000000 + perrow - 1) / perrow);
    EXPECT_EQ(wrap->textsize(), 1); // lines, not characters
}

TEST_F(VirtualText, ClicksSelectAndDeselectLinesOrAskTheEditDialog) {
    auto* text = view<tvirtualtext>("text", 200, 100);
    ASSERT_NE(text, nullptr);
    text->settext("zero\r\none\r\ntwo\r\n");
    const int h = tvirtualbasetext::lineheight();
    // Editable (the mask has Edit): a click opens the text in the edit dialog instead.
    ASSERT_TRUE(text->caneditinwindow());
    click(at(text, 10, h + h / 2));
    EXPECT_EQ(text->selectedline, -1);
    text->readonly = true;
    int changes = 0;
    text->onchanged = {[](void* d, tobjectex*) { ++*static_cast<int*>(d); }, &changes};
    click(at(text, 10, h + h / 2));
    EXPECT_EQ(text->selectedline, 1);
    EXPECT_EQ(text->selectedtext(), "one");
    ASSERT_TRUE(text->copy());
    EXPECT_EQ(clipboard(), "one");
    click(at(text, 10, h + h / 2));
    EXPECT_EQ(text->selectedline, -1);
    EXPECT_EQ(changes, 2);
    // Below the last line nothing is selected.
    click(at(text, 10, 4 * h + 2));
    EXPECT_EQ(text->selectedline, -1);
    // An equal text with the same selection changes nothing.
    text->selectline(2);
    changes = 0;
    EXPECT_FALSE(text->store(2, "zero\r\none\r\ntwo\r\n", true));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(text->store(2, "zero\r\none", true));
    EXPECT_EQ(text->selectedline, -1); // outside the new lines
    EXPECT_EQ(changes, 1);
}

TEST_F(VirtualText, TheTextAreaLeavesTheScrollbarsAndAnEmptyCorner) {
    auto* text = view<tvirtualtext>("text", 200, 100);
    ASSERT_NE(text, nullptr);
    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += std::string(40, 'a' + i % 26) + "\r\n";
    text->settext(lines);
    form->arrange();
    const int v = controlscrollbarsize, h = tvirtualbasetext::lineheight();
    EXPECT_EQ(text->areawidth(), 200 - v);
    EXPECT_EQ(text->areaheight(), 100 - v);
    EXPECT_EQ(text->visiblelines(), (100 - v) / h);
    EXPECT_EQ(text->vscroll->maximum, 30 - text->visiblelines());
    EXPECT_EQ(text->vscroll->left, 200 - v);
    EXPECT_EQ(text->vscroll->height, 100 - v);
    EXPECT_EQ(text->hscroll->top, 100 - v);
    EXPECT_EQ(text->hscroll->width, 200 - v);
    form->repaintwindow();
    // (Its outer pixels carry the rounded border.)
    for (int y = 100 - v; y < 96; ++y)
        for (int x = 200 - v; x < 196; ++x)
            ASSERT_EQ(pixel(text, x, y), standardcolors.background) << x << "," << y;
    // The wheel scrolls by lines; the selection stays.
    text->readonly = true;
    text->selectline(0);
    focus(text);
    const plat::point p = at(text, 10, 10);
    const int32_t speed = wheelspeed;
    wheelspeed = 1;
    plat::win::headless::injectwheel(-2, p.x, p.y);
    wheelspeed = speed;
    EXPECT_EQ(text->firstline(), 2);
    EXPECT_EQ(text->selectedline, 0);
    press(XK_End);
    EXPECT_EQ(text->firstline(), text->vscroll->maximum);
    press(XK_Right);
    EXPECT_EQ(text->hscroll->position, text->horizontalstep); // its line step is the step
}

} // namespace
} // namespace tolvex
