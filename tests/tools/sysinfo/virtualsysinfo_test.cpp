// The options and information page as "USER MANAGEMENT" makes it on a window with a page set:
// its six tabs and which one is current, the buttons that depend on the program, the network
// status, the window commands, and the report's tick rules on the injected clock.
#include "tools/sysinfo/virtualsysinfo.h"

#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "pageviewer/help/helpviewers.h"
#include "platform/win/headless.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/pages/virtualpages.h"
#include "tools/schemes/virtualschemes.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

// Builds the page through the same command a user gives and then inspects its tabs, buttons and
// report. A test sets the global program values first, because they decide what the page contains
// when it is made, then calls make or showninformation and moves the clock by hand. The snapshot
// hook counts how often the report is read, which is how the tick tests tell a rebuild from an
// idle tick. Since the program values are global, the fixture saves them on construction and
// restores them in TearDown.
class SysInfo : public testing::pagetest {
protected:
    // These initialisers run when the fixture is constructed, before any test body can change the
    // globals.
    std::string savedswitch = activeswitch, savedargument = switchargument;
    bool savedinstalled = isinstalled;
    // Belongs to the form, so a test that replaces the form must fetch it again.
    tvirtualpages* pages = nullptr;
    // Counts snapshots read. Making the page and switching tabs can add to it, so tests set it to
    // zero before they measure.
    int builds = 0;

    void SetUp() override {
        pagetest::SetUp();
        pages = dynamic_cast<tvirtualpages*>(add("pages"));
        // The hook empties the heap figures, so the memory readings of the test process do not
        // reach the report.
        setreportsnapshothook([this](treportsnapshot& s) {
            ++builds;
            s.heap = {};
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it goes first, before anything else is torn down.
        setreportsnapshothook(nullptr);
        tvirtualsysinfo::hassupportfiles = &hasfilepacks;
        // The form goes while the test's program values still hold, so its controls are not
        // destroyed under values other than those they were made with.
        form.reset();
        activeswitch = savedswitch;
        switchargument = savedargument;
        isinstalled = savedinstalled;
        pagetest::TearDown();
    }
    // The page that "USER MANAGEMENT" puts into the new "&Help" tab.
    tvirtualsysinfo* make() {
        // A failed add and a control of another type both end as null, which the callers test for.
        auto* help = dynamic_cast<tvirtualpage*>(add("User Management"));
        if (help == nullptr) return nullptr;
        for (int i = 0; i < help->children->count(); ++i)
            if (auto* page = dynamic_cast<tvirtualsysinfo*>(help->children->item(i))) return page;
        return nullptr;
    }
    // The page in a shown window on its information tab; none without its report viewer.
    tvirtualsysinfo* showninformation() {
        tvirtualsysinfo* info = make();
        if (info == nullptr || info->reportviewer() == nullptr) return nullptr;
        // The page is painted before the tab is chosen, so the switch happens in a window that is
        // already shown.
        paint();
        info->tabset->setpageindex(tvirtualsysinfo::taginformation);
        return info;
    }
    // A tab without a button counts as not shown, so a missing button fails the check and does not
    // crash it.
    static bool shown(tvirtualpage* tab) { return tab->tabbutton != nullptr && tab->tabbutton->visible != 0; }
    // The tab's page is of the type or holds one.
    static bool holds(tvirtualpage* tab, const std::type_info& type) {
        // typeid compares the exact type of the object, so a class derived from the wanted one
        // does not count.
        if (typeid(*tab) == type) return true;
        tvirtualpage* inner = tab->clientpage();
        for (int i = 0; i < inner->children->count(); ++i)
            if (typeid(*inner->children->item(i)) == type) return true;
        return false;
    }
};

TEST_F(SysInfo, UserManagementAddsHelpHoldingTheSixTabsInOrder) {
    activeswitch.clear(); // the clock, which has help
    tvirtualsysinfo* info = make();
    ASSERT_NE(info, nullptr);
    // The command adds one tab to the outer set. The six tabs belong to the inner set of the page
    // itself.
    ASSERT_EQ(pages->count(), 1);
    EXPECT_EQ(pages->pages[0]->tabbutton->caption(), "&Help");
    ASSERT_NE(info->tabset, nullptr);
    ASSERT_EQ(info->tabset->count(), tvirtualsysinfo::tabcount);
    const char* const captions[] = {"Help", "Information", "Options", "User Management", "Schemes", "Translation"};
    for (int i = 0; i < tvirtualsysinfo::tabcount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(info->tabset->pages[size_t(i)], nullptr);
        EXPECT_EQ(info->tabset->pages[size_t(i)]->tabbutton->caption(), captions[i]);
        // The translation tab exists and keeps its place in the order, but its button is hidden.
        EXPECT_EQ(shown(info->tabset->pages[size_t(i)]), i != tvirtualsysinfo::tagtranslation);
    }
    EXPECT_EQ(info->tabindex(), 0);
    EXPECT_TRUE(holds(info->tabset->pages[0], typeid(tpageviewerhelp)));
    EXPECT_TRUE(holds(info->tabset->pages[1], typeid(tpageviewerstatus)));
    EXPECT_TRUE(holds(info->tabset->pages[4], typeid(tvirtualschemes)));
    ASSERT_NE(info->reportviewer(), nullptr);
    // The viewer's tag holds the index of the tab it belongs to.
    EXPECT_EQ(info->reportviewer()->tag, tvirtualsysinfo::taginformation);
    // Built once at creation, on the program page.
    EXPECT_NE(info->reportviewer()->internalmarkup.find("Program Information"), std::string::npos);
}

TEST_F(SysInfo, ProgramsWithoutHelpAndTheHelpProgramOpenOnInformation) {
    // The tab and its viewer go together: without help the tab at index 0 is hidden and holds no
    // help viewer, so the page opens on index 1. The help program gets no help tab even when it is
    // given a topic.
    const struct {
        const char* programswitch;
        const char* argument;
        bool helptab, helpviewer;
        int current;
    } cases[] = {
        {"", "", true, true, 0},
        {"/pix", "", false, false, 1},
        {"/help", "intro", false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programswitch);
        activeswitch = c.programswitch;
        switchargument = c.argument;
        // Every case needs a new form, because the page takes its tabs from the switch at the
        // moment it is made. The old form is destroyed here, so the pages pointer has to be
        // fetched again.
        form = std::make_unique<tvirtualform>();
        pages = dynamic_cast<tvirtualpages*>(add("pages"));
        tvirtualsysinfo* info = make();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(shown(info->tabset->pages[0]), c.helptab);
        EXPECT_EQ(holds(info->tabset->pages[0], typeid(tpageviewerhelp)), c.helpviewer);
        EXPECT_EQ(info->tabindex(), c.current);
    }
}

TEST_F(SysInfo, CopyAndUnpackFollowTheInstallationAndTheSupportFiles) {
    // An installed program offers neither button. Otherwise the copy button is there in both
    // cases, and the unpack button just when support files exist.
    const struct {
        bool installed, support, copy, unpack;
    } cases[] = {
        {true, true, false, false},
        {true, false, false, false},
        {false, true, true, true},
        {false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.installed) + " " + std::to_string(c.support));
        isinstalled = c.installed;
        // The plus turns each lambda into a plain function pointer, which gives both branches one
        // type and lets the result be stored in the static pointer.
        tvirtualsysinfo::hassupportfiles = c.support ? +[] { return true; } : +[] { return false; };
        form = std::make_unique<tvirtualform>();
        pages = dynamic_cast<tvirtualpages*>(add("pages"));
        tvirtualsysinfo* info = make();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->createcopy != nullptr, c.copy);
        EXPECT_EQ(info->unpack != nullptr, c.unpack);
    }
}

TEST_F(SysInfo, VirtualPrintersAreDisabledInThePrintServer) {
    for (const char* programswitch : {"/pserver", "/pix"}) {
        SCOPED_TRACE(programswitch);
        activeswitch = programswitch;
        form = std::make_unique<tvirtualform>();
        pages = dynamic_cast<tvirtualpages*>(add("pages"));
        tvirtualsysinfo* info = make();
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->printerstick, nullptr);
        // The box exists in both programs; it is disabled in "/pserver" and enabled in "/pix".
        EXPECT_EQ(info->printerstick->isenabled(), std::string(programswitch) != "/pserver");
        EXPECT_EQ(info->printerstick->sysptr, 123);
    }
}

TEST_F(SysInfo, WithoutServicesTheNetworkControlsStayDisabled) {
    tvirtualsysinfo* info = make();
    ASSERT_NE(info, nullptr);
    paint();
    info->tabset->setpageindex(tvirtualsysinfo::tagusers);
    // A null argument stands for no services, and the controls are expected to show that state
    // without a crash.
    info->updatenetworkstatus(nullptr);
    ASSERT_NE(info->servicesmaptick, nullptr);
    EXPECT_FALSE(info->servicesmaptick->isenabled());
    EXPECT_EQ(info->servicesmaptick->caption(), "Local Services Map - N/A");
    for (tvirtualbutton* b : {info->webpanel, info->weblink, info->servicesmap, info->serviceslink}) {
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isenabled()) << b->caption();
    }
    // Nothing sets the computer title, so the two boxes that need it stay off.
    EXPECT_FALSE(info->printertick->isenabled());
    EXPECT_FALSE(info->webpaneltick->isenabled());
}

TEST_F(SysInfo, WindowCommandsKeepAWindowThatFillsTheWorkAreaOrHasTheSize) {
    tvirtualsysinfo* info = make();
    ASSERT_NE(info, nullptr);
    form->setbounds({0, 0, 640, 480});
    // The handler is called directly with the button as its argument, so the test needs no mouse
    // position. Enlarging adds 50 to each side: 640 by 480 becomes 690 by 530.
    info->linkclicked(info->enlarge);
    EXPECT_EQ(form->width(), 690);
    EXPECT_EQ(form->height(), 530);
    info->linkclicked(info->shrink);
    EXPECT_EQ(form->width(), 640);
    info->linkclicked(info->sizebuttons[0]);
    EXPECT_EQ(form->width(), 800);
    EXPECT_EQ(form->height(), 600);
    // Kept to compare the position, because a window that already has the wanted size must not
    // move.
    const plat::rect before = form->bounds();
    info->linkclicked(info->sizebuttons[0]); // the same size: not even re-centred
    EXPECT_EQ(form->bounds().left, before.left);
    form->setbounds({0, 0, 1024, 768}); // the whole work area
    // Both commands are tried on the full work area. If just the first were ignored, the second
    // would leave a width of 974.
    info->linkclicked(info->enlarge);
    info->linkclicked(info->shrink);
    EXPECT_EQ(form->width(), 1024);
    EXPECT_EQ(form->height(), 768);
}

TEST_F(SysInfo, TheReportTicksEverySecondOnItsTabAndRebuildsOnlyWhileShown) {
    tvirtualsysinfo* info = showninformation();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->tickinterval(), 1000);
    // The report was already built when the page was made, so the count starts afresh here.
    builds = 0;
    // Thirty steps of 100 ms make 3 seconds, which at one tick a second gives three builds.
    for (int i = 0; i < 30; ++i)
        advance(100);
    EXPECT_EQ(builds, 3);
    info->tabset->setpageindex(tvirtualsysinfo::tagoptions);
    EXPECT_EQ(info->tickinterval(), 5000);
    builds = 0;
    // Ten seconds would cover two ticks of 5,000 ms, so a count of zero shows that the ticks skip
    // the report and not that none came.
    for (int i = 0; i < 100; ++i)
        advance(100);
    EXPECT_EQ(builds, 0); // the report is on a hidden tab
    info->tabset->setpageindex(tvirtualsysinfo::taginformation);
    // The information tab is current again, so the hidden window is the one thing left that can
    // stop the builds.
    form->hide();
    builds = 0;
    for (int i = 0; i < 100; ++i)
        advance(100);
    EXPECT_EQ(builds, 0); // the window is hidden
}

TEST_F(SysInfo, APageLinkShowsItsReportWithinTwoHundredMilliseconds) {
    tvirtualsysinfo* info = showninformation();
    ASSERT_NE(info, nullptr);
    tpageviewerstatus* viewer = info->reportviewer();
    advance(10); // between two ticks of the page
    viewer->follow("http://*/uc.str?3"); // as a click on the link does
    // The two steps add up to 200 ms, far less than the 1,000 ms tick, so the change of page must
    // be noticed without waiting for that tick.
    advance(100);
    advance(100);
    // The text behind the question mark is stored as it stands, and "3" selects the traffic page.
    EXPECT_EQ(info->lastpagetext, "3");
    EXPECT_NE(viewer->internalmarkup.find("Traffic Information"), std::string::npos);
}

TEST_F(SysInfo, AReportNeverReplacesAPageTheUserWentTo) {
    tvirtualsysinfo* info = showninformation();
    ASSERT_NE(info, nullptr);
    tpageviewerstatus* viewer = info->reportviewer();
    // A copy of the markup before the move. The name hides the fixture's own shown function inside
    // this test.
    const std::string shown = viewer->internalmarkup;
    // Unlike follow in the test above, this moves the viewer itself to the address, even though it
    // looks like a page link of the report.
    viewer->navigate("http://*/uc.str?2"); // an address of its own, no longer the report
    builds = 0;
    for (int i = 0; i < 20; ++i)
        advance(100);
    // Without this check the next one could pass because no report was made at all. Reports are
    // still built, but the viewer does not take them.
    EXPECT_GT(builds, 0);
    EXPECT_EQ(viewer->internalmarkup, shown);
}

} // namespace
} // namespace tolvex
