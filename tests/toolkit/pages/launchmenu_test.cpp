/*
 * Checks the launcher menu in the form's header: which entries it lists for a fixed catalogue, and
 * which command each pick starts. SetUp fills the catalogue and puts in a starter that only writes
 * its arguments to started. Each test then goes through pick, which opens the menu, reads its
 * entries while it is up, and clicks a row or presses Esc. The catalogue, the starter, the host
 * receiver, activeswitch and standardinstance live outside the fixture, so TearDown has to reset
 * them for the next test.
 */
#include "core/services/catalogue.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "tests/toolkit/popups/popupfixture.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {
namespace {

constexpr const char* icon = "T2A00E00)3000fOrPl()~000GL5GgQ1fgPagMLggQfggbggMggQfggbggMggQKLL0000#";

class LaunchMenu : public testing::popuptest {
protected:
    std::vector<std::string> started;
    bool savedstandard = true;
    void SetUp() override {
        popuptest::SetUp();
        savedstandard = standardinstance;
        standardinstance = true;
        // The running program has to be one with a help field in the catalogue, here "c64:help",
        // or the Help entry would be disabled. The same value is what "new instance" starts and
        // what follows "/help:~" in the expected commands.
        activeswitch = "/ctimer";
        // Positions: 0 /pguide, 1 /pix, 2 /hidden (never listed), 3 /ctimer, 4 /help, 5 /setup.
        settestcatalogue({
            {"/pguide", "Program Guide", "", "", "", "", "", "", "", "", 1 + 8},
            {"/pix", "Pictures", icon, "", "", "", "Views <pictures>", "", "", "", 1 + 2 + 4},
            {"/hidden", "Hidden", "", "", "", "", "", "", "", "", 0},
            {"/ctimer", "Countdown Timer", "", "", "", "", "", "", "c64:help", "", 1 + 2 + 128},
            {"/help", "Help", "", "", "", "", "", "", "", "", 1},
            {"/setup", "Setup", "", "", "", "", "", "", "", "", 1 + 8},
        });
        // Arguments are appended one by one to a flat list, so a start with two arguments would
        // show up as two elements.
        getmisc()->setstarter([this](const std::vector<std::string>& args) {
            for (const std::string& a : args)
                started.push_back(a);
            return true;
        });
    }
    void TearDown() override {
        // The starter captures this, so it must be gone before the fixture is destroyed.
        getmisc()->setstarter(nullptr);
        getpg()->sethostreceiver(nullptr);
        settestcatalogue({});
        activeswitch.clear();
        standardinstance = savedstandard;
        popuptest::TearDown();
    }
    tvirtualhead* head() const { return owner->header->head; }
    // The open launcher menu as kind, caption, tag and enabled flag per entry.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (int i : tmenus::menuindexes(head()->launchmenu->menu())) {
            const tmenuentry* e = menus().entry(i);
            out.push_back(e->kind + " " + e->caption + " " + std::to_string(e->tag) + (e->enabled ? "" : " off") +
                          (e->icon.empty() ? "" : " icon"));
        }
        return out;
    }
    // Opens the launcher menu and clicks the row with the tag (none: Esc).
    std::vector<std::string> pick(int32_t tag) {
        std::vector<std::string> seen;
        // The first callback runs while the menu opened by the second is still up. The entries
        // have to be read there, because launchmenu is null again once the menu has closed.
        testing::popuptest::during({[&] {
                                       seen = entries();
                                       tpopmenu* popup = head()->launchmenu;
                                       // A row's tag holds the index of its menu entry, not the
                                       // entry's own tag, so the tag asked for is turned into an
                                       // index first. Index 0 matches no row.
                                       const int index = menus().finditem(popup->menu(), tag);
                                       tvirtualpage* page = popup->rowspage();
                                       for (int i = 0; i < page->children->count(); ++i)
                                           if (index != 0 && page->children->item(i)->tag == index) {
                                               clickat(centre(page->children->item(i)));
                                               // Leaving here skips the Esc below, which is meant
                                               // for the case where no row was clicked.
                                               return;
                                           }
                                       key(XK_Escape);
                                   }},
                                   [&] {
                                       head()->showlaunchmenu();
                                       return 0;
                                   });
        return seen;
    }
};

TEST_F(LaunchMenu, ListsSectionsAndProgramsInOrder) {
    // Taken before the menu opens, so the later check compares with the entries that were alive
    // already and not with zero.
    const int32_t live = objectkindvalue(okmenuitems);
    // A program's tag is 500 plus its catalogue position: Countdown Timer at position 3 gets 503.
    // The unlisted position 2 leaves a gap and does not move the later numbers.
    EXPECT_EQ(pick(0), (std::vector<std::string>{
                           "titlesmall support 0",
                           "menuitem new instance 100",
                           "menuitem Program Guide 500",
                           "titlesmall built-in programs 0",
                           "menuitem Pictures 501 icon",
                           "menuitem Countdown Timer 503",
                           "menuitem Help 504",
                           "titlesmall setup 0",
                           "menuitem Setup 505",
                       }));
    EXPECT_EQ(head()->launchmenu, nullptr);
    EXPECT_EQ(objectkindvalue(okmenuitems), live); // the entries left with the menu
    EXPECT_TRUE(started.empty());

    // Outside the standard mode only entries with flag 8, and no new instance.
    standardinstance = false;
    EXPECT_EQ(pick(0), (std::vector<std::string>{"titlesmall support 0", "menuitem Program Guide 500",
                                                 "titlesmall setup 0", "menuitem Setup 505"}));

    // Help is enabled only while the running program has help text.
    standardinstance = true;
    // Pictures has an empty help field, so Help stays in the list under tag 504 but is marked off.
    activeswitch = "/pix";
    const std::vector<std::string> seen = pick(0);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "menuitem Help 504 off"), seen.end());
}

TEST_F(LaunchMenu, PicksStartTheirPrograms) {
    // Tag 501 appears twice because a host receiver changes the command: without one it is plain
    // "/pix", with one it also carries a host name built from apphandle. Tag 0 closes the menu and
    // must start nothing.
    struct {
        int32_t tag;
        bool receiver;
        std::vector<std::string> expected;
    } cases[] = {
        {100, false, {"/ctimer"}},        {500, false, {"/pguide"}},
        {501, false, {"/pix"}},           {501, true, {"/pix:host:host." + std::to_string(apphandle) + ".tmp"}},
        {504, false, {"/help:~/ctimer"}}, {0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        started.clear();
        // Set for each case, also to null, so that the receiver of one case does not reach the
        // next.
        getpg()->sethostreceiver(c.receiver ? tpg::hostreceiver([](tobjectex*, const std::string&) {}) : nullptr);
        pick(c.tag);
        EXPECT_EQ(started, c.expected);
    }
}

} // namespace
} // namespace tolvex
