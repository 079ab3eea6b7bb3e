/*
 * Checks a colour swatch: its clipboard shortcuts and menu, picking from the screen by dragging,
 * the colour window behind a click, and its settings slot. A test makes the swatch on the
 * fixture's page and drives it by shortcut text, by injected mouse and key events, or by the
 * settings phases. The clipboard and the screen are the headless platform's, which the tests fill
 * themselves. Changes are followed through two handlers, onchanged and onchangenotice, which do
 * not report the same events.
 */
#include "toolkit/controls/virtualcolor.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/app/app.h"
#include "platform/win/headless.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/dialogs/colordlg.h"
#include "toolkit/menus/menus.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class VirtualColor : public testing::pagetest {
protected:
    void SetUp() override {
        testing::pagetest::SetUp();
        // The clipboard outlives a single test, so it is emptied to keep one test's copy from
        // being pasted in the next.
        plat::win::clearclipboard();
    }
    tvirtualcolor* swatch(const std::string& caption = "") {
        return dynamic_cast<tvirtualcolor*>(add("color", caption, "", nullptr, placeleft));
    }
    static std::string clipboardtext() {
        std::string text;
        plat::win::getclipboardtext(text);
        return text;
    }
    // Names the channels in red, green, blue order, which makes a failure readable and leaves out
    // bits above the 24 of the colour.
    static std::string channelsof(tcolor c) {
        return std::to_string(plat::getr(c)) + "," + std::to_string(plat::getg(c)) + "," +
               std::to_string(plat::getb(c));
    }
};

TEST_F(VirtualColor, PastedTextsGiveTheirColours) {
    // Missing hex digits count as FF, missing decimal parts as 0, and decimal parts are held
    // between 0 and 255. A single number is the whole colour with red in the lowest byte, so 255
    // is pure red. 16777217 is 0x1000001, of which the low 24 bits leave 1. Just the first line of
    // a text is read, and a fourth part is ignored.
    struct row {
        const char* text;
        tcolor expected;
    } rows[] = {
        {"#FF8000", plat::rgb(255, 128, 0)},
        {"12,34", plat::rgb(12, 34, 0)},
        {"300,-5,7", plat::rgb(255, 0, 7)},
        {"255", plat::rgb(255, 0, 0)},
        {"#", plat::rgb(255, 255, 255)},
        {"#12", plat::rgb(0x12, 255, 255)},
        {"abc", 0},
        {"-5", 0},
        {"1,2,3,4", plat::rgb(1, 2, 3)},
        {"16777217", plat::rgb(1, 0, 0)}, // cut to 24 bits
        {"#0000FF\nrest", plat::rgb(0, 0, 255)},
    };
    tvirtualcolor* c = swatch();
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        // No row expects 9, 9, 9, so a paste that did nothing would be noticed.
        c->setcolor(plat::rgb(9, 9, 9));
        plat::win::setclipboardtext(r.text);
        EXPECT_TRUE(c->shortcut("CTRL+P"));
        EXPECT_EQ(channelsof(c->color()), channelsof(r.expected));
    }
}

TEST_F(VirtualColor, APastedPictureGivesItsTopLeftPixelAndNothingReadableKeepsTheColour) {
    tvirtualcolor* c = swatch();
    int changes = 0;
    c->onchanged = testing::counter(changes);
    plat::bitmap picture(3, 2);
    picture.clear(plat::rgb(1, 1, 1));
    // Just this pixel differs from the rest of the picture, so reading any other one would give 1,
    // 1, 1.
    picture.setpixel(0, 0, plat::rgb(40, 50, 60));
    plat::win::setclipboardpicture(picture);
    c->shortcut("CTRL+P");
    EXPECT_EQ(channelsof(c->color()), "40,50,60");
    EXPECT_EQ(changes, 1);

    plat::win::clearclipboard();
    c->shortcut("CTRL+P");
    EXPECT_EQ(channelsof(c->color()), "40,50,60");
    EXPECT_EQ(changes, 2); // the handler still hears of it
}

TEST_F(VirtualColor, CopiesWriteTheDesignedForms) {
    tvirtualcolor* c = swatch();
    c->setcolor(plat::rgb(255, 200, 100));
    ASSERT_TRUE(c->shortcut("CTRL+R"));
    EXPECT_EQ(clipboardtext(), "255,200,100");
    ASSERT_TRUE(c->shortcut("CTRL+H"));
    EXPECT_EQ(clipboardtext(), "#FFC864");
    // Pure red has the number 255, as red is the lowest byte; the colour before it would have
    // given a longer number.
    c->setcolor(plat::rgb(255, 0, 0));
    ASSERT_TRUE(c->shortcut("CTRL+N"));
    EXPECT_EQ(clipboardtext(), "255");
    ASSERT_TRUE(c->shortcut("CTRL+I"));
    plat::bitmap pixel;
    ASSERT_TRUE(plat::win::getclipboardpicture(pixel));
    ASSERT_EQ(pixel.width(), 1);
    ASSERT_EQ(pixel.height(), 1);
    // The mask drops the top byte, which is no part of the colour.
    EXPECT_EQ(pixel.pixel(0, 0) & 0xFFFFFF, plat::rgb(255, 0, 0));
    EXPECT_FALSE(c->shortcut("CTRL+Q"));
}

TEST_F(VirtualColor, AMenuPickRunsItsShortcut) {
    tvirtualcolor* c = swatch();
    c->setcolor(plat::rgb(255, 200, 100));
    paint();
    form->handle()->activate();
    // Paste is disabled on an empty clipboard: the first entry that can be picked copies hex.
    plat::app::post([] {
        headless::injectkeystroke(XK_Down);
        headless::injectkeystroke(XK_Return);
    });
    // The menu handles its input before showmenu returns, so the two keystrokes are posted ahead
    // and run while it is open.
    c->showmenu();
    EXPECT_EQ(clipboardtext(), "#FFC864");
    EXPECT_TRUE(c->canshowmenu());
}

TEST_F(VirtualColor, InvertOfWhiteIsBlackAndTellsTheHandler) {
    tvirtualcolor* c = swatch();
    int changes = 0, notices = 0;
    c->onchanged = testing::counter(changes);
    c->onchangenotice = [&](tvirtualcolor*) { ++notices; };
    // CTRL+V inverts here and does not paste; a new swatch is white, so black comes out.
    ASSERT_TRUE(c->shortcut("CTRL+V"));
    EXPECT_EQ(c->color(), clblack);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(c->changecount, 1);
    // Setting the colour it already has stops before the count and the handlers.
    c->setcolor(clblack); // unchanged: nothing
    EXPECT_EQ(c->changecount, 1);
}

TEST_F(VirtualColor, AReadOnlySwatchOffersNeitherPasteNorInvert) {
    tvirtualcolor* c = swatch();
    c->readonly = 1;
    int changes = 0;
    c->onchanged = testing::counter(changes);
    // Black on the clipboard is a readable colour, so the swatch staying white is due to readonly
    // and not to a failed paste.
    plat::win::setclipboardtext("#000000");
    EXPECT_FALSE(c->shortcut("CTRL+P"));
    EXPECT_FALSE(c->shortcut("CTRL+V"));
    EXPECT_EQ(c->color(), clwhite);
    EXPECT_EQ(changes, 0);

    std::vector<int32_t> tags;
    std::string menu = c->menutext();
    // The menu text carries indexes into the shared menu table, so the tags are read before
    // freemenu gives the entries back.
    for (int index : tmenus::menuindexes(menu))
        tags.push_back(getmenus()->tagof(index));
    getmenus()->freemenu(menu);
    EXPECT_EQ(tags, (std::vector<int32_t>{500, 501, 502, 503}));

    c->readonly = 0;
    menu = c->menutext();
    tags.clear();
    for (int index : tmenus::menuindexes(menu))
        tags.push_back(getmenus()->tagof(index));
    getmenus()->freemenu(menu);
    // Against the read-only list, paste (510) comes in front and invert (504) at the end, each set
    // off from the four copies by a separator with tag 0.
    EXPECT_EQ(tags, (std::vector<int32_t>{510, 0, 500, 501, 502, 503, 0, 504}));
}

TEST_F(VirtualColor, ANewSwatchIsWhiteTwoRowsHighWithAReadableRgbLine) {
    tvirtualcolor* c = swatch("Font");
    EXPECT_EQ(c->width, 100);
    EXPECT_EQ(c->color(), clwhite);
    EXPECT_EQ(tvirtualcolor::rgbtext(plat::rgb(255, 5, 40)), "255r, 005g, 040b");
    paint();
    // The height follows from the layout that paint() brings about: a caption row, an rgb row and
    // the two borders.
    EXPECT_EQ(c->height, 2 * c->rowheight() + 2 * c->border);
    const plat::rect r = c->clientrectonform();
    // The lower half carries the rgb line, drawn in black on the white swatch.
    const plat::rect lower{r.left, r.top + r.height() / 2, r.right, r.bottom};
    const plat::rect text = ink(lower, clwhite);
    ASSERT_FALSE(text.empty());
    // Smoothed letters have grey edges, so the darkest pixel tells the text colour. On white, a
    // green value below 60 means that the text is drawn in black or close to it.
    int darkest = 255;
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x)
            darkest = std::min(darkest, plat::getg(at(x, y)));
    EXPECT_LT(darkest, 60);

    // The readable colour is the complement, 255 minus each channel, as 10, 20, 30 gives 245, 235,
    // 225. For 128 the complement would be 127, which cannot be told from it, so white is taken.
    struct row {
        tcolor colour, readable;
    } rows[] = {
        {clwhite, clblack},
        {plat::rgb(128, 128, 128), clwhite},
        {plat::rgb(10, 20, 30), plat::rgb(245, 235, 225)},
    };
    for (const row& rr : rows)
        EXPECT_EQ(tvirtualcolor::readablecolor(rr.colour), rr.readable);
}

TEST_F(VirtualColor, DraggingOutPicksTheScreenPixelAndAReleaseInsideOpensNoWindow) {
    tvirtualcolor* c = swatch();
    paint();
    // The whole screen has one colour, so the exact point the drag reaches does not matter as long
    // as it is outside the swatch.
    plat::bitmap screen(1024, 768);
    screen.clear(plat::rgb(10, 20, 30));
    headless::setscreencontent(screen);
    int changes = 0, notices = 0, clicks = 0;
    c->onchanged = testing::counter(changes);
    c->onchangenotice = [&](tvirtualcolor*) { ++notices; };
    c->onclick = testing::counter(clicks);
    const plat::rect r = c->clientrectonform();
    const int x = r.left + 5, y = r.top + 5;
    headless::injectmouse(headless::mouseaction::down, plat::win::mousebutton::left, x, y);
    headless::injectmouse(headless::mouseaction::move, plat::win::mousebutton::left, 700, 500);
    EXPECT_EQ(channelsof(c->color()), "10,20,30");
    EXPECT_EQ(notices, 0); // a screen pick is no ordinary change
    // Back inside, the swatch keeps the colour picked outside. The release then ends the pick, and
    // onchanged and onclick run once.
    headless::injectmouse(headless::mouseaction::move, plat::win::mousebutton::left, x, y);
    headless::injectmouse(headless::mouseaction::up, plat::win::mousebutton::left, x, y);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(channelsof(c->color()), "10,20,30");
    EXPECT_EQ(c->screenpick, 0);
    EXPECT_EQ(headless::windows().size(), 1u); // no colour window came up
}

TEST_F(VirtualColor, APlainClickOpensThePickerAtItsColourWhichEscCancelsAndEnterAccepts) {
    tvirtualcolor* c = swatch();
    c->setcolor(plat::rgb(1, 2, 3));
    paint();
    form->handle()->activate();
    tcolor shown = 0;
    bool picker = false;
    // The click opens a modal window and does not return until that closes, so it is passed to
    // answering(), which acts on the window meanwhile.
    auto clickswatch = [&] {
        testing::clickon(c);
        return true;
    };
    // Copies what it needs out of the dialog, because the dialog is gone by the time the results
    // are checked.
    auto seen = testing::look([&](tvirtualdlg& d) {
        auto* dialog = dynamic_cast<tcolordlg*>(&d);
        picker = dialog != nullptr;
        if (dialog != nullptr) shown = dialog->color();
    });
    // The answers run in order: look at the window first, then close it with Escape. The swatch
    // must still have the colour it had before.
    testing::answering({seen, testing::stroke(XK_Escape)}, clickswatch);
    EXPECT_TRUE(picker);
    EXPECT_EQ(channelsof(shown), "1,2,3");
    EXPECT_EQ(channelsof(c->color()), "1,2,3");

    // A static cell picked, then Enter: the swatch takes that colour.
    auto pickcell = testing::look([](tvirtualdlg& d) {
        if (auto* dialog = dynamic_cast<tcolordlg*>(&d)) dialog->onpalettecell(dialog->statics[8]);
    });
    // The static cell with index 8 is pure red. Picking it changes the dialog's colour, and Enter
    // hands that to the swatch.
    testing::answering({pickcell, testing::stroke(XK_Return)}, clickswatch);
    EXPECT_EQ(channelsof(c->color()), "255,0,0");
}

TEST_F(VirtualColor, AReadOnlySwatchNeverPicksFromTheScreen) {
    tvirtualcolor* c = swatch();
    c->readonly = 1;
    paint();
    plat::bitmap screen(1024, 768);
    screen.clear(plat::rgb(10, 20, 30));
    headless::setscreencontent(screen);
    const plat::rect r = c->clientrectonform();
    headless::injectmouse(headless::mouseaction::down, plat::win::mousebutton::left, r.left + 5, r.top + 5);
    // The same press and drag as in the picking test would give 10, 20, 30 on a swatch that may be
    // changed.
    headless::injectmouse(headless::mouseaction::move, plat::win::mousebutton::left, 700, 500);
    headless::injectmouse(headless::mouseaction::up, plat::win::mousebutton::left, 700, 500);
    EXPECT_EQ(c->color(), clwhite);
}

// The control is bound to slot 21 as an integer. Phase 2 carries the slot's value into the swatch
// and phase 1 carries the swatch's colour into the slot, so each direction is checked with a
// colour of its own.
TEST_F(VirtualColor, TheSwatchStoresItsColourInItsSlot) {
    tvirtualcontrol* control =
        form->newcontrol("color", "Link", "", "", placeleft, nullptr, {}, 21, tvirtualstorage::typeint);
    auto* c = dynamic_cast<tvirtualcolor*>(control);
    ASSERT_NE(c, nullptr);
    store->setint(21, plat::rgb(1, 2, 3));
    c->settingsnotify(2);
    EXPECT_EQ(c->color(), plat::rgb(1, 2, 3));
    c->setcolor(plat::rgb(7, 8, 9));
    c->settingsnotify(1);
    EXPECT_EQ(store->getint(21), plat::rgb(7, 8, 9));
}

} // namespace
} // namespace tolvex
