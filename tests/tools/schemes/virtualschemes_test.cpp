// The scheme manager over a scheme folder of the test's own: saving and applying scheme files
// (appearance only or all slots), the menu's enabled entries, the group mask, and bad files.
#include "tools/schemes/virtualschemes.h"

#include "core/services/filedialogs.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "platform/sys/paths.h"
#include "platform/win/win.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/menus/menus.h"
#include "toolkit/nav/virtualnav.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// The control under test lists a folder that belongs to the test, and file dialogs are answered by
// savingas. Files written with put bypass the control, so a test calls nav->refresh before it
// relies on their rows.
class Schemes : public testing::pagetest {
protected:
    const testsupport::temporaryroot temp;
    tvirtualschemes* schemes = nullptr;
    std::string folder; // the schemes folder as the program names it
    // Names the save dialog was opened with, in order. It grows with each save in a test.
    std::vector<std::string> offered;

    void SetUp() override {
        testing::pagetest::SetUp();
        plat::win::clearclipboard();
        folder = makerfolder("Files\\Schemes\\");
        // The folder is kept in the program's form, with backslashes, so direct file system calls
        // have to convert it with nativepath.
        fs::create_directories(plat::sys::nativepath(folder));
        // The tests use slot 500 as a setting outside the appearance and slot 7 as one inside it:
        // applying only the appearance restores 7 and leaves 500 alone.
        store->defineflagged(500, tvirtualstorage::typeint, "0", "", false); // a clock setting
        schemes = dynamic_cast<tvirtualschemes*>(add("schemes"));
        ASSERT_NE(schemes, nullptr);
        ASSERT_NE(schemes->nav, nullptr);
    }
    void TearDown() override {
        // The installed answer captures this fixture, so it has to go before the fixture does.
        setfiledialoganswer(nullptr);
        testing::pagetest::TearDown();
    }
    // The save dialog accepts the name given (in the schemes folder), noting the one offered.
    void savingas(const std::string& name) {
        // A name without a backslash goes into the schemes folder, so "mine.scheme" becomes folder
        // + "mine.scheme"; "C:\elsewhere\x.scheme" is used as it stands. Questions that are not
        // for saving are declined.
        setfiledialoganswer([this, name](bool save, const std::string&, std::string& path) {
            if (!save) return false;
            // On entry path holds the program's suggestion, so it has to be noted before the next
            // line overwrites it.
            offered.push_back(plat::sys::lastelement(path));
            path = name.find('\\') == std::string::npos ? folder + name : name;
            return true;
        });
    }
    void put(const std::string& name, const std::string& content) {
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk when put returns.
        std::ofstream(plat::sys::nativepath(folder + name), std::ios::binary) << content;
    }
    // Gives the first row with this caption, or -1 when the list has none.
    int rowof(const std::string& caption) {
        for (int r = 0; r < schemes->nav->rowcount; ++r)
            if (schemes->nav->itemcaption(r) == caption) return r;
        return -1;
    }
    std::vector<std::string> files() {
        std::vector<std::string> out;
        // Rows before firstfile, such as the home row, are not files and are left out.
        for (int r = schemes->nav->firstfile; r < schemes->nav->rowcount; ++r)
            out.push_back(schemes->nav->itemcaption(r));
        return out;
    }
    // Whether the page's menu entry with the tag is enabled.
    bool enabled(int32_t tag) {
        std::string menu = "MENU";
        schemes->buildmenu(menu);
        tmenus* menus = getmenus();
        // A tag the menu lacks counts as disabled. The entry belongs to the menu, so its state is
        // copied into on before the menu is freed.
        const tmenuentry* e = menus->entry(menus->finditem(menu, tag));
        const bool on = e != nullptr && e->enabled;
        menus->freemenu(menu);
        return on;
    }
};

TEST_F(Schemes, SaveAsWritesAFileThatLoadsBackWithEqualSlots) {
    store->setint(7, 0);
    store->setint(500, 5);
    savingas("mine.scheme");
    schemes->command(tvirtualschemes::tagsaveas);
    ASSERT_EQ(offered, std::vector<std::string>{"Tolvex.scheme"});
    EXPECT_EQ(files(), std::vector<std::string>{"mine.scheme"}); // saved into the listed folder
    // The snapshot is taken while the slots still hold the saved values 0 and 5. They are then
    // changed to 1 and 9, so equality at the end can only come from loading the file.
    const std::string before = store->storageblock(true);
    store->setint(7, 1);
    store->setint(500, 9);
    std::string error;
    ASSERT_TRUE(store->loadfile(folder + "mine.scheme", error, false, true)) << error;
    EXPECT_EQ(store->storageblock(true), before);
}

TEST_F(Schemes, ApplyingAppearanceLeavesTheOtherSettings) {
    store->setint(7, 0);
    store->setint(500, 5);
    savingas("look.scheme");
    // The file is saved with all slots, 500 included. What the appearance command leaves out is
    // therefore decided when applying, not by what the file lacks.
    schemes->command(tvirtualschemes::tagsaveas);
    store->setint(7, 1);
    store->setint(500, 9);
    schemes->nav->setitemindex(rowof("look.scheme"));
    schemes->command(tvirtualschemes::tagapplyappearance);
    EXPECT_EQ(store->getint(7), 0);
    // Still 9 after applying the appearance, although the file holds 5; the full apply below
    // brings the 5 back.
    EXPECT_EQ(store->getint(500), 9);
    schemes->command(tvirtualschemes::tagapply);
    EXPECT_EQ(store->getint(500), 5);
}

TEST_F(Schemes, ApplyNeedsAFileAndPasteNeedsClipboardText) {
    // The content is no valid scheme. The apply entries depend on a file row being selected, not
    // on what the file holds.
    put("a.scheme", "x");
    schemes->nav->refresh();
    schemes->nav->setitemindex(0); // the home row
    EXPECT_FALSE(enabled(tvirtualschemes::tagapply));
    EXPECT_FALSE(enabled(tvirtualschemes::tagapplyappearance));
    schemes->nav->setitemindex(rowof("a.scheme"));
    EXPECT_TRUE(enabled(tvirtualschemes::tagapply));
    EXPECT_TRUE(enabled(tvirtualschemes::tagapplyappearance));
    // Disabled because SetUp emptied the clipboard; putting text there is enough to enable it.
    EXPECT_FALSE(enabled(tvirtualschemes::tagpaste));
    plat::win::setclipboardtext("text");
    EXPECT_TRUE(enabled(tvirtualschemes::tagpaste));
    EXPECT_TRUE(enabled(tvirtualschemes::tagsaveas));
}

TEST_F(Schemes, TheGroupFlagListsOnlyTheProgramsSchemesAndOffersItsPrefix) {
    put("Tolvex__blue.scheme", "x");
    put("Other.scheme", "x");
    schemes->nav->refresh();
    EXPECT_EQ(files().size(), 2u);
    schemes->command(tvirtualschemes::taggroup);
    // The mask keeps Tolvex__blue.scheme and drops Other.scheme, which lacks the prefix.
    EXPECT_EQ(schemes->nav->includemasks, "Tolvex__*.scheme");
    EXPECT_EQ(files(), std::vector<std::string>{"Tolvex__blue.scheme"});
    savingas("Tolvex__red.scheme");
    schemes->command(tvirtualschemes::tagsaveappearance);
    // With the flag on, the dialog starts from the bare prefix, so a name completed from it still
    // matches the mask and shows up in the list.
    ASSERT_EQ(offered, std::vector<std::string>{"Tolvex__"});
    EXPECT_EQ(files(), (std::vector<std::string>{"Tolvex__blue.scheme", "Tolvex__red.scheme"}));
    schemes->command(tvirtualschemes::taggroup);
    // The same command switches the flag off again, and the list holds blue, red and Other.
    EXPECT_EQ(files().size(), 3u);
}

TEST_F(Schemes, SavingIntoAnotherFolderLeavesTheList) {
    fs::create_directories(plat::sys::nativepath("C:\\elsewhere\\"));
    int rebuilds = 0;
    // The counter is attached just before the save, so any rebuild it counts comes from the save
    // itself. A save into the listed folder, by contrast, appears in the list at once.
    schemes->nav->onrebuilt = testing::counter(rebuilds);
    savingas("C:\\elsewhere\\x.scheme");
    schemes->command(tvirtualschemes::tagsaveas);
    EXPECT_TRUE(fs::exists(plat::sys::nativepath("C:\\elsewhere\\x.scheme")));
    EXPECT_EQ(rebuilds, 0);
}

TEST_F(Schemes, ABadOrVanishedFileShowsItsError) {
    put("bad.scheme", "no storage pack");
    put("gone.scheme", "x");
    schemes->nav->refresh();
    const struct {
        const char* name;
        const char* error;
    } cases[] = {{"bad.scheme", "Unknown format"}, {"gone.scheme", "Task failed"}};
    // The file is removed after the refresh, so its row is still there to select while loading it
    // fails.
    fs::remove(plat::sys::nativepath(folder + "gone.scheme"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        schemes->nav->setitemindex(rowof(c.name));
        std::vector<testing::messagerecord> shown;
        testing::answering({testing::acknowledge(shown)}, [&] {
            schemes->command(tvirtualschemes::tagapply);
            return 0;
        });
        // Each failed apply shows exactly one message, and the count is asserted before the first
        // one is read.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.error);
    }
}

} // namespace
} // namespace tolvex
