#include "clock/controls/virtualhelp.h"

#include "tests/clock/controls/controlsfixture.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualheader.h"

namespace tolvex {
namespace {

using VirtualHelp = controlsfixture;

TEST(helplinetext, EscapesMarkupUnlessTheLineIsRaw) {
    struct linecase {
        const char* line;
        const char* shown;
    };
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

    help->sethelp("Saves the file\r\n\r\n[raw]<b>Ctrl+S</b>\r\n1 < 2");
    EXPECT_EQ(help->currenthelp(), "Saves the file\r\n\r\n[raw]<b>Ctrl+S</b>\r\n1 < 2");
    EXPECT_EQ(help->displaytext, "Saves the file  |  <b>Ctrl+S</b>  |  1 { 2");
    help->sethelp("\r\n\r\n");
    EXPECT_EQ(help->displaytext, "Hover cursor over program for realtime help");
}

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

TEST_F(VirtualHelp, TheFormsHoverHelpReachesTheStrip) {
    ASSERT_NE(form->header, nullptr);
    tvirtualhelp* strip = form->header->helpstrip;
    ASSERT_NE(strip, nullptr);
    form->sethelptext("Opens a file");
    EXPECT_EQ(strip->currenthelp(), "Opens a file");
    EXPECT_EQ(form->helptext(), "Opens a file");
    EXPECT_EQ(strip->displaytext, "Opens a file");
}

} // namespace
} // namespace tolvex
