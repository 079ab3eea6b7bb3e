/*
 * Checks zlib compression and restoring of strings. The process call works in place, compressing
 * when its last argument is true and restoring when it is false, while zlibrun writes to a
 * separate output with a prefix and a size limit.
 */
#include "core/io/tzof.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tolvex {
namespace {

TEST(tzof, EmptyTextRoundTripsThroughAValidStream) {
    tzof z;
    std::string text, error;
    ASSERT_TRUE(z.process(text, error, true));
    // zlib's own reader takes it as the stream of an empty input.
    uLongf length = 16;
    Bytef out[16];
    EXPECT_EQ(uncompress(out, &length, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
    EXPECT_EQ(length, 0u);
    ASSERT_TRUE(z.process(text, error, false));
    EXPECT_EQ(text, "");
}

TEST(tzof, RoundTripsTextOfEverySize) {
    tzof z;
    for (size_t n : {1u, 255u, 256u, 257u, 5000u, 300000u}) {
        std::string original;
        for (size_t i = 0; i < n; ++i)
            original += static_cast<char>((i * 7919 + i / 13) & 255);
        std::string text = original, error;
        ASSERT_TRUE(z.process(text, error, true)) << n;
        ASSERT_TRUE(z.process(text, error, false)) << n;
        EXPECT_EQ(text, original) << n;
    }
}

TEST(tzof, HighlyCompressedDataGrowsItsBuffer) {
    tzof z;
    std::string text(1'000'000, 'x'), error;
    ASSERT_TRUE(z.process(text, error, true));
    // The text shrinks to less than a fiftieth, so the compressed size is a poor guide to the room
    // that restoring needs.
    EXPECT_LT(text.size(), 20000u);
    ASSERT_TRUE(z.process(text, error, false));
    EXPECT_EQ(text, std::string(1'000'000, 'x'));
}

TEST(tzof, InflationStopsAtItsLimit) {
    std::string bomb(4'000'000, '\0'), out;
    // The input is a copy because the result goes into the same variable.
    ASSERT_TRUE(zlibrun(std::string(bomb), bomb, true, nullptr, ""));
    // One byte too few makes the whole call fail and leaves no partial output. The prefix is not
    // counted: a limit of 4,000,000 still gives 4,000,002 bytes.
    EXPECT_FALSE(zlibrun(bomb, out, false, nullptr, "", 3'999'999));
    EXPECT_EQ(out, "");
    ASSERT_TRUE(zlibrun(bomb, out, false, nullptr, "C!", 4'000'000));
    EXPECT_EQ(out.size(), 4'000'002u);
    EXPECT_EQ(out.substr(0, 2), "C!");
}

TEST(tzof, BadStreamsFailAndEmptyTheText) {
    tzof z;
    std::string truncated = "hello hello hello hello", error;
    ASSERT_TRUE(z.process(truncated, error, true));
    // The last byte belongs to the checksum, so all the text can be restored but the stream stays
    // unfinished, which must count as failure.
    truncated.pop_back();
    for (std::string text : {std::string("not zlib data"), std::string(), truncated}) {
        EXPECT_FALSE(z.process(text, error, false));
        EXPECT_EQ(text, "");
        EXPECT_EQ(error, "Out of memory");
    }
}

} // namespace
} // namespace tolvex
