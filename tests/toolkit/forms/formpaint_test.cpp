// The window's back buffer, pixel by pixel, after the form painted its tree.
#include <gtest/gtest.h>

#include "core/general/colors.h"
#include "platform/gfx/canvas.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {
namespace {

class FormPaint : public testing::formtest {
protected:
    std::unique_ptr<tvirtualform> form;

    void SetUp() override {
        formtest::SetUp();
        roundedcorners = false;
        form = std::make_unique<tvirtualform>();
        form->setbounds({0, 0, 300, 200});
    }
    void TearDown() override {
        form.reset();
        formtest::TearDown();
    }
    // A control of the root page at fixed bounds below the header.
    tvirtualcontrol* add(int l, int t, int w, int h) {
        tvirtualcontrol* c = tvirtualcontrol::create<tvirtualcontrol>(form.get());
        c->parent = form->rootpage;
        form->rootpage->children->add(c, true);
        c->placement = placenone;
        c->attach();
        c->left = l;
        c->top = t;
        c->width = w;
        c->height = h;
        return c;
    }
    void paint() {
        if (!form->isvisible()) form->show();
        form->arrange();
        form->repaintwindow();
    }
    plat::color at(int x, int y) { return form->handle()->buffer().pixel(x, y); }
    int count(const plat::rect& r, plat::color c) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += at(x, y) == c;
        return n;
    }
};

TEST_F(FormPaint, TheFrameHasOneRingPerBorderPixel) {
    paint();
    const tcolor frame = standardcolors.border;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(at(i, 150), shiftcolor(frame, 5 * i)) << i;
    EXPECT_EQ(at(299, 150), frame);
    EXPECT_EQ(at(5, 150), standardcolors.background); // the root's client area
    // Without control borders the rings take the border colour all the same.
    controlborders = false;
    paint();
    EXPECT_EQ(at(0, 150), frame);
}

TEST_F(FormPaint, AControlShowsItsFillBorderAndProgress) {
    tvirtualcontrol* c = add(10, 60, 100, 20); // form rectangle (15, 65)-(115, 85) inside the root border
    c->setprogress(50);
    paint();
    EXPECT_EQ(at(15, 70), standardcolors.border);  // the border ring
    EXPECT_EQ(at(16, 70), standardcolors.hover);   // progress: half of the 98-pixel client
    EXPECT_EQ(at(64, 70), standardcolors.hover);
    EXPECT_EQ(at(65, 70), standardcolors.background);
    EXPECT_EQ(count({16, 66, 114, 84}, standardcolors.hover), 49 * 18);

    c->enabled = 0; // disabled colours
    c->setprogress(0);
    paint();
    EXPECT_EQ(at(15, 70), standardcolors.disableborder);
    EXPECT_EQ(at(40, 70), standardcolors.disable);
    controlborders = false; // the border takes the brush colour
    c->enabled = 1;
    paint();
    EXPECT_EQ(at(15, 70), standardcolors.background);
}

TEST_F(FormPaint, ParentsLeaveTheirChildrensPixels) {
    tvirtualcontrol* parent = add(10, 60, 200, 100);
    tvirtualcontrol* child = tvirtualcontrol::create<tvirtualcontrol>(form.get());
    child->parent = parent;
    parent->children->add(child, true);
    child->placement = placenone;
    child->attach();
    child->left = 10;
    child->top = 10;
    child->width = 30;
    child->height = 30;
    child->ownbackground = plat::rgb(1, 2, 3);
    child->highlightbackground = 0;
    paint();
    // The child's client lies at (15 + 1 + 10 + 1, 65 + 1 + 10 + 1).
    EXPECT_EQ(at(30, 80), plat::rgb(1, 2, 3));
    parent->ownbackground = plat::rgb(9, 9, 9);
    parent->highlightbackground = 0;
    form->paintcontrol(parent, false, false);
    EXPECT_EQ(at(30, 80), plat::rgb(1, 2, 3));
    EXPECT_EQ(at(20, 70), plat::rgb(9, 9, 9));

    // Scrolled wholly out of its parent, a child is never painted.
    child->ownbackground = plat::rgb(4, 200, 17);
    child->left = 500;
    form->placetree(parent, parent->visiblerect, true);
    EXPECT_TRUE(child->visiblerect.empty());
    EXPECT_FALSE(form->paintcontrol(child, false, false));
    EXPECT_EQ(count({0, 0, 300, 200}, plat::rgb(4, 200, 17)), 0);
}

TEST_F(FormPaint, ARoundedControlKeepsItsParentsCornerPixels) {
    tvirtualcontrol* c = add(10, 60, 100, 40);
    c->cornerstyle = 1;
    c->ownbackground = plat::rgb(7, 7, 7);
    c->highlightbackground = 0;
    paint();
    EXPECT_EQ(at(15, 65), standardcolors.background); // the corner stays the root's
    EXPECT_EQ(at(60, 85), plat::rgb(7, 7, 7));
}

TEST_F(FormPaint, APaintAfterAResizeWaitsForTheNextTick) {
    tvirtualcontrol* c = add(10, 60, 100, 20);
    paint();
    form->setbounds({0, 0, 320, 220});
    c->ownbackground = plat::rgb(5, 5, 5);
    c->highlightbackground = 0;
    EXPECT_FALSE(form->paintpage(c, true)); // the resize made the window stale: only a repaint is armed
    EXPECT_NE(at(40, 70), plat::rgb(5, 5, 5));
    EXPECT_EQ(form->repaintpending, 1);
    advance(40);
    EXPECT_EQ(at(40, 70), plat::rgb(5, 5, 5));
    EXPECT_EQ(at(319, 100), standardcolors.border);
}

TEST_F(FormPaint, CaptionsUnderlineTheirAcceleratorAndTheHeadBarShowsItsTitle) {
    tvirtualcontrol* c = add(10, 60, 200, 30);
    c->highlightbackground = 0;
    c->setcaption("Open&Save");
    paint();
    // Drawn the same way on a canvas of our own: the expected picture.
    plat::bitmap expected(200, 30);
    plat::canvas canvas(expected);
    canvas.brush.color = standardcolors.background;
    canvas.fillrect({0, 0, 200, 30});
    canvas.font.name = standardcolors.fontname;
    canvas.font.color = standardcolors.font;
    if (standardcolors.fontmap != nullptr) canvas.font.size = standardcolors.fontmap->font.size;
    canvas.brush.style = plat::brushstyle::clear;
    canvas.drawtextline({2, (28 - canvas.textheight("#")) / 2, 200, 28}, "Open&Save");
    int differing = 0, textpixels = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 198; ++x) {
            differing += at(16 + x, 66 + y) != expected.pixel(x, y);
            textpixels += expected.pixel(x, y) != standardcolors.background;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(textpixels, 20);

    // The head bar: the title colours and the caption.
    form->setcaption("Clock");
    paint();
    const tvirtualhead* head = form->header->head;
    ASSERT_NE(head, nullptr);
    const plat::rect r = head->clientrectonform();
    EXPECT_GT(count(r, titlecolors.disable) + count(r, titlecolors.background), r.width() * r.height() / 2);
    EXPECT_GT(count(r, titlecolors.fontdisable) + count(r, titlecolors.font), 10);
    enhancedlook = true; // a gradient: the top row lighter than the bottom row
    paint();
    EXPECT_NE(at(r.left + 200, r.top), at(r.left + 200, r.bottom - 1));
}

} // namespace
} // namespace tolvex
