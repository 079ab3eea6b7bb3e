// The built program with its setup, removal and launcher pages: their windows on an X server,
// and an installed copy started as its menu entry says.
#include "support/programrun.h"

#include "shell/wizards/setupdlg.h"
#include "tests/shell/wizards/wizardfixture.h"
#include "tests/support/childprocess.h"
#include "toolkit/controls/virtualbutton.h"

#include <gtest/gtest.h>

#include "platform/win/x11session.h"

namespace {

using namespace tolvex::programrun;

class WizardWindows : public programfixture {
protected:
    fs::path exe;
    void SetUp() override {
        programfixture::SetUp();
        exe = install("prog/tolvex");
    }
    // The size of the first window the program shows, or 0 x 0 when none shows.
    static std::pair<int, int> firstwindow(Display* x, pid_t pid) {
        for (int i = 0; i < 1200; ++i) { // a guard against a hung program, not a timing check
            for (const auto& [w, a] : windowsof(x, pid))
                if (a.width > 200) return {a.width, a.height};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {0, 0};
    }
};

TEST_F(WizardWindows, AFirstPlainStartShowsTheMenuAndTheWizardsTheirOwnSize) {
    if (x11session::testdisplay().empty()) GTEST_SKIP() << "TOLVEX_TEST_DISPLAY is not set";
    x11session session;
    std::string why;
    ASSERT_TRUE(session.start(why)) << why;
    extraenv = {"DISPLAY=" + session.display, "TOLVEX_BACKEND=x11"};
    const struct {
        std::vector<std::string> args;
        std::pair<int, int> size;
        const char* activeswitch;
    } cases[] = {
        {{}, {550, 640}, "/menu"}, // no launcher marker yet
        {{"/setup"}, {600, 480}, "/setup"},
        {{"/remove"}, {600, 480}, "/remove"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.activeswitch);
        const pid_t pid = start(exe, c.args);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(firstwindow(session.probe, pid), c.size);
        EXPECT_EQ(finish(pid, true), 0);
        EXPECT_EQ(values()["activeswitch"], c.activeswitch);
    }
}

class InstalledProgram : public tolvex::testing::wizardtest {};

// Setup in this process with the built program's bytes; the copy then started by the argument
// vector its menu entry holds runs installed.
TEST_F(InstalledProgram, StartedFromItsMenuEntryItRunsInstalled) {
    fs::create_directories(n("home/.local/share/applications"));
    tolvex::tsetupdlg* setup = tolvex::tsetupdlg::create(form.get(), "");
    ASSERT_NE(setup, nullptr);
    record(setup->actions);
    setup->programbytes = readall(std::string(TOLVEX_BUILD_DIR) + "/tolvex");
    setup->freespace = [](const std::string&) { return int64_t(1) << 52; };
    setup->prepare();
    setup->showstep(3);
    setup->buttonclick(setup->nextbutton);
    ASSERT_EQ(setup->step, 4) << setup->lasterror;
    setup->programbytes.clear();
    setup->fileset.clear();

    const std::vector<std::string> exec = execof("home/.local/share/applications/Tolvex - Orvel Vavuzeruvuz.desktop");
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0], n("home/.local/share/Orvel Vavuzeruvuz/Tolvex/Tolvex.exe"));
    testsupport::scopedenv backend("TOLVEX_BACKEND", std::string("headless"));
    childprocess child(exec, n("out.txt"));
    ASSERT_GT(child.pid, 0);
    const fs::path presence =
        n("run/tolvex/Orvel Vavuzeruvuz/zr-presence.Tolvex." + std::to_string(child.pid) + ".txt");
    std::string info;
    for (int i = 0; i < 1200 && info.find("modestate: ") == std::string::npos; ++i) { // a guard, not a timing check
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        info = readall(presence);
    }
    EXPECT_NE(info.find("\r\nmodestate: I\r\n"), std::string::npos) << info;
    kill(child.pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 1200 && !child.exited(status); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace
