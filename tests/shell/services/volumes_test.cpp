/*
 * A fake mixer, installed for the whole process, stands behind the volume calls, so the tests
 * choose the channel values that are read and see those that are written. Reading rounds the
 * lowest channel to a percentage; setting writes one value to all four channels.
 */
#include "core/services/shellservices.h"
#include "platform/sound/mixer.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::sound::volumes;

class Volumes : public frameworktest {
protected:
    void SetUp() override { plat::sound::usemixer(fake); }
    // The mixer is shared by the process, so the fake is replaced before a later test can reach
    // it.
    void TearDown() override { plat::sound::usemixer(std::make_shared<plat::sound::nomixer>()); }
    std::shared_ptr<plat::sound::fakemixer> fake = std::make_shared<plat::sound::fakemixer>();
    tmisc misc;
};

TEST_F(Volumes, TheVolumeIsTheLowestChannelInPercent) {
    const struct {
        volumes channels;
        int percent;
        bool equal;
    } cases[] = {
        {{65535, 32768, 65535, 65535}, 50, false},
        {volumes::all(65535), 100, true},
        {volumes::all(0), 0, true},
        {{65535, 65535, 65535, 327}, 0, false}, // 0.499 %
        {{65535, 65535, 65535, 328}, 1, false}, // 0.5005 %
        {volumes::all(65500), 100, true},
        {{40000, 40000, 40000, 40001}, 61, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels.midiright);
        fake->values = c.channels;
        EXPECT_EQ(misc.getvolume(), c.percent);
        EXPECT_EQ(misc.volumesequal(), c.equal);
    }
}

TEST_F(Volumes, SettingAPercentageSetsAllFourChannelsToIt) {
    const struct {
        int percent;
        // The percentage is clamped to 0..100 and scaled to 65500, not 65535: 50 gives 32750, and
        // 65500 still reads back as 100.
        uint16_t value;
    } cases[] = {{100, 65500}, {101, 65500}, {-5, 0}, {0, 0}, {50, 32750}, {1, 655}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        // Unequal values to begin with, so a channel left unwritten would show.
        fake->values = {1, 2, 3, 4};
        misc.setvolume(c.percent);
        EXPECT_EQ(fake->values, volumes::all(c.value));
    }
}

TEST_F(Volumes, AMixerThatFailsReadsAsSilentAndUnequal) {
    // Full channels would read as 100, so the 0 below comes from the failed read.
    fake->values = volumes::all(65535);
    fake->failget = fake->failset = true;
    EXPECT_EQ(misc.getvolume(), 0);
    EXPECT_FALSE(misc.volumesequal());
    misc.setvolume(40); // ignored
    plat::sound::usemixer(std::make_shared<plat::sound::nomixer>());
    EXPECT_EQ(misc.getvolume(), 0);
    EXPECT_FALSE(misc.volumesequal());
    misc.setvolume(40);
}

} // namespace
} // namespace tolvex
