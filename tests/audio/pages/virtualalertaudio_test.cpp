/*
 * Drives a settings page that plays an alert as a beep tune, a system tone, a MIDI tune or a
 * custom file, a set number of times or until stopped. Choosing a sound and switching play on just
 * records the request; the page's one-second tick starts the sound and starts the next play once
 * the last has ended. Tones end up in a memory output and files in a fake media device, so tests
 * count outputs and "open" commands. A file that can't be played gives way to a fallback tone,
 * which counts as a play.
 */
#include "audio/pages/virtualalertaudio.h"

#include "audio/media/mediacontrol.h"
#include "audio/sounds/toneplayer.h"
#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "core/startup/folders.h"
#include "platform/sound/mediadevice.h"
#include "platform/sys/paths.h"
#include "platform/win/headless.h"
#include "tests/audio/sounds/tonetesting.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/text/virtualdroplist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

// A settings window in a root of its own, the fake media device and the memory PCM output.
class VirtualAlertAudio : public testing::pagetest {
protected:
    // The fake device is installed before a test makes a page, so the page's player finds it in
    // place from the start.
    void SetUp() override {
        pagetest::SetUp();
        fake = std::make_shared<plat::sound::fakemediadevice>();
        plat::sound::usemediadevice(fake);
        usetonesforbeeps();
        headless::clearmessageboxes();
    }
    // The form goes first, so pages are freed and remove their temporary files while the fake
    // device is still installed. The dialog answer is cleared because it can be a lambda holding
    // references to a finished test's locals.
    void TearDown() override {
        form.reset();
        stoptones();
        setfiledialoganswer(nullptr);
        plat::sound::usemediadevice(nullptr);
        pagetest::TearDown();
    }
    // A page takes three slots from the given one: the sound, the custom file's path and the play
    // option. A factory result of another type comes back as null.
    tvirtualalertaudio* make(const std::string& definition = "", int slot = 540) {
        return dynamic_cast<tvirtualalertaudio*>(form->newcontrol("alertaudio3", "", definition, "", placerow, nullptr,
                                                                  {}, slot, tvirtualstorage::typeint, "", ""));
    }
    // A page set to the sound (by key) and the play option, played from the next tick.
    tvirtualalertaudio* playing(const std::string& key, int option) {
        tvirtualalertaudio* page = make();
        page->optionslist->setitemindex(option);
        page->soundlist->setitemindex(index(page, key));
        page->setplay(true);
        return page;
    }
    // An unknown key gives names.size(), one past the last entry, not an error.
    static int index(tvirtualalertaudio* page, const std::string& key) {
        return int(std::find(page->names.begin(), page->names.end(), key) - page->names.begin());
    }
    void tick() { advance(1000); }
    // The custom file as a change of the settings page brings it.
    void custom(tvirtualalertaudio* page, const std::string& file) {
        // The path goes into the slot after the page's own, and changed() makes the page read it.
        // A failed ASSERT here leaves this helper alone, not the calling test.
        store->settext(page->sysptr + 1, file);
        store->changed();
        ASSERT_EQ(page->customfile, file);
    }
    // The media file plays to its end: the player's 100 ms tick stops it.
    void mediaends() {
        // A position far beyond the lengths used in these tests counts as the end. It goes back to
        // 0 afterwards, or the next play could end at its first player tick.
        fake->positionms = 1000000;
        advance(100);
        fake->positionms = 0;
    }
    // Counts the files opened on the fake device; the trailing space keeps the match to the open
    // command itself.
    int opens() const {
        return int(std::count_if(fake->commands.begin(), fake->commands.end(),
                                 [](const std::string& c) { return c.rfind("open ", 0) == 0; }));
    }
    static bool exists(const std::string& file) { return std::filesystem::exists(plat::sys::nativepath(file)); }

    testsupport::temporaryroot root;
    memoryoutput output;
    std::shared_ptr<plat::sound::fakemediadevice> fake;
};

TEST_F(VirtualAlertAudio, CreationBuildsEntriesLinksAndLists) {
    tvirtualalertaudio* page = make();
    ASSERT_NE(page, nullptr);
    // The entries stand in fixed blocks: none, custom, beeps from 2, system tones from 8 and tunes
    // from 13, so sound106 is at 13 + 105 = 118 and the list has 119 entries.
    ASSERT_EQ(page->names.size(), size_t(tvirtualalertaudio::entrycount));
    EXPECT_EQ(page->names[0], "none");
    EXPECT_EQ(page->names[1], "custom");
    EXPECT_EQ(page->names[6], "beep5");
    EXPECT_EQ(page->codes[6], "PCS1#1,100,60|2,200,60");
    EXPECT_EQ(page->names[12], "system5");
    EXPECT_EQ(page->names[118], "sound106");
    EXPECT_EQ(page->titles[118], captiontext("Sound") + " 106");
    EXPECT_EQ(page->codes[13].substr(0, 4), "MThd"); // decoded at creation

    // From 1 on, the index is the number of plays; 0 stands for playing forever.
    ASSERT_EQ(page->optionslist->count(), 101);
    EXPECT_EQ(page->optionslist->choices[0], captiontext("play forever"));
    EXPECT_EQ(page->optionslist->choices[1], captiontext("play once"));
    EXPECT_EQ(page->optionslist->choices[100], captiontext("play") + " 100x");
    EXPECT_EQ(page->optionslist->sysptr, 542);
    EXPECT_EQ(page->optionslist->width, 160);

    ASSERT_EQ(page->soundlist->count(), 119);
    EXPECT_EQ(page->soundlist->sysptr, 540);
    EXPECT_EQ(page->soundlist->tabstext(), "TABS:S5,L0,L280,");
    const struct {
        int index;
        std::string text;
    } choices[] = {
        {0, captiontext("None") + "\t-"},
        {1, captiontext("Custom") + "\t-"},
        {2, captiontext("Beep 1") + "\t" + captiontext("pc speaker")},
        {11, captiontext("System Question") + "\t" + captiontext("system sound")},
        {13, captiontext("Sound") + " 1\t" + captiontext("midi")},
    };
    for (const auto& c : choices)
        EXPECT_EQ(page->soundlist->choices[size_t(c.index)], c.text);

    std::vector<std::string> links;
    for (tvirtuallink* l : {page->customlink, page->stoplink, page->playlink, page->nextlink}) {
        ASSERT_NE(l, nullptr);
        links.push_back(l->caption());
    }
    EXPECT_EQ(links, (std::vector<std::string>{captiontext("custom"), captiontext("stop"), captiontext("play"),
                                               captiontext("next")}));
    EXPECT_EQ(page->nextlink->gapafter, 5);
    EXPECT_FALSE(page->playlink->isenabled()); // "None" is chosen
    EXPECT_FALSE(page->stoplink->isenabled());
    EXPECT_EQ(page->definition, nullptr);
    EXPECT_TRUE(headless::messageboxes().empty());
    // The slot number is part of the name, so pages on other slots write to files of their own.
    EXPECT_EQ(page->wavefile, makerfolder("System\\Critical\\Temp\\") + "Tolvex-Accessories-540-alert.wav");
    EXPECT_EQ(page->midifile, makerfolder("System\\Critical\\Temp\\") + "Tolvex-Accessories-540-alert.mid");
}

TEST_F(VirtualAlertAudio, TheDefinitionTextSetsTheDefaultChoices) {
    // A star means play once, while an empty or absent repeat means forever. Otherwise the number
    // is the option's index, limited to 100.
    const struct {
        const char* definition;
        int option, sound;
    } rows[] = {
        {"\nrepeat: *", 1, 0},
        {"\nrepeat: 0", 0, 0},
        {"", 0, 0},                // no "repeat": forever
        {"\nrepeat: ", 0, 0},      // empty: forever
        {"\nrepeat: 250", 100, 0}, // clamped to Play 100x
        {"\nrepeat: 3\nindex: beep6", 3, 7},
        {"|index: sound106|repeat: 2", 2, 118}, // the first character separates the lines
        {"\nindex: nosuch", 0, 0},              // no such key: "None"
    };
    int slot = 600;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.definition);
        tvirtualalertaudio* page = make(r.definition, slot);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->optionslist->itemindex(), r.option);
        EXPECT_EQ(page->soundlist->itemindex(), r.sound);
        EXPECT_EQ(store->getint(slot + 2), r.option);
        EXPECT_EQ(store->getint(slot), r.sound);
        // Each page uses slots up to slot + 2, so a step of 3 keeps a row from reading the values
        // of the one before.
        slot += 3;
    }
    EXPECT_TRUE(output.device->outputs().empty()); // making a page plays nothing
    EXPECT_TRUE(headless::messageboxes().empty());
}

TEST_F(VirtualAlertAudio, BeepFivePlaysItsTwoPartsAndNoFallback) {
    tvirtualalertaudio* page = playing("beep5", 1);
    tick();
    ASSERT_EQ(output.device->outputs().size(), 1u);
    EXPECT_TRUE(page->canstop()); // while the tune sounds
    EXPECT_TRUE(page->playlink->isglyphanimating());
    output.playall();
    EXPECT_TRUE(runsmatch(runsof(output.lastplayed()), {{true, 600}, {false, 200}, {true, 300}}));
    EXPECT_EQ(page->remaining, 0);
    EXPECT_FALSE(page->playing);
    // Two more ticks would show a repeat or a fallback; the output count stays at 1 and no file is
    // opened.
    tick();
    tick();
    EXPECT_EQ(output.device->outputs().size(), 1u);
    EXPECT_EQ(opens(), 0);
}

TEST_F(VirtualAlertAudio, SystemQuestionPlaysOnlyTheQuestionTone) {
    playing("system4", 1);
    tick();
    output.playall();
    tick();
    ASSERT_EQ(output.device->outputs().size(), 1u);
    EXPECT_TRUE(runsmatch(runsof(output.lastplayed()), {{true, toneof(tonekind::question).ms}}));
}

TEST_F(VirtualAlertAudio, ThreePlaysOfBeepSixFollowOneAnother) {
    tvirtualalertaudio* page = playing("beep6", 3);
    for (int play = 1; play <= 3; ++play) {
        SCOPED_TRACE(play);
        tick();
        ASSERT_EQ(output.device->outputs().size(), size_t(play));
        tick(); // the tune still sounds: nothing new starts
        EXPECT_EQ(output.device->outputs().size(), size_t(play));
        output.playall();
        EXPECT_EQ(output.lastplayed().size(), size_t(2950 * tonebytesperms)); // played whole, never cut
    }
    EXPECT_EQ(page->remaining, 0);
    tick();
    EXPECT_EQ(output.device->outputs().size(), 3u);
    EXPECT_FALSE(page->canstop());
}

TEST_F(VirtualAlertAudio, ThreePlaysOfATuneEachStartAfterThePreviousStopped) {
    tvirtualalertaudio* page = playing("sound1", 3);
    // The fake device needs a length for the path before the tick opens it, because a file without
    // one doesn't play there.
    fake->lengths[page->midifile] = 2000;
    for (int play = 1; play <= 3; ++play) {
        SCOPED_TRACE(play);
        tick();
        EXPECT_EQ(opens(), play);
        EXPECT_TRUE(exists(page->midifile));
        tick(); // still playing
        EXPECT_EQ(opens(), play);
        // Traced for play 1: 3 while the file sounds, 2 after mediaends(), and the next tick opens
        // it again.
        EXPECT_EQ(page->remaining, 4 - play); // a file counts when it stops
        mediaends();
        EXPECT_EQ(page->remaining, 3 - play);
        EXPECT_FALSE(exists(page->midifile)); // removed at every stop
    }
    tick();
    EXPECT_EQ(opens(), 3);
    EXPECT_FALSE(page->playing);
    EXPECT_TRUE(output.device->outputs().empty()); // no fallback
}

TEST_F(VirtualAlertAudio, PlayForeverRepeatsUntilStop) {
    // Option 0 keeps remaining at -1, so four finished plays count nothing down.
    tvirtualalertaudio* page = playing("beep1", 0);
    for (int play = 1; play <= 4; ++play) {
        tick();
        output.playall();
    }
    EXPECT_EQ(output.device->outputs().size(), 4u);
    EXPECT_EQ(page->remaining, -1);
    EXPECT_TRUE(page->stoplink->isenabled());
    // The two ticks after the stop would start a fifth play if the request were still on.
    page->linkclick(page->stoplink);
    tick();
    tick();
    EXPECT_EQ(output.device->outputs().size(), 4u);
    EXPECT_FALSE(page->canstop());
    EXPECT_FALSE(page->stoplink->isenabled());
}

TEST_F(VirtualAlertAudio, ChoosingNoneWhilePlayingStopsAtTheNextTick) {
    tvirtualalertaudio* page = playing("sound2", 0);
    fake->lengths[page->midifile] = 2000;
    tick();
    ASSERT_TRUE(page->player->isactive());
    // The new choice leaves the running tune alone; the tick that follows finds "None", stops the
    // player, clears the request and deletes the file.
    page->soundlist->setitemindex(0);
    EXPECT_TRUE(page->player->isactive());
    tick();
    EXPECT_FALSE(page->player->isactive());
    EXPECT_EQ(page->requested, 0);
    EXPECT_EQ(page->remaining, 0);
    EXPECT_FALSE(exists(page->midifile));
    tick();
    EXPECT_EQ(opens(), 1);
    EXPECT_TRUE(output.device->outputs().empty());
}

TEST_F(VirtualAlertAudio, NextOnTheLastEntryWrapsToNone) {
    tvirtualalertaudio* page = make();
    // 118 is the last of the 119 entries, so next goes round to 0, where ticks play nothing and
    // the play link is disabled.
    page->soundlist->setitemindex(118);
    page->linkclick(page->nextlink);
    EXPECT_EQ(page->soundlist->itemindex(), 0);
    tick();
    tick();
    EXPECT_EQ(opens(), 0);
    EXPECT_TRUE(output.device->outputs().empty());
    EXPECT_FALSE(page->playlink->isenabled());
}

TEST_F(VirtualAlertAudio, TheCustomLinkSelectsThePickedFileAndPlaysIt) {
    // An endless tune is under way on purpose: picking a file has to replace it, not just start
    // from silence.
    tvirtualalertaudio* page = playing("beep6", 0);
    tick();
    ASSERT_TRUE(page->active()); // a tune sounds
    const std::string file = plat::sys::systempath(root.n("chime.wav"));
    // The file has to exist on disk, but its content is free, since the fake device goes by the
    // lengths entry.
    root.put("chime.wav", "RIFF");
    fake->lengths[file] = 1000;
    std::string seen;
    // Answers in place of the open dialog: it checks that no save is asked for, keeps the filter
    // text and returns the file as if OK were pressed.
    setfiledialoganswer([&](bool save, const std::string& formats, std::string& path) {
        EXPECT_FALSE(save);
        seen = formats;
        path = file;
        return true;
    });
    page->linkclick(page->customlink);
    // The system filter reaches the own dialog as its format lines.
    const std::string wave = "wav;snd;au;aif;aifc;aiff";
    EXPECT_EQ(seen, captiontext("all audio formats") + " (" + wave + ";mp3;wma;mid;midi;rmi;)\r\n" +
                        captiontext("wave") + " (" + wave + ")\r\nMP3 (mp3)\r\n" + captiontext("windows media audio") +
                        " (wma)\r\n" + captiontext("midi") + " (mid;midi;rmi)");
    // The pick lands in two slots, the entry number in 540 and the path in 541, and in the page's
    // own fields without a separate change notice.
    EXPECT_EQ(store->getint(540), tvirtualalertaudio::entrycustom);
    EXPECT_EQ(store->gettext(541), file);
    EXPECT_EQ(page->soundlist->itemindex(), tvirtualalertaudio::entrycustom);
    EXPECT_EQ(page->customfile, file);
    tick();
    EXPECT_EQ(opens(), 1);
    EXPECT_EQ(fake->commands.front(), "open " + file);
    EXPECT_TRUE(page->player->isactive());
}

TEST_F(VirtualAlertAudio, AMissingCustomFileSoundsTheFallbackOncePerPlay) {
    tvirtualalertaudio* page = playing("custom", 3);
    custom(page, "C:\\gone\\away.wav");
    for (int play = 1; play <= 3; ++play) {
        SCOPED_TRACE(play);
        tick();
        ASSERT_EQ(output.device->outputs().size(), size_t(play));
        // The fallback is already counted while it sounds, unlike a file, which counts when it
        // stops.
        EXPECT_EQ(page->remaining, 3 - play);
        output.playall();
        EXPECT_TRUE(runsmatch(runsof(output.lastplayed()), {{true, 300}, {false, 50}, {true, 300}}));
    }
    tick();
    EXPECT_EQ(output.device->outputs().size(), 3u);
    EXPECT_EQ(opens(), 0);
    EXPECT_TRUE(headless::messageboxes().empty());
}

TEST_F(VirtualAlertAudio, ACustomFileOnAMissingDriveIsLookedForOnTheCurrentOne) {
    root.put("sounds/bell.wav", "RIFF");
    // The length is given for the C: path alone, so the play can succeed through the replaced
    // drive letter and not by the stored Q: path.
    fake->lengths["C:\\sounds\\bell.wav"] = 1000;
    tvirtualalertaudio* page = playing("custom", 1);
    custom(page, "Q:\\sounds\\bell.wav"); // the folder is gone with its drive
    tick();
    ASSERT_EQ(opens(), 1);
    EXPECT_EQ(fake->commands.front(), "open C:\\sounds\\bell.wav");
    EXPECT_TRUE(output.device->outputs().empty()); // no fallback
    mediaends();
    EXPECT_EQ(page->remaining, 0);
}

TEST_F(VirtualAlertAudio, AnotherCustomFileRestartsAPlayThatIsUnderWay) {
    root.put("a.wav", "RIFF");
    root.put("b.wav", "RIFF");
    const std::string a = plat::sys::systempath(root.n("a.wav")), b = plat::sys::systempath(root.n("b.wav"));
    fake->lengths[a] = fake->lengths[b] = 5000;
    tvirtualalertaudio* page = playing("custom", 0);
    custom(page, a);
    tick();
    ASSERT_EQ(fake->commands.back(), "play -1");
    custom(page, a.substr(0, a.size() - 5) + "A.WAV"); // the same name in another case changes nothing
    EXPECT_FALSE(page->restart);
    custom(page, b);
    EXPECT_TRUE(page->restart);
    tick();
    EXPECT_EQ(opens(), 2);
    // The restart ends with an open followed by a play command, so the open is the last but one.
    EXPECT_EQ(fake->commands[size_t(fake->commands.size() - 2)], "open " + b);
}

TEST_F(VirtualAlertAudio, ATemporaryFileThatCannotBeWrittenSoundsTheFallback) {
    tvirtualalertaudio* page = playing("sound3", 1);
    // A file where the temporary folder should be: nothing can be written below it.
    const std::string folder = plat::sys::nativepath(makerfolder("System\\Critical\\"));
    std::filesystem::create_directories(folder);
    // The folder is removed first because the name must be free for a plain file; put() takes a
    // path relative to the root, hence the conversion below.
    std::filesystem::remove_all(folder + "Temp");
    root.put(std::filesystem::relative(folder + "Temp", root.path()).string(), "x");
    tick();
    EXPECT_EQ(opens(), 0);
    ASSERT_EQ(output.device->outputs().size(), 1u);
    output.playall();
    EXPECT_TRUE(runsmatch(runsof(output.lastplayed()), {{true, 300}, {false, 50}, {true, 300}}));
    EXPECT_EQ(page->remaining, 0);
    EXPECT_TRUE(headless::messageboxes().empty());
}

TEST_F(VirtualAlertAudio, WithoutAnOutputTheBellRingsAndThePlaysStillCount) {
    output.device->failoutput = true;
    tvirtualalertaudio* page = playing("beep2", 3);
    const int before = headless::beepcount();
    // With no tone to wait for, each tick rings the bell and counts one play at once: 3 goes to 2,
    // 1 and 0.
    for (int play = 1; play <= 3; ++play) {
        tick();
        EXPECT_EQ(headless::beepcount(), before + play);
        EXPECT_EQ(page->remaining, 3 - play);
    }
    tick();
    EXPECT_EQ(headless::beepcount(), before + 3);
}

TEST_F(VirtualAlertAudio, NoTemporaryFileOutlivesThePage) {
    tvirtualalertaudio* page = playing("sound4", 0);
    fake->lengths[page->midifile] = 2000;
    tick();
    // The name is copied because the page that owns it is gone after the reset.
    const std::string file = page->midifile;
    ASSERT_TRUE(exists(file));
    form.reset(); // frees the page while it plays
    EXPECT_FALSE(exists(file));
}

} // namespace
} // namespace tolvex
