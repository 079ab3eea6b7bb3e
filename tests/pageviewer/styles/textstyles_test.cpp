/*
 * Checks how tags and attributes become font sizes, colours, widths, alignments and font slots.
 * The first tests call the viewer's read functions with a small attribute store, after setting the
 * current level or colour that a bad or relative value falls back on. The later ones parse short
 * pages and compare the font slot and colour of the text items, where each change of style starts
 * a new item.
 */
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamicvars.h"
#include "tests/pageviewer/viewerfixture.h"
#include "toolkit/fonts/fontmap.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using TextStyles = testing::viewertest;

TEST_F(TextStyles, SizesClampTheStepBeforeAndTheLevelAfter) {
    struct row {
        const char* size;
        int level;
    };
    // Signed values count from the current level 3, so "+1" gives 4, and the result stays within 1
    // to 7. Plain numbers are levels themselves. "x" counts like "0" and ends at 1.
    const row rows[] = {{"+9", 7}, {"-9", 1}, {"+1", 4}, {"5", 5}, {"0", 1}, {"x", 1}, {"12", 7}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.size);
        tdynamicvars store;
        store.set("size", r.size);
        viewer->cursizelevel = 3;
        int32_t size = 0, level = 0;
        viewer->readsize(store, size, level);
        EXPECT_EQ(level, r.level);
        int32_t same = r.level;
        EXPECT_EQ(size, viewer->sizeforlevel(same));
    }
    int32_t a = 1, b = 7;
    EXPECT_EQ(viewer->sizeforlevel(b) - viewer->sizeforlevel(a), 26);
}

TEST_F(TextStyles, ColourValues) {
    viewer->curcolor = 0x123456;
    struct row {
        const char* value;
        uint32_t color;
    };
    const row rows[] = {
        {"#F0", 0xFFFFF0},  {"#102030", 0x302010}, {"Lime", 0x00FF00},
        {"NAVY", 0x800000}, {"unknown", 0x123456}, {"", 0x123456},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        tdynamicvars store;
        store.set("color", r.value);
        EXPECT_EQ(viewer->readcolor(store), r.color);
    }
    tdynamicvars link, vlink;
    link.set("color", "link");
    vlink.set("color", "vlink");
    EXPECT_EQ(viewer->readcolor(link), viewer->readcolor(vlink));
}

TEST_F(TextStyles, WidthsAlignmentsAndSpacing) {
    struct row {
        const char* text;
        int32_t pixels, percent;
    };
    // Percentages stop at 100, negative numbers become 0, an empty text means the full width, and
    // huge pixel values stop at 16384.
    const row rows[] = {{"150%", 0, 100}, {"-5", 0, 0}, {"", 0, 100}, {"40", 40, 0}, {"2147483647", 16384, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // Started at -1 so the checks also show that both results are written in every case.
        int32_t pixels = -1, percent = -1;
        parsewidth(r.text, pixels, percent);
        EXPECT_EQ(pixels, r.pixels);
        EXPECT_EQ(percent, r.percent);
    }
    EXPECT_EQ(alignvalue("Center", 0), 2);
    // An unknown word returns the default given, as does a missing attribute store.
    EXPECT_EQ(alignvalue("baseline", 9), 9);
    EXPECT_EQ(viewer->readalign(nullptr, 3), 3);
}

TEST_F(TextStyles, FontTagWithoutPageColoursKeepsTheColour) {
    viewer->usepagecolors = false;
    // The three letters are items 0, 1 and 2. With page colours off only the face and size of the
    // font tag take effect.
    parse("<body>a<font face=\"Courier New\" size=5 color=red>b</font>c");
    const auto& t = viewer->items;
    EXPECT_EQ(t.itemcolor[0], t.itemcolor[2]);
    EXPECT_EQ(t.itemcolor[1], t.itemcolor[0]);
    EXPECT_NE(t.itemfont[1], t.itemfont[0]);
    EXPECT_EQ(t.itemfont[2], t.itemfont[0]);
    viewer->usepagecolors = true;
    parse("<body>a<font color=red>b</font>c");
    EXPECT_EQ(viewer->items.itemcolor[1], 0x0000FFu);
    EXPECT_EQ(viewer->items.itemcolor[2], viewer->items.itemcolor[0]);
}

TEST_F(TextStyles, BeyondNinetyEightFontsLaterOnesShareSlotZero) {
    std::string page = "<body>";
    for (int i = 0; i < 100; ++i)
        page += "<font face=f" + std::to_string(i) + ">x</font>";
    parse(page);
    const auto& t = viewer->items;
    // Font f97 lands in slot 99, so numbering starts at 2 for f0. f98 and f99 find no slot left
    // and get 0.
    EXPECT_EQ(t.itemfont[97], 99);
    EXPECT_EQ(t.itemfont[98], 0);
    EXPECT_EQ(t.itemfont[99], 0);
}

TEST_F(TextStyles, HeadingsAndBoldChooseSlotsAndClosersRestore) {
    // The letters a to h are items 0 to 7. Equal slot numbers mean the closing tag brought back
    // the same font.
    parse("<body>a<h1>b</h1>c<b>d</b>e<strong class=x>f</strong>g<b class=x>h");
    const auto& t = viewer->items;
    EXPECT_GT(viewer->fonts[t.itemfont[1]]->font.size, viewer->fonts[t.itemfont[0]]->font.size);
    EXPECT_EQ(viewer->fonts[t.itemfont[3]]->font.style, 1);
    EXPECT_EQ(t.itemfont[2], t.itemfont[0]);
    EXPECT_EQ(t.itemfont[4], t.itemfont[0]);
    // "strong" with attributes is bold; "b" with attributes is no bold tag.
    EXPECT_EQ(t.itemfont[5], t.itemfont[3]);
    EXPECT_EQ(t.itemfont[6], t.itemfont[0]);
    EXPECT_EQ(t.itemfont[7], t.itemfont[0]);
}

} // namespace
} // namespace tolvex
