// The controller's tray icon on the headless back end: the rules a tray click follows, and the
// task-bar button that goes only while a tray shows the icon.
#include "core/native/msgwindows.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "net/sockets/network.h"
#include "platform/win/tray.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {
namespace {

class TrayIcon : public testing::formtest {
protected:
    void SetUp() override {
        testing::formtest::SetUp();
        form = new tvirtualform;
        form->show();
        pg = getpg();
        pg->starting = 0;
    }
    void TearDown() override {
        pg->settrayicon(0);
        tvirtualform::freeform(form);
        testing::formtest::TearDown();
    }
    plat::win::window& native() { return *form->handle(); }
    tvirtualform* form = nullptr;
    tpg* pg = nullptr;
};

TEST_F(TrayIcon, AClickFollowsTheRulesInOrder) {
    enum class then { unchanged, minimised, restored };
    struct row {
        const char* name;
        uint8_t starting = 0;
        int32_t modal = 0, guard = 0;
        lparam button = wm::lbuttonup;
        bool minimised = false, hidden = false, lastownerisapp = false, active = false;
        then expect;
    };
    const row rows[] = {
        {"while starting", 1, 0, 0, wm::lbuttonup, true, false, false, false, then::unchanged},
        {"inside a modal run", 0, 1, 0, wm::lbuttonup, true, false, false, false, then::unchanged},
        {"during another click", 0, 0, 1, wm::lbuttonup, true, false, false, false, then::unchanged},
        {"a press, not a release", 0, 0, 0, wm::lbuttondown, true, false, false, false, then::unchanged},
        {"a double click", 0, 0, 0, 515, true, false, false, false, then::unchanged},
        {"minimised: restore", 0, 0, 0, wm::lbuttonup, true, false, false, false, then::restored},
        {"right release acts alike", 0, 0, 0, wm::rbuttonup, true, false, false, false, then::restored},
        {"main form kept hidden: minimise", 0, 0, 0, wm::lbuttonup, false, true, false, false, then::minimised},
        {"was in front at the owner check", 0, 0, 0, wm::lbuttonup, false, false, true, false, then::minimised},
        {"active: minimise", 0, 0, 0, wm::lbuttonup, false, false, false, true, then::minimised},
        {"behind another program: to the front", 0, 0, 0, wm::lbuttonup, false, false, false, false, then::restored},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        native().restore();
        plat::win::headless::injectactivate(native(), r.active);
        if (r.minimised) native().minimize();
        pg->starting = r.starting;
        pg->modalnestingcount = r.modal;
        pg->trayguard = r.guard;
        pg->hidemainform = r.hidden ? 1 : 0;
        pg->lastownerwindow = r.lastownerisapp ? &native() : nullptr;

        // Through the message window, as the tray icon sends it.
        EXPECT_EQ(msglistwndproc(pg->messagehandle(), wm::trayicon, 0, r.button), 0);
        const bool minimised = native().minimized();
        switch (r.expect) {
        case then::unchanged:
            EXPECT_EQ(minimised, r.minimised);
            break;
        case then::minimised:
            EXPECT_TRUE(minimised);
            break;
        case then::restored:
            EXPECT_FALSE(minimised);
            break;
        }
        EXPECT_EQ(pg->trayguard, r.guard) << "the guard is back where it was";
    }
    pg->starting = 0;
    pg->modalnestingcount = 0;
    pg->hidemainform = 0;
}

TEST_F(TrayIcon, ClicksMinimiseAndRestoreInTurn) {
    pg->settrayicon(1);
    ASSERT_EQ(plat::win::headless::trayicons().size(), 1u);
    auto* icon = plat::win::headless::trayicons()[0];
    plat::win::headless::injectactivate(native(), false);
    pg->lastownerwindow = nullptr;
    // Behind another program: the first click brings it to the front...
    native().minimize();
    plat::win::headless::injecttrayclick(*icon, plat::win::mousebutton::left);
    EXPECT_FALSE(native().minimized());
    // ...and with the program in front the next one minimises it.
    plat::win::headless::injecttrayclick(*icon, plat::win::mousebutton::left);
    EXPECT_TRUE(native().minimized());
    plat::win::headless::injecttrayclick(*icon, plat::win::mousebutton::right);
    EXPECT_FALSE(native().minimized());
}

TEST_F(TrayIcon, TheTaskBarButtonGoesOnlyWhileDocked) {
    // No tray manager: the icon waits and the button stays.
    pg->settrayicon(1);
    EXPECT_EQ(pg->trayiconmode, 1);
    EXPECT_FALSE(native().skiptaskbar());
    plat::win::headless::settraymanager(true);
    EXPECT_TRUE(native().skiptaskbar());
    // The manager ends: the button comes back, and the mode is kept for the next manager.
    plat::win::headless::settraymanager(false);
    EXPECT_FALSE(native().skiptaskbar());
    EXPECT_EQ(pg->trayiconmode, 1);
    plat::win::headless::settraymanager(true);
    EXPECT_TRUE(native().skiptaskbar());
    // Off: the icon goes and the button is back at once.
    pg->settrayicon(0);
    EXPECT_FALSE(native().skiptaskbar());
    EXPECT_TRUE(plat::win::headless::trayicons().empty());
}

TEST_F(TrayIcon, TheTipIsTheTitleCutToTheTraysLimit) {
    const std::string saved = apptitle;
    apptitle = std::string(200, 'T');
    pg->settrayicon(1);
    ASSERT_EQ(plat::win::headless::trayicons().size(), 1u);
    EXPECT_EQ(plat::win::headless::trayicons()[0]->tip(), std::string(63, 'T'));
    apptitle = "Alarm";
    pg->updatetrayicon();
    EXPECT_EQ(plat::win::headless::trayicons()[0]->tip(), "Alarm");
    apptitle = saved;
}

TEST_F(TrayIcon, NothingWithoutAFrontForm) {
    tvirtualform::freeform(form);
    form = nullptr;
    pg->settrayicon(1);
    EXPECT_EQ(pg->trayiconmode, 0);
    EXPECT_TRUE(plat::win::headless::trayicons().empty());
    form = new tvirtualform;
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

// The main form stays on top as asked, except while another form is shown in front of it.
TEST_F(TrayIcon, StayOnTopGivesWayToAFormInFront) {
    struct row {
        const char* name;
        bool withfront, frontshown, frontontop;
        int request;
        bool mainontop, frontontopafter;
    };
    const row rows[] = {
        {"alone, asked", false, false, false, 1, true, false},
        {"alone, not asked", false, false, false, 0, false, false},
        {"a shown form in front", true, true, false, 1, false, false},
        {"a hidden form in front", true, false, false, 1, true, false},
        {"the form in front loses its own style", true, true, true, 1, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        tvirtualform* front = nullptr;
        if (r.withfront) {
            front = new tvirtualform;
            form->companion = front;
            if (r.frontshown) front->show();
            if (r.frontontop) front->handle()->setstayontop(true);
        }
        pg->setontop(r.request);
        EXPECT_EQ(pg->ontop, r.request);
        EXPECT_EQ(native().stayontop(), r.mainontop);
        if (front != nullptr && front->handle() != nullptr) {
            EXPECT_EQ(front->handle()->stayontop(), r.frontontopafter);
        }
        pg->setontop(0);
        form->companion = nullptr;
        if (front != nullptr) tvirtualform::freeform(front);
    }
}

// The message window is an entry of the message table made with the controller: socket notices
// go there while it lives, and straight to the connection manager once it is gone.
using MessageWindow = testing::formtest;

TEST_F(MessageWindow, TakesSocketNoticesWhileTheControllerLives) {
    tpg* pg = getpg();
    const hwnd window = pg->messagehandle();
    ASSERT_NE(window, 0);
    EXPECT_EQ(socketwindow(), window);
    EXPECT_GE(getmsglist()->indexof(window), 0);
    EXPECT_EQ(msglistwndproc(window, wm::socket, 12345, 0), 0);
    delete pg;
    EXPECT_EQ(socketwindow(), 0);
    EXPECT_LT(getmsglist()->indexof(window), 0);
    EXPECT_EQ(pgslot, nullptr);
}

} // namespace
} // namespace tolvex
