/*
 * Exercises an image tile whose picture is kept as text in a storage slot. The geometry of the
 * preview is checked by itself through a static function, then on painted pixels. The other tests
 * click the tile's links and follow the picture from the clipboard or a file into the image, the
 * slot and back to the clipboard. The clipboard and the file dialog's answer live outside the
 * tile, so the code empties or resets them around their use.
 */
#include "tools/controls/virtualtile.h"

#include <gtest/gtest.h>

#include "core/diag/messages.h"
#include "core/services/filedialogs.h"
#include "imaging/pixels/virtualbitmap.h"
#include "platform/gfx/bmp.h"
#include "platform/win/win.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/toolkit/factory/pagefixture.h"

namespace tolvex {
namespace {

class VirtualTile : public testing::pagetest {
protected:
    tvirtualtile* tile = nullptr;

    void SetUp() override {
        testing::pagetest::SetUp();
        // A picture left by an earlier test would enable the paste link, which the test of the
        // empty tile expects to be off.
        plat::win::clearclipboard();
        // 2450 is the storage slot of the picture; the tests read the same number back from the
        // store.
        tile = dynamic_cast<tvirtualtile*>(form->newcontrol("tile", "Background", "", "", placerow, nullptr, {}, 2450,
                                                            tvirtualstorage::typetext, "", ""));
        ASSERT_NE(tile, nullptr);
        showandarrange();
    }
    // A picture of the size, red with a green first pixel, on the clipboard.
    static plat::bitmap picture(int w, int h) {
        plat::bitmap b(w, h);
        // The one green pixel shows orientation: a picture that came back mirrored or upside down
        // would have it in another corner. Red is the lowest byte of a colour.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.setpixel(x, y, x == 0 && y == 0 ? 0x00FF00 : 0x0000FF);
        return b;
    }
};

TEST_F(VirtualTile, PreviewFitsTheImageCentredWithoutEnlargingIt) {
    struct row {
        int cw, ch, iw, ih;
        plat::rect drawn;
    };
    // A margin of 2 on each side leaves 100 by 50 of the 104 by 54. The 10 by 10 image starts at 2
    // + (100 - 10) / 2 = 47 and 2 + (50 - 10) / 2 = 22. The 100 by 200 one is scaled to 25 by 50
    // and starts at 2 + 75 / 2 = 39, rounded down.
    const row rows[] = {
        {104, 54, 10, 10, {47, 22, 57, 32}},   // smaller: its own size, centred
        {104, 54, 200, 100, {2, 2, 102, 52}},  // wider: the width fills the room
        {104, 54, 100, 200, {39, 2, 64, 52}},  // taller: the height fills it
        {104, 54, 0, 0, {2, 2, 2, 2}},         // empty: a point in the top-left corner
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.iw) + "x" + std::to_string(r.ih));
        const plat::rect got = tvirtualtile::previewrect(r.cw, r.ch, r.iw, r.ih);
        EXPECT_EQ(got.left, r.drawn.left);
        EXPECT_EQ(got.top, r.drawn.top);
        EXPECT_EQ(got.right, r.drawn.right);
        EXPECT_EQ(got.bottom, r.drawn.bottom);
    }
}

TEST_F(VirtualTile, AnEmptyImageShowsOnlyTheFrameInTheCorner) {
    tile->preview->cornerstyle = 2; // square: a curved corner would cut into the frame
    paint();
    EXPECT_GT(tile->preview->height, 200); // the preview fills the page
    const plat::rect client = tile->preview->clientrectonform();
    // The far corner lies well outside the small frame, so its pixel gives the background to
    // compare with.
    const plat::color background = at(client.right - 1, client.bottom - 1);
    // The empty image is a point at 2, 2, and a frame reaching 2 pixels out from it covers 0 to 4
    // both ways.
    EXPECT_TRUE(filled({client.left, client.top, client.left + 4, client.top + 4}, 0));
    const plat::rect ink = this->ink(client, background);
    EXPECT_EQ(ink.right - ink.left, 4);
    EXPECT_EQ(ink.bottom - ink.top, 4);
    tile->updatelinks();
    EXPECT_FALSE(tile->copylink->isenabled());
    EXPECT_FALSE(tile->pastelink->isenabled());
    EXPECT_TRUE(tile->openlink->isenabled());
}

TEST_F(VirtualTile, PasteCopyAndClearGoThroughTheSlot) {
    ASSERT_TRUE(plat::win::setclipboardpicture(picture(3, 2)));
    tile->updatelinks();
    EXPECT_TRUE(tile->pastelink->isenabled());
    int changes = 0;
    tile->onchanged = testing::counter(changes);
    tile->linkclicked(tile->pastelink);
    EXPECT_EQ(tile->image->width(), 3);
    EXPECT_EQ(tile->image->getpixel(0, 0), 0x00FF00);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(store->gettext(2450), tile->image->savetotext()); // announced: phase 1 wrote it
    EXPECT_EQ(store->gettext(2450).substr(0, 4), "VB01");
    // Emptied so that the picture read back below can only come from the copy link.
    plat::win::clearclipboard();
    tile->linkclicked(tile->copylink);
    plat::bitmap copied;
    ASSERT_TRUE(plat::win::getclipboardpicture(copied));
    EXPECT_EQ(copied.width(), 3);
    EXPECT_EQ(copied.pixel(0, 0), 0x00FF00);
    EXPECT_EQ(copied.pixel(2, 1), 0x0000FF);
    // While the question runs a second click is turned away; after Yes the image is gone.
    ASSERT_TRUE(plat::win::setclipboardpicture(picture(5, 5)));
    std::string question;
    testing::answering({testing::look([&](tvirtualdlg& d) {
                            question = testing::messagetext(d);
                            // Runs while the question is still open, with a 5 by 5 picture waiting
                            // on the clipboard. Had this paste gone through, the changes would
                            // come to 3 in the end, not 2.
                            tile->linkclicked(tile->pastelink);
                        }),
                        testing::press(answeryes)},
                       [&] {
                           tile->linkclicked(tile->clearlink);
                           return 0;
                       });
    EXPECT_EQ(question, "Clear?");
    EXPECT_TRUE(tile->image->isempty());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(store->gettext(2450), "");
}

TEST_F(VirtualTile, OpenLoadsTheChosenPictureAndRemembersIt) {
    const testsupport::temporaryroot temp;
    std::string bmp;
    ASSERT_TRUE(plat::encodebmp(picture(4, 3), bmp));
    temp.put("wall.bmp", bmp);
    std::string start;
    // The path comes in as the place where the dialog starts and goes out as the chosen file. Both
    // clicks write to start, so it ends up with what the second one passed in.
    setfiledialoganswer([&](bool, const std::string&, std::string& path) {
        start = path;
        path = "C:\\wall.bmp";
        return true;
    });
    tile->linkclicked(tile->openlink);
    tile->linkclicked(tile->openlink);
    // The handler refers to locals of this test and must be gone before they are.
    setfiledialoganswer(nullptr);
    EXPECT_EQ(start, "C:\\wall.bmp"); // the second time it starts at the last picture
    EXPECT_EQ(tile->image->width(), 4);
    EXPECT_EQ(tile->image->height(), 3);
    EXPECT_EQ(tile->image->getpixel(0, 0), 0x00FF00);
    // Shown shrunk to the room and centred, a black frame 2 pixels outside it.
    tile->preview->cornerstyle = 2;
    paint();
    const plat::rect client = tile->preview->clientrectonform();
    // The result is relative to the preview's client area, so client.left and client.top are added
    // before reading pixels of the form.
    const plat::rect drawn = tvirtualtile::previewrect(client.right - client.left, client.bottom - client.top, 4, 3);
    const int x = client.left + drawn.left, y = client.top + drawn.top;
    EXPECT_EQ(at(x, y), 0x00FF00);
    // Right and bottom are exclusive; the last drawn pixel is one less.
    EXPECT_EQ(at(client.left + drawn.right - 1, client.top + drawn.bottom - 1), 0x0000FF);
    EXPECT_TRUE(filled({x - 2, y - 2, x, y}, 0));
    // One pixel beyond the frame's 2 the black has ended.
    EXPECT_NE(at(x - 3, y - 3), 0);
}

} // namespace
} // namespace tolvex
