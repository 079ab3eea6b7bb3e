/*
 * Covers the picture control and its capturing variant with small bitmaps of known colour. The
 * picture draws a bitmap it is pointed to, centred or scaled down, and reports mouse input as a
 * change; the capture control instead refills its bitmap from the screen on a timer tick while the
 * pointer is outside it. The tests own the bitmaps and lend them by pointer.
 */
#include "toolkit/controls/virtualpaint.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/look/appearance.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;

class VirtualPaint : public testing::pagetest {
protected:
    void SetUp() override {
        testing::pagetest::SetUp();
        roundedcorners = false;
    }
    static plat::bitmap solid(int w, int h, plat::color c) {
        plat::bitmap b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.setpixel(x, y, c);
        return b;
    }
};

TEST_F(VirtualPaint, TheBitmapIsCentredOrShrunkToFit) {
    auto* picture = dynamic_cast<tvirtualpaint*>(add("paint", "", "", nullptr, placeleft));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->contentwidth(), 32);
    plat::bitmap small = solid(10, 6, plat::rgb(255, 0, 0));
    picture->bitmap = &small;
    picture->widthmode = 1;
    picture->heightmode = 1;
    picture->width = picture->height = 42; // a client of 40 x 40
    paint();
    const plat::rect r = picture->clientrectonform();
    // (40 - 10) / 2 = 15 and (40 - 6) / 2 = 17. drawnrect is relative to the client, so the pixel
    // checks add the client's place on the form.
    EXPECT_EQ(picture->drawnrect, (plat::rect{15, 17, 25, 23}));
    EXPECT_TRUE(filled({r.left + 15, r.top + 17, r.left + 25, r.top + 23}, plat::rgb(255, 0, 0)));
    EXPECT_EQ(ink(r, standardcolors.background), (plat::rect{r.left + 15, r.top + 17, r.left + 25, r.top + 23}));

    plat::bitmap wide = solid(100, 50, plat::rgb(0, 0, 255));
    picture->bitmap = &wide;
    picture->scaletofit = 1;
    form->repaintwindow();
    // Scaled by 40 / 100, the picture becomes 40 x 20 and is centred with (40 - 20) / 2 = 10 rows
    // above and below.
    EXPECT_EQ(ink(r, standardcolors.background), (plat::rect{r.left, r.top + 10, r.left + 40, r.top + 30}));
    EXPECT_TRUE(filled({r.left, r.top + 10, r.left + 40, r.top + 30}, plat::rgb(0, 0, 255)));
    // The form outlives this local bitmap, so the pointer is cleared before it dangles.
    picture->bitmap = nullptr;
}

TEST_F(VirtualPaint, MouseInputFiresTheChangeHandlerAndKeysDoNot) {
    tvirtualcontrol* picture = add("paint");
    int changes = 0;
    picture->onchanged = testing::counter(changes);
    paint();
    form->setfocuscontrol(picture);
    ASSERT_EQ(form->focused, picture); // the keys go to the picture
    headless::injectkeystroke(XK_a);
    EXPECT_EQ(changes, 0);
    const plat::rect b = form->bounds(), r = picture->clientrectonform();
    headless::injectmouse(headless::mouseaction::move, plat::win::mousebutton::left, b.left + r.left + 5,
                          b.top + r.top + 5);
    EXPECT_EQ(changes, 1);
}

TEST_F(VirtualPaint, ACaptureCopiesTheScreenAroundThePointerWhileItIsOutside) {
    // Each pixel's colour encodes its own coordinates modulo 256, so a copied pixel tells where it
    // came from.
    plat::bitmap screen(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            screen.setpixel(x, y, plat::rgb(x % 256, y % 256, 7));
    headless::setscreencontent(screen);
    auto* capture = dynamic_cast<tvirtualcapture*>(add("capture", "", "", nullptr, placeleft));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->tickinterval(), 100);
    plat::bitmap grabbed = solid(20, 10, plat::rgb(1, 2, 3));
    capture->bitmap = &grabbed;
    EXPECT_EQ(capture->contentwidth(), 20 + 2 * capture->border);
    showandarrange();

    plat::win::setcursorpos(capture->screenleft() + 3, capture->screentop() + 3); // inside
    advance(100);
    EXPECT_EQ(grabbed.pixel(0, 0), plat::rgb(1, 2, 3));

    plat::win::setcursorpos(900, 700);
    advance(100);
    EXPECT_EQ(capture->captured, 0); // painted and cleared
    // The 20 x 10 area is centred on the pointer: 900 - 10 = 890 and 700 - 5 = 695. The corner at
    // (0, 0) thus holds 890 % 256 = 122 and 695 % 256 = 183.
    for (int y : {0, 9})
        for (int x : {0, 19})
            EXPECT_EQ(grabbed.pixel(x, y), plat::rgb((890 + x) % 256, (695 + y) % 256, 7)) << x << "," << y;
    capture->bitmap = nullptr;
}

} // namespace
} // namespace tolvex
