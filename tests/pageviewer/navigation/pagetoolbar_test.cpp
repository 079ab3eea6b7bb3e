/*
 * Presses the viewer's toolbar controls by passing them to buttonclick and reads the outcome from
 * requestaddress, the controls' states and the tab fields. A click sets requestaddress at once, so
 * the clock only has to move when a test needs the page itself as its starting point. setpreset
 * settles which controls exist for the user, layout then places the parts, and updatetoolbar
 * brings the enabled states up to date with history, address and loading. Dialogs are answered by
 * steps queued before the click that opens them.
 */
#include "pageviewer/viewer/pageviewer.h"

#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/bitmapfromtep.h"
#include "platform/gfx/bmp.h"
#include "platform/sys/files.h"
#include "platform/win/win.h"
#include "tests/pageviewer/viewerfixture.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/text/virtualbasetext.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

class PageToolbar : public testsupport::temprootbase<testing::viewertest> {
protected:
    // The base goes first, because viewer is used straight after it.
    void SetUp() override {
        temprootbase::SetUp();
        viewer->showtoolbar = true;
    }
    // Moves the clock on by ms in 100 ms steps; the viewer's timers run.
    void run(int ms) {
        for (int t = 0; t < ms; t += 100)
            advance(100);
    }
    // The assertion leaves only this helper when the control is null. The test itself goes on,
    // with the failure recorded.
    void click(tvirtualcontrol* c) {
        ASSERT_NE(c, nullptr);
        viewer->buttonclick(c);
    }
    // A control that does not exist counts as disabled.
    static bool enabled(const tvirtualcontrol* c) { return c != nullptr && c->enabled != 0; }
};

// Ties three things together for each preset: the signature, the visible controls and the places
// of toolbar, page and name bar.
TEST_F(PageToolbar, ControlsShowByTheSignatureAndThePartsTakeTheirPlaces) {
    const struct {
        int preset;
        const char* sig;
        bool namebar;
    } rows[] = {
        {1, "11011111111111", false}, // the browser: everything but the index without an address
        {6, "11000000011010", true},  // the save dialog: the file-name bar at the bottom
        {13, "10001000100000", false},
    };
    showinwindow();
    viewer->setbounds(0, 0, 400, 300);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.preset);
        viewer->setpreset(r.preset);
        EXPECT_EQ(viewer->toolbarsig, r.sig);
        // Digits 1, 7 and 13 of the signature, counted from 0, belong to the home button, the
        // address bar and the proxy button.
        EXPECT_EQ(viewer->homebutton->visible != 0, r.sig[1] == '1');
        EXPECT_EQ(viewer->addressbar->visible != 0, r.sig[7] == '1');
        EXPECT_EQ(viewer->proxybutton->visible != 0, r.sig[13] == '1');
        viewer->layout();
        // A preset may hide the toolbar altogether; the page then starts at 0 instead of below it.
        const int t = viewer->showtoolbar ? viewer->toolbar->height : 0;
        EXPECT_EQ(viewer->toolbar->visible != 0, viewer->showtoolbar);
        if (viewer->showtoolbar) {
            EXPECT_GT(t, 20);
        }
        EXPECT_EQ(viewer->content->top, t);
        EXPECT_EQ(viewer->namebar->visible != 0, r.namebar);
        if (r.namebar) {
            EXPECT_GT(viewer->namebar->height, 0);
            // The name bar sits on the bottom edge, and the page must end above it, or its last
            // lines would be covered.
            EXPECT_EQ(viewer->namebar->top + viewer->namebar->height, viewer->clientheight());
            EXPECT_LE(viewer->content->top + viewer->content->height, viewer->namebar->top);
        }
    }
    // The source view takes the place of the page, below the toolbar.
    viewer->setpreset(1);
    viewer->source = "<b>bold</b>";
    // The button is a toggle: page and source view change places, and its down state says which
    // one is showing.
    click(viewer->sourcebutton);
    EXPECT_TRUE(viewer->sourceshown());
    EXPECT_TRUE(viewer->sourcebutton->down);
    EXPECT_TRUE(viewer->sourceview->visible);
    EXPECT_FALSE(viewer->content->visible);
    EXPECT_EQ(viewer->sourceview->top, viewer->toolbar->height);
    // The view ends the last line with a line break, which the source text did not have.
    EXPECT_EQ(viewer->sourceview->gettext(), "<b>bold</b>\r\n");
    click(viewer->sourcebutton);
    EXPECT_FALSE(viewer->sourceview->visible);
    EXPECT_TRUE(viewer->content->visible);
    EXPECT_FALSE(viewer->sourcebutton->down);
}

TEST_F(PageToolbar, ButtonsOpenWhatTheyName) {
    viewer->indexaddress = "http://*/index.html";
    viewer->navigate("C:\\docs\\page.html");
    plat::win::setclipboardtext("*/pasted.html");
    viewer->setaddresstext("*/typed.html");
    const struct {
        // A pointer to member names the button without a viewer, and viewer->*r.button applies it
        // below.
        tvirtualbutton* tpageviewer::*button;
        const char* opens;
    } rows[] = {
        {&tpageviewer::homebutton, "*/"},
        {&tpageviewer::indexbutton, "*/index.html"},
        {&tpageviewer::upbutton, "c/"},
        {&tpageviewer::gobutton, "*/typed.html"},
        {&tpageviewer::pastebutton, "*/pasted.html"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.opens);
        viewer->requestaddress.clear();
        // Every row starts from the same page, so "up" has a known parent: from C:\docs\page.html
        // the file and its folder go and "c/" is left. It also replaces the address the row before
        // had requested.
        viewer->navigate("C:\\docs\\page.html");
        run(100);
        // Comes after the load, because an opened page writes its own address into the edit.
        viewer->setaddresstext("*/typed.html");
        click(viewer->*r.button);
        EXPECT_EQ(viewer->requestaddress, r.opens);
    }
    // Paste was the last row. It puts the clipboard text into the edit as well as opening it.
    EXPECT_EQ(viewer->addressedittext(), "*/pasted.html");
    // Enter in the address edit opens the typed text as the go button does.
    viewer->setaddresstext("*/entered.html");
    viewer->buttonclick(viewer->addressedit);
    EXPECT_EQ(viewer->requestaddress, "*/entered.html");
    // Stopping only leaves a request in stoprequested.
    click(viewer->stopbutton);
    EXPECT_TRUE(viewer->stoprequested);
    tpg* pg = getpg();
    ASSERT_NE(pg, nullptr);
    // The button toggles, so the test compares with the value found at the start and assumes
    // neither state.
    const uint8_t before = pg->fullscreenrequest;
    click(viewer->fullscreenbutton);
    EXPECT_NE(pg->fullscreenrequest, before);
    click(viewer->fullscreenbutton);
    EXPECT_EQ(pg->fullscreenrequest, before);
    // The favourite folder chosen is opened.
    setfolderdialoganswer([](bool, std::string& folder) {
        folder = "C:\\fav\\";
        return true;
    });
    click(viewer->favbutton);
    // An empty handler takes the answer away, so that no later folder dialog receives it.
    setfolderdialoganswer({});
    EXPECT_EQ(viewer->requestaddress, "c/fav/");
    EXPECT_EQ(viewer->modaldepth, 0);
    // The bookmarks page lists the bookmarks; the one chosen is opened.
    const bool couldwrite = maywrite;
    // The flag is shared by the whole program, so its old value is kept and put back once the
    // dialog has closed.
    maywrite = true;
    // The record is the caption, a star and the address: the page shows B, and its link carries
    // C:\docs\b.html.
    getmisc()->savebookmarks("B*C:\\docs\\b.html");
    std::string page;
    // Runs while the dialog is open. The markup is copied out for the check after closing, and
    // then the link is followed as a click on it would be.
    const testing::dialogstep choose = [&](tvirtualdlg& d) {
        page = testing::pagemarkup(d);
        testing::pageviewerof(d)->activatelink("http://*/uc.cmd?11C:\\docs\\b.html", false);
    };
    testing::answering({choose}, [&] {
        click(viewer->bookmarksbutton);
        return 0;
    });
    maywrite = couldwrite;
    EXPECT_NE(page.find(">B</a>"), std::string::npos) << page;
    EXPECT_EQ(viewer->requestaddress, "c/docs/b.html");
}

// Up and new folder need a drive path, so they go together. Explore also takes a network address,
// but none of the three works on the viewer's own pages.
TEST_F(PageToolbar, EnabledStatesFollowTheHistoryTheAddressAndTheLoad) {
    const struct {
        const char* address;
        bool up, explore;
    } rows[] = {
        {"C:\\docs\\page.html", true, true}, {"C:\\docs\\", true, true}, {"http://127.0.0.1/x.html", false, true},
        {"*/blank.html", false, false},      {"*/", false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.address);
        // Emptied first, so no row is judged by the address the one before it left behind.
        viewer->currentaddressvalue.clear();
        viewer->navigate(r.address);
        run(100);
        viewer->updatetoolbar();
        EXPECT_EQ(enabled(viewer->upbutton), r.up);
        EXPECT_EQ(enabled(viewer->newfolderbutton), r.up);
        EXPECT_EQ(enabled(viewer->explorebutton), r.explore);
    }
    // The position is at the newest entry, so there is a way back and none forward. One step back
    // opens the way forward, and the click refreshes the button without a call of updatetoolbar.
    EXPECT_TRUE(enabled(viewer->backbutton));
    EXPECT_FALSE(enabled(viewer->forwardbutton));
    click(viewer->backbutton);
    EXPECT_TRUE(enabled(viewer->forwardbutton));
    // The stop button is enabled while a load or a refresh is ahead.
    viewer->loading = false;
    // Both are cleared, since either one alone would keep the stop button enabled.
    viewer->refreshdue = 0;
    viewer->updatetoolbar();
    EXPECT_FALSE(enabled(viewer->stopbutton));
    viewer->loading = true;
    viewer->updatetoolbar();
    EXPECT_TRUE(enabled(viewer->stopbutton));
    EXPECT_TRUE(viewer->gobutton->isglyphanimating());
    // The clipboard is looked at when the toolbar is updated, so the text has to be there before
    // the call.
    plat::win::setclipboardtext("x");
    viewer->updatetoolbar();
    EXPECT_TRUE(enabled(viewer->pastebutton));
}

// Path separators become dashes, so an answer can name only one level: "x\..\y" turns into
// "x-..-y", where the dots no longer lead to a parent. An empty answer and the names "." and ".."
// are refused.
TEST_F(PageToolbar, NewFolderNamesAreMadeFlatAndTheBadOnesRefused) {
    const struct {
        const char* answer;
        const char* name; // nullptr: refused
    } rows[] = {
        {"..", nullptr}, {"", nullptr}, {".", nullptr}, {"a/b", "a-b"}, {"x\\..\\y", "x-..-y"}, {"new", "new"},
    };
    for (const auto& r : rows) {
        std::string name;
        EXPECT_EQ(tpageviewer::newfoldername(r.answer, name), r.name != nullptr) << r.answer;
        if (r.name != nullptr) {
            EXPECT_EQ(name, r.name);
        }
    }
    // The answer is made below the current folder and opened.
    viewer->navigate("C:\\docs\\page.html");
    run(100);
    EXPECT_TRUE(testing::answering({testing::type("made"), testing::press(1)}, [&] {
        viewer->buttonclick(viewer->newfolderbutton);
        return true;
    }));
    // The current address is a file, so the new folder is made beside it in C:\docs\.
    EXPECT_TRUE(plat::sys::folderexists("C:\\docs\\made\\"));
    EXPECT_EQ(viewer->requestaddress, "c/docs/made/");
    // A name that names no folder is refused and nothing opens.
    std::vector<testing::messagerecord> shown;
    // The steps are used in order: the name, the OK button, then the message, whose text is kept
    // in shown.
    EXPECT_TRUE(testing::answering({testing::type(".."), testing::press(1), testing::acknowledge(shown)}, [&] {
        viewer->buttonclick(viewer->newfolderbutton);
        return true;
    }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Bad Name");
    EXPECT_EQ(viewer->requestaddress, "c/docs/made/");
}

// Follows one icon from the downloaded bytes to the button and on to the tab host, then back to
// the default.
TEST_F(PageToolbar, ThePageIconGoesToTheIconButtonAndTheTabHost) {
    plat::bitmap image(300, 300);
    image.clear(0x0000FF);
    // The green square takes up 100 of 300 pixels. Cropped to 200 and reduced to 20, ten source
    // pixels make one, so green ends at pixel 9. Reducing all 300 would end it at 6, and the check
    // at (9,9) would fail.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setpixel(x, y, 0x00FF00);
    std::string bmp;
    ASSERT_TRUE(plat::encodebmp(image, bmp));
    // The host is set before the resources are applied, because the tab fields are filled for it
    // in the same call.
    viewer->tabhost = form->rootpage;
    viewer->faviconaddress = "http://host/icon.bmp";
    viewer->registerresource(viewer->faviconaddress, bmp, false, 200, "");
    viewer->pendingpage = {1};
    EXPECT_TRUE(viewer->applypageresources());
    ASSERT_FALSE(viewer->pageicon.empty());
    // Only the top-left 200 x 200 is taken: its first half is green.
    const auto icon = bitmapfromtep(viewer->pageicon);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 20);
    EXPECT_EQ(icon->height(), 20);
    EXPECT_EQ(icon->pixel(9, 9), 0x00FF00u);
    EXPECT_EQ(icon->pixel(10, 10), 0x0000FFu);
    EXPECT_EQ(viewer->iconbutton->glyphtext, viewer->pageicon);
    EXPECT_TRUE(viewer->tabiconchanged);
    EXPECT_EQ(viewer->tabicon, "anm:t1#" + viewer->pageicon);
    // Nothing changed, nothing is flagged; a title is.
    viewer->tabiconchanged = false;
    viewer->updatetab();
    EXPECT_FALSE(viewer->tabiconchanged);
    viewer->title = "Hello";
    viewer->updatetab();
    EXPECT_TRUE(viewer->tabcaptionchanged);
    EXPECT_EQ(viewer->tabcaption, "Hello");
    // A new page starts with the default icon and tells the host.
    viewer->rebuild(true, false);
    EXPECT_EQ(viewer->pageicon, viewer->defaulticon);
    EXPECT_EQ(viewer->iconbutton->glyphtext, viewer->defaulticon);
    EXPECT_EQ(viewer->tabicon, "anm:t1#" + viewer->defaulticon);
    EXPECT_EQ(viewer->tabcaption, "");
}

// dropfile returns false even when it opens the address, so its result says nothing about success.
// A .url file is read for its URL line; another file is opened by its own path.
TEST_F(PageToolbar, DroppedShortcutsOpenTheirAddressAndAppearanceReloadsRelayOut) {
    put("link.url", "[InternetShortcut]\r\nURL=http://127.0.0.1/dropped.html\r\n");
    EXPECT_FALSE(viewer->dropfile(form.get(), "C:\\link.url", 0, 0, ""));
    EXPECT_EQ(viewer->requestaddress, "127.0.0.1/dropped.html");
    EXPECT_FALSE(viewer->dropfile(form.get(), "C:\\plain.html", 0, 0, ""));
    EXPECT_EQ(viewer->requestaddress, "c/plain.html");
    viewer->relayoutpending = false;
    // Notice 2 leaves the layout alone and notice 3 asks for a new one, which is left pending and
    // not done inside the call.
    viewer->settingsnotify(2);
    EXPECT_FALSE(viewer->relayoutpending);
    viewer->settingsnotify(3);
    EXPECT_TRUE(viewer->relayoutpending);
}

TEST_F(PageToolbar, TheRepaintStepMarksListedItemsOnScreenAndConsumesTheList) {
    showinwindow();
    viewer->setbounds(0, 0, 300, 200);
    viewer->showtoolbar = false;
    parse("one two three");
    viewer->layout();
    // Painting once beforehand keeps marks from the first layout apart from those the step sets.
    form->repaintwindow();
    // The document has far fewer than 5000 items. Such an index, left from a longer page for
    // instance, must be passed over without reaching into itemdirty.
    for (int i : {0, 2, 5000})
        viewer->markdirty(i);
    viewer->dirtyitems += "x"; // a cut-off index stays for later
    viewer->repainttick();
    // Whole indexes are taken off the list, including the one out of range. The single byte is too
    // short for an index and waits for its rest.
    EXPECT_EQ(viewer->dirtyitems, "x");
    EXPECT_TRUE(viewer->items.itemdirty[0]);
    EXPECT_FALSE(viewer->items.itemdirty[1]);
    EXPECT_TRUE(viewer->items.itemdirty[2]);
    // Nothing listed and nothing animating: nothing is marked.
    viewer->dirtyitems.clear();
    viewer->items.itemdirty[0] = viewer->items.itemdirty[2] = 0;
    viewer->repainttick();
    EXPECT_FALSE(viewer->items.itemdirty[0]);
}

} // namespace
} // namespace tolvex
