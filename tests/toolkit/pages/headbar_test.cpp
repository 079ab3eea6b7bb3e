/*
 * Checks the head bar of a window: which of its buttons show for which window flags, and how
 * clicks, keys and the wheel on it move or switch the window. The fixture shows and activates a
 * form on the headless platform, so that injected input passes through the message queue to the
 * head; other tests call the head's methods directly. Changed flags and settings are carried to
 * the controls by refresh or settingsnotify. Several of those settings are globals that a test has
 * to put back itself.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/app/app.h"
#include "platform/sys/paths.h"
#include "platform/win/headless.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/popups/poplist.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;
using headless::mouseaction;
using plat::win::mousebutton;
using plat::win::ssshift;

class HeadBar : public testing::pagetest {
protected:
    tvirtualhead* head = nullptr;
    void SetUp() override {
        pagetest::SetUp();
        form->setbounds({100, 100, 500, 400});
        form->show();
        form->handle()->activate();
        head = form->header->head;
        ASSERT_NE(head, nullptr);
    }
    void TearDown() override {
        // One test points mainpages at the form, so it is cleared before the base class lets the
        // form go.
        mainpages = nullptr;
        pagetest::TearDown();
    }
    // Visibility of hide, floating, full screen, the tool page and the program menu.
    std::string shown() const {
        std::string s;
        for (tvirtualcontrol* c :
             {head->hidebutton, head->floatingbutton, head->fullscreenbutton, head->toolpage, head->menubutton})
            s += c != nullptr && c->visible ? '1' : '0';
        return s;
    }
    // Turns an offset from the left edge of the head into a screen point at half the head's
    // height, as injectmouse gets it.
    plat::point onhead(int x) const {
        const plat::rect b = form->bounds();
        return {b.left + head->visiblerect.left + x, b.top + (head->visiblerect.top + head->visiblerect.bottom) / 2};
    }
};

TEST_F(HeadBar, TheChildrenFlowFromTheRightInTheirOrder) {
    ASSERT_NE(head->closebutton, nullptr);
    EXPECT_GT(head->closebutton->left, head->fullscreenbutton->left);
    EXPECT_GT(head->fullscreenbutton->left, head->floatingbutton->left);
    EXPECT_GT(head->floatingbutton->left, head->hidebutton->left);
    EXPECT_EQ(head->closebutton->hinttext, "Close");
    EXPECT_EQ(head->fullscreenbutton->tooltiptext, "Full Screen");
    // Both glyphs sit on the tool page, so they disappear with it when refresh hides it.
    EXPECT_EQ(head->resizeglyph->parent, head->toolpage);
    EXPECT_EQ(head->categoryglyph->parent, head->toolpage);
}

TEST_F(HeadBar, RefreshFollowsTheWindowAndItsFlags) {
    struct row {
        uint8_t fixed, tabs, plain;
        bool category;
        const char* expected;
    };
    // Digits stand for hide, floating, full screen, tool page and menu in that order: 00011 is a
    // window with only the last two.
    const row table[] = {
        {0, 0, 0, true, "11111"},  // a plain window
        {0, 0, 0, false, "11101"}, // no category setting: no tool page
        {1, 1, 0, true, "00011"},  // the clock's (main) window: fixed frame, show tabs
        {0, 0, 1, true, "10001"},  // a plain viewer
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.expected);
        form->fixedframe = r.fixed;
        form->showtabs = r.tabs;
        form->plainviewer = r.plain;
        categorybutton = r.category;
        head->refresh();
        EXPECT_EQ(shown(), r.expected);
    }
    // Back to the plain window, since the last row left plainviewer set and the checks below need
    // the floating and full screen buttons.
    categorybutton = true;
    form->fixedframe = form->showtabs = form->plainviewer = 0;
    head->refresh();
    // Floating: full screen is offered, floating not; the hint tells how to move the window.
    EXPECT_TRUE(head->fullscreenbutton->enabled);
    EXPECT_FALSE(head->floatingbutton->enabled);
    EXPECT_NE(head->hinttext.find("Hold down left mouse button and drag"), std::string::npos);
    form->setwindowstate(statefull);
    head->refresh();
    EXPECT_FALSE(head->fullscreenbutton->enabled);
    EXPECT_TRUE(head->floatingbutton->enabled);
    EXPECT_FALSE(head->resizeglyph->enabled);
    EXPECT_EQ(head->hinttext.find("Hold down left mouse button and drag"), std::string::npos);
    // A global: at 1 it disables close and hides the menu button, and it is set back to 0 at the
    // end for the tests that follow.
    programstate = 1;
    head->refresh();
    EXPECT_FALSE(head->closebutton->enabled);
    EXPECT_FALSE(head->menubutton->visible);
    programstate = 0;
}

TEST_F(HeadBar, TheClockWindowShowsItsTabBarUnlessCompact) {
    auto* pages = dynamic_cast<tvirtualpages*>(add("pages"));
    ASSERT_NE(pages, nullptr);
    // With the form as mainpages and both flags set it counts as the clock window; settingsnotify
    // has to carry compactlook to the tab bar.
    mainpages = form.get();
    form->fixedframe = form->showtabs = 1;
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        compactlook = compact;
        head->settingsnotify(3);
        EXPECT_EQ(pages->bar->visible != 0, !compact);
        EXPECT_EQ(shown().substr(0, 3), "000");
    }
    compactlook = false;
}

TEST_F(HeadBar, AClickInTheIconAreaOpensTheLauncherAndFartherRightOnlyClicks) {
    // Around the edge of the icon area: 2 pixels past the head's height still opens the launcher,
    // 10 pixels past no longer does.
    for (const auto& [x, opens] : {std::pair{head->clientheight() + 2, true}, std::pair{head->clientheight() + 10, false}}) {
        SCOPED_TRACE(x);
        bool opened = false;
        // The launcher is modal, so the check is posted ahead and closes it from inside; otherwise
        // processmessages would not come back.
        plat::app::post([&] {
            opened = head->launchmenu != nullptr;
            if (opened) head->launchmenu->endmodal(2);
        });
        const plat::point p = onhead(x);
        headless::injectmouse(mouseaction::down, mousebutton::left, p.x, p.y);
        headless::injectmouse(mouseaction::up, mousebutton::left, p.x, p.y);
        plat::app::processmessages();
        EXPECT_EQ(opened, opens);
        EXPECT_EQ(head->launchmenu, nullptr);
    }
}

TEST_F(HeadBar, KeysMoveAFloatingWindowByTheirSteps) {
    struct row {
        unsigned long sym;
        uint8_t shift;
        int dx, dy;
    };
    // Arrows move by 10 and the page keys by 50 pixels; with shift both move by 1.
    const row table[] = {{XK_Right, 0, 10, 0},    {XK_Left, ssshift, -1, 0}, {XK_Down, 0, 0, 10},
                         {XK_Up, ssshift, 0, -1}, {XK_Prior, 0, 0, -50},     {XK_Prior, ssshift, 0, -1},
                         {XK_Next, 0, 0, 50}};
    form->setfocuscontrol(head);
    for (const row& r : table) {
        SCOPED_TRACE(r.sym);
        const plat::rect before = form->bounds();
        headless::injectkeystroke(r.sym, r.shift);
        plat::app::processmessages();
        EXPECT_EQ(form->bounds().left - before.left, r.dx);
        EXPECT_EQ(form->bounds().top - before.top, r.dy);
    }
    // Enter switches to full screen; then the keys do not move it.
    headless::injectkeystroke(XK_Return);
    plat::app::processmessages();
    EXPECT_EQ(form->windowstate(), statefull);
}

TEST_F(HeadBar, TheWheelMovesAFloatingWindowTenPixelsANotch) {
    form->setfocuscontrol(head);
    const plat::rect before = form->bounds();
    // Two whole notches are used, 2 * 10 pixels up, and the half stays for the next call. The -1
    // set later goes 10 back down: -20 + 10 = -10.
    form->wheelaccumulator = 2.5f;
    head->mousewheel();
    EXPECT_EQ(form->bounds().top, before.top - 20);
    EXPECT_FLOAT_EQ(form->wheelaccumulator, 0.5f);
    form->wheelaccumulator = -1.0f;
    head->mousewheel();
    EXPECT_EQ(form->bounds().top, before.top - 10);
}

TEST_F(HeadBar, ADoubleClickTogglesFloatingAndFullScreen) {
    head->toggledisplay();
    EXPECT_EQ(form->windowstate(), statefull);
    head->toggledisplay();
    EXPECT_EQ(form->windowstate(), statenormal);
    form->fixedframe = 1; // the buttons hidden: no toggle
    head->refresh();
    head->toggledisplay();
    EXPECT_EQ(form->windowstate(), statenormal);
}

TEST_F(HeadBar, TheCategoryListShowsTheSortedProgramNames) {
    // A data root of the test's own stands in as the accessories folder.
    const testsupport::scratchfolder folder;
    for (const char* name : {"zeta.exe", "Alpha.EXE", "notes.txt", "mid.exe"})
        folder.put(name, "x");
    // dataroot is global; it is put back before the checks so that no later test lists this
    // folder.
    const std::string saved = dataroot;
    dataroot = plat::sys::systempath(folder.path() + "/");
    std::string lines;
    plat::app::post([&] {
        // Without a list there is nothing to close; lines stays empty and the comparison below
        // fails.
        if (head->categorylist == nullptr) return;
        lines = head->categorylist->linestext;
        head->categorylist->endmodal(2);
    });
    head->showcategorylist();
    dataroot = saved;
    EXPECT_EQ(lines, "Alpha.EXE\r\nmid.exe\r\nzeta.exe\r\n");
    EXPECT_EQ(head->categorylist, nullptr);
}

TEST_F(HeadBar, TheOptionsTagsActOnThePagesAndTheCompactSetting) {
    auto* pages = dynamic_cast<tvirtualpages*>(add("pages"));
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < 3; ++i) pages->addheadedpage("page " + std::to_string(i), "", false, "");
    pages->firstpage();
    head->optionsaction(110);
    // 110 goes on to the next page and 109 back to the one before.
    EXPECT_EQ(pages->current, 1);
    head->optionsaction(109);
    EXPECT_EQ(pages->current, 0);
    const bool compact = store->getbool(114);
    // 101 flips the stored setting, so the second call both checks the other direction and
    // restores it.
    head->optionsaction(101);
    EXPECT_EQ(store->getbool(114), !compact);
    head->optionsaction(101);
    EXPECT_EQ(store->getbool(114), compact);
}

} // namespace
} // namespace tolvex
