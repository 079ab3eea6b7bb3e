// The card's menu and what it starts on the headless back end: the entries shown and enabled
// in each mode, the item operations, card and music files, dropped files, requests from other
// instances, the information rows and the printed page.
#include "tools/ecard/electroniccard.h"

#include "core/containers/tdynamicvars.h"
#include "core/diag/debug.h"
#include "core/diag/messages.h"
#include "core/general/tbt.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/builtinkeys.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "platform/app/app.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/win/headless.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/popups/popupfixture.h"
#include "tests/tools/ecard/cardfixture.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/popups/popmenu.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using namespace tolvex::testing;

// Drives the card page through menu commands, clicks, keys and drops, and checks the items, card
// variables and dialogs that result. The fixture's page edits a new card; player() packs that
// page's present state into a second page that plays it, so a test prepares the first page before
// calling it. menuline() and order() turn the menu and the item list into short strings that can
// be compared whole. Where a command opens a dialog or a popup menu, the test passes the answering
// steps along with the call, since they have to run while the call is still in progress.
class CardMenu : public ElectronicCard {
protected:
    // The answer function a test installs refers to that test's local variables, so it is taken
    // away before the page is torn down.
    void TearDown() override {
        setfiledialoganswer(nullptr);
        ElectronicCard::TearDown();
    }
    // The menu as a line: titles in brackets, "|" for the separator, each entry's tag with "-"
    // when disabled and "*" when ticked.
    static std::string menuline(telectroniccard* card) {
        // buildmenu extends this text, and menuindexes reads from it which entries of the shared
        // menu list belong to the menu.
        std::string text = "MENU";
        card->buildmenu(text);
        tmenus* menus = getmenus();
        std::string out;
        for (int index : tmenus::menuindexes(text)) {
            const tmenuentry* e = menus->entry(index);
            if (!out.empty()) out += ' ';
            if (e->kind == "sep")
                out += '|';
            else if (e->kind == "titlesmall")
                out += "[" + e->caption + "]";
            else
                out +=
                    std::to_string(e->tag) + (e->enabled ? "" : "-") + (e->icon == builtinicon("*ticked*") ? "*" : "");
        }
        // The entry pointers lead into the shared list, so the menu is freed after the last of
        // them has been used.
        menus->freemenu(text);
        return out;
    }
    // A picture of one colour as "BMP" data.
    static std::string picture(int width, int height, plat::color colour = plat::rgb(200, 0, 0)) {
        tbitmapenhanced image;
        image.setsize(width, height);
        plat::canvas canvas(image);
        canvas.brush = {colour, plat::brushstyle::solid};
        canvas.fillrect({0, 0, width, height});
        // saveimage learns the wanted format from the image itself, so this is set before the
        // call.
        image.info.format = "BMP";
        std::string data, error;
        EXPECT_TRUE(saveimage(&image, data, error)) << error;
        return data;
    }
    // A page that plays this card, as a card program does.
    telectroniccard* player(bool protectedcard) {
        // The value is plain text and no real cipher text; for the menu it is enough that the
        // variable is not empty.
        if (protectedcard) page->card->set("protect", "enciphered password");
        std::string packed, enciphered, error;
        // The items live in the page's own array, so they are written into the card's variables
        // before those are packed; otherwise the pack would miss the latest changes.
        page->writeitems();
        EXPECT_TRUE(page->card->packex("ecard", packed, error));
        EXPECT_TRUE(tbtcrypttext(builtinkeys::cardkey, packed, enciphered, error, 1000, 1));
        // The page reads the payload while it is being created, so it is set just before make()
        // and cleared right after. Left in place, it would turn the next page a test makes into a
        // player as well.
        packedpayload = enciphered;
        telectroniccard* card = make();
        packedpayload.clear();
        return card;
    }
    void add(int left, int top, const std::string& data) {
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // without the item.
        std::string error;
        ASSERT_TRUE(page->addanimation(left, top, data, error)) << error;
    }
    // Which core each used item shows, in index order.
    std::string order() const {
        // The numbers are joined without a separator, so the string is clear while cores stay
        // below 10: items with cores 0, 1 and 0 give "010".
        std::string out;
        for (const tcarditem& item : page->items)
            if (item.used) out += std::to_string(item.core);
        return out;
    }
};

// Starts from an empty new card, where the entries that need an item or music are disabled and 904
// is disabled because the card is being edited already. The second state changes several things at
// once: the added item is selected and enables its entries, the sound enables 251, the tick moves
// from 112 to 103, and protection takes 904 out of the menu.
TEST_F(CardMenu, TheEntriesFollowTheModeTheSelectionAndTheProtection) {
    const std::string free = "[Edit] 100 101 102 104 [Settings] 200 103 112* [Music] 250 251- [Animations] 300 306 "
                             "307- 301- 304- | 302- 303- 305- [Options] 903 920 904- 901 910 900";
    EXPECT_EQ(menuline(page), free);
    add(10, 10, "picture");
    page->card->set("sound", "sound bytes");
    page->automaticcompression = false;
    page->card->set("protect", "enciphered password");
    EXPECT_EQ(menuline(page), "[Edit] 100 101 102 104 [Settings] 200 103* 112 [Music] 250 251 [Animations] 300 306 "
                              "307 301 304 | 302 303 305 [Options] 903 920 901 910 900");
    // Protection is lifted first, because player() packs the variables as they stand and would
    // otherwise make a protected card in both cases.
    page->card->set("protect", "");
    // A playing card has the options section alone, and 904 is enabled there unless the card is
    // protected.
    EXPECT_EQ(menuline(player(false)), "[Options] 903 920 904 901 910 900");
    EXPECT_EQ(menuline(player(true)), "[Options] 903 920 901 910 900");

    // Stop and play swap their entry; compression toggles.
    const auto caption = [&](int32_t tag) {
        // The menu is built afresh for each question, so the caption reflects the play state at
        // that moment. finditem turns the tag into the index that entry() expects.
        std::string text = "MENU";
        page->buildmenu(text);
        tmenus* menus = getmenus();
        const std::string found = menus->entry(menus->finditem(text, tag))->caption;
        menus->freemenu(text);
        return found;
    };
    // The caption names what the command will do next: a playstate of 0 offers "Stop" and 1 offers
    // "Play".
    EXPECT_EQ(caption(903), "Stop");
    page->menucommand(903);
    EXPECT_EQ(page->playstate, 1);
    EXPECT_EQ(caption(903), "Play");
    page->menucommand(903);
    EXPECT_EQ(page->playstate, 0);
    // Compression was switched off further up, so one command switches it on.
    page->menucommand(112);
    EXPECT_TRUE(page->automaticcompression);
}

TEST_F(CardMenu, ARightClickOnAnItemSelectsItAndOpensTheMenuThere) {
    showandarrange();
    form->handle()->activate();
    add(100, 100, picture(20, 20));
    page->tick();
    // Adding an item selects it, so the selection is cleared; afterwards it can come from the
    // click alone.
    page->select(-1);
    const plat::rect window = form->bounds(), client = page->surface->clientrectonform();
    // Injected mouse events take screen positions, so the window's and the surface's offsets are
    // added. The picture covers 100 to 119 both ways, which puts 110, 112 inside it.
    const plat::point at{window.left + client.left + 110, window.top + client.top + 112};
    bool shown = false;
    // The step in the first list runs while the second function's click has the menu open. It
    // returns early when there is no menu, so the test fails on "shown" and does not follow a null
    // pointer.
    runduring({[&] {
                  shown = page->menu != nullptr;
                  if (!shown) return;
                  // The row of "duplicate".
                  const int entry = getmenus()->finditem(page->menu->menu(), 301);
                  tvirtualpage* rows = page->menu->rowspage();
                  for (int i = 0; i < rows->children->count(); ++i)
                      if (rows->children->item(i)->tag == entry) clickon(rows->children->item(i));
              }},
              [&] {
                  using namespace plat::win::headless;
                  injectmouse(mouseaction::down, plat::win::mousebutton::right, at.x, at.y);
                  injectmouse(mouseaction::up, plat::win::mousebutton::right, at.x, at.y);
                  return true;
              });
    EXPECT_TRUE(shown);
    EXPECT_EQ(page->menu, nullptr);
    // The menu position is kept relative to the surface, without the window offsets that were
    // added for the click.
    EXPECT_EQ(page->menux, 110);
    EXPECT_EQ(page->menuy, 112);
    // Both items show core 0, since the copy shares its picture, and the copy lies 5 to the right
    // of 100.
    EXPECT_EQ(order(), "00");
    EXPECT_EQ(page->items[1].left, 105);
    EXPECT_EQ(page->selected, 1);
}

TEST_F(CardMenu, NewAndEditStartTheProgramAgain) {
    std::vector<std::string> started;
    // Takes the place of really starting a program. Arguments from all starts go into one list, so
    // its length also shows whether a command started something it should not.
    getmisc()->setstarter([&](const std::vector<std::string>& args) {
        started.insert(started.end(), args.begin(), args.end());
        return true;
    });
    const std::string keepexe = exename;
    exename = "C:\\cards\\birthday.exe";
    page->menucommand(100);
    telectroniccard* card = player(false);
    card->menucommand(904);
    page->menucommand(904); // editing already
    // The program name and the starter outlive the test, and the starter refers to a local list,
    // so both are put back before the first ASSERT that could end the test early.
    exename = keepexe;
    getmisc()->setstarter(nullptr);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], "/ecc");
    EXPECT_EQ(started[1], "/ecc:C:\\cards\\birthday.exe");
}

// The copy is moved by 5 both ways on the 400 by 400 card. From 384 it lands on 389 and stays
// there, while 385 would give 390 and sends it to the corner. One coordinate too far resets both,
// as 385, 100 shows, and negative positions are moved without being clamped.
TEST_F(CardMenu, ACopyGoesBesideItsItemOrToTheCornerAtTheEdge) {
    showandarrange();
    const struct {
        int left, top, copyleft, copytop;
    } rows[] = {
        {100, 100, 105, 105}, {385, 100, 0, 0}, {100, 385, 0, 0}, {384, 384, 389, 389}, {-20, -20, -15, -15},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top));
        // Empties the card, so that the item of this row is number 0 and its copy number 1.
        page->reset();
        add(r.left, r.top, "picture");
        page->items[0].link = "www.example.com";
        page->menucommand(301);
        ASSERT_TRUE(page->items[1].used);
        EXPECT_EQ(page->items[1].core, 0);
        EXPECT_EQ(page->items[1].left, r.copyleft);
        EXPECT_EQ(page->items[1].top, r.copytop);
        EXPECT_EQ(page->items[1].link, "www.example.com");
        EXPECT_EQ(page->selected, 1);
    }
    // Space on a selected item does the same once released, and Delete removes it.
    plat::win::headless::injectactivate(*form->handle(), true);
    // Keys go to the control with the focus, so the surface needs it before the keystrokes. The
    // last row left two items with number 1 selected, which makes the next copy number 2.
    form->setfocuscontrol(page->surface);
    plat::win::headless::injectkeystroke(' ');
    EXPECT_TRUE(page->items[2].used);
    EXPECT_EQ(page->selected, 2);
    // The full stop has the key symbol 0x2E, the same number as the Windows virtual key code for
    // Delete, so the two must not be mixed up: this key leaves the item alone.
    plat::win::headless::injectkeystroke(XK_period);
    EXPECT_TRUE(page->items[2].used);
    plat::win::headless::injectkeystroke(XK_Delete);
    EXPECT_FALSE(page->items[2].used);
    EXPECT_EQ(page->selected, 1);
}

TEST_F(CardMenu, RemovingSelectsTheItemBelowAndACoreGoesWithItsLastItem) {
    add(0, 0, "picture a");
    add(0, 0, "picture b");
    add(0, 0, "picture a");
    page->select(1);
    // The command asks before it removes, and cancelling keeps the item. The comma expression
    // gives the function a value to return after the command.
    answering({press(answercancel)}, [&] { return page->menucommand(304), true; });
    EXPECT_EQ(order(), "010");
    answering({press(answeryes)}, [&] { return page->menucommand(304), true; });
    EXPECT_EQ(order(), "00");
    EXPECT_EQ(page->selected, 0);
    // Item 1 was the last to use core 1, so the core's data is dropped from the card as well.
    EXPECT_EQ(page->card->get("core.1"), "");
    // Passing false removes without a question. Item 0 has none below it, so the selection stays
    // at 0, on the item that moved down, and core 0 is kept because that item still shows it.
    page->remove(false);
    EXPECT_EQ(order(), "0");
    EXPECT_EQ(page->selected, 0);
    EXPECT_EQ(page->card->get("core.0"), "picture a");
    page->remove(false);
    EXPECT_EQ(order(), "");
    EXPECT_EQ(page->selected, -1);
    EXPECT_EQ(page->card->get("core.0"), "");
}

// Command 302 moves the selected item to the end of the index order and 303 moves it to the start,
// and the selection follows the item. From "012" with item 0 selected, 302 gives "120" and selects
// 2; then item 1, which shows core 2, goes to the front and gives "210".
TEST_F(CardMenu, TheDrawingOrderChangesAndTheOnlyItemStays) {
    add(0, 0, "picture a");
    page->menucommand(302);
    EXPECT_EQ(order(), "0");
    EXPECT_EQ(page->selected, 0);
    add(0, 0, "picture b");
    add(0, 0, "picture c");
    page->select(0);
    page->menucommand(302);
    EXPECT_EQ(order(), "120");
    EXPECT_EQ(page->selected, 2);
    page->select(1);
    page->menucommand(303);
    EXPECT_EQ(order(), "210");
    EXPECT_EQ(page->selected, 0);
}

TEST_F(CardMenu, TheBackgroundItemSizesTheCard) {
    showandarrange();
    // The second picture is smaller than the least card size, so 40 by 30 becomes 50 by 50.
    const struct { int width, height, cardwidth, cardheight; } rows[] = {{120, 90, 120, 90}, {40, 30, 50, 50}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
        page->reset();
        // A different picture takes core 0, so that the background item gets core 1 and its move
        // to index 0 can be seen.
        add(10, 10, picture(5, 5, plat::rgb(0, 0, 200)));
        add(30, 40, picture(r.width, r.height));
        // Decodes the pictures, whose sizes the command needs for the card.
        page->tick();
        answering({press(answeryes)}, [&] { return page->menucommand(305), true; });
        EXPECT_EQ(page->card->getint("background.width"), r.cardwidth);
        EXPECT_EQ(page->card->getint("background.height"), r.cardheight);
        EXPECT_EQ(page->items[0].core, 1);
        EXPECT_EQ(page->items[0].left, 0);
        EXPECT_EQ(page->items[0].top, 0);
        EXPECT_EQ(page->selected, -1);
        const plat::rect window = form->bounds();
        // The window is the card plus a frame of 52 on both sides: 120 gives 224, and the clamped
        // 50 gives 154.
        EXPECT_EQ(window.right - window.left, r.cardwidth + 2 * 52);
        EXPECT_EQ(window.bottom - window.top, r.cardheight + 2 * 52);
    }
}

TEST_F(CardMenu, ALinkIsAskedForAndAddingReportsItsFailure) {
    add(0, 0, "picture");
    answering({type("www.example.com"), press(1)}, [&] { return page->menucommand(307), true; });
    EXPECT_EQ(page->items[0].link, "www.example.com");
    // A core number without data, and a file that is not there.
    std::vector<std::string> errors;
    // A name that is just a number means a core already in the card, and core 7 holds nothing
    // here. The failure is shown in a dialog, which readpage collects as title and text.
    answering({readpage(errors)}, [&] { return page->addanimation(0, 0, true, "", "7"); });
    answering({readpage(errors)}, [&] { return page->addanimation(0, 0, true, "", "C:\\none.gif"); });
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Error\nNot found");
    // The missing file has a message of its own, so the two causes can be told apart.
    EXPECT_NE(errors[1], "Error\nNot found");
    EXPECT_EQ(order(), "0");
}

TEST_F(CardMenu, CardsAndMusicGoThroughTheFileDialogs) {
    add(3, 4, "picture");
    root.put("song.mid", "music bytes");
    std::vector<std::string> asked;
    setfiledialoganswer([&](bool save, const std::string& formats, std::string& path) {
        asked.push_back(formats);
        // The request was added to the list just before, so a size of 2 means the second dialog,
        // the one for music. The first saves the card and the third opens it again.
        path = save ? "C:\\Files\\Cards\\mine.exe" : asked.size() == 2 ? "C:\\song.mid" : "C:\\Files\\Cards\\mine.exe";
        return true;
    });
    // Puts a file into the folder so that it exists before the card is saved there.
    root.put("Files/Cards/readme.txt", "");
    page->menucommand(102);
    page->menucommand(250);
    EXPECT_EQ(page->card->get("sound"), "music bytes");
    EXPECT_TRUE(page->musicpending);
    answering({press(answeryes)}, [&] { return page->menucommand(251), true; });
    EXPECT_EQ(page->card->get("sound"), "");

    // A second page loads the card, so the item found in it must come from the file.
    telectroniccard* other = make();
    other->menucommand(101);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], "Electronic Card (exe)");
    EXPECT_EQ(asked[2], asked[0]);
    EXPECT_EQ(other->cardfilename, "C:\\Files\\Cards\\mine.exe");
    EXPECT_TRUE(other->items[0].used);
    EXPECT_EQ(other->items[0].left, 3);
}

TEST_F(CardMenu, DroppedMusicReplacesTheMusicAndPicturesLandInOrderAtTheDropPoint) {
    showandarrange();
    std::vector<std::string> files;
    for (int n = 0; n < 10; ++n) {
        root.put("p" + std::to_string(n) + ".gif", "picture " + std::to_string(n));
        files.push_back("C:\\p" + std::to_string(n) + ".gif");
    }
    root.put("old.wav", "old music");
    root.put("new.wav", "new music");
    page->loadmusic("C:\\old.wav");
    // A drop is injected in form coordinates, so the surface's offset is added; the items end up
    // at 100, 110 on the surface.
    const plat::rect client = page->surface->clientrectonform();
    plat::win::headless::injectdrop(*form->handle(), {"C:\\new.wav"}, client.left + 5, client.top + 5);
    EXPECT_EQ(page->card->get("sound"), "new music");
    plat::win::headless::injectdrop(*form->handle(), files, client.left + 100, client.top + 110);
    // Ten different contents take cores 0 to 9 in the order of the file list.
    EXPECT_EQ(order(), "0123456789");
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(page->items[size_t(n)].left, 100);
        EXPECT_EQ(page->items[size_t(n)].top, 110);
        EXPECT_EQ(page->card->get("core." + std::to_string(n)), "picture " + std::to_string(n));
    }
    EXPECT_EQ(page->selected, 9);
    EXPECT_EQ(getdebug()->busywindow(), nullptr);

    // The busy window shows each file; a cancel there ends the drop after the file at hand.
    std::string shown;
    // Posted before the drop because injectdrop returns only when the drop has ended; the function
    // runs while the first file is being handled.
    plat::app::post([&] {
        shown = getdebug()->lastbusy;
        getdebug()->cancelrequested = 1;
    });
    plat::win::headless::injectdrop(*form->handle(), files, client.left, client.top);
    EXPECT_EQ(shown, "Adding: p0.gif");
    // One item was added before the cancel took effect. Its data equals that of core 0, so the
    // string gains a single 0.
    EXPECT_EQ(order(), "01234567890");
    EXPECT_EQ(getdebug()->busywindow(), nullptr);
}

TEST_F(CardMenu, AnotherInstanceOpensAPictureAtTheOrigin) {
    root.put("sent.gif", "sent picture");
    // hostrequest is called directly below and would work without a registered receiver, so the
    // registration is checked here.
    ASSERT_TRUE(getpg()->hashostreceiver());
    page->hostrequest("open: C:\\sent.gif");
    // A name without a drive and folder adds nothing, which leaves one item.
    page->hostrequest("open: relative.gif");
    EXPECT_EQ(order(), "0");
    EXPECT_EQ(page->items[0].left, 0);
    EXPECT_EQ(page->items[0].top, 0);
    EXPECT_EQ(page->card->get("core.0"), "sent picture");
}

TEST_F(CardMenu, TheInformationPageCountsTheCard) {
    showandarrange();
    add(0, 0, picture(10, 10));
    add(20, 0, picture(10, 10, plat::rgb(0, 200, 0)));
    add(40, 0, picture(10, 10));
    page->items[1].link = "www.example.com";
    page->tick();
    // Makes the size predictable: the program bytes outweigh the packed card, and the check below
    // makes sure the total still reads 1.50.
    page->programbytes = std::string(1500000, 'x');
    std::string program, error;
    ASSERT_TRUE(page->buildprogram(program, error));
    ASSERT_EQ(tmisc::mbtext(true, int64_t(program.size()) * 10000).substr(0, 4), "1.50");
    // The dimensions include the frame, 400 + 2 * 52 = 504. The first and third pictures are
    // equal, so three items count as two unique ones.
    EXPECT_EQ(page->informationrows(), "<arrow>Size<tabto width=50%>" +
                                           tmisc::mbtext(true, int64_t(program.size()) * 10000) + "<br>\r\n" +
                                           "<arrow>Dimensions<tabto width=50%>504h x 504w<br>\r\n"
                                           "<arrow>Animations<tabto width=50%>3 (2 unique)<br>\r\n"
                                           "<arrow>Web Links<tabto width=50%>1<br>\r\n");
}

TEST_F(CardMenu, TheOnePrintPageHoldsTheFrameAndTheCard) {
    showandarrange();
    add(10, 20, picture(30, 30, plat::rgb(0, 0, 200)));
    page->tick();
    // The bitmap starts at 1 by 1, so the later size shows that printpage itself sets it to card
    // plus frame.
    plat::bitmap sheet(1, 1);
    int32_t number = 0;
    ASSERT_TRUE(page->printpage(&sheet, 800, number, 1000));
    EXPECT_EQ(page->printcount(), 1);
    ASSERT_EQ(sheet.width(), 504);
    ASSERT_EQ(sheet.height(), 504);
    ASSERT_NE(page->frameimage, nullptr);
    // The two corners and a point in the left border must come straight from the frame picture.
    for (const plat::point p : {plat::point{0, 0}, plat::point{30, 250}, plat::point{503, 503}})
        EXPECT_EQ(sheet.pixel(p.x, p.y), page->frameimage->pixel(p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(sheet.pixel(52, 52), plat::rgb(255, 255, 255));
    // The card begins 52 inside the sheet and the item covers 10 to 39 across and 20 to 49 down.
    // Its first and last pixels are blue, and the next one diagonally is background again.
    EXPECT_EQ(sheet.pixel(52 + 10, 52 + 20), plat::rgb(0, 0, 200));
    EXPECT_EQ(sheet.pixel(52 + 39, 52 + 49), plat::rgb(0, 0, 200));
    EXPECT_EQ(sheet.pixel(52 + 40, 52 + 50), plat::rgb(255, 255, 255));
    // The selection's marks are not printed.
    EXPECT_EQ(sheet.pixel(52 + 9, 52 + 19), plat::rgb(255, 255, 255));
    EXPECT_EQ(page->selected, 0);

    plat::bitmap other(3, 3);
    // Page numbers count from 0, so 1 lies past the only page; the call fails and leaves the
    // bitmap's size alone.
    number = 1;
    EXPECT_FALSE(page->printpage(&other, 800, number, 1000));
    EXPECT_EQ(other.width(), 3);
}

} // namespace
} // namespace tolvex
