// The viewer's display against the designed steps done literally with the pixel primitives: a
// target of the area's (or the cell's) size filled with the background, the cell drawn or
// stretched into it, the whole target adjusted, then copied to the area with the background
// around it. Every view and adjustment, with odd size differences, turned and not.
#include "tools/imageviewer/viewerdisplay.h"

#include "imaging/effects/gradients.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/geometry/transforms.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/stretch.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvex {
namespace {

constexpr plat::color background = 0x336699;

// Steps 3 to 7 as designed, each whole bitmap made and changed.
plat::bitmap designedarea(tvirtualbitmapanimated& picture, const viewgeometry& g) {
    const int cw = std::max(1, picture.cellwidth()), ch = std::max(1, picture.cellheight());
    const bool turned = g.adjustment == adjustrotateright || g.adjustment == adjustrotateleft;
    int tw = cw, th = ch;
    if (g.view != viewtopleft) {
        tw = turned ? g.areaheight : g.areawidth;
        th = turned ? g.areawidth : g.areaheight;
    }
    plat::bitmap target(tw, th);
    target.clear(g.background);
    int view = g.view;
    if (view == viewbest) view = tw < cw || th < ch ? viewscale : viewcentre;
    if (view == viewscale) {
        int sw = 0, sh = 0;
        scaletofit(tw, th, cw, ch, sw, sh);
        plat::bitmap cell(cw, ch);
        cell.clear(g.background);
        picture.drawtobitmap(&cell, {0, 0, cw, ch}, nullptr, g.background, plat::clnone);
        const int x = (tw - sw) / 2, y = (th - sh) / 2;
        stretchcopy({x, y, x + sw, y + sh}, &cell, plat::clnone, &target);
    } else if (view == viewcentre) {
        picture.drawtobitmap(&target, {(tw - cw) / 2, (th - ch) / 2, cw, ch}, nullptr, g.background, plat::clnone);
    } else {
        picture.drawtobitmap(&target, {0, 0, cw, ch}, nullptr, g.background, plat::clnone);
    }
    std::string error;
    switch (g.adjustment) {
    case adjustrotateright:
        rotatebitmap90(&target, 0, error);
        break;
    case adjustrotateleft:
        rotatebitmap90(&target, 1, error);
        break;
    case adjustmirror:
        mirrorbitmap(&target, error);
        break;
    case adjustflip:
        flipbitmap(&target, error);
        break;
    case adjustinvert:
        invertbitmap(&target, error);
        break;
    default:
        break;
    }
    plat::bitmap area(g.areawidth, g.areaheight);
    area.clear(g.background);
    const int ox = g.view == viewtopleft ? g.offsetx : 0, oy = g.view == viewtopleft ? g.offsety : 0;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) area.setpixel(ox + x, oy + y, target.pixel(x, y));
    return area;
}

// A picture whose every pixel differs; with transparency its top-left colour is the key, and
// one pixel is pure white.
void makepicture(tvirtualbitmapanimated& picture, int w, int h, bool transparent) {
    tbitmapenhanced b;
    b.setsize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.setpixel(x, y, plat::rgb(20 + 30 * x % 230, 10 + 40 * y % 240, (x * 7 + y) % 256));
    if (transparent) {
        b.setpixel(w - 1, h - 1, b.pixel(0, 0));
        b.setpixel(1, 0, 0xFFFFFF);
    }
    resetaniminfo(b.info);
    b.info.cellwidth = w;
    b.info.cellheight = h;
    b.info.transparent = transparent ? 1 : 0;
    picture.assign(&b);
}

// The first pixel where the two differ, "" when none does.
std::string firstdifference(const plat::bitmap& a, const plat::bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " against " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return "at " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

class ViewerDisplay : public frameworktest {};

TEST_F(ViewerDisplay, EveryViewAndAdjustmentShowsTheDesignedPixels) {
    const struct {
        int w, h, areaw, areah, offx, offy;
        bool transparent;
    } pictures[] = {
        {6, 3, 13, 10, 0, 0, false},   {7, 4, 13, 10, 0, 0, false},  {7, 4, 13, 10, 3, -2, true},
        {6, 3, 13, 10, -4, 5, false},  {401, 301, 400, 300, 0, 0, false}, {401, 301, 400, 300, -13, 7, true},
        {20, 30, 13, 10, 0, 0, false},
    };
    for (const auto& p : pictures) {
        tvirtualbitmapanimated picture;
        makepicture(picture, p.w, p.h, p.transparent);
        for (int view = 0; view < 4; ++view)
            for (int adjustment = 0; adjustment < 6; ++adjustment) {
                SCOPED_TRACE(std::to_string(p.w) + "x" + std::to_string(p.h) + " in " + std::to_string(p.areaw) + "x" +
                             std::to_string(p.areah) + " view " + std::to_string(view) + " adjustment " +
                             std::to_string(adjustment) + (p.transparent ? " transparent" : ""));
                viewgeometry g;
                g.view = view;
                g.adjustment = adjustment;
                g.areawidth = p.areaw;
                g.areaheight = p.areah;
                g.offsetx = p.offx;
                g.offsety = p.offy;
                g.background = background;
                plat::bitmap shown(p.areaw, p.areah);
                ASSERT_TRUE(renderview(picture, g, shown));
                EXPECT_EQ(firstdifference(shown, designedarea(picture, g)), "");
            }
    }
}

TEST_F(ViewerDisplay, TheSnapshotIsTheAdjustedTargetAndAPartOfTheAreaIsItsWindow) {
    tvirtualbitmapanimated picture;
    makepicture(picture, 100, 50, false);
    viewgeometry g;
    g.view = viewcentre;
    g.adjustment = adjustrotateright;
    g.areawidth = 400;
    g.areaheight = 300;
    g.background = background;
    // Turned, the 100 x 50 picture is centred in 300 x 400 before the turn: the drawn target is
    // the area's size.
    plat::bitmap target;
    ASSERT_TRUE(rendertarget(picture, g, target));
    EXPECT_EQ(firstdifference(target, designedarea(picture, g)), "");
    // In the top-left view the snapshot is the turned cell, whatever the offset.
    g.view = viewtopleft;
    g.offsetx = 30;
    g.offsety = -20;
    ASSERT_TRUE(rendertarget(picture, g, target));
    EXPECT_EQ(target.width(), 50);
    EXPECT_EQ(target.height(), 100);
    const plat::bitmap area = designedarea(picture, g);
    EXPECT_EQ(target.pixel(0, 20), area.pixel(30, 0));
    // A window of the area from an origin equals that part of the whole.
    plat::bitmap part(17, 9);
    ASSERT_TRUE(renderview(picture, g, part, 25, 40));
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) ASSERT_EQ(part.pixel(x, y), area.pixel(25 + x, 40 + y)) << x << "," << y;
}

TEST_F(ViewerDisplay, AnEmptyPictureShowsTheBackground) {
    tvirtualbitmapanimated picture;
    for (int view = 0; view < 4; ++view) {
        viewgeometry g;
        g.view = view;
        g.areawidth = 9;
        g.areaheight = 5;
        g.background = background;
        plat::bitmap shown(9, 5);
        ASSERT_TRUE(renderview(picture, g, shown));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(shown.pixel(x, y), background) << view;
    }
}

} // namespace
} // namespace tolvex
