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

} // namespace
} // namespace tolvex
