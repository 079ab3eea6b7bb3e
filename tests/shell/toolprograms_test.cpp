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
#include "tests/support/commandoutput.h"

#include "platform/win/x11session.h"

namespace {

using namespace tolvex::programrun;

// Two ways of running are mixed here. Some tests set the global switch and argument and call
// runswitch() in this process, then look into the pages it built; others start the installed copy
// as a process of its own and judge it by its reported values, its windows and its exit code.
class ToolPrograms : public programfixture {
protected:
    fs::path exe;
    void SetUp() override {
        programfixture::SetUp();
        exe = install("prog/tolvex");
    }
    void TearDown() override {
        // runswitch() leaves its main form in the global, and this deletes it. For tests that only
        // start other processes the pointer is null and the delete does nothing.
        delete tolvex::mainpages;
        tolvex::mainpages = nullptr;
        // The switch and its argument are globals too and would otherwise reach the next test.
        tolvex::activeswitch.clear();
        tolvex::switchargument.clear();
    }
    // Polls (bounded) until the condition holds.
    static bool waitfor(const std::function<bool()>& condition) {
        // At most 600 waits of 50 ms, about 30 seconds. The condition is called once more after
        // the loop, even when it has just held, so it must give the same answer when asked again.
        for (int i = 0; i < 600 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return condition();
    }
};

TEST_F(ToolPrograms, TheTextViewerShowsTheCommandLineFilesBytes) {
    // Both kinds of line end and two control bytes, so any conversion on loading would change the
    // text.
    const std::string bytes = "line one\r\nline two\n\x01\x02 end";
    writeall(root / "notes.txt", bytes);
    tolvex::activeswitch = "/text";
    tolvex::switchargument = (root / "notes.txt").string(); // as a Linux user types it
    // The switch and argument must be set before this call, which builds mainpages from them.
    ASSERT_TRUE(tolvex::runswitch(0));
    auto* pages = dynamic_cast<tolvex::tvirtualpages*>(tolvex::mainpages->pageset);
    ASSERT_NE(pages, nullptr);
    auto* viewer = dynamic_cast<tolvex::tviewertext*>(pages->page(0));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->documenttext(), bytes);
    // The name typed in native form is kept in the program's own path form.
    EXPECT_EQ(viewer->lastfilename, plat::sys::systempath((root / "notes.txt").string()));
}

TEST_F(ToolPrograms, TheThreeLibrariesShareTheArgumentsHomeFolder) {
    writeall(root / "lib" / "a.txt", "alpha");
    tolvex::activeswitch = "/textref";
    tolvex::switchargument = (root / "lib").string();
    ASSERT_TRUE(tolvex::runswitch(0));
    auto* pages = dynamic_cast<tolvex::tvirtualpages*>(tolvex::mainpages->pageset);
    ASSERT_NE(pages, nullptr);
    // The argument was given without a trailing separator; the home folder has one.
    const std::string home = plat::sys::systempath((root / "lib").string()) + "\\";
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        auto* page = dynamic_cast<tolvex::tviewertextref*>(pages->page(n));
        ASSERT_NE(page, nullptr);
        // The three pages differ in this number, 500, 510 and 520, while they share the folder.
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
    // Set by hand in place of browsing: the folder shown, with its trailing slash, and the
    // document chosen in it.
    page->navigation->currentaddressvalue = "c" + (root / "docs").string() + "/";
    page->document->currentaddressvalue = "c" + (root / "docs" / "a.txt").string();
    // The built program's own bytes become the front part of the written file, so the result can
    // be started below.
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
    // No arguments were passed, so the switch was taken from what the file carries.
    EXPECT_EQ(v["activeswitch"], "/explore");
    EXPECT_EQ(v["window"], "820x500+230+262");
    EXPECT_EQ(v["allfreed"], "1");
}

TEST_F(ToolPrograms, BothStartAndEndOnTermInTheirWindowSizes) {
    writeall(root / "notes.txt", "text");
    writeall(root / "lib" / "a.txt", "alpha");
    // The tabs are the page captions joined with a bar. The window offsets match centring on 1280
    // by 1024: for 820x500, (1280 - 820) / 2 = 230 and (1024 - 500) / 2 = 262.
    const struct {
        std::vector<std::string> args;
        const char *window, *tabs;
    } rows[] = {
        {{"/text:" + (root / "notes.txt").string()}, "820x500+230+262", "Text|&Help"},
        {{"/pguide"}, "600x660+340+182", "Program Guide|&Help"},
        {{"/cgrab"}, "400x400+440+312", "Clipboard Grabber|&Help"},
        {{"/ic"}, "450x440+415+292", "Image Converter|&Help"},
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
    // Without a display for tests there is no server to start against, so the test is skipped and
    // not failed.
    if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
    x11session session;
    std::string why;
    ASSERT_TRUE(session.start(why)) << why;
    // Handed to the started program, which thereby opens its windows on the session's display and
    // not on the headless back end.
    extraenv = {"DISPLAY=" + session.display, "TOLVEX_BACKEND=x11"};
    writeall(root / "notes.txt", "text");
    const struct {
        std::string arg;
        int width, height;
    } rows[] = {{"/text:" + (root / "notes.txt").string(), 820, 500},
                {"/pguide", 600, 660},
                {"/cgrab", 400, 400},
                {"/ic", 450, 440},
                {"/textref:" + root.string(), 820, 600},
                {"/explore", 820, 500},
                {"/pix:C:\\pics\\", 820, 500}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.arg);
        const pid_t pid = start(exe, {r.arg});
        ASSERT_GT(pid, 0);
        // Zeroed, so the comparison below stays false until a window has matched.
        XWindowAttributes a{};
        const bool shown = waitfor([&] {
            // A process may own several windows. Attributes are copied only when width and height
            // both fit, which is why testing the width alone is enough afterwards.
            for (const auto& [w, attributes] : windowsof(session.probe, pid))
                if (attributes.width == r.width && attributes.height == r.height) a = attributes;
            return a.width == r.width;
        });
        // EXPECT lets the row go on to finish(), so a program whose window never came is still
        // ended.
        EXPECT_TRUE(shown) << "no window of " << r.width << " x " << r.height;
        EXPECT_EQ(finish(pid, true), 0);
    }
}

// A picture another program puts on the clipboard, as PNG or as BMP, is saved once with its
// pixels, and the clipboard is emptied, which ends that program.
TEST_F(ToolPrograms, TheClipboardGrabberSavesWhatXclipOffers) {
    if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
    x11session session;
    std::string why;
    ASSERT_TRUE(session.start(why)) << why;
    extraenv = {"DISPLAY=" + session.display, "TOLVEX_BACKEND=x11"};
    const fs::path picture = root / "made.png";
    ASSERT_EQ(std::system(("/usr/bin/convert -size 37x23 gradient:'#ff8000-#0040ff' -depth 8 PNG24:'" +
                           picture.string() + "'")
                              .c_str()),
              0);
    const pid_t pid = start(exe, {"/cgrab"});
    ASSERT_GT(pid, 0);
    // The grabber must be up before a picture is offered, so its first window is waited for.
    ASSERT_TRUE(waitfor([&] { return !windowsof(session.probe, pid).empty(); }));
    const Atom clipboard = XInternAtom(session.probe, "CLIPBOARD", False);
    const auto grabbed = [&] {
        std::vector<fs::path> found;
        // The whole root is searched for the name prefix, so the test does not depend on the
        // folder the grabber saves in.
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().filename().string().rfind("Grabbed__", 0) == 0) found.push_back(e.path());
        return found;
    };
    const struct {
        const char* type;
        std::string file;
    } rows[] = {{"image/png", picture.string()}, {"image/bmp", (root / "made.bmp").string()}};
    // Made from the same picture, so both rows can be compared with the PNG.
    ASSERT_EQ(std::system(("/usr/bin/convert '" + picture.string() + "' BMP3:'" + rows[1].file + "'").c_str()), 0);
    size_t before = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        // With -quiet xclip stays in the foreground, so this child is itself the clipboard's owner
        // and ends when it loses the selection.
        const pid_t xclip = fork();
        if (xclip == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            execl("/usr/bin/xclip", "xclip", "-display", session.display.c_str(), "-selection", "clipboard", "-t",
                  r.type, "-i", "-quiet", r.file.c_str(), nullptr);
            // Reached when xclip cannot be run. _exit leaves the child at once, without running
            // the test program's own exit handlers in it.
            _exit(127);
        }
        ASSERT_GT(xclip, 0);
        int status = 0;
        bool reaped = false;
        // waitfor() asks again after success, and a second waitpid on a reaped child would fail;
        // reaped keeps the first answer.
        const bool ended = waitfor([&] { return reaped = reaped || waitpid(xclip, &status, WNOHANG) == xclip; });
        if (!ended) {
            // A child that still owns the clipboard is killed and reaped, so it does not disturb
            // the next row.
            kill(xclip, SIGKILL);
            waitpid(xclip, &status, 0);
        }
        EXPECT_TRUE(ended) << "xclip still owns the clipboard";
        const auto files = grabbed();
        // One file more than before: a picture saved twice, or not at all, fails here.
        ASSERT_EQ(files.size(), before + 1);
        before = files.size();
        fs::path newest = files[0];
        for (const auto& f : files)
            if (fs::last_write_time(f) > fs::last_write_time(newest)) newest = f;
        EXPECT_EQ(newest.extension(), ".bmp");
        // The saved file is a BMP and the source a PNG, so both are turned into plain 8-bit PPM
        // and compared as pixels.
        const auto pixels = [](const fs::path& f) {
            return commandoutput("/usr/bin/convert '" + f.string() + "' -depth 8 ppm:-");
        };
        EXPECT_EQ(pixels(newest), pixels(picture));
        EXPECT_EQ(XGetSelectionOwner(session.probe, clipboard), static_cast<Window>(None));
    }
    EXPECT_EQ(finish(pid, true), 0);
}

} // namespace
