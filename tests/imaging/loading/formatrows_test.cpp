// The universal loader's and encoder's rows for JPGT, XBM and the Netpbm kinds.
#include "imaging/loading/imageload.h"

#include "platform/gfx/imagefiles.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rgb;
using plat::testing::readfile;
using plat::testing::rgbbytes;
using plat::testing::richpicture;
using plat::testing::writefile;

// A strip of two 8 x 5 frames; each frame's top-left colour recurs inside it.
void strip(tbitmapenhanced& b) {
    ASSERT_TRUE(b.setsize(16, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 16; ++x) {
            const plat::color key = x < 8 ? rgb(0, 0, 0) : rgb(255, 0, 0);
            b.setpixel(x, y, (x + y) % 2 == 0 ? key : rgb(30, 160, 90));
        }
    b.info.frames = 2;
    b.info.format = "JPGT";
}

TEST(FormatRows, JpgtStripRoundTripsWithItsKeys) {
    tbitmapenhanced b;
    strip(b);
    std::string data, error;
    ASSERT_TRUE(encodeimage(&b, false, data, error)) << error;
    EXPECT_EQ(data.substr(0, 4), "JPGT");
    tbitmapenhanced r;
    ASSERT_TRUE(loadimage(&r, data, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(r.info.format, "JPGT");
    EXPECT_EQ(r.info.frames, 2);
    EXPECT_EQ(r.info.cellwidth, 8);
    EXPECT_EQ(r.info.transparent, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x + y) % 2 == 0) {
                EXPECT_EQ(r.pixel(x, y), b.pixel(x, y)) << x << "," << y;
            }
}

TEST(FormatRows, XbmRoundTripsBlackAndWhite) {
    tbitmapenhanced b;
    ASSERT_TRUE(b.setsize(13, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 13; ++x)
            b.setpixel(x, y, (x * y) % 3 == 0 ? rgb(0, 0, 0) : rgb(255, 255, 255));
    b.info.format = "XBM";
    std::string data, error;
    ASSERT_TRUE(encodeimage(&b, true, data, error)) << error;
    EXPECT_EQ(data.substr(0, 8), "#define ");
    tbitmapenhanced r;
    ASSERT_TRUE(loadimage(&r, data, error)) << error;
    EXPECT_EQ(r.info.format, "XBM");
    EXPECT_EQ(r.info.depth, 1);
    EXPECT_EQ(rgbbytes(r), rgbbytes(b));
}

TEST(FormatRows, UndecodedPicturesAreCorrupt) {
    const char* cases[] = {
        "#define x_width 99999999999\n#define x_height 2\nstatic char x_bits[] = {0x00};",
        "#define x_width\t8\n#define x_height 2\nstatic char x_bits[] = {0x00};",
        "P6 70000 70000 255\n",
    };
    for (const char* c : cases) {
        tbitmapenhanced r(3, 3);
        std::string data = c, error;
        EXPECT_FALSE(loadimage(&r, data, error)) << c;
        EXPECT_EQ(error, "Data corrupt") << c;
        EXPECT_EQ(r.width(), 1) << c;
    }
}

class FormatRowOracle : public plat::testing::imagefolder {};

TEST_F(FormatRowOracle, NetpbmFilesLoadWithTheDepthOfTheirKind) {
    writefile(dir_ / "src.ppm", plat::testing::ppm(richpicture()));
    struct rowcase {
        const char* file;
        const char* options;
        const char* format;
        int depth;
    };
    const rowcase cases[] = {
        {"p1.pbm", "-monochrome -compress none", "PBM", 1},
        {"p4.pbm", "-monochrome", "PBM", 1},
        {"p2.pgm", "-colorspace gray -compress none", "PGM", 8},
        {"p5.pgm", "-colorspace gray", "PGM", 8},
        {"p3.ppm", "-compress none", "PPM", 24},
        {"p6.ppm", "", "PPM", 24},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(convert(std::string("src.ppm ") + c.options + " " + c.file)) << c.file;
        std::string data = readfile(dir_ / c.file), error;
        tbitmapenhanced r;
        ASSERT_TRUE(loadimage(&r, data, error)) << c.file << ": " << error;
        EXPECT_EQ(r.info.format, c.format) << c.file;
        EXPECT_EQ(r.info.depth, c.depth) << c.file;
        EXPECT_EQ(rgbbytes(r), magickpixels(c.file)) << c.file;
    }
}

TEST_F(FormatRowOracle, ImageMagickXbmLoads) {
    writefile(dir_ / "src.ppm", plat::testing::ppm(richpicture()));
    ASSERT_TRUE(convert("src.ppm -monochrome pic.xbm"));
    std::string data = readfile(dir_ / "pic.xbm"), error;
    tbitmapenhanced r;
    ASSERT_TRUE(loadimage(&r, data, error)) << error;
    EXPECT_EQ(r.info.depth, 1);
    EXPECT_EQ(rgbbytes(r), magickpixels("pic.xbm"));
}

} // namespace
} // namespace tolvex
