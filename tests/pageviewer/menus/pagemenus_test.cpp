// The viewer's menus: the entries of each preset and situation (caption, tag, enabled, shortcut,
// hint, tick), the marker menu in place of the page menu, the pop-up slots, and some actions.
#include "tests/pageviewer/viewerfixture.h"
#include "tests/support/temproot.h"

#include "imaging/formats/bitmapenhanced.h"
#include "pageviewer/commands/commandrule.h"
#include "platform/win/win.h"
#include "toolkit/look/appearance.h"

#include <gtest/gtest.h>

namespace tolvex::testing {
namespace {

// Adds a text form of the page menu and a ready-made busy page to the viewer fixture. A test picks
// a preset, changes the viewer's fields and compares the text again.
class PageMenus : public viewertest {
protected:
    // Builds the entries afresh on each call, so the text shows the viewer's state at that moment.
    // A separator is a line with a hyphen, and an entry that can be ticked ends in its box.
    std::string menu() {
        std::vector<tpageviewer::tmenuentry> entries;
        viewer->pagemenuentries(entries);
        return tpageviewer::dumpmenu(entries);
    }
    // A page with a link, a decoded image under the pointer and a selected word.
    void busypage() {
        // The parse comes first, because it replaces the items; the image item is added after it.
        // Item 0 is then the word "link", which is the one selected below.
        parse("<html><body><a href=\"http://host/x.html\">link</a> word");
        viewer->hoverlink = "http://host/x.html";
        const int i = viewer->additem(itemimagekind);
        viewer->items.itemsrc.set(size_t(i), "http://host/a.gif");
        auto picture = std::make_unique<tbitmapenhanced>(2, 2);
        picture->info.frames = 2;
        // Ownership of the picture passes to the viewer, and the local pointer is empty
        // afterwards. The item, the resource and hoverimage must carry the same address, since
        // that is what ties them together.
        viewer->setresourceimage(viewer->addresource("http://host/a.gif", false), std::move(picture));
        viewer->hoverimage = "http://host/a.gif";
        viewer->items.itemselected[0] = 1;
        viewer->source = "page";
        viewer->currentaddressvalue = "host/page.html";
        viewer->history = {"http://host/page.html"};
    }
};

// The menu of a viewer with no page loaded. Some entries that cannot be used stay listed as "off",
// such as Copy Page Url, while others, such as Copy Url and Copy Selection, are absent until they
// apply. Hints may contain " | ", so a line cannot simply be split at the bars.
const char preset1[] = "Reload|1002|on||Reload\n"
                       "Open In New Window|860|off||Open link in a new window\n"
                       "New Window|861|on||Open new window\n"
                       "New Address...|801|on||Type address to view\n"
                       "Bookmarks...|822|on||Show Bookmarks\n"
                       "Print Content...|560|on|CTRL+X|Print\n"
                       "-\n"
                       "Home|901|on|CTRL+H|Home\n"
                       "-\n"
                       "Find...|1001|on|CTRL+F|Find text\n"
                       "Copy Page Url|506|off||Copy page url to clipboard\n"
                       "Copy All|503|on||Copy all text to clipboard\n"
                       "Select All|601|on||Select entire page\n"
                       "Unselect All|602|off||Unselect entire page\n"
                       "Print &Markers|13|on||Tick: Show print related guides and information|[ ]\n"
                       "Editing Markers|14|on||Tick: Show editing markers | To modify markings select required "
                       "text and right click for markings menu|[ ]\n"
                       "Proxy...|880|on|CTRL+P|Proxy settings\n"
                       "-\n"
                       "Properties...|701|on|CTRL+I|Show object properties\n";

// The steps build on each other: the hovered link and the loading flag set for the busy page stay
// set through the later presets, so the order of the blocks is part of what is expected.
TEST_F(PageMenus, EntriesOfThePresetsAndSituations) {
    viewer->setpreset(1);
    EXPECT_EQ(menu(), preset1);
    busypage();
    viewer->loading = true;
    // Loading puts Stop, 1003, in the place of Reload, 1002. The image under the pointer turns
    // Print Content into Print Image under the same tag, 560, and the selection brings Copy
    // Selection and enables Unselect All.
    EXPECT_EQ(menu(), "Stop|1003|on||Stop\n"
                      "Open In New Window|860|on||Open link in a new window\n"
                      "New Window|861|on||Open new window\n"
                      "Run Link|851|on||Open link using system resource\n"
                      "New Address...|801|on||Type address to view\n"
                      "Log Statistics|1005|on||View link in log statistics report\n"
                      "Bookmarks...|822|on||Show Bookmarks\n"
                      "Print Image...|560|on|CTRL+X|Print\n"
                      "Save Image...|530|on||Save image to disk\n"
                      "Save All Images...|531|on||Save images to disk\n"
                      "-\n"
                      "Home|901|on|CTRL+H|Home\n"
                      "-\n"
                      "Find...|1001|on|CTRL+F|Find text\n"
                      "Copy Page Url|506|on||Copy page url to clipboard\n"
                      "Copy Url|501|on||Copy url to clipboard\n"
                      "Copy All Urls|511|on||Copy all urls to clipboard\n"
                      "Copy Image|504|on||Copy image to clipboard\n"
                      "Copy Image Cells|505|on||Copy image cells to clipboard\n"
                      "Copy Selection|502|on||Copy selected text to clipboard\n"
                      "Copy History|550|on||Copy history to clipboard\n"
                      "Copy All|503|on||Copy all text to clipboard\n"
                      "Select All|601|on||Select entire page\n"
                      "Unselect All|602|on||Unselect entire page\n"
                      "Print &Markers|13|on||Tick: Show print related guides and information|[ ]\n"
                      "Editing Markers|14|on||Tick: Show editing markers | To modify markings select required "
                      "text and right click for markings menu|[ ]\n"
                      "Proxy...|880|on|CTRL+P|Proxy settings\n"
                      "-\n"
                      "Properties...|701|on|CTRL+I|Show object properties\n");
    // A brief menu keeps only the copy and selection entries, print, proxy and bookmarks.
    viewer->briefmenu = 1;
    // Groups that lose all their entries leave no separator behind: of three only one remains, and
    // none stands at the start or the end. Stop is gone although the page is still loading.
    EXPECT_EQ(menu(), "Bookmarks...|822|on||Show Bookmarks\n"
                      "Print Image...|560|on|CTRL+X|Print\n"
                      "-\n"
                      "Copy Selection|502|on||Copy selected text to clipboard\n"
                      "Copy All|503|on||Copy all text to clipboard\n"
                      "Select All|601|on||Select entire page\n"
                      "Unselect All|602|on||Unselect entire page\n"
                      "Proxy...|880|on|CTRL+P|Proxy settings\n");
    // With the image and the selection cleared, the print entry has its general caption again,
    // Copy Selection disappears and Unselect All is greyed. The hovered link is still set but
    // brings no entry in this preset.
    viewer->setpreset(4);
    viewer->hoverimage.clear();
    viewer->items.itemselected[0] = 0;
    EXPECT_EQ(menu(), "Print Content...|560|on|CTRL+X|Print\n"
                      "-\n"
                      "Copy All|503|on||Copy all text to clipboard\n"
                      "Select All|601|on||Select entire page\n"
                      "Unselect All|602|off||Unselect entire page\n");
    viewer->setpreset(12);
    viewer->history = {"a", "b"};
    // The position counts from zero, so 1 is the second of the two pages and there is one to go
    // back to. Stop in this preset is tag 1109, for animations and sounds, and not the 1003 that
    // stops a load.
    viewer->historypos = 1;
    EXPECT_EQ(menu(), "Main Menu|1105|on||Go back to editing Main Menu | This option will not appear in the final "
                      "standalone document\n"
                      "Back|1103|on||Previous page\n"
                      "Reload|1002|on||Reload\n"
                      "Index|1107|on||Root folder\n"
                      "Full Screen|1104|on||Full screen|[ ]\n"
                      "Print Content...|560|on|CTRL+X|Print\n"
                      "Save As...|1101|on||Save to disk\n"
                      "Export...|1108|on||Save document contents to disk\n"
                      "Find...|1001|on|CTRL+F|Find text\n"
                      "Copy Url|501|on||Copy url to clipboard\n"
                      "Copy All|503|on||Copy all text to clipboard\n"
                      "Select All|601|on||Select entire page\n"
                      "Unselect All|602|off||Unselect entire page\n"
                      "Stop|1109|on||Stop animations and sounds\n"
                      "-\n"
                      "Exit|1111|on||Close\n");
}

TEST_F(PageMenus, RunLinkFromANetworkPageOnlyForNetworkLinks) {
    viewer->setpreset(1);
    struct row {
        uint8_t origin;
        const char* link;
        bool offered;
    };
    for (const row& r : {row{originoutside, "c/home/secret.txt", false}, row{originoutside, "http://host/x", true},
                         row{originlocal, "c/home/notes.txt", true}, row{originlocal, "*/internal.html", false}}) {
        viewer->pageorigin = r.origin;
        viewer->hoverlink = r.link;
        // The searched text stops before the on or off field, so a greyed entry would count as
        // offered: a refused link must be missing from the menu altogether.
        EXPECT_EQ(menu().find("Run Link|851") != std::string::npos, r.offered) << r.link;
    }
}

TEST_F(PageMenus, ASecondOpeningDoesNothingAndTheMarkerMenuReplacesThePageMenu) {
    testsupport::temporaryroot temp;
    // This flag outlives the test, so it is saved here and put back on the last line. The checks
    // in between are EXPECT, which do not leave early and skip that line.
    const bool wasshown = editingmarkers;
    viewer->setpreset(1);
    parse("<html><body>one two");
    std::vector<int32_t> opened;
    // Notes the first tag of each menu shown, or 0 for an empty one, which is enough to tell the
    // menus apart.
    viewer->menushown = [&](const std::vector<tpageviewer::tmenuentry>& e) {
        opened.push_back(e.empty() ? 0 : e[0].tag);
    };
    // Stands in for the user while the menu is open. The nested call must return at once: if it
    // opened a menu, it would come back here without end, and opened would hold more than one tag.
    // Returning 0 picks nothing.
    viewer->pickmenu = [&](const std::vector<tpageviewer::tmenuentry>&) {
        EXPECT_TRUE(viewer->ismodal());
        viewer->pagemenu(); // the second right click while the menu shows
        return 0;
    };
    viewer->pagemenu();
    EXPECT_EQ(opened, std::vector<int32_t>{1002});
    EXPECT_FALSE(viewer->ismodal());
    // With markings available: a selection brings the marker menu, none the page menu.
    temp.put("doc/page.html", "x");
    // The marker menu needs this flag, a page address that names the file just written, a status
    // of 200 and a selection. The first opening below lacks only the selection and so still shows
    // the page menu.
    editingmarkers = true;
    viewer->currentaddressvalue = "c/doc/page.html";
    viewer->statuscode = 200;
    opened.clear();
    viewer->pagemenu();
    viewer->items.itemselected[0] = 1;
    viewer->pagemenu();
    // Reload, 1002, heads the page menu and 500 heads the marker menu. Each call adds one tag, so
    // the nested openings were ignored here too.
    EXPECT_EQ(opened, (std::vector<int32_t>{1002, 500}));
    editingmarkers = wasshown;
}

// One hook answers for both the page menu and the options menu. It reads pick by reference, so
// setting pick before a call chooses the entry.
TEST_F(PageMenus, ActionsOfThePickedEntries) {
    viewer->setpreset(1);
    parse("<html><body>one two");
    int32_t pick = 0;
    viewer->pickmenu = [&](const std::vector<tpageviewer::tmenuentry>&) { return pick; };
    pick = 503;
    viewer->pagemenu();
    std::string clip;
    ASSERT_TRUE(plat::win::getclipboardtext(clip));
    // Copying goes through the real clipboard, whose former content is lost. The text must equal
    // the whole page text, not a selection.
    EXPECT_EQ(clip, viewer->pagetext());
    pick = 601;
    viewer->pagemenu();
    EXPECT_TRUE(viewer->hasselection());
    // Set before the menu is opened, because the entry with tag 1003 is offered only during a
    // load.
    viewer->loading = true;
    pick = 1003;
    viewer->pagemenu();
    EXPECT_TRUE(viewer->stoprequested);
    // The options menu: halt all, then it is greyed.
    pick = 104;
    viewer->optionsmenu();
    // One entry sets both flags, sound and movement, and with both set it has nothing left to do,
    // so the next listing shows it as off.
    EXPECT_TRUE(viewer->muted && viewer->stilled);
    std::vector<tpageviewer::tmenuentry> entries;
    viewer->optionsmenuentries(entries);
    EXPECT_NE(tpageviewer::dumpmenu(entries).find("Halt All|104|off|"), std::string::npos);
    pick = 100;
    viewer->optionsmenu();
    EXPECT_FALSE(viewer->showimages);
}

} // namespace
} // namespace tolvex::testing
