// The text viewer, the program guide and the image viewer as the dispatcher builds them: in this process, and as
// the built program started by a user, headless and on the test script's X server.
#include "support/programrun.h"

#include "core/services/runswitch.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/paths.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualpages.h"
#include "tools/explorer/documentpayload.h"
#include "tools/explorer/see.h"
#include "tools/textref/viewertextref.h"
#include "tools/textviewer/viewertext.h"

#include "platform/win/x11session.h"

namespace {

using namespace tolvex::programrun;

class ToolPrograms : public programfixture {
protected:
    fs::path exe;
    void SetUp() override {
        programfixture::SetUp();
        exe = install("prog/tolvex");
    }
    void TearDown() override {
        delete tolvex::mainpages;
        tolvex::mainpages = nullptr;
        tolvex::activeswitch.clear();
        tolvex::switchargument.clear();
    }
    // Polls (bounded) until the condition holds.
    static bool waitfor(const std::function<bool()>& condition) {
        for (int i = 0; i < 600 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return condition();
    }
};

TEST_F(ToolPrograms, TheTextViewerShowsTheCommandLineFilesBytes) {
    const std::string bytes = "line one\r\nline two\n\x01\x02 end";
    writeall(root / "notes.txt", bytes);
    tolvex::activeswitch = "/text";
    tolvex::switchargument = (root / "notes.txt").string(); // as a Linux user types it
    ASSERT_TRUE(tolvex::runswitch(0));
    auto* pages = dynamic_cast<tolvex::tvirtualpages*>(tolvex::mainpages->pageset);
    ASSERT_NE(pages, nullptr);
    auto* viewer = dynamic_cast<tolvex::tviewertext*>(pages->page(0));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->documenttext(), bytes);
    EXPECT_EQ(viewer->lastfilename, plat::sys::systempath((root / "notes.txt").string()));
}

TEST_F(ToolPrograms, TheThreeLibrariesShareTheArgumentsHomeFolder) {
    writeall(root / "lib" / "a.txt", "alpha");
    tolvex::activeswitch = "/textref";
    tolvex::switchargument = (root / "lib").string();
    ASSERT_TRUE(tolvex::runswitch(0));
    auto* pages = dynamic_cast<tolvex::tvirtualpages*>(tolvex::mainpages->pageset);
    ASSERT_NE(pages, nullptr);
    const std::string home = plat::sys::systempath((root / "lib").string()) + "\\";
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        auto* page = dynamic_cast<tolvex::tviewertextref*>(pages->page(n));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->sysptr, 500 + 10 * n);
        EXPECT_EQ(page->homefolder, home);
        EXPECT_NE(page->homepage().find("show=a.txt"), std::string::npos);
    }
}

// A standalone document program as the explorer writes it: started, it runs the explorer and
// ends on SIGTERM.
TEST_F(ToolPrograms, AWrittenStandaloneProgramRunsTheExplorer) {
    writeall(root / "docs" / "a.txt", "alpha");
    tolvex::activeswitch = "/explore";
    ASSERT_TRUE(tolvex::runswitch(0));
    auto* pages = dynamic_cast<tolvex::tvirtualpages*>(tolvex::mainpages->pageset);
    ASSERT_NE(pages, nullptr);
    auto* page = dynamic_cast<tolvex::tsee*>(pages->page(0));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->saveoffered);
    EXPECT_FALSE(page->documentmode);
    const std::string docs = plat::sys::systempath((root / "docs").string());
    page->navigation->currentaddressvalue = "c" + (root / "docs").string() + "/";
    page->document->currentaddressvalue = "c" + (root / "docs" / "a.txt").string();
    page->programbytes = readall(exe);
    std::string error;
    const std::string written = plat::sys::systempath((root / "docs.exe").string());
    ASSERT_TRUE(page->writestandalone(written, tolvex::tsee::tagdocumentonly, error)) << error;
    const std::string data = readall(root / "docs.exe");
    const std::string marker = tolvex::buildpayloadmarker();
    ASSERT_NE(data.find(marker), std::string::npos);
    // Once, behind the program part and its pack.
    EXPECT_EQ(data.find(marker, data.find(marker) + 1), std::string::npos);
    EXPECT_GT(data.find(marker), data.find(tolvex::packmarker()));
    EXPECT_EQ(run(root / "docs.exe", {}), 0);
    auto v = values();
    EXPECT_EQ(v["activeswitch"], "/explore");
    EXPECT_EQ(v["window"], "820x500+230+262");
    EXPECT_EQ(v["allfreed"], "1");
}

TEST_F(ToolPrograms, BothStartAndEndOnTermInTheirWindowSizes) {
    writeall(root / "notes.txt", "text");
    writeall(root / "lib" / "a.txt", "alpha");
    const struct {
        std::vector<std::string> args;
        const char *window, *tabs;
    } rows[] = {
        {{"/text:" + (root / "notes.txt").string()}, "820x500+230+262", "Text|&Help"},
        {{"/pguide"}, "600x660+340+182", "Program Guide|&Help"},
        {{"/textref:" + (root / "lib").string()}, "820x600+230+212", "Text Reference|Text Reference 2|Text Reference 3|&Help"},
        {{"/explore"}, "820x500+230+262", "Explore|&Help"},
        {{"/pix:C:\\pics\\"}, "820x500+230+262", "&View|&Help"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.args[0]);
        EXPECT_EQ(run(exe, r.args), 0);
        auto v = values();
        EXPECT_EQ(v["window"], r.window);
        EXPECT_EQ(v["tabs"], r.tabs);
        EXPECT_EQ(v["allfreed"], "1");
    }
}

TEST_F(ToolPrograms, TheirWindowsHaveTheirSizesOnTheXServer) {
    if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
    x11session session;
    std::string why;
    ASSERT_TRUE(session.start(why)) << why;
    extraenv = {"DISPLAY=" + session.display, "TOLVEX_BACKEND=x11"};
    writeall(root / "notes.txt", "text");
    const struct {
        std::string arg;
        int width, height;
    } rows[] = {{"/text:" + (root / "notes.txt").string(), 820, 500},
                {"/pguide", 600, 660},
                {"/textref:" + root.string(), 820, 600},
                {"/explore", 820, 500},
                {"/pix:C:\\pics\\", 820, 500}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.arg);
        const pid_t pid = start(exe, {r.arg});
        ASSERT_GT(pid, 0);
        XWindowAttributes a{};
        const bool shown = waitfor([&] {
            for (const auto& [w, attributes] : windowsof(session.probe, pid))
                if (attributes.width == r.width && attributes.height == r.height) a = attributes;
            return a.width == r.width;
        });
        EXPECT_TRUE(shown) << "no window of " << r.width << " x " << r.height;
        EXPECT_EQ(finish(pid, true), 0);
    }
}

} // namespace
