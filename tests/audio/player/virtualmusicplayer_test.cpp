/*
 * Tests a music player panel that sits as a tab in a page set, lists a folder's files and plays
 * the highlighted one. Switching play on or calling restart() changes state; the panel's 100 ms
 * tick then opens the file, compares the position with the track's or sample's end and moves on as
 * the play style says. The folder fixture writes real files for the list and gives the fake media
 * device their lengths, and tests set positionms by hand to place the track. Settings travel
 * through the store as lines of text.
 */
#include "audio/player/virtualmusicplayer.h"

#include "audio/media/mediacontrol.h"
#include "core/startup/folders.h"
#include "platform/sound/mediadevice.h"
#include "platform/sys/paths.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/menus/menus.h"
#include "toolkit/nav/virtualnav.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/text/virtualdroplist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace tolvex {
namespace {

// A settings window with a page set, the fake media device and players made on slot 540 on.
class VirtualMusicPlayer : public testing::pagetest {
protected:
    // The page set has to exist before make(), because a player adds itself to it as a tab.
    void SetUp() override {
        pagetest::SetUp();
        fake = std::make_shared<plat::sound::fakemediadevice>();
        plat::sound::usemediadevice(fake);
        pages = static_cast<tvirtualpages*>(add("pages"));
    }
    // The form goes first, so players are freed while the fake device is still in place.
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
    // A restart runs in steps: the first tick switches play off, the second switches it on again
    // with a start pending, and the file itself opens a tick later.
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
    // Anything below 1 is replaced by 10000, not raised to 1; 1 itself is the smallest value kept.
    for (auto [given, kept] : {std::pair{-5, 10000}, {0, 10000}, {1, 1}, {2500, 2500}}) {
        SCOPED_TRACE(given);
        player->setrrtime(given);
        player->setsampletime(given);
        EXPECT_EQ(player->rrtime, kept);
        EXPECT_EQ(player->sampletime, kept);
    }
}

// A folder of sound files the panel lists: the fake device knows their lengths.
class VirtualMusicPlayerFolder : public VirtualMusicPlayer {
protected:
    void SetUp() override {
        VirtualMusicPlayer::SetUp();
        // The trailing separator belongs to folder, since file() joins it directly with the bare
        // name.
        folder = plat::sys::systempath(native + "/");
    }
    // A file of the folder that plays for length ms on the fake device (0: it does not open).
    std::string file(const std::string& name, int64_t length, const std::string& data = "x") {
        // The player needs both halves: the real file, so that the folder list shows it, and a
        // length under its system path, so that the fake device plays it.
        const std::string path = native + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        written.push_back(path);
        fake->lengths[folder + name] = length;
        return folder + name;
    }
    // The player's settings text, read as the first re-read of the settings reads it.
    void load(tvirtualmusicplayer* player, const std::string& lines = "") {
        // A setting missing from the text reads as its default, so lines needs just the values
        // under test.
        store->settext(player->sysptr, "folder: " + folder + "\r\nmask: *.wav\r\n" + lines);
        store->broadcast();
    }
    // The list can hold other entries ahead of the files, so tests count from here instead of from
    // 0.
    int first(tvirtualmusicplayer* player) { return player->nav->firstfile; }
    // The highlighted entry counted from the first file.
    int highlighted(tvirtualmusicplayer* player) { return player->nav->itemindex() - first(player); }
    // A seek to the start shows up in one of two ways: seekpos at 0, or a last command of "play 0"
    // on the device. The emptiness check comes before back(), which is undefined on an empty
    // container.
    bool seekedtostart(tvirtualmusicplayer* player) {
        return player->media->seekpos == 0 || (!fake->commands.empty() && fake->commands.back() == "play 0");
    }

    // scratch must stay above native: members are initialised in this order and native calls
    // scratch.path().
    const testsupport::scratchfolder scratch;
    const std::string native = scratch.path();
    std::string folder;
    std::vector<std::string> written; // the files a table's row removes again
};

TEST_F(VirtualMusicPlayerFolder, EndOfTrackFollowsThePlayStyle) {
    struct row {
        const char* name;
        std::vector<int64_t> lengths; // a.wav, b.wav, ...
        uint8_t style;
        bool sample;
        int32_t sampletime;
        int start;        // highlighted file
        int64_t position; // where the track stands at the tick
        int highlighted;  // afterwards
        bool playing;
        bool seek;
    };
    using p = tvirtualmusicplayer;
    // Three outcomes are told apart. Moving on changes the highlight: in the continuous style file
    // 1 of three goes to 2, and 2 wraps to 0. Playing the same file again keeps the highlight and
    // seeks to the start. Stopping switches play off and keeps the highlight. In sample mode the
    // end is the sample time, or the track's own length if that is shorter: 20000 over a 10000 ms
    // track ends at 10000.
    const row rows[] = {
        {"continuous moves on", {10000, 10000, 10000}, p::stylecontinuous, false, 0, 1, 10000, 2, true, false},
        {"continuous wraps to the first",
         {10000, 10000, 10000},
         p::stylecontinuous,
         false,
         0,
         2,
         10000,
         0,
         true,
         false},
        {"continuous waits for the end", {10000, 10000, 10000}, p::stylecontinuous, false, 0, 1, 9990, 1, true, false},
        {"continuous with one file plays it again", {10000}, p::stylecontinuous, false, 0, 0, 10000, 0, true, true},
        {"continuous skips a file that does not play",
         {10000, 0, 10000},
         p::stylecontinuous,
         false,
         0,
         1,
         0,
         2,
         true,
         false},
        {"to end moves on", {10000, 10000, 10000}, p::styletoend, false, 0, 0, 10000, 1, true, false},
        {"to end stops after the last", {10000, 10000, 10000}, p::styletoend, false, 0, 2, 10000, 2, false, false},
        {"random with one file plays it again", {10000}, p::stylerandom, false, 0, 0, 10000, 0, true, true},
        {"repeat one seeks to the start", {10000, 10000}, p::stylerepeatone, false, 0, 1, 10000, 1, true, true},
        {"repeat one never seeks without a length", {0, 10000}, p::stylerepeatone, false, 0, 0, 0, 0, true, false},
        {"once stops", {10000, 10000}, p::styleonce, false, 0, 0, 10000, 0, false, false},
        {"sample mode ends at the sample time",
         {10000, 10000},
         p::stylecontinuous,
         true,
         3000,
         0,
         3000,
         1,
         true,
         false},
        {"sample mode before the sample time", {10000, 10000}, p::stylecontinuous, true, 3000, 0, 2990, 0, true, false},
        {"a sample time beyond the track plays it whole",
         {10000, 10000},
         p::stylecontinuous,
         true,
         20000,
         0,
         9990,
         0,
         true,
         false},
        {"a sample time beyond the track ends with it",
         {10000, 10000},
         p::stylecontinuous,
         true,
         20000,
         0,
         10000,
         1,
         true,
         false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Commands left from the last row could look like a seek to seekedtostart().
        fake->commands.clear();
        for (size_t i = 0; i < r.lengths.size(); ++i)
            file(std::string(1, char('a' + i)) + ".wav", r.lengths[i]);
        tvirtualmusicplayer* player = make();
        load(player);
        ASSERT_EQ(player->nav->filecount, int(r.lengths.size()));
        player->playstyle = r.style;
        player->samplemode = r.sample;
        player->setsampletime(r.sampletime);
        player->nav->setitemindex(first(player) + r.start);
        player->setplaying(true);
        tick(); // starts the highlighted file
        // The position is set after the start, so the next tick judges this value against the
        // track's end.
        fake->positionms = r.position;
        tick();
        EXPECT_EQ(highlighted(player), r.highlighted);
        EXPECT_EQ(player->isplaying(), r.playing);
        EXPECT_EQ(seekedtostart(player), r.seek);
        // All rows share one folder and slot 540, so the old player and its files have to go
        // before the next row, or its file count would be off.
        pages->removepage(player->tag);
        for (const std::string& f : written)
            std::remove(f.c_str());
        written.clear();
        fake->lengths.clear();
    }
}

TEST_F(VirtualMusicPlayerFolder, RestartPlaysTheFileFromItsBeginningOnTheThirdTick) {
    const std::string a = file("a.wav", 10000);
    tvirtualmusicplayer* player = make();
    load(player);
    player->setplaying(true);
    tick();
    ASSERT_EQ(player->currentfile, a);
    // This puts the track 4 s in. The first tick switches play off and leaves the file loaded, the
    // second switches it on with the media closed, and the third opens the file again from 0.
    fake->positionms = 4000;
    player->restart();
    tick();
    EXPECT_FALSE(player->isplaying());
    EXPECT_EQ(player->position(), 4000); // still loaded
    tick();
    EXPECT_TRUE(player->isplaying());
    EXPECT_FALSE(player->media->isactive());
    fake->commands.clear();
    tick();
    EXPECT_EQ(fake->commands, (std::vector<std::string>{"open " + a, "play -1"}));
    EXPECT_EQ(player->position(), 0);
    EXPECT_EQ(player->currentfile, a);
}

TEST_F(VirtualMusicPlayerFolder, SettingsTextRoundTripsExactly) {
    file("a.wav", 10000);
    file("b.wav", 10000);
    file("c.mid", 10000);
    tvirtualmusicplayer* player = make();
    load(player); // to learn where the files begin
    // The stored itemindex counts list entries, not files, so b.wav's number is taken from a
    // player that has already listed the folder.
    const int b = first(player) + 1;
    tvirtualmusicplayer* second = make(541);
    // The folder is stored in its portable form and read back as the full path. The lines stand in
    // the order savesettings() writes them, since the texts are compared as a whole.
    const std::string stored = "folder: " + toportablepath(folder) + "\r\nmask: *.wav;*.mid\r\nmaske: *.mid\r\n" +
                               "itemindex: " + std::to_string(b) +
                               "\r\nplay: 1\r\nplaystyle: 2\r\nrrtime: 2500\r\nsample: 1\r\nsampletime: 7000\r\n";
    store->settext(541, stored);
    second->loadsettings();
    EXPECT_EQ(second->nav->currentfolder, folder);
    EXPECT_EQ(second->nav->filecount, 2); // the exclude mask wins
    EXPECT_EQ(second->nav->itemindex(), b);
    EXPECT_TRUE(second->isplaying());
    EXPECT_EQ(second->playstyle, 2);
    EXPECT_EQ(second->rrtime, 2500);
    EXPECT_TRUE(second->samplemode);
    EXPECT_EQ(second->sampletime, 7000);
    // Emptied first, so the text compared below can't be the one the test put there.
    store->settext(541, "");
    second->savesettings();
    EXPECT_EQ(store->gettext(541), stored);
}

TEST_F(VirtualMusicPlayerFolder, MissingOrBadValuesReadAsTheirDefaults) {
    struct row {
        const char* lines;
        int32_t rrtime, sampletime;
        uint8_t style;
    };
    // Times below 1 fall back to 10000, but a style out of range goes to the nearest end: 9
    // becomes 4 and -1 becomes 0.
    const row rows[] = {
        {"", 10000, 10000, 0},
        {"rrtime: -5\r\nsampletime: 0\r\n", 10000, 10000, 0},
        {"rrtime: 1\r\nsampletime: 300\r\nplaystyle: 9\r\n", 1, 300, 4},
        {"playstyle: -1\r\n", 10000, 10000, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.lines);
        tvirtualmusicplayer* player = make();
        load(player, r.lines);
        EXPECT_EQ(player->rrtime, r.rrtime);
        EXPECT_EQ(player->sampletime, r.sampletime);
        EXPECT_EQ(player->playstyle, r.style);
        pages->removepage(player->tag);
    }
}

TEST_F(VirtualMusicPlayerFolder, TheFirstSignatureNeverSavesALaterChangeSavesWithinHalfASecond) {
    file("a.wav", 10000);
    tvirtualmusicplayer* player = make();
    const std::string stored = "folder: " + folder + "\r\nmask: *.wav\r\n";
    store->settext(540, stored);
    store->broadcast();
    // Ten ticks are a full second. A save would have added lines to this two-line text, so
    // equality shows that the first look at the settings wrote nothing.
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(store->gettext(540), stored);
    player->playstyle = tvirtualmusicplayer::stylerepeatone;
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_NE(store->gettext(540).find("\r\nplaystyle: 3\r\n"), std::string::npos);
}

TEST_F(VirtualMusicPlayerFolder, TheInformationTextIsExact) {
    const std::string a = file("a.wav", 12345, "12345");
    tvirtualmusicplayer* player = make();
    load(player);
    tick();
    EXPECT_EQ(player->lastinfotext, "Elapsed:\t-\tFile:\t-\t\r\n"
                                    "Remaining:\t-\tSize:\t-\t\r\n"
                                    "Total:\t-\tState:\tNo file highlighted\t\r\n");
    // Nothing is highlighted yet, and starting picks the file: the text then shows 1/1.
    player->setplaying(true);
    tick();
    fake->positionms = 4000;
    for (int i = 0; i < 5; ++i)
        tick();
    // Times are cut, not rounded, to hundredths of a second: 12345 shows as 12s 340ms, and 12345 -
    // 4000 = 8345 as 08s 340ms. The size is the five bytes written above.
    EXPECT_EQ(player->lastinfotext, "Elapsed:\t04s 000ms\tFile:\t1/1\t\r\n"
                                    "Remaining:\t08s 340ms\tSize:\t5 b\t\r\n"
                                    "Total:\t12s 340ms\tState:\tPlaying\t\r\n");
    EXPECT_EQ(player->infolist->gettext(), player->lastinfotext);
    EXPECT_TRUE(player->rewindlink->isenabled());
    EXPECT_TRUE(player->fastforwardlink->isenabled());
    EXPECT_FALSE(player->volumeslink->isenabled());
}

TEST_F(VirtualMusicPlayerFolder, AnEmptyFolderHasNoFilesAndPlayChangesNothing) {
    tvirtualmusicplayer* player = make();
    load(player);
    const int before = player->nav->itemindex();
    // With no files the ticks have nothing to open, so the media stays inactive and the highlight
    // doesn't move.
    player->setplaying(true);
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_NE(player->lastinfotext.find("State:\tNo files found\t"), std::string::npos);
    EXPECT_FALSE(player->previouslink->isenabled());
    EXPECT_FALSE(player->nextlink->isenabled());
    EXPECT_EQ(player->nav->itemindex(), before);
    EXPECT_FALSE(player->media->isactive());
}

TEST_F(VirtualMusicPlayerFolder, LinksStepWithinTheFilesAndSwitchPlayOn) {
    file("a.wav", 10000);
    file("b.wav", 10000);
    tvirtualmusicplayer* player = make();
    load(player);
    player->nav->setitemindex(first(player));
    // Previous on the first file stays there but still switches play on; the second of the two
    // next clicks likewise stays on the last file, so stepping doesn't wrap.
    player->linkclick(player->previouslink);
    EXPECT_EQ(highlighted(player), 0);
    EXPECT_TRUE(player->isplaying());
    player->linkclick(player->nextlink);
    player->linkclick(player->nextlink);
    EXPECT_EQ(highlighted(player), 1);
    tick();
    fake->positionms = 5000;
    // Both links step from the device's position, which stays 5000 here: 5000 - 2000 = 3000 and
    // 5000 + 2000 = 7000, not 3000 + 2000.
    player->setrrtime(2000);
    player->linkclick(player->rewindlink);
    EXPECT_EQ(player->media->seekpos, 3000);
    player->linkclick(player->fastforwardlink);
    EXPECT_EQ(player->media->seekpos, 7000);
    player->linkclick(player->playlink);
    EXPECT_FALSE(player->isplaying());
}

// A player over a ten-second file, a quarter of the way in, painted.
class PlayingTimeLine : public VirtualMusicPlayerFolder {
protected:
    void SetUp() override {
        VirtualMusicPlayerFolder::SetUp();
        file("a.wav", 10000);
        player = make();
        load(player);
        player->setplaying(true);
        // The tick opens the file first; the position is then set on the playing track, and the
        // painting shows it.
        tick();
        fake->positionms = 2500;
        paint();
        line = player->timeline;
        ASSERT_NE(line, nullptr);
        ASSERT_GT(right() - left, 100);
    }
    int right() const { return line->clientwidth() - 5; }

    static constexpr int left = 5;
    tvirtualmusicplayer* player = nullptr;
    tvirtualcontrol* line = nullptr;
};

TEST_F(PlayingTimeLine, ShowsThePositionAsALineOverItsHeight) {
    const plat::rect r = line->clientrectonform();
    // The position's line in the font colour, over the full height.
    const int x = r.left + tvirtualmusicplayer::timex(2500, 10000, left, right(), true);
    // A pixel of slack on either side is allowed, but top and bottom must match in the same
    // column, so a single stray spot in the font colour isn't enough.
    bool drawn = false;
    for (int dx = -1; dx <= 1; ++dx)
        drawn =
            drawn || (at(x + dx, r.top + 1) == line->colors->font && at(x + dx, r.bottom - 2) == line->colors->font);
    EXPECT_TRUE(drawn);
}

TEST_F(PlayingTimeLine, APressSeeksToTheTimeUnderTheMouse) {
    const plat::rect b = form->bounds(), r = line->clientrectonform();
    // A press at three quarters of the band means about 7500 ms; whole pixels make it inexact, so
    // the exact target is computed with hovertime() from the same mx.
    const int mx = left + (right() - left) * 3 / 4;
    namespace headless = plat::win::headless;
    headless::injectmouse(headless::mouseaction::down, plat::win::mousebutton::left, b.left + r.left + mx,
                          b.top + r.top + 2);
    const int64_t expected =
        tvirtualmusicplayer::hovertime(static_cast<long double>(mx - left) / (right() - left), 10000);
    EXPECT_NEAR(expected, 7500, 20);
    EXPECT_EQ(player->media->seekpos, expected);
    headless::injectmouse(headless::mouseaction::up, plat::win::mousebutton::left, b.left + r.left + mx,
                          b.top + r.top + 2);
}

TEST_F(VirtualMusicPlayer, MenuEntriesFollowTheStateAndTheirCodesAct) {
    tvirtualmusicplayer* player = make();
    std::string menu = "MENU";
    player->buildmenu(menu);
    tmenus* menus = getmenus();
    const std::vector<int> entries = tmenus::menuindexes(menu);
    ASSERT_EQ(entries.size(), 12u);
    std::vector<int32_t> tags;
    for (int e : entries)
        tags.push_back(menus->tagof(e));
    EXPECT_EQ(tags, (std::vector<int32_t>{200, 208, 209, 201, 203, 210, 202, 0, 205, 211, 206, 207}));
    EXPECT_EQ(menus->entry(entries[0])->caption, "Play");
    EXPECT_FALSE(menus->entry(entries[1])->icon.empty()); // the bullet of the style in use
    EXPECT_TRUE(menus->entry(entries[2])->icon.empty());
    menus->freemenu(menu);

    struct row {
        int code;
        uint8_t style;
        bool sample, playing;
    };
    // The rows build on one another. 202 flips sample mode and 200 flips play, 204 leaves all
    // three values alone, and the other codes choose a style: 210 sets 4, 201 sets 2, 203 sets 3,
    // 209 sets 1 and 208 sets 0.
    const row rows[] = {{210, 4, false, false}, {201, 2, false, false}, {202, 2, true, false},
                        {204, 2, true, false},  {203, 3, true, false},  {209, 1, true, false},
                        {208, 0, true, false},  {200, 0, true, true},   {202, 0, false, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        player->menupicked(r.code);
        EXPECT_EQ(player->playstyle, r.style);
        EXPECT_EQ(player->samplemode, r.sample);
        EXPECT_EQ(player->isplaying(), r.playing);
    }
    menu = "MENU";
    player->buildmenu(menu);
    EXPECT_EQ(menus->entry(tmenus::menuindexes(menu)[0])->caption, "Stop");
    menus->freemenu(menu);
}

TEST_F(VirtualMusicPlayerFolder, TheStepAndMaskCommandsAskThroughTheInputDialogs) {
    file("a.wav", 10000);
    file("b.mid", 10000);
    tvirtualmusicplayer* player = make();
    load(player);
    ASSERT_EQ(player->nav->filecount, 1);
    using testing::answering;
    using testing::look;
    using testing::press;
    // The answer's thousands separators go before it is read; the box shows the time so.
    std::string shown;
    auto pick = [player](int code) {
        return [player, code] {
            player->menupicked(code);
            return true;
        };
    };
    auto answer = [&](const std::string& text) {
        // text is captured by copy because the step runs after answer() has returned; shown lives
        // in the test body, so a reference is enough.
        return look([&shown, text](tvirtualdlg& d) {
            // The focused field is either a drop list or a text box, so both are tried; the old
            // text is kept in shown before the new one replaces it.
            if (auto* drop = dynamic_cast<tvirtualdroplist*>(d.focused)) {
                shown = drop->gettext();
                drop->settext(text);
                return;
            }
            auto* box = dynamic_cast<tvirtualbasetext*>(d.focused);
            ASSERT_NE(box, nullptr);
            shown = box->gettext();
            box->settext(text);
        });
    };
    // press(1) accepts the answer and press(2) cancels it, leaving the old value.
    answering({answer("12,500"), press(1)}, pick(tvirtualmusicplayer::menurrtime));
    EXPECT_EQ(shown, "10,000");
    EXPECT_EQ(player->rrtime, 12500);
    answering({answer("3,000"), press(1)}, pick(tvirtualmusicplayer::menusampletime));
    EXPECT_EQ(player->sampletime, 3000);
    answering({answer("99"), press(2)}, pick(tvirtualmusicplayer::menusampletime));
    EXPECT_EQ(player->sampletime, 3000); // cancelled

    // A mask answered lists the folder again through it.
    answering({answer("*.mid"), press(1)}, pick(tvirtualmusicplayer::menuincludemask));
    EXPECT_EQ(shown, "*.wav");
    EXPECT_EQ(player->nav->includemasks, "*.mid");
    ASSERT_EQ(player->nav->filecount, 1);
    EXPECT_EQ(player->nav->itemcaption(first(player)), "b.mid");
    answering({answer("b*"), press(1)}, pick(tvirtualmusicplayer::menuexcludemask));
    EXPECT_EQ(player->nav->excludemasks, "b*");
    EXPECT_EQ(player->nav->filecount, 0);
    answering({answer("*"), press(2)}, pick(tvirtualmusicplayer::menuexcludemask));
    EXPECT_EQ(player->nav->excludemasks, "b*");
}

TEST(VirtualMusicPlayerTimeLine, TimesMapToTheBandWithoutOverflow) {
    struct row {
        int64_t t, length;
        int left, right;
        bool loaded;
        int x;
    };
    // Results stay within left and right: at length 0, counted as 1, time 50 lies far past the end
    // and lands on 504. For 7200000 ms the product with a band of about 500 pixels is near 3.6
    // billion, above the signed 32-bit limit of 2147483647.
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
    // 0.5 * 5 = 2.5 goes to 2 and 0.5 * 7 = 3.5 goes to 4. 1.5 * 7 = 10.5 lies past the length and
    // is limited to 7.
    EXPECT_EQ(tvirtualmusicplayer::hovertime(0.5L, 5), 2); // halves to even
    EXPECT_EQ(tvirtualmusicplayer::hovertime(0.5L, 7), 4);
    EXPECT_EQ(tvirtualmusicplayer::hovertime(1.5L, 7), 7); // within the length
    EXPECT_EQ(tvirtualmusicplayer::hovertime(0.25L, 10800000), 2700000);
}

} // namespace
} // namespace tolvex
