/*
 * Compares the program's CRC-32 routines with zlib's over random and hand-picked text. The
 * whole-text, step-by-step and range forms must agree with one another as well as with zlib.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "core/services/shellservices.h"

namespace tolvex {
namespace {

uint32_t zlibcrc(const std::string& text) {
    return static_cast<uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

TEST(tmisc, CrcRoutinesEqualZlibsOverRandomBuffers) {
    EXPECT_EQ(tmisc::crc32("abc"), 0x352441C2u);
    EXPECT_EQ(tmisc::crc32(""), 0u);
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(56);
    for (int round = 0; round < 200; ++round) {
        // The first round forces the empty buffer, and the others have 0 to 4096 bytes.
        const size_t size = round == 0 ? 0 : random() % 4097;
        std::string buffer(size, '\0');
        for (char& c : buffer)
            c = static_cast<char>(random());
        const uint32_t expected = zlibcrc(buffer);
        ASSERT_EQ(tmisc::crc32(buffer), expected) << size;
        // Every running value of the step chain is the checksum so far.
        uint32_t running = 0;
        for (size_t i = 0; i < size; ++i) {
            running = tmisc::crcstep(running, static_cast<uint8_t>(buffer[i]));
            // One midpoint is enough, as computing every prefix anew would take quadratic time.
            if (i == size / 2) {
                ASSERT_EQ(running, zlibcrc(buffer.substr(0, i + 1))) << size;
            }
        }
        ASSERT_EQ(running, expected) << size;
        if (size < 2) continue;
        // Ranges count from 1 and include both ends: a lies in 1 to size and b in a to size, so b
        // - a + 1 bytes are covered.
        const int a = static_cast<int>(random() % size) + 1, b = a + static_cast<int>(random() % (size - a + 1));
        ASSERT_EQ(tmisc::crc32range(buffer, a, b), zlibcrc(buffer.substr(a - 1, b - a + 1))) << a << ".." << b;
    }
}

TEST(tmisc, CrcRangesClampIntoTheText) {
    const std::string text = "123456789";
    struct rangecase {
        int a, b;
        std::string part;
    };
    // Each end is clamped on its own: 20 to 30 becomes 9 to 9 and covers "9", while the reversed 5
    // to 4 is empty.
    for (const auto& c : {rangecase{1, 9, text}, {-5, 3, "123"}, {7, 100, "789"}, {5, 4, ""}, {20, 30, "9"}}) {
        EXPECT_EQ(tmisc::crc32range(text, c.a, c.b), zlibcrc(c.part)) << c.a << ".." << c.b;
    }
    EXPECT_EQ(tmisc::crc32range("", 1, 1), 0u);
    EXPECT_EQ(tmisc::crc32nonzero(""), 0u);
    EXPECT_EQ(tmisc::crc32nonzero("abc"), 0x352441C2u);
    // Four bytes chosen to bring a checksum to 0 make it 1 here.
    EXPECT_EQ(tmisc::crc32(std::string("\x9d\x0a\xd9\x6d", 4)), 0u);
    EXPECT_EQ(tmisc::crc32nonzero(std::string("\x9d\x0a\xd9\x6d", 4)), 1u);
}

} // namespace
} // namespace tolvex
