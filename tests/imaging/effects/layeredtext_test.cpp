/*
 * Checks crisp and layered text without depending on glyph shapes. Tests compare the set of
 * colours on a bitmap, or the sizes reported through w and h, with sizes measured for simpler
 * texts. The measuring mode has to leave the bitmap alone, and extreme offsets have to end in
 * clamped sizes.
 */
#include "imaging/effects/layeredtext.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace tolvex {
namespace {

using plat::rgb;

// Comparing the whole set proves that no other colour is present, while count only proves that one
// is.
std::set<plat::color> colours(const plat::bitmap& b) {
    std::set<plat::color> s;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            s.insert(b.pixel(x, y));
    return s;
}

plat::font bigfont(plat::color c) {
    plat::font f;
    f.size = 14;
    f.color = c;
    return f;
}

TEST(CrispText, OnlyTheFontColourIsWritten) {
    plat::bitmap b(80, 30);
    b.clear(rgb(255, 255, 255));
    ASSERT_TRUE(drawtextcrisp(&b, 2, 2, "Wg&", bigfont(rgb(255, 0, 0))));
    // Blended edge pixels would add shades between red and white and break this equality.
    EXPECT_EQ(colours(b), (std::set<plat::color>{rgb(255, 0, 0), rgb(255, 255, 255)}));
    EXPECT_TRUE(drawtextcrisp(&b, 0, 0, "", bigfont(0)));
    EXPECT_FALSE(drawtextcrisp(nullptr, 0, 0, "x", bigfont(0)));
}

TEST(LayeredText, MeasureDrawsNothingAndGivesTheSize) {
    plat::bitmap b(200, 80);
    b.clear(rgb(9, 9, 9));
    int w = 0, h = 0;
    std::string error;
    // The first flag asks for measuring only. The line break is a CR LF pair and has to count
    // once, or h would hold a third line.
    ASSERT_TRUE(drawtext3dex(&b, "Ab\r\nLonger line", 0, clnone, 3, 0, 0, 1, 1, 2, w, h, true, false, false, false,
                             error, bigfont(0)));
    EXPECT_EQ(colours(b), (std::set<plat::color>{rgb(9, 9, 9)}));
    EXPECT_GT(w, 0);
    // Depth 3 with step 2: the layers start at 0, 2, 4 and 6, the second line one line lower.
    int w1 = 0, h1 = 0;
    ASSERT_TRUE(
        drawtext3dex(&b, "Ab", 0, clnone, 0, 0, 0, 1, 1, 2, w1, h1, true, false, false, false, error, bigfont(0)));
    EXPECT_EQ(h, 6 + 2 * h1);
    int lw = 0, lh = 0;
    ASSERT_TRUE(drawtext3dex(&b, "Longer line", 0, clnone, 0, 0, 0, 1, 1, 2, lw, lh, true, false, false, false, error,
                             bigfont(0)));
    // The width follows the longest line, plus 6 for depth 3 times step 2.
    EXPECT_EQ(w, 6 + lw);
}

TEST(LayeredText, LayersRunFromShadowToFrontAndBlackBecomesOne) {
    plat::bitmap b(120, 40);
    std::string error;
    ASSERT_TRUE(drawtext3d(&b, "W", 0, rgb(200, 200, 200), 2, 2, 2, 3, 0, error, bigfont(0)));
    // Tested by membership because the bitmap's starting pixels are in the set too.
    const auto seen = colours(b);
    EXPECT_TRUE(seen.count(rgb(200, 200, 200))); // layer 0: the shadow colour
    EXPECT_TRUE(seen.count(rgb(100, 100, 100))); // layer 1: half way
    EXPECT_TRUE(seen.count(rgb(1, 0, 0)));       // front black drawn as 1
    // The style overload draws the accent behind the colour.
    plat::bitmap c(120, 40);
    c.clear(0xFFFFFF);
    ASSERT_TRUE(drawtext3d(&c, "W", rgb(255, 0, 0), rgb(0, 0, 255), 3, 2, 2, bigfont(0)));
    EXPECT_TRUE(colours(c).count(rgb(255, 0, 0)));
    EXPECT_TRUE(colours(c).count(rgb(0, 0, 255)));
}

TEST(LayeredText, ExtremeDirectionsStayInRange) {
    plat::bitmap b(20, 10);
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(drawtext3dex(&b, "x", 0, 0, 1024, 0, 0, INT_MIN, INT_MAX, 255, w, h, false, false, true, false, error));
    // 1024 layers times these directions times step 255 go far beyond int, so both sizes have to
    // stop at INT_MAX, for the negative direction as well.
    ASSERT_TRUE(drawtext3dex(&b, "x", 0, 0, 1024, 5, 5, INT_MIN, INT_MAX, 255, w, h, true, false, false, false, error));
    EXPECT_EQ(h, INT_MAX);
    EXPECT_EQ(w, INT_MAX);
}

TEST(LayeredText, ClearFillsBlackAndEmptyBitmapFails) {
    plat::bitmap b(40, 20);
    b.clear(0xFFFFFF);
    int w = 0, h = 0;
    std::string error;
    // The second flag clears the bitmap to black, and does so even when the text is empty.
    ASSERT_TRUE(drawtext3dex(&b, "", 0, 0, 0, 0, 0, 0, 0, 1, w, h, false, true, false, false, error, bigfont(0)));
    EXPECT_EQ(b.pixel(5, 5), 0);
    plat::bitmap empty;
    EXPECT_FALSE(drawtext3dex(&empty, "x", 0, 0, 0, 0, 0, 0, 0, 1, w, h, false, false, false, false, error));
    EXPECT_EQ(error, "Out of memory");
}

} // namespace
} // namespace tolvex
