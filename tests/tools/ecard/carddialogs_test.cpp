// The card page's settings dialog, graphical text, menu icon, drawing, start-up step and volume
// on the headless back end inside a temporary root; the dialogs are answered by the fixture.
#include "tools/ecard/electroniccard.h"

#include "core/containers/tdynamicvars.h"
#include "core/services/filedialogs.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "platform/sound/mixer.h"
#include "platform/win/win.h"
#include "tests/imaging/formats/moviebuilder.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/tools/ecard/cardfixture.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualcolor.h"
#include "toolkit/text/virtualdroplist.h"
#include "toolkit/text/virtualedit.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using namespace tolvex::testing;

// Every control of a kind below the root, in tree order.
template <class T> void collect(tvirtualcontrol* root, std::vector<T*>& into) {
    // A control comes before its children and siblings keep their order, so the tests can pick
    // controls by index. An object of a class derived from T is collected too. Null is accepted
    // for the root as well as for a list of children.
    if (root == nullptr) return;
    if (auto* c = dynamic_cast<T*>(root)) into.push_back(c);
    if (root->children == nullptr) return;
    for (int i = 0; i < root->children->count(); ++i)
        collect(root->children->item(i), into);
}

// The pointers belong to the dialog and are good only while it is open, so the tests call this
// from steps that run inside the dialog.
template <class T> std::vector<T*> controlsof(tvirtualdlg& dialog) {
    std::vector<T*> found;
    collect(dialog.rootpage, found);
    return found;
}

// Adds to the card fixture a queue of answers for the file dialogs, removed again before the card
// itself is torn down.
class CardPage : public ElectronicCard {
protected:
    void TearDown() override {
        setfiledialoganswer(nullptr);
        ElectronicCard::TearDown();
    }
    // The file dialogs answer these files in turn.
    void answerfiles(std::vector<std::string> files) {
        // The handler is a copyable function object; through the shared pointer all its copies
        // take from one queue. Once that is empty the dialog counts as cancelled.
        auto queue = std::make_shared<std::vector<std::string>>(std::move(files));
        setfiledialoganswer([queue](bool, const std::string&, std::string& path) {
            if (queue->empty()) return false;
            path = queue->front();
            queue->erase(queue->begin());
            return true;
        });
    }
    plat::rect client() { return page->surface->clientrectonform(); }
};

TEST_F(CardPage, TheSettingsDialogStoresClampedValuesAndResizesTheWindow) {
    showandarrange();
    int width = 0, height = 0;
    std::string caption, focused;
    // The steps run while settingsdialog() is still at work, so what the test needs after closing
    // is copied into locals here. The comma in the last argument gives answering a value whatever
    // the call itself returns.
    answering({look([&](tvirtualdlg& d) {
                   width = d.width();
                   height = d.height();
                   caption = d.caption();
                   const auto lists = controlsof<tvirtualdroplist>(d);
                   // In tree order the lists are width, height and frame size. A failed assert
                   // leaves only this lambda, so the script still goes on to close the dialog.
                   ASSERT_EQ(lists.size(), 3u);
                   EXPECT_EQ(lists[0]->gettext(), "400");
                   EXPECT_EQ(lists[2]->gettext(), "52");
                   // The focus may be on the list itself or on the edit box inside it.
                   EXPECT_TRUE(d.focused == lists[0] || d.focused == static_cast<tvirtualcontrol*>(lists[0]->editbox));
                   lists[0]->settext("10"); // below the least: 50
                   lists[1]->settext("300");
                   lists[2]->settext("500"); // beyond the frame's cap: 200
                   const auto styles = controlsof<tvirtualdropliststatic>(d);
                   ASSERT_EQ(styles.size(), 1u);
                   EXPECT_EQ(styles[0]->itemtext(), "Gallery");
                   // Index 3 is the style stored as "modern".
                   styles[0]->setitemindex(3);
                   const auto colours = controlsof<tvirtualcolor>(d);
                   ASSERT_EQ(colours.size(), 2u);
                   colours[0]->setcolor(plat::rgb(10, 20, 30));
                   colours[1]->setcolor(plat::rgb(40, 50, 60));
               }),
               press(1)},
              [&] { return page->settingsdialog(), true; });
    EXPECT_EQ(width, 350);
    EXPECT_EQ(height, 350);
    EXPECT_EQ(caption, "Settings");
    EXPECT_EQ(page->card->getint("background.width"), 50);
    EXPECT_EQ(page->card->getint("background.height"), 300);
    EXPECT_EQ(page->card->getint("frame.size"), 200);
    EXPECT_EQ(page->card->get("frame.style"), "modern");
    EXPECT_EQ(page->card->getint("background.color"), int32_t(plat::rgb(10, 20, 30)));
    EXPECT_EQ(page->card->getint("frame.color"), int32_t(plat::rgb(40, 50, 60)));
    // The window is the background plus the frame on both sides: 50 + 400 = 450 wide and 300 + 400
    // = 700 high, from the clamped values.
    EXPECT_EQ(form->width(), 50 + 2 * 200);
    EXPECT_EQ(form->height(), 300 + 2 * 200);

    // Cancelled, nothing changes.
    answering({look([](tvirtualdlg& d) { controlsof<tvirtualdroplist>(d)[0]->settext("640"); }), press(2)},
              [&] { return page->settingsdialog(), true; });
    EXPECT_EQ(page->card->getint("background.width"), 50);
}

TEST_F(CardPage, TickBoxesTakeEffectAtOnceAndCancelUndoesThem) {
    // Only the cursor file is put on disk; the icon chosen later does not exist.
    root.put("arrow.cur", "arrow cursor bytes");
    page->card->set("cursor.link", "link cursor bytes");
    page->card->set("icon", "");
    std::vector<bool> before, after;
    const auto ticked = [](tvirtualdlg& d) {
        std::vector<bool> out;
        for (tvirtualtick* t : controlsof<tvirtualtick>(d))
            out.push_back(t->checked());
        return out;
    };
    std::string arrow, link, icon, slot400;
    // Two answers are enough for three clicks. The arrow and the icon are empty, so ticking them
    // asks for a file; the link cursor has content, so its click only clears it.
    answerfiles({"C:\\arrow.cur", "C:\\missing.ico"});
    // The card and the slot are read while the dialog is open, because Cancel is about to undo the
    // changes.
    answering({look([&](tvirtualdlg& d) {
                   before = ticked(d);
                   const auto ticks = controlsof<tvirtualtick>(d);
                   ASSERT_EQ(ticks.size(), 3u);
                   for (tvirtualtick* t : ticks)
                       t->click();
                   after = ticked(d);
                   arrow = page->card->get("cursor.arrow");
                   link = page->card->get("cursor.link");
                   icon = page->card->get("icon");
                   slot400 = store->gettext(400);
               }),
               press(2)},
              [&] { return page->settingsdialog(), true; });
    // A box is ticked when its card value is not empty, which at first is true of the link cursor
    // alone.
    EXPECT_EQ(before, (std::vector<bool>{false, true, false}));
    // The cursor file is taken, the customised link cursor emptied, the unreadable icon ignored.
    EXPECT_EQ(after, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(arrow, "arrow cursor bytes");
    EXPECT_EQ(link, "");
    EXPECT_EQ(icon, "");
    EXPECT_EQ(slot400, "arrow cursor bytes");
    // Cancel puts back what the tick boxes changed, and the cursors with them.
    EXPECT_EQ(page->card->get("cursor.arrow"), "");
    EXPECT_EQ(page->card->get("cursor.link"), "link cursor bytes");
    // Slots 400 and 401 follow the card's arrow and link cursors, so they have to go back as well.
    EXPECT_EQ(store->gettext(400), "");
    EXPECT_EQ(store->gettext(401), "link cursor bytes");
    // The page keeps pointers to the three boxes during the dialog; they are null again once the
    // boxes are gone.
    EXPECT_TRUE(page->dialogticks == (std::array<tvirtualtick*, 3>{}));
}

TEST_F(CardPage, GraphicalTextIsOneFrameOrAFlashingStrip) {
    showandarrange();
    struct row {
        const char* rate;
        int frames, delay;
    };
    // The order matters: the static text comes first, and its width is what the flashing one is
    // measured against.
    const row rows[] = {{"0 - Static", 1, 0}, {"250", 2, 250}};
    int onewidth = 0;
    // The index serves both the rows and the card's items, as each round fills the next free item.
    for (size_t n = 0; n < std::size(rows); ++n) {
        const row& r = rows[n];
        SCOPED_TRACE(r.rate);
        std::string label;
        // The first dialog is accepted as it stands, and the second asks for the rate.
        answering({press(1), look([&](tvirtualdlg& d) {
                       const auto lists = controlsof<tvirtualdroplist>(d);
                       ASSERT_EQ(lists.size(), 1u);
                       // The last rate is offered first.
                       EXPECT_EQ(lists[0]->gettext(), n == 0 ? "500" : "0");
                       EXPECT_NE(lists[0]->getitems().find("1000 - 1fps"), std::string::npos);
                       lists[0]->settext(r.rate);
                   }),
                   press(1)},
                  [&] { return page->addtext(30, 40), true; });
        ASSERT_TRUE(page->items[n].used);
        EXPECT_EQ(page->items[n].left, 30);
        EXPECT_EQ(page->items[n].top, 40);
        // The image is looked up after a tick, through the index of the core that the item refers
        // to.
        page->tick();
        const tbitmapenhanced* image = page->cores[size_t(page->items[n].core)].image.get();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->info.format, "GIF");
        EXPECT_EQ(image->info.frames, r.frames);
        EXPECT_EQ(image->info.transparent, 1);
        if (r.frames == 1) onewidth = image->width();
        if (r.frames == 2) {
            EXPECT_EQ(image->info.delay, r.delay);
            // The two frames lie side by side in one image, so the strip is twice as wide as the
            // same text without flashing.
            EXPECT_EQ(image->width(), 2 * onewidth);
            // The black half is the ground of the text brush: the flash frame shows the card.
            EXPECT_EQ(image->pixel(image->width() - 1, image->height() - 1), image->pixel(0, 0));
        }
    }
    EXPECT_EQ(page->flashrate, 250);
}

TEST_F(CardPage, TheMenuIconSitsInTheCornerAndHidesWhileTheMouseIsStill) {
    // Painting comes first, and the icon and its size are then taken from the page.
    paint();
    ASSERT_NE(page->menuicon, nullptr);
    const int w = page->menuicon->width(), h = page->menuicon->height();
    ASSERT_GT(w, 0);
    const int cw = page->surface->clientwidth(), ch = page->surface->clientheight();
    // The icon fills the last w columns and h rows of the client area. The first and last pixels
    // inside count as over it; one pixel left, above or past the right edge does not.
    const struct {
        int x, y;
        bool over;
    } points[] = {{cw - 1, ch - 1, true},      {cw - w, ch - h, true}, {cw - w - 1, ch - 1, false},
                  {cw - 1, ch - h - 1, false}, {cw, ch - 1, false},    {0, 0, false}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(page->overmenuicon(p.x, p.y), p.over);
    }
    // The link cursor and a hint over the icon and over a linked item; else neither.
    auto item = std::make_unique<tbitmapenhanced>(20, 20);
    // The image is 20 by 20 and the item below sits at 0, 0, so 5, 5 is over it and 50, 50 is not.
    page->cores[0].image = std::move(item);
    page->items[0] = tcarditem{true, 0, 0, 0, "www.example.com"};
    const struct {
        int x, y;
        const char* hint;
    } pointers[] = {{cw - 1, ch - 1, "Show Menu"}, {5, 5, "Web Link: http://www.example.com"}, {50, 50, ""}};
    for (const auto& p : pointers) {
        SCOPED_TRACE(p.hint);
        page->pointerfeedback(p.x, p.y);
        EXPECT_EQ(page->surface->hinttext, p.hint);
        // The link cursor, kind 1, goes with a hint that is not empty.
        EXPECT_EQ(page->surface->cursorkind, *p.hint != 0 ? 1 : 0);
    }
    // Emptied again so that the checks below deal with the icon alone.
    page->items[0] = tcarditem();
    // Drawn keyed: its ground shows the card, its picture the icon.
    const plat::rect c = client();
    const plat::color white = plat::rgb(255, 255, 255);
    EXPECT_EQ(at(c.right - w, c.bottom - h), white);
    // The first pixel of the icon shows the white card through, but not all of its pixels do, so
    // the picture itself was drawn.
    EXPECT_FALSE(filled({c.right - w, c.bottom - h, c.right, c.bottom}, white));

    // The mouse still for 2 s hides it; the tick repaints.
    tpg* pg = getpg();
    // The last known position is set to where the cursor really is. Otherwise the tick would take
    // the difference for a movement and keep the icon visible.
    const plat::point cursor = plat::win::cursorpos();
    pg->lastcursorx = cursor.x;
    pg->lastcursory = cursor.y;
    // Moved back by 2500 ms, past the limit of 2 seconds.
    pg->lastmousemove = tickms() - 2500 * msfixed;
    page->tick();
    EXPECT_EQ(page->menuiconstate, "1");
    form->repaintwindow();
    EXPECT_TRUE(filled({c.right - w, c.bottom - h, c.right, c.bottom}, white));
    // The argument is how long the mouse has been still, in fixed-point milliseconds. The limit
    // itself already hides the icon, and 1 ms less shows it; the state is "1" for hidden and "0"
    // for shown.
    EXPECT_FALSE(page->updatemenuicon(2000 * msfixed));
    EXPECT_TRUE(page->updatemenuicon(1999 * msfixed));
    EXPECT_EQ(page->menuiconstate, "0");
}

TEST_F(CardPage, ATransparentImageLeavesItsKeyColourOut) {
    const plat::color key = plat::rgb(0, 200, 0), ink = plat::rgb(200, 0, 0), white = plat::rgb(255, 255, 255);
    for (int transparent = 0; transparent <= 1; ++transparent) {
        SCOPED_TRACE(transparent);
        auto image = std::make_unique<tbitmapenhanced>(3, 2);
        // The image is all key colour but for one ink pixel at 1, 1. With the item at 10, 20 that
        // pixel appears at 11, 21 whether or not the image is transparent.
        image->clear(key);
        image->setpixel(1, 1, ink);
        image->info.transparent = uint8_t(transparent);
        page->cores[0].image = std::move(image);
        page->items[0] = tcarditem{true, 0, 10, 20, {}};
        paint();
        const plat::rect c = client();
        EXPECT_EQ(at(c.left + 11, c.top + 21), ink);
        // Checked at the left and right end of the top row, where the key colour is either drawn
        // or gives way to the white card.
        EXPECT_EQ(at(c.left + 10, c.top + 20), transparent ? white : key);
        EXPECT_EQ(at(c.left + 12, c.top + 20), transparent ? white : key);
    }
    // A selected item shows its number and link in white on the card's marks.
    page->card->setint("background.color", int32_t(plat::rgb(0, 0, 0)));
    page->items[0].link = "www.example.com";
    EXPECT_EQ(form->draganywhere, 1);
    page->select(0);
    EXPECT_EQ(form->draganywhere, 0); // a drag moves the item, not the window
    paint();
    const plat::rect c = client();
    // The mark begins one pixel outside the item's corner at 10, 20.
    EXPECT_EQ(at(c.left + 9, c.top + 19), plat::rgb(0, 255, 0));
    // The image ends at column 12, so anything not black from column 15 on is the number or the
    // link.
    EXPECT_FALSE(filled({c.left + 15, c.top + 20, c.left + 120, c.top + 40}, plat::rgb(0, 0, 0)));
}

// A movie item draws its current frame at the item's place (each placed image keyed by its
// top-left pixel), its transparent colour (white without a movie colour) showing the card; only a movie with sound
// follows a sound track.
TEST_F(CardPage, AMovieDrawsItsFrameKeyed) {
    using namespace moviebuilder;
    const plat::color red = plat::rgb(255, 0, 0), blue = plat::rgb(0, 0, 255), black = plat::rgb(0, 0, 0);
    tvirtualmoviebasic movie;
    moviebuilder::setup(movie, 4, 3, -1);
    movie.setdelay(200);
    // The first frame has a red 2 by 2 image at 1, 1 and the second a blue 2 by 1 image at 0, 0.
    // They differ in place and colour, so drawing the wrong frame shows at once.
    addframe(movie, {{1, 1, addimage(movie, 2, 2, red)}});
    addframe(movie, {{0, 0, addimage(movie, 2, 1, blue)}});
    std::string data, error;
    // The movie goes through its saved form, so what is drawn later has been written and read
    // back.
    ASSERT_TRUE(movie.savedata(data, "aan", error, "BMP")) << error;
    // White is this movie's transparent colour and would not show on a white card. On black, a
    // white pixel drawn by mistake stands out.
    page->card->setint("background.color", int32_t(black));
    ASSERT_TRUE(page->addanimation(10, 20, data, error)) << error;
    // With no item selected, no marks or number are painted over the pixels compared below.
    page->select(-1);
    showandarrange();
    page->tick();
    tcardcore& core = page->cores[size_t(page->items[0].core)];
    ASSERT_NE(core.image, nullptr);
    ASSERT_EQ(core.image->hasmovie, 1);
    EXPECT_EQ(telectroniccard::soundtrack(*core.image), nullptr);
    EXPECT_EQ(telectroniccard::framesizeof(*core.image), (plat::point{4, 3}));
    EXPECT_TRUE(core.animated);
    const std::vector<std::pair<plat::color, char>> key = {{black, '.'}, {red, 'R'}, {blue, 'B'}};
    // Repaints and cuts out the 4 by 3 pixels at the item's place, 10, 20, written as one letter a
    // pixel.
    const auto itempicture = [&] {
        form->repaintwindow();
        const plat::rect c = client();
        plat::bitmap cut(4, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                cut.setpixel(x, y, at(c.left + 10 + x, c.top + 20 + y));
        return moviebuilder::picture(cut, key);
    };
    // The red square covers columns 1 and 2 of rows 1 and 2. Its top-left pixel is keyed out,
    // which leaves three red ones.
    EXPECT_EQ(itempicture(), (std::vector<std::string>{"....", "..R.", ".RR."}));
    // The item covers columns 10 to 13 and rows 20 to 22. The pixel at 13, 22 is transparent in
    // this frame and is still a hit, so the whole frame counts and not just what is drawn.
    EXPECT_EQ(page->itemat(13, 22), 0);
    EXPECT_EQ(page->itemat(14, 22), -1);
    core.frame = 1;
    // The first of the two blue pixels is the key, so only the one in column 1 is left.
    EXPECT_EQ(itempicture(), (std::vector<std::string>{".B..", "....", "...."}));
    // A sound that is not empty is enough for the movie to be given as the track to follow;
    // without one the result was null.
    core.image->movie->sound = "RIFF";
    EXPECT_EQ(telectroniccard::soundtrack(*core.image), core.image->movie.get());
}

TEST_F(CardPage, LoadingMinimisesAndTheStartUpStepRestoresAndShowsTheTips) {
    paint();
    std::string file = "C:\\card.exe";
    ASSERT_TRUE(page->saveas(file));
    // Set by hand so that the next start-up step has tips to show.
    page->tipspending = true;
    ASSERT_TRUE(page->load(file));
    EXPECT_TRUE(form->handle()->minimized());
    // Loading only notes that the step is due; the next tick carries it out and brings the window
    // back.
    EXPECT_TRUE(page->startuppending);
    std::vector<std::string> tips;
    bool held = false;
    // The first step notes whether shutdown is held while the tips are open, and the second reads
    // their text. After that the hold must be gone.
    answering({look([&](tvirtualdlg&) { held = shutdownheld(); }), readpage(tips)}, [&] { return page->tick(), true; });
    // A close asked for while the tips are open waits until they are gone.
    EXPECT_TRUE(held);
    EXPECT_FALSE(shutdownheld());
    EXPECT_FALSE(form->handle()->minimized());
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_NE(tips[0].find("Right click card surface for editing menu"), std::string::npos) << tips[0];
    EXPECT_NE(tips[0].find("Drag and drop animations, images and music onto card surface"), std::string::npos);
    EXPECT_NE(tips[0].find("Click and drag animations into position"), std::string::npos);
    // Only the first time.
    ASSERT_TRUE(page->load(file));
    // Run without a script: no tips are expected this time, though the window is still restored.
    page->tick();
    EXPECT_FALSE(form->handle()->minimized());
    EXPECT_FALSE(showatstart);
}

TEST_F(CardPage, TheVolumeIsRaisedOncePerPage) {
    // The test keeps its own pointer to the mixer, so it can set the volumes and read back what
    // the page did to them.
    auto fake = std::make_shared<plat::sound::fakemixer>();
    plat::sound::usemixer(fake);
    using plat::sound::volumes;
    // One percent is 655 units. The limit is 25 %, and in the unequal row the lowest channel is at
    // 30 %, so levelling the others down to it is enough.
    const struct {
        volumes channels, after;
    } rows[] = {
        {volumes::all(655 * 10), volumes::all(655 * 25)},                   // 10 %: raised to 25 %
        {volumes::all(655 * 24), volumes::all(655 * 25)},                   // 24 %: still raised
        {{655 * 60, 655 * 60, 655 * 30, 655 * 30}, volumes::all(655 * 30)}, // unequal: all at the lowest
        {volumes::all(655 * 40), volumes::all(655 * 40)},                   // equal and loud enough: left alone
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.channels.midiright);
        fake->values = r.channels;
        // The page clears this once it has acted, so each row has to set it again.
        page->volumepending = true;
        page->raisevolume();
        EXPECT_EQ(fake->values, r.after);
        // Once per page.
        fake->values = volumes::all(0);
        page->raisevolume();
        EXPECT_EQ(fake->values, volumes::all(0));
    }
    // Replaces the fake, which would otherwise stay in use after this test.
    plat::sound::usemixer(std::make_shared<plat::sound::nomixer>());
}

} // namespace
} // namespace tolvex
