/*
 * Checks the XBM reader and writer against fixed texts and against ImageMagick and Netpbm. Text
 * goes in and out through in-memory ports, and pictures are compared as strings of characters so
 * that a failure shows the shape. In each row the lowest bit of a byte is the leftmost pixel, a
 * set bit is black, and a row starts on a new byte. Bad headers must keep the previous picture,
 * while data that stops early still counts as decoded. The comparison with other programs needs
 * their commands installed.
 */
#include "imaging/formats/xbitmap.h"
#include "tests/support/temproot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace tolvex;

namespace {

// The text is taken by value because the port works on a string of its own that must outlive the
// load. The result tells whether this load decoded, not whether the object holds a picture.
bool load(TXBitmap& x, std::string text) {
    stringbyteport port(text);
    x.LoadFromStream(port);
    return x.lastloaddecoded();
}

std::string save(TXBitmap& x) {
    std::string out;
    stringbyteport port(out);
    x.SaveToStream(port);
    return out;
}

// One character per pixel, '#' black, '.' white, rows joined by '/'.
std::string art(const plat::bitmap& b) {
    // Any colour other than pure black or white becomes a question mark, so a wrong colour fails
    // the comparison and is not rounded to either.
    std::string s;
    for (int y = 0; y < b.height(); ++y) {
        if (y) s += '/';
        for (int x = 0; x < b.width(); ++x)
            s += b.pixel(x, y) == 0 ? '#' : (b.pixel(x, y) == 0xFFFFFF ? '.' : '?');
    }
    return s;
}

} // namespace

TEST(xbitmap, readsheaderformsalike) {
    // 0x05 sets pixels 0 and 2, and the low two bits of 0xfe add only pixel 9, giving #.#......#
    // for the first row. The six high bits of 0xfe are set on purpose and must not leak into the
    // second row.
    const std::string body = "static char x_bits[] = {\n  0x05, 0xfe, 0x02, 0x03 };\n";
    struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"lower case", "#define x_width 10\n#define x_height 2\n" + body},
        {"upper case",
         "#DEFINE X_WIDTH 10\r\n#DEFINE X_HEIGHT 2\r\nSTATIC CHAR X_BITS[] = {\r\n0x05, 0xfe, 0x02, 0x03 };\r\n"},
        {"hot spot between", "#define x_width 10\n#define x_x_hot 3\n#define x_height 2\n#define x_y_hot 1\n" + body},
        {"height first", "#define x_height 2\n#define x_width 10\n" + body},
        {"brace on its own line",
         "#define x_width 10\n#define x_height 2\nstatic char x_bits[] =\n{\n0x05,0xfe,\n0x02,0x03\n}\n"},
    };
    for (const auto& c : cases) {
        TXBitmap x;
        ASSERT_TRUE(load(x, c.text)) << c.name;
        // Bits 2 to 7 of each row's second byte are padding.
        EXPECT_EQ(art(x.bitmap()), "#.#......#/.#......##") << c.name;
    }
}

TEST(xbitmap, badheadersleavethepicture) {
    // The first case has a tab where a space belongs. 99999999999 does not fit 32 bits and must
    // not wrap to a usable width. 20000 x 1 is few pixels but too long a side, and 4x has a letter
    // after the digits.
    const char* cases[] = {
        "#define x_width\t4\n#define x_height 1\nstatic char b[] = {0x01};\n",
        "#define x_width 99999999999\n#define x_height 1\nstatic char b[] = {0x01};\n",
        "#define x_width 20000\n#define x_height 1\nstatic char b[] = {0x01};\n",
        "#define x_width 16384\n#define x_height 16384\nstatic char b[] = {0x01};\n", // past 64 megapixels
        "#define x_width 4\n#define x_height 1\nchar b[] = {0x01};\n",                // no static
        "#define x_width 0\n#define x_height 1\nstatic char b[] = {0x01};\n",
        "#define x_width 4x\n#define x_height 1\nstatic char b[] = {0x01};\n",
        "",
    };
    for (const char* c : cases) {
        TXBitmap x;
        // A good 2 x 1 picture goes in first, so the later check can tell an untouched picture
        // from a blank one.
        ASSERT_TRUE(load(x, "#define a_width 2\n#define a_height 1\nstatic char a[] = {0x01};\n"));
        EXPECT_FALSE(load(x, c)) << c;
        EXPECT_EQ(art(x.bitmap()), "#.") << c;
    }
}

TEST(xbitmap, datawithoutclosingbracedecodesasfarasitgoes) {
    TXBitmap x;
    // Nine pixels in three rows need three bytes and only two are there. 0x07 fills the first row,
    // 0x02 sets the middle of the second, and the third stays white.
    ASSERT_TRUE(load(x, "#define a_width 3\n#define a_height 3\nstatic char a[] = {\n0x07, 0x02"));
    EXPECT_EQ(art(x.bitmap()), "###/.#./...");
}

TEST(xbitmap, bytesafterthebraceareignored) {
    TXBitmap x;
    // The second 0xff would fill the second row if reading went on past the brace.
    ASSERT_TRUE(load(x, "#define a_width 8\n#define a_height 2\nstatic char a[] = { 0xff };\n0xff\n"));
    EXPECT_EQ(art(x.bitmap()), "########/........");
}

TEST(xbitmap, savesgoldenbytes) {
    TXBitmap x;
    plat::bitmap b(10, 1);
    b.clear(0);
    x.assign(b);
    // Ten black pixels take 0xff and the two low bits of the next byte, hence 0x03: the writer
    // leaves padding bits clear although the reader accepts them set. The comma after the last
    // byte is part of the expected output.
    EXPECT_EQ(save(x),
              "#define image_width 10\r\n#define image_height 1\r\nstatic char image_bits[] = {\r\n0xff, 0x03, };");

    // Only the red component decides: pure red is background, pure blue foreground.
    plat::bitmap c(12, 2);
    c.clear(0xFFFFFF);
    c.setpixel(0, 0, plat::rgb(255, 0, 0));
    c.setpixel(1, 0, plat::rgb(0, 0, 255));
    for (int i = 0; i < 12; ++i)
        c.setpixel(i, 1, 0);
    x.assign(c);
    EXPECT_EQ(save(x), "#define image_width 12\r\n#define image_height 2\r\nstatic char image_bits[] = {\r\n"
                       "0x02, 0x00, 0xff, 0x0f, };");
}

TEST(xbitmap, linebreakscountbytesoverthewholepicture) {
    TXBitmap x;
    plat::bitmap b(9, 6); // 2 bytes a row, 12 in all
    b.clear(0xFFFFFF);
    x.assign(b);
    const std::string s = save(x);
    // The break comes after the tenth byte, five rows in, and not at the end of each row. The
    // space after the comma stays in front of it.
    EXPECT_NE(s.find("0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, \r\n0x00, 0x00, };"),
              std::string::npos);
}

// A picture with an irregular pattern, 13 pixels wide so the rows end mid-byte.
plat::bitmap pattern() {
    plat::bitmap b(13, 5);
    b.clear(0xFFFFFF);
    // The first row comes out as #..#.#..#.#.. and each later row is shifted, so reversed bits,
    // mirrored rows or swapped rows all change the picture.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            if ((x * 7 + y * 3) % 5 < 2) b.setpixel(x, y, 0);
    return b;
}

TEST(xbitmap, toolsreadoursandwereadtheirs) {
    const testsupport::scratchfolder t;
    TXBitmap x;
    // Reading our output with other programs comes first: a bit order wrong in both our reader and
    // writer would survive a round trip of our own.
    x.assign(pattern());
    t.put("ours.xbm", save(x));
    const std::string want = art(pattern());

    // Their decodes of our file, compared as art through a plain PBM.
    ASSERT_TRUE(t.run("/usr/bin/convert ours.xbm -compress none im.pbm"));
    ASSERT_TRUE(t.run("xbmtopbm ours.xbm | pnmtoplainpnm > nb.pbm"));
    for (const char* f : {"im.pbm", "nb.pbm"}) {
        std::istringstream in(t.get(f));
        std::string magic;
        int w = 0, h = 0;
        in >> magic >> w >> h;
        EXPECT_EQ(magic, "P1") << f;
        EXPECT_EQ(w, 13);
        EXPECT_EQ(h, 5);
        std::string bits, got;
        char c;
        // Extraction skips white space, so line breaks in the plain PBM do not matter and the rows
        // are cut again at 13 pixels. A 1 means black in PBM.
        while (in >> c)
            if (c == '0' || c == '1') bits += c == '1' ? '#' : '.';
        for (size_t i = 0; i < bits.size(); i += 13)
            got += (i ? "/" : "") + bits.substr(i, 13);
        EXPECT_EQ(got, want) << f;
    }

    // Our decodes of their files.
    ASSERT_TRUE(t.run("/usr/bin/convert ours.xbm im.xbm"));
    ASSERT_TRUE(t.run("xbmtopbm ours.xbm | pbmtoxbm > nb.xbm"));
    // These files carry the other programs' own header names and line layout, which our reader has
    // to accept.
    for (const char* f : {"im.xbm", "nb.xbm"}) {
        TXBitmap y;
        ASSERT_TRUE(load(y, t.get(f))) << f;
        EXPECT_EQ(art(y.bitmap()), want) << f;
    }
}
