/*
 * Checks paintlistrow by its pixels: row shading, selection, text and number positions, icon cells
 * and tab columns. A test sets up the shared list, has paint render a row into a fresh bitmap, and
 * compares single pixels or the whole bitmap with a picture from expected. List settings persist
 * between the paint calls of a test, so later steps build on earlier ones or undo them.
 */
#include "toolkit/draws/listrow.h"

#include <gtest/gtest.h>

#include "core/general/colors.h"
#include "core/general/numbertexts.h"
#include "imaging/pixels/virtualbitmap.h"
#include "tests/toolkit/lists/listfixture.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

// Rows painted into bitmaps of 120 x 20 on a white canvas brush, compared with pictures the
// test draws itself.
class PaintListRow : public testing::listtest {
protected:
    static constexpr int w = 120, h = 20;
    static constexpr plat::color brush = 0xFFFFFF;
    plat::bitmap paint(int row, uint8_t state, const trowiconhandler& icon = {}) {
        plat::bitmap b(w, h);
        plat::canvas c(b);
        c.brush.color = brush;
        c.font.color = 0;
        paintlistrow(nullptr, list, &c, row, {0, 0, w, h}, state, {}, icon, {});
        return b;
    }
    // The same background with the text drawn at x.
    plat::bitmap expected(plat::color background, const std::string& text, int x) {
        plat::bitmap b(w, h);
        plat::canvas c(b);
        c.brush.color = background;
        c.fillrect({0, 0, w, h});
        // A clear brush keeps the text from filling its own box, so the background stays as
        // painted.
        c.brush.style = plat::brushstyle::clear;
        c.font.color = 0;
        c.textout(x, (h - c.textheight("#")) / 2, text);
        return b;
    }
    static bool same(const plat::bitmap& a, const plat::bitmap& b) {
        // Sizes are compared first so that the pixel loop never reads outside b.
        if (a.width() != b.width() || a.height() != b.height()) return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) return false;
        return true;
    }
};

TEST_F(PaintListRow, RowsAreShadedAlternatelyAndSelectedRowsHighlighted) {
    list->setlines({"", "", "", ""});
    struct row {
        int line;
        uint8_t state;
        plat::color background;
    } rows[] = {
        {0, 0, brush},
        {1, 0, shiftcolor(standardcolors.background, 10)},
        {0, rowselected, shiftcolor(standardcolors.highlight, 10)},
        {1, rowselected, standardcolors.highlight},
    };
    // The shading swaps with selection: unselected it is the odd row that is shifted by 10,
    // selected it is the even one. The lines are empty, so the two corner pixels show pure
    // background.
    for (const row& r : rows) {
        const plat::bitmap b = paint(r.line, r.state);
        EXPECT_EQ(b.pixel(0, 0), r.background) << r.line << " " << int(r.state);
        EXPECT_EQ(b.pixel(w - 1, h - 1), r.background) << r.line << " " << int(r.state);
    }
    list->selectionhighlight = false;
    EXPECT_EQ(paint(0, rowselected).pixel(0, 0), brush);
}

TEST_F(PaintListRow, TextNumbersAndTitleCase) {
    list->setlines({"hello world"});
    EXPECT_TRUE(same(paint(0, 0), expected(brush, "hello world", 2)));
    list->titlecaserows = true;
    EXPECT_TRUE(same(paint(0, 0), expected(brush, "Hello World", 2)));
    list->titlecaserows = false;
    // 1,500 rows with numbers: every row reserves six "9"s, the last shows "1,500.".
    auto* base = static_cast<tvirtualbaselist*>(list);
    base->rownumbers = 1;
    list->onitemtext = nullptr;
    std::vector<std::string> lines(1500, "x");
    list->setlines(lines);
    const int reserve = uifontmap->widths[static_cast<unsigned char>('9')] * 6;
    EXPECT_EQ(numberwidth(false, 1500), reserve);
    // Row 1499 is odd, so it carries the shaded background; its number is the row index plus one.
    plat::bitmap want = expected(shiftcolor(standardcolors.background, 10), thousands(1500) + ".", 2);
    {
        plat::canvas c(want);
        c.brush.style = plat::brushstyle::clear;
        c.font.color = 0;
        c.textout(2 + reserve, (h - c.textheight("#")) / 2, "x");
    }
    EXPECT_TRUE(same(paint(1499, 0), want));
    list->indentrows = true;
    // With numbers off and an indent of 7, the text starts at the usual 2 + 7 = 9.
    list->rownumbers = 0;
    list->onitemindent = [](tvirtualbaselist*, int, uint16_t& indent) { indent = 7; };
    EXPECT_TRUE(same(paint(0, 0), expected(brush, "x", 9)));
}

TEST_F(PaintListRow, AnIconCellIsTakenFromItsStrip) {
    list->setlines({"", ""});
    // A strip of three 6 x 6 cells: white key, then a red, a green and a blue square inside.
    tvirtualbitmap strip;
    strip.setsize(18, 6);
    const plat::color cells[] = {0x0000FF, 0x00FF00, 0xFF0000};
    // Column 0 and row 0 of a cell are white, leaving a 5 x 5 coloured square; x / 6 picks the
    // cell, so x = 13 falls in cell 2.
    for (int x = 0; x < 18; ++x)
        for (int y = 0; y < 6; ++y)
            strip.setpixel(x, y, (x % 6 == 0 || y == 0) ? 0xFFFFFF : cells[x / 6]);
    // Cells out of range are clamped to the strip: 9 draws the last cell, 2, and -3 draws cell 0.
    struct row {
        int cell;
        plat::color inside;
    } rows[] = {{1, 0x00FF00}, {0, 0x0000FF}, {9, 0xFF0000}, {-3, 0x0000FF}};
    for (const row& r : rows) {
        const plat::bitmap b = paint(0, 0, [&](tvirtualcontrol*, int, int& cell, tvirtualimage*& image) {
            cell = r.cell;
            image = &strip;
        });
        // The cell is centred in height, (20 - 6) / 2 = 7, so (5, 10) lies inside the square and
        // (2, 7) on its white key.
        const int top = (h - 6) / 2;
        EXPECT_EQ(b.pixel(2 + 3, top + 3), r.inside) << r.cell;
        EXPECT_EQ(b.pixel(2, top), brush) << r.cell; // the key takes the brush
    }
    // A row whose control is disabled draws the cell greyed.
    list->setenabled(false);
    const plat::bitmap grey = paint(0, 0, [&](tvirtualcontrol*, int, int& cell, tvirtualimage*& image) {
        cell = 1;
        image = &strip;
    });
    EXPECT_NE(grey.pixel(2 + 3, (h - 6) / 2 + 3), 0x00FF00);
}

TEST_F(PaintListRow, TabColumnsAlignAndAColumnStartingBeforeThePreviousIsNotDrawn) {
    list->setlines({"a\tHIDDEN\tc"});
    // The middle column starts at 60 but the next at 40, which leaves it no room, so the expected
    // picture holds just "a" at 2 and "c" at 42.
    list->settabs("TABS:L0,L60,L40");
    plat::bitmap want = expected(brush, "a", 2);
    {
        plat::canvas c(want);
        c.brush.style = plat::brushstyle::clear;
        c.font.color = 0;
        c.textout(2 + 40, (h - c.textheight("#")) / 2, "c");
    }
    EXPECT_TRUE(same(paint(0, 0), want));
    // Right alignment puts the text's end at the column's right edge.
    list->setlines({"ab"});
    list->settabs("TABS:R0,L50");
    plat::canvas probe(want);
    const int tw = probe.textwidth("ab");
    // The column runs from 0 to 50, so a text 12 pixels wide would start at 2 + 50 - 12 = 40.
    EXPECT_TRUE(same(paint(0, 0), expected(brush, "ab", 2 + 50 - tw)));
}

TEST_F(PaintListRow, NothingIsPaintedForAControlThatIsNoList) {
    plat::bitmap b(w, h);
    plat::canvas c(b);
    c.brush.color = 0x123456;
    c.fillrect({0, 0, w, h});
    // A scrollbar and a null control both have to leave the bitmap as it was filled.
    paintlistrow(nullptr, list->scrollbar, &c, 0, {0, 0, w, h}, 0, {}, {}, {});
    paintlistrow(nullptr, nullptr, &c, 0, {0, 0, w, h}, 0, {}, {}, {});
    EXPECT_EQ(b.pixel(5, 5), 0x123456);
}

} // namespace
} // namespace tolvex
