// The countdown timer on the headless back end with the tick clock injected: the step buttons
// and their enabling, reset, the countdown and its alarm actions, flashing, the display's text
// and the run list.
#include "tools/countdown/countdowntimer.h"

#include "audio/player/virtualmusicplayer.h"
#include "core/general/shellopen.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "platform/sound/pcm.h"
#include "platform/sound/pcmdevice.h"
#include "platform/sound/wavwriter.h"
#include "platform/sys/paths.h"
#include "platform/sys/time.h"
#include "tests/support/soxstat.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tolvex {
namespace {

// Puts a timer page on a form and keeps time by hand: a test moves the clock and then ticks, so
// results do not depend on real time. Programs and shell targets are recorded instead of being
// run.
class CountdownTimer : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    tcountdowntimer* timer = nullptr;
    // Entries join their parts with a bar: target and parameters in opened, the program and each
    // argument in started.
    std::vector<std::string> opened, started;

    void SetUp() override {
        pagetest::SetUp();
        // The page set has to exist before the timer can be added to it as a page below.
        form->addcontrol(nullptr, "pages", "", 3);
        // 500 is the first of the timer's storage slots; settings() writes 500 to 504, and the
        // alarm test puts its music list in 505.
        timer = tcountdowntimer::create(form.get(), 500);
        ASSERT_NE(timer, nullptr);
        ASSERT_NE(timer->startstop, nullptr);
        // As the switch dispatcher places it.
        int slot = -1;
        dynamic_cast<tvirtualpages*>(form->pageset)->addpage("timer", "", slot, timer, tvirtualpages::kindpage, "");
        setshellopener([this](const std::string& target, const std::string& parameters) {
            opened.push_back(target + "|" + parameters);
            return true;
        });
        // With bars between them, an argument holding a space can be told from two arguments:
        // "|/a|b c" is two.
        timer->starter = [this](const std::string& program, const std::vector<std::string>& args) {
            std::string line = program;
            for (const std::string& a : args)
                line += "|" + a;
            started.push_back(line);
            return true;
        };
        showandarrange();
        // Each test starts with all actions off and turns on what it needs.
        settings(false, false, false, false);
    }
    void TearDown() override {
        // The opener holds a pointer to this fixture, so it is taken away before the fixture is
        // destroyed.
        setshellopener(nullptr);
        pagetest::TearDown();
    }
    // Writes the slots first and notifies the timer afterwards, so that it finds the new values
    // when told.
    void settings(bool shake, bool flash, bool sound, bool runlist, const std::string& list = "") {
        store->setbool(500, shake);
        store->setbool(501, flash);
        store->setbool(502, sound);
        store->setbool(503, runlist);
        store->settext(504, list);
        timer->settingsnotify(3);
    }
    // Ticks 250 ms apart.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the tick, so each tick sees 250 ms gone by; four of them use
            // up one second.
            now += 250;
            timer->tick();
        }
    }
    // The time left is held in fixed-point milliseconds, msfixed units to each. The division drops
    // a started second, so 750 ms gives 0.
    int64_t seconds() const { return timer->remaining / (1000 * msfixed); }
    // A player whose restart state is not idle has been asked to play. Without an alarm player the
    // answer is false.
    bool restarting() const {
        return timer->alarmplayer != nullptr && timer->alarmplayer->restartstate != tvirtualmusicplayer::restartidle;
    }
};

TEST_F(CountdownTimer, StepButtonsAndTheirEnabling) {
    // Buttons are enabled and disabled in the tick, so one is needed before their state is looked
    // at, here and after the clicks below.
    ticks(1);
    EXPECT_FALSE(timer->resetbutton->isenabled());
    EXPECT_FALSE(timer->minusbuttons[tcountdowntimer::stepweek]->isenabled());
    timer->onbutton(timer->plusbuttons[tcountdowntimer::stepday]);
    timer->onbutton(timer->plusbuttons[tcountdowntimer::stepday]);
    timer->onbutton(timer->plusbuttons[tcountdowntimer::stepday]);
    timer->onbutton(timer->plusbuttons[tcountdowntimer::stephour]);
    timer->onbutton(timer->plusbuttons[tcountdowntimer::step15m]);
    timer->onbutton(timer->plusbuttons[tcountdowntimer::step5m]);
    timer->onbutton(timer->minusbuttons[tcountdowntimer::step1m]);
    timer->onbutton(timer->plusbuttons[tcountdowntimer::stepsecond]);
    // Three days, one hour, 15 + 5 - 1 = 19 minutes and one second, 263941 seconds in all.
    EXPECT_EQ(seconds(), 3 * 86400 + 3600 + 19 * 60 + 1);
    ticks(1);
    EXPECT_TRUE(timer->resetbutton->isenabled());
    EXPECT_TRUE(timer->minusbuttons[tcountdowntimer::stepsecond]->isenabled());
    EXPECT_EQ(tcountdowntimer::displaytext(timer->remaining), "3dy 01h 19m 01s");
    // A week away from 3 days leaves 0, and the minus buttons are off again.
    timer->onbutton(timer->minusbuttons[tcountdowntimer::stepweek]);
    EXPECT_EQ(timer->remaining, 0);
    ticks(1);
    for (tvirtuallink* minus : timer->minusbuttons)
        EXPECT_FALSE(minus->isenabled());
    EXPECT_EQ(timer->minusbuttons[tcountdowntimer::stepday]->caption(), "dy");
}

TEST_F(CountdownTimer, ResetAsksFirst) {
    std::vector<std::string> questions;
    bool answer = false;
    // Stands in for the dialog. It reads answer by reference, so changing the variable between the
    // clicks changes the reply: the refusal keeps the hour, the consent clears it.
    timer->askreset = [&](const std::string& q) {
        questions.push_back(q);
        return answer;
    };
    timer->step(tcountdowntimer::stephour, true);
    timer->onbutton(timer->resetbutton);
    EXPECT_EQ(seconds(), 3600);
    answer = true;
    timer->onbutton(timer->resetbutton);
    EXPECT_EQ(timer->remaining, 0);
    EXPECT_EQ(questions, (std::vector<std::string>{"Reset timer?", "Reset timer?"}));
}

TEST_F(CountdownTimer, OneSecondWithoutFlashOrShakeSoundsAndStopsByItself) {
    settings(false, false, true, false);
    timer->step(tcountdowntimer::stepsecond, true);
    timer->onbutton(timer->startstop);
    ASSERT_TRUE(timer->running());
    ticks(1);
    EXPECT_TRUE(timer->startstop->isglyphanimating());
    // Counted from the click on start: 1000 - 250.
    EXPECT_EQ(timer->remaining, 750 * msfixed);
    ticks(2);
    EXPECT_FALSE(restarting());
    // A tick late by 333.5 ms takes whole milliseconds, halves to even.
    now += 333;
    // With 250 ms left a step of 333 ms overshoots by 83, and the time left stops at 0 instead of
    // going negative.
    timer->tick();
    EXPECT_EQ(timer->remaining, 0);
    EXPECT_TRUE(restarting());
    // With neither flash nor shake there is nothing to stop by hand, so the timer ends in the tick
    // that starts the alarm. The button's animation is looked at one tick later.
    EXPECT_FALSE(timer->running());
    ticks(1);
    EXPECT_FALSE(timer->startstop->isglyphanimating());
    EXPECT_EQ(tcountdowntimer::displaytext(timer->remaining), "00s");
}

TEST_F(CountdownTimer, FlashInvertsEveryTickUntilStopped) {
    settings(false, true, false, false);
    timer->step(tcountdowntimer::stepsecond, true);
    // A click on the display starts the timer just as the start button does.
    timer->onbutton(timer->display);
    ticks(4);
    ASSERT_TRUE(timer->ringing());
    std::vector<bool> phases;
    for (int i = 0; i < 4; ++i) {
        ticks(1);
        phases.push_back(timer->inverse);
    }
    EXPECT_EQ(phases, (std::vector<bool>{false, true, false, true}));
    timer->onbutton(timer->startstop);
    // Stopping does not put the display back to normal; it stays in the phase it had, whichever
    // that is.
    const bool kept = timer->inverse;
    ticks(3);
    EXPECT_EQ(timer->inverse, kept);
    EXPECT_FALSE(timer->running());
}

TEST_F(CountdownTimer, StartingAtZeroRingsButRunsNoAction) {
    settings(false, true, true, true, "https://example.org");
    // No tick brings the time from above zero down to zero here, and the sound and the run list
    // depend on that step. Flashing does not, and it keeps the timer running until it is stopped.
    timer->onbutton(timer->startstop);
    ticks(3);
    EXPECT_TRUE(timer->ringing());
    EXPECT_FALSE(restarting());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(timer->running());
}

TEST_F(CountdownTimer, TheDisplayShowsShortUnits) {
    // The text begins with the largest unit that is not zero and goes on through all smaller ones,
    // zeros included, so one hour is "01h 00m 00s". Seconds are shown even at zero, parts of a
    // second are dropped (999 ms is "00s"), and days are not padded to two digits.
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {{0, "00s"},
                 {999, "00s"},
                 {9000, "09s"},
                 {65000, "01m 05s"},
                 {3600000, "01h 00m 00s"},
                 {((86400 + 2 * 3600 + 5 * 60 + 9) * 1000), "1dy 02h 05m 09s"},
                 {int64_t(12) * 86400000, "12dy 00h 00m 00s"}};
    for (const auto& c : cases)
        EXPECT_EQ(tcountdowntimer::displaytext(c.ms * msfixed), c.text) << c.ms;
}

TEST_F(CountdownTimer, RunListLinesAndTheirTargets) {
    std::string target, parameters;
    // The mark [root] is replaced by the second argument, and what follows the program after the
    // space becomes the parameters.
    EXPECT_TRUE(tcountdowntimer::splitrunline("[root]Tools\\app.exe /x", "E:\\", target, parameters));
    EXPECT_EQ(target, "E:\\Tools\\app.exe");
    EXPECT_EQ(parameters, "/x");
    EXPECT_FALSE(tcountdowntimer::splitrunline("   ", "C:\\", target, parameters));
    // Here the space belongs to the path, and the whole line is the target.
    EXPECT_TRUE(tcountdowntimer::splitrunline("C:\\a b\\c.txt", "C:\\", target, parameters));
    EXPECT_EQ(target, "C:\\a b\\c.txt");
    // Quotes may begin inside a word, so d"e f" is the one argument "de f". An empty pair gives an
    // empty argument, while two spaces in a row do not.
    EXPECT_EQ(tcountdowntimer::splitparameters("/a \"b c\"  d\"e f\" \"\""),
              (std::vector<std::string>{"/a", "b c", "de f", ""}));

    // The program has to exist and be executable, and docs has to be a folder: the expected result
    // is that programs go to the starter, while web addresses and folders go to the shell opener.
    root.put("bin/tool", "#!/bin/sh\n");
    std::filesystem::permissions(root.n("bin/tool"), std::filesystem::perms::owner_all);
    std::filesystem::create_directories(root.n("docs"));
    // The program's own path supplies [root]: from C:\bin\tolvex it is the drive, C:\, and not the
    // bin folder.
    exename = "C:\\bin\\tolvex";
    // The first line is blank and is skipped. One line ends in a bare \n and the rest in \r\n;
    // both separate entries.
    settings(false, false, false, true,
             "   \r\n[root]bin\\tool /a \"b c\"\r\nhttps://example.org\r\n[root]docs\\\nC:\\bin\\tool\r\n");
    timer->step(tcountdowntimer::stepsecond, true);
    timer->onbutton(timer->startstop);
    ticks(4);
    EXPECT_EQ(started, (std::vector<std::string>{"C:\\bin\\tool|/a|b c", "C:\\bin\\tool"}));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org|", "C:\\docs\\|"}));
    // The list ran once, in the tick that reached zero.
    ticks(4);
    EXPECT_EQ(started.size(), 2u);
}

// The alarm rings through the page's own music player, on the memory PCM device (the
// render-to-WAV device renders MIDI only): nothing plays before zero, the tone after it.
TEST_F(CountdownTimer, TheAlarmSoundsOnlyOnceZeroIsReached) {
    auto memory = std::make_shared<plat::sound::memorypcm>();
    plat::sound::usepcmdevice(memory);
    // Makes a 3 second tone at half amplitude, 8000 samples a second, 16 bits, one channel. The
    // sox program has to be installed.
    ASSERT_TRUE(root.run("mkdir s && sox -n -r 8000 -b 16 -c 1 s/tone.wav synth 3 sine 440 vol 0.5"));
    ASSERT_NE(timer->alarmplayer, nullptr);
    store->settext(505, "folder: C:\\s\\\r\nmask: *.wav\r\n");
    store->broadcast();
    settings(false, false, true, false);
    // Two seconds, which leaves a long stretch before zero in which the device must stay silent.
    timer->step(tcountdowntimer::stepsecond, true);
    timer->step(tcountdowntimer::stepsecond, true);
    timer->onbutton(timer->startstop);
    // Clock and device move on in turn by 50 ms, so the sound is taken up as time passes and not
    // in one go at the end.
    auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 50) {
            advance(50);
            memory->step();
        }
    };
    // 1900 of the 2000 ms are gone, so 100 are left. The next run goes to 3000 ms, one second past
    // zero.
    run(1900);
    EXPECT_GT(timer->remaining, 0);
    EXPECT_TRUE(memory->played().empty());
    run(1100);
    EXPECT_EQ(timer->remaining, 0);
    EXPECT_FALSE(timer->running());
    const std::string& bytes = memory->played();
    ASSERT_GT(bytes.size(), 1000u);
    plat::sound::wavwriter out;
    const std::string wav = root.n("played.wav");
    ASSERT_TRUE(out.begin(wav, 8000, 1));
    // Two bytes make one 16-bit sample, and the rate and channel given above are those of the
    // tone.
    ASSERT_TRUE(out.write(reinterpret_cast<const int16_t*>(bytes.data()), bytes.size() / 2));
    ASSERT_TRUE(out.finish());
    // Far below the tone's amplitude of 0.5: the check is that something was heard, not how loud
    // it was.
    EXPECT_GE(measure(wav).maximum, 0.02);
    plat::sound::usepcmdevice(nullptr);
}

} // namespace
} // namespace tolvex
