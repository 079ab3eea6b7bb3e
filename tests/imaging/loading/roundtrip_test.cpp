/*
 * Saves small pictures through saveimage, reads them back through loadimage and compares pixels
 * and animation record, then feeds the loader hand-built bad data and checks the reason it gives.
 * A table drives the main test: each row names the format to save, a function that wraps the saved
 * bytes, and what should come back. The second half builds streams byte by byte, so it can claim
 * sizes and lengths that don't match the data. One test changes the process-wide inflation cap and
 * has to put it back for tests that run after it.
 */
#include "core/io/tio.h"
#include "core/io/tzof.h"
#include "imaging/loading/imageload.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/imagefiles.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tolvex {
namespace {

using plat::rgb;
using plat::testing::rgbbytes;

std::string deflated(std::string s) {
    tzof z;
    std::string error;
    EXPECT_TRUE(z.process(s, error, true));
    return s;
}

std::string packed(std::string s) {
    std::string error;
    EXPECT_TRUE(getio()->pack(s, error));
    return s;
}

// Three cells of 16 x 32, each two solid 16 x 16 blocks of a few colours: text pictures hold
// them exactly and JPEG nearly so.
tbitmapenhanced* strip(tbitmapenhanced& b) {
    EXPECT_TRUE(b.setsize(48, 32));
    // The upper blocks take colours 0, 1, 2 and the lower ones 2, 3, 0, so the halves of each cell
    // differ and a flip or a swapped cell shows up in the pixels.
    const plat::color colours[] = {rgb(200, 30, 10), rgb(20, 160, 90), rgb(40, 40, 220), rgb(250, 250, 0)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            b.setpixel(x, y, colours[(x / 16 + y / 16 * 2) % 4]);
    b.info.frames = 3;
    b.info.cellwidth = 16;
    b.info.cellheight = 32;
    b.info.delay = 120;
    b.info.transparent = 1;
    b.info.flipv = 1;
    return &b;
}

// The first cell turned upside down, its key pixel left in place as the strip is transparent:
// what formats without frames or flips keep of the strip.
plat::bitmap firstcellflipped(const plat::bitmap& s) {
    plat::bitmap cell(16, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            cell.setpixel(x, 31 - y, s.pixel(x, y));
    // The loop has put the colour of source row 31 here; this restores the one from row 0. For the
    // strip that leaves a single red pixel in a blue block.
    cell.setpixel(0, 0, s.pixel(0, 0));
    return cell;
}

double meanerror(const std::string& a, const std::string& b) {
    // 1e9 is above every tolerance in the table, so different sizes or empty data fail the
    // comparison, and the division below never sees a size of zero.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / a.size();
}

TEST(RoundTrip, EveryFormatKeepsPixelsAndRecord) {
    using wrapper = std::function<std::string(const std::string&)>;
    const wrapper none = [](const std::string& s) { return s; };
    struct tripcase {
        const char* format;
        const char* subformat;
        wrapper wrap;
        const char* loadedformat;
        const char* loadedsub;
        bool keepsframes; // all three cells, the delay and the flags as flags
        double tolerance; // mean error per channel; 0 is exact
    };
    // A wrapper's innermost call is applied first and so is peeled last: for "B64:" around
    // packed(deflated(s)) the loader meets base64, then the packing, then zlib, then the picture.
    const tripcase cases[] = {
        {"BMP", "", none, "BMP", "", false, 0},
        {"ZIP", "", none, "BMP", "", false, 0},
        {"BMP", "", [](const std::string& s) { return "C64:" + getio()->base64encode(deflated(s), 0); }, "BMP", "",
         false, 0},
        {"BMP", "", [](const std::string& s) { return packed(s); }, "BMP", "", false, 0},
        {"BMP", "", [](const std::string& s) { return "C!0" + s; }, "BMP", "", false, 0},
        {"JPG", "", none, "JPG", "", false, 12},
        {"JIF", "", none, "JPG", "", false, 4}, // quality 90 rings round the lone key pixel
        {"JPEG", "", none, "JPG", "", false, 3},
        {"TEP", "", none, "TEP", "", false, 0},
        {"BTEP", "", none, "TEP", "", false, 0},
        {"VBMP", "", none, "VBMP", "", false, 0},
        {"ATEP", "", none, "ANM", "TEP", true, 0},
        {"ANM", "ZIP", none, "ANM", "BMP", true, 0},
        {"ANM", "JPEG", none, "ANM", "JPG", true, 5},
        {"SAN", "", none, "SAN", "ZIP", true, 0},
        // Wrappers inside wrappers: the loader peels them all.
        {"ANM", "BMP", [](const std::string& s) { return "B64:" + getio()->base64encode(packed(deflated(s)), 0); },
         "ANM", "BMP", true, 0},
        {"SAN", "", [](const std::string& s) { return packed("C!0" + deflated(s)); }, "SAN", "ZIP", true, 0},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.format) + "/" + c.subformat;
        tbitmapenhanced b;
        strip(b);
        b.info.format = c.format;
        b.info.subformat = c.subformat;
        std::string data, error;
        ASSERT_TRUE(saveimage(&b, data, error)) << what << ": " << error;
        data = c.wrap(data);
        tbitmapenhanced back;
        ASSERT_TRUE(loadimage(&back, data, error)) << what << ": " << error;
        EXPECT_EQ(back.info.format, c.loadedformat) << what;
        EXPECT_EQ(back.info.subformat, c.loadedsub) << what;
        const plat::bitmap expected = c.keepsframes ? static_cast<const plat::bitmap&>(b) : firstcellflipped(b);
        ASSERT_EQ(back.width(), expected.width()) << what;
        ASSERT_EQ(back.height(), expected.height()) << what;
        if (c.tolerance == 0) {
            EXPECT_EQ(rgbbytes(back), rgbbytes(expected)) << what;
        } else {
            EXPECT_LE(meanerror(rgbbytes(back), rgbbytes(expected)), c.tolerance) << what;
        }
        // With frames kept, a cell is 16 of 48 pixels; without, the whole picture is one 16 x 32
        // cell, so the cell size is the same either way. The flip flag is then 0 because the flip
        // has already been applied to the pixels.
        EXPECT_EQ(back.info.frames, c.keepsframes ? 3 : 1) << what;
        EXPECT_EQ(back.info.cellwidth, 16) << what;
        EXPECT_EQ(back.info.cellheight, 32) << what;
        EXPECT_EQ(back.info.delay, c.keepsframes ? 120 : 0) << what;
        EXPECT_EQ(back.info.flipv, c.keepsframes ? 1 : 0) << what;
        EXPECT_EQ(back.info.transparent, c.keepsframes ? 1 : 0) << what;
        EXPECT_EQ(back.info.fliph, 0) << what;
        // A plain bitmap takes the same pixels.
        plat::bitmap plain;
        ASSERT_TRUE(loadimage(&plain, data, error)) << what << ": " << error;
        EXPECT_EQ(rgbbytes(plain), rgbbytes(back)) << what;
    }
}

TEST(RoundTrip, FrameListLaysFoldedFramesOutAgain) {
    tbitmapenhanced b;
    strip(b);
    b.info.format = "ANM";
    b.info.subformat = "BMP";
    b.info.flipv = 0;
    // Steps 2, 0, 0, 1 over the three stored cells.
    b.info.framelist = std::string("\x02\0\0\0\0\0\x01\0", 8);
    std::string data, error;
    ASSERT_TRUE(saveimage(&b, data, error)) << error;
    tbitmapenhanced back;
    ASSERT_TRUE(loadimage(&back, data, error)) << error;
    // The loader lays out one cell per step, so 4 steps give 4 x 16 = 64 pixels and the list comes
    // back empty. Cell 2 comes first and cell 0 appears twice.
    EXPECT_EQ(back.info.frames, 4);
    EXPECT_EQ(back.info.framelist, "");
    ASSERT_EQ(back.width(), 64);
    for (const auto& [step, cell] : {std::pair{0, 2}, {1, 0}, {2, 0}, {3, 1}})
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(back.pixel(step * 16 + x, y), b.pixel(cell * 16 + x, y)) << step << " " << x << "," << y;
}

TEST(RoundTrip, TextPicturesLoadAsPastedFromSource) {
    tbitmapenhanced b(4, 2);
    b.clear(rgb(0, 0, 0));
    b.setpixel(1, 1, rgb(255, 255, 255));
    b.info.format = "TEP";
    std::string data, error;
    ASSERT_TRUE(saveimage(&b, data, error)) << error;
    // Pasted from source code: quoted pieces, "+" joins, line breaks and a ";" still load.
    std::string pasted = "'" + data.substr(0, 3) + "'+\r\n'" + data.substr(3) + "';";
    tbitmapenhanced back;
    ASSERT_TRUE(loadimage(&back, pasted, error)) << error;
    EXPECT_EQ(back.info.format, "TEP");
    EXPECT_EQ(back.info.binary, 0);
    EXPECT_EQ(rgbbytes(back), rgbbytes(b));
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string bmpof(const plat::bitmap& b) {
    std::string s;
    EXPECT_TRUE(plat::encodebmp(b, s));
    return s;
}

const std::string sanhead = std::string("TPF0\x04TSAN\x00", 10);

std::string sanpicture(const std::string& bytes) {
    const std::string z = deflated(bytes);
    return "\x02pI\x0C" + le32(static_cast<uint32_t>(z.size())) + z;
}

// A zlib stream of n zero bytes built by hand: one fixed-code block of a literal 0 followed by
// matches of 258 at distance 1, thirteen bits each, so no zlib run has to produce them.
std::string zeroszlib(int64_t n) {
    std::string out = "\x78\x01";
    uint32_t bits = 0;
    int count = 0;
    // Fills bytes from the lowest bit up, as deflate packs them. Fewer than 8 bits are left
    // waiting after a call, so the short widths used here can't overflow 32 bits.
    auto put = [&](uint32_t value, int width) {
        bits |= value << count;
        count += width;
        while (count >= 8) {
            out += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // Huffman codes go most significant bit first.
    auto code = [&](uint32_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            put((value >> i) & 1, 1);
    };
    put(1, 1);     // last block
    put(1, 2);     // fixed codes
    // The fixed codes for literals start at 0x30, eight bits each. A match can only copy what came
    // before it, so one literal has to come first.
    code(0x30, 8); // literal 0
    int64_t left = n - 1;
    for (; left >= 258; left -= 258) {
        // Length 258 is symbol 285, and the fixed codes for 280 to 287 run from 0xC0, hence 0xC5.
        // Neither it nor distance code 0 takes extra bits.
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    // The checksum has to start on a byte boundary.
    if (count > 0) put(0, 8 - count);
    // The low sum of Adler-32 starts at 1 and zeros never change it, while the high sum gains that
    // 1 for each byte. It ends as n mod 65521, which is 240 for 1,048,576 zeros, giving
    // 0x00F00001, stored high byte first.
    const uint32_t adler = static_cast<uint32_t>(n % 65521) << 16 | 1;
    for (int i = 3; i >= 0; --i)
        out += static_cast<char>((adler >> (8 * i)) & 0xFF);
    return out;
}

// Movies reach for the timer service: the fixture frees what they make.
class BadInput : public frameworktest {};

TEST_F(BadInput, FailsWithItsReasonAndOnePixel) {
    std::string nested = bmpof(plat::testing::richpicture(2, 2));
    // Each layer is valid zlib by itself; it is the depth of 17 that must be refused.
    for (int i = 0; i < 17; ++i)
        nested = deflated(nested);
    plat::bitmap huge(1, 1);
    std::string hugebmp = bmpof(huge);
    hugebmp.replace(18, 8, le32(20000) + le32(20000));
    struct badcase {
        const char* what;
        std::string data;
        const char* error;
    };
    // The two VB01 rows show the order of checks: the oversized one has no pixel bytes at all, yet
    // it answers with the capacity and not with the unknown format that a wrong length gives.
    const badcase cases[] = {
        {"17 zlib layers", nested, "Data corrupt"},
        {"text picture of width 0", "T1000200~6#", "Data corrupt"},
        {"VB01 of the wrong length", "VB01" + le32(2) + le32(2) + std::string(11, 'x'), "Unknown format"},
        {"VB01 past the caps", "VB01" + le32(20000) + le32(20000), "Capacity reached"},
        {"SAN without a picture", sanhead + "\x02pW\x02\x01" + std::string(2, '\0'), "Data corrupt"},
        {"SAN length past the end", sanhead + "\x02pI\x0C" + le32(0x7FFFFFFF) + "abc", "Data corrupt"},
        {"SAN unknown value type", sanhead + sanpicture(bmpof(huge)) + "\x02pW\x07\x01" + std::string(2, '\0'),
         "Data corrupt"},
        {"SAN picture past the caps", sanhead + sanpicture(hugebmp) + std::string(2, '\0'), "Capacity reached"},
        {"SAN picture of no format", sanhead + sanpicture("junk") + std::string(2, '\0'), "Out of memory"},
        {"damaged movie package", "AAN#whatever", "Data corrupt"},
        {"movie script without a script path", "#init\r\n", "File not found"},
    };
    for (const auto& c : cases) {
        tbitmapenhanced b(5, 5);
        std::string data = c.data, error;
        EXPECT_FALSE(loadimage(&b, data, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(b.width(), 1) << c.what;
        EXPECT_EQ(b.height(), 1) << c.what;
    }
}

// Its own test: producing the gigabyte the cap allows takes a while.
TEST_F(BadInput, InflationStopsAtTheCoreCap) {
    // This process's cap is lowered to a megabyte, so the test need not inflate a gigabyte.
    constexpr int64_t cap = 1 << 20;
    setinflationcap(cap);
    // Both sizes fail, since plain zeros are no picture. Only the reason differs: exactly
    // 1,048,576 bytes still inflate, and one more gives "Out of memory".
    for (const int64_t zeros : {cap, cap + 1}) {
        tbitmapenhanced b(5, 5);
        std::string data = deflated(zeroszlib(zeros)), error;
        EXPECT_FALSE(loadimage(&b, data, error)) << zeros;
        EXPECT_EQ(error == "Out of memory", zeros > cap) << zeros << ": " << error;
        EXPECT_EQ(b.width(), 1);
    }
    // The cap outlives this test, so it is put back. The checks above are EXPECTs, which carry on
    // after a failure, so a failed one doesn't skip this.
    setinflationcap(maxinflated);
    EXPECT_EQ(inflationcap(), maxinflated);
}

TEST(SanPicture, WritesItsPropertiesInOrder) {
    struct delaycase {
        int32_t delay, written;
    };
    // A delay of 0 is written as 0. Other values are brought into 50 to 1000, so 10 and -5 both
    // become 50 and 5000 becomes 1000.
    for (const auto& c : {delaycase{0, 0}, {10, 50}, {700, 700}, {5000, 1000}, {-5, 50}}) {
        tbitmapenhanced b(6, 1);
        b.clear(rgb(1, 2, 3));
        b.info.format = "SAN";
        b.info.frames = 3;
        b.info.delay = c.delay;
        b.info.fliph = 1;
        std::string data, error, picture;
        ASSERT_TRUE(saveimage(&b, data, error)) << error;
        ASSERT_TRUE(zipwrap(&b, picture, error));
        // The expected bytes below give the picture a one-byte length, which can't hold 256 or
        // more.
        ASSERT_LT(picture.size(), 256u);
        // The delay takes one byte (type 0x02) below 128 and two (type 0x03) from there: 700 is
        // 0x02BC, so BC 02. pW is 2, from 6 pixels over 3 frames. The last three zeros are the
        // value of pSV and the two end markers.
        const std::string expected = sanhead + "\x02pW\x02\x02" + "\x02pD" +
                                     (c.written < 128 ? "\x02" + std::string(1, static_cast<char>(c.written))
                                                      : "\x03" + le32(static_cast<uint32_t>(c.written)).substr(0, 2)) +
                                     "\x02pI\x06" + std::string(1, static_cast<char>(picture.size())) + picture +
                                     "\x02pT\x08\x03pFV\x08\x03pFH\x09" + "\x02pF\x02" + std::string(1, '\0') +
                                     "\x03pSH\x02" + std::string(1, '\0') + "\x03pSV\x02" + std::string(3, '\0');
        EXPECT_EQ(data, expected) << c.delay;
    }
    // Without "pW" the picture is one frame as wide as itself.
    std::string data = sanhead + sanpicture(bmpof(plat::testing::richpicture(7, 2))) + "\x02pD\x02\x10" +
                       std::string(2, '\0'),
                error;
    tbitmapenhanced b;
    ASSERT_TRUE(loadimage(&b, data, error)) << error;
    EXPECT_EQ(b.info.frames, 1);
    EXPECT_EQ(b.info.cellwidth, 7);
    // 16 is read back as stored; the lower limit of 50 applies on saving, not on loading.
    EXPECT_EQ(b.info.delay, 16);
}

} // namespace
} // namespace tolvex
