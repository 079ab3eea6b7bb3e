// The switch dispatcher and the start-up sequence, seen from outside: the built program run in
// a folder of its own.
#include "support/programrun.h"

#include "audio/pages/audioedit.h"
#include "pageviewer/browser/pageviewers.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/paths.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualpages.h"

#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/services/runswitch.h"
#include "core/services/shellservices.h"
#include "platform/win/headless.h"
#include "support/processstate.h"

#include <csignal>

namespace {

using namespace tolvex::programrun;

class RunSwitch : public programfixture {
protected:
    fs::path exe;
    void SetUp() override {
        programfixture::SetUp();
        exe = install("prog/tolvex");
    }
    // Whether the process is still there after the given number of 10 ms looks.
    static bool stillrunning(pid_t pid, int looks) {
        for (int i = 0; i < looks; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Waits (bounded) until the file exists.
    static bool appears(const fs::path& file) {
        for (int i = 0; i < 3000 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(file);
    }
    fs::path presence(pid_t pid) const {
        return temp() / "Orvel Vavuzeruvuz" / ("zr-presence.Tolvex." + std::to_string(pid) + ".txt");
    }
};

TEST_F(RunSwitch, PlayOpensSevenPlayersInACentredWindow) {
    ASSERT_EQ(run(exe, {"/play"}), 0);
    auto v = values();
    EXPECT_EQ(v["activeswitch"], "/play");
    EXPECT_EQ(v["dial"], "0");
    EXPECT_EQ(v["tabs"], "Play &1|Play &2|Play &3|Play &4|Play &5|Play &6|Play &7|&Help");
    EXPECT_EQ(v["tabslots"].substr(0, 27), "500|501|502|503|504|505|506");
    const std::string window = v["window"];
    EXPECT_EQ(window, "600x500+340+262"); // centred on the 1280 x 1024 screen
    EXPECT_EQ(v["allfreed"], "1");
}

TEST_F(RunSwitch, AudioEditOpensTheEditorInAWiderWindow) {
    const fs::path sound = root / "tone.wav";
    ASSERT_EQ(std::system(("sox -r 8000 -c 1 -n -r 8000 -b 16 -c 1 " + sound.string() + " synth 0.5 sine 440 2>/dev/null").c_str()),
              0);
    ASSERT_EQ(run(exe, {"/aedit:" + sound.string()}), 0);
    auto v = values();
    EXPECT_EQ(v["activeswitch"], "/aedit");
    EXPECT_EQ(v["tabs"], "Audio Edit|&Help");
    EXPECT_EQ(v["tabslots"].substr(0, 3), "500");
    EXPECT_EQ(v["window"], "820x500+230+262");
    EXPECT_EQ(v["allfreed"], "1");
}

// In this process, to look at the page: the editor holds the file's sound.
TEST_F(RunSwitch, AudioEditTakesTheCommandLineFile) {
    const fs::path sound = root / "tone.wav";
    ASSERT_EQ(std::system(("sox -r 8000 -c 1 -n -r 8000 -b 16 -c 1 " + sound.string() +
                           " synth 0.5 sine 440 2>/dev/null")
                              .c_str()),
              0);
    tolvex::activeswitch = "/aedit";
    tolvex::switchargument = sound.string();
    ASSERT_TRUE(tolvex::runswitch(0));
    auto* pages = dynamic_cast<tolvex::tvirtualpages*>(tolvex::mainpages->pageset);
    ASSERT_NE(pages, nullptr);
    auto* editor = dynamic_cast<tolvex::taudioedit*>(pages->page(0));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->sysptr, 500);
    EXPECT_EQ(editor->format(), "8000 16 1");
    EXPECT_EQ(editor->total, 500);
    EXPECT_EQ(editor->filename, plat::sys::systempath(sound.string()));
    delete tolvex::mainpages;
    tolvex::mainpages = nullptr;
    tolvex::activeswitch.clear();
    tolvex::switchargument.clear();
}

// The log statistics program is a viewer in its log statistics mode on the command-line file.
TEST_F(RunSwitch, LogStatisticsOpensAViewerOnTheLogFile) {
    tolvex::activeswitch = "/lstats";
    tolvex::switchargument = "C:\\logs\\access.log";
    ASSERT_TRUE(tolvex::runswitch(0));
    auto* pages = dynamic_cast<tolvex::tvirtualpages*>(tolvex::mainpages->pageset);
    ASSERT_NE(pages, nullptr);
    auto* viewer = dynamic_cast<tolvex::tpageviewer*>(pages->page(0));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->logstats);
    EXPECT_FALSE(viewer->logview);
    // Requested, or already loading when a tick came first.
    std::string address;
    viewer->address(address);
    EXPECT_NE(address.find("access.log"), std::string::npos) << address;
    delete tolvex::mainpages;
    tolvex::mainpages = nullptr;
    tolvex::activeswitch.clear();
    tolvex::switchargument.clear();
}

// The browser is the program's tab, with a first page selected on the command-line address.
TEST_F(RunSwitch, BrowseOpensTheTabbedBrowserOnTheArgument) {
    tolvex::activeswitch = "/browse";
    tolvex::switchargument = "http://127.0.0.1/start.html";
    const bool maywrite = tolvex::maywrite;
    tolvex::maywrite = true;
    ASSERT_TRUE(tolvex::runswitch(0));
    tolvex::maywrite = maywrite;
    auto* pages = dynamic_cast<tolvex::tvirtualpages*>(tolvex::mainpages->pageset);
    ASSERT_NE(pages, nullptr);
    auto* browser = dynamic_cast<tolvex::tpageviewers*>(pages->page(0));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->canwrite);
    ASSERT_EQ(browser->pagecount(), 1);
    EXPECT_EQ(browser->currentindex(), 0);
    // The start of the load may have taken the request already: the history holds the address.
    EXPECT_EQ(browser->currentviewer()->history, std::vector<std::string>{"http://127.0.0.1/start.html"});
    delete tolvex::mainpages;
    tolvex::mainpages = nullptr;
    tolvex::activeswitch.clear();
    tolvex::switchargument.clear();
}

// "/nomenu" in a fresh home: the marker is written at once and the settings at the end, so the
// next start keeps what this one changed.
TEST_F(RunSwitch, APlainStartWritesTheLauncherMarkerAndItsSettings) {
    const pid_t first = start(exe, {"/nomenu"});
    ASSERT_TRUE(appears(presence(first)));
    // The marker and the presence file are both written at the start, in either order.
    const fs::path marker = settingsfolder() / "tolvex.menu";
    for (int i = 0; i < 3000 && readall(marker) != "3.00.24100"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readall(marker), "3.00.24100");
    ASSERT_EQ(finish(first, true), 0);
    EXPECT_EQ(values()["maywrite"], "1");
    EXPECT_TRUE(fs::exists(settingsfolder() / "tolvex.SCHEME"));
    EXPECT_FALSE(fs::exists(presence(first))); // gone with the instance
}

TEST_F(RunSwitch, ASecondPlainStartEndsWhileTheFirstRunsAndAfterAKillAThirdRuns) {
    currentmarker("tolvex");
    const pid_t first = start(exe, {});
    ASSERT_TRUE(appears(presence(first)));
    // The second ends by itself, at once and without a window, as a failed start.
    const pid_t second = start(exe, {});
    EXPECT_FALSE(stillrunning(second, 3000));
    EXPECT_TRUE(stillrunning(first, 1));
    kill(first, SIGKILL);
    finish(first, false);
    const pid_t third = start(exe, {});
    ASSERT_TRUE(appears(presence(third)));
    EXPECT_TRUE(stillrunning(third, 1));
    EXPECT_EQ(finish(third, true), 0);
}

// Without a display a modal run is cancelled at once: the password prompt of a secured copy
// answers as cancelled, and the program stops.
TEST_F(RunSwitch, ASecuredCopyWithoutADisplayStopsAtItsPasswordPrompt) {
    tolvex::tmisc misc;
    std::string copy, error;
    ASSERT_TRUE(misc.packprogram("/play", "key", "Play", "", "", "", "", "content", false, copy, error, "P")) << error;
    const fs::path packed = install("sec/tolvex", copy.substr(1));
    const fs::path messages = root / "messages.txt";
    EXPECT_EQ(run(packed, {}, false, messages), 1);
    EXPECT_EQ(readall(messages).find("not supported"), std::string::npos) << readall(messages);
    EXPECT_FALSE(fs::exists(state)); // stopped before any window was built
}

class PackedContent : public tolvex::frameworktest {
protected:
    // In a child that is about to stop: the boxes it showed go to its standard error on exit.
    static void tellboxesonexit() {
        std::atexit([] {
            for (const auto& box : plat::win::headless::messageboxes()) std::fprintf(stderr, "%s\n", box.text.c_str());
        });
    }
};

TEST_F(PackedContent, ItsKindIsTakenOffAndAnEmptyContentCountsAsPacked) {
    for (const auto& [content, left] : {std::pair{"raw:", "*"}, {"RAW:abc", "abc"}, {"", ""}}) {
        tolvex::packedpayload = content;
        tolvex::getpg()->openpackedcontent();
        EXPECT_EQ(tolvex::packedpayload, left);
    }
}

TEST_F(PackedContent, AShortContentOrAnUnknownKindStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [content, error] : {std::pair{"ab", "Data corrupt"}, {"zip:data", "Unknown format"}}) {
        SCOPED_TRACE(content);
        tolvex::packedpayload = content;
        EXPECT_EXIT((tellboxesonexit(), tolvex::getpg()->openpackedcontent()), ::testing::ExitedWithCode(1), error);
    }
}

TEST_F(PackedContent, ASwitchWithoutAnEntryIsNotSupported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tolvex::activeswitch = "/bogus";
    EXPECT_EXIT((tellboxesonexit(), tolvex::runswitch(0)), ::testing::ExitedWithCode(1), "Switch not supported");
}

TEST_F(PackedContent, NoSwitchBuildsNothingButTheStartPhaseBegins) {
    tolvex::activeswitch.clear();
    EXPECT_FALSE(tolvex::runswitch(0));
    EXPECT_EQ(tolvex::getpg()->starting, 1);
    EXPECT_EQ(tolvex::mainpages, nullptr);
}

} // namespace
