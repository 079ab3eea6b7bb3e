#include "audio/player/virtualmusicplayer.h"

#include "audio/media/mediacontrol.h"
#include "platform/sound/mediadevice.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <memory>

namespace tolvex {
namespace {

// A settings window with a page set, the fake media device and players made on slot 540 on.
class VirtualMusicPlayer : public testing::pagetest {
protected:
    void SetUp() override {
        pagetest::SetUp();
        fake = std::make_shared<plat::sound::fakemediadevice>();
        plat::sound::usemediadevice(fake);
        pages = static_cast<tvirtualpages*>(add("pages"));
    }
    void TearDown() override {
        form.reset();
        plat::sound::usemediadevice(nullptr);
        pagetest::TearDown();
    }
    tvirtualmusicplayer* make(int slot = 540) {
        return tvirtualmusicplayer::createsysptr(form.get(), slot, "&alarm 1", "", false);
    }
    // One tick of the player's 100 ms timer.
    void tick() { advance(100); }

    std::shared_ptr<plat::sound::fakemediadevice> fake;
    tvirtualpages* pages = nullptr;
};

TEST_F(VirtualMusicPlayer, AddsItselfAsATabOfThePageSetWithPlayOff) {
    tvirtualmusicplayer* player = make();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(pages->page(0), player);
    ASSERT_NE(player->tabbutton, nullptr);
    EXPECT_EQ(player->tabbutton->caption(), "&alarm 1");
    EXPECT_FALSE(player->tabbutton->isglyphanimating());
    EXPECT_EQ(player->sysptr, 540);
    EXPECT_FALSE(player->isplaying());
    EXPECT_NE(player->media, nullptr);
}

TEST_F(VirtualMusicPlayer, RestartSwitchesPlayOffAndThenOnAtTheNextTicks) {
    tvirtualmusicplayer* player = make();
    player->setplaying(true);
    player->restart();
    EXPECT_EQ(player->restartstate, tvirtualmusicplayer::restartstop);
    tick();
    EXPECT_FALSE(player->isplaying());
    EXPECT_EQ(player->restartstate, tvirtualmusicplayer::restartstart);
    tick();
    EXPECT_TRUE(player->isplaying());
    EXPECT_TRUE(player->startpending);
    EXPECT_EQ(player->restartstate, tvirtualmusicplayer::restartidle);
}

TEST_F(VirtualMusicPlayer, StepsBelowOneMillisecondTakeTheDefault) {
    tvirtualmusicplayer* player = make();
    for (auto [given, kept] : {std::pair{-5, 10000}, {0, 10000}, {1, 1}, {2500, 2500}}) {
        SCOPED_TRACE(given);
        player->setrrtime(given);
        player->setsampletime(given);
        EXPECT_EQ(player->rrtime, kept);
        EXPECT_EQ(player->sampletime, kept);
    }
}

TEST(VirtualMusicPlayerTimeLine, TimesMapToTheBandWithoutOverflow) {
    struct row {
        int64_t t, length;
        int left, right;
        bool loaded;
        int x;
    };
    const row rows[] = {
        {0, 10000, 5, 504, true, 5},
        {5000, 10000, 5, 504, true, 255},
        {10000, 10000, 5, 504, true, 504},      // the end stays on the band
        {7200000, 10800000, 5, 504, true, 338}, // 32 bits would overflow here
        {50, 0, 5, 504, true, 504},             // no length counts as 1
        {5000, 10000, 5, 504, false, 5},        // without media the start
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.t);
        EXPECT_EQ(tvirtualmusicplayer::timex(r.t, r.length, r.left, r.right, r.loaded), r.x);
    }
    EXPECT_EQ(tvirtualmusicplayer::hovertime(0.5L, 5), 2); // halves to even
    EXPECT_EQ(tvirtualmusicplayer::hovertime(0.5L, 7), 4);
    EXPECT_EQ(tvirtualmusicplayer::hovertime(1.5L, 7), 7); // within the length
    EXPECT_EQ(tvirtualmusicplayer::hovertime(0.25L, 10800000), 2700000);
}

} // namespace
} // namespace tolvex
