#include "audio/media/virtualmovieplayer.h"

#include "platform/sound/mediadevice.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tests/imaging/formats/moviebuilder.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using namespace moviebuilder;

// A movie player made by the factory on the fake media device, in a root of its own so that
// the temporary sound file is the test's; the test runs the ticks.
class MoviePlayer : public testing::pagetest {
protected:
    const testsupport::temporaryroot temproot;
    void SetUp() override {
        pagetest::SetUp();
        plat::sound::usemediadevice(fake);
        player = dynamic_cast<tvirtualmovieplayer*>(add("MOVIEPLAYER"));
        ASSERT_NE(player, nullptr);
        movie = player->movie.get();
        movie->beforerepaint = {[](void* data, tobjectex*) { ++*static_cast<int*>(data); }, &changes};
    }
    void TearDown() override {
        plat::sound::usemediadevice(nullptr);
        pagetest::TearDown();
    }
    // A movie of four frames, frame k holding a red square at (k, 0), with sound when asked.
    void load(bool withsound) {
        moviebuilder::setup(*movie, 8, 4, 0);
        movie->setdelay(100);
        movie->applysettings();
        const int image = addimage(*movie, 3, 3, plat::rgb(255, 0, 0));
        for (int k = 0; k < 4; ++k)
            addframe(*movie, {{k, 0, image}});
        if (withsound) movie->sound = "RIFF....WAVE";
        fake->lengths[movie->tempname()] = 400;
    }
    int shownframe() const {
        for (int x = 0; x < 8; ++x)
            if (movie->canvas.pixel(x, 1) == plat::rgb(255, 0, 0)) return x;
        return -1;
    }
    bool tempexists() const { return plat::sys::fileexists(movie->tempname()); }

    std::shared_ptr<plat::sound::fakemediadevice> fake = std::make_shared<plat::sound::fakemediadevice>();
    tvirtualmovieplayer* player = nullptr;
    tvirtualmoviebasic* movie = nullptr;
    int changes = 0;
};

TEST_F(MoviePlayer, ShowsItsOwnTimersMovieOnThePaintControl) {
    EXPECT_FALSE(movie->passive);
    EXPECT_EQ(movie->owner, player);
    EXPECT_EQ(player->bitmap, &movie->canvas);
    EXPECT_EQ(player->passive, 1);
    EXPECT_EQ(player->interaction, 0);
    EXPECT_TRUE(timers->validslot(movie->timer));
    EXPECT_EQ(timers->getinterval(movie->timer), 250 * msfixed); // half the delay
    load(false);
    EXPECT_EQ(timers->getinterval(movie->timer), 50 * msfixed);
    EXPECT_EQ(movie->canvas.width(), 8);
}

TEST_F(MoviePlayer, FramesFollowTheSoundAndStartOver) {
    load(true);
    struct step {
        int64_t position; // where the fake device stands before the tick
        int frame;
    };
    movie->tick(nullptr); // starts the sound
    ASSERT_EQ(fake->commands.size(), 2u);
    EXPECT_EQ(fake->commands[0], "open " + movie->tempname());
    EXPECT_TRUE(tempexists());
    for (const step& s : {step{0, 0}, {150, 1}, {399, 3}, {250, 2}}) {
        SCOPED_TRACE(s.position);
        fake->positionms = s.position;
        movie->tick(nullptr);
        EXPECT_EQ(movie->current, s.frame);
        EXPECT_EQ(shownframe(), s.frame);
    }
    EXPECT_EQ(changes, 4);
    // At the end the media player stops (it stops at the end); the next tick plays the sound
    // from its start again.
    const auto opens = [&] {
        return std::count_if(fake->commands.begin(), fake->commands.end(),
                             [](const std::string& c) { return c.rfind("open ", 0) == 0; });
    };
    const auto before = opens();
    movie->player->stop();
    movie->tick(nullptr);
    EXPECT_TRUE(movie->player->isactive());
    EXPECT_EQ(opens(), before + 1);
    EXPECT_EQ(fake->commands.back(), "play -1");
    fake->positionms = 0;
    movie->tick(nullptr);
    EXPECT_EQ(movie->current, 0);
    EXPECT_EQ(shownframe(), 0);
}

TEST_F(MoviePlayer, WithoutSoundItShowsTheFirstFrame) {
    load(false);
    for (int i = 0; i < 3; ++i)
        movie->tick(nullptr);
    EXPECT_EQ(movie->current, 0);
    EXPECT_EQ(shownframe(), 0);
    EXPECT_TRUE(fake->commands.empty());
    EXPECT_EQ(movie->syncframe(2), 2);
}

TEST_F(MoviePlayer, TheTemporarySoundGoesAfterStopAndAfterDestroy) {
    load(true);
    movie->tick(nullptr);
    ASSERT_TRUE(tempexists());
    const std::string name = movie->tempname();
    movie->stopsound();
    EXPECT_FALSE(movie->player->isactive());
    EXPECT_TRUE(movie->soundstale);
    // An own-timer movie plays on at its next tick; a passive holder's stop holds.
    movie->passive = true;
    movie->tick(nullptr);
    EXPECT_FALSE(tempexists());
    EXPECT_FALSE(movie->soundstale);
    movie->passive = false;
    movie->tick(nullptr);
    ASSERT_TRUE(tempexists());
    tvirtualcontrol* control = player;
    tvirtualcontrol::freecontrol(control);
    player = nullptr;
    EXPECT_FALSE(plat::sys::fileexists(name));
    EXPECT_EQ(fake->openid, 0);
}

TEST_F(MoviePlayer, APassiveHolderGetsTheFrameOfTheSound) {
    tvirtualmoviebasic passive(nullptr, true);
    moviebuilder::setup(passive, 8, 4, 0);
    passive.setdelay(100);
    passive.applysettings();
    const int image = addimage(passive, 3, 3, plat::rgb(255, 0, 0));
    for (int k = 0; k < 4; ++k)
        addframe(passive, {{k, 0, image}});
    passive.sound = "RIFF....WAVE";
    fake->lengths[passive.tempname()] = 400;
    struct step {
        int64_t position;
        int frame; // the frame count: past the last frame
    };
    EXPECT_EQ(passive.syncframe(3), 0); // starts the sound at its beginning
    for (const step& s : {step{250, 2}, {99, 0}, {400, 4}}) {
        SCOPED_TRACE(s.position);
        fake->positionms = s.position;
        EXPECT_EQ(passive.syncframe(1), s.frame);
    }
    passive.stopsoundifplaying();
    EXPECT_TRUE(passive.soundstale);
    passive.tick(nullptr);
    EXPECT_FALSE(plat::sys::fileexists(passive.tempname()));
}

} // namespace
} // namespace tolvex
