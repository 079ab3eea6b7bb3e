/*
 * Builds titles, labels, links, separators and flash labels on a page and checks them by their
 * layout fields and by the pixels they leave behind. A test that looks at pixels adds its controls
 * first and then calls paint, since sizes and colours are read from the arranged and drawn page.
 * The pixel checks name the colour set a control should use, so a wrong set shows up as missing or
 * extra ink.
 */
#include "toolkit/controls/virtuallabel.h"

#include <gtest/gtest.h>

#include "core/general/colors.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/simplepanels.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

class VirtualLabel : public testing::pagetest {
protected:
    void SetUp() override {
        testing::pagetest::SetUp();
        roundedcorners = false;
    }
    plat::rect client(tvirtualcontrol* c) { return c->clientrectonform(); }
};

TEST_F(VirtualLabel, TitlesPaintTheirCaptionInTheTitleColours) {
    tvirtualcontrol* title = add("title", "Heading");
    tvirtualcontrol* small = add("titlesmall", "Heading");
    paint();
    EXPECT_EQ(title->colors, &titlecolors);
    EXPECT_GT(title->height, small->height);
    for (tvirtualcontrol* t : {title, small}) {
        const plat::rect r = client(t);
        // ink gives the box around the pixels that differ from the background. The box is centred
        // when its top and bottom offsets add up to the height: in a height of 30, text from 10 to
        // 20 gives 10 + 20 = 30. A shift of one pixel changes the sum by two, so the tolerance of
        // 6 allows three.
        const plat::rect text = ink(r, titlecolors.background);
        ASSERT_FALSE(text.empty());
        EXPECT_GE(text.left, r.left + 2);
        // Centred vertically within a pixel or two of the font's own spacing.
        EXPECT_NEAR((text.top - r.top) + (text.bottom - r.top), r.height(), 6);
    }
    // The larger title draws larger letters.
    EXPECT_GT(ink(client(title), titlecolors.background).height(), ink(client(small), titlecolors.background).height());
}

// Sized by its content, a title is wide enough for its caption in its own larger, bold font.
TEST_F(VirtualLabel, ATitleFitsItsCaptionInItsOwnFont) {
    for (const char* keyword : {"title", "titlesmall"}) {
        SCOPED_TRACE(keyword);
        tvirtualcontrol* t = add(keyword, "user management", "", nullptr, placeleft);
        t->widthmode = 0;
        paint();
        const plat::rect r = client(t);
        const plat::rect text = ink(r, titlecolors.background);
        ASSERT_FALSE(text.empty());
        // Ink is searched only inside the client, so a caption that is too long ends exactly at
        // r.right; the strict comparison demands a clear column there.
        EXPECT_LT(text.right, r.right) << "the caption runs into the right edge";
    }
}

TEST_F(VirtualLabel, CaptionPaintersSplitAtTabColumns) {
    tvirtualcontrol* label = add("label", "A\tB", "TABS:S0,L0,L120");
    paint();
    const plat::rect r = client(label);
    // The search starts at 60 to leave the A out. The B then begins 120 pixels after the text
    // origin, itself 2 pixels in, with up to 3 more for the blank edge of the letter.
    const plat::rect second = ink({r.left + 60, r.top, r.right, r.bottom}, standardcolors.background);
    ASSERT_FALSE(second.empty());
    EXPECT_GE(second.left, r.left + 2 + 120);
    EXPECT_LT(second.left, r.left + 2 + 120 + 4);
    EXPECT_FALSE(ink({r.left, r.top, r.left + 20, r.bottom}, standardcolors.background).empty());
}

TEST_F(VirtualLabel, ALinkWithoutCaptionIsAsWideAsItsGlyph) {
    tvirtualcontrol* page = add("page");
    auto* bare = dynamic_cast<tvirtuallink*>(page->addlinkleft("", "", {}));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->contentwidth(), 2);
    EXPECT_EQ(bare->gapafter, 0);
    EXPECT_EQ(bare->placement, placeleft);
    auto* pictured = dynamic_cast<tvirtuallink*>(page->addlinkright("", tvirtualtick::checkedglyph, {}));
    EXPECT_EQ(pictured->contentwidth(), pictured->glyphwidth() + 2);
    EXPECT_EQ(pictured->placement, placeright);
    auto* captioned = dynamic_cast<tvirtuallink*>(page->addlinkright("more", "", {}, "hint"));
    // The qualified call runs the base class's version directly, so this compares the link's own
    // width with what the plain button computes for the same caption.
    EXPECT_EQ(captioned->contentwidth(), captioned->tvirtualbutton::contentwidth());
    EXPECT_EQ(captioned->gapafter, 2);
    EXPECT_EQ(captioned->hinttext, "hint");
    EXPECT_TRUE(captioned->visible && captioned->enabled && !captioned->detached);
}

TEST_F(VirtualLabel, SeparatorsAreShadedLines) {
    tvirtualcontrol* sep = add("sep");
    tvirtualcontrol* row = add("page");
    row->heightmode = 1;
    row->height = 30;
    tvirtualcontrol* vsep = add("vsep", "", "", row, placeleft);
    paint();
    EXPECT_EQ(sep->height, 1);
    EXPECT_EQ(sep->width, root()->clientwidth());
    EXPECT_TRUE(filled(sep->formrect, shiftcolor(standardcolors.border, 20)));
    EXPECT_EQ(vsep->width, 1);
    EXPECT_EQ(vsep->height, vsep->standardheight());
    EXPECT_TRUE(filled(vsep->formrect, shiftcolor(standardcolors.border, 20)));

    sep->setenabled(false);
    dynamic_cast<tvirtualsep*>(vsep)->shaded = 0;
    paint();
    EXPECT_TRUE(filled(sep->formrect, shiftcolor(standardcolors.disableborder, 20)));
    EXPECT_TRUE(filled(vsep->formrect, standardcolors.background));
}

TEST_F(VirtualLabel, AFlashLabelTogglesOnItsTimer) {
    auto* flash = dynamic_cast<tvirtualflash*>(add("flash"));
    ASSERT_NE(flash, nullptr);
    flash->setcaption("Alert");
    paint();
    flash->settimer(500);
    EXPECT_EQ(flash->flashstate, 0);
    advance(500);
    EXPECT_EQ(flash->flashstate, 1);
    form->repaintwindow();
    EXPECT_EQ(at(flash->clientrectonform().left + 1, flash->clientrectonform().top + 1), standardcolors.highlight);
    advance(500);
    EXPECT_EQ(flash->flashstate, 0);
    advance(250);
    // Had the timer restarted here, the next toggle would be due 250 ms after the check below;
    // keeping the phase makes 250 + 250 = 500.
    flash->settimer(500); // the same interval: nothing changes
    advance(250);
    EXPECT_EQ(flash->flashstate, 1);
    flash->settimer(0);
    EXPECT_EQ(flash->flashstate, 0);
    EXPECT_EQ(flash->tickinterval(), 0);
}

} // namespace
} // namespace tolvex
