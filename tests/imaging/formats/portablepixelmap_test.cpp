/*
 * Checks a reader and writer of the picture formats P1 to P6, where kinds 1 to 3 are text and 4 to
 * 6 raw bytes, for bits, greys and colours in turn. The helpers loaded and saved pass byte strings
 * through in-memory ports, and rgbbytes turns a picture into three bytes per pixel, the form in
 * which pixels are compared. Tables of small inputs cover the header and sample rules. The last
 * two tests exchange files with ImageMagick and netpbm in both directions through a scratch
 * folder.
 */
#include "imaging/formats/portablepixelmap.h"
#include "tests/support/temproot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace tolvex;

namespace {

// Takes the text by value, so literals and temporaries can be passed and the port still has a
// modifiable string. The object comes back even when nothing was decoded; lastloaddecoded() tells
// the two apart.
TPortablePixelmap loaded(std::string text) {
    TPortablePixelmap p;
    stringbyteport port(text);
    p.LoadFromStream(port);
    return p;
}

std::string saved(const plat::bitmap& b, int kind) {
    TPortablePixelmap p;
    p.assign(b);
    p.settype(kind);
    std::string out;
    stringbyteport port(out);
    p.SaveToStream(port);
    return out;
}

// Red, green and blue bytes of every pixel, as ImageMagick's "rgb:" output has them.
std::string rgbbytes(const plat::bitmap& b) {
    std::string s;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const plat::color c = b.pixel(x, y);
            s += static_cast<char>(plat::getr(c));
            s += static_cast<char>(plat::getg(c));
            s += static_cast<char>(plat::getb(c));
        }
    return s;
}

// A byte string that may hold zero bytes.
template <size_t n> std::string raw(const char (&s)[n]) {
    // n counts the literal's closing zero, which is dropped. Zero bytes inside stay, where a plain
    // conversion would stop at the first.
    return std::string(s, n - 1);
}

// Levels from 0 to 255, three per pixel in the order red, green, blue.
std::string rgbof(std::initializer_list<int> levels) {
    std::string s;
    for (int v : levels)
        s += static_cast<char>(v);
    return s;
}

// An irregular colour picture, 11 pixels wide so bit rows end mid-byte.
plat::bitmap pattern() {
    plat::bitmap b(11, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 11; ++x)
            b.setpixel(x, y, plat::rgb((x * 53 + y * 31) % 256, (x * 17 + y * 101) % 256, (x * y * 29 + 7) % 256));
    // Of the 44 pixels only the blue one at (1, 0) then has red 0, so it alone turns black in the
    // bit kinds 1 and 4.
    b.setpixel(0, 0, plat::rgb(255, 0, 0));
    b.setpixel(1, 0, plat::rgb(0, 0, 255));
    return b;
}

} // namespace

TEST(portablepixelmap, readsheadersandsamples) {
    // One byte of white space ends the header, so 10 and 13 can be samples in "numbers on three
    // lines". Raw bits come highest first and 1 is black: 0xA5 is 10100101 and starts black,
    // white, black. Ten pixels use just the top two bits of the second byte, 01 in 0x7F, and skip
    // the other six. Pixels without a sample stay white, and half a 16-bit sample counts as none.
    struct {
        const char* name;
        std::string text;
        // The kind after loading can differ from the digit in the text: 9 is read as 6 and 0 as 1.
        // Zero sizes are passed over, so "0 2 0 1" gives a 2 x 1 picture.
        int kind, width, height;
        // Maxima of 15 and 100 cap the levels without stretching them: 15 stays 15, and 200
        // becomes 100. The maxima above 255 are scaled to 8 bits with rounding: 512 of 1023 is
        // 127.6 and gives 128.
        std::string rgb;
    } cases[] = {
        {"comment and shared line",
         "P6\n# made by hand\n3 2\n255\n" + rgbof({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}), 6,
         3, 2, rgbof({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})},
        {"numbers on three lines", "P5\n3\n1\n255\n\x0a\x0d\x05", 5, 3, 1, rgbof({10, 10, 10, 13, 13, 13, 5, 5, 5})},
        {"numbers on the magic line", "P5 2 1 255\n\x01\x02", 5, 2, 1, rgbof({1, 1, 1, 2, 2, 2})},
        {"P4 eight wide", "P4\n8 2\n\xa5\x0f", 4, 8, 2,
         rgbof({0,   0,   0,   255, 255, 255, 0, 0, 0,   255, 255, 255, 255, 255, 255, 0,
                0,   0,   255, 255, 255, 0,   0, 0, 255, 255, 255, 255, 255, 255, 255, 255,
                255, 255, 255, 255, 0,   0,   0, 0, 0,   0,   0,   0,   0,   0,   0,   0})},
        {"P4 ten wide ignores padding", raw("P4\n10 1\n\x00\x7f"), 4, 10, 1,
         rgbof({255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0,   0,   0})},
        {"P1 packed digits", "P1\n4 1\n0101\n", 1, 4, 1, rgbof({255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0})},
        {"P1 digits with comment", "P1\n3 1\n1 # 1 1\n0 2\n", 1, 3, 1, rgbof({0, 0, 0, 255, 255, 255, 0, 0, 0})},
        {"P2 maximum 15 stays dark", "P2\n2 1\n15\n0 15\n", 2, 2, 1, rgbof({0, 0, 0, 15, 15, 15})},
        {"P2 capped at maximum", "P2\n2 1\n100\n50 200\n", 2, 2, 1, rgbof({50, 50, 50, 100, 100, 100})},
        {"P2 16-bit scaled", "P2\n3 1\n65535\n1000 65535 32768\n", 2, 3, 1,
         rgbof({4, 4, 4, 255, 255, 255, 128, 128, 128})},
        {"P3 across lines", "P3\n2 1\n255\n1 2\n3 4 5 6\n", 3, 2, 1, rgbof({1, 2, 3, 4, 5, 6})},
        {"P6 16-bit big-endian", raw("P6\n1 1\n1023\n\x03\xff\x00\x00\x02\x00"), 6, 1, 1, rgbof({255, 0, 128})},
        {"maximum 0", "P2\n2 1\n0\n7 9\n", 2, 2, 1, rgbof({0, 0, 0, 0, 0, 0})},
        {"zero sizes skipped", "P5\n0 2 0 1\n255\n\x09\x08", 5, 2, 1, rgbof({9, 9, 9, 8, 8, 8})},
        {"P9 reads as P6", "P9\n1 1\n255\n\x01\x02\x03", 6, 1, 1, rgbof({1, 2, 3})},
        {"P0 reads as P1", "P0\n2 1\n1 0\n", 1, 2, 1, rgbof({0, 0, 0, 255, 255, 255})},
        {"samples cut short", "P5\n3 1\n255\n\x01", 5, 3, 1, rgbof({1, 1, 1, 255, 255, 255, 255, 255, 255})},
        {"16-bit of odd length", raw("P5\n2 1\n65535\n\xff\xff\x00"), 5, 2, 1, rgbof({255, 255, 255, 255, 255, 255})},
    };
    for (const auto& c : cases) {
        TPortablePixelmap p = loaded(c.text);
        ASSERT_TRUE(p.lastloaddecoded()) << c.name;
        EXPECT_EQ(p.kind(), c.kind) << c.name;
        EXPECT_EQ(p.width(), c.width) << c.name;
        EXPECT_EQ(p.height(), c.height) << c.name;
        EXPECT_EQ(rgbbytes(p.bitmap()), c.rgb) << c.name;
    }
}

TEST(portablepixelmap, badheadersleavethepicture) {
    // 70000 x 70000 is 4,900,000,000 pixels, more than 32 bits can count; 16384 x 16384 is
    // 268,435,456 and is refused too. The last text ends before its height.
    const char* cases[] = {"",
                           "P",
                           "Q6\n1 1\n255\n",
                           "Px\n1 1\n255\n",
                           "P6\n70000 70000\n255\n",
                           "P6\n16384 16384\n255\n",
                           "P6\n0 0\n255\n",
                           "P6\n4\n"};
    for (const char* c : cases) {
        // A good picture is loaded first, so the failed load can be seen to keep the old pixels
        // while lastloaddecoded() turns false.
        TPortablePixelmap p = loaded("P2\n2 1\n255\n7 8\n");
        ASSERT_TRUE(p.lastloaddecoded());
        std::string text = c;
        stringbyteport port(text);
        p.LoadFromStream(port);
        EXPECT_FALSE(p.lastloaddecoded()) << c;
        EXPECT_EQ(rgbbytes(p.bitmap()), rgbof({7, 7, 7, 8, 8, 8})) << c;
    }
}

TEST(portablepixelmap, typesandgoldenoutput) {
    TPortablePixelmap p;
    EXPECT_EQ(p.kind(), 0);
    // A new object answers 0 until a kind is set; 0 and 9 are then drawn to the nearer end of 1 to
    // 6.
    p.settype(0);
    EXPECT_EQ(p.kind(), 1);
    p.settype(9);
    EXPECT_EQ(p.kind(), 6);
    // The parentheses keep a function-like macro named isascii, which C headers may define, from
    // expanding here.
    EXPECT_TRUE((TPortablePixelmap::isascii)(3));
    EXPECT_FALSE((TPortablePixelmap::isascii)(4));

    // Seven pixels show the break after the sixth number in kinds 1 and 2. Grey is the red level
    // alone, and a bit is 1 where red is 0, here in the blue second pixel. That pixel makes the
    // raw byte 0x40, or 01000000. Level 105 is the letter i in raw greys.
    plat::bitmap b(7, 1);
    b.clear(plat::rgb(105, 1, 2));
    b.setpixel(0, 0, plat::rgb(255, 0, 0));
    b.setpixel(1, 0, plat::rgb(0, 0, 255));
    EXPECT_EQ(saved(b, 1), "P1\n7 1\n0 1 0 0 0 0 \r\n0 ");
    EXPECT_EQ(saved(b, 2), "P2\n7 1\n255\n255 0 105 105 105 105 \r\n105 ");
    EXPECT_EQ(saved(b, 3).substr(0, 23), "P3\n7 1\n255\n255 0 0 0 0 ");
    EXPECT_EQ(saved(b, 4), std::string("P4\n7 1\n\x40", 8));
    EXPECT_EQ(saved(b, 5), std::string("P5\n7 1\n255\n\xff\x00iiiii", 18));
    EXPECT_EQ(saved(b, 6).size(), 11u + 21u);

    // Each row starts on a new byte: ten black pixels give FF and C0, with six padding bits at the
    // end.
    plat::bitmap ten(10, 2);
    ten.clear(0);
    EXPECT_EQ(saved(ten, 4), std::string("P4\n10 2\n\xff\xc0\xff\xc0", 12));

    // Without a picture nothing is written, not even a header.
    TPortablePixelmap unset;
    std::string out;
    stringbyteport port(out);
    unset.SaveToStream(port);
    EXPECT_EQ(out, "");
}

TEST(portablepixelmap, wereadthetoolsfiles) {
    const testsupport::scratchfolder t;
    t.put("src.ppm", saved(pattern(), 6));
    // The order matters: later commands read files that earlier ones made, such as p4.pbm for
    // np1.pbm and p5.pgm for np2.pgm.
    const char* makers[][2] = {
        {"p1.pbm", "/usr/bin/convert src.ppm -monochrome -compress none p1.pbm"},
        {"p4.pbm", "/usr/bin/convert src.ppm -monochrome p4.pbm"},
        {"p2.pgm", "/usr/bin/convert src.ppm -colorspace gray -compress none p2.pgm"},
        {"p5.pgm", "/usr/bin/convert src.ppm -colorspace gray p5.pgm"},
        {"p3.ppm", "/usr/bin/convert src.ppm -compress none p3.ppm"},
        {"p6.ppm", "/usr/bin/convert src.ppm p6.ppm"},
        {"p2w.pgm", "/usr/bin/convert src.ppm -colorspace gray -depth 16 -compress none p2w.pgm"},
        {"p5w.pgm", "/usr/bin/convert src.ppm -colorspace gray -depth 16 p5w.pgm"},
        {"p3w.ppm", "/usr/bin/convert src.ppm -depth 16 -compress none p3w.ppm"},
        {"p6w.ppm", "/usr/bin/convert src.ppm -depth 16 p6w.ppm"},
        {"np1.pbm", "pnmtoplainpnm p4.pbm > np1.pbm"},
        {"np2.pgm", "pnmtoplainpnm p5.pgm > np2.pgm"},
        {"np3w.ppm", "pamdepth 65535 src.ppm | pnmtoplainpnm > np3w.ppm"},
        {"np5w.pgm", "pamdepth 65535 p5.pgm > np5w.pgm"},
        {"np6w.ppm", "pamdepth 65535 src.ppm > np6w.ppm"},
        {"np3.ppm", "pnmtoplainpnm src.ppm > np3.ppm"},
        {"np2w.pgm", "pamdepth 65535 p5.pgm | pnmtoplainpnm > np2w.pgm"},
        {"nr4.pbm", "pamtopnm p1.pbm > nr4.pbm"},
        {"nr5.pgm", "pnmtoplainpnm p5.pgm | pamtopnm > nr5.pgm"},
        {"nr6.ppm", "pnmtoplainpnm src.ppm | ppmtoppm > nr6.ppm"},
    };
    for (const auto& m : makers) {
        const std::string f = m[0];
        ASSERT_TRUE(t.run(m[1])) << m[1];
        // The tool's own 16-bit reading, scaled to 8 bits as ours scales.
        ASSERT_TRUE(t.run("/usr/bin/convert " + f + " -depth 16 -endian MSB rgb:" + f + ".rgb")) << f;
        const std::string wide = t.get(f + ".rgb");
        std::string want;
        // Two bytes per sample, high byte first. Adding 32767 rounds the division. A level of 128
        // widened to 0x8080 is 32896, and 32896 * 255 / 65535 is exactly 128, so widened 8-bit
        // levels return unchanged.
        for (size_t i = 0; i + 1 < wide.size(); i += 2) {
            const int v = static_cast<uint8_t>(wide[i]) << 8 | static_cast<uint8_t>(wide[i + 1]);
            want += static_cast<char>((v * 255 + 32767) / 65535);
        }
        TPortablePixelmap p = loaded(t.get(f));
        ASSERT_TRUE(p.lastloaddecoded()) << f;
        EXPECT_EQ(p.width(), 11) << f;
        EXPECT_EQ(rgbbytes(p.bitmap()), want) << f;
    }
}

TEST(portablepixelmap, toolsreadourfiles) {
    const testsupport::scratchfolder t;
    const plat::bitmap src = pattern();
    for (int kind = 1; kind <= 6; ++kind) {
        // What each kind keeps of a pixel: red alone decides for bits and greys.
        plat::bitmap want(src.width(), src.height());
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                const int r = plat::getr(src.pixel(x, y));
                const int bit = r == 0 ? 0 : 255;
                // kind % 3 is 1 for the bit kinds 1 and 4, 2 for the greys 2 and 5, and 0 for the
                // colours 3 and 6.
                want.setpixel(x, y,
                              kind % 3 == 1   ? plat::rgb(bit, bit, bit)
                              : kind % 3 == 2 ? plat::rgb(r, r, r)
                                              : src.pixel(x, y));
            }
        // The name has no extension, so convert has to tell the format from the content.
        const std::string f = "k" + std::to_string(kind);
        t.put(f, saved(src, kind));
        ASSERT_TRUE(t.run("/usr/bin/convert " + f + " -depth 8 rgb:" + f + ".rgb")) << f;
        EXPECT_EQ(t.get(f + ".rgb"), rgbbytes(want)) << f;
        // Netpbm reads the saved file and writes it again as text, which loaded must turn into the
        // same pixels. This checks the writer without relying on ImageMagick.
        ASSERT_TRUE(t.run("pamtopnm " + f + " | pnmtoplainpnm > " + f + ".plain")) << f;
        TPortablePixelmap back = loaded(t.get(f + ".plain"));
        EXPECT_EQ(rgbbytes(back.bitmap()), rgbbytes(want)) << f;
    }
}
