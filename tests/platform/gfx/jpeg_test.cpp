/*
 * Checks the JPEG encoder and decoder by round trips, against ImageMagick's reading of the same
 * files, and with damaged input. A computed picture is encoded into a string and decoded again;
 * compare then turns two strings of colour bytes into a largest and a mean error, which the tests
 * hold against limits because the format loses detail. Fixture tests pass files to ImageMagick
 * through a scratch folder, while the plain tests stay in memory.
 */
#include "platform/gfx/jpeg.h"

#include "platform/gfx/imagefiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace plat {
namespace {

using namespace plat::testing;
using JpegFiles = imagefolder;

// A smooth picture, as photographs are, which JPEG keeps well.
bitmap smoothpicture(int w = 64, int h = 48) {
    // Red rises to the right and green downwards, ending just short of 255: at width 64 the last
    // column has 63 * 255 / 64 = 251. Blue swings by 60 around 128, so it stays within a byte.
    bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setpixel(x, y, rgb(x * 255 / w, y * 255 / h, 128 + static_cast<int>(60 * std::sin(x * 0.2))));
    return b;
}

// The largest and the mean difference of two byte strings of equal length.
struct difference {
    int most = 0;
    double mean = 0;
};
difference compare(const std::string& a, const std::string& b) {
    difference d;
    // 256 is more than two bytes can ever differ, so a missing or failed picture, which arrives as
    // an empty string, breaks the limits instead of passing as equal.
    if (a.size() != b.size() || a.empty()) return {256, 256};
    long total = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Plain char may be signed, so the bytes are made unsigned first: 80 and 7F hex then
        // differ by 1, not by 255.
        const int v = std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]));
        d.most = std::max(d.most, v);
        total += v;
    }
    d.mean = static_cast<double>(total) / a.size();
    return d;
}

TEST_F(JpegFiles, RoundTripKeepsThePictureAndImageMagickAgrees) {
    const bitmap source = smoothpicture();
    std::string data;
    ASSERT_TRUE(encodejpeg(source, 90, data));
    bitmap back;
    ASSERT_TRUE(decodejpeg(data, back));
    ASSERT_EQ(back.width(), 64);
    ASSERT_EQ(back.height(), 48);
    EXPECT_EQ(back.format(), pixelformat::pf24bit);
    const difference d = compare(rgbbytes(back), rgbbytes(source));
    EXPECT_LT(d.mean, 2.0);
    EXPECT_LT(d.most, 24);

    writefile(dir_ / "ours.jpg", data);
    // Both sides decode the same file, so the loss from encoding drops out and only rounding
    // differences between the decoders remain.
    const difference m = compare(magickpixels("ours.jpg"), rgbbytes(back));
    EXPECT_LE(m.most, 2);
    int w = 0, h = 0;
    EXPECT_TRUE(jpegdimensions(data, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
}

TEST(Jpeg, LowerQualityGivesSmallerFiles) {
    const bitmap source = richpicture(80, 60);
    std::string low, middle, high, zero, one, over, hundred;
    ASSERT_TRUE(encodejpeg(source, 10, low));
    ASSERT_TRUE(encodejpeg(source, 50, middle));
    ASSERT_TRUE(encodejpeg(source, 95, high));
    EXPECT_LT(low.size(), middle.size());
    EXPECT_LT(middle.size(), high.size());
    // Qualities outside 1..100 are pulled in.
    ASSERT_TRUE(encodejpeg(source, 0, zero));
    ASSERT_TRUE(encodejpeg(source, 1, one));
    ASSERT_TRUE(encodejpeg(source, 300, over));
    ASSERT_TRUE(encodejpeg(source, 100, hundred));
    // Encoding the same picture twice at the same quality gives the same bytes, so equality shows
    // that 0 was treated as 1 and, below, 300 as 100.
    EXPECT_EQ(zero, one);
    EXPECT_EQ(over, hundred);
    // The string still holds the file made at quality 10, so the next check shows that a failed
    // call empties its output.
    EXPECT_FALSE(encodejpeg(bitmap(), 50, low));
    EXPECT_TRUE(low.empty());
}

TEST_F(JpegFiles, GreyAndCmykFilesDecodeTo24Bit) {
    writefile(dir_ / "source.ppm", ppm(smoothpicture()));
    struct item {
        const char* options;
        const char* back; // how ImageMagick turns the file into red, green, blue
        int tolerance;
    };
    const item items[] = {
        {"-colorspace Gray", "", 1},
        {"-colorspace CMYK", "-colorspace sRGB", 3},
    };
    for (const item& it : items) {
        SCOPED_TRACE(it.options);
        ASSERT_TRUE(convert(std::string("source.ppm ") + it.options + " -quality 92 made.jpg"));
        bitmap b;
        ASSERT_TRUE(decodejpeg(readfile(dir_ / "made.jpg"), b));
        EXPECT_EQ(b.format(), pixelformat::pf24bit);
        // Raw 8-bit red, green, blue is the same layout that rgbbytes produces, so the two strings
        // can be compared byte by byte.
        ASSERT_TRUE(convert(std::string("made.jpg ") + it.back + " -depth 8 rgb:pixels.rgb"));
        EXPECT_LE(compare(rgbbytes(b), readfile(dir_ / "pixels.rgb")).most, it.tolerance);
    }
    // Our own grey files: an 8-bit bitmap encodes as one channel.
    bitmap grey = smoothpicture();
    grey.setformat(pixelformat::pf8bit);
    std::string data;
    ASSERT_TRUE(encodejpeg(grey, 90, data));
    writefile(dir_ / "grey.jpg", data);
    ASSERT_TRUE(convert("grey.jpg -format %[channels] info:channels.txt"));
    // Only the first four letters are compared, so anything ImageMagick adds after "gray" does not
    // matter.
    EXPECT_EQ(readfile(dir_ / "channels.txt").substr(0, 4), "gray");
    bitmap back;
    ASSERT_TRUE(decodejpeg(data, back));
    EXPECT_EQ(getr(back.pixel(10, 10)), getb(back.pixel(10, 10)));
}

TEST(Jpeg, TruncatedFilesGiveWhatWasDecoded) {
    const bitmap source = smoothpicture(64, 64);
    std::string data;
    ASSERT_TRUE(encodejpeg(source, 90, data));
    bitmap whole;
    ASSERT_TRUE(decodejpeg(data, whole));
    bitmap cut;
    // Cut in the middle of the coded pixels, which follow the start-of-scan marker.
    const size_t scan = data.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    // Keeps the headers and half of what follows the marker: with the scan at 600 of 3000 bytes,
    // 600 + 1200 = 1800 bytes remain.
    ASSERT_TRUE(decodejpeg(data.substr(0, scan + (data.size() - scan) / 2), cut));
    ASSERT_EQ(cut.width(), 64);
    ASSERT_EQ(cut.height(), 64);
    // The top rows are all there; the missing end comes out a flat grey.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cut.row(0)), cut.stride()),
              std::string(reinterpret_cast<const char*>(whole.row(0)), whole.stride()));
    // In the source these two pixels are far apart, red 0 against 251, so equal ends of the last
    // row show that it was filled in and not decoded.
    EXPECT_EQ(cut.pixel(0, 63), cut.pixel(63, 63));
}

TEST(Jpeg, CorruptDataFailsAndLeavesThePictureAlone) {
    std::string good;
    ASSERT_TRUE(encodejpeg(smoothpicture(), 80, good));
    // The frame header: FF C0, length, precision, height, width.
    const size_t sof = good.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Writes height and width over the good header, two bytes each with the high byte first: 16385
    // is 4001 hex and is stored as 40 01. The offsets skip the marker (2 bytes), the length (2)
    // and the precision (1).
    auto withsize = [&](int w, int h) {
        std::string s = good;
        s[sof + 5] = static_cast<char>(h >> 8);
        s[sof + 6] = static_cast<char>(h & 255);
        s[sof + 7] = static_cast<char>(w >> 8);
        s[sof + 8] = static_cast<char>(w & 255);
        return s;
    };
    // Starting at index 2 leaves the start marker whole, so the data still opens like a JPEG and
    // the refusal has to come from the header behind it.
    std::string scrambled = good;
    for (size_t i = 2; i < sof + 20 && i < scrambled.size(); i += 3)
        scrambled[i] = static_cast<char>(0x5A);
    struct item {
        const char* what;
        std::string data;
    };
    // In the last case each side is below the refused width of 16385, but together they make 256
    // million pixels, so the limit on the area is what stops it.
    const item items[] = {
        {"empty", ""},
        {"not a JPEG", "BM this is not a picture at all"},
        {"only the start marker", "\xFF\xD8"},
        {"cut inside the header", good.substr(0, sof + 4)},
        {"scrambled header", scrambled},
        {"zero width", withsize(0, 48)},
        {"wider than the cap", withsize(16385, 48)},
        {"more pixels than the cap", withsize(16000, 16000)},
    };
    for (const item& it : items)
        EXPECT_TRUE(refusedleavingpicture(decodejpeg, it.data)) << it.what;
    int w = 0, h = 0;
    // Reading the dimensions does not apply the decoder's cap, so a caller can learn the size of a
    // picture that decodejpeg refuses.
    EXPECT_TRUE(jpegdimensions(withsize(16385, 48), w, h));
    EXPECT_EQ(w, 16385);
    EXPECT_FALSE(jpegdimensions("garbage", w, h));
}

} // namespace
} // namespace plat
