#include "imaging/loading/drawgraphic.h"

#include "imaging/formats/bytestream.h"
#include "imaging/formats/xbitmap.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;

TEST(DrawGraphic, SizesFillsAndDrawsAtTheOrigin) {
    // An 8-bit picture drawn into an enhanced 24-bit target of another size.
    plat::bitmap grey(3, 2, plat::pixelformat::pf8bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            grey.setpixel(x, y, rgb(x * 40, x * 40, x * 40));
    tbitmapenhanced target(9, 9);
    target.info.frames = 4;
    ASSERT_TRUE(drawgraphic(&target, &grey));
    EXPECT_EQ(target.width(), 3);
    EXPECT_EQ(target.height(), 2);
    EXPECT_EQ(target.format(), plat::pixelformat::pf24bit);
    EXPECT_EQ(target.pixel(2, 1), rgb(80, 80, 80));
    EXPECT_EQ(target.info.frames, 4); // a plain picture has no record to give

    // An enhanced picture gives its record; an empty one leaves a 1 x 1 of the background.
    tbitmapenhanced strip(4, 1);
    strip.clear(rgb(1, 2, 3));
    strip.info.frames = 2;
    strip.info.delay = 300;
    ASSERT_TRUE(drawgraphiconcolor(&target, &strip, rgb(9, 9, 9)));
    EXPECT_EQ(target.info.frames, 2);
    EXPECT_EQ(target.info.delay, 300);
    EXPECT_EQ(target.pixel(3, 0), rgb(1, 2, 3));
    plat::bitmap empty(0, 0);
    ASSERT_TRUE(drawgraphiconcolor(&target, &empty, rgb(9, 9, 9)));
    EXPECT_EQ(target.width(), 1);
    EXPECT_EQ(target.pixel(0, 0), rgb(9, 9, 9));

    // Drawing a picture into itself keeps it.
    ASSERT_TRUE(drawgraphic(&strip, &strip));
    EXPECT_EQ(strip.width(), 4);
    EXPECT_EQ(strip.pixel(2, 0), rgb(1, 2, 3));

    EXPECT_FALSE(drawgraphic(static_cast<plat::bitmap*>(nullptr), &grey));
    EXPECT_FALSE(drawgraphic(&target, static_cast<plat::bitmap*>(nullptr)));
}

TEST(DrawGraphic, DrawsThePictureClasses) {
    const std::string xbm = "#define a_width 3\n#define a_height 1\nstatic char a_bits[] = {\n0x05 };\n";
    TXBitmap picture;
    std::string data = xbm;
    stringbyteport port(data);
    picture.LoadFromStream(port);
    ASSERT_TRUE(picture.lastloaddecoded());
    plat::bitmap target;
    ASSERT_TRUE(drawgraphic(&target, &picture));
    ASSERT_EQ(target.width(), 3);
    EXPECT_EQ(target.pixel(0, 0), rgb(0, 0, 0));
    EXPECT_EQ(target.pixel(1, 0), rgb(255, 255, 255));
    EXPECT_EQ(target.pixel(2, 0), rgb(0, 0, 0));
}

} // namespace
} // namespace tolvex
