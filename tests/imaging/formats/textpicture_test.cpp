/*
 * Checks a text form of small pictures: a header with depth, width and height, an optional
 * palette, a "~", and pixel indices packed into symbols up to a "#". Two writers are covered, the
 * writetep functions and the picture's own SaveToStream; texts from both are read back with
 * loadfromtext and compared pixel by pixel. Other tests fix the number symbols, line breaks, bad
 * headers and short data. Pictures with a chosen limit on their colours come from pattern.
 */
#include "imaging/formats/tepwriter.h"
#include "imaging/formats/textpicture.h"
#include "imaging/geometry/palette.h"
#include "imaging/pixels/bitmapfromtep.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Depth 1, then width and height in three symbols each, lowest first, so "200" is 2. Two palette
// entries of four symbols follow, white "))))" and black "0000". The symbol 6 is binary 110 and is
// read from its lowest bit as 0, 1, 1, 0: white, black, black, white.
const std::string worked = "T1200200))))0000~6#";

std::string save(TTextPicture& picture) {
    std::string out;
    stringbyteport port(out);
    picture.SaveToStream(port);
    return out;
}

plat::bitmap pattern(int w, int h, int colours) {
    plat::bitmap bm(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red is k * 4, which differs for each k below 64, so up to 64 colours each k has its
            // own. A small picture can hold fewer than asked for: 1 x 1 has one.
            const int k = (x * 7 + y * 3) % colours;
            bm.setpixel(x, y, plat::rgb(k * 4, 255 - k * 3, (k * 37) % 256));
        }
    return bm;
}

bool samepixels(const plat::bitmap& a, const plat::bitmap& b) {
    // Sizes come first, so the loop never reads outside b.
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

TEST(TextPicture, WorkedExampleDecodesAndSavesBackToItself) {
    TTextPicture picture;
    ASSERT_TRUE(picture.loadfromtext(worked));
    ASSERT_TRUE(picture.decoded());
    ASSERT_EQ(picture.width(), 2);
    ASSERT_EQ(picture.height(), 2);
    EXPECT_EQ(picture.bitmap()->pixel(0, 0), 0xFFFFFF);
    EXPECT_EQ(picture.bitmap()->pixel(1, 0), 0);
    EXPECT_EQ(picture.bitmap()->pixel(0, 1), 0);
    EXPECT_EQ(picture.bitmap()->pixel(1, 1), 0xFFFFFF);
    // Depth 1 gives the saved palette two entries, just what this picture needs.
    picture.setdepth(1);
    EXPECT_EQ(save(picture), worked);
}

TEST(TextPicture, IgnoresBreaksQuotesAndComments) {
    // The comments hold symbols with a meaning of their own, such as "T2" and "~#", which would
    // spoil the reading if they were not skipped. In the third text the braces come in reverse
    // order, and what lies between them is passed over too.
    const char* variants[] = {
        "'T1 200 200'+'))))0000~'\r\n'6#",
        "{T2 00}T1200200))))0000~6#",
        "}T2~#{T1200200))))0000~6#",
        "T1200200))))0000~6{7}#",
    };
    TTextPicture reference;
    reference.loadfromtext(worked);
    for (const char* text : variants) {
        SCOPED_TRACE(text);
        TTextPicture picture;
        picture.loadfromtext(text);
        ASSERT_TRUE(picture.decoded());
        EXPECT_TRUE(samepixels(*picture.bitmap(), *reference.bitmap()));
    }
}

TEST(TextPicture, BadHeadersLeaveThePictureAlone) {
    const char* bad[] = {
        "T1200200))))0000",     // no "~"
        "#T1200200))))0000~6#", // "#" before "~"
        "T0200200~6#",          // depth 0
        "T7200200~6#",          // depth 7
        "T1000200~6#",          // width 0
        "T1000G00~6#",          // width 0, height 1,024
        "T6003003~0#",          // 12,288 x 12,288: past 64 megapixels
        "T6))3))3~0#",          // 16,383 x 16,383: past 64 megapixels
        "T6))))))~0#",          // 262,143 x 262,143: past the sides' limit
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        TTextPicture picture;
        // The worked picture is loaded first and has to survive. loadfromtext answers true even
        // for these texts, so decoded() is what tells that no picture was read.
        picture.loadfromtext(worked);
        EXPECT_TRUE(picture.loadfromtext(text));
        EXPECT_FALSE(picture.decoded());
        EXPECT_EQ(picture.width(), 2);
        EXPECT_EQ(picture.bitmap()->pixel(1, 0), 0);
    }
}

TEST(TextPicture, ShortDataStaysWhiteAndIndicesClamp) {
    TTextPicture picture;
    // Three pixels wide, with no palette and no "#": the default colours apply and the data simply
    // ends.
    picture.loadfromtext("T1300100~1");
    ASSERT_TRUE(picture.decoded());
    EXPECT_EQ(picture.bitmap()->pixel(0, 0), 0xFF); // default palette entry 1: red
    EXPECT_EQ(picture.bitmap()->pixel(1, 0), 0);    // entry 0: black
    picture.loadfromtext("T1300100~#1");
    EXPECT_EQ(picture.bitmap()->pixel(0, 0), 0xFFFFFF); // nothing decoded: white
    picture.loadfromtext("T4200100~)6#");
    EXPECT_EQ(picture.bitmap()->pixel(0, 0), 0); // entry 15: default black
    EXPECT_EQ(picture.bitmap()->pixel(1, 0), 0x808080);
    // ")" is 63 and "V" is 31, so both pixels get the five-bit index 31, which shows as black.
    picture.loadfromtext("T5200100~)V#");
    EXPECT_EQ(picture.bitmap()->pixel(0, 0), 0);
    EXPECT_EQ(picture.bitmap()->pixel(1, 0), 0);
}

TEST(TextPicture, NumbersAndSymbols) {
    // 100 is 36 + 1 * 64, written lowest first: "a" is 36 and "1" is 1. With true the number takes
    // four symbols, and 255 is 63 + 3 * 64.
    EXPECT_EQ(tepnumber(100, false), "a10");
    EXPECT_EQ(tepnumber(0x0000FF, true), ")300");
    EXPECT_EQ(tepsymbol(62), '(');
    // Values outside 0 to 63 become "0"; inside that range tepvalue undoes tepsymbol.
    EXPECT_EQ(tepsymbol(64), '0');
    EXPECT_EQ(tepsymbol(-1), '0');
    for (int v = 0; v < 64; ++v)
        EXPECT_EQ(tepvalue(tepsymbol(v)), v);
}

// Both writers at every line style give texts that decode to the picture.
TEST(TextPicture, EitherWriterRoundTrips) {
    const int sizes[][2] = {{1, 1}, {2, 1}, {5, 3}, {67, 3}, {13, 11}};
    // The counts lie on both sides of the powers of two at which an index needs another bit, such
    // as 4 and 5 or 16 and 17.
    for (int colours : {1, 2, 3, 4, 5, 8, 9, 16, 17, 33, 64}) {
        for (const auto& size : sizes) {
            const plat::bitmap bm = pattern(size[0], size[1], colours);
            for (int style = 0; style < 3; ++style) {
                SCOPED_TRACE(testing::Message()
                             << colours << " colours " << size[0] << "x" << size[1] << " style " << style);
                // The writers take a pointer to a changeable bitmap, so they get a copy and bm
                // stays the reference.
                plat::bitmap copy;
                copy.assign(bm);
                std::string text, error;
                ASSERT_TRUE(writetepstyled(&copy, style, error, text));
                TTextPicture back;
                back.loadfromtext(text);
                ASSERT_TRUE(back.decoded());
                EXPECT_TRUE(samepixels(*back.bitmap(), bm));

                TTextPicture own;
                own.assign(&copy);
                own.setlinestyle(style);
                // Six bits index 64 entries, enough for the largest count here; with fewer,
                // colours past the palette would be lost.
                own.setdepth(6);
                TTextPicture again;
                again.loadfromtext(save(own));
                ASSERT_TRUE(again.decoded());
                EXPECT_TRUE(samepixels(*again.bitmap(), bm));
            }
        }
    }
}

TEST(TextPicture, OwnWriterFallsBackToIndexZeroBeyondThePalette) {
    // The six pixels have six different colours. Depth 1 keeps the first two, so pixels 2 to 5 are
    // written as index 0 and come back in the colour of pixel 0.
    const plat::bitmap bm = pattern(6, 1, 6);
    TTextPicture picture;
    picture.assign(const_cast<plat::bitmap*>(&bm));
    picture.setdepth(1);
    TTextPicture back;
    back.loadfromtext(save(picture));
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(back.bitmap()->pixel(x, 0), x == 1 ? bm.pixel(1, 0) : bm.pixel(0, 0)) << x;
}

TEST(TextPicture, LineBreaksOfTheWriters) {
    // 64 colours take 64 * 4 = 256 palette symbols, so the header alone is longer than a line of
    // 70.
    const plat::bitmap bm = pattern(300, 4, 64);
    plat::bitmap copy;
    copy.assign(bm);
    std::string text, error;
    ASSERT_TRUE(writetepstyled(&copy, 2, error, text));
    const size_t first = text.find("\r\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(first, text.find('~') + 2); // the header is past the limit: a break after the first symbol
    const size_t second = text.find("\r\n", first + 2);
    // The 2 leaves out the line break itself.
    EXPECT_EQ(second - first - 2, 70u);
    // Style 1 makes quoted pieces joined by "+". Here the writer adds the outer quotes and a
    // semicolon, while SaveToStream below starts with "T" and ends with "#", without outer quotes.
    ASSERT_TRUE(writetepstyled(&copy, 1, error, text));
    EXPECT_EQ(text.front(), '\'');
    EXPECT_EQ(text.substr(text.size() - 3), "#';");
    EXPECT_NE(text.find("'+\r\n'"), std::string::npos);

    TTextPicture own;
    own.assign(&copy);
    own.setlinestyle(1);
    const std::string styled = save(own);
    EXPECT_EQ(styled.front(), 'T');
    EXPECT_EQ(styled.back(), '#');
    EXPECT_NE(styled.find("~'+'"), std::string::npos);
    EXPECT_NE(styled.find("'+\r\n'"), std::string::npos);
}

// The depth is the smallest from 1 to 6 whose 2^depth entries hold the colours: 5 colours need 3
// bits, since 4 < 5 <= 8. Past 64 it stays at 6. Its digit stands right after the "T".
TEST(TextPicture, WriterChoosesTheDepthByColourCount) {
    struct dcase {
        int colours;
        char depth;
    } cases[] = {{1, '1'}, {2, '1'}, {3, '2'}, {5, '3'}, {9, '4'}, {17, '5'}, {33, '6'}, {100, '6'}};
    for (const dcase& c : cases) {
        plat::bitmap bm = pattern(20, 10, c.colours);
        std::string text, error;
        ASSERT_TRUE(writetep(&bm, text, error));
        EXPECT_EQ(text[1], c.depth) << c.colours;
    }
}

// Past 64 colours the text holds the picture as the palette reduction leaves it.
TEST(TextPicture, ManyColoursDecodeToTheReducedPicture) {
    const plat::bitmap bm = pattern(40, 30, 100);
    plat::bitmap copy, reduced;
    copy.assign(bm);
    reduced.assign(bm);
    std::vector<pixeltriple> palette(64);
    int count = 0;
    std::string text, error;
    // Works on the bitmap in place, which leaves in reduced the pixels that the text should hold.
    ASSERT_TRUE(reducecolors(&reduced, 64, palette, count, error));
    ASSERT_TRUE(writetepstyled(&copy, 2, error, text));
    EXPECT_TRUE(samepixels(copy, bm)); // the writer works on a copy
    TTextPicture back;
    back.loadfromtext(text);
    ASSERT_TRUE(back.decoded());
    EXPECT_TRUE(samepixels(*back.bitmap(), reduced));
}

TEST(TextPicture, DrawStretchesThePicture) {
    TTextPicture picture;
    picture.loadfromtext(worked);
    plat::bitmap target(4, 4);
    // Green is not in the picture, so a pixel left undrawn would show. Each source pixel covers a
    // 2 x 2 block: target (2, 1) takes source (1, 0), which is black.
    target.clear(0x00FF00);
    plat::canvas canvas(target);
    picture.Draw(canvas, {0, 0, 4, 4});
    EXPECT_EQ(target.pixel(1, 1), 0xFFFFFF);
    EXPECT_EQ(target.pixel(2, 1), 0);
    EXPECT_EQ(target.pixel(3, 3), 0xFFFFFF);
}

TEST(TextPicture, BitmapFromText) {
    countedbitmap b = bitmapfromtep(worked);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width(), 2);
    EXPECT_EQ(b->pixel(1, 0), 0);
    // Text without a picture still gives a bitmap, an empty one, and not a null result.
    countedbitmap none = bitmapfromtep("no picture");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

} // namespace
} // namespace tolvex
