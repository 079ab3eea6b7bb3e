/*
 * Exercises a control that compares the system volume with a chosen level twice a second and sets
 * it when the chosen style asks for that. The fixture puts a fake mixer in place first, then has
 * the form's factory make the control on slot 600. A test writes one packed integer to that slot,
 * has settingsnotify(2) read it into the tick box, style list and scrollbar, moves the clock on
 * and looks at the fake mixer. settingsnotify(1) takes the opposite path, from the controls to the
 * slot.
 */
#include "audio/pages/monitorvolume.h"

#include <gtest/gtest.h>

#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "platform/sound/mixer.h"
#include "platform/win/headless.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/lists/virtuallist.h"

namespace tolvex {
namespace {

using plat::sound::volumes;

class MonitorVolume : public testing::pagetest {
protected:
    void SetUp() override {
        pagetest::SetUp();
        plat::sound::usemixer(fake);
        keeper = dynamic_cast<tmonitorvolume*>(form->newcontrol("monvol", "caption", "", "", placerow, nullptr, {}, 600,
                                                                tvirtualstorage::typeint, "", ""));
        ASSERT_NE(keeper, nullptr);
    }
    void TearDown() override {
        // The fake is replaced before the base teardown, so no later test meets this test's mixer
        // values or failures.
        plat::sound::usemixer(std::make_shared<plat::sound::nomixer>());
        pagetest::TearDown();
    }
    // Stores the packed state and lets the keeper read it back.
    void set(int on, int style, int level) {
        // The tick sits in byte 0, the style in byte 1 and the level in byte 2: on 1, style 2,
        // level 30 gives 1 + 512 + 1966080 = 1966593.
        store->setint(600, on + style * 256 + level * 65536);
        keeper->settingsnotify(2);
    }
    std::shared_ptr<plat::sound::fakemixer> fake = std::make_shared<plat::sound::fakemixer>();
    tmonitorvolume* keeper = nullptr;
};

TEST_F(MonitorVolume, TheFactoryMakesItOnItsOwnSlotOffAtHalfVolume) {
    EXPECT_EQ(keeper->sysptr, 600);
    EXPECT_EQ(keeper->caption(), "");
    for (int i = 0; i < root()->children->count(); ++i) // no caption label either
        EXPECT_NE(root()->children->item(i)->caption(), "caption");
    EXPECT_EQ(store->slottype(600), tvirtualstorage::typeint);
    // 3276800 is 50 * 65536, so tick and style are both 0 and the level is 50.
    EXPECT_EQ(store->getdefault(600), "3276800");
    EXPECT_EQ(store->getint(600), 3276800);
    keeper->settingsnotify(2);
    EXPECT_FALSE(keeper->tickbox->checked());
    EXPECT_EQ(keeper->styles->cursor, 0);
    EXPECT_EQ(keeper->volume->position, 50);
    EXPECT_EQ(keeper->styles->lines(), (std::vector<std::string>{"At 50%", "Above 50%", "Below 50%"}));
    EXPECT_EQ(keeper->volume->minimum, 0);
    EXPECT_EQ(keeper->volume->maximum, 100);
}

TEST_F(MonitorVolume, TheSlotPacksTickStyleAndLevelAndGarbageIsKeptInRange) {
    set(1, 2, 30);
    EXPECT_TRUE(keeper->tickbox->checked());
    EXPECT_EQ(keeper->styles->cursor, 2);
    EXPECT_EQ(keeper->volume->position, 30);
    EXPECT_EQ(keeper->styles->lines()[1], "Above 30%");
    keeper->volume->setposition(75);
    keeper->settingsnotify(1);
    EXPECT_EQ(store->getint(600), 1 + 2 * 256 + 75 * 65536);

    store->setint(600, 0x7FC80907); // byte 3 set, level 200, style 9, tick 7
    keeper->settingsnotify(2);
    EXPECT_TRUE(keeper->tickbox->checked());
    // Out-of-range fields are clamped one by one: style 9 becomes the last index, 2, and level 200
    // becomes 100. The write-back then gives 1 + 512 + 6553600 = 6554113, with byte 3 cleared.
    EXPECT_EQ(keeper->styles->cursor, 2);
    EXPECT_EQ(keeper->volume->position, 100);
    keeper->settingsnotify(1);
    EXPECT_EQ(store->getint(600), 1 + 2 * 256 + 100 * 65536);
}

TEST_F(MonitorVolume, EveryHalfSecondTheStyleDecidesWhetherTheVolumeIsSet) {
    // 50 % is written as 32750, which is 50 * 655. A system value of 32768 already counts as 50 %
    // in the second row and is left as it is, so the comparison can't be on the raw numbers.
    const struct {
        int on, style, level;
        volumes system, after;
    } cases[] = {
        {1, tmonitorvolume::styleat, 50, volumes::all(45875), volumes::all(32750)},
        {1, tmonitorvolume::styleat, 50, volumes::all(32768), volumes::all(32768)},
        {1, tmonitorvolume::styleabove, 50, volumes::all(45875), volumes::all(45875)}, // 70 % stays
        {1, tmonitorvolume::styleabove, 50, volumes::all(19661), volumes::all(32750)}, // 30 % is raised
        {1, tmonitorvolume::stylebelow, 50, volumes::all(19661), volumes::all(19661)},
        {1, tmonitorvolume::stylebelow, 50, volumes::all(45875), volumes::all(32750)},
        // Unequal channels are first all set to the level, whatever the style says then.
        {1, tmonitorvolume::styleabove, 50, {45875, 39321, 45875, 45875}, volumes::all(32750)},
        {0, tmonitorvolume::styleat, 50, volumes::all(45875), volumes::all(45875)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " at " + std::to_string(c.system.waveright));
        set(c.on, c.style, c.level);
        fake->values = c.system;
        advance(500);
        EXPECT_EQ(fake->values, c.after);
    }
}

TEST_F(MonitorVolume, WithoutAMixerTheTickSetsNothingAndSaysNothing) {
    fake->failget = fake->failset = true;
    plat::win::headless::clearmessageboxes();
    set(1, tmonitorvolume::styleat, 50);
    for (int i = 0; i < 4; ++i)
        advance(500);
    EXPECT_TRUE(plat::win::headless::messageboxes().empty());
    // The tick still tried to set the volume; its failure just stays silent.
    EXPECT_GE(fake->sets, 1);
}

TEST_F(MonitorVolume, TheTickAndTheScrollbarFireTheKeepersChangeAndTheListFollows) {
    int changes = 0;
    keeper->onchanged = testing::counter(changes);
    // Moving the scrollbar to 80 is the first change and the click below the second; the captions
    // follow at once, without a settings notification.
    keeper->volume->setparams(0, 80, 100, true);
    EXPECT_EQ(keeper->styles->lines()[2], "Below 80%");
    keeper->tickbox->click();
    EXPECT_EQ(changes, 2);
}

TEST_F(MonitorVolume, ANegativeSlotIsRefusedAndTheProgramCloses) {
    std::vector<testing::messagerecord> shown;
    tmonitorvolume* refused = testing::answering({testing::acknowledge(shown)},
                                                 [&] { return tmonitorvolume::createsysptr(form.get(), -1); });
    ASSERT_NE(refused, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Invalid sysptr");
    EXPECT_EQ(programstate, 1);
    tvirtualcontrol* made = refused;
    tvirtualcontrol::freecontrol(made);
}

} // namespace
} // namespace tolvex
