/*
 * These tests hold the GIF writer and reader to exact bytes and pixels. Writer tests pass small
 * bitmaps to writegif and compare the output with literal headers, tables and image data. Reader
 * tests build files with makegif, whose pieces come from word, onepixel, longrun or lzwencode,
 * then check the strip that readgif fills, where the cells of all frames lie side by side. The
 * last tests go through a scratch folder: outside tools read our files and we read theirs. Pure
 * white is the transparent key in a strip, so many expectations turn on white against nearwhite.
 */
#include "imaging/codecs/gif.h"

#include "imaging/codecs/lzw.h"
#include "support/allocations.h"
#include "tests/imaging/codecs/codectools.h"

#include <gtest/gtest.h>

// Hand-made images name only the fields they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tolvex {
namespace {

using testing::cellrgba;
using testing::cleared;

// The key colour: in a strip marked transparent, a pixel of exactly this value counts as clear.
constexpr plat::color white = 0xFFFFFF;
// What an opaque white pixel becomes where pure white would be taken for the key. One step down in
// each channel is enough to tell the two apart.
constexpr plat::color nearwhite = plat::rgb(254, 254, 254);

// GIF stores 16-bit numbers low byte first, so 300 (0x012C) gives the bytes 2C 01. Bits above the
// sixteenth are dropped, which makes 65535 the largest value that survives.
std::string word(int v) {
    return {static_cast<char>(v & 255), static_cast<char>((v >> 8) & 255)};
}

// One image of a hand-made GIF.
struct gifimage {
    // The default image is 2 x 2, so a case that keeps these sizes needs four indices to cover it.
    int left = 0, top = 0, width = 2, height = 2;
    // One byte per pixel, row by row, each byte a table index. makegif compresses them, but only
    // when `data` is empty.
    std::string indices;
    std::string data; // image data in place of the encoded indices
    int control = -1; // graphic control flags, -1 for none
    // Hundredths of a second, as GIF counts them, while readgif reports milliseconds. The value
    // reaches the file only when `control` is 0 or more.
    int delay = 0;
    // Written with the control block whether or not flag bit 0 declares it transparent. The reader
    // also takes the background of opaque frames from the table entry at this index, so it matters
    // even with `control` 0.
    int transindex = 0;
    std::string localtable; // red, green, blue bytes
    // Sets only the descriptor flag. makegif does not reorder the rows.
    bool interlaced = false;
};

// Image data of minimum size 2 for clear, one index, end.
std::string onepixel(int index) {
    // Three 3-bit codes packed from the lowest bit: 4 is clear, 5 is end, and the index between
    // them must be 0 to 3. For index 2 this is 4 + 16 + 320 = 340, or 0x154, written as the bytes
    // 54 01.
    const int bits = 4 | (index << 3) | (5 << 6);
    // The first 2 is the minimum code size, the second the length of the only data block, and the
    // closing zero ends the block chain. The explicit length 2 keeps the literal to those two
    // bytes.
    return std::string("\x02\x02", 2) + static_cast<char>(bits & 255) + static_cast<char>(bits >> 8) + '\0';
}

// Joins header, global table, images and trailer with no check for sense, so that tests can claim
// sizes and positions a real encoder would not. Table lengths have to be 6, 12, 24 and so on up to
// 768 bytes, because nothing pads a table to the size its flags announce.
std::string makegif(int sw, int sh, const std::string& table, const std::vector<gifimage>& images,
                    const std::string& version = "GIF89a") {
    std::string g = version + word(sw) + word(sh);
    // The size field f stands for 2 << f entries of three bytes. A 12-byte table fails at f = 0 (6
    // bytes) and fits at f = 1 (12 bytes), so the flags become 0x81.
    int field = 0;
    while ((2 << field) * 3 < static_cast<int>(table.size()))
        ++field;
    g += static_cast<char>(table.empty() ? 0 : 0x80 | field);
    // The two zeros are the background index and the pixel aspect ratio. They need the explicit
    // length, since a plain literal would end at its first zero.
    g += std::string("\0\0", 2) + table;
    for (const auto& im : images) {
        // The control block has to come directly before the image it describes. At -1 it is left
        // out, which gives the reader an image with neither delay, disposal nor key.
        if (im.control >= 0)
            g += std::string("\x21\xF9\x04", 3) + static_cast<char>(im.control) + word(im.delay) +
                 static_cast<char>(im.transindex) + '\0';
        g += ',' + word(im.left) + word(im.top) + word(im.width) + word(im.height);
        int flags = im.interlaced ? 0x40 : 0;
        // A local table gets its own size field by the same rule as the global one, with 0x80
        // announcing it.
        if (!im.localtable.empty()) {
            int lf = 0;
            while ((2 << lf) * 3 < static_cast<int>(im.localtable.size()))
                ++lf;
            flags |= 0x80 | lf;
        }
        g += static_cast<char>(flags) + im.localtable;
        // Raw data wins over indices, which lets a test supply broken, empty or oversized streams
        // that the encoder would not produce.
        if (!im.data.empty()) {
            g += im.data;
        } else {
            // lzwencode gives the complete image data, from minimum code size to block terminator,
            // so nothing has to be added around it. The check is EXPECT_TRUE because the ASSERT
            // forms can only return from a void function.
            std::string encoded, error;
            EXPECT_TRUE(lzwencode(im.indices, encoded, error));
            g += encoded;
        }
    }
    // The trailer is the last byte, and tests that lengthen a file replace or remove it first.
    return g + ';';
}

// Black, white, red, green as a 4-entry table.
const std::string table4("\0\0\0\xFF\xFF\xFF\xFF\0\0\0\xFF\0", 12);
// Entries 2 and 3 of table4, so index 2 in the streams below shows as red and index 3 as green.
constexpr plat::color red = plat::rgb(255, 0, 0);
constexpr plat::color green = plat::rgb(0, 255, 0);

// The search moves on by one byte after each hit, so overlapping matches count too. Passing `what`
// as a string with its length allows patterns that contain zero bytes.
size_t occurrences(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

// The offsets follow from the layout: 13 header bytes and a 6-byte table put the control block at
// 19, its 8 bytes put the image descriptor at 27, and 10 more put the image data at 37.
TEST(gifwriter, OneTwoColourFrameHasTheSmallestLayout) {
    plat::bitmap b(4, 3);
    // A checkerboard with black at (0, 0), which makes black entry 0 and fixes the index string
    // compared below.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            b.setpixel(x, y, (x + y) % 2 ? white : 0);
    std::string out, error;
    ASSERT_TRUE(writegif(&b, out, error)) << error;
    // Width 4 and height 3 come low byte first. In 0xB0 the top bit announces a global table and
    // the low three bits are 0, meaning two entries.
    EXPECT_EQ(out.substr(0, 13), std::string("GIF89a\x04\0\x03\0\xB0\0\0", 13));
    EXPECT_EQ(out.substr(13, 6), std::string("\0\0\0\xFF\xFF\xFF", 6)) << "entry 0 is the top-left colour";
    // With a single frame there is nothing to repeat, so the looping extension has to be absent.
    EXPECT_EQ(occurrences(out, "NETSCAPE2.0"), 0u);
    EXPECT_EQ(out.substr(19, 8), std::string("\x21\xF9\x04\0\0\0\0\0", 8)) << "a plain bitmap: flags and delay 0";
    EXPECT_EQ(out.substr(27, 10), std::string(",\0\0\0\0\x04\0\x03\0\0", 10));
    std::string data;
    // Rows of four: 0101, 1010, 0101. The length 12 is needed because the string begins with a
    // zero byte.
    ASSERT_TRUE(lzwencode(std::string("\0\1\0\1\1\0\1\0\0\1\0\1", 12), data, error));
    EXPECT_EQ(data.back(), '\0') << "the image data ends with its block terminator";
    EXPECT_EQ(out.substr(37), data + ";") << "and the trailer follows at once";
}

// Twelve columns in three frames make cells of 4 x 4. The 48 distinct colours are more than 16, so
// the table goes to 256 entries and the flags to 0xB7.
TEST(gifwriter, StripOfThreeFramesLoopsAndSharesItsDelay) {
    tbitmapenhanced strip(12, 4);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 4; ++y)
            strip.setpixel(x, y, plat::rgb(x * 20, y * 50, 7));
    strip.info.frames = 3;
    // 15 ms is one and a half GIF units and is expected as 2, so the writer does not cut the delay
    // down to 1.
    strip.info.delay = 15;
    std::string out, error;
    ASSERT_TRUE(writegif(&strip, out, error)) << error;
    EXPECT_EQ(out.substr(6, 4), std::string("\x04\0\x04\0", 4)) << "the screen is one cell";
    EXPECT_EQ(static_cast<uint8_t>(out[10]), 0xB7);
    // The extension opens with three bytes and an 11-character name, so its data starts 14 bytes
    // in: length 3, id 1, a loop count of 0 for endless, and the terminator.
    const size_t app = out.find("\x21\xFF\x0BNETSCAPE2.0");
    ASSERT_NE(app, std::string::npos);
    EXPECT_EQ(out.substr(app + 14, 5), std::string("\x03\x01\0\0\0", 5));
    // Flags 0x08 are disposal 2 in bits 2 to 4, which clears each cell before the next. Finding
    // the block three times shows that each frame carries the strip's one delay.
    EXPECT_EQ(occurrences(out, std::string("\x21\xF9\x04\x08\x02\0\0\0", 8)), 3u);
}

// Only table sizes of 2, 16 and 256 are expected: the low bits of the flags are 0, 3 and 7. The
// cases sit on both sides of each step, so 16 colours give 0xB3 and 17 give 0xB7.
TEST(gifwriter, TableSizeFollowsTheColourCount) {
    const struct {
        int colours;
        uint8_t flags;
    } cases[] = {{1, 0xB0}, {2, 0xB0}, {3, 0xB3}, {16, 0xB3}, {17, 0xB7}, {256, 0xB7}, {5000, 0xB7}};
    // 5,000 colours come down to at most 256.
    for (const auto& c : cases) {
        plat::bitmap b(100, 50);
        // The bitmap has exactly 5,000 pixels, so the largest case puts a different colour on each
        // one. Multiplying by 3 spaces the values without merging any.
        for (int i = 0; i < 5000; ++i)
            b.setpixel(i % 100, i / 100, (i % c.colours) * 3);
        std::string out, error;
        ASSERT_TRUE(writegif(&b, out, error)) << c.colours;
        EXPECT_EQ(static_cast<uint8_t>(out[10]), c.flags) << c.colours;
        tbitmapenhanced back;
        ASSERT_TRUE(readgif(&back, out, error)) << c.colours;
        EXPECT_EQ(plat::testing::rgbbytes(back), plat::testing::rgbbytes(b)) << "reduced in place, read back the same";
    }
}

// A height of 2 does not save a bitmap one pixel wide. Empty and null bitmaps have to return false
// as well, without a crash.
TEST(gifwriter, RefusesWhatItCannotWrite) {
    std::string out, error;
    plat::bitmap tiny(1, 2);
    EXPECT_FALSE(writegif(&tiny, out, error));
    EXPECT_EQ(error, "Unexpected error");
    plat::bitmap none;
    EXPECT_FALSE(writegif(&none, out, error));
    EXPECT_FALSE(writegif(static_cast<plat::bitmap*>(nullptr), out, error));
}

// Cell 0 is columns 0 and 1. Its corner is red, so both its red pixels turn white, while the white
// already there moves to nearwhite so as not to become clear. Cell 1 starts with white and stays
// as it is, including its red pixel, because the key is chosen per cell.
TEST(gifwriter, WhiteKeyCellsMakesEachCellsCornerTheKey) {
    tbitmapenhanced strip(4, 2);
    strip.info.frames = 2;
    // Cell 0 keyed by red; cell 1 already keyed by white.
    const plat::color before[2][4] = {{red, white, white, red}, {green, red, green, 5}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            strip.setpixel(x, y, before[y][x]);
    std::string error;
    ASSERT_TRUE(whitekeycells(&strip, error));
    const plat::color after[2][4] = {{white, nearwhite, white, red}, {green, white, green, 5}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(strip.pixel(x, y), after[y][x]) << x << "," << y;
}

// Entries 0 and 2 are equal, and the lower index wins. (9, 9, 9) has no exact match: its squared
// distance is 149 to entry 0 and 50 to entry 1, so 1 is nearest. With the count cut to 1, only
// entry 0 can be returned.
TEST(gifwriter, PaletteLookupTakesTheFirstMatch) {
    const pixeltriple table[3] = {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}};
    EXPECT_EQ(palettelookup({1, 2, 3}, table, 3), 0);
    EXPECT_EQ(palettelookup({4, 5, 6}, table, 3), 1);
    EXPECT_EQ(palettelookup({9, 9, 9}, table, 3), 1);
    EXPECT_EQ(palettelookup({9, 9, 9}, table, 1), 0);
}

TEST(gifreader, SignatureAndVersion) {
    // A 2 x 2 screen, a two-entry table of zeros and the trailer, with no image at all. Such a
    // file still reads successfully.
    const std::string body = word(2) + word(2) + std::string("\x80\0\0", 3) + std::string(6, '\0') + ";";
    const struct {
        std::string data;
        bool ok;
        const char* error;
    } cases[] = {
        {"gif89a" + body, true, ""},
        {"GIF87a" + body, true, ""},
        {"GIF90a" + body, false, "Data corrupt"},
        {"PNG89a" + body, false, "Unknown format"},
        {"GIF89", false, "Unexpected error"},
        {"GIF89a\x02\0\x02", false, "Data corrupt"},
        {"GIF89a" + word(2) + word(2) + std::string("\x87\0\0", 3) + "abc", false, "Data corrupt"},
    };
    // The signature matches in either case but the version must be 87a or 89a, and the two
    // failures have different errors. The 0x87 case promises 256 entries, or 768 bytes, and
    // supplies three.
    for (const auto& c : cases) {
        tbitmapenhanced b;
        std::string error;
        EXPECT_EQ(readgif(&b, c.data, error), c.ok) << c.data.substr(0, 6);
        if (!c.ok) {
            EXPECT_EQ(error, c.error) << c.data.substr(0, 6);
        }
    }
}

// The results fit a mean taken in whole hundredths and then turned into milliseconds: 10, 10, 0
// gives 20 / 3 = 6, hence 60. A mean of 0 becomes 100 ms and a mean of 1 is raised to 20 ms. 200
// and 3 give 101, hence 1010.
TEST(gifreader, DelayIsTheMeanOfTheFrames) {
    const struct {
        std::vector<int> delays;
        int ms;
    } cases[] = {{{10, 10, 0}, 60}, {{0, 0}, 100}, {{1}, 20}, {{1, 2}, 20}, {{65535}, 655350}, {{200, 3}, 1010}};
    for (const auto& c : cases) {
        std::vector<gifimage> images;
        // `control` must be 0 and not the default -1, or the block that holds the delay would not
        // be written.
        for (int d : c.delays)
            images.push_back({.indices = "\x01\x02\x03\x00", .control = 0, .delay = d});
        tbitmapenhanced b;
        std::string error;
        ASSERT_TRUE(readgif(&b, makegif(2, 2, table4, images), error));
        EXPECT_EQ(b.info.delay, c.ms) << c.delays.size();
        EXPECT_EQ(b.info.frames, static_cast<int>(c.delays.size()));
        EXPECT_EQ(b.width(), 2 * static_cast<int>(c.delays.size()));
    }
}

// Frame 0 holds indices 2 1 / 0 2, so its red becomes the white key and its real white becomes
// nearwhite. Frame 1 keeps pure white for index 1, because the step down to nearwhite applies only
// to frames that have clear pixels.
TEST(gifreader, TransparentFirstFrameMarksTheStrip) {
    // Frame 0 keyed by index 2 (red); frame 1's key never occurs, so it stays opaque.
    const std::vector<gifimage> images = {
        {.indices = std::string("\x02\x01\x00\x02", 4), .control = 1, .transindex = 2},
        {.indices = std::string("\x01\x01\x00\x00", 4), .control = 1, .transindex = 3},
    };
    tbitmapenhanced b;
    std::string error;
    ASSERT_TRUE(readgif(&b, makegif(2, 2, table4, images), error));
    EXPECT_EQ(b.info.transparent, 1);
    EXPECT_EQ(b.info.depth, 4);
    const plat::color expected[2][4] = {{white, nearwhite, white, white}, {0, white, 0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.pixel(x, y), expected[y][x]) << x << "," << y;
}

// With flag bit 0 clear, `transindex` is no key but still names the background entry. Only (1, 1)
// is drawn, so the other pixels show which colour the screen was filled with.
TEST(gifreader, OpaqueFramesUseTheTableEntryAtTheKeyIndexAsBackground) {
    // The image covers one pixel; the rest of the screen takes entry 3 (green).
    gifimage im{.left = 1, .top = 1, .width = 1, .height = 1, .data = onepixel(2), .control = 0, .transindex = 3};
    tbitmapenhanced b;
    std::string error;
    ASSERT_TRUE(readgif(&b, makegif(3, 2, table4, {im}), error));
    EXPECT_EQ(b.pixel(0, 0), green);
    EXPECT_EQ(b.pixel(1, 1), red);
    EXPECT_EQ(b.info.transparent, 0);
    // An opaque white background is kept off the key.
    im.transindex = 1;
    // Index 1 is white. Left at pure white, the uncovered area of this opaque frame could later be
    // mistaken for transparent.
    ASSERT_TRUE(readgif(&b, makegif(3, 2, table4, {im}), error));
    EXPECT_EQ(b.pixel(2, 0), nearwhite);
}

// The image rows are 2 3 2 and 3 2 3, and only the first column lands on the screen, at x = 1. Red
// above green proves that the skipped pixels are still counted in the stream.
TEST(gifreader, ImagesAreClippedToTheScreen) {
    // A 3 x 2 image at (1, 0) on a 2 x 2 screen: its third column falls off.
    gifimage im{.left = 1, .top = 0, .width = 3, .height = 2, .indices = std::string("\x02\x03\x02\x03\x02\x03", 6)};
    tbitmapenhanced b;
    std::string error;
    ASSERT_TRUE(readgif(&b, makegif(2, 2, table4, {im}), error));
    ASSERT_EQ(b.width(), 2);
    EXPECT_EQ(b.pixel(0, 0), 0);
    EXPECT_EQ(b.pixel(1, 0), red);
    EXPECT_EQ(b.pixel(1, 1), green) << "row 1 starts at index 3 of the image";
}

TEST(gifreader, StrayBlockByteEndsReadingWithTheFramesSoFar) {
    std::string data = makegif(2, 2, table4, {{.indices = std::string("\x01\x01\x01\x01", 4)}});
    // The trailer gives way to a byte that starts no known block. A whole second image follows, so
    // the single frame expected below shows that reading stopped there and did not search on.
    data.back() = '\x80';
    // 25 skips the second file's header (13 bytes) and table (12 bytes), leaving its image
    // descriptor first.
    data += makegif(2, 2, table4, {{.indices = std::string("\x02\x02\x02\x02", 4)}}).substr(25);
    tbitmapenhanced b;
    std::string error;
    ASSERT_TRUE(readgif(&b, data, error));
    EXPECT_EQ(b.info.frames, 1);
    EXPECT_EQ(b.info.depth, 4);
    EXPECT_EQ(b.pixel(1, 1), white) << "opaque frames keep their colours";
}

// Two entries give depth 1, where the four-entry tables above give 4. A plain bitmap has no info
// to fill, so the second read checks pixels only.
TEST(gifreader, TwoEntryTableGivesDepthOneAndPlainBitmapsTakePixelsOnly) {
    const std::string data = makegif(2, 1, std::string("\0\0\0\xFF\0\0", 6),
                                     {{.width = 3, .height = 1, .indices = std::string("\x01\x00\x00", 3)}});
    tbitmapenhanced b;
    std::string error;
    ASSERT_TRUE(readgif(&b, data, error));
    EXPECT_EQ(b.info.depth, 1);
    plat::bitmap plain;
    ASSERT_TRUE(readgif(&plain, data, error));
    EXPECT_EQ(plain.pixel(0, 0), red);
}

// Neither file has an image, so the screen size alone has to cause the failure. 9000 x 9000 is 81
// million pixels: each side is within what other tests here use, but the product is more than one
// bitmap holds.
TEST(gifreader, HugeScreensFailBeforeAllocating) {
    tbitmapenhanced b;
    std::string error;
    EXPECT_FALSE(readgif(&b, makegif(65535, 65535, table4, {}), error));
    EXPECT_EQ(error, "Capacity reached");
    EXPECT_FALSE(readgif(&b, makegif(9000, 9000, table4, {}), error));
    EXPECT_EQ(error, "Capacity reached");
}

// A screen of sw x sh and frames of its size, each one pixel of data.
std::string manyframes(int sw, int sh, int count) {
    // No control block is written, and the stream ends after one red pixel. This keeps 100,000
    // frames cheap to build while each still counts as a full cell.
    std::string frame = ',' + word(0) + word(0) + word(sw) + word(sh) + '\0' + onepixel(2);
    std::string data = makegif(sw, sh, table4, {});
    // Frames have to go before the trailer, so it is taken off here and put back at the end.
    data.pop_back();
    for (int i = 0; i < count; ++i)
        data += frame;
    return data + ';';
}

TEST(gifreader, LongAnimationsKeepTheFramesThatFitTheStrip) {
    struct longcase {
        const char* what;
        int sw, sh, count, kept;
    };
    // The division rounds down, because a cell that fits the strip only in part is not kept. In
    // both cases `count` is larger than `kept`, so the limit decides and not the end of the data.
    const longcase cases[] = {
        {"endless one-pixel frames stop at the bitmap's side", 1, 1, 100000, plat::maxbitmapside},
        {"wide frames stop at the bitmap's side", 700, 2, 30, plat::maxbitmapside / 700},
    };
    for (const auto& c : cases) {
        tbitmapenhanced b;
        std::string error;
        ASSERT_TRUE(readgif(&b, manyframes(c.sw, c.sh, c.count), error)) << c.what << ": " << error;
        EXPECT_EQ(b.info.frames, c.kept) << c.what;
        EXPECT_EQ(b.width(), c.sw * c.kept) << c.what;
        // Each frame draws only its top-left pixel, so the first pixel of the last cell tells
        // whether that frame was drawn or merely counted.
        EXPECT_EQ(b.pixel(c.sw * (c.kept - 1), 0), red) << c.what << ": the last kept frame is drawn";
    }
}

TEST(gifreader, FramesAreClippedToTheScreenBeforeAnyWork) {
    // A frame claiming more than a bitmap holds, on a one-pixel screen, costs only its pixel.
    std::string data = makegif(1, 1, table4, {{.width = 65535, .height = 65535, .data = onepixel(2)}});
    tbitmapenhanced b;
    std::string error;
    ASSERT_TRUE(readgif(&b, data, error)) << error;
    EXPECT_EQ(b.pixel(0, 0), red);

    // Frames of 60,000 x 1,000 without image data, on a screen one pixel wide.
    std::vector<gifimage> empty(20, {.width = 60000, .height = 1000, .data = std::string("\x02\x00", 2)});
    data = makegif(1, 1000, table4, empty);
    // The strip needs 20 x 1,000 pixels while each frame claims 60 million. A buffer sized by the
    // claim would go far beyond the one-megabyte limit checked below. A negative result is not
    // judged.
    const int64_t largest = largestallocation([&] { EXPECT_TRUE(readgif(&b, data, error)) << error; });
    EXPECT_EQ(b.info.frames, 20);
    if (largest >= 0) {
        EXPECT_LT(largest, 1 << 20) << "work follows the data, not the claimed size";
    }
}

// Image data of minimum size 2 that decodes to `pixels` zeros with as few bytes as LZW allows:
// each new code one longer than the last until the table is full, then its longest code.
std::string longrun(int64_t pixels) {
    // With minimum size 2, codes 0 to 3 are colours, 4 is clear and 5 is end, so the first free
    // code is 6 and codes start 3 bits wide.
    std::string out("\x02", 1), bytes;
    uint64_t acc = 0;
    int bits = 0, width = 3, next = 6;
    auto put = [&](int code) {
        // New codes enter above the bits still waiting and whole bytes leave from the bottom, the
        // order GIF requires.
        acc |= static_cast<uint64_t>(code) << bits;
        for (bits += width; bits >= 8; bits -= 8, acc >>= 8)
            bytes.push_back(static_cast<char>(acc & 255));
    };
    put(4);
    put(0);
    int64_t done = 1;
    // Each code put here is the one the decoder is just about to define: the previous run plus its
    // own first pixel. Code 6 therefore stands for two zeros, 7 for three, and so on.
    while (done < pixels && next < 4096) {
        put(next);
        done += next - 4; // code n holds n - 4 zeros
        // The width has to grow exactly when the decoder's does. After code 7 the next is 8, which
        // no longer fits 3 bits, so 4-bit codes begin. 12 bits is the most GIF allows.
        if (++next == (1 << width) && width < 12) ++width;
    }
    // A full table takes no more codes, so the longest one repeats: 4095 - 4 = 4091 zeros each
    // time. The last may run past `pixels`, so the result is at least the number asked for.
    while (done < pixels) {
        put(4095);
        done += 4091;
    }
    put(5);
    // Bits left over after the end code still need a byte, or the decoder would miss part of that
    // code.
    if (bits > 0) bytes.push_back(static_cast<char>(acc & 255));
    // Image data travels in blocks of at most 255 bytes, each led by its length. The zero added on
    // return closes the chain.
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const std::string part = bytes.substr(at, 255);
        out += static_cast<char>(part.size()) + part;
    }
    return out + '\0';
}

TEST(gifreader, DecodingStopsAtThePixelBoundForOneFile) {
    // Each frame decodes the 64 megapixels a bitmap holds; the fifth passes the file's bound.
    const int64_t perframe = plat::maxbitmappixels;
    // Guards the case itself: should either constant change so that the quotient is not 4, the
    // frame counts below would no longer follow.
    ASSERT_EQ(maxgifdecodedpixels / perframe, 4);
    // 4096 x 16384 is 67,108,864 pixels a frame, although the screen shows only one column of it.
    // The bound therefore counts decoded pixels and not visible ones, and the strip is nowhere
    // near full when reading stops.
    const std::vector<gifimage> frames(6, {.width = 4096, .height = 16384, .data = longrun(perframe)});
    tbitmapenhanced b;
    std::string error;
    ASSERT_TRUE(readgif(&b, makegif(1, 16384, table4, frames), error)) << error;
    EXPECT_EQ(b.info.frames, 4) << "the frames read are kept";
    EXPECT_EQ(b.width(), 4);
}

// The bytes CC 01 hold the 3-bit codes 4, 1 and 7. After clear and one pixel the next free code is
// 6, so 7 cannot be resolved. Frame 0 has control 4, which is disposal 1, so its green stays
// underneath.
TEST(gifreader, BrokenFrameEndsWhereItsStreamBreaks) {
    // Frame 1 breaks after one pixel (a code above the table); the rest keeps frame 0's pixels.
    const std::vector<gifimage> images = {
        {.width = 3, .height = 1, .indices = std::string("\x03\x03\x03", 3), .control = 4},
        {.width = 3, .height = 1, .data = std::string("\x02\x02\xCC\x01\x00", 5)},
        {.width = 3, .height = 1, .indices = std::string("\x02\x02\x02", 3)},
    };
    tbitmapenhanced b;
    std::string error;
    ASSERT_TRUE(readgif(&b, makegif(3, 1, table4, images), error));
    ASSERT_EQ(b.info.frames, 3);
    EXPECT_EQ(b.pixel(3, 0), white) << "the one decoded pixel";
    EXPECT_EQ(b.pixel(4, 0), green) << "kept from the previous cell";
    EXPECT_EQ(b.pixel(6, 0), red) << "later frames are read on";
}

TEST(gifreader, DisposalBuildsTheNextCell) {
    // Frame 0 fills the 2 x 1 screen with red (index 3, green, is the background); frame 1
    // draws black at (1, 0) and its disposal decides frame 2's cell.
    const struct {
        int disposal;
        plat::color left, right;
    } cases[] = {{0, red, 0}, {1, red, 0}, {2, red, green}, {3, red, red}, {5, red, 0}, {7, red, 0}};
    // The disposal sits in bits 2 to 4 of the control flags, hence the shift by 2. The two
    // undefined values, 5 and 7, are expected to leave the drawing in place just as 0 and 1 do.
    for (const auto& c : cases) {
        const std::vector<gifimage> images = {
            {.width = 3, .height = 1, .indices = std::string("\x02\x02\x02", 3), .control = 0, .transindex = 3},
            {.left = 1, .width = 1, .height = 1, .data = onepixel(0), .control = c.disposal << 2, .transindex = 3},
            // Drawn off the screen: the cell is what the disposal left.
            {.left = 2,
             .width = 3,
             .height = 1,
             .indices = std::string("\x01\x01\x01", 3),
             .control = 0,
             .transindex = 3},
        };
        tbitmapenhanced b;
        std::string error;
        ASSERT_TRUE(readgif(&b, makegif(2, 1, table4, images), error));
        ASSERT_EQ(b.info.frames, 3);
        // Cell 1 has to look the same in all cases, because a frame's disposal takes effect only
        // after the frame has been shown.
        EXPECT_EQ(b.pixel(2, 0), red) << c.disposal;
        EXPECT_EQ(b.pixel(3, 0), 0) << c.disposal;
        EXPECT_EQ(b.pixel(4, 0), c.left) << c.disposal;
        EXPECT_EQ(b.pixel(5, 0), c.right) << c.disposal;
    }
}

// googletest builds a new fixture for each test, so each starts with a scratch folder of its own.
class giftools : public testing::toolfolder {};

// A strip of frames, each a pattern of its own with colours shared across the strip.
void patternstrip(tbitmapenhanced& strip, int cellw, int h, int frames, bool transparent) {
    strip.setsize(cellw * frames, h);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < cellw; ++x) {
                // i runs from 0 to 39, giving at most 40 colours, well under the 256 a table
                // holds. The f * 7 shift gives the cells different corners: i = 0, which is white,
                // in cell 0 and i = 7 in cell 1.
                const int i = (x * 3 + y * 5 + f * 7) % 40;
                strip.setpixel(f * cellw + x, y, i == 0 ? white : plat::rgb(i * 6, 250 - i * 5, (i * 29) & 255));
            }
    // each cell's key: its top-left colour, also found in its bottom row
    for (int f = 0; f < frames; ++f)
        strip.setpixel(f * cellw + 1, h - 1, strip.pixel(f * cellw, 0));
    strip.info.frames = frames;
    strip.info.delay = 120;
    strip.info.transparent = transparent;
}

// The expected pixels are taken from the strip after writegif, since the writer changes its bitmap
// in place and the file matches that changed state.
TEST_F(giftools, ToolsReadOurGifs) {
    const struct {
        int frames;
        bool transparent;
    } cases[] = {{1, false}, {1, true}, {3, false}, {3, true}};
    for (const auto& c : cases) {
        tbitmapenhanced strip;
        patternstrip(strip, 21, 13, c.frames, c.transparent);
        std::string out, error;
        ASSERT_TRUE(writegif(&strip, out, error)) << error;
        put("ours.gif", out);
        // -coalesce turns each frame into a full cell, so the tool's output lines up with our
        // cells one after another.
        const std::string theirs = cleared(magickrgba("ours.gif", "-coalesce"));
        std::string expected;
        for (int f = 0; f < c.frames; ++f)
            expected += cellrgba(strip, f * 21, 21, c.transparent);
        EXPECT_EQ(theirs, expected) << c.frames << " " << c.transparent;
        // gif2rgb writes no alpha, so it is compared on the plain colours of the single frame, key
        // pixels included.
        if (c.frames == 1) {
            ASSERT_TRUE(run("gif2rgb -1 -o ours.rgb ours.gif")) << file("tool.log");
            EXPECT_EQ(file("ours.rgb"), plat::testing::rgbbytes(strip));
        }
    }
}

// giflib's text description of an animation: local table, interlacing, transparent indices
// and the disposals 1, 2 and 3, each frame on a rectangle of its own. Frames with a transparent
// index draw no pure white, which ours would keep as (254, 254, 254).
const char* const gifbuilddescription = R"(screen width 6
screen height 5
screen colors 4
screen background 0
pixel aspect byte 0
screen map
	rgb 000 000 128 is 0
	rgb 255 255 255 is 1
	rgb 255 000 000 is 2
	rgb 000 255 000 is 3
end
graphics control
	disposal mode 1
	user input flag off
	delay 10
	transparent index -1
end
image # 1
image left 0
image top 0
image bits 6 by 5
001122
012233
112233
000000
331100
graphics control
	disposal mode 2
	user input flag off
	delay 10
	transparent index 0
end
image # 2
image left 1
image top 1
image interlaced
image map
	rgb 010 020 030 is 0
	rgb 200 100 050 is 1
	rgb 250 250 250 is 2
	rgb 001 002 003 is 3
end
image bits 4 by 4
0123
1230
2301
3012
graphics control
	disposal mode 3
	user input flag off
	delay 10
	transparent index 2
end
image # 3
image left 2
image top 0
image bits 3 by 3
322
232
223
graphics control
	disposal mode 1
	user input flag off
	delay 10
	transparent index -1
end
image # 4
image left 0
image top 3
image bits 2 by 2
32
23
)";

TEST_F(giftools, WeReadTheirGifs) {
    put("g.txt", gifbuilddescription);
    // Each command leaves its result in x.gif, overwriting the one before. The gifbuild command is
    // in parentheses because run() adds its own output redirection, which would otherwise send the
    // GIF to tool.log.
    const struct {
        const char* name;
        const char* make;
        int frames;
    } cases[] = {
        {"plain", "/usr/bin/convert -size 37x19 gradient:red-blue -colors 64 x.gif", 1},
        {"interlaced", "/usr/bin/convert -size 37x19 gradient:green-yellow -colors 100 -interlace GIF x.gif", 1},
        {"transparent",
         "/usr/bin/convert -size 20x10 xc:white -fill red -draw 'rectangle 3,2 9,6' -transparent red x.gif", 1},
        {"disposals",
         "/usr/bin/convert -dispose none -delay 10 -size 16x12 xc:navy "
         "\\( -size 6x5 xc:red -repage +2+3 \\) -dispose background -delay 20 "
         "\\( -size 5x4 xc:yellow -repage +8+1 \\) -dispose previous "
         "\\( -size 4x4 xc:lime -repage +10+7 \\) -dispose none \\( -size 3x3 xc:white -repage +0+0 \\) "
         "-loop 0 x.gif",
         5},
        {"87a",
         "/usr/bin/convert -size 9x7 gradient:orange-purple -colors 8 x.gif && "
         "printf 'GIF87a' | dd of=x.gif bs=1 count=6 conv=notrunc",
         1},
        {"giflib", "(gifbuild g.txt >x.gif)", 4},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(run(c.make)) << c.name;
        tbitmapenhanced ours;
        std::string error;
        ASSERT_TRUE(readgif(&ours, file("x.gif"), error)) << c.name << error;
        ASSERT_EQ(ours.info.frames, c.frames) << c.name;
        const int cellw = ours.info.cellwidth;
        const std::string theirs = cleared(magickrgba("x.gif", "-coalesce"));
        // Checked before the loops because they index `theirs` directly. A failed tool gives an
        // empty string and would be read out of range.
        ASSERT_EQ(theirs.size(), static_cast<size_t>(cellw) * ours.height() * 4 * c.frames) << c.name;
        int differ = 0;
        for (int f = 0; f < c.frames; ++f)
            for (int y = 0; y < ours.height(); ++y)
                for (int x = 0; x < cellw; ++x) {
                    // Frames follow one another, four bytes a pixel. With 16 x 12 cells, the first
                    // pixel of frame 1 is at (12 * 16) * 4 = 768.
                    const size_t i = ((static_cast<size_t>(f) * ours.height() + y) * cellw + x) * 4;
                    const bool clear = theirs[i + 3] == 0;
                    plat::color t = plat::rgb(static_cast<uint8_t>(theirs[i]), static_cast<uint8_t>(theirs[i + 1]),
                                              static_cast<uint8_t>(theirs[i + 2]));
                    // Disposal 2 clears to transparent there; an opaque strip shows the background.
                    if (clear && !ours.info.transparent) continue;
                    // Turns the tool's pixel into our convention: clear becomes the white key, and
                    // opaque white becomes nearwhite when the strip is transparent.
                    if (clear)
                        t = white;
                    else if (t == white && ours.info.transparent)
                        t = nearwhite;
                    // The reader marks the corner of a transparent strip with the key whatever the
                    // file holds there, so the tool's colour at that pixel proves nothing.
                    if (x == 0 && y == 0 && ours.info.transparent) continue; // the key mark
                    // `differ` goes up only on a mismatch, since && stops early otherwise. The
                    // first three are reported in detail and the rest only counted.
                    if (ours.pixel(f * cellw + x, y) != t && differ++ < 3)
                        ADD_FAILURE() << c.name << " frame " << f << " at " << x << "," << y << ": " << std::hex
                                      << ours.pixel(f * cellw + x, y) << " against " << t;
                }
        EXPECT_EQ(differ, 0) << c.name;
    }
}

} // namespace
} // namespace tolvex
