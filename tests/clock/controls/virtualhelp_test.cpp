/*
 * Checks the strip that shows help text on one line: how the text is made, how it scrolls and how
 * its background is painted. Text given to sethelp is kept unchanged for currenthelp, while
 * displaytext holds the joined and escaped form that scrolls. Scrolling depends on the fixture's
 * clock, so those checks use runfor; the painting test draws into bitmaps and lets no time pass.
 * The last test goes through the form, whose help text has to arrive at the strip in its header.
 */
#include "clock/controls/virtualhelp.h"

#include "imaging/effects/gradients.h"
#include "platform/gfx/canvas.h"
#include "tests/clock/controls/controlsfixture.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"

#include <algorithm>

namespace tolvex {
namespace {

using VirtualHelp = controlsfixture;

TEST(helplinetext, EscapesMarkupUnlessTheLineIsRaw) {
    struct linecase {
        const char* line;
        const char* shown;
    };
    // Escaping turns angle brackets into braces and leaves the ampersand alone. The raw mark works
    // in either case, but only when complete and at the very start: a missing bracket or a leading
    // space makes it ordinary text.
    const linecase cases[] = {
        {"a < b & c > d", "a { b & c } d"}, {"[raw]<b>bold</b>", "<b>bold</b>"}, {"[RaW]x<y", "x<y"}, {"[raw", "[raw"},
        {" [raw]<i>", " [raw]{i}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(helplinetext(c.line), c.shown);
    }
}

TEST_F(VirtualHelp, ShowsTheNonEmptyLinesJoinedOrTheDefault) {
    auto* help = dynamic_cast<tvirtualhelp*>(add("help", "", "", page));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->displaytext, "Hover cursor over program for realtime help");
    EXPECT_EQ(help->heightmode, 2);
    EXPECT_FALSE(help->canhover());
    ASSERT_NE(help->link, nullptr);

    // The empty second line is dropped without leaving a separator, and the raw mark covers its
    // own line only, so the last line is still escaped.
    help->sethelp("Saves the file\r\n\r\n[raw]<b>Ctrl+S</b>\r\n1 < 2");
    EXPECT_EQ(help->currenthelp(), "Saves the file\r\n\r\n[raw]<b>Ctrl+S</b>\r\n1 < 2");
    EXPECT_EQ(help->displaytext, "Saves the file  |  <b>Ctrl+S</b>  |  1 { 2");
    // Text made of line breaks alone counts as no help, so the default comes back instead of a
    // blank strip.
    help->sethelp("\r\n\r\n");
    EXPECT_EQ(help->displaytext, "Hover cursor over program for realtime help");
}

// The checks fall 1990, 2250, 2500, 2750, 4740 and 5000 ms after the text is set and find
// positions 1, 4, 7, 1, 1 and 4, so the pause is repeated after the wrap.
TEST_F(VirtualHelp, ScrollsThreeCharactersEveryQuarterSecondAfterAPauseAtEachStart) {
    auto* help = dynamic_cast<tvirtualhelp*>(add("help", "", "", page));
    ASSERT_NE(help, nullptr);
    help->sethelp("0123456789");
    // The text stands for 2 s, then moves 3 characters every 250 ms.
    runfor(1990);
    EXPECT_EQ(help->position, 1);
    runfor(260);
    EXPECT_EQ(help->position, 4);
    runfor(250);
    EXPECT_EQ(help->position, 7);
    runfor(250);
    EXPECT_EQ(help->position, 1); // 10 reached the text's length
    runfor(1990);
    EXPECT_EQ(help->position, 1);
    runfor(260);
    EXPECT_EQ(help->position, 4);

    // The same text again changes nothing; another one starts over.
    help->sethelp("0123456789");
    EXPECT_EQ(help->position, 4);
    help->sethelp("abcdef");
    EXPECT_EQ(help->position, 1);
}

// The strip keeps its gradient between paints: after a change of colour or size it paints what a
// strip that never painted before paints.
TEST_F(VirtualHelp, TheKeptGradientFollowsTheColourAndTheSize) {
    const bool savedlook = enhancedlook;
    enhancedlook = true;
    // Both sets are copies of the page's colours, so they differ from each other in the background
    // alone.
    colorset blue = *page->colors, green = blue;
    blue.background = 0xC08040;
    green.background = 0x40C080;
    auto picture = [](tvirtualhelp* help, colorset* colours, int width, int height) {
        help->colors = colours;
        help->width = width;
        help->height = height;
        plat::bitmap b(width, height);
        plat::canvas canvas(b);
        help->paint(canvas);
        return b;
    };
    auto* kept = dynamic_cast<tvirtualhelp*>(add("help", "", "", page));
    ASSERT_NE(kept, nullptr);
    // The second step repeats the first, so the kept gradient can be used again; the later ones
    // change the colour, the width, the height and the colour again, one at a time.
    const struct {
        colorset* colours;
        int width, height;
    } steps[] = {{&blue, 120, 18}, {&blue, 120, 18}, {&green, 120, 18},
                 {&green, 90, 18}, {&green, 90, 24}, {&blue, 90, 24}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.width) + " x " + std::to_string(step.height));
        auto* fresh = dynamic_cast<tvirtualhelp*>(add("help", "", "", page));
        ASSERT_NE(fresh, nullptr);
        const plat::bitmap expected = picture(fresh, step.colours, step.width, step.height);
        const plat::bitmap got = picture(kept, step.colours, step.width, step.height);
        ASSERT_EQ(got.height(), expected.height());
        // Both bitmaps were made with the same width and height, so the byte count taken from one
        // fits the other.
        EXPECT_TRUE(std::equal(got.bits(), got.bits() + size_t(got.stride()) * got.height(), expected.bits()));
        // Left of the text: the gradient from lighter at the top to darker at the bottom.
        EXPECT_EQ(got.pixel(0, 0), plat::colortorgb(mixcolor(step.colours->background, 0xFFFFFF, 12)) & 0xFFFFFF);
        // A flat fill in the lighter colour would pass the check above but fails here.
        EXPECT_NE(got.pixel(0, 0), got.pixel(0, step.height - 1));
    }
    enhancedlook = savedlook;
}

TEST_F(VirtualHelp, TheFormsHoverHelpReachesTheStrip) {
    ASSERT_NE(form->header, nullptr);
    auto* strip = dynamic_cast<tvirtualhelp*>(form->header->helpstrip);
    ASSERT_NE(strip, nullptr);
    form->sethelptext("Opens a file");
    EXPECT_EQ(strip->currenthelp(), "Opens a file");
    EXPECT_EQ(form->helptext(), "Opens a file");
    EXPECT_EQ(strip->displaytext, "Opens a file");
}

} // namespace
} // namespace tolvex
