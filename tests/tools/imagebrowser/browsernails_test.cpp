// The image browser page on the headless back end over a test folder of pictures: the switch
// argument against the state, the panel's state across a restart, refresh against resample, the
// toolbar's enabling and the settings menu's sort texts.
#include "tools/imagebrowser/browsernails.h"

#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "platform/app/app.h"
#include "platform/gfx/bmp.h"
#include "platform/sys/time.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/nav/virtualnav.h"
#include "tools/thumbnails/virtualthumbnails.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tolvex {
namespace {

uint32_t fakenow = 0;
constexpr int slot = 500;

class BrowserNails : public testing::pagetest {
protected:
    testsupport::temporaryroot root;
    tvirtualbrowsernails* page = nullptr;

    void SetUp() override {
        pagetest::SetUp();
        plat::sys::settickSource([] { return fakenow; });
        resettickclock();
        fakenow = 1000;
        tickms();
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
            plat::bitmap b(8, 6);
            b.clear(0x2040FF);
            std::string data;
            ASSERT_TRUE(plat::encodebmp(b, data));
            root.put(std::string("pics/") + name, data);
        }
        std::filesystem::create_directories(root.n("empty"));
        form->addcontrol(nullptr, "pages", "", 3);
        make();
    }
    void TearDown() override {
        switchargument.clear();
        form.reset();
        for (int i = 0; i < 5000 && livetasks.load() > 0; ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        plat::sys::settickSource(nullptr);
        resettickclock();
        pagetest::TearDown();
    }
    void make() {
        page = tvirtualbrowsernails::create(form.get(), "", "", slot);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->grid, nullptr);
        ASSERT_NE(page->nav, nullptr);
        showandarrange();
    }
    void open(const std::string& folder) {
        store->settext(slot, "folder: C:\\" + folder + "\\\r\n");
        page->settingsnotify(2);
    }
    // Ticks the page and the grid until the clock passed ms more, then lets the grid finish.
    void advance(int ms) {
        for (int i = 0; i < ms / 50; ++i) {
            fakenow += 50;
            page->tick();
            page->grid->tick();
        }
        for (int i = 0; i < 20000 && page->grid->loading != 0; ++i) {
            plat::app::processmessages();
            if (page->grid->loading != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(BrowserNails, TheSwitchArgumentWinsOverTheState) {
    store->settext(slot, "folder: C:\\empty\\\r\n");
    switchargument = "C:\\pics";
    page->settingsnotify(2);
    EXPECT_EQ(page->nav->currentfolder, "C:\\pics\\");
    advance(200);
    EXPECT_EQ(page->grid->loadedfolder, "C:\\pics\\");
    EXPECT_EQ(page->grid->count, 3);
}

TEST_F(BrowserNails, AHiddenPanelStaysHiddenAfterARestart) {
    open("pics");
    EXPECT_EQ(page->panelsplitsize, -250);
    page->click(page->navlink);
    EXPECT_EQ(page->panelsplitsize, 0);
    EXPECT_NE(store->gettext(slot).find("nav: 0"), std::string::npos);
    // A new window over the same settings store.
    form.reset();
    form = std::make_unique<tvirtualform>();
    form->setbounds({0, 0, 580, 640});
    form->addcontrol(nullptr, "pages", "", 3);
    make();
    page->settingsnotify(2);
    EXPECT_EQ(page->panelsplitsize, 0);
}

TEST_F(BrowserNails, RefreshKeepsTheCacheAndResampleMakesEveryThumbnailAgain) {
    open("pics");
    advance(200);
    ASSERT_EQ(page->grid->donecount, 3);
    const int64_t first = thumbnailrenders.load();
    page->click(page->refreshlink);
    advance(200);
    EXPECT_EQ(page->grid->donecount, 3);
    EXPECT_EQ(thumbnailrenders.load(), first);
    page->asker = [](const std::string& question) { return question == "Resample all the thumbnails?"; };
    page->menucommand(tvirtualbrowsernails::tagresample);
    advance(200);
    EXPECT_EQ(thumbnailrenders.load(), first + 3);
}

TEST_F(BrowserNails, WithNoFileTheFileActionsAreDisabledWithinHalfASecond) {
    open("pics");
    advance(600);
    ASSERT_FALSE(page->currentfile().empty()); // a reload selects the first picture
    EXPECT_TRUE(page->openlink->isenabled());
    EXPECT_TRUE(page->printlink->isenabled());
    open("empty");
    advance(500);
    EXPECT_EQ(page->currentfile(), "");
    for (tvirtuallink* link : {page->openlink, page->printlink, page->copylink, page->saveaslink})
        EXPECT_FALSE(link->isenabled());
}

TEST_F(BrowserNails, SettingsMenuSetsTheSortText) {
    struct row {
        const char* before;
        int32_t tag;
        const char* after;
    };
    const row rows[] = {
        {"10", tvirtualbrowsernails::tagdescending, "00"},     {"02", tvirtualbrowsernails::tagascending, "12"},
        {"12", tvirtualbrowsernails::tagsortbyname + 3, "13"}, {"03", tvirtualbrowsernails::tagsortbyname + 1, "01"},
        {"x9", tvirtualbrowsernails::tagsortbyname, "00"}, // read as descending by type first
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.before);
        page->grid->sorttext = r.before;
        page->menucommand(r.tag);
        EXPECT_EQ(page->grid->sorttext, r.after);
    }
    EXPECT_NE(store->gettext(slot).find("sortby: 00"), std::string::npos);
}

// The details line is a part the grid makes and places itself: it paints below the grid, on the
// whole window's paint and again when a click on a thumbnail changes its text.
TEST_F(BrowserNails, DetailsLinePaintsBelowTheGrid) {
    open("pics");
    advance(600);
    paint();
    tvirtuallabel* label = page->grid->detailslabel;
    ASSERT_NE(label->caption().find("Name: a.bmp"), std::string::npos);
    const plat::rect r = label->formrect;
    ASSERT_FALSE(r.empty());
    const plat::color background = at(r.left, r.top);
    const plat::rect text{r.left, r.top, r.right, r.top + r.height() * 2 / 3};
    const plat::rect first = ink(text, background);
    EXPECT_GT(first.width(), 100) << "no text on the details line";
    const uint32_t paints = label->paints;
    EXPECT_GT(paints, 0u);
    // A click on the third thumbnail, through the window's own input: the new text reaches the
    // back buffer through the dirty-control paint.
    tvirtualthumbnails* grid = page->grid;
    plat::point third{-1, -1};
    for (int y = 0; y < grid->visibleheight() && third.x < 0; y += 4)
        for (int x = 0; x < grid->clientwidth() && third.x < 0; x += 4)
            if (grid->positionat(x, y) == 2) third = {x, y};
    ASSERT_GE(third.x, 0);
    const plat::rect client = grid->clientrectonform();
    form->formmousedown(0, client.left + third.x, client.top + third.y);
    form->formmouseup();
    EXPECT_EQ(grid->current, 2);
    advance(600);
    form->paintdirty();
    EXPECT_NE(label->caption().find("Name: c.bmp"), std::string::npos);
    EXPECT_GT(label->paints, paints);
    EXPECT_GT(ink(text, background).width(), 100);
}

} // namespace
} // namespace tolvex
