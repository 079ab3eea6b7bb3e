// The image viewer page on the headless back end, over a test folder of three pictures, a
// sub-folder, a cursor and a zero-byte JPEG: what is enabled, stepping and the slide show on an
// injected tick clock, the state and the switch argument, the cursor rule, failed loads,
// pre-caching on an injected idle time, and the hosted open.
#include "tools/imageviewer/browserbasic.h"

#include "core/general/textcodecs.h"
#include "core/services/filedialogs.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "imaging/codecs/ico.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "imaging/services/thumbnails.h"
#include "platform/gfx/jpeg.h"
#include "platform/sys/time.h"
#include "tests/support/allocations.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/nav/virtualnav.h"
#include "toolkit/pages/virtualpages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace tolvex {
namespace {

// Drives the viewer page without a window, a real clock or a person at the mouse. The fixture
// fills a temporary root that the page sees as C:\, builds the page on a form and swaps its time,
// idle and host hooks for ones the tests control. A test usually writes the slot's settings, has
// the page read them back, selects a row by file name, and then either moves fakenow forward tick
// by tick or calls loadshown() directly. Tick source, switch argument and file dialog answer live
// outside the fixture, so whatever a test sets there has to be put back.
uint32_t fakenow = 0;
constexpr int slot = 500;

// Returns the encoded bytes of a one-colour bitmap. The tests use different widths (6, 7, 5), so
// that cellwidth() alone tells which file the page is showing.
std::string bmpdata(int w, int h, plat::color c) {
    plat::bitmap b(w, h);
    b.clear(c);
    std::string out, error;
    EXPECT_TRUE(bitmapdata(&b, out, error)) << error;
    return out;
}

// Encodes a 16 x 16 cursor with a red bar in columns 5 to 8 on white, flagged transparent. An
// encoding failure is reported here, but the test goes on with whatever out holds.
std::string curdata() {
    tbitmapenhanced picture(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture.setpixel(x, y, x >= 5 && x < 9 ? plat::rgb(255, 0, 0) : 0xFFFFFF);
    picture.info.transparent = 1;
    std::string error, out;
    EXPECT_TRUE(writeico(&picture, "cur", error, out, 24)) << error;
    return out;
}

class BrowserBasic : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    tvirtualbrowserbasic* page = nullptr;
    std::vector<std::string> sent;

    void SetUp() override {
        pagetest::SetUp();
        // The source goes in before the reset, so the restarted clock reads fakenow and not the
        // system's ticks. The lambda captures nothing, which is why fakenow sits at namespace
        // scope.
        plat::sys::settickSource([] { return fakenow; });
        resettickclock();
        fakenow = 1000;
        tickms();
        root.put("pics/a.bmp", bmpdata(6, 3, plat::rgb(255, 0, 0)));
        root.put("pics/b.bmp", bmpdata(7, 4, plat::rgb(0, 255, 0)));
        root.put("pics/c.bmp", bmpdata(5, 5, plat::rgb(0, 0, 255)));
        root.put("pics/d.cur", curdata());
        root.put("pics/e.jpg", "");
        std::filesystem::create_directories(root.n("pics/sub"));
        std::filesystem::create_directories(root.n("empty"));
        std::filesystem::create_directories(root.n("folders/one"));
        form->addcontrol(nullptr, "pages", "", 3);
        page = tvirtualbrowserbasic::create(form.get(), "", "", slot);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->nav, nullptr);
        ASSERT_NE(page->imagearea, nullptr);
        // Stands in for the host: keeps the text and reports success. The hosted open test later
        // swaps in one that returns false.
        page->hostsender = [this](const std::string& text, bool) {
            sent.push_back(text);
            return true;
        };
        // Zero idle time keeps pre-caching out of the other tests; the fast view test installs its
        // own clock.
        page->idleclock = [] { return int64_t(0); };
        showandarrange();
    }
    void TearDown() override {
        switchargument.clear();
        // The form goes while the fake tick source is still in place. Source and clock are then
        // restored together, in the order SetUp used, so the next test starts on real ticks.
        form.reset();
        plat::sys::settickSource(nullptr);
        resettickclock();
        pagetest::TearDown();
    }
    // Goes through the stored state as a restart would: the text is written to the slot, and
    // settingsnotify(2) makes the page read it. settingsnotify(1) is the other direction, page to
    // store.
    void open(const std::string& folder, int index = 0) {
        store->settext(slot, "folder: C:\\" + folder + "\\\r\nitemindex: " + std::to_string(index) + "\r\n");
        page->settingsnotify(2);
    }
    // The panel's row of a file name; -1 when it is not listed.
    int row(const std::string& name) {
        // Starting at firstfile skips the folder rows. The path is compared with a leading
        // backslash, so "a.bmp" cannot match a file called "aa.bmp".
        for (int i = page->nav->firstfile; i < page->nav->rowcount; ++i)
            if (page->nav->itemcaption(i) == name || page->nav->itempath(i).ends_with("\\" + name)) return i;
        return -1;
    }
    // An unlisted name passes -1 on to setitemindex, so callers select files they know are in the
    // open folder.
    void select(const std::string& name) { page->nav->setitemindex(row(name)); }
    // Runs ticks until the tick clock passes ms more.
    void advance(int ms) {
        // Whole steps of 20 ms, time first and then the tick: advance(300) makes 15 ticks, and a
        // remainder below 20 is dropped.
        for (int i = 0; i < ms / 20; ++i) {
            fakenow += 20;
            page->tick();
        }
    }
    bool blankwhite() {
        // Checks the 200 x 200 size and one corner pixel. It does not fit error pictures in
        // general, because a long message can make them wider than 200.
        return page->shown->cellwidth() == 200 && page->shown->cellheight() == 200 &&
               page->shown->strip().getpixel(0, 0) == plat::rgb(255, 255, 255);
    }
};

TEST_F(BrowserBasic, AFolderWithoutPicturesDisablesTheImageActionsAndShowsBlankWhite) {
    // One folder has nothing in it and the other has just a sub-folder, so a listed row that is
    // not a file must not enable the links either.
    for (const char* folder : {"empty", "folders"}) {
        SCOPED_TRACE(folder);
        open(folder);
        // The links change in the periodic status check, not on selection, so ticks have to pass
        // before they are read.
        advance(300);
        for (tvirtuallink* link : {page->openlink, page->printlink, page->saveaslink, page->flashlink, page->settingslink})
            EXPECT_FALSE(link->isenabled());
        EXPECT_TRUE(page->copylink->isenabled());
        page->loadshown();
        EXPECT_TRUE(blankwhite());
        EXPECT_EQ(page->lasterror, "");
    }
    open("pics");
    select("a.bmp");
    advance(300);
    EXPECT_TRUE(page->printlink->isenabled());
    EXPECT_TRUE(page->flashlink->isenabled());
    EXPECT_FALSE(page->openlink->isenabled()); // no open handler outside hosted mode
}

TEST_F(BrowserBasic, NextAndPreviousWrapAtTheFileEntries) {
    open("pics");
    const int first = page->nav->firstfile, last = page->nav->rowcount - 1;
    ASSERT_EQ(row("a.bmp"), first);
    page->nav->setitemindex(last);
    page->next();
    EXPECT_EQ(page->nav->itemindex(), first);
    page->previous();
    EXPECT_EQ(page->nav->itemindex(), last);
    // pics holds "sub", so row 0 is not a file. Stepping from there goes to the first file and not
    // simply to the next row.
    page->nav->setitemindex(0); // a folder row
    page->next();
    EXPECT_EQ(page->nav->itemindex(), first);
    // Requests wait for the status check.
    page->nextrequested = 1;
    EXPECT_EQ(page->nav->itemindex(), first);
    advance(300);
    EXPECT_EQ(page->nav->itemindex(), first + 1);
}

TEST_F(BrowserBasic, TheSlideShowStepsAtTheScrollDelayUntilStopped) {
    open("pics");
    select("a.bmp");
    page->setscrolldelay(1000);
    page->click(page->scrolldownlink);
    ASSERT_TRUE(page->latched(page->scrolldownlink));
    const int first = page->nav->firstfile;
    // Counts steps as a row difference, which holds only while the show does not wrap. Five files
    // starting at a.bmp leave room for the few steps taken here.
    const auto stepsafter = [&](int ms) {
        const int before = page->nav->itemindex();
        advance(ms);
        return page->nav->itemindex() - before;
    };
    advance(1100); // the first step comes once the due time passed
    const int now = page->nav->itemindex();
    // 1100 + 900 puts the clock 2000 ms after the click with no second step yet; the next 200 ms
    // bring it. A delay counted from the wrong moment would fail one of the two checks.
    EXPECT_EQ(stepsafter(900), 0);
    EXPECT_EQ(stepsafter(200), 1);
    EXPECT_EQ(page->nav->itemindex(), now + 1);
    // A click on the latched link, a press on the area and a next request each stop it.
    page->click(page->scrolldownlink);
    // 3000 ms would be time for about three steps at this delay, so zero shows that the show has
    // really stopped.
    EXPECT_EQ(stepsafter(3000), 0);
    page->click(page->scrolldownlink);
    page->nextrequested = 1;
    advance(300);
    EXPECT_FALSE(page->latched(page->scrolldownlink));
    page->click(page->scrolluplink);
    page->click(page->nav);
    EXPECT_FALSE(page->latched(page->scrolluplink));
    EXPECT_GE(page->nav->itemindex(), first);
}

TEST_F(BrowserBasic, MenuTagsSetViewAdjustmentAndFastViewAndPrintSendsTheSelectedFiles) {
    open("pics");
    select("b.bmp");
    // The rows run in order on one page, and each expects what the earlier ones left: 512 sets
    // adjustment 2 and keeps view 3, 500 sets view 0 and keeps adjustment 5, and 520 toggles fast
    // view on, then off.
    const struct {
        int32_t tag;
        int view, adjustment, fastview;
    } rows[] = {{503, 3, 0, 0}, {512, 3, 2, 0}, {515, 3, 5, 0}, {500, 0, 5, 0}, {520, 0, 5, 1}, {520, 0, 5, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        page->menucommand(r.tag);
        EXPECT_EQ(page->view, r.view);
        EXPECT_EQ(page->adjustment, r.adjustment);
        EXPECT_EQ(page->fastview, r.fastview);
    }
    std::vector<std::string> printed;
    page->printer = [&](const std::string& text) {
        printed.push_back(text);
        return true;
    };
    page->click(page->printlink);
    // The print text is a list with one full path per line, and even a single file ends with a
    // line break.
    EXPECT_EQ(printed, std::vector<std::string>{"C:\\pics\\b.bmp\r\n"});
    // The main menu offers "open" only with an open handler.
    EXPECT_EQ(page->menutext().find(captiontext("open")), std::string::npos);
}

TEST_F(BrowserBasic, SaveAsWritesTheShownPictureAndTheListShowsIt) {
    open("pics");
    select("a.bmp");
    page->loadshown();
    std::string proposed;
    // Answers in place of the dialog: path arrives holding the proposed name and leaves holding
    // the chosen one. Returning save accepts a save dialog and cancels an open one.
    setfiledialoganswer([&](bool save, const std::string&, std::string& path) {
        proposed = path;
        path = "C:\\pics\\saved.bmp";
        return save;
    });
    page->click(page->saveaslink);
    // The answer refers to the local variable proposed, so it must be removed before the test
    // returns.
    setfiledialoganswer(nullptr);
    EXPECT_EQ(proposed, "C:\\pics\\a.bmp"); // the current file is the proposed name
    EXPECT_TRUE(std::filesystem::exists(root.n("pics/saved.bmp")));
    // No reopening or refresh happens in between; saving itself has to update the list.
    EXPECT_GE(row("saved.bmp"), 0);
}

TEST_F(BrowserBasic, ScrollDelayTexts) {
    // Empty, non-numeric, negative and zero input all end at 1000, while a thousands comma is
    // accepted. Parser and setter run together, so the table fixes their joint result and not
    // which of them supplies the default.
    const struct {
        const char* typed;
        int delay;
    } rows[] = {{"", 1000}, {"abc", 1000}, {"-5", 1000}, {"0", 1000}, {"2,500", 2500}, {"750", 750}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        page->setscrolldelay(tvirtualbrowserbasic::parsedscrolldelay(r.typed));
        EXPECT_EQ(page->scrolldelay, r.delay);
    }
}

TEST_F(BrowserBasic, TheStateRoundTripsAndAStoredOneIsClamped) {
    // Out-of-range values go to the nearest valid one: view 9 becomes 3, rotate -1 becomes
    // adjustment 0, and itemindex 99999 the last row. The key "zederovu" is the one that carries
    // fast view.
    store->settext(slot, "view: 9\r\nrotate: -1\r\nitemindex: 99999\r\nfolder: C:\\pics\\\r\nscrolldelay: 2500\r\n"
                         "zederovu: 1\r\n");
    page->settingsnotify(2);
    EXPECT_EQ(page->view, 3);
    EXPECT_EQ(page->adjustment, 0);
    EXPECT_EQ(page->fastview, 1);
    EXPECT_EQ(page->scrolldelay, 2500);
    EXPECT_EQ(page->nav->itemindex(), page->nav->rowcount - 1);
    page->setview(2);
    page->setadjustment(4);
    select("b.bmp");
    // Stores the state; the changes that follow stay in the page alone, so the reload must bring
    // back view 2, adjustment 4 and the row of b.bmp.
    page->settingsnotify(1);
    const int index = page->nav->itemindex();
    page->setview(0);
    page->setadjustment(0);
    page->nav->setitemindex(0);
    page->settingsnotify(2);
    EXPECT_EQ(page->view, 2);
    EXPECT_EQ(page->adjustment, 4);
    EXPECT_EQ(page->nav->itemindex(), index);
    EXPECT_EQ(page->nav->currentfolder, "C:\\pics\\");
}

TEST_F(BrowserBasic, ASwitchArgumentOpensItsFolderAtEntryZero) {
    store->settext(slot, "folder: C:\\empty\\\r\nitemindex: 5\r\n");
    // The argument wins over both stored values: the folder is not "empty" and the index is not 5.
    // It may lack the closing backslash, which the panel's folder has.
    switchargument = "C:\\pics";
    page->settingsnotify(2);
    EXPECT_EQ(page->nav->currentfolder, "C:\\pics\\");
    EXPECT_EQ(page->nav->itemindex(), 0);
    // A missing folder gets the panel's answer, still at entry 0.
    switchargument = "C:\\missing";
    page->settingsnotify(2);
    EXPECT_EQ(page->nav->itemindex(), 0);
}

TEST_F(BrowserBasic, ACursorFileBecomesTheAreasCursorAndAPictureTheNormalOne) {
    open("pics");
    select("d.cur");
    EXPECT_TRUE(page->loadshown());
    EXPECT_EQ(page->lasterror, "");
    EXPECT_EQ(page->imagearea->cursorkind, 7);
    // loadshown() returns true when it replaced the shown picture and false when the source is the
    // same as before.
    EXPECT_FALSE(page->loadshown()); // nothing changed: no load, the cursor stays
    EXPECT_EQ(page->imagearea->cursorkind, 7);
    select("a.bmp");
    EXPECT_TRUE(page->loadshown());
    EXPECT_EQ(page->imagearea->cursorkind, 0);
    EXPECT_EQ(page->shown->cellwidth(), 6);
}

TEST_F(BrowserBasic, DecodingFollowsTheSourceNotTheView) {
    open("pics");
    select("a.bmp");
    ASSERT_TRUE(page->loadshown());
    // With the file gone a new load would show blank white: another view or adjustment keeps
    // the decoded picture.
    std::filesystem::remove(root.n("pics/a.bmp"));
    page->setview(3);
    page->setadjustment(1);
    page->loadshown();
    EXPECT_EQ(page->shown->cellwidth(), 6);
    EXPECT_FALSE(blankwhite());
    // A different file is a new source, so this call decodes again: width 7 is b.bmp.
    select("b.bmp");
    page->loadshown();
    EXPECT_EQ(page->shown->cellwidth(), 7);
}

TEST_F(BrowserBasic, FilesThatDoNotLoadShowTheLoadersErrorOnWhite) {
    root.put("bad/x.gif", "just some text");
    std::string jpeg;
    {
        plat::bitmap b(40, 30);
        b.clear(plat::rgb(200, 10, 10));
        ASSERT_TRUE(plat::encodejpeg(b, 90, jpeg));
    }
    // The first third of a valid JPEG: it starts as a real file and then breaks off, unlike the
    // text posing as a GIF and the empty file.
    root.put("bad/t.jpg", jpeg.substr(0, jpeg.size() / 3));
    root.put("bad/z.jpg", "");
    root.put("bad/gone.bmp", bmpdata(3, 3, 0));
    open("bad");
    for (const char* name : {"x.gif", "t.jpg", "z.jpg"}) {
        SCOPED_TRACE(name);
        select(name);
        // True even though the load failed, since the error picture replaced what was shown. The
        // error itself is in lasterror.
        ASSERT_TRUE(page->loadshown());
        EXPECT_NE(page->lasterror, "");
        EXPECT_EQ(page->shown->cellheight(), 200);
        EXPECT_EQ(page->imagearea->cursorkind, 0);
    }
    select("gone.bmp");
    // Removed after it was listed and selected, so the panel still names a file that the loader
    // cannot find.
    std::filesystem::remove(root.n("bad/gone.bmp"));
    ASSERT_TRUE(page->loadshown());
    EXPECT_TRUE(blankwhite());
}

TEST_F(BrowserBasic, APicturePastTheCapsSaysSoWithItsSizeAndAllocatesLittle) {
    // 10,000 a side is under the 16,384 limit, but 100,000,000 pixels exceed the 67,108,864
    // allowed in all, so it is the total that refuses this picture.
    ASSERT_TRUE(root.run("ppmmake rgb:20/40/60 10000 10000 | pnmtojpeg > big.jpg"));
    std::filesystem::create_directories(root.n("huge"));
    std::filesystem::rename(root.n("big.jpg"), root.n("huge/big.jpg"));
    open("huge");
    select("big.jpg");
    const int64_t largest = largestallocation([&] { page->loadshown(); });
    EXPECT_EQ(page->lasterror, "Capacity reached");
    // A negative result is not compared. Otherwise the bound is 4 MiB, far below the 100,000,000
    // pixels, so the size must be refused before a full bitmap is allocated.
    if (largest >= 0) {
        EXPECT_LT(largest, 4 << 20);
    }
    EXPECT_EQ(tvirtualbrowserbasic::capacitytext(10000, 10000),
              "10,000 x 10,000 pixels; at most 16,384 a side and 67,108,864 in all");
    // The second line is wider than 200 pixels: the picture widens to hold it.
    EXPECT_GT(page->shown->cellwidth(), 200);
    EXPECT_EQ(page->shown->cellheight(), 200);
}

TEST_F(BrowserBasic, FastViewMakesOnePreviewPerTickAfterTenIdleSeconds) {
    open("pics");
    select("a.bmp");
    page->fastview = 1;
    advance(100);
    EXPECT_FALSE(page->cachinglink->visible);
    // Ten seconds in milliseconds, scaled by msfixed to the idle clock's unit. The clock reads
    // this variable by reference, so setting it to 0 later acts as fresh user input.
    int64_t idle = 10000 * msfixed;
    page->idleclock = [&] { return idle; };
    page->cachingposition = 0;
    const auto made = [&] {
        int n = 0;
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.cur"})
            if (std::filesystem::exists(root.n(std::string("pics/ZEDEROVU.ZR$/") + name + ".thumb"))) ++n;
        return n;
    };
    // Showing a.bmp may already have written a preview, so the one-per-tick limit is measured from
    // this count and not from zero.
    const int before = made(); // the shown file's own preview
    page->tick();
    EXPECT_TRUE(page->cachinglink->visible);
    EXPECT_LE(made(), before + 1);
    EXPECT_NE(page->cachinglink->caption().find("/" + std::to_string(page->nav->filecount)), std::string::npos);
    // Ten ticks are more than the folder's five files need at one preview a tick.
    for (int i = 0; i < 10; ++i) page->tick();
    EXPECT_GE(made(), 3);
    // A rebuild cleans the previews of files that went away.
    std::filesystem::remove(root.n("pics/c.bmp"));
    page->nav->refresh();
    EXPECT_FALSE(std::filesystem::exists(root.n("pics/ZEDEROVU.ZR$/c.bmp.thumb")));
    // The list has changed, so pre-caching starts over from the first file.
    EXPECT_EQ(page->cachingposition, 0);
    idle = 0;
    page->tick();
    EXPECT_FALSE(page->cachinglink->visible);
}

TEST_F(BrowserBasic, HostedOpenSendsTheFileAndRefusesALineBreakInItsName) {
    open("pics");
    // With a handler set the page acts as hosted: openlink now leads to sendopen(), which passes
    // its request to hostsender.
    page->openhandler = [this] { return page->sendopen(); };
    select("a.bmp");
    page->openorleave(page->openlink);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "open: C:\\pics\\a.bmp");
    // The second row would read as two lines, "open: C:\a" and "open: b.png". A lone carriage
    // return is refused as well, and a refusal leaves the request empty.
    EXPECT_EQ(page->openresult, 1);
    // A name holding a line break would carry a second request: nothing is sent.
    const struct {
        const char* file;
        bool sent;
    } rows[] = {{"C:\\pics\\a.png", true}, {"C:\\a\nopen: b.png", false}, {"C:\\a\ropen: b.png", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        std::string request;
        EXPECT_EQ(tvirtualbrowserbasic::hostopenrequest(r.file, request), r.sent);
        EXPECT_EQ(request, r.sent ? std::string("open: ") + r.file : "");
    }
    page->hostsender = [](const std::string&, bool) { return false; };
    select("a.bmp");
    EXPECT_FALSE(page->sendopen());
    // The earlier success had left 1 here, so a failed send must actively set the result back to
    // 0.
    EXPECT_EQ(page->openresult, 0);
}

} // namespace
} // namespace tolvex
