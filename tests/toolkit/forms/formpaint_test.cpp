// The window's back buffer, pixel by pixel, after the form painted its tree.
#include <gtest/gtest.h>

#include <functional>

#include "core/general/colors.h"
#include "platform/gfx/canvas.h"
#include "tests/toolkit/forms/formfixture.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"

namespace tolvex {
namespace {

namespace headless = plat::win::headless;
using headless::mouseaction;
using plat::win::mousebutton;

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
        return testing::fixedcontrol(form.get(), form->rootpage, l, t, w, h);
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
    tvirtualcontrol* child = testing::fixedcontrol(form.get(), parent, 10, 10, 30, 30);
    child->ownbackground = plat::rgb(1, 2, 3);
    child->highlightbackground = 0;
    paint();
    // The child's client lies at (15 + 1 + 10 + 1, 65 + 1 + 10 + 1).
    EXPECT_EQ(at(30, 80), plat::rgb(1, 2, 3));
    parent->ownbackground = plat::rgb(9, 9, 9);
    parent->highlightbackground = 0;
    form->paintimmediately(parent, false);
    EXPECT_EQ(at(30, 80), plat::rgb(1, 2, 3));
    EXPECT_EQ(at(20, 70), plat::rgb(9, 9, 9));

    // Scrolled wholly out of its parent, a child is never painted.
    child->ownbackground = plat::rgb(4, 200, 17);
    child->left = 500;
    form->placetree(parent, parent->visiblerect, true);
    EXPECT_TRUE(child->visiblerect.empty());
    EXPECT_FALSE(form->paintimmediately(child, false));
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

// What the window shows on screen once the round's presents are flushed.
const plat::bitmap& onscreen(tvirtualform& f) {
    plat::win::flushpresents();
    return headless::presented(*f.handle());
}

// The non-background pixels' bounding box within r.
plat::rect inkbox(const plat::bitmap& b, const plat::rect& r, plat::color background) {
    plat::rect box{r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (b.pixel(x, y) != background) {
                box.left = std::min(box.left, x), box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

TEST_F(FormPaint, AFastResizeShowsTheFrameTheFilledClientAndTheSizeCentred) {
    struct fontmaps { // the size text is centred by the UI font map's measures
        fontmaps() { createfontmaps(); }
        ~fontmaps() { freefontmaps(); }
    } maps;
    fastresize = true;
    tvirtualcontrol* c = add(10, 60, 100, 20); // hidden by the outline
    c->ownbackground = plat::rgb(1, 2, 3);
    c->highlightbackground = 0;
    form->setbounds({0, 0, 1000, 700});
    paint();
    const int border = form->rootpage->border;
    ASSERT_GT(border, 1);
    // A press on the lower right of the border ring, then a drag of (24, 68): 1,024 x 768.
    headless::injectmouse(mouseaction::down, mousebutton::left, 1000 - border / 2 - 1, 700 - border / 2 - 1);
    ASSERT_TRUE(form->resizing);
    headless::injectmouse(mouseaction::move, mousebutton::left, 1024 - border / 2 - 1, 768 - border / 2 - 1);
    EXPECT_EQ(form->bounds(), (plat::rect{0, 0, 1024, 768}));
    advance(40); // the resize repaints on the next tick
    const plat::bitmap& shown = onscreen(*form);
    ASSERT_EQ(shown.width(), 1024);

    // The expected picture, drawn here: the rings in the highlight colour, the client in the
    // background colour and the size text in the font colour, centred on the root's client.
    plat::bitmap expected(1024, 768);
    plat::canvas canvas(expected);
    canvas.brush.color = standardcolors.background;
    canvas.fillrect({0, 0, 1024, 768});
    for (int i = 0; i < border; ++i) {
        canvas.brush.color = shiftcolor(standardcolors.highlight, 5 * i);
        canvas.framerect({i, i, 1024 - i, 768 - i});
    }
    const std::string text = "1,024w x 768h";
    ASSERT_NE(standardcolors.fontmap, nullptr);
    canvas.font.name = standardcolors.fontname;
    canvas.font.size = standardcolors.fontmap->font.size;
    canvas.font.color = standardcolors.font;
    canvas.brush.style = plat::brushstyle::clear;
    canvas.setorigin(border, border);
    canvas.textout((1024 - standardcolors.fontmap->textwidth(text)) / 2,
                   (768 - standardcolors.fontmap->maxheight) / 2, text);
    int differing = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            differing += shown.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // The text lies about the middle of the window, and nothing else is drawn on the client.
    const plat::rect ink = inkbox(shown, {border, border, 1024 - border, 768 - border}, standardcolors.background);
    EXPECT_GT(ink.width(), 40);
    EXPECT_LE(std::abs((ink.left + ink.right) / 2 - 512), border + 2);
    EXPECT_LE(std::abs((ink.top + ink.bottom) / 2 - 384), border + standardcolors.fontmap->maxheight / 2);
    EXPECT_EQ(shown.pixel(border + 20, border + 65), standardcolors.background);

    // The release ends the outline: the tree shows again.
    headless::injectmouse(mouseaction::up, mousebutton::left, 1024 - border / 2 - 1, 768 - border / 2 - 1);
    advance(40);
    EXPECT_FALSE(form->resizing);
    EXPECT_EQ(onscreen(*form).pixel(border + 20, border + 65), plat::rgb(1, 2, 3));
}

TEST_F(FormPaint, AMoveToAnEdgeShowsItsSnapBar) {
    headless::setworkarea({0, 20, 1024, 740});
    // Where each bar lies on the screen, given the window's bounds and border.
    struct edge {
        const char* name;
        plat::point cursor;
        uint8_t zone;
        std::function<plat::rect(const plat::rect&, int)> bar;
    } edges[] = {
        {"left", {0, 300}, 1, [](const plat::rect& b, int) { return plat::rect{0, b.top, 64, b.bottom}; }},
        {"right", {1023, 300}, 2, [](const plat::rect& b, int) { return plat::rect{960, b.top, 1024, b.bottom}; }},
        {"top", {500, 20}, 3, [](const plat::rect& b, int) { return plat::rect{b.left, 20, b.right, 84}; }},
        {"bottom", {500, 739}, 4, // along the window's own top
         [](const plat::rect& b, int border) {
             return plat::rect{b.left, b.top + border, b.right, b.top + border + 32};
         }},
    };
    for (const edge& e : edges) {
        SCOPED_TRACE(e.name);
        form->setbounds({300, 200, 600, 400});
        paint();
        form->buttondown = 1;
        form->currentkey = 0;
        form->focused = form->rootpage; // held on the window itself
        plat::win::setcursorpos(450, 300);
        form->phase = phasepress;
        form->dragmove();
        form->phase = phasemove;
        plat::win::setcursorpos(e.cursor.x, e.cursor.y);
        form->dragmove(); // past five pixels: the move starts
        ASSERT_TRUE(form->moving);
        form->dragmove();
        form->repaintwindow(); // the first paint of the move picks the zone
        EXPECT_EQ(form->snapzone, e.zone);
        form->repaintwindow(); // the outline with the bar
        const plat::rect b = form->bounds();
        const int border = form->rootpage->border;
        const plat::rect client{b.left + border, b.top + border, b.right - border, b.bottom - border};
        const plat::rect bar = e.bar(b, border);
        const plat::rect want{std::max(bar.left, client.left), std::max(bar.top, client.top),
                              std::min(bar.right, client.right), std::min(bar.bottom, client.bottom)};
        ASSERT_FALSE(want.empty());
        const plat::bitmap& shown = onscreen(*form);
        int inbar = 0, offbar = 0, fill = 0;
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = client.left; x < client.right; ++x) {
                const plat::color c = shown.pixel(x - b.left, y - b.top);
                const bool inside = x >= want.left && x < want.right && y >= want.top && y < want.bottom;
                inbar += inside && c == standardcolors.font;
                offbar += !inside && c == standardcolors.font;
                fill += !inside && c == standardcolors.background;
            }
        EXPECT_EQ(inbar, want.width() * want.height());
        EXPECT_EQ(offbar, 0); // a bar and no position text
        EXPECT_EQ(fill, client.width() * client.height() - want.width() * want.height());
        EXPECT_EQ(shown.pixel(0, 0), standardcolors.highlight); // the frame while moving
        form->setmoving(false);
        form->buttondown = 0;
        form->focused = nullptr;
    }
}

} // namespace
} // namespace tolvex
