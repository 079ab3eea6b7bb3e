/*
 * Drives the tabbed page browser without a user: tests open pages, click toolbar links, pick menu
 * entries by tag and step the clock by hand. Pages live in slots and carry separate rising ids,
 * while an index list shows their titles and icons. Much of the browser's state, such as titles,
 * enabled links and icons, is brought up to date by timers, so a test must let time run before it
 * reads them. A message hook stands in for the dialogs, records each question and gives the answer
 * set beforehand.
 */
#include "pageviewer/browser/pageviewers.h"

#include "core/diag/messages.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/formats/tepwriter.h"
#include "imaging/loading/imageload.h"
#include "imaging/transfer/imagedata.h"
#include "platform/win/win.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/lists/virtualbaselist.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <gtest/gtest.h>

#include <limits>

namespace tolvex {
namespace {

// Records the questions and errors, answering the questions as set.
class recordinghook : public tmessagehook {
public:
    // Entries are in order of arrival, with "ask " or "error " in front, so the last one belongs
    // to the latest action.
    std::vector<std::string> log;
    // Read at the moment of the question, so it must be set before the action that asks.
    bool answer = true;
    bool showerror(const std::string& text) override {
        log.push_back("error " + text);
        return true;
    }
    bool askquery(const std::string& text) override {
        log.push_back("ask " + text);
        return answer;
    }
};

// Puts a browser on the test form with the recording hook in place. The form is given as the
// parent at creation, so the fixture keeps a plain pointer and only clears it at the end.
class PageViewers : public testsupport::temprootbase<testing::pagetest> {
protected:
    tpageviewers* browser = nullptr;
    recordinghook hook;
    tmessagehook* linked = nullptr;

    void SetUp() override {
        temprootbase::SetUp();
        linked = messagehook();
        setmessagehook(&hook);
        // The clipboard outlives a single test, and text left there would affect the paste link.
        plat::win::clearclipboard();
        add("pages");
        browser = tpageviewers::create(form.get(), "", "");
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(browser->pages, nullptr);
        ASSERT_NE(browser->index, nullptr);
        showandarrange();
    }
    void TearDown() override {
        browser = nullptr;
        // The hook is a member of this fixture, so the former one must be back before the fixture
        // is destroyed.
        setmessagehook(linked);
        temprootbase::TearDown();
    }
    // Moves the clock on in 100 ms steps; the browser's and the viewers' timers run.
    void run(int ms) {
        // Time moves in whole steps, so a remainder is rounded up: 250 ms runs three steps.
        for (int t = 0; t < ms; t += 100)
            advance(100);
    }
    // A page showing the markup, loaded.
    tpageviewer* pageof(const std::string& markup) {
        // The page is opened selected, which is why the current viewer below is the new one.
        EXPECT_TRUE(browser->newpage("", true));
        tpageviewer* v = browser->currentviewer();
        v->showmarkup(markup);
        run(300);
        return v;
    }
    // Picks the tag from the page menu.
    void menu(int32_t tag) {
        // The picker takes the place of the popup menu: it receives the entries and returns the
        // chosen tag, on which the browser then acts.
        browser->pickmenu = [tag](const std::vector<tpageviewer::tmenuentry>&) { return tag; };
        browser->pagemenu();
    }
    std::string menuentries() {
        std::string out;
        browser->pickmenu = [&out](const std::vector<tpageviewer::tmenuentry>& e) {
            out = tpageviewer::dumpmenu(e);
            // Tag 0 picks nothing, so reading the menu changes no page.
            return 0;
        };
        browser->pagemenu();
        return out;
    }
    // Gives the addresses in page order, as asked for and in normal form, whether or not a page
    // has loaded.
    std::vector<std::string> requested() {
        std::vector<std::string> out;
        for (int i = 0; i < browser->pagecount(); ++i)
            out.push_back(browser->viewerat(i)->requestaddress);
        return out;
    }
    std::vector<std::string> captions() {
        std::vector<std::string> out;
        for (int i = 0; i < browser->index->count; ++i)
            out.push_back(browser->index->itemtext(i));
        return out;
    }
};

TEST_F(PageViewers, PagesShowTheirTitlesInTheIndexAndTheIndexChoosesThePage) {
    pageof("<html><title>Alpha</title>a");
    pageof("no title");
    pageof("<html><title>Gamma</title>c");
    EXPECT_EQ(captions(), (std::vector<std::string>{"Alpha", "Untitled", "Gamma"}));
    EXPECT_EQ(browser->currentindex(), 2);
    // Choosing a row does not switch the page at once; the browser takes it over when its timer
    // runs.
    browser->index->setitemindex(0);
    run(100);
    EXPECT_EQ(browser->currentindex(), 0);
    EXPECT_EQ(browser->currentviewer(), browser->viewerat(0));
    EXPECT_TRUE(browser->viewerat(0)->isshowing());
    EXPECT_FALSE(browser->viewerat(2)->isshowing());
}

// A 20 x 20 text picture of one colour; its top-left pixel, the key colour, white.
std::string plainicon(plat::color c) {
    plat::bitmap b(20, 20);
    b.clear(c);
    // This pixel is see-through when the icon is drawn, which the pixel counts further down allow
    // for.
    b.setpixel(0, 0, plat::rgb(255, 255, 255));
    std::string out, error;
    EXPECT_TRUE(writetep(&b, out, error)) << error;
    return out;
}

TEST_F(PageViewers, TheHundredAndFirstPageIsRefusedAndPastesStopAtTheLimit) {
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(browser->newpage("", false)) << i;
    EXPECT_FALSE(browser->newpage("*/more.html", true));
    EXPECT_EQ(browser->pagecount(), 100);
    EXPECT_EQ(browser->currentindex(), 0); // unselected pages leave the first one in front
    plat::win::setclipboardtext("*/a.html");
    // The toolbar is refreshed by a timer. The clipboard holds an address here, so the paste link
    // is off because of the full browser alone.
    run(500);
    EXPECT_FALSE(browser->newlink->enabled);
    EXPECT_FALSE(browser->pastelink->enabled);
    EXPECT_TRUE(browser->closelink->enabled);
    // Tag 900 closes all pages after a question, which the hook answers with yes.
    menu(900);
    EXPECT_EQ(hook.log.back(), "ask Close all pages?");
    EXPECT_EQ(browser->pagecount(), 0);
    EXPECT_TRUE(browser->pages->visible);

    // 150 lines, blank ones among them: "paste new" opens selected pages up to the limit.
    std::string lines = " \r\n\r\n";
    for (int i = 1; i <= 150; ++i)
        lines += "  */p" + std::to_string(i) + ".html \r\n";
    plat::win::setclipboardtext(lines);
    browser->onlinkclick(browser->pastelink);
    ASSERT_EQ(browser->pagecount(), 100);
    EXPECT_EQ(browser->currentindex(), 99);
    // The two blank lines in front open no page, and the blanks around each address are trimmed.
    EXPECT_EQ(requested()[0], "*/p1.html");
    EXPECT_EQ(requested()[99], "*/p100.html");

    // "paste urls" with 30 pages open takes the first 100 lines and opens what fits, unselected.
    while (browser->pagecount() > 30)
        browser->closecurrent(false);
    const int front = browser->currentindex();
    // Tag 803 pastes addresses. Of the lines read, only 70 fit beside the 30 open pages, so p1 to
    // p70 land in places 30 to 99.
    menu(803);
    ASSERT_EQ(browser->pagecount(), 100);
    EXPECT_EQ(browser->currentindex(), front);
    EXPECT_EQ(requested()[30], "*/p1.html");
    EXPECT_EQ(requested()[99], "*/p70.html");
    // A short list: the lines after the hundredth are not read.
    menu(900);
    lines.clear();
    // Odd lines are blank and still count as read: the first hundred lines hold q2, q4 and so on
    // up to q100, which makes 50 pages.
    for (int i = 1; i <= 150; ++i)
        lines += i % 2 ? "\r\n" : "*/q" + std::to_string(i) + ".html\r\n";
    plat::win::setclipboardtext(lines);
    menu(803);
    EXPECT_EQ(browser->pagecount(), 50);
    EXPECT_EQ(requested().back(), "*/q100.html");
}

TEST_F(PageViewers, ClosingTheOnlyPageAsksFirstAndLeavesAnEmptyBrowser) {
    pageof("<html><title>Only</title>x");
    // With the answer no, the question is recorded but the page must stay.
    hook.answer = false;
    browser->onlinkclick(browser->closelink);
    EXPECT_EQ(browser->pagecount(), 1);
    ASSERT_EQ(hook.log.size(), 1u);
    EXPECT_EQ(hook.log[0], "ask Confirm close page...\r\n\r\nTitle: Only\r\nAddress: http://*/internal.html");
    hook.answer = true;
    browser->onlinkclick(browser->closelink);
    EXPECT_EQ(browser->pagecount(), 0);
    EXPECT_EQ(browser->currentviewer(), nullptr);
    EXPECT_EQ(browser->currentindex(), -1);
    EXPECT_EQ(browser->pages->bar->children->count(), 0) << "the closed page's tab button stays";
    run(500);
    EXPECT_EQ(browser->index->count, 0);
    EXPECT_EQ(browser->index->itemindex(), -1);
    for (tvirtualcontrol* c : {browser->closelink, browser->previouslink, browser->nextlink})
        EXPECT_FALSE(c->enabled);
    EXPECT_TRUE(browser->newlink->enabled);
    // Asking is requested here, yet without a page the log must stay at the two earlier questions.
    browser->closecurrent(true);
    EXPECT_EQ(hook.log.size(), 2u) << "nothing to close asks nothing";
    // The freed slot serves the next page, under a new id.
    ASSERT_TRUE(browser->newpage("", true));
    // The id goes on to 2 although slot 0 is used again, so an old id cannot be mistaken for the
    // new page.
    EXPECT_EQ(browser->currentviewer()->tabindex, 2);
    EXPECT_EQ(browser->slotof(2), 0);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Untitled"}));
}

TEST_F(PageViewers, TabIdsKeepRisingAndStartAgainAtOneAfterAnOverflow) {
    for (int i = 0; i < 3; ++i)
        browser->newpage("", true);
    EXPECT_EQ(browser->slotids[0], 1);
    EXPECT_EQ(browser->slotids[2], 3);
    browser->index->setitemindex(0);
    run(100);
    browser->closecurrent(false);
    // An id of 0 marks a free slot, which is why real ids start at 1.
    EXPECT_EQ(browser->slotids[0], 0);
    // The next id is one above the counter and thus the largest 32-bit value. It goes into slot 0,
    // the only gap. The page after it wraps to 1, free since the first page was closed, and takes
    // slot 3.
    browser->tabidcounter = std::numeric_limits<int32_t>::max() - 1;
    browser->newpage("", true);
    EXPECT_EQ(browser->currentviewer()->tabindex, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(browser->slotof(std::numeric_limits<int32_t>::max()), 0);
    browser->newpage("", true);
    EXPECT_EQ(browser->currentviewer()->tabindex, 1);
    EXPECT_EQ(browser->slotof(1), 3);
    // Ids still held are passed over after a wrap.
    browser->tabidcounter = std::numeric_limits<int32_t>::max();
    browser->newpage("", true);
    EXPECT_EQ(browser->currentviewer()->tabindex, 4) << "1, 2 and 3 are open";
}

TEST_F(PageViewers, APagesIconShowsInItsIndexCellAndNoIconShowsTheDefault) {
    tpageviewer* plain = pageof("<html><title>Plain</title>x");
    tpageviewer* red = pageof("<html><title>Red</title>y");
    red->pageicon = plainicon(plat::rgb(255, 0, 0));
    // Passes the new page icon on to the tab, from where the browser picks it up.
    red->updatetab();
    // A viewer that hands over no icon at all.
    plain->tabicon.clear();
    // The flag makes the browser fetch the icon again; without it the cleared icon would go
    // unnoticed.
    plain->tabiconchanged = true;
    run(100);
    std::string thumb, error;
    // The expected cell is made from the default icon at the cell size of 20 by 20, so the
    // comparison holds whatever that icon looks like.
    tepthumbnail(plain->defaulticon, "", 20, 20, thumb);
    tbitmapenhanced expected;
    ASSERT_TRUE(loadimage(&expected, thumb, error)) << error;
    // The cells lie side by side, 20 pixels each: the first page has columns 0 to 19, the second
    // 20 to 39, and free cells start at 40.
    const tbitmapenhanced& strip = *browser->iconstrip;
    int same = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            same += strip.pixel(x, y) == expected.pixel(x, y);
            // Leaves out the top-left pixel, which is the white key colour and not red.
            if (x + y > 0) {
                EXPECT_EQ(strip.pixel(20 + x, y), plat::rgb(255, 0, 0));
            }
        }
    EXPECT_EQ(same, 400) << "the default icon fills the first cell";
    EXPECT_EQ(strip.pixel(40, 0), plat::rgb(255, 255, 255)) << "free cells stay white";
    int cell = -1;
    tvirtualimage* image = nullptr;
    browser->itemimage(1, cell, image);
    // Page, slot and cell share one number here, as no page has been closed.
    EXPECT_EQ(cell, 1);
    EXPECT_EQ(image, browser->iconlist.get());

    // On screen, with the first page in front: the second row of the index carries the red icon.
    browser->index->setitemindex(0);
    run(100);
    paint();
    const plat::rect list = browser->index->clientrectonform();
    const int rowtop = list.top + browser->index->effectiverowheight;
    int reds = 0;
    for (int y = rowtop; y < rowtop + 20; ++y)
        for (int x = list.left; x < list.left + 60; ++x)
            reds += at(x, y) == plat::rgb(255, 0, 0);
    // The icon appears at full size with all 400 pixels but the see-through one. Fewer would mean
    // scaling or clipping.
    EXPECT_EQ(reds, 20 * 20 - 1);
    for (int y = list.top; y < rowtop; ++y)
        for (int x = list.left; x < list.left + 60; ++x)
            ASSERT_NE(at(x, y), plat::rgb(255, 0, 0)) << "the first row shows no red";
}

TEST_F(PageViewers, ToolbarLinksStepThroughThePagesAndToggleTheIndex) {
    for (int i = 0; i < 3; ++i)
        browser->newpage("", true);
    run(500);
    // Three selected pages leave the last one in front, so there is a previous page but no next
    // one.
    EXPECT_TRUE(browser->previouslink->enabled);
    EXPECT_FALSE(browser->nextlink->enabled);
    browser->onlinkclick(browser->previouslink);
    browser->onlinkclick(browser->previouslink);
    EXPECT_EQ(browser->currentindex(), 0);
    EXPECT_FALSE(browser->previouslink->enabled);
    // Clicks the handler directly although the link is disabled, so the handler itself must hold
    // the lower bound.
    browser->onlinkclick(browser->previouslink);
    EXPECT_EQ(browser->currentindex(), 0) << "not below the first";
    browser->onlinkclick(browser->nextlink);
    EXPECT_EQ(browser->currentindex(), 1);
    EXPECT_TRUE(browser->nextlink->enabled);
    // Kept to show that hiding and showing the index brings back the same width.
    const int shown = browser->index->width;
    EXPECT_GT(shown, 0);
    browser->onlinkclick(browser->navigationlink);
    // The panes get their new widths only when the form is arranged again.
    showandarrange();
    EXPECT_FALSE(browser->navigationshown());
    EXPECT_EQ(browser->split->firstpane->width, 0);
    browser->onlinkclick(browser->navigationlink);
    showandarrange();
    EXPECT_EQ(browser->index->width, shown);
    tpg* pg = getpg();
    ASSERT_NE(pg, nullptr);
    const int before = pg->fullscreenrequest;
    browser->onlinkclick(browser->fullscreenlink);
    // Only the change and the way back are compared, so the starting state of the window does not
    // matter.
    EXPECT_NE(pg->fullscreenrequest, before);
    browser->onlinkclick(browser->fullscreenlink);
    EXPECT_EQ(pg->fullscreenrequest, before);
}

TEST_F(PageViewers, ThePageMenuCopiesReloadsAndStopsEveryPage) {
    // Each line holds the caption, the tag, whether it can be chosen, and a hint. Without a page
    // only the bookmarks and the proxy settings can be chosen, as the others act on open pages.
    EXPECT_EQ(menuentries(),
              "-\nBookmarks...|890|on||Show Bookmarks\n-\nCopy Url|801|off||Copy page url\n"
              "Copy All Urls|802|off||Copy all page urls\nPaste Urls|803|off||Paste and open all urls\n-\n"
              "Reload All...|870|off||Reload all pages\nStop All...|871|off||Stop all pages\n"
              "Close All...|900|off||Close all pages\nProxy...|880|on||Proxy settings\n");
    pageof("<html><title>One</title>1");
    pageof("<html><title>Two</title>2");
    menu(802);
    std::string text;
    ASSERT_TRUE(plat::win::getclipboardtext(text));
    // Copying all addresses ends each with a line break, the last one too, while copying a single
    // address below adds none.
    EXPECT_EQ(text, "http://*/internal.html\r\nhttp://*/internal.html\r\n");
    browser->viewerat(0)->navigate("*/first.html");
    browser->index->setitemindex(0);
    run(100);
    menu(801);
    ASSERT_TRUE(plat::win::getclipboardtext(text));
    EXPECT_EQ(text, "http://*/first.html");
    hook.answer = false;
    menu(870);
    EXPECT_EQ(hook.log.back(), "ask Reload all pages?");
    // Refusing must leave the pages alone. The second page is checked because the first already
    // has a request from navigate.
    EXPECT_FALSE(browser->viewerat(1)->loadrequested);
    hook.answer = true;
    menu(870);
    EXPECT_TRUE(browser->viewerat(1)->loadrequested);
    // Reloading asks for the page's own address again, so the markup page keeps its internal one.
    EXPECT_EQ(browser->viewerat(1)->requestaddress, "*/internal.html");
    menu(871);
    EXPECT_EQ(hook.log.back(), "ask Stop all pages?");
    EXPECT_TRUE(browser->viewerat(0)->stoprequested);
    EXPECT_TRUE(browser->viewerat(1)->stoprequested);
}

TEST_F(PageViewers, LinksDroppedFilesAndShortcutsOpenInNewPages) {
    tpageviewer* v = pageof("<html><a href=\"second.html\">second</a>");
    // Stands in for the mouse resting on the link; the menu action opens this address, not the
    // markup's link.
    v->hoverlink = "*/second.html";
    v->pagemenuaction(850);
    ASSERT_EQ(browser->pagecount(), 2);
    EXPECT_EQ(browser->currentindex(), 1);
    EXPECT_EQ(browser->currentviewer()->requestaddress, "*/second.html");
    // The new viewer must know its browser, or links opened from it would have nowhere to go.
    EXPECT_EQ(browser->currentviewer()->tabhost, browser);
    EXPECT_EQ(browser->currentviewer()->offerexplore, 0);
    put("links/site.url", "[InternetShortcut]\r\nURL=http://127.0.0.1/x.html\r\n");
    browser->onopenitem("C:\\links\\site.url");
    // A shortcut is read and its target opened, not the shortcut file itself.
    EXPECT_EQ(browser->currentviewer()->requestaddress, "127.0.0.1/x.html");
    browser->dropfile(form.get(), "C:\\links\\plain.html", 0, 0, "");
    // One page from the markup, one from the link, one from the shortcut and one from the dropped
    // file.
    EXPECT_EQ(browser->pagecount(), 4);
    EXPECT_EQ(browser->currentviewer()->requestaddress, "c/links/plain.html");
}

} // namespace
} // namespace tolvex
