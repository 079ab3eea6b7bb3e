/*
 * Checks the texts that show a time of day, first from timecaption and hourlist called directly,
 * then from a settime control on the fixture's page. The control tests set a local time, let the
 * fixture's clock run and then read the caption and the hint. Both are refreshed as the timers
 * run, so a change of mode, offset, prefix or starting flag is followed by a runfor before its
 * effect is checked.
 */
#include "clock/controls/settime.h"

#include "clock/controls/clockcontrols.h"
#include "core/startup/programvalues.h"
#include "tests/clock/controls/controlsfixture.h"

namespace tolvex {
namespace {

using SetTime = controlsfixture;

TEST(timecaption, ShowsTheTwentyFourAndTheTwelveHourTime) {
    struct timecase {
        int h, m, s;
        const char* caption;
    };
    // The twelve-hour half has no hour 0: midnight reads 12 AM and noon 12 PM.
    const timecase cases[] = {
        {13, 5, 9, "13:05.09 / 01:05.09 PM"},   {0, 0, 0, "00:00.00 / 12:00.00 AM"},
        {12, 30, 59, "12:30.59 / 12:30.59 PM"}, {23, 59, 1, "23:59.01 / 11:59.01 PM"},
        {9, 7, 0, "09:07.00 / 09:07.00 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(timecaption(c.h, c.m, c.s), c.caption);
    }
}

TEST(hourlist, GivesTheTwentyFourHoursEachAfterCodeOne) {
    std::string text = "old";
    hourlist(text);
    std::vector<std::string> items;
    for (char c : text)
        if (c == '\x01')
            items.emplace_back();
        else
            items.back() += c;
    ASSERT_EQ(text.front(), '\x01');
    ASSERT_EQ(items.size(), 24u);
    EXPECT_EQ(items[0], "00 / 12 AM");
    EXPECT_EQ(items[1], "01 / 01 AM");
    EXPECT_EQ(items[11], "11 / 11 AM");
    EXPECT_EQ(items[12], "12 / 12 PM");
    EXPECT_EQ(items[13], "13 / 01 PM");
    EXPECT_EQ(items[23], "23 / 11 PM");
}

TEST_F(SetTime, CaptionFollowsTheClockOfItsMode) {
    settime(13, 5, 9, 0);
    auto* button = dynamic_cast<tsettime*>(add("settime", "", "", page));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->glyphtext.empty());
    EXPECT_EQ(button->hinttext, "Set computer time");
    runfor(500);
    EXPECT_EQ(button->caption(), "13:05.09 / 01:05.09 PM");

    // Mode 1 shows the time moved by the independent offset, with the long hint.
    button->timemode = 1;
    // The clock stands at 13:05:09.5 here and reaches 13:05:10 after the next 500 ms; less 2 h,
    // plus 30 min, less 9 s gives 11:35:01.
    getdates()->setadjustment(-2, 30, -9);
    runfor(500);
    EXPECT_EQ(button->caption(), "11:35.01 / 11:35.01 AM");
    EXPECT_EQ(button->hinttext, "Set computer time and independent time zone");

    button->captionprefix = "now";
    button->timemode = 0;
    runfor(500);
    EXPECT_EQ(button->caption(), "now - 13:05.10 / 01:05.10 PM");
    EXPECT_EQ(button->hinttext, "Set computer time");
}

TEST_F(SetTime, StandsStillWhileTheProgramStartsOrEnds) {
    settime(8, 0, 0, 0);
    auto* button = dynamic_cast<tsettime*>(add("settime", "", "", page));
    ASSERT_NE(button, nullptr);
    runfor(500);
    const std::string shown = button->caption();
    EXPECT_EQ(shown, "08:00.00 / 08:00.00 AM");
    getpg()->starting = 1;
    // The clock itself runs on, from 08:00:00.5 to 08:00:02.5, so an unchanged caption means the
    // control held it.
    runfor(2000);
    EXPECT_EQ(button->caption(), shown);
    getpg()->starting = 0;
    runfor(500);
    EXPECT_NE(button->caption(), shown);
}

} // namespace
} // namespace tolvex
