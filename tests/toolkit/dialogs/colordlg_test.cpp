/*
 * Checks the colour dialog: its hue field and strip, the channel scrollbars, the fixed and custom
 * cells, the palette menu and the custom colours file. The fixture redirects the data folder to a
 * temporary drive before it builds the dialog, so file access stays inside that drive. Some tests
 * call the dialog's methods directly, while others show it first and inject mouse or key input at
 * positions worked out from its layout. The last test runs it modally, with steps that look at it
 * and then close it.
 */
#include "toolkit/dialogs/colordlg.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "platform/app/app.h"
#include "platform/win/headless.h"
#include "tests/toolkit/dialogs/customcolorsplace.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/controls/virtualcolor.h"
#include "toolkit/controls/virtualpaint.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/pages/virtualpages.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class ColorDlg : public testing::pagetest, public testing::customcolorsplace {
protected:
    tcolordlg* dlg = nullptr;

    // The place comes first because it sets the data root and the write permission that the
    // dialog's file access depends on. The clipboard is emptied so that no text from an earlier
    // test can pass for a copied palette.
    void SetUp() override {
        makeplace();
        testing::pagetest::SetUp();
        plat::win::clearclipboard();
        dlg = new tcolordlg();
    }
    // The dialog is freed while the page environment still stands. The temporary drive goes last,
    // after everything that could still use the file.
    void TearDown() override {
        tvirtualform* f = dlg;
        tvirtualform::freeform(f);
        modalstack::clear();
        testing::pagetest::TearDown();
        removeplace();
    }
    // Call this before aiming at a pixel or sending keys: at() adds up rectangles of the layout,
    // so arranging and painting are done here by hand, and the window is made active.
    void shown() {
        dlg->show();
        dlg->arrange();
        dlg->repaintwindow();
        dlg->handle()->activate();
    }
    // The screen point of a pixel of a matrix's bitmap.
    plat::point at(tvirtualpaint* matrix, int x, int y) {
        // Adds the window's place on the screen, the control's place on the form and the bitmap's
        // offset inside the control. With a window at (142, 151), a control at (10, 40) and an
        // offset of (1, 1), pixel (200, 100) becomes (353, 292).
        const plat::rect b = dlg->bounds();
        const plat::rect r = matrix->clientrectonform();
        return {b.left + r.left + matrix->drawnrect.left + x, b.top + r.top + matrix->drawnrect.top + y};
    }
    // A paint round follows each event, so a test can read the repainted window straight away.
    static void mouse(headless::mouseaction action, plat::point p) {
        headless::injectmouse(action, plat::win::mousebutton::left, p.x, p.y);
        paintround();
    }
};

TEST_F(ColorDlg, IsBuiltAsDesigned) {
    EXPECT_EQ(dlg->colorbitmap.width(), 450);
    EXPECT_EQ(dlg->colorbitmap.height(), 300);
    EXPECT_EQ(dlg->rangebitmap.width(), 450);
    EXPECT_EQ(dlg->rangebitmap.height(), 50);
    EXPECT_EQ(dlg->width(), 740);
    EXPECT_EQ(dlg->height(), 465);
    for (int i = 0; i < tcolordlg::staticcount; ++i) {
        tvirtualcolor* cell = dlg->statics[static_cast<size_t>(i)];
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->color(), tcolordlg::staticcolors[static_cast<size_t>(i)]);
        EXPECT_TRUE(cell->readonly);
        EXPECT_FALSE(cell->clickopens);
        EXPECT_EQ(cell->width, 36);
        // Captions count from 1 while the array counts from 0, so cell 0 reads "1".
        EXPECT_EQ(cell->caption(), std::to_string(i + 1));
    }
    for (tvirtualcolor* cell : dlg->custom) {
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->readonly);
    }
    EXPECT_EQ(dlg->startcell->color(), clblack);
}

TEST_F(ColorDlg, DraggingOverTheHueFieldPicksOnEveryMoveAndRedrawsTheStrip) {
    shown();
    // The strip as the window shows it, across its middle row.
    auto shownstrip = [&] {
        // Takes 90 samples, one every 5 pixels. They come from the window's buffer and not from
        // rangebitmap, so a strip that was recomputed but not repainted would be noticed. The
        // buffer starts at the window's corner, hence the subtraction of its origin.
        std::vector<plat::color> row;
        const plat::rect b = dlg->bounds();
        for (int x = 0; x < 450; x += 5) {
            const plat::point p = at(dlg->rangematrix, x, 25);
            row.push_back(dlg->handle()->buffer().pixel(p.x - b.left, p.y - b.top));
        }
        return row;
    };
    // Both ends of the field show, so the reds at its edges can be picked.
    const plat::point points[] = {{1, 150}, {448, 100}, {200, 100}, {60, 10}};
    tcolor last = dlg->color();
    std::vector<plat::color> strip = shownstrip();
    for (size_t i = 0; i < std::size(points); ++i) {
        SCOPED_TRACE(i);
        const plat::point p = points[i];
        // The first point presses the button and the later ones move with it held, which makes the
        // whole loop a single drag.
        mouse(i == 0 ? headless::mouseaction::down : headless::mouseaction::move, at(dlg->colormatrix, p.x, p.y));
        EXPECT_EQ(dlg->color(), getpixel24(&dlg->colorbitmap, p.x, p.y));
        // Colour and strip must differ from those of the previous point. Any new point in the list
        // therefore has to lie on a visibly different hue than its neighbours.
        EXPECT_NE(dlg->color(), last);
        EXPECT_NE(shownstrip(), strip);
        last = dlg->color();
        strip = shownstrip();
    }
    // Beyond the field the position is clamped into it.
    mouse(headless::mouseaction::move, at(dlg->colormatrix, 900, -50));
    // The position (900, -50) lies outside the 450 x 300 field and ends up at its top right pixel,
    // (449, 0).
    EXPECT_EQ(dlg->color(), getpixel24(&dlg->colorbitmap, 449, 0));
    // The release ends the drag. Without it the move further down would still pick a colour.
    mouse(headless::mouseaction::up, at(dlg->colormatrix, 900, -50));

    // A pass of the mouse without a button picks nothing.
    const tcolor held = dlg->color();
    mouse(headless::mouseaction::move, at(dlg->colormatrix, 50, 50));
    EXPECT_EQ(dlg->color(), held);
}

TEST_F(ColorDlg, DraggingOverTheStripChangesTheColourButNotTheStrip) {
    shown();
    dlg->pick(plat::rgb(200, 50, 50));
    // A copy taken before the drag, to compare with afterwards. A strip rebuilt from each colour
    // picked on it would shift under the mouse.
    const plat::bitmap strip = dlg->rangebitmap;
    mouse(headless::mouseaction::down, at(dlg->rangematrix, 100, 20));
    mouse(headless::mouseaction::move, at(dlg->rangematrix, 300, 20));
    EXPECT_EQ(dlg->color(), getpixel24(&dlg->rangebitmap, 300, 20));
    EXPECT_NE(dlg->color(), plat::rgb(200, 50, 50));
    mouse(headless::mouseaction::up, at(dlg->rangematrix, 300, 20));
    for (int x = 0; x < 450; x += 7)
        ASSERT_EQ(dlg->rangebitmap.pixel(x, 20), strip.pixel(x, 20)) << x;
}

TEST_F(ColorDlg, AScrollbarChangesItsChannelOnly) {
    dlg->pick(plat::rgb(10, 200, 30));
    EXPECT_EQ(dlg->greenbar->position, 200);
    EXPECT_EQ(dlg->greenlabel->caption(), "Green 200");
    const plat::bitmap strip = dlg->rangebitmap;
    // Moving one bar goes through to the colour, its label and the strip: (10, 200, 30) becomes
    // (10, 0, 30). Unlike a drag on the strip, this does rebuild the strip, which the pixel at its
    // middle shows.
    dlg->greenbar->setposition(0);
    EXPECT_EQ(dlg->color(), plat::rgb(10, 0, 30));
    EXPECT_EQ(dlg->greenlabel->caption(), "Green 0");
    EXPECT_NE(dlg->rangebitmap.pixel(225, 25), strip.pixel(225, 25));
}

TEST_F(ColorDlg, APalettePasteChangesOnlyTheCellsItNames) {
    // Values are decimal with red in the lowest byte, so 255 is pure red. The line without a cell
    // name and the one with a number beyond the cells are skipped without spoiling the valid line.
    dlg->pastepalette("COL5: 255\r\nrubbish\r\nCOL99: 7\r\n");
    for (int i = 0; i < tcolordlg::customcount; ++i)
        EXPECT_EQ(dlg->custom[static_cast<size_t>(i)]->color(), i == 5 ? plat::rgb(255, 0, 0) : clwhite) << i;
    const std::string text = dlg->palettetext();
    EXPECT_EQ(text.substr(0, 20), "COL0: 16777215\r\nCOL1");
    EXPECT_NE(text.find("COL5: 255\r\n"), std::string::npos);
}

TEST_F(ColorDlg, ThePaletteMenuCopiesAndPastesTheCustomColours) {
    shown();
    dlg->custom[2]->setcolor(plat::rgb(1, 2, 3));
    // The strokes are posted before the menu opens, because palettemenu() returns only once the
    // menu is done. They are then handled inside the menu's own loop.
    auto keys = [](std::vector<unsigned long> syms) {
        plat::app::post([syms] {
            for (unsigned long sym : syms)
                headless::injectkeystroke(sym);
        });
    };
    keys({XK_Down, XK_Return});
    dlg->palettemenu();
    std::string clip;
    ASSERT_TRUE(plat::win::getclipboardtext(clip));
    EXPECT_EQ(clip, dlg->palettetext());
    // 197121 is 1 + 2 * 256 + 3 * 65536. The line breaks on both sides make sure that a whole line
    // matches.
    EXPECT_NE(clip.find("\r\nCOL2: 197121\r\n"), std::string::npos);
    EXPECT_TRUE(dlg->canshowmenu()); // freed afterwards

    // Pasting asks first; a yes takes the named cells only.
    plat::win::setclipboardtext("COL7: 255\r\n");
    // Cancel has to come first: it must leave cell 7 white, and the yes then turns it red. Cell 2
    // is not named in the pasted text and keeps its colour in both rounds.
    for (int answer : {answercancel, answeryes}) {
        SCOPED_TRACE(answer);
        keys({XK_Down, XK_Down, XK_Return});
        // answering() stores what the call returns, so the lambda has to return some value.
        testing::answering({testing::press(answer)}, [&] {
            dlg->palettemenu();
            return true;
        });
        EXPECT_EQ(dlg->custom[7]->color(), answer == answeryes ? plat::rgb(255, 0, 0) : clwhite);
        EXPECT_EQ(dlg->custom[2]->color(), plat::rgb(1, 2, 3));
    }
}

TEST_F(ColorDlg, TheMenuLinkIsEnabledOnlyOnTheCustomTab) {
    dlg->tabs->selectpage(0, false);
    // The tick is called by hand, so the link's state follows the page without waiting for a
    // timer.
    dlg->ontick(nullptr);
    EXPECT_FALSE(dlg->menulink->isenabled());
    dlg->tabs->selectpage(1, false);
    dlg->ontick(nullptr);
    EXPECT_TRUE(dlg->menulink->isenabled());
}

TEST_F(ColorDlg, ExecuteReadsTheFileAndWritesOnlyWhatChanged) {
    using testing::answering;
    using testing::look;
    // Written after the dialog was built, so the red seen in cell 3 must come from a read made by
    // executeat().
    writefile("col3: 255\r\n");
    dlg->pick(plat::rgb(1, 2, 3));
    tcolor cell3 = 0, cell4 = 0, start = 0;
    // The values are captured while the dialog runs, so this step has to stand before the stroke
    // that closes it.
    auto seen = look([&](tvirtualdlg&) {
        cell3 = dlg->custom[3]->color();
        cell4 = dlg->custom[4]->color();
        start = dlg->startcell->color();
    });
    EXPECT_TRUE(answering({seen, testing::stroke(XK_Return)}, [&] { return dlg->executeat(nullptr, 740, 465); }));
    EXPECT_EQ(cell3, plat::rgb(255, 0, 0));
    EXPECT_EQ(cell4, clwhite);
    EXPECT_EQ(start, plat::rgb(1, 2, 3));
    EXPECT_EQ(readfile(), "col3: 255\r\n"); // accepted without changes: untouched

    // Another run changes one cell and keeps what another instance wrote meanwhile, even
    // when cancelled.
    auto change = look([&](tvirtualdlg&) {
        // The dialog has already read the file when this step rewrites it, and its own cell 4 is
        // still white. Since only the changed cell 8 is merged into the file, the 44 written here
        // survives.
        dlg->custom[8]->setcolor(plat::rgb(0, 0, 9));
        writefile("col3: 255\r\ncol4: 44\r\n");
    });
    EXPECT_FALSE(answering({change, testing::stroke(XK_Escape)}, [&] { return dlg->executeat(nullptr, 740, 465); }));
    tcustomcolors file;
    ASSERT_TRUE(file.read());
    EXPECT_EQ(file.cells[3], 255);
    EXPECT_EQ(file.cells[4], 44);
    EXPECT_EQ(file.cells[8], plat::rgb(0, 0, 9));
}

} // namespace
} // namespace tolvex
