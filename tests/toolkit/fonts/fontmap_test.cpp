/*
 * Checks how a font map turns a font into width and height tables indexed by byte, and how text,
 * range and caption widths are summed from those entries. Construction measures once; later edits
 * to the map's font reach the tables through remeasure, which returns whether it had to measure
 * again. The last test uses the two shared maps, which exist between createfontmaps and
 * freefontmaps.
 */
#include "toolkit/fonts/fontmap.h"

#include "core/services/counters.h"
#include "platform/gfx/font.h"
#include "toolkit/fonts/fontmaps.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(tfontmap, MeasuresEveryByteAsTheFontDrawsIt) {
    tfontmap map;
    EXPECT_EQ(map.measurements, 1);
    EXPECT_EQ(map.measuredname, "Arial");
    EXPECT_EQ(map.measuredheight, 8);
    auto face = plat::openfont(map.font);
    ASSERT_TRUE(face);
    // The cast to unsigned char matters for "\xE9" and "\x80": where char is signed they are
    // negative and would index before the start of the table.
    for (const char* text : {"a", "W", "9", " ", "\xE9", "\x80", "\x01"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(map.widths[static_cast<unsigned char>(text[0])], face->textwidth(text));
        EXPECT_EQ(map.heights[static_cast<unsigned char>(text[0])], face->height());
    }
    EXPECT_EQ(map.widthtable, map.widths);
    EXPECT_EQ(map.heighttable, map.heights);
    // Control characters have no width, so the minimum is the floor of 1.
    EXPECT_EQ(map.minwidth, 1);
    EXPECT_EQ(map.maxwidth, *std::max_element(map.widths, map.widths + 256));
    EXPECT_EQ(map.maxheight, face->height());
    EXPECT_GE(map.meanwidth, map.minwidth);
    EXPECT_LE(map.meanwidth, map.maxwidth);
    EXPECT_GT(map.meanwidth, 1);
}

TEST(tfontmap, WidthsAddTableEntriesPerByte) {
    tfontmap map;
    const auto w = [&](char c) { return int(map.widths[static_cast<unsigned char>(c)]); };
    EXPECT_EQ(map.textwidth(""), 0);
    EXPECT_EQ(map.textwidth("abc"), w('a') + w('b') + w('c'));
    EXPECT_EQ(map.charswidth("abc"), map.textwidth("abc"));
    // A UTF-8 text measures as its bytes.
    EXPECT_EQ(map.textwidth("\xC3\xA9"), w('\xC3') + w('\xA9'));

    struct rangecase {
        const char* text;
        int first, last, expected;
    };
    // Positions are 1-based and inclusive. First is clamped into the text, then last is held
    // between first and the length: for -5..-9 first becomes 1, last is raised to 1, and 'a' alone
    // is measured.
    const rangecase ranges[] = {
        {"abc", 1, 3, w('a') + w('b') + w('c')},
        {"abc", 2, 2, w('b')},
        {"abc", 0, 1, w('a')},           // first clamps up to 1
        {"abc", 9, 12, w('c')},          // first past the end: the last character only
        {"abc", 2, 99, w('b') + w('c')}, // last clamps to the length
        {"abc", 3, 1, w('c')},           // last clamps up to first
        {"abc", -5, -9, w('a')},
        {"", 1, 3, 0},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::string(r.text) + " " + std::to_string(r.first) + ".." + std::to_string(r.last));
        EXPECT_EQ(map.rangewidth(r.text, r.first, r.last), r.expected);
    }

    EXPECT_EQ(tfontmap::captionwidth(&map, "&Open", '&', 1, 5), map.textwidth("Open"));
    // Both ampersands are skipped, so a doubled prefix adds no width either.
    EXPECT_EQ(tfontmap::captionwidth(&map, "a&&b", '&', 1, 4), w('a') + w('b'));
    EXPECT_EQ(tfontmap::captionwidth(&map, "&Open", 0, 1, 5), map.textwidth("&Open"));
    // Positions count the prefix character too: in "&Open", 2 to 3 are 'O' and 'p'.
    EXPECT_EQ(tfontmap::captionwidth(&map, "&Open", '&', 2, 3), w('O') + w('p'));
    EXPECT_EQ(tfontmap::captionwidth(nullptr, "&Open", '&', 1, 5), 0);
}

TEST(tfontmap, RemeasuresOnlyWhenNameSizeOrStyleChange) {
    tfontmap map;
    const uint16_t plainw = map.widths['W'];
    // Colour has no effect on widths and the name is compared without regard to case, so neither
    // edit causes a new measurement.
    map.font.color = plat::rgb(255, 0, 0);
    map.font.name = "ARIAL";
    EXPECT_FALSE(map.remeasure());
    EXPECT_EQ(map.measurements, 1);

    map.font.size = 24;
    EXPECT_TRUE(map.remeasure());
    EXPECT_EQ(map.measurements, 2);
    EXPECT_GT(map.widths['W'], plainw);
    EXPECT_FALSE(map.remeasure());

    map.font.style = plat::fsbold;
    EXPECT_TRUE(map.remeasure());
    map.font.name = "Courier New";
    EXPECT_TRUE(map.remeasure());
    // One measurement from construction, then one each for size, style and name.
    EXPECT_EQ(map.measurements, 4);
    // A fixed-pitch font: every printable character is as wide as the next.
    EXPECT_EQ(map.widths['i'], map.widths['W']);
}

TEST(tfontmap, MapsAndTheirFontsAreCounted) {
    // The counters may already be above zero, so the test compares against these starting values.
    const int maps = objectkindvalue(okfontmap), fonts = objectkindvalue(okfont);
    const int bitmaps = objectkindvalue(okbitmap);
    {
        tfontmap map;
        EXPECT_EQ(objectkindvalue(okfontmap), maps + 1);
        EXPECT_EQ(objectkindvalue(okfont), fonts + 1);
    }
    EXPECT_EQ(objectkindvalue(okfontmap), maps);
    EXPECT_EQ(objectkindvalue(okfont), fonts);
    EXPECT_EQ(objectkindvalue(okbitmap), bitmaps);
}

TEST(numberwidth, CountsDigitsPlusTwoNines) {
    freefontmaps();
    EXPECT_EQ(numberwidth(false, 1500), 0); // no map yet
    createfontmaps();
    ASSERT_NE(uifontmap, nullptr);
    ASSERT_NE(titlefontmap, nullptr);
    // A different size makes the two '9' widths differ; otherwise the checks could not tell which
    // map was used.
    titlefontmap->font.size = 20;
    titlefontmap->remeasure();
    const int ui = uifontmap->widths['9'], title = titlefontmap->widths['9'];
    ASSERT_NE(ui, title);
    EXPECT_EQ(numberwidth(false, 1500), 6 * ui);
    // Zero still has one digit, so it takes 1 + 2 = 3 nines.
    EXPECT_EQ(numberwidth(false, 0), 3 * ui);
    EXPECT_EQ(numberwidth(false, 9), 3 * ui);
    EXPECT_EQ(numberwidth(false, 10), 4 * ui);
    // The minus sign is not counted: four digits plus two, as for 1500.
    EXPECT_EQ(numberwidth(false, -1500), 6 * ui);
    EXPECT_EQ(numberwidth(true, 1500), 6 * title);
    // The magnitude, 9223372036854775808, has 19 digits and does not fit in int64_t, so plain
    // negation would overflow; 19 + 2 = 21.
    EXPECT_EQ(numberwidth(false, INT64_MIN), 21 * ui);
    freefontmaps();
    EXPECT_EQ(uifontmap, nullptr);
    EXPECT_EQ(titlefontmap, nullptr);
}

} // namespace
} // namespace tolvex
