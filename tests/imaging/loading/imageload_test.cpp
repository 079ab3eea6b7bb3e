/*
 * Runs pictures through the universal loader and encoder and the helpers around them. Loading
 * peels wrappers such as base64, zlib and ANM headers off the data, then decodes what is left and
 * fills the picture's record; saving reads that record to choose the format, the frames and the
 * flips. The tests compare pixels after a round trip, against ImageMagick's reading or against the
 * platform codecs. Failed loads must leave a single pixel and a definite error text.
 */
#include "imaging/loading/imageload.h"

#include "core/io/tio.h"
#include "core/io/tzof.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/imagefiles.h"
#include "platform/gfx/jpeg.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tolvex {
namespace {

using plat::rgb;
using plat::testing::readfile;
using plat::testing::rgbbytes;
using plat::testing::richpicture;
using plat::testing::writefile;

// Uses EXPECT and not ASSERT because an ASSERT returns without a value and so cannot stand in a
// function that returns a string.
std::string bmpof(const plat::bitmap& b) {
    std::string s;
    EXPECT_TRUE(plat::encodebmp(b, s));
    return s;
}

// Works on its own copy, since process rewrites the string in place. The flag true compresses; the
// tests pass false to expand again.
std::string deflated(std::string s) {
    tzof z;
    std::string error;
    EXPECT_TRUE(z.process(s, error, true));
    return s;
}

std::string b64(const std::string& s) {
    return "B64:" + getio()->base64encode(s, 0);
}

TEST(LoadImage, FailuresLeaveOnePixelAndSayWhy) {
    struct failcase {
        const char* what;
        std::string data;
        const char* error;
    };
    // A BMP stores its width low byte first at offsets 18 to 21. For 4 pixels that is 04 00 00 00;
    // the two edits make it 00 00 00 40, over a billion pixels.
    std::string bigheader = bmpof(richpicture(4, 4));
    bigheader[18] = 0; // width 0x4000_0000 claimed
    bigheader[21] = 0x40;
    // The error tells which stage failed: data of no known kind, a wrapper that would not open
    // ("Out of memory"), a size past the limit, or a decoder that ran out of data.
    const failcase cases[] = {
        {"empty", "", "Unknown format"},
        {"noise", "just some words", "Unknown format"},
        {"empty base64", "B64:!!!", "Unknown format"},
        {"truncated zlib", deflated(bmpof(richpicture())).substr(0, 20), "Out of memory"},
        {"broken pack", "C!1garbage", "Out of memory"},
        {"bitmap past the caps", bigheader, "Capacity reached"},
        {"GIF cut short", std::string("GIF89a\x01\0\x01\0", 10), "Data corrupt"},
    };
    for (const auto& c : cases) {
        // Starts at 5 x 5, so the 1 x 1 found afterwards must come from the failed load.
        tbitmapenhanced b(5, 5);
        std::string data = c.data, error;
        EXPECT_FALSE(loadimage(&b, data, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(b.width(), 1) << c.what;
        EXPECT_EQ(b.height(), 1) << c.what;
    }
    std::string data, error;
    EXPECT_FALSE(loadimage(static_cast<plat::bitmap*>(nullptr), data, error));
    EXPECT_EQ(error, "Unexpected error");
}

TEST(LoadImage, UnwrapsNestedWrappersAndKeepsTheInnermostData) {
    const plat::bitmap picture = richpicture();
    const std::string bmp = bmpof(picture);
    std::string packed = bmp;
    std::string error;
    ASSERT_TRUE(getio()->pack(packed, error));
    // From the outside in: base64, zlib, base64 again, the pack format and then the BMP. Repeating
    // base64 shows that wrappers may recur in any mixture.
    std::string data = b64(deflated(b64(packed)));
    tbitmapenhanced b;
    ASSERT_TRUE(loadimage(&b, data, error)) << error;
    EXPECT_EQ(error, "");
    // loadimage strips the wrappers in the caller's string, so afterwards it holds the bare BMP.
    EXPECT_EQ(data, bmp);
    EXPECT_EQ(rgbbytes(b), rgbbytes(picture));
    EXPECT_EQ(b.info.format, "BMP");
    // The flag stays set although the innermost wrapper, the pack, is not base64.
    EXPECT_EQ(b.info.wasbase64, 1);
    // With a single frame the cell is the whole picture.
    EXPECT_EQ(b.info.cellwidth, picture.width());
    EXPECT_EQ(b.info.cellheight, picture.height());
    EXPECT_EQ(b.info.frames, 1);
}

TEST(LoadImage, StopsAfterSixteenUnwrapPasses) {
    // The picture is tiny because each base64 layer adds a third, which over sixteen layers is
    // about a hundredfold.
    const std::string bmp = bmpof(richpicture(2, 2));
    // Both sides of the limit: fifteen wrappers still leave a pass for the picture itself, sixteen
    // use up the passes before it is reached.
    for (int layers : {15, 16}) {
        std::string data = bmp;
        for (int i = 0; i < layers; ++i)
            data = b64(data);
        tbitmapenhanced b;
        std::string error;
        EXPECT_EQ(loadimage(&b, data, error), layers < 16) << layers;
        if (layers == 16) {
            EXPECT_EQ(error, "Data corrupt");
        }
    }
}

TEST(AnmHeader, ReadsItemsInAnyOrder) {
    struct headercase {
        std::string data;
        bool ends;
        int length, frames, delay, transparent, flipv, fliph;
        std::string framelist;
    };
    // The length counts up to and including the end mark: "anm:" is 4, the five items with their
    // commas 17 and "#" 1, together 22. A zero byte ends a header as "#" does. Item letters match
    // in either case, the unknown x9 is skipped, and AQIB is base64 for the bytes 1, 2, 1. Without
    // an end mark the result is false with the default values, so the c2 in "ANM:c2,d500" leaves
    // frames at 1.
    const headercase cases[] = {
        {"anm:c2,d500,t1,f0,m0,#BM", true, 22, 2, 500, 1, 0, 0, ""},
        {"ANM:m1,F1,c3" + std::string(1, '\0') + "x", true, 13, 3, 0, 0, 1, 1, ""},
        {"ANM:aAQIB,x9,#", true, 14, 1, 0, 0, 0, 0, "\x01\x02\x01"},
        {"ANM:c2,d500", false, 0, 1, 0, 0, 0, 0, ""},
        {"ANM:", false, 0, 1, 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        tanimationinformation info;
        // A stale value that no case expects, to show that reading resets the record even when the
        // header has no d item or does not end.
        info.delay = 7;
        EXPECT_EQ(readanmheader(c.data, info), c.ends) << c.data;
        EXPECT_EQ(info.headerlength, c.length) << c.data;
        EXPECT_EQ(info.frames, c.frames) << c.data;
        EXPECT_EQ(info.delay, c.delay) << c.data;
        EXPECT_EQ(info.transparent, c.transparent) << c.data;
        EXPECT_EQ(info.flipv, c.flipv) << c.data;
        EXPECT_EQ(info.fliph, c.fliph) << c.data;
        EXPECT_EQ(info.framelist, c.framelist) << c.data;
    }
    tanimationinformation info;
    info.frames = 2;
    info.delay = 500;
    info.transparent = 1;
    info.framelist = "\x01\x02\x01";
    std::string header;
    ASSERT_TRUE(writeanmheader(header, info));
    // The writer puts the items in a fixed order, spells out zero flags, and places the base64
    // frame list last, straight before the "#".
    EXPECT_EQ(header, "ANM:c2,d500,t1,f0,m0,aAQIB#");
}

TEST(AnmHeader, SavedStripsLoadBackWithTheirRecord) {
    tbitmapenhanced b;
    ASSERT_TRUE(b.assign(richpicture(8, 3)));
    b.info.format = "ANM";
    // The strip is stored as zlib data behind the ANM header and the whole is then wrapped in
    // base64, so loading must unwrap both above and below the header.
    b.info.subformat = "ZIP";
    b.info.frames = 4;
    b.info.delay = 120;
    b.info.flipv = 1;
    b.info.savebase64 = 1;
    std::string data, error;
    ASSERT_TRUE(saveimage(&b, data, error)) << error;
    tbitmapenhanced back;
    ASSERT_TRUE(loadimage(&back, data, error)) << error;
    EXPECT_EQ(rgbbytes(back), rgbbytes(b)); // flips stay flags for ANM
    EXPECT_EQ(back.info.format, "ANM");
    EXPECT_EQ(back.info.subformat, "BMP"); // the zlib wrap was unwrapped below the header
    EXPECT_EQ(back.info.frames, 4);
    // Eight columns over four frames give cells of 2; the cell width was not set before saving.
    EXPECT_EQ(back.info.cellwidth, 2);
    EXPECT_EQ(back.info.cellheight, 3);
    EXPECT_EQ(back.info.delay, 120);
    EXPECT_EQ(back.info.flipv, 1);
    // The record describes the ANM container, which counts as text, although the BMP inside it is
    // binary.
    EXPECT_EQ(back.info.binary, 0);
}

TEST(AnmHeader, NestingCountsWithUnwrapPasses) {
    const std::string bmp = bmpof(richpicture(2, 2));
    for (int levels : {15, 16}) {
        std::string data = bmp;
        for (int i = 0; i < levels; ++i)
            data = "ANM:c1,#" + data;
        tbitmapenhanced b;
        std::string error;
        EXPECT_EQ(loadimage(&b, data, error), levels < 16) << levels;
        // Holds for the failing depth as well: the record keeps the container's name even when the
        // picture could not be reached.
        EXPECT_EQ(b.info.format, "ANM");
    }
    // No "#" stands between the count and the bitmap, so header reading runs on into the bitmap's
    // own bytes and the load must fail.
    std::string data = "ANM:c2" + bmp, error;
    tbitmapenhanced b;
    EXPECT_FALSE(loadimage(&b, data, error));
    EXPECT_EQ(b.width(), 1);
}

// Here ImageMagick is the reference: it writes the input files in one direction and reads our
// output in the other.
class LoadOracle : public plat::testing::imagefolder {};

TEST_F(LoadOracle, ReadsImageMagickBitmapVariants) {
    writefile(dir_ / "src.ppm", plat::testing::ppm(richpicture()));
    // The variants cover old and new headers, palettes of several sizes, monochrome, an alpha
    // channel and run-length coding. The prefix before the colon picks the BMP version, and the
    // text behind it is the output file.
    const char* variants[] = {"BMP3:a.bmp",
                              "BMP2:b.bmp",
                              "-type truecolormatte BMP:c.bmp",
                              "-colors 16 -type palette BMP3:d.bmp",
                              "-colors 200 -type palette -compress RLE BMP3:e.bmp",
                              "-monochrome BMP3:f.bmp",
                              "-colors 200 -type palette BMP3:g.bmp",
                              "-colors 16 -type palette BMP2:h.bmp",
                              "-monochrome BMP2:i.bmp"};
    for (const std::string v : variants) {
        const std::string file = v.substr(v.find(':') + 1);
        ASSERT_TRUE(convert("src.ppm " + v)) << v;
        std::string data = readfile(dir_ / file), error;
        plat::bitmap b;
        ASSERT_TRUE(loadimage(&b, data, error)) << v << ": " << error;
        // Exact equality is fair, since none of these variants loses anything once ImageMagick has
        // written the file.
        EXPECT_EQ(rgbbytes(b), magickpixels(file)) << v;
    }
}

double meanerror(const std::string& a, const std::string& b) {
    // Pictures of different sizes, or empty ones, get a value far above any tolerance, so the
    // caller's comparison fails without a check of its own.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / a.size();
}

int maxerror(const std::string& a, const std::string& b) {
    // 1000 lies beyond the largest possible channel difference of 255, so a size mismatch cannot
    // pass as a small error.
    if (a.size() != b.size()) return 1000;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    return m;
}

// Gentle gradients suit JPEG, which keeps the coding error small enough for tight tolerances.
plat::bitmap smooth(int w, int h) {
    plat::bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setpixel(x, y, rgb(x * 255 / w, y * 255 / h, 128));
    return b;
}

TEST_F(LoadOracle, JpegsDecodeLikeImageMagick) {
    writefile(dir_ / "src.ppm", plat::testing::ppm(smooth(64, 48)));
    // Ordinary, progressive and single-channel files take different paths through a decoder. The
    // file name is the text after the last space.
    for (const std::string v : {"-quality 85 a.jpg", "-interlace JPEG b.jpg", "-colorspace Gray c.jpg"}) {
        const std::string file = v.substr(v.rfind(' ') + 1);
        ASSERT_TRUE(convert("src.ppm " + v)) << v;
        std::string data = readfile(dir_ / file), error;
        tbitmapenhanced b;
        ASSERT_TRUE(loadimage(&b, data, error)) << v << ": " << error;
        EXPECT_EQ(b.info.format, "JPG");
        // Two JPEG decoders may round differently, so each channel may be off by up to 2.
        EXPECT_LE(maxerror(rgbbytes(b), magickpixels(file)), 2) << v;
    }
}

TEST_F(LoadOracle, SavedFormatsReadBackInImageMagick) {
    const plat::bitmap picture = smooth(64, 48);
    struct savecase {
        const char* format;
        double tolerance; // mean error per channel
    };
    // The lossless BMP and ZIP allow no error. The three JPEG names allow different ones, from 1
    // for JPEG to 12 for JPG, so they stand for different qualities.
    for (const savecase c : {savecase{"BMP", 0}, {"ZIP", 0}, {"JIF", 3}, {"JPEG", 1}, {"JPG", 12}}) {
        tbitmapenhanced b;
        ASSERT_TRUE(b.assign(picture));
        b.info.format = c.format;
        std::string data, error;
        ASSERT_TRUE(saveimage(&b, data, error)) << c.format << ": " << error;
        EXPECT_EQ(error, "");
        if (std::string(c.format) == "ZIP") {
            tzof z;
            // ImageMagick cannot read a bare zlib wrap, so the data is expanded in place to the
            // BMP inside.
            ASSERT_TRUE(z.process(data, error, false));
        }
        const std::string file = std::string("out.") + (c.format == std::string("ZIP") ? "bmp" : "jpg");
        writefile(dir_ / file, data);
        EXPECT_LE(meanerror(magickpixels(file), rgbbytes(picture)), c.tolerance) << c.format;
    }
}

TEST(SaveImage, RoundTripsThroughLoad) {
    const plat::bitmap picture = richpicture();
    for (const char* format : {"BMP", "ZIP", "JIF", "JPEG", "JPG"}) {
        for (int base64 : {0, 1}) {
            tbitmapenhanced b;
            ASSERT_TRUE(b.assign(picture));
            b.info.format = format;
            b.info.savebase64 = static_cast<uint8_t>(base64);
            std::string data, error;
            ASSERT_TRUE(saveimage(&b, data, error)) << format;
            // The prefix must be there exactly when it was asked for, so this fails both for a
            // missing wrap and for an unwanted one.
            EXPECT_EQ(data.rfind("B64:", 0) == 0, base64 == 1);
            tbitmapenhanced back;
            ASSERT_TRUE(loadimage(&back, data, error)) << format << ": " << error;
            EXPECT_EQ(back.width(), picture.width());
            EXPECT_EQ(back.height(), picture.height());
            EXPECT_EQ(back.info.wasbase64, base64);
            // The JPEG names are held to size alone here; their pixel error is measured in the
            // ImageMagick test.
            const bool lossless = std::string(format) == "BMP" || std::string(format) == "ZIP";
            if (lossless) {
                EXPECT_EQ(rgbbytes(back), rgbbytes(picture)) << format;
            }
        }
    }
}

TEST(SaveImage, CutsStripsAndAppliesFlipsForPlainFormats) {
    // Two cells of 2 x 2. BMP keeps neither frames nor flips, so saving must cut out the first
    // cell and mirror its pixels for real.
    tbitmapenhanced b(4, 2);
    b.clear(rgb(0, 0, 0));
    b.setpixel(0, 0, rgb(255, 0, 0)); // top-left of the first cell
    b.setpixel(2, 0, rgb(0, 255, 0)); // second cell
    b.info.format = "BMP";
    b.info.frames = 2;
    b.info.cellwidth = 2;
    b.info.fliph = 1;
    b.info.flipv = 1;
    std::string data, error;
    ASSERT_TRUE(saveimage(&b, data, error));
    plat::bitmap back;
    // Decoded with the platform codec instead of loadimage, so the check sees the stored pixels
    // directly.
    ASSERT_TRUE(plat::decodebmp(data, back));
    ASSERT_EQ(back.width(), 2);
    // Both flips send the red pixel from (0,0) to (1,1). The green one belonged to the second cell
    // and is gone.
    EXPECT_EQ(back.pixel(1, 1), rgb(255, 0, 0));
    EXPECT_EQ(back.pixel(0, 0), rgb(0, 0, 0));
    // The caller's picture is untouched.
    EXPECT_EQ(b.width(), 4);
    EXPECT_EQ(b.pixel(0, 0), rgb(255, 0, 0));

    // A transparent strip keeps each cell's key pixel where it was while the rest is mirrored.
    b.info.transparent = 1;
    // Just fliph is left, so the blue pixel at (1,1) moves to (0,1), while the red key at (0,0)
    // stays; mirrored, it would have landed at (1,0).
    b.info.flipv = 0;
    b.setpixel(1, 1, rgb(0, 0, 255));
    ASSERT_TRUE(saveimage(&b, data, error));
    ASSERT_TRUE(plat::decodebmp(data, back));
    EXPECT_EQ(back.pixel(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(back.pixel(0, 1), rgb(0, 0, 255));

    // A plain bitmap has no record to name a format, so it is saved as BMP.
    plat::bitmap plain(3, 3);
    ASSERT_TRUE(saveimage(&plain, data, error));
    EXPECT_EQ(data.substr(0, 2), "BM");
    b.info.format = "NOPE";
    EXPECT_FALSE(saveimage(&b, data, error));
    EXPECT_EQ(error, "Unknown format");
}

TEST(JpegCoding, QualityTakesTheLowByte) {
    plat::bitmap b = richpicture();
    std::string ours, theirs, error;
    // 300 is 256 + 44, so the low byte asks for quality 44. The 0 below is raised to 1, the lowest
    // quality used.
    ASSERT_TRUE(encodejpeg(&b, ours, error, 300));
    ASSERT_TRUE(plat::encodejpeg(b, 44, theirs));
    EXPECT_EQ(ours, theirs);
    ASSERT_TRUE(encodejpeg(&b, ours, error, 0));
    ASSERT_TRUE(plat::encodejpeg(b, 1, theirs));
    EXPECT_EQ(ours, theirs);
    EXPECT_FALSE(encodejpeg(nullptr, ours, error, 50));
    EXPECT_EQ(error, "Unexpected error");
}

TEST(JpegCoding, FittingTakesTheFirstQualityNearTheTarget) {
    // 200 x 150 is 30,000 pixels, so the target is one byte for each five pixels.
    plat::bitmap b = richpicture(200, 150); // target 6,000 bytes
    std::string fitted, error;
    ASSERT_TRUE(encodejpegfitted(&b, fitted, error));
    int chosen = 0;
    // Repeats the expected search from quality 50 down in steps of 10. If no step fits, chosen
    // stays at 10, the last one tried.
    for (int q = 50; q >= 10; q -= 10) {
        std::string at;
        ASSERT_TRUE(plat::encodejpeg(b, q, at));
        chosen = q;
        // Anything up to the target will do, and so will an overshoot of at most 500: 6,400 bytes
        // ends the search, 6,600 goes on to the next quality.
        if (at.size() <= 6000 || std::abs(static_cast<double>(at.size()) - 6000) <= 500) break;
    }
    std::string expected;
    ASSERT_TRUE(plat::encodejpeg(b, chosen, expected));
    EXPECT_EQ(fitted, expected);
}

TEST(JpegCoding, BmpOrJpegAndZipWrap) {
    plat::bitmap one(1, 1);
    one.setpixel(0, 0, rgb(10, 20, 30));
    std::string wrapped, error;
    ASSERT_TRUE(zipwrap(&one, wrapped, error));
    tzof z;
    // Expanding in place leaves exactly the BMP, which then serves as input for the decoder below.
    ASSERT_TRUE(z.process(wrapped, error, false));
    EXPECT_EQ(wrapped, bmpof(one));
    plat::bitmap b;
    EXPECT_TRUE(decodebmporjpeg(&b, wrapped));
    EXPECT_EQ(b.pixel(0, 0), rgb(10, 20, 30));
    std::string jpeg;
    ASSERT_TRUE(plat::encodejpeg(richpicture(), 90, jpeg));
    EXPECT_TRUE(decodebmporjpeg(&b, jpeg));
    // 23 is the default width of richpicture, which tells this result from the single pixel
    // decoded just before.
    EXPECT_EQ(b.width(), 23);
    EXPECT_FALSE(decodebmporjpeg(&b, "neither"));
}

TEST(ConvertImageData, ReencodesOnlyWhenTheFormatDiffers) {
    std::string data = bmpof(richpicture()), error;
    const std::string bmp = data;
    // The lower-case name still counts as the same format, so the data must come back unchanged,
    // byte for byte.
    ASSERT_TRUE(convertimagedata(data, "bmp", "", error));
    EXPECT_EQ(data, bmp);
    ASSERT_TRUE(convertimagedata(data, "ZIP", "", error));
    // Converting to ZIP wraps the BMP in zlib, so the result equals compressing the same bytes
    // directly.
    EXPECT_EQ(data, deflated(bmp));
}

TEST(SizeFitting, FitAndScale) {
    struct fitcase {
        int mw, mh, w, h, fw, fh, sw, sh;
    };
    // fitsize only shrinks, while scaletofit also enlarges: 50 x 50 in a box of 200 x 100 stays as
    // it is in the first and becomes 100 x 100 in the second. The tighter side decides, so 400 x
    // 100 in 200 x 200 is halved to 200 x 50. An empty picture gives 1 x 1 or the full box.
    const fitcase cases[] = {
        {200, 200, 400, 100, 200, 50, 200, 50}, {200, 200, 100, 400, 50, 200, 50, 200},
        {200, 200, 50, 50, 50, 50, 200, 200},   {200, 100, 50, 50, 50, 50, 100, 100},
        {100, 100, 10000, 1, 100, 0, 100, 1}, // scaling never gives a side of 0
        {100, 100, 0, 0, 1, 1, 100, 100},
    };
    for (const auto& c : cases) {
        // The impossible -1 shows whether fitsize sets both results. scaletofit then overwrites
        // them, taking its input from the case and not from w and h.
        int w = -1, h = -1;
        fitsize(c.mw, c.mh, c.w, c.h, w, h);
        EXPECT_EQ(w, c.fw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.fh) << c.w << "x" << c.h;
        scaletofit(c.mw, c.mh, c.w, c.h, w, h);
        EXPECT_EQ(w, c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.sh) << c.w << "x" << c.h;
    }
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

// Icons, cursors, animated cursors and GIF through the universal encoder and loader: a strip
// of two 32 x 32 cells of a few colours (none of them white) comes back as it went.
TEST(SaveImage, IconCursorAnimatedCursorAndGifRoundTrip) {
    struct formatcase {
        const char* format;
        int frames;
    };
    // The still formats ICO and CUR get one cell; GIF and ANI get two and must also bring the
    // frame count back.
    const formatcase cases[] = {{"GIF", 2}, {"ICO", 1}, {"CUR", 1}, {"ANI", 2}};
    for (const auto& c : cases) {
        tbitmapenhanced b(32 * c.frames, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < b.width(); ++x)
                b.setpixel(x, y, (x / 8 + y / 8 + x / 32) % 3 ? rgb(200, 30 + 40 * (x / 32), 10) : rgb(5, 6, 7));
        b.info.format = c.format;
        b.info.frames = c.frames;
        b.info.cellwidth = 32;
        b.info.cellheight = 32;
        b.info.delay = 100;
        std::string data, error;
        // encodeimage is called directly, and the comparisons below expect the whole strip back.
        ASSERT_TRUE(encodeimage(&b, true, data, error)) << c.format << ": " << error;
        tbitmapenhanced back;
        ASSERT_TRUE(loadimage(&back, data, error)) << c.format << ": " << error;
        EXPECT_EQ(back.info.format, c.format);
        EXPECT_EQ(back.info.frames, c.frames) << c.format;
        EXPECT_EQ(rgbbytes(back), rgbbytes(b)) << c.format;
        plat::bitmap plain;
        // A plain bitmap has no record to hold a frame count, yet it must receive the same full
        // strip of cells.
        ASSERT_TRUE(loadimage(&plain, data, error)) << c.format << ": " << error;
        EXPECT_EQ(rgbbytes(plain), rgbbytes(b)) << c.format;
    }
}

} // namespace
} // namespace tolvex
