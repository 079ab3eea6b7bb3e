/*
 * Checks the text brush without its editor: its settings as text, the lists of allowed values, and
 * the pictures it renders. Settings are written as "key: value" lines and read back as they stand;
 * a separate matching step then empties values that no list holds. Rendering takes those settings,
 * fills a target bitmap and draws a preview of a given size, and reports failure through its
 * result and an error text. Most rendering tests compare one target with another, so they do not
 * depend on exact font shapes.
 */
#include "toolkit/dialogs/textbrush.h"

#include "core/services/getters.h"
#include "tests/toolkit/dialogs/brushpictures.h"
#include "toolkit/fonts/fonts.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// An untouched brush and the fixed default text must convert into each other both ways, which pins
// the order of the keys as well as their values.
TEST(TextBrush, DefaultsWriteTheFixedKeyOrder) {
    EXPECT_EQ(textbrushtext(ttextbrush{}), testing::defaultbrushtext);
    EXPECT_EQ(readtextbrush(testing::defaultbrushtext), ttextbrush{});
}

TEST(TextBrush, ReadingThenWritingGivesTheSameText) {
    ttextbrush b;
    b.font = "Courier New";
    b.size = "48";
    b.angle = "225";
    b.bold = b.mirror = b.swapcolors = true;
    b.smooth = false;
    b.forecolor = 0x3366CC; // red 0xCC, green 0x66, blue 0x33
    b.backcolor = 0x0000FF;
    b.text = "Hi\r\nthere: \xE9";
    const std::string text = textbrushtext(b);
    // Colours are held with red in the lowest byte but written red first, so 0x3366CC becomes
    // #CC6633 and 0x0000FF becomes #FF0000. The text goes out as base64, which keeps its line
    // break, its colon and the byte E9 from upsetting the line format.
    EXPECT_NE(text.find("forecolor: #CC6633\r\nbackcolor: #FF0000\r\ntext: SGkNCnRoZXJlOiDp\r\n"), std::string::npos);
    EXPECT_EQ(readtextbrush(text), b);
    EXPECT_EQ(textbrushtext(readtextbrush(text)), text);
}

TEST(TextBrush, ReadsKeysInAnyOrderAsTheEditorAppliesThem) {
    const ttextbrush b = readtextbrush("text: YWJj\r\nbold: 7\r\nitalic: x\r\nunknown: 1\r\nsize: 99999\r\n"
                                       "forecolor: #00FF00\r\nnocolon\r\n");
    EXPECT_EQ(b.text, "abc");
    EXPECT_TRUE(b.bold);             // any non-zero integer
    EXPECT_FALSE(b.italic);          // not a number
    EXPECT_FALSE(b.smooth);          // missing: off, though the default is on
    EXPECT_EQ(b.backcolor, clwhite); // missing digits read F
    EXPECT_EQ(b.forecolor, 0x00FF00);
    EXPECT_EQ(b.font, ""); // missing: the empty choice
    EXPECT_EQ(b.size, "99999");
    // Reading keeps "99999" although no list offers it. Only matchchoices, applied here to a copy,
    // turns it into the empty choice.
    ttextbrush matched = b;
    matchchoices(matched);
    EXPECT_EQ(matched.size, "");
    // Text that is not base64 gets the decoder's answer: bytes outside the alphabet are skipped.
    EXPECT_EQ(readtextbrush("text: !!!\r\n").text, "");
    EXPECT_EQ(readtextbrush("text: Y!W!Jj\r\n").text, "abc");
}

TEST(TextBrush, ChoicesHoldOnlyTheirListsValues) {
    tfonts* fonts = getfonts();
    // The names are given out of order on purpose, as the font choices must come back sorted.
    // refresh has to follow each change of this function before the new names are looked at.
    fonts->screenfonts = [] { return std::vector<std::string>{"Zeta", "Arial"}; };
    fonts->refresh();
    struct choicecase {
        tbrushlist list;
        const char* value;
        const char* expected;
    };
    // Values are compared as text, not as numbers, so "020" is refused although 20 is a size.
    // Sizes run from 5 to 2000, which makes 2000 - 5 + 1 = 1996 choices. Depth starts at 0 but mag
    // at 1. Fonts match without regard to case and come back in the spelling of the list.
    const choicecase cases[] = {
        {tbrushlist::size, "5", "5"},      {tbrushlist::size, "2000", "2000"},   {tbrushlist::size, "4", ""},
        {tbrushlist::size, "2001", ""},    {tbrushlist::size, "020", ""},        {tbrushlist::depth, "0", "0"},
        {tbrushlist::depth, "255", "255"}, {tbrushlist::depth, "256", ""},       {tbrushlist::mag, "0", ""},
        {tbrushlist::mag, "1", "1"},       {tbrushlist::mag, "255", "255"},      {tbrushlist::angle, "315", "315"},
        {tbrushlist::angle, "30", ""},     {tbrushlist::angle, "360", ""},       {tbrushlist::rotate, "270", "270"},
        {tbrushlist::rotate, "45", ""},    {tbrushlist::font, "Arial", "Arial"}, {tbrushlist::font, "arial", "Arial"},
        {tbrushlist::font, "Gamma", ""},   {tbrushlist::size, "", ""},
    };
    for (const choicecase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.list)) + " " + c.value);
        EXPECT_EQ(choicefor(c.list, c.value), c.expected);
    }
    EXPECT_EQ(textbrushchoices(tbrushlist::size).size(), 1996u);
    EXPECT_EQ(textbrushchoices(tbrushlist::depth).size(), 256u);
    EXPECT_EQ(textbrushchoices(tbrushlist::font), (std::vector<std::string>{"Arial", "Zeta"}));
    // Where no font of the default family is installed it is still among the choices.
    fonts->screenfonts = [] { return std::vector<std::string>{"Zeta", "Beta"}; };
    fonts->refresh();
    EXPECT_EQ(textbrushchoices(tbrushlist::font), (std::vector<std::string>{"Arial", "Beta", "Zeta"}));
    delete fontsslot;
}

TEST(TextBrush, ShadeAnglesGiveTheirDirections) {
    struct anglecase {
        int angle, h, v;
    };
    // h has the sign of the angle's cosine and v the opposite sign of its sine: 135 gives -1 and
    // -1, 270 gives 0 and 1. The angle 360 equals 0, while 30, which is no multiple of 45, gives
    // no direction at all.
    const anglecase cases[] = {{0, 1, 0},    {45, 1, -1}, {90, 0, -1}, {135, -1, -1}, {180, -1, 0},
                               {225, -1, 1}, {270, 0, 1}, {315, 1, 1}, {360, 1, 0},   {30, 0, 0}};
    for (const anglecase& c : cases) {
        SCOPED_TRACE(c.angle);
        // Both start at 9, a value no case expects, so a zero in the results must have been
        // written by the call.
        int h = 9, v = 9;
        shadedirection(c.angle, h, v);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(v, c.v);
    }
}

// Colours present in a bitmap.
bool holds(const plat::bitmap& b, color c) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) == c) return true;
    return false;
}

TEST(TextBrush, AnEmptyTextRendersAbc) {
    ttextbrush b;
    b.depth = "0";
    b.smooth = false;
    b.forecolor = 0x00FF00;
    // The first target has no pixels, as a new picture of the text-to-GIF page.
    plat::bitmap empty, abc(1, 1), preview;
    std::string error;
    // The brush has no text yet, and the target grows from nothing to the size of the picture. The
    // second run sets "abc" and must give the same pixels.
    ASSERT_TRUE(rendertextbrush(b, &empty, false, &preview, 200, 100, error)) << error;
    b.text = "abc";
    ASSERT_TRUE(rendertextbrush(b, &abc, false, &preview, 200, 100, error)) << error;
    EXPECT_GT(empty.width(), 10);
    EXPECT_GT(empty.height(), 10);
    EXPECT_TRUE(holds(empty, 0x00FF00));
    EXPECT_TRUE(testing::samepixels(empty, abc));
}

TEST(TextBrush, TransformsShapeTheTarget) {
    ttextbrush b;
    b.text = "Wide text";
    b.depth = "3";
    b.smooth = false;
    plat::bitmap plain(1, 1), turned(1, 1), preview;
    std::string error;
    ASSERT_TRUE(rendertextbrush(b, &plain, false, &preview, 50, 50, error)) << error;
    b.rotate = "90";
    ASSERT_TRUE(rendertextbrush(b, &turned, false, &preview, 50, 50, error)) << error;
    // The text has to be wider than high for the next two checks to mean anything, since a square
    // picture would look the same size after a turn of 90 degrees.
    EXPECT_GT(plain.width(), plain.height());
    EXPECT_EQ(turned.width(), plain.height());
    EXPECT_EQ(turned.height(), plain.width());

    // Trimming cuts the border of the corner colours, keeping one row on top.
    b.rotate = "0";
    plat::bitmap trimmed(1, 1);
    ASSERT_TRUE(rendertextbrush(b, &trimmed, true, &preview, 50, 50, error)) << error;
    EXPECT_LT(trimmed.width(), plain.width());
    EXPECT_LT(trimmed.height(), plain.height());

    // Inversion turns the black ground white.
    b.invert = true;
    plat::bitmap inverted(1, 1);
    ASSERT_TRUE(rendertextbrush(b, &inverted, false, &preview, 50, 50, error)) << error;
    EXPECT_EQ(plain.pixel(0, 0), 0);
    EXPECT_EQ(inverted.pixel(0, 0), 0xFFFFFF);
}

TEST(TextBrush, ThePreviewShowsTheTargetCentredOnTheGrid) {
    ttextbrush b;
    b.text = "Tx";
    b.depth = "2";
    b.forecolor = 0x0000FF;
    b.backcolor = 0x00FF00; // the ground, which the preview leaves out
    plat::bitmap target(1, 1), preview;
    std::string error;
    ASSERT_TRUE(rendertextbrush(b, &target, true, &preview, 121, 80, error)) << error;
    EXPECT_TRUE(testing::samepixels(preview, testing::expectedpreview(target, 121, 80)));
    // The two corner pixels show the grid itself: white at the first pixel and grey right beside
    // it.
    EXPECT_EQ(preview.pixel(1, 0), 0x808080);
    EXPECT_EQ(preview.pixel(0, 0), 0xFFFFFF);
}

TEST(TextBrush, ATargetPastTheBitmapCapsStopsTheRendering) {
    ttextbrush b;
    // These are the largest size, depth and mag that the choice lists hold. Rendering must give up
    // with an error text and leave the target at its old width of 3, while the preview already has
    // its requested size.
    b.size = "2000";
    b.depth = "255";
    b.mag = "255";
    b.angle = "0";
    plat::bitmap target(3, 2), preview;
    std::string error;
    EXPECT_FALSE(rendertextbrush(b, &target, true, &preview, 40, 30, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(target.width(), 3);
    EXPECT_EQ(preview.width(), 40); // the preview drawn so far stays
}

} // namespace
} // namespace tolvex
