/*
 * Tests strips, bitmaps that hold animation frames side by side as equal cells. Folding drops
 * repeated frames and records the playing order in a frame list, and expanding rebuilds the full
 * strip from that list. Both change the strip and its info together, so the tests keep a copy of
 * the original pixels to compare with. Mirroring and checksums treat the key colour separately
 * from the picture, and that is checked as well.
 */
#include "core/services/shellservices.h"
#include "imaging/formats/framestrips.h"
#include "imaging/pixels/bitmaps.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tolvex {
namespace {

// A cell of 3 x 2 whose pixels tell the frame apart; the top-left pixel is white in each.
void paintcell(plat::bitmap& strip, int cell, int seed) {
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            strip.setpixel(cell * 3 + x, y, x == 0 && y == 0 ? 0xFFFFFF : plat::rgb(seed * 40, x * 50, y * 90));
}

TEST(FrameStrips, CrcIsTheStandardOne) {
    const std::string text = "123456789";
    // This is the published check value of CRC-32 for these nine digits.
    EXPECT_EQ(tmisc::crc32(text), 0xCBF43926u);
}

TEST(FrameStrips, FoldAndExpandABAC) {
    tbitmapenhanced strip(12, 2);
    const int steps[] = {1, 2, 1, 3};
    for (int i = 0; i < 4; ++i)
        paintcell(strip, i, steps[i]);
    plat::bitmap original;
    original.assign(strip);
    strip.info.frames = 4;
    std::string error;
    ASSERT_TRUE(foldframes(&strip, strip.info, error));
    EXPECT_EQ(strip.info.frames, 3);
    // Each step takes two bytes, low byte first: 0, 1, 0, 2. The third step plays frame 0 again,
    // so its own cell could go.
    EXPECT_EQ(strip.info.framelist, std::string("\0\0\1\0\0\0\2\0", 8));
    ASSERT_EQ(strip.width(), 9);
    // Only the third cell was dropped, so the original fourth one, from column 9, now starts at
    // column 6.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(strip.pixel(6 + x, 1), original.pixel(9 + x, 1));

    // Expanding cuts the cells by this width, so it is set before the call.
    strip.info.cellwidth = 3;
    ASSERT_TRUE(expandframes(&strip, strip.info, error));
    EXPECT_EQ(strip.info.frames, 4);
    EXPECT_TRUE(strip.info.framelist.empty());
    ASSERT_EQ(strip.width(), 12);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(strip.pixel(x, y), original.pixel(x, y)) << x << "," << y;

    ASSERT_TRUE(expandframes(&strip, strip.info, error)); // nothing to unfold
    EXPECT_EQ(strip.width(), 12);
}

TEST(FrameStrips, FramesDifferingOnlyInTheirKeyColourFoldIntoOne) {
    tbitmapenhanced strip(6, 2);
    paintcell(strip, 0, 1);
    paintcell(strip, 1, 1);
    // Column 3 is the top-left pixel of the second cell, where its key is taken from. The other
    // five pixels equal those of the first cell.
    strip.setpixel(3, 0, 0); // another key colour: only the pixels other than the key count
    strip.info.frames = 2;
    std::string error;
    ASSERT_TRUE(foldframes(&strip, strip.info, error));
    EXPECT_EQ(strip.info.frames, 1);
    EXPECT_EQ(strip.width(), 3);
}

TEST(FrameStrips, ExpandBoundsItsInput) {
    tbitmapenhanced strip(6, 2);
    strip.clear(0x123456);
    strip.info.frames = 2;
    strip.info.cellwidth = 3;
    // Two bytes make a step, so five bytes hold two steps and one left over. The length is passed
    // because the text contains zeros.
    strip.info.framelist = std::string("\x09\x00\x01\x00\x07", 5); // frame 9 is limited, the odd byte ignored
    std::string error;
    ASSERT_TRUE(expandframes(&strip, strip.info, error));
    EXPECT_EQ(strip.width(), 6);
    EXPECT_EQ(strip.info.frames, 2);

    strip.info.cellwidth = 30000;
    strip.info.framelist = std::string("\0\0\0\0\0\0", 6);
    // One cell of 30,000 columns is already wider than the largest strip, so no step fits. The
    // failure leaves the strip at its old width.
    EXPECT_FALSE(expandframes(&strip, strip.info, error));
    EXPECT_EQ(error, "Out of memory");
    EXPECT_EQ(strip.width(), 6);

    // More steps than one strip holds: the steps that fit are kept.
    strip.info.cellwidth = 3;
    // 6000 steps of 3 columns would need 18,000. The count is the largest side divided by 3,
    // rounded down, so the strip ends on a whole cell.
    strip.info.framelist = std::string(2 * 6000, '\0');
    ASSERT_TRUE(expandframes(&strip, strip.info, error)) << error;
    EXPECT_EQ(strip.info.frames, plat::maxbitmapside / 3);
    EXPECT_EQ(strip.width(), plat::maxbitmapside / 3 * 3);
}

TEST(FrameStrips, FlipCellsKeepsEachKeyPixel) {
    tbitmapenhanced strip(9, 2);
    for (int i = 0; i < 3; ++i)
        paintcell(strip, i, i + 1);
    plat::bitmap original;
    original.assign(strip);
    strip.info.frames = 3;
    strip.info.transparent = 1;
    std::string error;
    ASSERT_TRUE(flipcells(&strip, false, error, true));
    for (int i = 0; i < 3; ++i) {
        // Mirroring moves the key from column 0 to column 2 of the cell, and then the top-left is
        // set to the key again. The picture colour that would have landed there is given up, so
        // that the key can still be read from that corner.
        EXPECT_EQ(strip.pixel(3 * i, 0), 0xFFFFFF);
        EXPECT_EQ(strip.pixel(3 * i + 2, 0), 0xFFFFFF) << "the mirrored key pixel stays too";
        // The second row has no key pixel and shows the plain mirroring, each cell within its own
        // three columns.
        EXPECT_EQ(strip.pixel(3 * i, 1), original.pixel(3 * i + 2, 1));
    }
}

TEST(FrameStrips, CellChecksumIsTheCrcOfTheRedGreenBlueBytesOfUnkeyedPixels) {
    tbitmapenhanced strip(3, 2);
    const plat::color key = plat::rgb(255, 255, 255);
    const plat::color colours[2][3] = {{key, plat::rgb(1, 2, 3), plat::rgb(200, 100, 50)},
                                       {plat::rgb(9, 8, 7), key, plat::rgb(0, 0, 0)}};
    std::string bytes;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            strip.setpixel(x, y, colours[y][x]);
            // Keyed pixels add no bytes at all, wherever they lie: four of the six pixels remain,
            // which makes 12 bytes. Black is not the key and counts as three zero bytes.
            if (colours[y][x] == key) continue;
            bytes += static_cast<char>(colours[y][x] & 0xFF);
            bytes += static_cast<char>((colours[y][x] >> 8) & 0xFF);
            bytes += static_cast<char>((colours[y][x] >> 16) & 0xFF);
        }
    uint32_t checksum = 0;
    std::string error;
    // The corners of the rectangle are inclusive, so 0, 0, 2, 1 covers the full 3 x 2 cell.
    ASSERT_TRUE(cellchecksum(&strip, {0, 0, 2, 1}, error, checksum, key));
    // The global zlib function gives the expected value, independent of the code under test.
    EXPECT_EQ(checksum, ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

} // namespace
} // namespace tolvex
