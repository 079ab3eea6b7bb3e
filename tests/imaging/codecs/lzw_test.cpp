/*
 * Runs the LZW encoder and decoder against each other, then tests the stream layout, interlacing,
 * damaged input and the hash table by themselves. An encoded stream is one size byte, sub-blocks
 * that each start with their length, and a zero byte. The decoder starts at pos, moves it past
 * what it reads, fills a buffer of height times width and returns how many pixels it really
 * decoded.
 */
#include "imaging/codecs/lzw.h"

#include <gtest/gtest.h>

#include <random>

namespace tolvex {
namespace {

// Appends runs of 1 to run equal bytes, each value below colours, until n is reached; resize then
// cuts the last run to fit. A fixed seed lets a failing case be repeated.
std::string noise(size_t n, int colours, int run, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s;
    while (s.size() < n)
        s.append(1 + gen() % run, static_cast<char>(gen() % colours));
    s.resize(n);
    return s;
}

struct roundtripcase {
    const char* name;
    std::string indices;
    // Has to divide the length of indices exactly, since the height comes from an integer
    // division: 70000 / 700 gives 100 rows.
    int width;
};

TEST(lzw, DecodingGivesBackWhatWasEncoded) {
    const roundtripcase cases[] = {
        {"three", std::string("\x01\x01\x01", 3), 3},
        {"one colour", std::string(70000, '\x07'), 700},
        {"noise past the table limit", noise(200000, 256, 1, 1), 1000},
        {"runs of few colours", noise(300000, 5, 40, 2), 600},
        {"every byte", noise(4099, 256, 3, 3), 4099},
    };
    for (const auto& c : cases) {
        std::string encoded, error;
        ASSERT_TRUE(lzwencode(c.indices, encoded, error)) << c.name;
        EXPECT_EQ(encoded[0], 8) << c.name;
        int64_t pos = 0;
        std::string decoded;
        const int height = static_cast<int>(c.indices.size()) / c.width;
        EXPECT_EQ(lzwdecode(pos, encoded, false, height, c.width, decoded), c.indices.size()) << c.name;
        EXPECT_EQ(decoded, c.indices) << c.name;
        EXPECT_EQ(pos, static_cast<int64_t>(encoded.size())) << c.name << ": position after the terminator";
    }
}

TEST(lzw, SubBlocksHoldAtMost255BytesAndEndWithTheTerminator) {
    std::string encoded, error;
    const std::string indices = noise(5000, 256, 1, 4);
    ASSERT_TRUE(lzwencode(indices, encoded, error));
    size_t pos = 1;
    int full = 0;
    // Hops from length byte to length byte, starting after the size byte. A length of 255 moves
    // pos by 256, and the walk stops at the zero length.
    while (static_cast<uint8_t>(encoded[pos]) != 0) {
        full += static_cast<uint8_t>(encoded[pos]) == 255;
        pos += 1 + static_cast<uint8_t>(encoded[pos]);
    }
    EXPECT_EQ(pos + 1, encoded.size());
    // Noise over 256 values hardly compresses, so 5000 pixels need far more than ten full blocks
    // (2550 bytes).
    EXPECT_GT(full, 10);
}

TEST(lzw, InPlaceEncodingMatchesAndShortInputIsRefused) {
    std::string indices = noise(1000, 16, 4, 5), expected, error;
    ASSERT_TRUE(lzwencode(indices, expected, error));
    // Overwrites its own input, so expected has to be encoded first.
    ASSERT_TRUE(lzwencodeinplace(indices, error));
    EXPECT_EQ(indices, expected);

    std::string two("\x01\x02", 2), out = "kept";
    EXPECT_FALSE(lzwencode(two, out, error));
    EXPECT_EQ(error, "Unexpected error");
    EXPECT_FALSE(lzwencodeinplace(two, error));
    EXPECT_EQ(two, std::string("\x01\x02", 2));
}

TEST(lzw, InterlacedRowsArePutBackInOrder) {
    // Rows in stream order carry their place in the stream: 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9.
    const int height = 10, width = 3;
    std::string stream;
    for (int k = 0; k < height; ++k)
        stream.append(width, static_cast<char>(k));
    std::string encoded, error, decoded;
    ASSERT_TRUE(lzwencode(stream, encoded, error));
    int64_t pos = 0;
    lzwdecode(pos, encoded, true, height, width, decoded);
    // Indexed by image row: row 2 opens the third pass, after rows 0, 8 and 4, so its place is 3.
    const int placeofrow[height] = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9};
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(decoded[y * width], placeofrow[y]) << "row " << y;
}

TEST(lzw, BrokenStreamsKeepWhatWasDecoded) {
    struct brokencase {
        const char* name;
        std::string data;
        // Pixels decoded before the fault; the buffer still has all 4, and its first is 0 when
        // none were decoded.
        size_t decoded;
        int first;
    };
    // Minimum size 2, 3-bit codes: clear (4), 1, then 7, a code the table does not hold yet.
    const brokencase cases[] = {
        {"code above the table", std::string("\x02\x02\xCC\x01\x00", 5), 1, 1},
        {"sub-block cut short", std::string("\x02\x09\xCC", 3), 1, 1},
        {"first code is a table code", std::string("\x02\x01\x34\x00", 4), 0, 0},
        {"minimum size past 11", std::string("\x0D\x01\xFF\x00", 4), 0, 0},
        {"nothing after the size", std::string("\x08", 1), 0, 0},
    };
    for (const auto& c : cases) {
        int64_t pos = 0;
        std::string decoded;
        EXPECT_EQ(lzwdecode(pos, c.data, false, 1, 4, decoded), c.decoded) << c.name;
        ASSERT_EQ(decoded.size(), 4u) << c.name;
        EXPECT_EQ(decoded[0], c.first) << c.name;
        EXPECT_LE(pos, static_cast<int64_t>(c.data.size())) << c.name;
    }
}

TEST(lzw, HashTableProbesByDoublingAndClearsByFilling) {
    // Doubling 0 would stay at 0, so it goes to 8008 instead; 5000 doubles to 10000, less 8009 is
    // 1991.
    EXPECT_EQ(lzwprobe(0), 8008);
    EXPECT_EQ(lzwprobe(5000), 1991);
    // 0x1234 is the key shifted right by four bits: 0x13171 % 8009 is 6112.
    EXPECT_EQ(lzwhash(0x12345), (0x12345 ^ 0x1234) % 8009);
    thashtable table;
    EXPECT_EQ(table.find(1), -1);
    // Enough keys that many share first slots and are found along their probe chains.
    for (uint32_t k = 0; k < 3000; ++k)
        table.add(k * 97 + 1, static_cast<int>(k % 4096));
    for (uint32_t k = 0; k < 3000; ++k)
        ASSERT_EQ(table.find(k * 97 + 1), static_cast<int>(k % 4096));
    table.add(77, 4096 + 5); // only the low 12 bits are kept
    EXPECT_EQ(table.find(77), 5);
    table.clear();
    EXPECT_EQ(table.find(1), -1);
    EXPECT_EQ(table.find(77), -1);
}

} // namespace
} // namespace tolvex
