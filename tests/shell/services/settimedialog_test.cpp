// The set-time dialog on the headless back end, with the computer's clock replaced by a fake
// that records what it is asked to set and can refuse.
#include "core/general/dates.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "platform/sys/datetime.h"
#include "platform/win/headless.h"
#include "shell/services/clocksetter.h"
#include "tests/support/services.h"
#include "tests/toolkit/dialogs/dialogtest.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/text/virtualdroplist.h"

#include <X11/keysym.h>
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

namespace tolvex {
namespace {

using testing::answering;
using testing::dialogstep;
using testing::press;
using testing::stroke;

// Storage slot of the offset, packed as signed bytes: hours in byte 0, minutes in byte 1. 7685 is
// 0x1E05, so 5 h and 30 min.
constexpr int offsetslot = 20;

// The dialog's six lists: hour, minute, second, then the offset hour, minute and second.
std::vector<tvirtualdropliststatic*> choicelists(tvirtualdlg& d) {
    std::vector<tvirtualdropliststatic*> lists;
    if (d.split == nullptr) return lists;
    // The first pane is walked before the second, and children in their own order, which fixes the
    // indices 0 to 5 that the tests pick by. Children of other types are skipped.
    for (tvirtualpage* pane : {d.split->firstpane, d.split->secondpane}) {
        if (pane == nullptr) continue;
        for (int i = 0; i < pane->children->count(); ++i)
            if (auto* list = dynamic_cast<tvirtualdropliststatic*>(pane->children->item(i))) lists.push_back(list);
    }
    return lists;
}

// Gives each test a store of its own, a clock that starts at 10:20:50.250 and runs on with the
// tick count, and a clock setter that only records. The fake clock doesn't jump when it is set, so
// the tests judge the requested times and not a later reading.
class SetTimeDialog : public testing::dialogtest {
protected:
    void SetUp() override {
        dialogtest::SetUp();
        storageslot = nullptr;
        store = defaultsettings();
        // The default of 0 is what the tests expect to read back when no offset was written.
        store->define(offsetslot, tvirtualstorage::typeint, "0", "");
        // Anchors the time before the clock hook goes in, so that localat has a valid base from
        // its first reading.
        settime(10, 20, 50, 250);
        getdates()->setclock({[this] { return localat(); }, [this] { return localat(); }});
        // A refused request is recorded as well, so requests counts attempts and not successes.
        // The reason is filled in only on refusal.
        setclocksetter([this](double local, std::string& reason) {
            requests.push_back(local);
            if (!refusal.empty()) reason = refusal;
            return refusal.empty();
        });
        misc = getmisc();
        ASSERT_NE(misc, nullptr);
        // The flag marks a dialog as open, so each test has to start with it at 0.
        misc->settimebusy = 0;
        plat::win::headless::clearmessageboxes();
    }
    // Both hooks capture this fixture, so they must be gone before it is destroyed. The adjustment
    // is zeroed because an accepted offset shifts the shared dates object, which would carry over
    // into later tests.
    void TearDown() override {
        setclocksetter({});
        getdates()->setclock({});
        getdates()->setadjustment(0, 0, 0);
        delete store;
        dialogtest::TearDown();
    }
    void settime(int h, int m, int s, int ms) {
        // The same fixed day as in at(), so that expected and requested times differ only by their
        // time of day.
        plat::sys::encodedatetime(2026, 12, 17, h, m, s, ms, timebase);
        timetick = now;
    }
    // Date-times count in days, so elapsed milliseconds are divided by the 86,400,000 in a day.
    // After a step of 3 s the clock reads 10:20:53.250.
    double localat() const { return timebase + (double(now) - double(timetick)) / 86'400'000.0; }
    static double at(int h, int m, int s, int ms) {
        double t = 0;
        plat::sys::encodedatetime(2026, 12, 17, h, m, s, ms, t);
        return t;
    }
    // Picks a choice in one of the six lists.
    static dialogstep pick(size_t list, int index) {
        // The lists are looked up when the step runs, since no dialog exists yet while the steps
        // are being put together. The size check guards the index that follows.
        return [list, index](tvirtualdlg& d) {
            const auto lists = choicelists(d);
            ASSERT_EQ(lists.size(), 6u);
            lists[list]->setitemindex(index);
        };
    }
    // Plays the steps against the open dialog and returns its answer. Mode 1 shows the offset
    // lists, and mode 0 gives their pane no width.
    bool run(std::vector<dialogstep> steps, uint8_t mode = 1) {
        return answering(std::move(steps), [&] { return misc->settimedialog(nullptr, mode); });
    }

    // Owned by the fixture: made in SetUp and deleted in TearDown.
    tvirtualstorage* store = nullptr;
    tmisc* misc = nullptr;
    double timebase = 0;
    uint32_t timetick = 0;
    // Local date-times passed to the clock setter, in order of arrival.
    std::vector<double> requests;
    // Empty means the clock accepts; other text makes it refuse with that text as the reason.
    std::string refusal;
};

// Date-times compared to the millisecond.
MATCHER_P(sametime, expected, "") {
    // The difference is in days; scaled to milliseconds, it may be off by less than half of one,
    // which absorbs floating-point rounding.
    return std::abs(arg - expected) * 86'400'000.0 < 0.5;
}

TEST_F(SetTimeDialog, ShowsTheClockAndTheStoredOffsetInItsLists) {
    // 58107 is 0xE2FB: byte 0 is 0xFB, which is -5 as a signed byte, and byte 1 is 0xE2, which is
    // -30.
    store->setint(offsetslot, 58107); // -5 h -30 min
    tvirtualdlg* shown = nullptr;
    std::vector<int> indices;
    std::vector<std::string> texts;
    EXPECT_FALSE(run({[&](tvirtualdlg& d) {
                          shown = &d;
                          for (auto* list : choicelists(d)) {
                              indices.push_back(list->itemindex());
                              texts.push_back(list->itemtext());
                          }
                          EXPECT_EQ(d.width(), 460);
                          EXPECT_EQ(d.focused, choicelists(d)[0]);
                          EXPECT_FALSE(d.header->head->visible);
                      },
                      press(2)}));
    // Offset lists start at their lowest value, -23 for hours and -59 for minutes and seconds. So
    // -5 sits at index 18, -30 at 29 and 0 at 59.
    EXPECT_EQ(indices, (std::vector<int>{10, 20, 50, 18, 29, 59}));
    EXPECT_EQ(texts, (std::vector<std::string>{"10 / 10 AM", "20", "50", "-5", "-30", "0"}));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(misc->settimebusy, 0);
}

TEST_F(SetTimeDialog, AnUntouchedAcceptLeavesClockAndSlotAlone) {
    store->setint(offsetslot, 7685);
    // The counter also reveals a write that stores the same value again, which comparing the slot
    // alone would miss.
    const int64_t changes = store->changecounter;
    // A minute boundary passes while the dialog is open.
    EXPECT_TRUE(run({dialogtest::seconds(70), press(1)}));
    // The clock has moved on to 10:22:00 by now, yet with nothing picked there is no request.
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(store->getint(offsetslot), 7685);
    EXPECT_EQ(store->changecounter, changes);
}

TEST_F(SetTimeDialog, SetsTheClockFromTheListsThatChanged) {
    struct setcase {
        const char* name;
        std::vector<dialogstep> steps;
        double expected;
    };
    // In the first case the clock reads 10:21:10.250 at the accept. Joining the picked 5 to that
    // reading would give 10:21:05, a minute later than the user saw. The milliseconds still come
    // from the clock, hence 250 throughout.
    const setcase cases[] = {
        // The chosen second with the shown hour and minute, though 10:21 has begun.
        {"only the seconds, across a minute boundary", {pick(2, 5), seconds(20), press(1)}, at(10, 20, 5, 250)},
        // The seconds run on from the fresh reading.
        {"the hour", {pick(0, 23), seconds(3), press(1)}, at(23, 20, 53, 250)},
        {"the minute", {pick(1, 0), press(1)}, at(10, 0, 50, 250)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        // The steps of the case before moved the ticks on, so the clock is anchored anew.
        settime(10, 20, 50, 250);
        EXPECT_TRUE(run(c.steps));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_THAT(requests[0], sametime(c.expected));
        EXPECT_EQ(store->getint(offsetslot), 0);
    }
}

TEST_F(SetTimeDialog, ARefusedClockShowsWhyAnswersFalseAndStillWritesTheOffset) {
    refusal = "Access Denied";
    std::vector<testing::messagerecord> shown;
    // Index 24 less 23 gives +1. The last step is for the message box, which comes up only after
    // the accept.
    EXPECT_FALSE(run({pick(0, 11), pick(3, 24), press(1), testing::acknowledge(shown)})); // +1 h offset
    EXPECT_EQ(requests.size(), 1u);
    // Byte 0 holds the hour, so +1 h with no minutes is stored as plain 1.
    EXPECT_EQ(store->getint(offsetslot), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Error!");
    EXPECT_THAT(shown[0].text, ::testing::HasSubstr("Access Denied"));
    // The new offset is in effect at once.
    EXPECT_THAT(getdates()->now(1), sametime(localat() + 1.0 / 24));
}

TEST_F(SetTimeDialog, CancelEscapeAndTheCountdownWriteNothing) {
    struct cancelcase {
        const char* name;
        std::vector<dialogstep> steps;
    };
    // Each case first picks hour 3 and offset index 30, which is +7 h. A dialog that wrongly
    // accepted would therefore show up both as a clock request and as a 7 in the slot.
    const cancelcase cases[] = {
        {"cancel", {pick(0, 3), pick(3, 30), press(2)}},
        {"escape", {pick(0, 3), pick(3, 30), stroke(XK_Escape)}},
        // With no control focused, since the focused list opens its choices on Enter.
        {"enter does not accept",
         {pick(0, 3), pick(3, 30), [](tvirtualdlg& d) { d.setfocuscontrol(nullptr); }, stroke(XK_Return), press(2)}},
        {"left alone for 120 s", {pick(0, 3), pick(3, 30), seconds(121)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(run(c.steps));
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(store->getint(offsetslot), 0);
        EXPECT_EQ(misc->settimebusy, 0);
    }
}

TEST_F(SetTimeDialog, ASecondRequestWhileOneIsOpenAnswersFalseAtOnce) {
    // Starts true, so the false checked at the end can only come from the inner call.
    bool second = true;
    size_t forms = 0;
    EXPECT_FALSE(run({[&](tvirtualdlg&) {
                          // Counted with the first dialog already open; an unchanged count after
                          // the inner call shows that it opened no form.
                          forms = openforms.size();
                          second = misc->settimedialog(nullptr, 1);
                          EXPECT_EQ(openforms.size(), forms);
                      },
                      press(2)}));
    EXPECT_FALSE(second);
    EXPECT_EQ(misc->settimebusy, 0);
}

TEST_F(SetTimeDialog, ModeZeroHidesTheOffsetsAndWritesThemBackClamped) {
    store->setint(offsetslot, 7685);
    // The -1 can't pass for the expected 0, so the check fails if the step never ran.
    int width = 0, firstpane = 0, secondpane = -1;
    EXPECT_TRUE(run({[&](tvirtualdlg& d) {
                         width = d.width();
                         firstpane = d.split->firstpane->width;
                         secondpane = d.split->secondpane->width;
                     },
                     press(1)},
                    0));
    // Asked for 200 wide, it widens only as far as its two buttons need.
    EXPECT_GE(width, 200);
    EXPECT_LT(width, 460);
    EXPECT_GT(firstpane, 150);
    EXPECT_EQ(secondpane, 0);
    // 5 h and 30 min lie within the lists' ranges, so writing them back leaves the value as it
    // was.
    EXPECT_EQ(store->getint(offsetslot), 7685);
    EXPECT_TRUE(requests.empty());

    // Byte 0 = 100 shows as +23 and goes back as 23.
    store->setint(offsetslot, 100);
    std::string shown;
    // The offset lists still exist in mode 0, so index 3 is valid although their pane has no
    // width.
    EXPECT_TRUE(run({[&](tvirtualdlg& d) { shown = choicelists(d)[3]->itemtext(); }, press(1)}, 0));
    EXPECT_EQ(shown, "+23");
    EXPECT_EQ(store->getint(offsetslot), 23);
}

} // namespace
} // namespace tolvex
