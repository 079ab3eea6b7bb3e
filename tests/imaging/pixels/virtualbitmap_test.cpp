/*
 * Tests a picture that keeps its pixels inside a text: a 12-byte header followed by three bytes
 * per pixel. The first tests cover loading, resizing and saving that text, then copying to and
 * from ordinary bitmaps. While a backing bitmap is set, size and pixels come from it and the
 * picture's own text waits unused. The rendering tests work in a bracket: settings first, then
 * beginrender, rows or blocks drawn into the render bitmap, and endrender. Counter tests compare
 * with a value taken beforehand, so other live objects do not matter.
 */
#include "imaging/pixels/virtualbitmap.h"

#include "core/diag/frameworkstatistics.h"
#include "core/services/counters.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/bitmapfromtep.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tolvex {
namespace {

using plat::rgb;

// The low byte comes first: 65,536 becomes the bytes 0, 0, 1, 0.
std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The pixel byte count is passed separately so that a test can build texts whose length does not
// match their header.
std::string vb01(const std::string& magic, uint32_t w, uint32_t h, size_t pixelbytes) {
    return magic + le32(w) + le32(h) + std::string(pixelbytes, '\x11');
}

const plat::color white = rgb(255, 255, 255);

TEST(VirtualBitmap, TakesOnlyWholeVb01Texts) {
    struct textcase {
        const char* what;
        std::string text;
        int width, height;
    };
    // A text is taken only if its length is exactly 12 + 3 x width x height: for 2 x 2 that is 24
    // bytes, and 23 or 25 are refused.
    const textcase cases[] = {
        {"exact 2 x 2", vb01("VB01", 2, 2, 12), 2, 2},
        {"one byte short", vb01("VB01", 2, 2, 11), 0, 0},
        {"one byte over", vb01("VB01", 2, 2, 13), 0, 0},
        {"lower-case magic", vb01("vb01", 2, 2, 12), 0, 0},
        {"width 0", vb01("VB01", 0, 2, 0), 0, 0},
        {"negative height", vb01("VB01", 2, 0xFFFFFFFF, 0), 0, 0},
        {"header cut short", std::string("VB01") + le32(1), 0, 0},
        // 3 x 65,536 x 65,536 wraps to 0 in 32 bits: the bare header must not pass for it.
        {"size that wraps", vb01("VB01", 65536, 65536, 0), 0, 0},
        {"past the caps", vb01("VB01", 20000, 1, 60000), 0, 0},
    };
    for (const auto& c : cases) {
        tvirtualbitmap picture;
        picture.loadfromtext(vb01("VB01", 1, 1, 3)); // something to lose
        picture.loadfromtext(c.text);
        EXPECT_EQ(picture.width(), c.width) << c.what;
        EXPECT_EQ(picture.height(), c.height) << c.what;
        EXPECT_EQ(picture.isempty(), c.width == 0) << c.what;
        // A refused text does not leave the old 1 x 1 picture behind: what is saved is a bare
        // header with size 0 x 0.
        EXPECT_EQ(picture.savetotext(), c.width ? c.text : vb01("VB01", 0, 0, 0)) << c.what;
    }
}

TEST(VirtualBitmap, PixelsAreBlueGreenRedBytesOfTheText) {
    tvirtualbitmap picture;
    ASSERT_TRUE(picture.setsize(3, 2));
    picture.setpixel(2, 1, rgb(0x10, 0x20, 0x30));
    picture.setpixel(3, 0, rgb(1, 2, 3)); // outside: nothing
    picture.setpixel(-1, 0, rgb(1, 2, 3));
    const std::string text = picture.savetotext();
    ASSERT_EQ(text.size(), 12u + 18u);
    EXPECT_EQ(text.substr(0, 12), vb01("VB01", 3, 2, 0));
    // Row 1 starts 3 x 3 = 9 bytes in and column 2 another 6, so the pixel lies 15 bytes after the
    // header.
    EXPECT_EQ(text.substr(12 + 15, 3), "\x30\x20\x10");
    EXPECT_EQ(picture.getpixel(2, 1), rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(picture.getpixel(3, 1), white);
    EXPECT_EQ(picture.getpixel(0, -1), white);
    // Offsets count from 1, which leaves 0 free to mean "outside the picture".
    EXPECT_EQ(picture.pixeloffset(2, 1), 12 + 15 + 1);
    EXPECT_EQ(picture.pixeloffset(0, 2), 0);
    // Rows follow each other without padding: 3 pixels x 3 bytes = 9.
    EXPECT_EQ(picture.scanline(1), picture.scanline(0) + 9);
    EXPECT_EQ(picture.scanline(2), nullptr);
    EXPECT_EQ(picture.scanline(-1), nullptr);
}

TEST(VirtualBitmap, ResizingKeepsBytesInPlaceAndHeaderAsAsked) {
    tvirtualbitmap picture;
    picture.loadfromtext(vb01("VB01", 3, 3, 27));
    // A size without pixels is accepted. The width then reads as 0, but the saved header still
    // holds the 5 that was asked for.
    ASSERT_TRUE(picture.setsize(5, 0));
    EXPECT_TRUE(picture.isempty());
    EXPECT_EQ(picture.width(), 0);
    EXPECT_EQ(picture.savetotext(), vb01("VB01", 5, 0, 0));
    tvirtualbitmap back;
    back.loadfromtext(picture.savetotext());
    EXPECT_TRUE(back.isempty());

    picture.loadfromtext(vb01("VB01", 2, 2, 12));
    // The third row adds 6 bytes, making 12 + 18 = 30. Only the 12 old pixel bytes are compared,
    // not the new ones.
    ASSERT_TRUE(picture.setsize(2, 3));
    const std::string grown = picture.savetotext();
    ASSERT_EQ(grown.size(), 30u);
    EXPECT_EQ(grown.substr(0, 24), vb01("VB01", 2, 3, 12));
    // Narrowing cuts the text to 3 x 3 = 9 pixel bytes and does not move pixels to their new rows,
    // so any code that needs the image itself must redraw it after a resize.
    picture.setwidth(1);
    EXPECT_EQ(picture.savetotext(), vb01("VB01", 1, 3, 9));

    // A size past the caps is refused and the picture stays as it was.
    EXPECT_FALSE(picture.setsize(20000, 20000));
    EXPECT_EQ(picture.savetotext(), vb01("VB01", 1, 3, 9));
}

TEST(VirtualBitmap, CopiesBitmapsBothWays) {
    plat::bitmap source(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.setpixel(x, y, rgb(x * 80, y * 100, 7));
    tvirtualbitmap picture;
    // The error starts out filled to show that a successful load empties it.
    std::string error = "x";
    ASSERT_TRUE(picture.loadgraphic(&source, error));
    EXPECT_EQ(error, "");
    ASSERT_EQ(picture.width(), 3);
    EXPECT_EQ(picture.getpixel(2, 1), rgb(160, 100, 7));

    // Size and format are wrong on purpose; saving has to replace both.
    plat::bitmap target(8, 8, plat::pixelformat::pf8bit);
    ASSERT_TRUE(picture.savetobitmap(&target));
    EXPECT_EQ(target.format(), plat::pixelformat::pf24bit);
    ASSERT_EQ(target.width(), 3);
    ASSERT_EQ(target.height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(target.pixel(x, y), source.pixel(x, y));

    tvirtualbitmap copy;
    ASSERT_TRUE(copy.loadgraphic(&picture, error));
    EXPECT_EQ(copy.savetotext(), picture.savetotext());

    // A null bitmap is not an error: loading succeeds and leaves the picture empty. Saving an
    // empty picture does fail.
    ASSERT_TRUE(picture.loadgraphic(static_cast<plat::bitmap*>(nullptr), error));
    EXPECT_TRUE(picture.isempty());
    EXPECT_FALSE(picture.savetobitmap(&target));
    EXPECT_FALSE(copy.savetobitmap(nullptr));
}

TEST(VirtualBitmap, BackingBitmapHoldsSizeAndPixels) {
    tbitmapenhanced shared(2, 2);
    shared.setpixel(1, 1, rgb(9, 8, 7));
    tvirtualbitmap picture;
    picture.loadfromtext(vb01("VB01", 1, 1, 3));
    // The bitmap is a local of this test, so the picture only borrows it. The 1 x 1 text loaded
    // before stays underneath.
    picture.backing = &shared;
    EXPECT_EQ(picture.width(), 2);
    EXPECT_FALSE(picture.isempty());
    EXPECT_EQ(picture.getpixel(1, 1), rgb(9, 8, 7));
    // Outside a backed picture the answer is clnone, whereas an unbacked one gives white.
    EXPECT_EQ(picture.getpixel(2, 0), plat::clnone);
    picture.setpixel(0, 1, rgb(1, 2, 3));
    EXPECT_EQ(shared.pixel(0, 1), rgb(1, 2, 3));
    EXPECT_EQ(picture.scanline(1), shared.row(1));
    // A backed picture has no text to save, not even a header.
    EXPECT_EQ(picture.savetotext(), "");
    picture.loadfromtext(vb01("VB01", 4, 1, 12)); // ignored while backed
    EXPECT_EQ(picture.width(), 2);
    // A width of 0 is raised to 1 for the backing bitmap.
    ASSERT_TRUE(picture.setsize(0, 5));
    EXPECT_EQ(shared.width(), 1);
    EXPECT_EQ(shared.height(), 5);

    plat::bitmap source(3, 1);
    source.clear(rgb(4, 5, 6));
    std::string error;
    ASSERT_TRUE(picture.loadgraphic(&source, error));
    EXPECT_EQ(shared.width(), 3);
    EXPECT_EQ(shared.pixel(2, 0), rgb(4, 5, 6));
    picture.backing = nullptr;
    // Neither the ignored load nor the copy into the backing bitmap touched the picture's own
    // text.
    EXPECT_EQ(picture.savetotext(), vb01("VB01", 1, 1, 3));
}

TEST(VirtualBitmap, TextPicturesLoadAndCount) {
    const int before = objectkindvalue(okvirtualimage);
    {
        auto picture = newvirtualbitmap("T1200200))))0000~6#");
        ASSERT_TRUE(picture);
        EXPECT_EQ(objectkindvalue(okvirtualimage), before + 1);
        ASSERT_EQ(picture->width(), 2);
        EXPECT_EQ(picture->getpixel(0, 0), white);
        EXPECT_EQ(picture->getpixel(1, 0), 0);

        // A text that cannot be drawn still yields an object, so callers have to test isempty and
        // not just the pointer.
        auto broken = newvirtualbitmap("T1000200~6#");
        ASSERT_TRUE(broken);
        EXPECT_TRUE(broken->isempty());
        std::string error;
        // A failed load also drops the picture that was there before.
        EXPECT_FALSE(picture->loadtep("no picture", error));
        EXPECT_EQ(error, "Data corrupt");
        EXPECT_TRUE(picture->isempty());
    }
    // Both pictures are gone by now, as the inner scope owned them.
    EXPECT_EQ(objectkindvalue(okvirtualimage), before);
}

// A picture of the given colours, one row per text row of the list.
std::unique_ptr<tvirtualbitmap> pictureof(const std::vector<std::vector<plat::color>>& rows) {
    // The width comes from the first row, so the list must not be empty. Pixels of a longer row
    // would fall outside and be ignored.
    auto p = std::make_unique<tvirtualbitmap>();
    p->setsize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            p->setpixel(static_cast<int>(x), static_cast<int>(y), rows[y][x]);
    return p;
}

std::vector<plat::color> rowof(plat::bitmap* b, int y) {
    std::vector<plat::color> out;
    for (int x = 0; x < b->width(); ++x)
        out.push_back(b->pixel(x, y));
    return out;
}

TEST(VirtualImage, RendersEachModeByTheKeyRules) {
    const plat::color key = rgb(200, 0, 0), other = rgb(10, 20, 30), green = rgb(0, 200, 0);
    // No case expects this colour from drawing, so finding it means that the pixel was skipped.
    const plat::color nearwhite = rgb(254, 254, 254), unchanged = 1; // stands for "left as it was"
    struct modecase {
        const char* what;
        uint8_t mode;
        tpixelcallback callback;
        plat::color secondkey, secondreplacement;
        bool mirror;
        std::vector<plat::color> expected;
    };
    // The second key is tested before the key, and its replacement is not filtered. In mode 3 the
    // key becomes white and real white becomes 254, so pure white marks key pixels only; a white
    // second replacement is shifted to 254 too. The filter runs in modes 0 and 2 but not in 1 or
    // 7.
    const modecase cases[] = {
        {"plain", 0, nullptr, plat::clnone, plat::clnone, false, {key, white, other}},
        {"skip key", 1, nullptr, plat::clnone, plat::clnone, false, {unchanged, white, other}},
        {"replace key", 2, nullptr, plat::clnone, plat::clnone, false, {green, white, other}},
        {"white key", 3, nullptr, plat::clnone, plat::clnone, false, {white, nearwhite, other}},
        {"white key mirrored", 3, nullptr, plat::clnone, plat::clnone, true, {other, nearwhite, white}},
        {"plain mirrored", 0, nullptr, plat::clnone, plat::clnone, true, {other, white, key}},
        {"plain greyed",
         0,
         greypixel,
         plat::clnone,
         plat::clnone,
         false,
         {rgb(66, 66, 66), rgb(225, 225, 225), rgb(20, 20, 20)}},
        {"replaced key is not filtered",
         2,
         greypixel,
         plat::clnone,
         plat::clnone,
         false,
         {green, rgb(225, 225, 225), rgb(20, 20, 20)}},
        {"skip key ignores the filter", 1, greypixel, plat::clnone, plat::clnone, false, {unchanged, white, other}},
        {"second key", 0, nullptr, other, green, false, {key, white, green}},
        {"second key wins over key", 2, nullptr, key, rgb(1, 2, 3), false, {rgb(1, 2, 3), white, other}},
        {"white second replacement under white key", 3, nullptr, other, white, false, {white, nearwhite, nearwhite}},
        {"other modes copy", 7, greypixel, plat::clnone, plat::clnone, false, {key, white, other}},
    };
    auto picture = pictureof({{key, white, other}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The replacement comes before its key in both pairs, the reverse of the field order in
        // modecase.
        picture->setdrawsettings(c.callback, c.mode, c.secondreplacement, c.secondkey, green, key);
        ASSERT_TRUE(picture->beginrender());
        EXPECT_FALSE(picture->beginrender()); // already rendering
        // This pointer is good only until endrender, after which renderbitmap returns null.
        plat::bitmap* b = picture->renderbitmap();
        b->clear(unchanged);
        // The range 0 to 3 runs past the last column, 2, and is cut to the three pixels that
        // exist.
        ASSERT_TRUE(picture->renderrow(0, 0, 3, c.mirror));
        EXPECT_EQ(rowof(b, 0), c.expected);
        picture->endrender();
        EXPECT_EQ(picture->renderbitmap(), nullptr);
    }
    EXPECT_EQ(picture->getpixel(0, 0), key); // the picture itself never changes
}

TEST(VirtualImage, BlocksClampTheirRangeAndFlip) {
    const plat::color a = rgb(1, 1, 1), b = rgb(2, 2, 2), c = rgb(3, 3, 3), d = rgb(4, 4, 4);
    auto picture = pictureof({{a, b}, {c, d}, {b, a}});
    picture->setdrawsettings(nullptr, 0, plat::clnone, plat::clnone, plat::clnone, plat::clnone);
    // Without beginrender there is no bitmap to draw into.
    EXPECT_FALSE(picture->renderall(false, false)); // no bracket
    ASSERT_TRUE(picture->beginrender());
    plat::bitmap* r = picture->renderbitmap();
    // Turned both ways, the top row is the last row {b, a} read backwards, which gives {a, b}.
    ASSERT_TRUE(picture->renderall(true, true));
    ASSERT_EQ(r->height(), 3);
    EXPECT_EQ(rowof(r, 0), (std::vector<plat::color>{a, b}));
    EXPECT_EQ(rowof(r, 2), (std::vector<plat::color>{b, a}));
    // The arguments run first row, first column, last row, last column. Columns 7 and 99 both
    // clamp to 1, leaving a block one pixel wide.
    ASSERT_TRUE(picture->renderblock(-5, 7, 1, 99, false, false)); // rows 0..1, x 1..1
    EXPECT_EQ(r->width(), 1);
    EXPECT_EQ(r->height(), 2);
    EXPECT_EQ(rowof(r, 1), (std::vector<plat::color>{d}));
    // An empty range still returns true, and the bitmap keeps the size of the block before it.
    ASSERT_TRUE(picture->renderblock(1, 0, 0, 2, false, false)); // no rows: nothing rendered
    EXPECT_EQ(r->height(), 2);
    ASSERT_TRUE(picture->renderrow(2, 0, 2, false));
    EXPECT_EQ(r->height(), 1);
    EXPECT_EQ(rowof(r, 0), (std::vector<plat::color>{b, a}));
    picture->setsize(0, 0);
    // The bracket is still open, but an empty picture has no row to render.
    EXPECT_FALSE(picture->renderrow(0, 0, 1, false));
}

TEST(VirtualImage, GreyAndLightenFiltersRound) {
    struct filtercase {
        uint8_t b, g, r;
        uint8_t grey, lightb, lightg, lightr;
    };
    const filtercase cases[] = {
        {10, 5, 100, 37, 50, 45, 140}, // 4.5 rounds to 4, 7.5 to 8
        {255, 255, 255, 225, 255, 255, 255},
        {0, 0, 0, 20, 40, 40, 40}, // greys stay 20 and above
        {215, 216, 176, 177, 255, 255, 216},
    };
    // Lightening adds 40 to each channel and stops at 255: 215 just reaches it, and 216 is held
    // there.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.b) << "," << int(c.g) << "," << int(c.r));
        uint8_t b = c.b, g = c.g, r = c.r;
        EXPECT_TRUE(greypixel(b, g, r));
        EXPECT_EQ(b, c.grey);
        EXPECT_EQ(g, c.grey);
        EXPECT_EQ(r, c.grey);
        // The filters overwrite their arguments, so the input has to be restored before the second
        // one runs.
        b = c.b, g = c.g, r = c.r;
        EXPECT_TRUE(lightenpixel(b, g, r));
        EXPECT_EQ(b, c.lightb);
        EXPECT_EQ(g, c.lightg);
        EXPECT_EQ(r, c.lightr);
    }
}

TEST(VirtualImage, CountsItselfAmongTheVirtualImages) {
    const int64_t before = frameworkcounters.virtualimages;
    {
        tvirtualbitmap one;
        tvirtualimage two;
        // The two objects together add 20,000 rather than 2, and the end of the scope takes all of
        // it back.
        EXPECT_EQ(frameworkcounters.virtualimages, before + 20000);
    }
    EXPECT_EQ(frameworkcounters.virtualimages, before);
}

} // namespace
} // namespace tolvex
