/*
 * Checks a picture container made of an eight-byte signature and five parts, each a 32-bit length
 * followed by its bytes: three texts, the name of the inner format and the encoded picture.
 * Generated pictures go through assign and build, partsof splits the result, and parse or
 * LoadFromStream reads it back. Other tests put containers together by hand with le32 and part, to
 * check kept texts and rejected input. The last test hands the inner picture to ImageMagick.
 */
#include "imaging/formats/optimisedimage.h"

#include "core/io/tio.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/imagefiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tolvex {
namespace {

using plat::rgb;
using plat::testing::rgbbytes;
using plat::testing::writefile;

// Four flat bands: the packed bitmap beats every JPEG.
plat::bitmap flatbands() {
    // Each band is 30 pixels wide, so x / 30 runs from 0 to 3 over the 120 columns and stays
    // inside the array.
    plat::bitmap b(120, 80);
    const plat::color bands[] = {rgb(200, 30, 30), rgb(30, 200, 30), rgb(30, 30, 200), rgb(240, 240, 0)};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setpixel(x, y, bands[x / 30]);
    return b;
}

// Smooth shading with sensor-like noise, as in a photograph: zlib gains little on it.
plat::bitmap photograph() {
    plat::bitmap b(160, 120);
    // A fixed seed gives the same noise on each run. The product wraps modulo 2^32, as unsigned
    // arithmetic defines, and one offset from -8 to 8 is shared by the three channels of a pixel.
    uint32_t seed = 12345;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            seed = seed * 1103515245 + 12345;
            const int n = static_cast<int>((seed >> 16) % 17) - 8;
            auto level = [&](double v) { return std::clamp(static_cast<int>(v) + n, 0, 255); };
            b.setpixel(x, y,
                       rgb(level(128 + 100 * std::sin(x / 17.0)), level(128 + 90 * std::cos(y / 13.0)),
                           level(60 + x * 0.6 + y * 0.4)));
        }
    return b;
}

// Lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
std::string le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A length and then the bytes: "BMP" takes seven bytes, and an empty string still takes the four
// of its length.
std::string part(const std::string& s) {
    return le32(static_cast<uint32_t>(s.size())) + s;
}

// The five parts of a container, read the way the layout states them.
std::vector<std::string> partsof(const std::string& container) {
    EXPECT_EQ(container.substr(0, 8), std::string("OMIV1.0\0", 8));
    std::vector<std::string> parts;
    // Positions count from 1, so 9 is the first byte after the signature. readpart moves it past
    // each part; at the end position - 1 must equal the size, so bytes left over fail the check.
    int32_t position = 9;
    std::string p;
    while (tio::readpart(position, container, p))
        parts.push_back(p);
    EXPECT_EQ(static_cast<size_t>(position - 1), container.size());
    return parts;
}

TEST(OptimisedImage, ChoosesThePackedBitmapForFlatColoursAndJpegForAPhotograph) {
    struct choicecase {
        const char* name;
        plat::bitmap picture;
        const char* format;
    };
    const choicecase cases[] = {{"flat bands", flatbands(), "BMP"}, {"photograph", photograph(), "JPG"}};
    for (const auto& c : cases) {
        TOptimisedImage o;
        o.assign(c.picture);
        const std::string container = o.build();
        EXPECT_EQ(o.innerformat, c.format) << c.name;
        const auto parts = partsof(container);
        ASSERT_EQ(parts.size(), 5u) << c.name;
        EXPECT_EQ(parts[0] + parts[1] + parts[2], "") << c.name;
        EXPECT_EQ(parts[3], c.format) << c.name;

        TOptimisedImage back;
        ASSERT_TRUE(back.parse(container)) << c.name;
        EXPECT_TRUE(back.lastloaddecoded());
        EXPECT_EQ(back.innerformat, c.format);
        // Asserted, not just expected: the loop below indexes both byte strings with the size of
        // one.
        ASSERT_EQ(back.width(), c.picture.width());
        ASSERT_EQ(back.height(), c.picture.height());
        // Converted to a string because == on two char pointers would compare addresses. The
        // packed bitmap must come back exactly; JPEG is lossy, so there the mean difference per
        // channel byte has to stay below 12.
        if (std::string(c.format) == "BMP") {
            EXPECT_EQ(rgbbytes(back.bitmap()), rgbbytes(c.picture)) << c.name;
        } else {
            const std::string a = rgbbytes(back.bitmap()), b = rgbbytes(c.picture);
            double sum = 0;
            for (size_t i = 0; i < a.size(); ++i)
                sum += std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]));
            EXPECT_LT(sum / static_cast<double>(a.size()), 12.0) << c.name;
        }
    }
}

TEST(OptimisedImage, KeepsTheTextsItReadAndWritesThemAgain) {
    TOptimisedImage o;
    o.assign(flatbands());
    const auto fresh = partsof(o.build());
    ASSERT_EQ(fresh.size(), 5u);
    // The explicit lengths keep the zero bytes, at which a string made from the bare literal would
    // stop. Format and data come from a fresh container, so the texts are what is new here.
    const std::string container = std::string("OMIV1.0\0", 8) + part("maker") + part("") +
                                  part(std::string("note\0x", 6)) + part(fresh[3]) + part(fresh[4]);
    TOptimisedImage r;
    ASSERT_TRUE(r.parse(container));
    EXPECT_EQ(r.texts[0], "maker");
    EXPECT_EQ(r.texts[2], std::string("note\0x", 6));
    const auto again = partsof(r.build());
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[0], "maker");
    EXPECT_EQ(again[1], "");
    EXPECT_EQ(again[2], std::string("note\0x", 6));
}

TEST(OptimisedImage, RejectedContainersLeaveTheWhiteDefaultPicture) {
    TOptimisedImage o;
    o.assign(flatbands());
    const auto good = partsof(o.build());
    ASSERT_EQ(good.size(), 5u);
    const std::string sig("OMIV1.0\0", 8), texts = part("a") + part("b") + part("c");
    const std::string bmpdata = part("BMP") + part(good[4]);
    std::string notinflating = le32(8) + "not zlib";
    struct badcase {
        const char* name;
        std::string data;
    };
    // "part past the end" claims 1000 bytes where five follow. The format name is matched with its
    // case, so "bmp" is refused although its data is the same as in a good container.
    const badcase cases[] = {
        {"no zero byte", "OMIV1.0 and text without one"},
        {"another signature", std::string("OMIV1.1\0", 8) + texts + bmpdata},
        {"part past the end", sig + texts + part("BMP") + le32(1000) + "short"},
        {"inner format PNG", sig + texts + part("PNG") + part(good[4])},
        {"inner format in lower case", sig + texts + part("bmp") + part(good[4])},
        {"parts missing", sig + texts},
        {"bitmap data that does not inflate", sig + texts + part("BMP") + part(notinflating)},
        {"jpeg data that is no jpeg", sig + texts + part("JPG") + part("JFIF but not really")},
    };
    for (const auto& c : cases) {
        // Picture, format and text are set beforehand, so the checks show that a failed parse
        // resets them to a white 300 x 300 picture and empty strings and does not keep the old
        // values.
        TOptimisedImage r;
        r.assign(flatbands());
        r.innerformat = "JPG";
        r.texts[0] = "old";
        EXPECT_FALSE(r.parse(c.data)) << c.name;
        EXPECT_FALSE(r.lastloaddecoded()) << c.name;
        EXPECT_EQ(r.innerformat, "") << c.name;
        EXPECT_EQ(r.texts[0], "") << c.name;
        ASSERT_EQ(r.width(), 300) << c.name;
        ASSERT_EQ(r.height(), 300) << c.name;
        EXPECT_EQ(r.bitmap().pixel(0, 0), rgb(255, 255, 255)) << c.name;
        EXPECT_EQ(r.bitmap().pixel(299, 299), rgb(255, 255, 255)) << c.name;
    }
}

TEST(OptimisedImage, StreamsFromTheirPositionAndReportProgress) {
    TOptimisedImage o;
    o.assign(flatbands());
    std::vector<std::string> events;
    o.onprogress = [&](TOptimisedImage*, int stage, int percent, bool, plat::rect, const std::string& message) {
        events.push_back(message + " " + std::to_string(stage) + " " + std::to_string(percent));
    };
    // These four bytes stand before the container: saving has to start at the port's position and
    // leave them as they are, and loading has to start there too.
    std::string out = "lead";
    stringbyteport port(out);
    port.seek(4);
    o.SaveToStream(port);
    EXPECT_EQ(out.substr(0, 4), "lead");
    EXPECT_EQ(out.substr(4), o.build());

    TOptimisedImage r;
    // Both objects report into the same list, so events holds saving and loading in order. The
    // extra o.build() above must report nothing, or the four expected entries would not match.
    r.onprogress = o.onprogress;
    stringbyteport in(out);
    in.seek(4);
    r.LoadFromStream(in);
    EXPECT_TRUE(r.lastloaddecoded());
    EXPECT_EQ(rgbbytes(r.bitmap()), rgbbytes(flatbands()));
    const std::vector<std::string> want = {"Saving 0 0", "Saving 2 100", "Loading 0 0", "Loading 2 100"};
    EXPECT_EQ(events, want);

    // An empty picture cannot be encoded: nothing reaches the stream.
    TOptimisedImage blank;
    std::string nothing;
    stringbyteport none(nothing);
    blank.SaveToStream(none);
    EXPECT_EQ(nothing, "");
}

// TEST_F needs a class with the suite's name; the folder dir_ and magickpixels come from the base.
class OptimisedImageOracle : public plat::testing::imagefolder {};

TEST_F(OptimisedImageOracle, InnerPartsAreReadByImageMagick) {
    for (const plat::bitmap& picture : {flatbands(), photograph()}) {
        TOptimisedImage o;
        o.assign(picture);
        const auto parts = partsof(o.build());
        ASSERT_EQ(parts.size(), 5u);
        std::string data = parts[4], error;
        const bool bmp = parts[3] == "BMP";
        // The bitmap part is stored zlib-packed and is unpacked in place; JPEG data goes into the
        // file as it is.
        if (bmp) {
            ASSERT_TRUE(zlibunpack(data, error, false)) << error;
        }
        const std::string file = bmp ? "inner.bmp" : "inner.jpg";
        writefile(dir_ / file, data);
        const std::string seen = magickpixels(file);
        // Three bytes per pixel. The bitmap is also compared byte for byte; JPEG does not restore
        // exact levels, so for it the size has to show that the data was read.
        ASSERT_EQ(seen.size(), static_cast<size_t>(picture.width()) * picture.height() * 3) << file;
        if (bmp) {
            EXPECT_EQ(seen, rgbbytes(picture));
        }
    }
}

} // namespace
} // namespace tolvex
