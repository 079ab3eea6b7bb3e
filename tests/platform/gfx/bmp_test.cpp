/*
 * Checks the BMP decoder and encoder, mostly against ImageMagick as the second opinion. Pictures
 * go through files in the fixture's folder dir_: either ImageMagick writes a BMP and both sides
 * decode it, or encodebmp writes one and ImageMagick reads it back. Layouts that need exact bytes,
 * such as top-down rows, run-length data and broken headers, are put together in memory by
 * makebmp. Pixels are compared as plain RGB bytes, so the format a file was stored in does not
 * matter to the comparison.
 */
#include "platform/gfx/bmp.h"

#include "platform/gfx/imagefiles.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

using namespace plat::testing;
using BmpFiles = imagefolder;

// A picture with a handful of colours.
bitmap fewpicture() {
    // Four colours fit a 4-bit palette. A width of 19 makes rows need padding at each depth used
    // with this picture: 19 bytes become 20 at 8 bits, 10 become 12 at 4 bits and 3 become 4 at 1
    // bit.
    bitmap b(19, 6);
    b.clear(rgb(255, 255, 255));
    for (int y = 1; y < 4; ++y)
        for (int x = 2; x < 9; ++x)
            b.setpixel(x, y, rgb(255, 0, 0));
    b.setpixel(18, 5, rgb(0, 0, 255));
    b.setpixel(0, 0, rgb(0, 0, 0));
    return b;
}

// One ImageMagick output to decode. The field rich picks the source picture, and a compression of
// -1 means it is not checked, because the 12-byte header has no such field.
struct variant {
    bool rich;
    const char* options;
    int bpp;
    int compression;
    int headersize;
};

TEST_F(BmpFiles, ImageMagickFilesDecodeToTheSamePixels) {
    const variant variants[] = {
        {true, "-type truecolor BMP3:", 24, 0, 40},
        {true, "BMP2:", 24, -1, 12},
        {true, "-type palette -compress none BMP3:", 8, 0, 40},
        {true, "-type palette -compress RLE BMP3:", 8, 1, 40},
        {false, "-type palette -compress none BMP3:", 4, 0, 40},
        {false, "-type palette BMP2:", 4, -1, 12},
        {false, "-type bilevel BMP3:", 1, 0, 40},
        {false, "-type palette -compress RLE BMP3:", 8, 1, 40},
        {true, "-alpha on -define bmp3:alpha=true BMP3:", 32, 0, 40},
        {true, "-alpha on BMP:", 32, 3, 124},
        {true, "-define bmp:subtype=RGB565 BMP:", 16, 3, 124},
        {true, "-define bmp:subtype=RGB555 BMP:", 16, 3, 124},
    };
    writefile(dir_ / "rich.ppm", ppm(richpicture()));
    writefile(dir_ / "few.ppm", ppm(fewpicture()));
    for (const variant& v : variants) {
        SCOPED_TRACE(v.options);
        // The options end in the output format's prefix, so the file name is joined on without a
        // space, as in "BMP3:made.bmp".
        ASSERT_TRUE(convert(std::string(v.rich ? "rich.ppm " : "few.ppm ") + v.options + "made.bmp"));
        const std::string file = readfile(dir_ / "made.bmp");
        // The file is of the kind the case is about.
        ASSERT_GT(file.size(), 30u);
        EXPECT_EQ(static_cast<uint8_t>(file[14]), v.headersize);
        // The info header starts at byte 14. Its bit count sits 10 bytes in for the 12-byte header
        // (24) and 14 bytes in for the longer ones (28).
        EXPECT_EQ(static_cast<uint8_t>(file[v.headersize == 12 ? 24 : 28]), v.bpp);
        if (v.compression >= 0) {
            EXPECT_EQ(static_cast<uint8_t>(file[30]), v.compression);
        }

        bitmap b;
        ASSERT_TRUE(decodebmp(file, b));
        // The expected pixels come from ImageMagick reading the same BMP, not from the source
        // picture, so colour lost in the 16-bit and bilevel files does not count as a decoding
        // error.
        EXPECT_EQ(rgbbytes(b), magickpixels("made.bmp"));
    }
}

TEST_F(BmpFiles, ImageMagickReadsOurFiles) {
    bitmap rich = richpicture(); // 23 pixels wide: rows need padding
    bitmap grey = richpicture();
    grey.setformat(pixelformat::pf8bit);
    for (const bitmap* b : {&rich, &grey}) {
        std::string data;
        ASSERT_TRUE(encodebmp(*b, data));
        writefile(dir_ / "ours.bmp", data);
        EXPECT_EQ(magickpixels("ours.bmp"), rgbbytes(*b));
        bitmap back;
        ASSERT_TRUE(decodebmp(data, back));
        EXPECT_EQ(back.format(), b->format());
        EXPECT_EQ(rgbbytes(back), rgbbytes(*b));
    }
    // 24-bit file: 14 + 40 header bytes, 23 * 3 = 69 bytes a row padded to 72.
    std::string data;
    ASSERT_TRUE(encodebmp(rich, data));
    // Nine rows of 72 bytes are 648, which makes 702 with the headers.
    EXPECT_EQ(data.size(), 54u + 72 * 9);
    EXPECT_FALSE(encodebmp(bitmap(), data));
    // The string still held the 702 bytes of the call before, so a failed encode has to empty it.
    EXPECT_TRUE(data.empty());
}

// Takes numbers instead of a string literal so that zero bytes are kept; a literal turned into a
// string would end at the first one.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int v : list)
        s += static_cast<char>(v);
    return s;
}

// Builds a BMP file with a 40-byte header by hand.
std::string makebmp(int width, int height, int bpp, int compression, const std::vector<uint32_t>& palette,
                    const std::string& pixels, int used = -1) {
    std::string s(54, '\0');
    // Writes the low n bytes of v, lowest first, over bytes that already exist. It indexes into s
    // afresh each time, so it still works after s has grown.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            s[at + i] = static_cast<char>((v >> (8 * i)) & 255);
    };
    s[0] = 'B';
    s[1] = 'M';
    // Pixel data starts after the headers and 4 bytes for each palette entry: 62 for a palette of
    // two.
    put(10, 54 + static_cast<uint32_t>(palette.size()) * 4, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    // A negative height wraps to its two's complement, so -2 is stored as FE FF FF FF, which marks
    // rows stored from the top down.
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, bpp, 2);
    put(30, compression, 4);
    put(34, static_cast<uint32_t>(pixels.size()), 4);
    put(46, used < 0 ? static_cast<uint32_t>(palette.size()) : used, 4);
    for (uint32_t c : palette) {
        // The string has to grow first, because put does not extend it.
        s.resize(s.size() + 4);
        put(s.size() - 4, c, 4);
    }
    // ImageMagick reports a short file unless some bytes follow the run-length data.
    const size_t slack = compression == 1 || compression == 2 ? 16 : 0;
    put(2, static_cast<uint32_t>(s.size() + pixels.size() + slack), 4);
    return s + pixels + std::string(slack, '\0');
}

TEST_F(BmpFiles, TopDownAndRle4AsImageMagickReadsThem) {
    // Entries are 0xRRGGBB. Stored lowest byte first they become blue, green, red, zero, the order
    // of a BMP palette, so index 1 is red, 2 green and 3 blue.
    const std::vector<uint32_t> pal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    struct item {
        const char* what;
        std::string file;
    };
    // In the rle8 case 2, 1 paints two pixels of the bottom row, 0, 2, 1, 1 moves one right and
    // one up from x = 2, and 1, 3 then paints (3, 0) blue.
    const item items[] = {
        // 3 x 2 top-down, 8-bit: first row in the file is the top row.
        {"top-down", makebmp(3, -2, 8, 0, pal, bytes({1, 2, 3, 0, 3, 3, 3, 0}))},
        // RLE4 5 x 3 bottom-up: a run, an absolute run, a delta, line ends and the end.
        {"rle4", makebmp(5, 3, 4, 2, pal, bytes({5, 0x12, 0,    0,             // bottom row: 1 2 1 2 1
                                                 0, 3,    0x31, 0x20, 2, 0x33, // middle row: 3 1 2, then 3 3
                                                 0, 0,    0,    2,    1, 0,    // line end, then one pixel right
                                                 2, 0x11, 0,    1}))},         // top row: 0 1 1 0 0, the end
        // RLE8 with a delta that skips pixels (they show entry 0).
        {"rle8", makebmp(4, 2, 8, 1, pal, bytes({2, 1, 0, 2, 1, 1, 1, 3, 0, 1}))},
    };
    for (const item& it : items) {
        SCOPED_TRACE(it.what);
        bitmap b;
        ASSERT_TRUE(decodebmp(it.file, b));
        writefile(dir_ / "hand.bmp", it.file);
        EXPECT_EQ(rgbbytes(b), magickpixels("hand.bmp"));
    }
    // These colours are worked out by hand from the rle4 bytes and do not depend on ImageMagick.
    // The file's first row is the picture's bottom row, y = 2.
    bitmap b;
    ASSERT_TRUE(decodebmp(items[1].file, b));
    EXPECT_EQ(b.pixel(0, 2), rgb(255, 0, 0));
    EXPECT_EQ(b.pixel(4, 1), rgb(0, 0, 255));
    EXPECT_EQ(b.pixel(2, 0), rgb(255, 0, 0));
    EXPECT_EQ(b.pixel(0, 0), rgb(0, 0, 0));
}

TEST(Bmp, BadFilesFailAndLeaveThePictureAlone) {
    const std::vector<uint32_t> pal = {0x000000, 0xFFFFFF};
    // Two indexes a row are padded to 4 bytes, so two rows take 8; each index is 1, white.
    const std::string good = makebmp(2, 2, 8, 0, pal, std::string(8, '\1'));
    std::string longheader = good;
    // Together the two bytes claim a header of 0x7F7F, or 32639 bytes, in a file of 70.
    longheader[14] = '\x7f';
    longheader[15] = '\x7f';
    struct item {
        const char* what;
        std::string file;
    };
    // Several cases sit just past a limit: index 2 with a palette of two, a run of 5 in a row of
    // 2, a delta 5 rows up in a picture of 2. The lowest height, INT32_MIN, has no positive
    // counterpart in 32 bits, so it cannot simply be negated.
    const item items[] = {
        {"empty", ""},
        {"not a bitmap", "GIF89a" + std::string(60, '\0')},
        {"cut inside the pixels", good.substr(0, good.size() - 3)},
        {"header beyond the data", longheader},
        {"zero width", makebmp(0, 2, 8, 0, pal, std::string(8, '\1'))},
        {"negative width", makebmp(-2, 2, 8, 0, pal, std::string(8, '\1'))},
        {"zero height", makebmp(2, 0, 8, 0, pal, "")},
        {"too wide", makebmp(16385, 1, 1, 0, pal, std::string(2052, '\0'))},
        {"too many pixels", makebmp(8192, 8193, 1, 0, pal, std::string(1024, '\0'))},
        {"lowest height", makebmp(1, INT32_MIN, 24, 0, {}, std::string(4, '\0'))},
        {"index beyond the palette", makebmp(2, 2, 8, 0, pal, bytes({1, 2, 0, 0, 1, 1, 0, 0}))},
        {"rle run past the row", makebmp(2, 2, 8, 1, pal, bytes({5, 1, 0, 1}))},
        {"rle absolute run past the row", makebmp(2, 2, 8, 1, pal, bytes({0, 5, 1, 1, 1, 1, 1, 0}))},
        {"rle delta past the picture", makebmp(2, 2, 8, 1, pal, bytes({0, 2, 0, 5, 1, 1}))},
        {"rle index beyond the palette", makebmp(2, 2, 8, 1, pal, bytes({2, 7, 0, 1}))},
        {"rle4 with 8 bits", makebmp(2, 2, 8, 2, pal, bytes({2, 0x11, 0, 1}))},
        {"unknown compression", makebmp(2, 2, 8, 9, pal, std::string(8, '\1'))},
        {"seven bits", makebmp(2, 2, 7, 0, pal, std::string(8, '\1'))},
    };
    for (const item& it : items)
        EXPECT_TRUE(refusedleavingpicture(decodebmp, it.file)) << it.what;
    // The unspoilt file has to decode, or the cases cut or altered from it could be failing for
    // some other reason.
    bitmap b;
    EXPECT_TRUE(decodebmp(good, b));
    EXPECT_EQ(b.pixel(1, 1), rgb(255, 255, 255));
}

} // namespace
} // namespace plat
