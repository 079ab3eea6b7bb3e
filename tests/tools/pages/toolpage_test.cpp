// The tool page base through a small page of its own on the headless back end: the state text
// and its table of stored texts, a slot below 0, the default caption and icon, the toolbar and
// the viewer's commands, the tick rules; and the pages that stop the program on a bad slot,
// each in a child.
#include "tools/pages/toolpage.h"

#include "core/containers/tdynamictext.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "pageviewer/commands/commandrule.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/win/headless.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/pages/virtualpages.h"
#include "tools/printserver/printserver.h"
#include "tools/servicesmap/localservicesmap.h"
#include "tools/webserver/webserverpage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace tolvex {
namespace {

// Stands for the page's built-in icon; only its text is compared, so it need not be a real
// picture.
const std::string ownicon = "#sample-icon#";

// Smallest page that uses the base class in full. The constructor builds the parts, the overrides
// translate between the state text and the fields, and the remaining overrides record what reached
// the page so that tests can look at it.
class tsamplepage : public ttoolpage {
public:
    // Starts at 0, outside the range 1 to 3 that a read state can give, so a page that never read
    // its state can be recognised.
    int format = 0;
    std::string name, folder;
    bool wrap = false;
    uint8_t rules = tickalways;
    int ticks = 0;
    // Commands are joined with a semicolon after each, which shows both their order and how often
    // the handler ran.
    std::string commands;
    tobjectex* pressed = nullptr;
    tvirtuallink *first = nullptr, *second = nullptr;

    tsamplepage(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot,
                slotcheck check = slotcheck::invalidsysptr)
        : ttoolpage(owner) {
        // The slot is set up first because the later steps build on the page it prepares, and the
        // state is read last, when the controls exist. The overrides below are reached from here
        // because the object already is a tsamplepage; from the base constructor they would not
        // be.
        begintoolpage(slot, check, true);
        addtab(caption, icon, "&sample", "Sample Page", ownicon);
        maketoolbar();
        first = addtoolbutton("first", "", "First button");
        addtoolseparator();
        // The barlet is made as an argument and becomes the button's parent, one level below the
        // toolbar.
        second = addtoolbutton("", "#glyph#", "Second button", addbarlet());
        makeviewer(13, true);
        settimer(500);
        readstate();
    }
    // Gives the value for a name the stored text lacks. The names here must match those used in
    // applystate and storestate, or a value would be saved under one name and looked up under
    // another.
    std::string statedefaults() const override { return "format: 1\r\nname: plain\r\nfolder: \r\nwrap: 0\r\n"; }
    void applystate(tdynamictext& state) override {
        // Keeps the number within 1 to 3 and falls back to 1 when the text is no number.
        format = stateint(state, "format", 1, 3, 1);
        name = state.get("name");
        // Pairs with setstatepath in storestate: one adapts the drive letter when reading, the
        // other prepares it when writing, so a folder must pass through both and not through plain
        // get and set.
        folder = statepath(state, "folder");
        wrap = stateflag(state, "wrap");
    }
    void storestate(tdynamictext& state) override {
        state.setint("format", format);
        state.set("name", name);
        setstatepath(state, "folder", folder);
        state.setbool("wrap", wrap);
    }
    // The base decides from the rules whether this call may work; the counter shows its decision.
    void tick() override {
        if (maytick(rules)) ++ticks;
    }
    void oncommand(const std::string& command) override { commands += command + ";"; }
    void onbutton(tobjectex* sender) override { pressed = sender; }
};

class ToolPage : public testing::pagetest {
protected:
    tvirtualpages* pages = nullptr;
    // Initialised before SetUp replaces the program name, so TearDown can put the real one back
    // for later tests.
    std::string savedexe = exename;

    void SetUp() override {
        pagetest::SetUp();
        // A page looks for the form's page set while it is being built, so the set must be on the
        // form before any page is made.
        pages = dynamic_cast<tvirtualpages*>(form->addcontrol(nullptr, "pages", "", 3));
        // Puts the program on drive C, the starting point for the test that moves it to another
        // drive.
        exename = "C:\\bin\\tolvex";
    }
    void TearDown() override {
        // The form goes first, so its pages are destroyed while the program's values are still
        // those of the test. The base fixture is taken down last.
        form.reset();
        exename = savedexe;
        programstate = 0;
        pagetest::TearDown();
    }
    tsamplepage* make(int slot = 500, const std::string& icon = "", const std::string& caption = "") {
        return tvirtualcontrol::create<tsamplepage>(form.get(), icon, caption, slot);
    }
};

// One page serves all rows, which also shows that nothing carries over: the row that sets wrap to
// 1 is followed by one that expects it off. In these tests settingsnotify(2) makes the page read
// its slot and settingsnotify(1) makes it write.
TEST_F(ToolPage, TheStateTextTakesDefaultsTheLastOfTwiceAndClampsNumbers) {
    const struct {
        const char* stored;
        int format;
        const char* name;
        bool wrap;
    } rows[] = {
        {"", 1, "plain", false},                                  // every name keeps its default
        {"format: 2\r\n", 2, "plain", false},                     // a missing name keeps its default
        {"format: 2\r\nformat: 3\r\n", 3, "plain", false},        // the last of a name given twice
        {"colour: red\r\nname: other\r\n", 1, "other", false},    // an unknown name is ignored
        {"format: 99\r\nwrap: 1\r\n", 3, "plain", true},          // clamped into 1..3
        {"format: -5\r\n", 1, "plain", false},                    // clamped from below
        {"format: two\r\n", 1, "plain", false},                   // no number: the fallback
        {"format:3\r\nname\r\nwrap: yes\r\n", 1, "plain", false}, // lines without ": "; flags are "1"
    };
    tsamplepage* page = make();
    ASSERT_NE(page, nullptr);
    // Building the page has already made its slot a text slot, before anything was stored by the
    // test.
    EXPECT_EQ(store->slottype(500), tvirtualstorage::typetext);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        store->settext(500, r.stored);
        page->settingsnotify(2);
        EXPECT_EQ(page->format, r.format);
        EXPECT_EQ(page->name, r.name);
        EXPECT_EQ(page->wrap, r.wrap);
    }
    page->format = 2;
    page->name = "kept";
    page->wrap = true;
    // Saving writes all four names in the order of the defaults, the empty folder too, and leaves
    // no trace of the unknown names read earlier.
    page->settingsnotify(1);
    EXPECT_EQ(store->gettext(500), "format: 2\r\nname: kept\r\nfolder: \r\nwrap: 1\r\n");
}

TEST_F(ToolPage, AStoredPathFollowsTheProgramToItsNewDrive) {
    tsamplepage* page = make();
    page->folder = "C:\\data\\docs\\";
    page->settingsnotify(1);
    // On disk the path has a lower-case drive letter. Only the drive is changed when it is read
    // back: with the program on E, "c:\data\docs\" becomes "E:\data\docs\".
    EXPECT_NE(store->gettext(500).find("folder: c:\\data\\docs\\\r\n"), std::string::npos) << store->gettext(500);
    exename = "E:\\bin\\tolvex"; // the portable copy now runs from drive E:
    page->settingsnotify(2);
    EXPECT_EQ(page->folder, "E:\\data\\docs\\");
    // A path on another drive keeps its drive.
    store->settext(500, "folder: D:\\other\\\r\n");
    page->settingsnotify(2);
    EXPECT_EQ(page->folder, "D:\\other\\");
}

// The check argument only selects the wording of the message box; the page must behave the same
// afterwards in both cases.
TEST_F(ToolPage, ASlotBelowZeroSaysSoAndNeitherReadsNorWrites) {
    using namespace tolvex::testing;
    for (auto check : {ttoolpage::slotcheck::invalidsysptr, ttoolpage::slotcheck::indexoutofrange}) {
        std::vector<messagerecord> seen;
        // The box appears inside the constructor, so the page has to be created within the call
        // that supplies the answer and records the message.
        tsamplepage* page = answering(
            {acknowledge(seen)}, [&] { return tvirtualcontrol::create<tsamplepage>(form.get(), "", "", -1, check); });
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Error!");
        EXPECT_EQ(seen[0].text, check == ttoolpage::slotcheck::invalidsysptr ? "Invalid sysptr" : "Index Out Of Range");
        // It works with its defaults, and nothing reaches the store.
        EXPECT_EQ(page->format, 0);
        // Taken after construction, so only the two notifications are measured. A write would move
        // a counter, and a read would replace the 3 in format with the default 1.
        const int slots = store->count(), changes = store->changecounter;
        page->format = 3;
        page->settingsnotify(1);
        page->settingsnotify(2);
        EXPECT_EQ(page->format, 3);
        EXPECT_EQ(store->count(), slots);
        EXPECT_EQ(store->changecounter, changes);
        EXPECT_NE(page->viewer, nullptr);
    }
}

TEST_F(ToolPage, WithoutAPageSetItSaysInvalidControlAndGoesOn) {
    using namespace tolvex::testing;
    // Removed after SetUp made it, so the page finds no place for its tab. The slot number is
    // still kept, as the check of 500 below shows.
    form->pageset = nullptr;
    std::vector<messagerecord> seen;
    tsamplepage* page = answering({acknowledge(seen)}, [&] { return make(); });
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Invalid control");
    EXPECT_EQ(page->formpages, nullptr);
    EXPECT_EQ(page->sysptr, 500);
    // Placed nowhere, it is the caller's to free.
    tvirtualcontrol* placed = page;
    tvirtualcontrol::freecontrol(placed);
}

// Two pages on different slots stand side by side, one with empty texts and one with its own. Only
// the default shows the letter after the ampersand raised: "&sample" becomes "&Sample".
TEST_F(ToolPage, AnEmptyCaptionAndIconShowTheDefaultCaptionAndBuiltInIcon) {
    tsamplepage* plain = make(500);
    tsamplepage* given = make(510, "#given#", "Given");
    ASSERT_NE(plain->tabbutton, nullptr);
    ASSERT_NE(given->tabbutton, nullptr);
    EXPECT_EQ(plain->tabbutton->caption(), "&Sample");
    EXPECT_EQ(plain->tabbutton->glyphtext, ownicon);
    EXPECT_EQ(plain->tabbutton->hinttext, "Sample Page");
    EXPECT_EQ(given->tabbutton->caption(), "Given");
    EXPECT_EQ(given->tabbutton->glyphtext, "#given#");
}

TEST_F(ToolPage, TheToolbarAndTheViewersCommandsReachThePage) {
    tsamplepage* page = make();
    ASSERT_NE(page->toolbar, nullptr);
    ASSERT_NE(page->first, nullptr);
    ASSERT_NE(page->second, nullptr);
    EXPECT_EQ(page->toolbar->hinttext, "Toolbar");
    EXPECT_EQ(page->toolbar->border, 0);
    EXPECT_FALSE(page->toolbar->isstandardcolors());
    EXPECT_EQ(page->first->caption(), "First");
    EXPECT_EQ(page->first->hinttext, "First button");
    EXPECT_EQ(page->second->caption(), "");
    EXPECT_EQ(page->second->parent->parent, page->toolbar); // in the barlet
    // Calls the button's handler directly, with the button as sender, so no mouse position or
    // layout is involved.
    page->second->onclick(page->second);
    EXPECT_EQ(page->pressed, page->second);
    ASSERT_NE(page->viewer, nullptr);
    EXPECT_EQ(page->viewer->preset, 13);
    EXPECT_EQ(page->viewer->parent, page);
    std::string out;
    {
        // Marks the command as coming from a click for as long as the scope lives. The block ends
        // it before the checks, so the trigger does not leak into later work.
        triggerscope click(page->viewer->runtrigger, triggerclick);
        page->viewer->runcommand("http://*/uc.cmd?Save=now", out);
    }
    // Only the part after the question mark arrives; the semicolon is added by the sample page.
    EXPECT_EQ(page->commands, "Save=now;");
    EXPECT_EQ(out, "");
}

TEST_F(ToolPage, TheTickWaitsForTheStartAndTheShowingAndStopsAtClosing) {
    tsamplepage* page = make();
    // The page must be laid out and visible first, or the rows that expect it to be showing would
    // fail for the wrong reason.
    showandarrange();
    const struct {
        uint8_t rules;
        bool starting, hidden;
        uint8_t state;
        bool works;
    } rows[] = {
        {ttoolpage::tickalways, false, false, 0, true},      {ttoolpage::tickalways, true, true, 0, true},
        {ttoolpage::tickafterstart, true, false, 0, false},  {ttoolpage::tickafterstart, false, false, 0, true},
        {ttoolpage::tickwhenshowing, false, true, 0, false}, {ttoolpage::tickwhenshowing, true, false, 0, true},
        {ttoolpage::tickalways, false, false, 1, false}, // closing
        {ttoolpage::tickalways, false, false, 3, false}, // shut down
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(int(r.rules)) + (r.starting ? " starting" : "") + (r.hidden ? " hidden" : "") +
                     " state " + std::to_string(r.state));
        page->rules = r.rules;
        getpg()->starting = r.starting ? 1 : 0;
        page->setvisible(!r.hidden);
        programstate = r.state;
        page->ticks = 0;
        // Called directly instead of waiting for the 500 ms timer, so exactly one attempt is made
        // after the counter was cleared.
        page->tick();
        // Reset before the check, so a state of 1 or 3 is never left behind for the next row.
        programstate = 0;
        EXPECT_EQ(page->ticks, r.works ? 1 : 0);
    }
    // The flag is shared by the whole program and would otherwise keep the last row's value.
    getpg()->starting = 0;
}

// The pages that cannot work without their slot show the plain box and stop the program. Each
// runs in a child; pages built later join the table.
class StoppingToolPages : public ToolPage {
protected:
    // The tested page ends the process, so no code after its creation can report the boxes. The
    // exit handler prints them to the error stream instead, the one a death test matches against.
    static void tellboxesonexit() {
        std::atexit([] {
            for (const auto& box : plat::win::headless::messageboxes())
                std::fprintf(stderr, "%s\n", box.text.c_str());
        });
    }
};

TEST_F(StoppingToolPages, ShowThePlainBoxAndStopOnASlotBelowZero) {
    // In this style the child starts the test program anew and runs this test up to the checked
    // statement, so it has its own fixture and does not inherit half the threads of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        std::function<void(tvirtualform*)> make;
    } rows[] = {
        {"local services map", [](tvirtualform* f) { tlocalservicesmap::create(f, -1); }},
        {"print server", [](tvirtualform* f) { tprintserver::create(f, "", "", -1); }},
        {"web server", [](tvirtualform* f) { twebserverpage::create(f, nullptr, "", "", "", -1); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The comma keeps the order: the handler is registered before the page is made, as nothing
        // runs after. The child must leave through exit with code 1; returning normally fails the
        // row.
        EXPECT_EXIT((tellboxesonexit(), r.make(form.get())), ::testing::ExitedWithCode(1), "Invalid sysptr");
    }
}

} // namespace
} // namespace tolvex
