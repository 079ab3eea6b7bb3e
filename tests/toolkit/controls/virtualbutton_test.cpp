/*
 * Checks how buttons, glyphs and tick boxes are drawn, sized and clicked. For the drawing tests
 * the fixture paints the same content a second time into a bitmap of its own, at positions the
 * test works out, and counts the pixels in which the window differs. The click tests send mouse
 * events through the headless window, so presses take the same path as a user's. A test paints the
 * window at rest before comparing, since focus and hover change the colours.
 */
#include "toolkit/controls/virtualbutton.h"

#include <gtest/gtest.h>

#include "imaging/pixels/virtualbitmapanimated.h"
#include "platform/win/headless.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;
using headless::mouseaction;
using plat::win::mousebutton;

constexpr const char* glyphtext = tvirtualtick::checkedglyph;

// A handler that appends its letter to the order text it is given.
template <char letter> void noteletter(void* order, tobjectex*) {
    *static_cast<std::string*>(order) += letter;
}

class VirtualButton : public testing::pagetest {
protected:
    void SetUp() override {
        testing::pagetest::SetUp();
        // Square corners leave the background plain up to the edge, as the expected pictures
        // assume.
        roundedcorners = false;
    }
    // A button in a row of its own, 40 pixels high.
    tvirtualbutton* button(const std::string& caption, const std::string& glyph, uint8_t style) {
        // Height mode 1 makes the layout keep the 40 set here, so the vertical positions do not
        // depend on the content.
        auto* b = dynamic_cast<tvirtualbutton*>(add("button", caption, glyph));
        b->glyphstyle = style;
        b->heightmode = 1;
        b->height = 40;
        return b;
    }
    // Arranging comes first, as the sizes depend on it. Focus and hover are cleared after it and
    // before the repaint, so neither leaves its mark in the pixels.
    void paintidle() {
        showandarrange();
        form->setfocuscontrol(nullptr);
        form->hover = nullptr;
        form->repaintwindow();
    }
    // The client area as it should look: the background, the glyph at (gx, gy) in the text
    // colour and the caption at (tx, ty), drawn here from the glyph text and the font.
    plat::bitmap expected(tvirtualbutton* b, int gx, int gy, int tx, int ty) {
        // The picture is as large as the client, so the window must have been arranged before this
        // is called.
        plat::bitmap picture(b->clientwidth(), b->clientheight());
        plat::canvas canvas(picture);
        canvas.brush.color = standardcolors.background;
        canvas.fillrect({0, 0, picture.width(), picture.height()});
        if (!b->glyphtext.empty()) {
            tvirtualbitmapanimated glyph;
            glyph.defaulttransparent = 1; // a button's glyph leaves its key colour out
            glyph.setdata(b->glyphtext);
            glyph.draw(&canvas, {gx, gy, glyph.cellwidth(), glyph.cellheight()}, false, nullptr,
                       standardcolors.background, standardcolors.font);
        }
        if (!b->caption().empty()) {
            canvas.font.name = standardcolors.fontname;
            canvas.font.size = standardcolors.fontmap->font.size;
            canvas.font.color = standardcolors.font;
            // A clear brush lets the text be drawn without a box of background behind it.
            canvas.brush.style = plat::brushstyle::clear;
            canvas.drawtextline({tx, ty, picture.width(), picture.height()}, b->caption());
        }
        return picture;
    }
    // The pixels of the control's client area that differ from the picture.
    int differences(tvirtualcontrol* c, const plat::bitmap& picture) {
        // The picture's origin is the top left of the client, so the form's pixels are read with
        // that offset. A result of 0 means an exact match.
        const plat::rect r = c->clientrectonform();
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                n += at(r.left + x, r.top + y) != picture.pixel(x, y);
        return n;
    }
    int captionwidth(const std::string& text) {
        return tfontmap::captionwidth(standardcolors.fontmap, text, '&', 1, static_cast<int>(text.size()));
    }
    // The left button goes down or up over the middle of the control, as the user's mouse does.
    void mouse(mouseaction action, const tvirtualcontrol* c) {
        // Injected events use screen coordinates, so the window's position is added to the middle
        // of the control on the form.
        const plat::rect b = form->bounds(), r = c->clientrectonform();
        headless::injectmouse(action, mousebutton::left, b.left + (r.left + r.right) / 2,
                              b.top + (r.top + r.bottom) / 2);
    }
    void click(const tvirtualcontrol* c) {
        mouse(mouseaction::down, c);
        mouse(mouseaction::up, c);
    }
    // A tick box whose three handlers note their letters, in a window painted at rest.
    tvirtualtick* tickbox(std::string& order) {
        // The handlers keep a pointer to order, so the string has to outlive the clicks on the
        // tick box.
        auto* tick = dynamic_cast<tvirtualtick*>(add("tick", "", ""));
        tick->onchange = {&noteletter<'c'>, &order};
        tick->onclick = {&noteletter<'k'>, &order};
        tick->onafterclick = {&noteletter<'a'>, &order};
        paintidle();
        return tick;
    }
};

TEST_F(VirtualButton, GlyphAndCaptionTakeTheirPlacesByStyle) {
    tvirtualbutton* left = button("Go", glyphtext, glyphleft);
    tvirtualbutton* centred = button("Go", glyphtext, glyphcentred);
    tvirtualbutton* above = button("Go", glyphtext, glyphabove);
    tvirtualbutton* bare = button("Go", "", glyphleft);
    tvirtualbutton* bareabove = button("Go", "", glyphabove);
    paintidle();
    const int a = captionwidth("Go"), rowh = standardcolors.fontmap->rowheight();
    const int gw = left->glyphwidth(), gh = left->glyphheight();
    const int cw = left->clientwidth(), ch = left->clientheight();
    // A glyph that failed to load would leave just captions to compare, so this stops the test
    // before the positions are checked.
    ASSERT_GT(gw, 1);

    // The glyph stands 2 pixels in, after half the extra width, and the caption 2 pixels behind
    // it. Both are centred vertically on their own heights.
    const int lx = left->extrawidth / 2 + 2;
    EXPECT_EQ(differences(left, expected(left, lx, (ch - gh) / 2, lx + gw + 2, (ch - rowh) / 2)), 0);
    // Glyph, gap of 2 and caption are centred as one block. With a client of 100, a glyph of 16
    // and a caption of 20, the block starts at (100 - 16 - 20 - 2) / 2 = 31 and the caption at 49.
    const int cx = (cw - gw - a - 2) / 2;
    EXPECT_EQ(differences(centred, expected(centred, cx, (ch - gh) / 2, cx + gw + 2, (ch - rowh) / 2)), 0);
    // Here the block is vertical. With 38 rows, a glyph of 16 and a text row of 14, the glyph
    // starts at (38 - 16 - 14 - 2) / 2 = 3 and the caption at 21.
    const int ay = (ch - gh - rowh - 2) / 2;
    EXPECT_EQ(differences(above, expected(above, (cw - gw) / 2, ay, (cw - a) / 2, ay + gh + 2)), 0);
    // Without a glyph no room is kept for one. The zeros are unused, since expected() skips an
    // empty glyph.
    EXPECT_EQ(differences(bare, expected(bare, 0, 0, 2, (ch - rowh) / 2)), 0);
    EXPECT_EQ(differences(bareabove, expected(bareabove, 0, 0, (cw - a) / 2, 2)), 0);
}

TEST_F(VirtualButton, LatchedAndPressedMovesTwoPixelsUnlessPassive) {
    tvirtualbutton* b = button("Go", glyphtext, glyphleft);
    b->pressoffset = 1;
    paintidle();
    const plat::rect r = b->clientrectonform();
    const plat::rect normal = ink(r, standardcolors.background);
    ASSERT_FALSE(normal.empty());

    // The button has to be latched and held at the same time for the highlight background, so the
    // ink is measured against that colour and not the normal one.
    b->setdown(true);
    mouse(mouseaction::down, b); // held down over the button
    ASSERT_TRUE(b->ispressed());
    form->repaintwindow();
    const plat::rect pressed = ink(r, standardcolors.highlight);
    EXPECT_EQ(pressed.left, normal.left + 2);
    EXPECT_EQ(pressed.top, normal.top + 2);

    // The mouse is still down here: passive alone takes away both the shift and the highlight.
    b->passive = 1;
    form->repaintwindow();
    const plat::rect passive = ink(r, standardcolors.background);
    EXPECT_EQ(passive.left, normal.left);
    EXPECT_EQ(passive.top, normal.top);
    mouse(mouseaction::up, b);
}

TEST_F(VirtualButton, ALatchedButtonTakesTheHoverColourAtRest) {
    tvirtualbutton* b = button("Go", "", glyphleft);
    b->setdown(true);
    paintidle();
    const plat::rect r = b->clientrectonform();
    // The caption starts 2 pixels in, so the pixel at 1, 1 is sure to be background.
    EXPECT_EQ(at(r.left + 1, r.top + 1), standardcolors.hover);
    EXPECT_EQ(at(b->formrect.left, b->formrect.top + 5), standardcolors.hover); // the frame too
}

TEST_F(VirtualButton, TextTooCloseToTheBackgroundIsShifted) {
    standardcolors.font = plat::rgb(200, 200, 200);
    standardcolors.background = plat::rgb(230, 230, 230);
    tvirtualbutton* b = button("Go", "", glyphleft);
    paintidle();
    const plat::rect text = ink(b->clientrectonform(), standardcolors.background);
    ASSERT_FALSE(text.empty());
    // The two greys are 30 apart in each channel, too close to read, so the text is drawn in the
    // font colour shifted by 90. Smoothed edges mix in other shades, hence a search for some exact
    // pixels and not for a full match.
    const tcolor shifted = shiftcolor(plat::rgb(200, 200, 200), 90);
    int found = 0;
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x)
            found += at(x, y) == shifted;
    EXPECT_GT(found, 0);
}

TEST_F(VirtualButton, ContentSizesFollowTheGlyphStyle) {
    tvirtualbutton* b = button("Go", glyphtext, glyphleft);
    // Extra width would be added to the sums, so it is taken out first.
    b->extrawidth = 0;
    const int a = captionwidth("Go"), gw = b->glyphwidth(), gh = b->glyphheight();
    // Side by side the widths add up: caption, glyph and the 2 between them, plus 6 of padding and
    // both borders. Stacked, the wider of the two decides.
    EXPECT_EQ(b->contentwidth(), 2 * b->border + a + gw + 2 + 6);
    b->glyphstyle = glyphabove;
    EXPECT_EQ(b->contentwidth(), 2 * b->border + std::max(a, gw) + 6);
    EXPECT_EQ(b->contentheight(), gh + 2 + b->standardheight());
    // Without a caption the stacked form loses its text row, while the side by side form does not
    // fall below the standard height.
    b->setcaption("");
    EXPECT_EQ(b->contentheight(), gh + 2);
    b->glyphstyle = glyphleft;
    EXPECT_EQ(b->contentheight(), std::max(gh + 2, b->standardheight()));
}

TEST_F(VirtualButton, AGlyphIsAsWideAsItsPictureOrSquareWithoutOne) {
    auto* glyph = dynamic_cast<tvirtualglyph*>(add("glyph", "", glyphtext));
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->contentwidth(), glyph->glyphwidth() + 2);
    glyph->setglyph("");
    // With no picture to measure, the width follows the height.
    EXPECT_EQ(glyph->contentwidth(), glyph->contentheight());
}

TEST_F(VirtualButton, AClickedTickBoxShowsTheCheckedGlyphAndFiresItsHandlersInOrder) {
    std::string order;
    tvirtualtick* tick = tickbox(order);
    EXPECT_EQ(tick->border, 0);
    EXPECT_EQ(tick->glyphtext, tvirtualtick::uncheckedglyph);
    click(tick);
    // The change handler runs first, then the click handler, then the one for after the click.
    EXPECT_EQ(order, "cka");
    EXPECT_TRUE(tick->checked());
    EXPECT_EQ(tick->glyphtext, tvirtualtick::checkedglyph);
    paintidle(); // the box at rest, without the click's focus and hover
    const int ch = tick->clientheight(), gh = tick->glyphheight();
    // The tick box has no caption, so the last two positions are not used.
    EXPECT_EQ(differences(tick, expected(tick, tick->extrawidth / 2 + 2, (ch - gh) / 2, 0, 0)), 0);
}

TEST_F(VirtualButton, ATickBoxSetToTheStateItHasFiresNothing) {
    std::string order;
    tvirtualtick* tick = tickbox(order);
    tick->setchecked(false);
    EXPECT_EQ(order, "");
    tick->setchecked(true);
    EXPECT_EQ(order, "c"); // a real change tells its change handler only
    tick->setchecked(true);
    EXPECT_EQ(order, "c");
}

TEST_F(VirtualButton, ATickBoxTradesItsStateWithItsSettingsSlot) {
    std::string order;
    tvirtualtick* tick = tickbox(order);
    // The box is ticked while it has no slot, so the slot can become true only through the write
    // in phase 1.
    tick->setchecked(true);
    tick->sysptr = 720;
    store->define(720, tvirtualstorage::typeflag, "0", "");
    store->changed(); // phase 1 writes the tick's state
    EXPECT_TRUE(store->getbool(720));
    store->setbool(720, 0);
    store->broadcast(); // phase 2 reads it back
    EXPECT_FALSE(tick->checked());
    // Reading the slot back unticks the box, which counts as a second real change.
    EXPECT_EQ(order, "cc");
}

// A countdown caption fits from its first count on, and the button keeps its width while it
// counts down.
TEST_F(VirtualButton, ACountdownButtonIsSizedForItsFirstCount) {
    auto* b = dynamic_cast<tvirtualbutton*>(add("button", "Cancel", "", nullptr, placeright));
    ASSERT_NE(b, nullptr);
    showandarrange();
    const int plain = b->width;
    b->setcountdown(60);
    showandarrange();
    // The first count is the longest text, "Cancel [60]", and 6 is the padding around a caption.
    EXPECT_GE(b->clientwidth(), captionwidth("Cancel [60]") + 6);
    const int counting = b->width;
    EXPECT_GT(counting, plain);
    // One second at a time, 55 steps take the count from 60 to 5. The text is then a digit
    // shorter, but the width must not follow it.
    for (int i = 0; i < 55; ++i) advance(1000);
    showandarrange();
    EXPECT_EQ(b->displaycaption(), "Cancel [5]");
    EXPECT_EQ(b->width, counting);
    // A count of 0 ends the countdown, and the next layout returns to the width of the plain
    // caption.
    b->setcountdown(0);
    showandarrange();
    EXPECT_EQ(b->width, plain);
}

} // namespace
} // namespace tolvex
