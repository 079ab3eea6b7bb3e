/*
 * Tests the routines that recolour or refit a picture, and those that turn encoded image data into
 * recoloured data, blink icons, thumbnails and previews. Most cases begin with blockpicture, whose
 * red middle on a key-coloured ground shows where pixels end up, and then read single pixels of
 * the result. The routines working on encoded data return no success flag: input they cannot
 * decode comes back unchanged, except from tepthumbnail, which gives an empty string.
 */
#include "imaging/transfer/imagedata.h"

#include "imaging/formats/tepwriter.h"
#include "imaging/loading/imageload.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

// Block pictures have this colour in their top-left pixel, which is where the key is read from.
constexpr color key = rgb(255, 0, 255);

// A key-coloured picture with a red block in its middle third.
tbitmapenhanced* blockpicture(tbitmapenhanced& b, int width, int height) {
    b.setsize(width, height);
    b.clear(key);
    // The ends are exclusive and the divisions drop remainders: 30 x 15 gives red in columns 10 to
    // 19 and rows 5 to 9.
    for (int y = height / 3; y < 2 * height / 3; ++y)
        for (int x = width / 3; x < 2 * width / 3; ++x)
            b.setpixel(x, y, rgb(200, 0, 0));
    return &b;
}

TEST(ReplaceColor, EveryPixelOfTheOldColourAndSystemColoursResolved) {
    tbitmapenhanced b;
    blockpicture(b, 6, 6);
    std::string error;
    // The system colour is turned into a real RGB value before it is stored, so the pixels compare
    // equal to colortorgb's result, not to the constant.
    ASSERT_TRUE(replacecolor(&b, rgb(200, 0, 0), plat::clbtnface, error));
    EXPECT_EQ(b.pixel(2, 2), plat::colortorgb(plat::clbtnface));
    EXPECT_EQ(b.pixel(3, 3), plat::colortorgb(plat::clbtnface));
    EXPECT_EQ(b.pixel(0, 0), key);
    EXPECT_FALSE(replacecolor(nullptr, 0, 0, error));
    EXPECT_EQ(error, "Out of memory");
}

TEST(FitImage, ModesStretchOrScaleOntoTheKeyColour) {
    std::string error;
    // Mode 0: a 30 x 15 picture into 20 x 20 scales to 20 x 10, centred on the key colour.
    tbitmapenhanced b;
    // The smaller of 20/30 and 20/15 is the scale, which leaves five key-coloured rows above and
    // below; the picture fills rows 5 to 14.
    ASSERT_TRUE(fitimage(blockpicture(b, 30, 15), "", 20, 20, 0, error));
    EXPECT_EQ(b.width(), 20);
    EXPECT_EQ(b.height(), 20);
    EXPECT_EQ(b.pixel(10, 4), key); // above the fitted picture
    EXPECT_EQ(b.pixel(10, 10), rgb(200, 0, 0));
    EXPECT_EQ(b.pixel(3, 10), key);  // the picture's own key left of its block
    EXPECT_EQ(b.pixel(10, 15), key); // below it
    // Mode 1: stretched over all of it.
    ASSERT_TRUE(fitimage(blockpicture(b, 30, 15), "", 9, 30, 1, error));
    // Each axis scales by itself here, so the block lands in columns 3 to 5 and rows 10 to 19.
    EXPECT_EQ(b.width(), 9);
    EXPECT_EQ(b.pixel(4, 15), rgb(200, 0, 0));
    EXPECT_EQ(b.pixel(4, 5), key);
    // Another mode keeps the size; a first frame only; the top-left pixel is the key.
    blockpicture(b, 12, 6);
    b.info.frames = 2;
    b.info.cellwidth = 6;
    b.setpixel(0, 0, rgb(1, 1, 1));
    ASSERT_TRUE(fitimage(&b, "", 20, 20, 7, error));
    EXPECT_EQ(b.width(), 12);
    EXPECT_EQ(b.pixel(0, 0), rgb(1, 1, 1));
    EXPECT_FALSE(fitimage(nullptr, "", 5, 5, 0, error));
}

TEST(ImageData, SwapColourKeepsTheFormat) {
    tbitmapenhanced b;
    blockpicture(b, 9, 9);
    std::string bmp, error;
    ASSERT_TRUE(bitmapdata(&b, bmp, error));
    std::string out;
    // Row 40 is pulled to row 8, where column 4 is key-coloured. That picked pixel's colour is
    // what gets replaced throughout, so the red block stays.
    swapimagecolor(bmp, 4, 40, rgb(0, 0, 255), out); // y beyond the picture is pulled into it
    tbitmapenhanced back;
    ASSERT_TRUE(loadimage(&back, out, error));
    EXPECT_EQ(back.info.format, "BMP");
    EXPECT_EQ(back.pixel(4, 8), rgb(0, 0, 255));
    EXPECT_EQ(back.pixel(4, 4), rgb(200, 0, 0));

    // With clnone as the new colour the data comes back byte for byte.
    swapimagecolor(bmp, 0, 0, plat::clnone, out);
    EXPECT_EQ(out, bmp);
    swapimagecolor("no picture", 0, 0, 0, out);
    EXPECT_EQ(out, "no picture");
    makeblinkicon("no picture", 500, out);
    EXPECT_EQ(out, "no picture");
    tepthumbnail("no picture", "", 8, 8, out);
    EXPECT_EQ(out, "");
}

TEST(ImageData, BlinkIconAndThumbnailAreTextPictures) {
    tbitmapenhanced b;
    blockpicture(b, 16, 16);
    std::string bmp, error, out;
    ASSERT_TRUE(bitmapdata(&b, bmp, error));
    makeblinkicon(bmp, 500, out);
    ASSERT_EQ(out.substr(0, 4), "ANM:");
    // The search stops at the first '#', so the picture data behind the header cannot match by
    // chance.
    const std::string header = out.substr(0, out.find('#'));
    for (const char* item : {"c2,", "d500,", "t1,"})
        EXPECT_NE(header.find(item), std::string::npos) << item;
    tbitmapenhanced blink;
    ASSERT_TRUE(loadimage(&blink, out, error)) << error;
    EXPECT_EQ(blink.width(), 32);
    EXPECT_EQ(blink.height(), 16);
    EXPECT_EQ(blink.info.frames, 2);
    EXPECT_EQ(blink.info.subformat, "TEP");
    // 16 / 3 is 5 and 32 / 3 is 10, so red covers 5 to 9 both ways; the second frame begins at
    // column 16.
    EXPECT_EQ(blink.pixel(7, 7), rgb(200, 0, 0));
    EXPECT_EQ(blink.pixel(16 + 7, 7), key); // the second frame is empty

    blockpicture(b, 30, 15);
    ASSERT_TRUE(bitmapdata(&b, bmp, error));
    tepthumbnail(bmp, "", 20, 20, out);
    tbitmapenhanced thumb;
    ASSERT_TRUE(loadimage(&thumb, out, error)) << error;
    EXPECT_EQ(thumb.info.format, "TEP");
    EXPECT_EQ(thumb.width(), 20);
    EXPECT_EQ(thumb.height(), 20);
    // The 30 x 15 picture is placed as in mode 0 of fitimage, so row 2 lies in the band above it.
    EXPECT_EQ(thumb.pixel(10, 10), rgb(200, 0, 0));
    EXPECT_EQ(thumb.pixel(10, 2), key);
}

TEST(ImageData, PreviewIsTheTopLeftPartAsATextPicture) {
    tbitmapenhanced b;
    blockpicture(b, 12, 9);
    std::string text, want, error;
    // The size given is an upper limit: 5 columns are cut from 12, but only 9 of the 20 rows asked
    // for exist. Column 4 is the block's first, so the part holds some red.
    teppreview(&b, 5, 20, text);
    plat::bitmap part(5, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 5; ++x)
            part.setpixel(x, y, b.pixel(x, y));
    ASSERT_TRUE(writetep(&part, want, error));
    EXPECT_EQ(text, want);
    teppreview(timagesource::fromclipboard(), 5, 5, text);
    EXPECT_EQ(text, "");
}

} // namespace
} // namespace tolvex
