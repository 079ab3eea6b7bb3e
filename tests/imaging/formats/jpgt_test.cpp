#include "imaging/formats/jpgt.h"

#include "core/io/tzof.h"
#include "platform/gfx/imagefiles.h"
#include "platform/gfx/jpeg.h"
#include "support/allocations.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvex {
namespace {

using plat::rgb;

void fill(plat::bitmap& b, plat::color c) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setpixel(x, y, c);
}

int32_t intat(const std::string& d, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(d[at + i]);
    return static_cast<int32_t>(v);
}

std::string le32(int32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

std::string deflated(std::string s) {
    tzof z;
    std::string error;
    EXPECT_TRUE(z.process(s, error, true));
    return s;
}

// The three parts of JPGT data, the mask inflated.
struct parts {
    std::string jpeg;
    std::vector<int32_t> keys;
    std::string mask;
};

parts split(const std::string& d) {
    parts p;
    EXPECT_EQ(d.substr(0, 4), "JPGT");
    const size_t n = static_cast<size_t>(intat(d, 4));
    p.jpeg = d.substr(8, n);
    const size_t c = static_cast<size_t>(intat(d, 8 + n));
    for (size_t i = 0; i < c; i += 4)
        p.keys.push_back(intat(d, 12 + n + i));
    const size_t m = static_cast<size_t>(intat(d, 12 + n + c));
    p.mask = d.substr(16 + n + c, m);
    tzof z;
    std::string error;
    EXPECT_TRUE(z.process(p.mask, error, false));
    return p;
}

bool bit(const std::string& mask, int64_t i) {
    return (static_cast<uint8_t>(mask[static_cast<size_t>(i / 8)]) >> (i % 8) & 1) != 0;
}

std::string jpgtof(tbitmapenhanced& b) {
    std::string out, error;
    EXPECT_TRUE(writejpgt(&b, out, error)) << error;
    return out;
}

// A strip of frames, each a pattern of its key colour, white and a mid colour.
void paint(tbitmapenhanced& b, int width, int height, int frames, const std::vector<plat::color>& keys) {
    ASSERT_TRUE(b.setsize(width, height));
    b.info.frames = frames;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int cell = width / frames, f = std::min(frames - 1, x / cell);
            const int k = (x - f * cell + y) % 3;
            b.setpixel(x, y, k == 0 ? keys[static_cast<size_t>(f)] : k == 1 ? rgb(255, 255, 255) : rgb(40, 120, 200));
        }
}

// Every pixel in a frame's cell whose colour is the frame's key is masked, nothing else is,
// and reading puts exactly the key back.
void checkstrip(int width, int frames, const std::vector<plat::color>& keys) {
    tbitmapenhanced b;
    paint(b, width, 6, frames, keys);
    const std::string data = jpgtof(b);
    const parts p = split(data);
    ASSERT_EQ(p.keys.size(), static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f)
        EXPECT_EQ(p.keys[static_cast<size_t>(f)], keys[static_cast<size_t>(f)]);
    ASSERT_EQ(p.mask.size(), static_cast<size_t>((width * 6 + 7) / 8));
    const int cell = width / frames;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < width; ++x) {
            const bool incell = x < cell * frames;
            const bool keyed = incell && b.pixel(x, y) == keys[static_cast<size_t>(x / cell)];
            EXPECT_EQ(bit(p.mask, y * width + x), keyed) << x << "," << y;
        }
    tbitmapenhanced r;
    std::string error;
    ASSERT_TRUE(readjpgt(&r, data, error)) << error;
    ASSERT_EQ(r.width(), width);
    EXPECT_EQ(r.info.frames, frames);
    EXPECT_EQ(r.info.cellwidth, cell);
    EXPECT_EQ(r.info.cellheight, 6);
    EXPECT_EQ(r.info.transparent, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < width; ++x)
            if (bit(p.mask, y * width + x)) {
                EXPECT_EQ(r.pixel(x, y), keys[static_cast<size_t>(x / cell)]);
            }
}

TEST(Jpgt, StripsMaskEachFrameByItsOwnKey) {
    checkstrip(20, 1, {rgb(0, 0, 0)});
    checkstrip(20, 1, {rgb(255, 255, 255)});
    checkstrip(30, 3, {rgb(0, 0, 0), rgb(200, 0, 0), rgb(0, 90, 0)});
    // The 31st column belongs to no cell, even where it has a key's colour.
    checkstrip(31, 3, {rgb(0, 0, 0), rgb(200, 0, 0), rgb(0, 90, 0)});
}

// Decodes the JPEG part of a picture that is plain white except its key-coloured top-left.
plat::bitmap jpegpartof(plat::color key) {
    tbitmapenhanced b;
    EXPECT_TRUE(b.setsize(160, 160)); // large enough to be coded at quality 50
    fill(b, rgb(255, 255, 255));
    b.setpixel(0, 0, key);
    plat::bitmap j;
    EXPECT_TRUE(plat::decodejpeg(split(jpgtof(b)).jpeg, j));
    return j;
}

TEST(Jpgt, VisibleWhiteMovesOffTheTransparentWhite) {
    // A black key: white stands for transparency, so visible white is stored as 254.
    const plat::bitmap moved = jpegpartof(rgb(0, 0, 0));
    EXPECT_EQ(moved.pixel(80, 80), rgb(254, 254, 254));
    // A white key: nothing changes before coding.
    const plat::bitmap kept = jpegpartof(rgb(255, 255, 255));
    EXPECT_EQ(kept.pixel(80, 80), rgb(255, 255, 255));
}

class JpgtFiles : public plat::testing::imagefolder {};

TEST_F(JpgtFiles, JpegPartIsReadByImageMagick) {
    tbitmapenhanced b;
    paint(b, 30, 8, 3, {rgb(0, 0, 0), rgb(200, 0, 0), rgb(0, 90, 0)});
    plat::testing::writefile(dir_ / "part.jpg", split(jpgtof(b)).jpeg);
    EXPECT_EQ(magickpixels("part.jpg").size(), 30u * 8 * 3);
}

// Hand-made JPGT data around the JPEG of a 4 x 4 picture of mid grey.
std::string handmade(const std::string& table, const std::string& mask, const std::string& tag = "JPGT") {
    plat::bitmap g(4, 4);
    fill(g, rgb(128, 128, 128));
    std::string jpeg;
    EXPECT_TRUE(plat::encodejpeg(g, 90, jpeg));
    return tag + le32(static_cast<int32_t>(jpeg.size())) + jpeg + le32(static_cast<int32_t>(table.size())) + table +
           le32(static_cast<int32_t>(mask.size())) + mask;
}

TEST(Jpgt, EmptyTableIsOneBlackKeyedFrame) {
    tbitmapenhanced r;
    std::string error;
    ASSERT_TRUE(readjpgt(&r, handmade("", deflated(std::string("\xFF\xFF", 2))), error));
    EXPECT_EQ(r.info.frames, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(r.pixel(x, y), rgb(0, 0, 0));
}

TEST(Jpgt, ShortMaskLeavesTheRestOpaque) {
    plat::bitmap r;
    std::string error;
    // One byte of mask for sixteen pixels: the top two rows keyed, the rest kept.
    ASSERT_TRUE(readjpgt(&r, handmade(le32(0x0000FF), deflated("\xFF"), "jpgt"), error));
    EXPECT_EQ(r.pixel(3, 1), rgb(255, 0, 0));
    EXPECT_NE(r.pixel(0, 2), rgb(255, 0, 0));
    EXPECT_NEAR(plat::getr(r.pixel(3, 3)), 128, 3);
}

TEST(Jpgt, FrameCountIsBoundedByTheWidthBeforeAllocating) {
    // Ten keys for a picture four pixels wide: the frames past the width have no column.
    tbitmapenhanced r;
    std::string error, keys;
    for (int i = 0; i < 10; ++i)
        keys += le32(0x0000FF);
    ASSERT_TRUE(readjpgt(&r, handmade(keys, deflated(std::string("\xFF\xFF", 2))), error)) << error;
    EXPECT_EQ(r.info.frames, 4);
    EXPECT_EQ(r.info.cellwidth, 1);
    EXPECT_EQ(r.pixel(3, 0), rgb(255, 0, 0));

    // A table length of 2 GiB in a file of a few hundred bytes allocates nothing of that size.
    std::string claimed = handmade(le32(0x0000FF), deflated("\x01"));
    const size_t n = static_cast<size_t>(intat(claimed, 4));
    claimed.replace(8 + n, 4, le32(0x7FFFFFF0));
    const int64_t largest = largestallocation([&] { EXPECT_FALSE(readjpgt(&r, claimed, error)); });
    if (largest >= 0) {
        EXPECT_LT(largest, 1 << 20);
    }
}

TEST(Jpgt, BadDataFailsAndSaysWhy) {
    const std::string good = handmade(le32(0), deflated("\x01"));
    const size_t n = static_cast<size_t>(intat(good, 4));
    auto patched = [&](size_t at, int32_t v) { return good.substr(0, at) + le32(v) + good.substr(at + 4); };
    std::string oversized = good;
    const size_t sof = oversized.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    oversized[sof + 5] = oversized[sof + 7] = static_cast<char>(0x4E); // 20,000 x 20,000
    oversized[sof + 6] = oversized[sof + 8] = static_cast<char>(0x20);
    struct failcase {
        std::string name, data, error;
    };
    const std::vector<failcase> cases = {
        {"not jpgt", "JPGX" + good.substr(4), "Unknown format"},
        {"negative jpeg length", patched(4, -1), "Data corrupt"},
        {"negative table length", patched(8 + n, -4), "Data corrupt"},
        {"negative mask length", patched(12 + n + 4, -1), "Data corrupt"},
        {"oversized picture", oversized, "Capacity reached"},
        {"mask does not inflate", good.substr(0, 16 + n + 4) + "junk", "Out of memory"},
        {"cut inside the jpeg", good.substr(0, 20), "Out of memory"},
    };
    for (const auto& c : cases) {
        plat::bitmap r(2, 1);
        r.setpixel(0, 0, rgb(1, 2, 3));
        std::string error;
        EXPECT_FALSE(readjpgt(&r, c.data, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(r.pixel(0, 0), rgb(1, 2, 3)) << c.name;
    }
}

} // namespace
} // namespace tolvex
