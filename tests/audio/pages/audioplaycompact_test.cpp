/*
 * Tests the compact player page: its two settings slots, its behaviour without a slot, and the way
 * from the pop-up list to the device. The volume lives in the page's own slot and the folder in
 * the one after it, so the tests write to the store, notify the page and look at both sides.
 * Playing goes through the page's own link and button, after which the clock is moved on and the
 * device's bytes are compared with sox's samples.
 */
#include "audio/pages/audioplaycompact.h"

#include "audio/services/audioservices.h"
#include "audio/wave/audiobasic.h"
#include "core/general/dates.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "tests/audio/pages/audiofixture.h"
#include "tests/toolkit/popups/popupfixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/popups/poplist.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

class AudioPlayCompact : public testing::audiopagetest {
protected:
    void SetUp() override {
        audiopagetest::SetUp();
        player = dynamic_cast<taudioplaycompact*>(form->newcontrol("AUDIOPLAYCOMPACT2", "caption", "", "", placerow,
                                                                   nullptr, {}, 720, tvirtualstorage::typeint, "", ""));
        ASSERT_NE(player, nullptr);
        std::filesystem::create_directories(temproot.n("sounds"));
        // Given without a closing backslash on purpose; folder() is later expected to return it
        // with one.
        player->setfolder("C:\\sounds");
    }
    taudioplaycompact* player = nullptr;
};

TEST_F(AudioPlayCompact, TheSlotsHoldTheVolumeAndTheFolder) {
    EXPECT_EQ(player->sysptr, 720);
    EXPECT_EQ(store->slottype(720), tvirtualstorage::typeint);
    EXPECT_EQ(store->getdefault(720), "100");
    EXPECT_EQ(store->slottype(721), tvirtualstorage::typetext);
    EXPECT_EQ(player->folder(), "C:\\sounds\\");
    store->setint(720, 250);
    // The bar reads the slot, and scrollchanged then carries its position to the engine and the
    // status text.
    player->volumebar->settingsnotify(2);
    player->scrollchanged(player->volumebar);
    EXPECT_EQ(player->engine->volume, 250);
    // rfind with position 0 matches at the start only, so this checks the beginning of the text
    // and leaves the rest open.
    EXPECT_EQ(player->statuslabel->caption().rfind(captiontext("volume") + " 250% | ", 0), 0u);
    player->volumebar->setposition(40);
    // Saves the bar's position as it is: 40 is stored as 40, without being turned round.
    player->volumebar->settingsnotify(1);
    EXPECT_EQ(store->getint(720), 40);
    store->setint(720, 900); // kept within the slot's limits
    EXPECT_EQ(store->getint(720), 500);
}

TEST_F(AudioPlayCompact, WithoutASlotItKeepsNoSettings) {
    // The -1 means no slot, so there is nowhere to keep a folder.
    auto* loose = taudioplaycompact::createsysptr(form.get(), -1);
    ASSERT_NE(loose, nullptr);
    root()->embed(loose); // the form frees it
    // The link is brought up to date in tick, so its state is read only after one.
    loose->tick();
    EXPECT_FALSE(loose->dotslink->isenabled());
    loose->setfolder("C:\\elsewhere\\");
    // The new folder is dropped, since it would have to be stored in a slot.
    EXPECT_NE(loose->folder(), "C:\\elsewhere\\");
    player->tick();
    EXPECT_TRUE(player->dotslink->isenabled());
}

TEST_F(AudioPlayCompact, ThePopUpListsTheFilesAndAPickPlaysTheSamplesAfterTheHeader) {
    // The two formats differ, so the device's format shows which file was played: the WAVE file is
    // 8 bits by its header, the raw one 16 bits by its extension.
    const std::string wave = soxmade("sounds/b.wav", "-r 8000 -b 8 -c 1 sounds/b.wav synth 0.5 sine 300");
    const std::string raw = soxmade("sounds/a.au8", "-t raw -r 8000 -b 16 -e signed -c 1 sounds/a.au8 synth 0.5 sine 300");
    ASSERT_FALSE(wave.empty());
    ASSERT_FALSE(raw.empty());
    showandarrange();
    const int64_t ms = getaudiostreams()->durationms("8000 16 1", int64_t(raw.size()));
    // The list is sorted by name, which puts the WAVE file at index 1. Its empty duration still
    // takes a column, hence the two tabs.
    const std::vector<std::string> expected = {
        tmisc::mbtext(true, int64_t(raw.size()) * fixedone) + "\t" + tdates::durationtext(true, false, ":", ms * msfixed) +
            "\ta.au8",
        tmisc::mbtext(true, int64_t(wave.size()) * fixedone) + "\t\tb.wav", // no duration for a WAVE file
    };
    std::vector<std::string> shown;
    // The step runs while the pop-up is open. It copies the lines first, because the pick closes
    // the pop-up and the pointer is null afterwards. A failed check inside leaves only the step;
    // the list then stays empty and the comparison below fails.
    testing::runduring({[&] {
                            ASSERT_NE(player->popup, nullptr);
                            shown = player->popup->list->lines();
                            player->popup->list->setitemindex(1);
                            player->popup->itempicked(player->popup->list);
                        }},
                       [&] {
                           player->click(player->selectlink);
                           return 0;
                       });
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(player->popup, nullptr);
    EXPECT_EQ(player->selectedindex, 1);
    EXPECT_EQ(player->currentfile, "C:\\sounds\\b.wav");
    EXPECT_TRUE(player->isplaying());
    run(2000);
    EXPECT_EQ(memory->outputs().back()->format, (plat::sound::pcmformat{8000, 8, 1}));
    // The picked file must start at its first sample, so neither header bytes nor silence may come
    // before it.
    const std::string samples = wave.substr(wave.find("data") + 8);
    EXPECT_EQ(memory->played().substr(0, samples.size()), samples);
    // The same button starts and stops, so this click ends the playing that the pick began.
    player->click(player->playbutton); // stops
    EXPECT_FALSE(player->isplaying());
}

} // namespace
} // namespace tolvex
