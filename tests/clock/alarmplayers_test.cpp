#include "audio/player/virtualmusicplayer.h"
#include "clock/clockstartup.h"
#include "platform/sound/mediadevice.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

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

} // namespace
} // namespace tolvex
