/*
 * Checks the players that addalarmplayer makes for the clock's alarms: which settings slot and tab
 * each gets, that a stored play flag does not start them, and that restart makes one sound.
 * Settings go into the store and reach the players through its broadcast. The first test uses a
 * fake media device; the second switches to the file device and follows a tune down to the
 * recorded MIDI messages, moving time with advance and pumping the message loop.
 */
#include "audio/media/mediacontrol.h"
#include "audio/midi/smfbuilder.h"
#include "audio/player/virtualmusicplayer.h"
#include "clock/clockstartup.h"
#include "platform/app/app.h"
#include "platform/sound/mediadevice.h"
#include "platform/sound/mididevice.h"
#include "platform/sound/midiout.h"
#include "platform/sys/paths.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace tolvex {
namespace {

// SetUp puts the fake media device in place before a test creates its players, and TearDown
// destroys the form while that device is still set.
class AlarmPlayers : public testing::pagetest {
protected:
    void SetUp() override {
        pagetest::SetUp();
        plat::sound::usemediadevice(std::make_shared<plat::sound::fakemediadevice>());
        pages = static_cast<tvirtualpages*>(add("pages"));
    }
    void TearDown() override {
        form.reset();
        plat::sound::usemediadevice(nullptr);
        pagetest::TearDown();
    }
    tvirtualpages* pages = nullptr;
};

TEST_F(AlarmPlayers, TakeTheirSlotsAndTabsAndStartSilentWhateverWasStored) {
    tvirtualmusicplayer* alarms[4] = {};
    for (int n = 1; n <= 4; ++n)
        alarms[n - 1] = addalarmplayer(form.get(), n);
    // A player of another kind applies the stored play flag: the alarms are silent by choice.
    tvirtualmusicplayer* other = tvirtualmusicplayer::createsysptr(form.get(), 500, "", "", false);
    // Alarm n uses slot 539 + n, so the four take 540 to 543. The player in slot 500 gets the same
    // text and does start, which shows that the text works and that the alarms' silence is their
    // own doing.
    for (int slot : {540, 541, 542, 543, 500})
        store->settext(slot, "play: 1\r\n");
    store->broadcast();
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(alarms[n - 1], nullptr);
        EXPECT_EQ(alarms[n - 1]->sysptr, 539 + n);
        EXPECT_EQ(pages->page(n - 1), alarms[n - 1]);
        EXPECT_EQ(alarms[n - 1]->tabbutton->caption(), "&Alarm " + std::to_string(n));
        EXPECT_FALSE(alarms[n - 1]->firstloadpending);
        EXPECT_FALSE(alarms[n - 1]->isplaying());
    }
    EXPECT_TRUE(other->isplaying());
    EXPECT_EQ(other->tabbutton->caption(), "&Play");
}

// An alarm rings by restarting its player: over a folder that holds a tune, the file device
// plays it through the MIDI output, and its first note sounds within four ticks.
TEST_F(AlarmPlayers, RestartOverAFolderWithATuneSoundsWithinFourTicks) {
    using namespace smf;
    plat::sound::usemediadevice(nullptr); // the file device
    auto recorder = std::make_shared<plat::sound::recordingdevice>();
    plat::sound::usedevice(recorder);
    plat::app::setclocksource([this] { return uint64_t(now); });
    const auto mark = plat::app::markloop();
    const testsupport::scratchfolder scratch;
    const std::string native = scratch.path();
    const std::string tune = native + "/tune.mid";
    {
        // The note is held for 96 ticks at 96 ticks a quarter and 500,000 microseconds a quarter,
        // so it sounds for 500 ms.
        const std::string song =
            header(0, 1, 96) + track(tempo(0, 500000) + ev(0, {0xC0, 14}) + on(0, 72) + off(96, 72) + endoftrack());
        std::FILE* f = std::fopen(tune.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(song.data(), 1, song.size(), f);
        std::fclose(f);
    }
    tvirtualmusicplayer* player = addalarmplayer(form.get(), 1);
    ASSERT_NE(player, nullptr);
    store->settext(540, "folder: " + plat::sys::systempath(native + "/") + "\r\nmask: *.mid\r\nplay: 1\r\n");
    store->broadcast();
    // The stored play flag is 1, yet the player waits; only the restart below may start it.
    EXPECT_FALSE(player->isplaying());

    auto noteon = [&] {
        // A message holds its status in the low byte and the velocity from bit 16 up. A note-on
        // with velocity 0 means note off in MIDI, so it doesn't count: 0x404890 does, with note 72
        // at velocity 64.
        for (const auto& e : recorder->messages)
            if ((e.message & 0xF0) == 0x90 && (e.message >> 16 & 0x7F) != 0) return true;
        return false;
    };
    player->restart();
    int ticks = 0;
    while (ticks < 4 && !noteon()) {
        advance(100);
        ++ticks;
        // A message handled here may post another, so the loop is pumped several times in each
        // tick.
        for (int i = 0; i < 20; ++i)
            plat::app::processmessages();
    }
    EXPECT_TRUE(noteon()) << "after " << ticks << " ticks";
    EXPECT_TRUE(player->isplaying());
    EXPECT_EQ(player->currentfile, plat::sys::systempath(tune));

    player->setplaying(false); // the alarm's silence
    advance(100);
    EXPECT_FALSE(player->media->isactive());
    // The player goes before its MIDI device and clock are replaced. The clock source captures
    // this and has to be removed before the fixture ends.
    form.reset();
    plat::sound::usedevice(std::make_shared<plat::sound::nulldevice>());
    plat::app::restoreloop(mark);
    plat::app::setclocksource(nullptr);
}

} // namespace
} // namespace tolvex
