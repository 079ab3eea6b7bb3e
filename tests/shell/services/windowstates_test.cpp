// The controller's window states on the headless back end: full screen and back, starting
// minimised, modal runs that lower stay-on-top windows, the owner watch, and the autostart entry.
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/paths.h"
#include "shell/services/desktopentry.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tolvex {
namespace {

// The fixture shows one form with one headed page and makes it the global main form, which the pg
// calls below act on.
class WindowStates : public testing::pagetest {
protected:
    void SetUp() override {
        pagetest::SetUp();
        pages = static_cast<tvirtualpages*>(add("pages"));
        pages->addheadedpage("&one", "", true, "One");
        // The global only borrows the form, which the fixture holds, so TearDown clears it before
        // the base class tears down.
        mainpages = form.get();
        form->show();
        pg = getpg();
        // While starting is nonzero the tick holds back full screen and a restore is not passed
        // on, so the tests begin with it cleared and set it where they need it.
        pg->starting = 0;
    }
    void TearDown() override {
        mainpages = nullptr;
        pagetest::TearDown();
    }
    tvirtualpages* pages = nullptr;
    tpg* pg = nullptr;
};

TEST_F(WindowStates, FullScreenOnAndOffTakesBackTheWindowMode) {
    // Beginning full as well as normal shows that leaving full screen returns to the state in
    // force before, not simply to statenormal.
    for (uint8_t before : {statenormal, statefull}) {
        // A uint8_t would be printed as a character, hence the cast.
        SCOPED_TRACE(int(before));
        form->setbounds({30, 40, 530, 640});
        form->setwindowstate(before);
        // Taken after the state is set, so in the second pass these are the bounds of the full
        // window and not 30, 40, 530, 640.
        const plat::rect was = form->bounds();

        pg->fullscreenrequest = 1;
        pg->syncfullscreen();
        EXPECT_EQ(form->header->head->visible, 0);
        EXPECT_EQ(form->rootpage->border, 0);
        EXPECT_EQ(form->windowstate(), statefull);
        EXPECT_EQ(form->bounds(), plat::win::workarea());
        EXPECT_FALSE(pages->bar->visible) << "the page tabs go too";

        pg->fullscreenrequest = 0;
        pg->syncfullscreen();
        EXPECT_EQ(form->header->head->visible, 1);
        EXPECT_EQ(form->rootpage->border, 5);
        EXPECT_EQ(form->windowstate(), before);
        EXPECT_EQ(form->bounds(), was);
        form->setwindowstate(statenormal);
    }
}

// Here the timer tick applies the request, not a direct call. A tick during starting passes the
// request over without dropping it, and the first tick after starting is cleared carries it out.
TEST_F(WindowStates, AFullScreenRequestWhileStartingWaitsForTheTickAfterIt) {
    pg->starting = 1;
    pg->fullscreenrequest = 1;
    advance(200);
    EXPECT_EQ(form->header->head->visible, 1);
    pg->starting = 0;
    advance(200);
    EXPECT_EQ(form->header->head->visible, 0);
    pg->fullscreenrequest = 0;
    advance(200);
    EXPECT_EQ(form->header->head->visible, 1);
}

// startminimised() sets hidemainform as well as the minimised state, and setminimised(0) has to
// undo both, or the main form would stay hidden after a restore.
TEST_F(WindowStates, StartingMinimisedKeepsTheMainFormHiddenUntilARestore) {
    pg->startminimised();
    EXPECT_EQ(pg->hidemainform, 1);
    EXPECT_TRUE(pg->isminimised());
    pg->setminimised(0);
    EXPECT_EQ(pg->hidemainform, 0);
    EXPECT_FALSE(pg->isminimised());
}

TEST_F(WindowStates, AWindowTheUserMinimisesTakesTheApplicationAlongAndTheHandlersBefore) {
    int minimizes = 0, restores = 0;
    // The handlers in place when the object is made are the ones it calls on and later puts back,
    // so the counters must be set between the delete and getpg().
    delete pg; // made again over handlers of someone else's
    applicationminimize = testing::counter(minimizes);
    applicationrestore = testing::counter(restores);
    pg = getpg();
    tvirtualform other;
    other.show();
    // Minimising any form of the application is passed on to the main form, and restoring the main
    // form brings the other one back.
    plat::win::headless::injectminimized(*other.handle(), true);
    EXPECT_TRUE(form->handle()->minimized());
    EXPECT_EQ(minimizes, 1);
    plat::win::headless::injectminimized(*form->handle(), false);
    EXPECT_FALSE(other.handle()->minimized());
    EXPECT_EQ(restores, 1);

    // While starting a restore is left alone.
    plat::win::headless::injectminimized(*other.handle(), true);
    pg->starting = 1;
    plat::win::headless::injectminimized(*other.handle(), false);
    EXPECT_TRUE(form->handle()->minimized());
    EXPECT_EQ(restores, 1);
    // The second minimise was injected before starting was set, so it counts, while the restore
    // after it does not.
    EXPECT_EQ(minimizes, 2);
    delete pg;
    EXPECT_EQ(applicationminimize, testing::counter(minimizes)) << "the handlers before come back";
    // The counters refer to locals of this test, so the handlers are emptied before those go out
    // of scope.
    applicationminimize = {};
    applicationrestore = {};
}

// modalnesting(1) enters a run and modalnesting(0) leaves one. The count goes 1, 2, 1, 0; the
// first entry lowers the windows and remembers which were on top, and they are raised again when
// the count is back at 0.
TEST_F(WindowStates, AModalRunLowersStayOnTopWindowsUntilTheLastEnds) {
    tvirtualform other;
    other.show();
    form->handle()->setstayontop(true);
    pg->modalnesting(1);
    EXPECT_FALSE(form->handle()->stayontop());
    pg->modalnesting(1);
    pg->modalnesting(0);
    EXPECT_FALSE(form->handle()->stayontop()) << "the outer run still goes on";
    pg->modalnesting(0);
    EXPECT_TRUE(form->handle()->stayontop());
    EXPECT_FALSE(other.handle()->stayontop()) << "only what was on top goes back on top";
    EXPECT_EQ(pg->modalnestingcount, 0);
    form->handle()->setstayontop(false);
}

// The clock moves in steps of 200 ms: after two steps 400 ms have passed and nothing is recorded,
// and the third, at 600, is the first past 500. The same three steps are needed before the loss of
// activation is seen.
TEST_F(WindowStates, TheOwnerWatchLooksEveryHalfSecond) {
    pg->lastownerwindow = nullptr;
    plat::win::headless::injectactivate(*form->handle(), true);
    advance(200);
    advance(200);
    EXPECT_EQ(pg->lastownerwindow, nullptr) << "not yet 500 ms";
    advance(200);
    EXPECT_EQ(pg->lastownerwindow, form->handle());
    plat::win::headless::injectactivate(*form->handle(), false);
    for (int i = 0; i < 3; ++i) advance(200);
    EXPECT_EQ(pg->lastownerwindow, nullptr) << "another program came in front";
}

// The autostart entry inside a root of the test's own.
class Autostart : public testsupport::temprootbase<testing::pagetest> {
protected:
    void SetUp() override {
        temprootbase::SetUp();
        pg = getpg();
        maywrite = true;
        standardinstance = true;
        // The folder has a space in its name, so the entry's Exec value must be quoted to come
        // back as one argument.
        exename = "C:\\opt\\tolvex dir\\tolvex";
        startupshortcut = startupfolder() + "Tolvex [tolvex].desktop";
    }
    // startupshortcut is a drive-letter path; the shell command and the file reader need the
    // native one.
    std::string entryfile() const { return plat::sys::nativepath(startupshortcut); }
    // The Exec value of the entry, as an argument vector.
    std::vector<std::string> exec() const {
        // temp.get() takes a path relative to the root, so the root and the slash after it are cut
        // off: a root of 6 characters drops 7.
        std::istringstream lines(temp.get(entryfile().substr(root.size() + 1)));
        std::vector<std::string> args;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Exec=", 0) == 0) {
                // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function
                // that returns a value. Without an Exec line the result stays empty.
                EXPECT_TRUE(parseexec(line.substr(5), args)) << line;
            }
        return args;
    }
    tpg* pg = nullptr;
};

TEST_F(Autostart, TheEntryStartsTheProgramWithItsSwitchAndModeZeroRemovesIt) {
    for (const char* sw : {"", "/play"}) {
        SCOPED_TRACE(sw);
        activeswitch = sw;
        ASSERT_TRUE(canautostart());
        pg->setautostart(1);
        EXPECT_EQ(pg->autostart, 1);
        ASSERT_TRUE(plat::sys::fileexists(startupshortcut));
        std::vector<std::string> want{root + "/opt/tolvex dir/tolvex"}; // drive C: is the test root
        if (*sw) want.push_back(sw);
        EXPECT_EQ(exec(), want);
        // The entry's file name holds spaces and brackets, hence the quotes around it for the
        // shell.
        EXPECT_EQ(std::system(("desktop-file-validate '" + entryfile() + "' >/dev/null").c_str()), 0);
        pg->setautostart(0);
        EXPECT_FALSE(plat::sys::fileexists(startupshortcut));
        EXPECT_EQ(pg->autostart, 0);
    }
    activeswitch.clear();
}

// Mode 0 deletes the entry just where canautostart() holds. Here the file stays, yet the autostart
// field still goes to 0, so the field alone does not tell whether an entry exists.
TEST_F(Autostart, AProgramThatMayNotStartWithTheComputerLeavesAnEarlierEntry) {
    pg->setautostart(1);
    ASSERT_TRUE(plat::sys::fileexists(startupshortcut));
    activeswitch = "/setup"; // takes no program options
    ASSERT_FALSE(canautostart());
    pg->setautostart(0);
    EXPECT_TRUE(plat::sys::fileexists(startupshortcut));
    EXPECT_EQ(pg->autostart, 0);
    activeswitch.clear();
}

} // namespace
} // namespace tolvex
