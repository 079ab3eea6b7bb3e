/*
 * Checks how font names resolve to installed families, how text bytes become code points, and
 * where a canvas puts the pixels of drawn text. The plain tests call the free functions; the
 * fixture tests draw on a white bitmap through a canvas and compare the changed pixels with the
 * extents that the same canvas reports. Font, brush, clip and origin stay set from one call to the
 * next inside a test, so a second drawing needs the bitmap cleared and any leftover setting
 * undone. GoogleTest builds a new fixture for each test, so no drawing state passes between them.
 */
#include "platform/gfx/font.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "support/temproot.h"

namespace plat {
namespace {

TEST(Font, FamilyNamesResolveThroughOurConfiguration) {
    // Two spellings of Arial show that case does not matter there. An unknown name and an empty
    // one both end at Liberation Sans instead of failing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Arial", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Microsoft Sans Serif", "Liberation Sans"},
        {"Segoe UI", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
        {"Tahoma", "DejaVu Sans"},
        {"Verdana", "DejaVu Sans"},
        {"No Such Family 42", "Liberation Sans"},
        {"", "Liberation Sans"},
    };
    for (const auto& [name, family] : cases)
        EXPECT_EQ(resolvefamily(name), family) << name;
    // A default font has to open too, and lands on the same family as an unknown name. The ASSERT
    // below stops the test before a null face is used.
    auto face = openfont(font{});
    ASSERT_TRUE(face);
    EXPECT_EQ(face->family(), "Liberation Sans");

    const std::vector<std::string> families = fontfamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    // adjacent_find sees only equal neighbours, so it rules out duplicates only because the line
    // above has checked the order.
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    for (const char* installed : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"})
        EXPECT_NE(std::find(families.begin(), families.end(), installed), families.end()) << installed;
}

// The user's own fontconfig files must not change what the program's names resolve to.
TEST(Font, UserFontconfigFilesAreNotRead) {
    const testsupport::temporaryroot root; // its XDG_CONFIG_HOME is where the user's files would lie
    const std::string conf = "home/.config/fontconfig/fonts.conf";
    // The rule swaps Arial for DejaVu Serif with strong binding, so if the file were read the
    // result would differ visibly from Liberation Sans.
    root.put(conf, "<?xml version=\"1.0\"?><fontconfig><match target=\"pattern\"><test name=\"family\">"
                   "<string>Arial</string></test><edit name=\"family\" mode=\"assign\" binding=\"strong\">"
                   "<string>DejaVu Serif</string></edit></match></fontconfig>");
    // FONTCONFIG_FILE is the variable by which fontconfig is told its main file, so the same rule
    // is offered by a second route.
    const testsupport::scopedenv file("FONTCONFIG_FILE", root.n(conf));
    EXPECT_EQ(resolvefamily("Arial"), "Liberation Sans");
}

TEST(Font, TextsAreUtf8WhenValidElseWindows1252) {
    struct textcase {
        std::string text;
        std::vector<char32_t> expected;
    };
    // A hex escape takes in all hex digits that follow it, so the 5 after byte 80 stands behind a
    // space; without the space the literal would read as \x805. In the surrogate case, bytes ED
    // and A0 keep their values in Windows-1252, while 80 becomes the euro, 20AC.
    const std::vector<textcase> cases = {
        {"Ab", {U'A', U'b'}},
        {"\xC3\xA9t\xC3\xA9", {0xE9, U't', 0xE9}}, // UTF-8 "été"
        {"\xE2\x82\xAC", {0x20AC}},                // UTF-8 euro
        {"\x80 5", {0x20AC, U' ', U'5'}},          // Windows-1252 euro
        {"caf\xE9", {U'c', U'a', U'f', 0xE9}},     // a lone Latin-1 byte
        {"\xC0\xAF", {0xC0, 0xAF}},                // overlong form is not UTF-8
        {"\xED\xA0\x80", {0xED, 0xA0, 0x20AC}},    // a surrogate is not UTF-8: byte by byte
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC3", {0xC3}}, // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodetext(c.text), c.expected) << c.text;
}

struct Text : ::testing::Test {
    // Declared before the canvas that is built on it, because members are constructed in the order
    // they are declared.
    bitmap bmp{120, 40};
    canvas cv{bmp};
    void SetUp() override {
        bmp.clear(rgb(255, 255, 255));
        // With a solid brush the whole text cell would be filled, and inked() would measure the
        // cell instead of the letters.
        cv.brush.style = brushstyle::clear;
    }
    // The pixels the text changed, as a bounding box; empty when it changed none.
    rect inked() const {
        // Starts inside out, left and top at the far edges and right and bottom at 0, so the first
        // changed pixel sets all four sides. A single pixel at (3, 2) gives {3, 2, 4, 3}, as right
        // and bottom are exclusive.
        rect box{bmp.width(), bmp.height(), 0, 0};
        for (int y = 0; y < bmp.height(); ++y)
            for (int x = 0; x < bmp.width(); ++x)
                if (bmp.pixel(x, y) != rgb(255, 255, 255)) {
                    box.left = std::min(box.left, x), box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
                }
        // With no changed pixel the box is still {120, 40, 0, 0}; it is turned into a plain rect{}
        // so that callers get one form of empty.
        return box.empty() ? rect{} : box;
    }
    // Gives the glyph's coverage bytes without drawing. The face is opened from cv.font at each
    // call, so a changed size or style counts at once, and the returned vector outlives the face.
    std::vector<uint8_t> rendered(char32_t cp) {
        auto face = openfont(cv.font);
        return face->glyphfor(cp).coverage;
    }
};

TEST_F(Text, ExtentGrowsWithSizeAndBold) {
    const std::string sample = "The quick brown fox";
    cv.font.size = 8;
    const size small = cv.textextent(sample);
    cv.font.size = 16;
    const size large = cv.textextent(sample);
    cv.font.style = fsbold;
    const size bold = cv.textextent(sample);
    EXPECT_GT(small.cx, 0);
    // Twice the size would ideally give twice the width. Asking for more than one and a half times
    // leaves room for rounding to whole pixels: a small width of 60 needs a large one above 90.
    EXPECT_GT(large.cx, small.cx * 3 / 2);
    EXPECT_GT(large.cy, small.cy);
    EXPECT_GT(bold.cx, large.cx);
    cv.font.size = -20; // cell height in pixels
    EXPECT_NEAR(cv.textheight("x"), 20, 1);
    EXPECT_EQ(cv.textwidth(""), 0);
    // Holds only if the pair is not kerned and the advances add up in whole pixels. The
    // accelerator test relies on this when it takes the width of "Menu" as the place where the S
    // begins.
    EXPECT_EQ(cv.textwidth("ab"), cv.textwidth("a") + cv.textwidth("b"));
}

TEST_F(Text, EuroAndAccentedLettersAreRealGlyphs) {
    const std::vector<uint8_t> missing = rendered(0xE000); // a private-use code point: the fallback box
    // The euro and the accented e each come once as a Windows-1252 byte and once as UTF-8, so both
    // decoding paths have to end at a real glyph.
    for (const std::string text : {"\x80", "\xE2\x82\xAC", "\xC3\xA9", "\xE9"}) {
        const std::vector<char32_t> cps = decodetext(text);
        ASSERT_EQ(cps.size(), 1u);
        const std::vector<uint8_t> g = rendered(cps[0]);
        EXPECT_FALSE(g.empty()) << text;
        EXPECT_NE(g, missing) << text;
        bmp.clear(rgb(255, 255, 255));
        cv.textout(10, 5, text);
        EXPECT_FALSE(inked().empty()) << text;
    }
    EXPECT_NE(rendered(0x20AC), rendered(0xE9));
}

TEST_F(Text, ControlBytesDrawNothing) {
    // The length is given because the last byte is a zero: built from the pointer alone, the
    // string would end before it and leave it untested.
    cv.textout(5, 5, std::string("\x01\x09\x0A\x0D\x1F\0", 6));
    EXPECT_TRUE(inked().empty());
    EXPECT_EQ(cv.textwidth("\x01\x02\x1F"), 0);
}

TEST_F(Text, TextGoesWhereItIsToldAndStaysInsideItsRectangle) {
    cv.font.size = 14;
    cv.font.color = rgb(0, 0, 0);
    cv.textout(10, 4, "Hello");
    const rect ink = inked();
    const size ext = cv.textextent("Hello");
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 4);
    // Ink may overhang the advance width by one pixel on the right, but it may not leave the line
    // height.
    EXPECT_LE(ink.right, 10 + ext.cx + 1);
    EXPECT_LE(ink.bottom, 4 + ext.cy);
    // Drawing leaves the pen behind the last letter on the same line: an extent of 30 would put it
    // at (40, 4).
    EXPECT_EQ(cv.penpos(), (point{10 + ext.cx, 4}));

    bmp.clear(rgb(255, 255, 255));
    // The text starts two pixels left of and above the rectangle, so part of its cell has to be
    // cut away there.
    cv.textrect({12, 6, 30, 14}, 10, 4, "Hello");
    const rect clipped = inked();
    EXPECT_FALSE(clipped.empty());
    EXPECT_GE(clipped.left, 12);
    EXPECT_GE(clipped.top, 6);
    EXPECT_LE(clipped.right, 30);
    EXPECT_LE(clipped.bottom, 14);
}

TEST_F(Text, TextKeepsToTheClipRegionAndTheBitmapEdges) {
    cv.font.size = 20;
    cv.setclip(region::fromrect({0, 0, 40, 40}));
    cv.setorigin(-7, -9); // the text starts left of and above the bitmap
    cv.textout(0, 0, "WWWWWWWW");
    const rect ink = inked();
    EXPECT_FALSE(ink.empty());
    EXPECT_LE(ink.right, 40);
    // Clip and origin outlast the drawing call. With the old clip still set, text at x 100 would
    // lie wholly outside it and nothing would be drawn.
    cv.clearclip();
    cv.setorigin(0, 0);
    bmp.clear(rgb(255, 255, 255));
    cv.textout(100, 30, "WWWWWWWW"); // runs off the right and the bottom
    const rect cut = inked();
    EXPECT_EQ(cut.left, 100);
    EXPECT_GE(cut.top, 30);
    EXPECT_EQ(cut.bottom, 40) << "the first letter is cut at the bottom edge, not dropped";
}

TEST_F(Text, SolidBrushFillsTheTextCell) {
    cv.brush.style = brushstyle::solid;
    cv.brush.color = rgb(0, 0, 255);
    cv.textout(3, 2, "ab");
    const size ext = cv.textextent("ab");
    // The fill is not white, so inked() counts it. Equality also shows that no letter reaches
    // outside the cell.
    EXPECT_EQ(inked(), (rect{3, 2, 3 + ext.cx, 2 + ext.cy}));
}

TEST_F(Text, AcceleratorsUnderlineTheNextLetter) {
    cv.font.size = 12;
    EXPECT_EQ(cv.captionwidth("Open&Save"), cv.textwidth("OpenSave"));
    EXPECT_EQ(cv.captionwidth("A&&B"), cv.textwidth("A&B"));

    const rect r{0, 0, 120, 40};
    auto face = openfont(cv.font);
    // The row of the underline: the ascent leads down to the baseline and underlinepos goes on
    // from there. This holds because the rectangle starts at row 0 and the line is set at its top.
    const int underline = face->ascent() + face->underlinepos();
    cv.drawtextline(r, "Menu&Save");
    const int sx = cv.textwidth("Menu"), sw = cv.textwidth("S");
    int marked = 0;
    // No letter of the caption has a descender, so a mark in this row can only be the underline,
    // and it must lie under the S.
    for (int x = 0; x < 120; ++x)
        if (bmp.pixel(x, underline) != rgb(255, 255, 255)) {
            EXPECT_GE(x, sx);
            EXPECT_LT(x, sx + sw);
            ++marked;
        }
    EXPECT_GE(marked, sw - 1);

    bmp.clear(rgb(255, 255, 255));
    cv.drawtextline(r, "A&&B");
    for (int x = 0; x < 120; ++x)
        EXPECT_EQ(bmp.pixel(x, underline), rgb(255, 255, 255)) << x;
}

TEST_F(Text, LinesAlignInTheirRectangle) {
    cv.font.size = 12;
    const int w = cv.textwidth("Right");
    cv.drawtextline({20, 0, 100, 30}, "Right", textalign::right);
    const rect right = inked();
    EXPECT_LE(right.right, 100);
    EXPECT_GE(right.right, 100 - 3);
    EXPECT_GE(right.left, 100 - w - 1);

    bmp.clear(rgb(255, 255, 255));
    cv.drawtextline({20, 0, 100, 30}, "Mid", textalign::center);
    const rect mid = inked();
    // The middle of the rectangle is (20 + 100) / 2 = 60; the slack covers the blank margins
    // inside the letter cells and rounding.
    EXPECT_NEAR((mid.left + mid.right) / 2.0, 60.0, 2.0);
}

TEST_F(Text, MonochromeTextHasNoGreyEdges) {
    cv.font.size = 12;
    cv.font.monochrome = true;
    cv.font.color = rgb(0, 0, 0);
    cv.textout(2, 2, "Wave");
    bool any = false;
    for (int y = 0; y < bmp.height(); ++y)
        for (int x = 0; x < bmp.width(); ++x) {
            const color c = bmp.pixel(x, y);
            EXPECT_TRUE(c == rgb(0, 0, 0) || c == rgb(255, 255, 255)) << x << "," << y;
            any = any || c == rgb(0, 0, 0);
        }
    // A bitmap left all white would pass the colour check above, so at least one black pixel is
    // asked for.
    EXPECT_TRUE(any);
}

TEST_F(Text, EightBitStencilsTakeTheTextBrightness) {
    bitmap mask(60, 20, pixelformat::pf8bit);
    mask.clear(rgb(0, 0, 0));
    canvas m(mask);
    // This canvas is not the fixture's, so SetUp has not cleared its brush.
    m.brush.style = brushstyle::clear;
    m.font.color = rgb(255, 255, 255);
    m.font.monochrome = true;
    m.textout(0, 0, "Iq");
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            // At 8 bits a pixel is one byte, so the row can be indexed by x directly.
            const uint8_t v = mask.row(y)[x];
            EXPECT_TRUE(v == 0 || v == 255);
            lit += v == 255;
        }
    EXPECT_GT(lit, 10);
}

} // namespace
} // namespace plat
