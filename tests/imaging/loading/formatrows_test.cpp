// The universal loader's and encoder's rows for JPGT, XBM, the Netpbm kinds, the optimised
// container and the strip packages.
#include "imaging/loading/imageload.h"

#include "platform/gfx/imagefiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tolvex {
namespace {

using plat::rgb;
using plat::testing::readfile;
using plat::testing::rgbbytes;
using plat::testing::richpicture;
using plat::testing::writefile;

// A strip of two 8 x 5 frames; each frame's top-left colour recurs inside it.
void strip(tbitmapenhanced& b) {
    // A failed ASSERT in a void helper leaves just the helper, so a calling test would carry on
    // with an unfilled strip.
    ASSERT_TRUE(b.setsize(16, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 16; ++x) {
            // The key changes at x = 8, where the second cell starts: 16 columns over 2 frames
            // make cells of 8.
            const plat::color key = x < 8 ? rgb(0, 0, 0) : rgb(255, 0, 0);
            // Even sums take the key, so both cells start with theirs: (0,0) sums to 0 and is
            // black, (8,0) sums to 8 and is red. Odd sums take a green far from both keys.
            b.setpixel(x, y, (x + y) % 2 == 0 ? key : rgb(30, 160, 90));
        }
    b.info.frames = 2;
    b.info.format = "JPGT";
}

TEST(FormatRows, JpgtStripRoundTripsWithItsKeys) {
    tbitmapenhanced b;
    strip(b);
    std::string data, error;
    // The strip goes straight to encodeimage because saveimage would first cut it to one cell, as
    // the next test shows.
    ASSERT_TRUE(encodeimage(&b, false, data, error)) << error;
    EXPECT_EQ(data.substr(0, 4), "JPGT");
    tbitmapenhanced r;
    ASSERT_TRUE(loadimage(&r, data, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(r.info.format, "JPGT");
    EXPECT_EQ(r.info.frames, 2);
    // The strip set no cell width; the 8 comes from 16 columns shared by 2 frames.
    EXPECT_EQ(r.info.cellwidth, 8);
    EXPECT_EQ(r.info.transparent, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x + y) % 2 == 0) {
                // Key pixels must come back exactly, even those deep in a cell, because a key that
                // drifted would no longer match the top-left colour. The green pixels go
                // unchecked, since JPEG coding may shift them.
                EXPECT_EQ(r.pixel(x, y), b.pixel(x, y)) << x << "," << y;
            }
}

TEST(FormatRows, SavedJpgtKeepsOnlyTheFirstFrame) {
    // JPGT is not among the formats that keep frames, so saving cuts the strip.
    tbitmapenhanced b;
    strip(b);
    std::string data, error;
    ASSERT_TRUE(saveimage(&b, data, error)) << error;
    tbitmapenhanced r;
    ASSERT_TRUE(loadimage(&r, data, error)) << error;
    // One cell of the 16-pixel strip is left, 16 / 2 = 8 wide.
    EXPECT_EQ(r.width(), 8);
    EXPECT_EQ(r.info.frames, 1);
}

TEST(FormatRows, XbmRoundTripsBlackAndWhite) {
    tbitmapenhanced b;
    // A width of 13 is no multiple of 8, so each row ends in a partly used byte: 8 pixels in the
    // first and 5 in the second.
    ASSERT_TRUE(b.setsize(13, 4));
    // Rows 0 and 3 come out wholly black, while rows 1 and 2 are black at each third column, so
    // solid and mixed rows are both covered.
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
    // With nothing but pure black and white in the source, one bit a pixel loses nothing and the
    // bytes can be compared exactly.
    EXPECT_EQ(rgbbytes(r), rgbbytes(b));
}

TEST(FormatRows, UndecodedPicturesAreCorrupt) {
    // The explicit lengths keep the embedded zero bytes; a string built from the bare literal
    // would stop at the first one.
    const std::string omi("OMIV1.0\0", 8), none(4, '\0');
    // The cases fail in different places: a width too large for 32 bits, a tab where the other
    // headers have a space, a signature without its zero byte, an inner format named PNG, and an
    // inner BMP whose last field is followed by just the five letters "short".
    const std::string cases[] = {
        "#define x_width 99999999999\n#define x_height 2\nstatic char x_bits[] = {0x00};",
        "#define x_width\t8\n#define x_height 2\nstatic char x_bits[] = {0x00};",
        "OMIV1.0 without its zero byte",
        omi + none + none + none + std::string("\3\0\0\0PNG", 7) + none,
        omi + none + none + none + std::string("\3\0\0\0BMP", 7) + std::string("\x40\0\0\0short", 9),
    };
    for (const std::string& c : cases) {
        // Starting at 3 x 3 makes the width of 1 below meaningful: the failed load has to replace
        // the picture, not leave it alone.
        tbitmapenhanced r(3, 3);
        // loadimage may rewrite the data it is given, so it gets a copy and the case text stays
        // intact for the messages.
        std::string data = c, error;
        EXPECT_FALSE(loadimage(&r, data, error)) << c;
        EXPECT_EQ(error, "Data corrupt") << c;
        EXPECT_EQ(r.width(), 1) << c;
    }
}

TEST(FormatRows, OptimisedAndNetpbmOutputLoadsBack) {
    plat::bitmap flat(12, 5);
    // Three bands of four columns: black, orange and white. The orange one tells the kinds apart,
    // as its channels differ.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x)
            flat.setpixel(x, y, x < 4 ? rgb(0, 0, 0) : x < 8 ? rgb(200, 60, 10) : rgb(255, 255, 255));
    // What each kind keeps: greys are the largest channel, bits mark dark pixels.
    plat::bitmap grey(12, 5), bits(12, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x) {
            // For the orange band (200, 60, 10) the largest channel gives grey 200, where a
            // weighted brightness would give about 96. The same band counts as light in the bit
            // picture, so k is 255 there.
            const int g = x < 4 ? 0 : x < 8 ? 200 : 255, k = x < 4 ? 0 : 255;
            grey.setpixel(x, y, rgb(g, g, g));
            bits.setpixel(x, y, rgb(k, k, k));
        }
    struct rowcase {
        const char* format;
        const char* start;
        const plat::bitmap& want;
    };
    // P3, P2 and P1 are the plain-text Netpbm signatures, so this also fixes that saving writes
    // the text kinds and not the binary P6, P5 and P4.
    const rowcase cases[] = {
        {"OMI", "OMIV1.0", flat}, {"PPM", "P3\r\n", flat}, {"PGM", "P2\r\n", grey}, {"PBM", "P1\r\n", bits}};
    for (const auto& c : cases) {
        tbitmapenhanced b;
        ASSERT_TRUE(b.assign(flat));
        b.info.format = c.format;
        std::string data, error;
        ASSERT_TRUE(saveimage(&b, data, error)) << c.format << ": " << error;
        // Searching backwards from position 0 can match just at the start, which makes this a
        // prefix test.
        EXPECT_EQ(data.rfind(c.start, 0), 0u) << c.format;
        tbitmapenhanced r;
        ASSERT_TRUE(loadimage(&r, data, error)) << c.format << ": " << error;
        EXPECT_EQ(r.info.format, c.format);
        EXPECT_EQ(rgbbytes(r), rgbbytes(c.want)) << c.format;
    }
}

// Three kinds of cell: flat colours, or shading with noise as in a photograph.
plat::color cellpixel(int kind, int x, int y, bool photo) {
    // A flat cell uses kind as an index into these four colours, so it must lie between 0 and 3.
    const plat::color flats[] = {rgb(255, 255, 255), rgb(200, 40, 40), rgb(40, 40, 200), rgb(20, 150, 20)};
    // White falls on (0,0), (5,0), (3,1) and so on, so each flat cell has white at its top left
    // and again inside, as a transparent colour would.
    if (!photo) return (x + 2 * y) % 5 == 0 ? rgb(255, 255, 255) : flats[kind];
    // The noise is a hash of position and kind, so it is the same on each run and for equal cells.
    // Unsigned arithmetic matters here: the products wrap, where signed ones would overflow.
    const uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                       static_cast<uint32_t>(kind) * 83492791u;
    // The remainder runs from 0 to 22, so n lies between -11 and 11.
    const int n = static_cast<int>(h % 23) - 11;
    // Kind 1 at (10, 0) with n = 0 gives (100, 200, 130). The clamp is needed at the edges: kind 3
    // at x = 39 would reach 180 + 156 = 336 in red.
    return rgb(std::clamp(60 * kind + 4 * x + n, 0, 255), std::clamp(200 - 5 * y + n, 0, 255),
               std::clamp(100 + 3 * (x + y) + n, 0, 255));
}

// A strip whose cells follow the kinds given, 40 x 30 each.
void paintstrip(tbitmapenhanced& b, const std::vector<int>& kinds, bool photo) {
    const int cell = 40;
    // Each entry of kinds adds one cell, so {1, 2, 3} makes a strip of 120 x 30.
    ASSERT_TRUE(b.setsize(cell * static_cast<int>(kinds.size()), 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setpixel(x, y, cellpixel(kinds[static_cast<size_t>(x / cell)], x % cell, y, photo));
    b.info.frames = static_cast<int>(kinds.size());
    b.info.cellwidth = cell;
    b.info.cellheight = 30;
}

// Mean absolute difference per channel byte, for pictures of the same size.
double meandifference(const plat::bitmap& a, const plat::bitmap& b) {
    const std::string x = rgbbytes(a), y = rgbbytes(b);
    double sum = 0;
    // The bytes go through uint8_t because plain char may be signed, which would turn 200 into -56
    // and distort the difference.
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        sum += std::abs(static_cast<uint8_t>(x[i]) - static_cast<uint8_t>(y[i]));
    return x.empty() ? 0 : sum / static_cast<double>(x.size());
}

TEST(FormatRows, StripPackagesRoundTripWithTheirRecord) {
    struct stripcase {
        const char* format;
        bool photo;
        const char* inner; // the sub-format the load reports
    };
    // The lower-case "can" checks that the format name is matched without regard to case.
    const stripcase cases[] = {
        {"EAN", false, "BMP"}, {"EAN", true, "JPGT"}, {"CAN", false, "BMP"}, {"can", true, "JPGT"}};
    for (const auto& c : cases) {
        const std::string name = std::string(c.format) + (c.photo ? " photograph" : " flat");
        tbitmapenhanced b;
        paintstrip(b, {1, 2, 3}, c.photo);
        b.info.format = c.format;
        b.info.delay = 120;
        b.info.transparent = 1;
        b.info.flipv = 1;
        std::string data, error;
        ASSERT_TRUE(saveimage(&b, data, error)) << name << ": " << error;
        tanimationinformation header;
        // The header is read from the saved bytes themselves, and headerlength then marks where
        // the packed strip begins.
        ASSERT_TRUE(readanmheader(data, header)) << name;
        EXPECT_EQ(header.frames, 3) << name;
        const std::string inner = data.substr(static_cast<size_t>(header.headerlength));
        // The photograph packs smaller as JPGT, the flat strip as packed BMP.
        EXPECT_EQ(inner.substr(0, 4) == "JPGT", c.photo) << name;

        tbitmapenhanced r;
        ASSERT_TRUE(loadimage(&r, data, error)) << name << ": " << error;
        // The load reports the container as ANM whether it was saved as EAN or CAN; the packing
        // chosen for the cells shows in subformat.
        EXPECT_EQ(r.info.format, "ANM") << name;
        EXPECT_EQ(r.info.subformat, c.inner) << name;
        EXPECT_EQ(r.info.frames, 3) << name;
        EXPECT_EQ(r.info.cellwidth, 40) << name;
        EXPECT_EQ(r.info.cellheight, 30) << name;
        EXPECT_EQ(r.info.delay, 120) << name;
        EXPECT_EQ(r.info.transparent, 1) << name;
        EXPECT_EQ(r.info.flipv, 1) << name;
        EXPECT_EQ(r.info.fliph, 0) << name;
        ASSERT_EQ(r.width(), 120) << name;
        // The flip stays a flag: the pixels come back as they were.
        if (c.photo) {
            // JPEG coding is lossy, so the photograph gets a tolerance, while the flat strip must
            // match byte for byte.
            EXPECT_LT(meandifference(r, b), 8.0) << name;
        } else {
            EXPECT_EQ(rgbbytes(r), rgbbytes(b)) << name;
        }
    }
}

TEST(FormatRows, FoldedStripUnfoldsToItsSteps) {
    tbitmapenhanced b;
    // Cells 0 and 2 are equal, and so are 3 and 4, so a repeat is tested both apart from its first
    // use and right after it.
    paintstrip(b, {1, 2, 1, 3, 3}, false);
    b.info.format = "CAN";
    std::string data, error;
    ASSERT_TRUE(saveimage(&b, data, error)) << error;
    tanimationinformation header;
    ASSERT_TRUE(readanmheader(data, header));
    EXPECT_EQ(header.frames, 3);
    // Two bytes per step, low byte first: the distinct cells are kinds 1, 2 and 3, numbered 0, 1
    // and 2, so the five steps read 0, 1, 0, 2, 2. The length of 10 keeps the zero bytes.
    EXPECT_EQ(header.framelist, std::string("\0\0\1\0\0\0\2\0\2\0", 10));
    // Only the distinct cells are stored.
    std::string inner = data.substr(static_cast<size_t>(header.headerlength));
    // The data behind the header is a picture in its own right and loads without it; three cells
    // of 40 make 120.
    tbitmapenhanced stored;
    ASSERT_TRUE(loadimage(&stored, inner, error)) << error;
    EXPECT_EQ(stored.width(), 120);

    tbitmapenhanced r;
    ASSERT_TRUE(loadimage(&r, data, error)) << error;
    // Loading writes the repeated cells out again, so the record counts five frames and needs no
    // list.
    EXPECT_EQ(r.info.frames, 5);
    EXPECT_EQ(r.info.framelist, "");
    EXPECT_EQ(r.info.cellwidth, 40);
    EXPECT_EQ(rgbbytes(r), rgbbytes(b));

    // The same strip as EAN keeps every cell.
    b.info.format = "EAN";
    ASSERT_TRUE(saveimage(&b, data, error)) << error;
    // header still holds the folded list from the first read, so the empty list below also shows
    // that reading clears old values.
    ASSERT_TRUE(readanmheader(data, header));
    EXPECT_EQ(header.frames, 5);
    EXPECT_EQ(header.framelist, "");
}

// The base class supplies the work folder dir_, the convert call and magickpixels, which gives
// ImageMagick's own reading of a file for comparison.
class FormatRowOracle : public plat::testing::imagefolder {};

TEST_F(FormatRowOracle, NetpbmFilesLoadWithTheDepthOfTheirKind) {
    writefile(dir_ / "src.ppm", plat::testing::ppm(richpicture()));
    struct rowcase {
        const char* file;
        const char* options;
        const char* format;
        int depth;
    };
    // With "-compress none" ImageMagick writes the text kinds P1 to P3, without it the binary P4
    // to P6. Both must load with the same format name and depth.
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
        // The reference is the converted file, not src.ppm, because the monochrome and grey
        // conversions have already dropped colour.
        EXPECT_EQ(rgbbytes(r), magickpixels(c.file)) << c.file;
    }
}

TEST_F(FormatRowOracle, ImageMagickXbmLoads) {
    writefile(dir_ / "src.ppm", plat::testing::ppm(richpicture()));
    // The file comes from another encoder, so the reader is tested on a layout our own XBM writer
    // did not produce.
    ASSERT_TRUE(convert("src.ppm -monochrome pic.xbm"));
    std::string data = readfile(dir_ / "pic.xbm"), error;
    tbitmapenhanced r;
    ASSERT_TRUE(loadimage(&r, data, error)) << error;
    EXPECT_EQ(r.info.depth, 1);
    EXPECT_EQ(rgbbytes(r), magickpixels("pic.xbm"));
}

} // namespace
} // namespace tolvex
