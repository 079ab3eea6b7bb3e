// The clock settings page on a headless settings window over a small data set: the slots its
// controls declare, the lists' limits and heights, the enabling rules, picks that play a
// sample, the captions, the row icons and closing while something sounds.
#include "clock/page/tolvex.h"

#include "audio/midi/midibasic.h"
#include "audio/player/virtualmusicplayer.h"
#include "clock/clockfixture.h"
#include "clock/clockslotstable.h"
#include "clock/clockstartup.h"
#include "clock/controls/alarmbasic.h"
#include "clock/dial/tolvexface.h"
#include "core/services/shellservices.h"
#include "imaging/pixels/virtualbitmap.h"
#include "platform/sound/mediadevice.h"
#include "platform/win/headless.h"
#include "tests/support/services.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualchart.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/lists/virtuallist.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpages.h"

#include <algorithm>
#include <climits>
#include <map>

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

const std::string strike = smfbytes({{72, 300}});

// n items of a kind, named by letter and number.
std::vector<std::pair<std::string, std::string>> items(const std::string& prefix, int n, const std::string& value,
                                                       const std::string& extension = ".x") {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(prefix + "item" + char('a' + i) + extension, value);
    return out;
}

class ClockPage : public clockfixture {
protected:
    void SetUp() override {
        clockfixture::SetUp();
        if (HasFatalFailure()) return;
        // A store of the page's own, so that it declares every slot itself.
        delete store;
        storageslot = nullptr;
        store = defaultsettings();
        savedpg = pgslot;
        pgslot = nullptr;
        pg = trootobject::createinslot<tpg>(&pgslot);
        pg->started = 1;
        plat::win::useheadless();
        headless::setscreensize(1024, 768);
        headless::clearmessageboxes();
        registervirtualformclass();
        standardcolors = standardpreset();
        titlecolors = titlepreset();
        createfontmaps();
    }
    void TearDown() override {
        settings.reset();
        freefontmaps();
        unregistervirtualformclass();
        delete pg;
        pgslot = savedpg;
        clockfixture::TearDown();
    }
    // The dial over the items (by default 12 faces, 3 chimes, 3 styles, 2 modes) and the
    // settings window with its page set and the page.
    void build(std::vector<std::pair<std::string, std::string>> store = {}) {
        if (store.empty()) {
            for (auto list : {items("F", 12, "face"), items("1", 3, strike, ".mid"),
                              std::vector<std::pair<std::string, std::string>>{{"0itema.mid", strike},
                                                                               {"2itemb.mid", strike},
                                                                               {"Tintro.txt", "test: i s\r\n"},
                                                                               {"Tplain.txt", "test: s s\r\n"},
                                                                               {"Tending.txt", "test: d s\r\n"}},
                              items("M", 2, "00: 1\r\n")})
                store.insert(store.end(), list.begin(), list.end());
        }
        makedial(store);
        dial->applied = true;
        settings = std::make_unique<tvirtualform>();
        settings->setbounds({0, 0, 580, 640});
        settings->addcontrol("pages", "", "", "", placerow, nullptr, {});
        page = tvirtualcontrol::create<ttolvex>(settings.get(), dial);
        ASSERT_NE(page, nullptr);
    }
    // The limits a slot applies, found by storing values far outside any.
    std::pair<int32_t, int32_t> limitsof(int slot) {
        const std::string kept = store->gettext(slot);
        store->setint(slot, INT32_MIN);
        const int32_t low = store->getint(slot);
        store->setint(slot, INT32_MAX);
        const int32_t high = store->getint(slot);
        store->settext(slot, kept);
        return {low, high};
    }
    // Runs the timers every millisecond for the span.
    void run(uint32_t ms) { runto(tick + ms); }

    trootobject* savedpg = nullptr;
    tpg* pg = nullptr;
    std::unique_ptr<tvirtualform> settings;
    ttolvex* page = nullptr;
};

TEST_F(ClockPage, TheControlsDeclareTheClocksSlotsWithTypesDefaultsAndLimits) {
    build();
    const std::map<int, int> listmaximum = {{500, 11}, {510, 2}, {511, 2}, {512, 1}};
    for (const clockslot& s : clockslots) {
        SCOPED_TRACE(s.slot);
        EXPECT_EQ(store->slottype(s.slot), s.type);
        EXPECT_EQ(store->getdefault(s.slot), s.value);
        auto [low, high] = limitsof(s.slot);
        if (listmaximum.count(s.slot) != 0) {
            EXPECT_EQ(low, 0);
            EXPECT_EQ(high, listmaximum.at(s.slot));
        } else if (s.type == number && (s.minimum != 0 || s.maximum != 0)) {
            EXPECT_EQ(low, s.minimum);
            EXPECT_EQ(high, s.maximum);
        } else if (s.type == number) {
            EXPECT_EQ(low, INT32_MIN);
            EXPECT_EQ(high, INT32_MAX);
        }
    }
    // A fresh store holds the defaults; the modes list's "2" lies beyond its two modes.
    EXPECT_EQ(store->getint(526), 3276800);
    EXPECT_EQ(store->getint(506), 16739840);
    EXPECT_EQ(store->getint(512), 1);
}

TEST_F(ClockPage, ListsWithoutItemsAreLimitedToNothing) {
    build({{"Fonly.x", "face"}});
    for (int slot : {510, 511, 512}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(limitsof(slot), std::make_pair(0, 0));
    }
    EXPECT_EQ(limitsof(500), std::make_pair(0, 0));
    EXPECT_TRUE(headless::messageboxes().empty());
}

TEST_F(ClockPage, TheListsShowAtMostTheirRowsAndThePageIsTheFirstTab) {
    build();
    auto* pages = dynamic_cast<tvirtualpages*>(settings->pageset);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->page(0), page);
    EXPECT_EQ(page->tabbutton != nullptr ? page->tabbutton->caption() : "", "&Settings");
    ASSERT_NE(page->tabset, nullptr);
    EXPECT_EQ(page->tabset->count(), 3);
    settings->show();
    for (int tab : {0, 1}) {
        page->tabset->showpage(tab);
        settings->arrange();
    }
    EXPECT_EQ(page->dialslist->count, 12);
    EXPECT_EQ(page->dialslist->visiblerows(), 8);
    EXPECT_EQ(page->movementlist->visiblerows(), 4);
    EXPECT_EQ(page->chimeslist->visiblerows(), 3);
    EXPECT_EQ(page->modeslist->visiblerows(), 2);
    EXPECT_EQ(page->movementlist->lines(), (std::vector<std::string>{"Normal", "2x Rate", "3x Rate", "Continuous"}));
}

TEST_F(ClockPage, WithoutAPageSetOrAFaceItSaysSoAndGoesOn) {
    makedial({{"Fonly.x", "face"}});
    settings = std::make_unique<tvirtualform>();
    std::vector<testing::messagerecord> shown;
    page = testing::answering({testing::acknowledge(shown)},
                              [&] { return tvirtualcontrol::create<ttolvex>(settings.get(), nullptr); });
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Invalid control");
    EXPECT_NE(page->sizebar, nullptr);
    page->refresh();
    page->linkclick(page->playchimelink);
    EXPECT_FALSE(page->sounding());
}

TEST_F(ClockPage, TheEnablingRulesFollowTheFaceTheStyleAndTheTicks) {
    build();
    const struct {
        bool tinted, custom, quarter, chimes, antique;
        bool grid, customtick, modes, antiquetick;
    } cases[] = {
        {true, true, true, true, true, true, true, true, true},
        {true, false, false, true, false, false, true, false, false},
        {false, true, true, false, true, false, false, false, true}, // centre not black: no colours
        {false, false, true, true, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tinted) + std::to_string(c.custom) + std::to_string(c.quarter));
        dial->tinted = c.tinted;
        dial->quarterstyle = c.quarter;
        dial->antiquecapable = c.antique;
        page->customcolourstick->setchecked(c.custom);
        store->setbool(514, c.chimes);
        page->refresh();
        EXPECT_EQ(page->colourgrid->enabled != 0, c.grid);
        EXPECT_EQ(page->customcolourstick->enabled != 0, c.customtick);
        EXPECT_EQ(page->modeslist->enabled != 0, c.modes);
        EXPECT_EQ(page->antiquetick->enabled != 0, c.antiquetick);
        EXPECT_FALSE(page->volumeslink->enabled); // no volume program is known here
    }
}

TEST_F(ClockPage, APickedChimePlaysItsSampleWhenTheTickAppliesItAndOnlyWithChimesOn) {
    build();
    run(200);
    for (bool chimes : {true, false}) {
        SCOPED_TRACE(chimes);
        store->setbool(514, chimes);
        const int row = chimes ? 1 : 2;
        const uint32_t from = tick;
        page->chimeslist->setitemindex(row); // the pick is only remembered
        EXPECT_EQ(page->pendingpick, page->chimeslist);
        EXPECT_NE(store->getint(510), row);
        run(100); // the page's next tick applies it and queues the sample
        EXPECT_EQ(page->pendingpick, nullptr);
        EXPECT_EQ(store->getint(510), row);
        EXPECT_EQ(page->sounding(), chimes);
        // The chime player starts on the queue at once rather than at its idle tick, up to
        // half a second away, and takes a letter every 50 ms: "+", the style's "i" (a blank
        // for this chime without an introduction), the blank, then the strike sounds.
        run(800);
        const auto heard = noteons(from);
        if (chimes) {
            ASSERT_FALSE(heard.empty());
            EXPECT_LE(heard[0].first, 350u);
            page->silence();
            run(200);
        } else {
            EXPECT_TRUE(heard.empty());
        }
    }
}

TEST_F(ClockPage, ChangesApplyOnlyOnceStartedAndWhileTheStoreIsNotSuspended) {
    build();
    page->sizebar->setparams(20, 150, 400, true);
    run(100);
    pg->started = 0;
    page->sizebar->setparams(20, 200, 400, true);
    EXPECT_EQ(store->getint(501), 150); // not before the start-up has ended
    pg->started = 1;
    store->suspended = true;
    page->sizebar->setparams(20, 250, 400, true);
    page->chimeslist->setitemindex(2);
    EXPECT_EQ(page->pendingpick, nullptr); // a pick while suspended is not remembered
    store->suspended = false;
    EXPECT_EQ(store->getint(501), 150);
    page->sizebar->setparams(20, 300, 400, true);
    EXPECT_EQ(store->getint(501), 300);
    EXPECT_EQ(page->sizelabel->caption(), "Size 300%");
}

TEST_F(ClockPage, CaptionsShowThePercentagesAndTheChimeSpeedFollowsItsTick) {
    build();
    store->setint(527, 30);
    store->setint(528, 70);
    store->setint(523, 200);
    store->setbool(522, true);
    page->updatecaptions();
    EXPECT_EQ(page->sizelabel->caption(), "Size 100%");
    EXPECT_EQ(page->smoothdialtick->caption(), "Smooth Dial 30%");
    EXPECT_EQ(page->smoothhandstick->caption(), "Smooth Hands 70%");
    EXPECT_EQ(page->chimespeedtick->caption(), "Chime Speed 200%");
    EXPECT_EQ(dial->chime->tempo(), 200);
    store->setbool(522, false);
    page->settingsnotify(3);
    EXPECT_EQ(dial->chime->tempo(), 100);
}

TEST_F(ClockPage, RowIconsFollowTheHighlightedStyle) {
    // Chime a has an introduction, chime b an ending, chime c neither.
    build();
    auto iconof = [&](tvirtualcontrol* list, int row) {
        int cell = -1;
        tvirtualimage* image = nullptr;
        page->rowicon(list, row, cell, image);
        for (int i = 0; i < 4; ++i)
            if (image == page->icons[i].get()) return i + 1;
        return 0;
    };
    const struct {
        const char* style;
        std::array<int, 3> chimes;
    } cases[] = {
        {"Intro", {1, 2, 2}}, // introduction first: the intro icon where the chime has one
        {"Plain", {2, 2, 2}},
        {"Ending", {4, 3, 4}}, // ending first: the ending icon, else blank
    };
    const auto& styles = page->styleslist->lines();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const int index = int(std::find(styles.begin(), styles.end(), c.style) - styles.begin());
        ASSERT_LT(index, 3);
        store->setint(511, index);
        page->styleslist->setitemindex(index);
        page->updatecaptions();
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(iconof(page->chimeslist, row), c.chimes[row]) << row;
        EXPECT_EQ(iconof(page->styleslist, index), int(&c - cases) + 1);
    }
    EXPECT_FALSE(page->styleintro); // the ending style's test holds no "i"
}

TEST_F(ClockPage, ClosingSilencesTheChimeFirstAndIsReadyOnlyOnceNothingSounds) {
    build();
    run(200);
    EXPECT_EQ(settings->readytoclose, 0);
    page->linkclick(page->playchimelink);
    run(100);
    ASSERT_TRUE(page->sounding());
    page->refresh();
    EXPECT_TRUE(page->stoplink->enabled);
    // Closing: the page's ticks run while the program's state says so (here without the timer
    // service, which would shut the test's framework down).
    programstate = 1;
    page->tick();
    EXPECT_TRUE(page->silenced);
    EXPECT_EQ(settings->readytoclose, 0);
    // The chime player stops within a few of its steps; until then the window is not ready.
    for (int step = 0; step < 10 && page->sounding(); ++step) {
        page->tick();
        EXPECT_EQ(settings->readytoclose, 0);
        tick += 50;
        dial->chime->tick(nullptr);
        dial->chime->midi->tick(nullptr);
    }
    EXPECT_FALSE(page->sounding());
    page->tick();
    EXPECT_EQ(settings->readytoclose, 1);
    programstate = 0;
}

TEST_F(ClockPage, ClosingStopsARingingAlarmFirst) {
    plat::sound::usemediadevice(std::make_shared<plat::sound::fakemediadevice>());
    build();
    ASSERT_NE(page->alarms[1], nullptr);
    tvirtualmusicplayer* player = addalarmplayer(settings.get(), 2);
    ASSERT_NE(player, nullptr);
    page->alarms[1]->setplayer(player);
    EXPECT_EQ(page->alarms[1]->timemode, 1);
    player->setplaying(true); // ringing
    EXPECT_TRUE(page->sounding());
    programstate = 1;
    page->tick();
    EXPECT_FALSE(player->isplaying());
    EXPECT_TRUE(page->silenced);
    EXPECT_EQ(settings->readytoclose, 0);
    page->tick();
    EXPECT_EQ(settings->readytoclose, 1);
    programstate = 0;
    settings.reset();
    plat::sound::usemediadevice(nullptr);
}

TEST_F(ClockPage, TheChartShowsTheTimersBusyShare) {
    build();
    run(600);
    EXPECT_EQ(page->cpuchart->suffix.rfind("CPU ", 0), 0u);
    EXPECT_EQ(page->cpuchart->suffix.back(), '%');
    EXPECT_EQ(page->cpuchart->flags, 74);
    EXPECT_FALSE(page->stoplink->enabled);
}

} // namespace
} // namespace tolvex
