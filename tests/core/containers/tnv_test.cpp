/*
 * Tests the writer and reader of packed name and value records, which work directly on a string
 * owned by the caller. A write runs from beginwrite through add to a final add of two empty texts,
 * and only that last call trims the buffer. Reading checks the signature and then takes one record
 * at a time.
 */
#include "core/containers/tnv.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <memory>

namespace tolvex {
namespace {

struct packfixture : frameworktest {
    std::string text, error;
    tnv nv;
    void SetUp() override { nv.target = &text; }
    // Stops at the first bad record but returns the pairs read before it; ok tells whether the end
    // was reached cleanly.
    std::vector<std::pair<std::string, std::string>> readall(const std::string& signature, bool& ok) {
        std::vector<std::pair<std::string, std::string>> pairs;
        ok = nv.beginread(signature, error);
        std::string name, value;
        while (ok && nv.hasmore()) {
            ok = nv.readrecord(name, value, error);
            if (ok) pairs.emplace_back(name, value);
        }
        return pairs;
    }
};

TEST_F(packfixture, WritesTheGoldenBytes) {
    ASSERT_TRUE(nv.beginwrite("core", error));
    ASSERT_TRUE(nv.add("a", "1"));
    ASSERT_TRUE(nv.add("bb", ""));
    // An empty name with an empty value ends the pack and is not counted as a record.
    ASSERT_TRUE(nv.add("", ""));
    EXPECT_EQ(text, std::string("core\x01\x00\x01\x00\x00\x00"
                                "a1\x02\x00\x00\x00\x00\x00"
                                "bb",
                                20));
    EXPECT_EQ(nv.recordcount, 2);
    bool ok;
    const auto pairs = readall("core", ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1], std::make_pair(std::string("bb"), std::string()));
}

TEST_F(packfixture, BufferRunsAheadUntilThePackIsEnded) {
    nv.beginwrite("x", error);
    nv.add("n", "v");
    // The string is far larger than its content while writing. Until the end call only used is
    // right: 1 for the signature, 6 for the lengths, 1 + 1 for the texts.
    EXPECT_GE(text.size(), 1024000u);
    EXPECT_EQ(nv.used, 9);
    nv.add("", "");
    EXPECT_EQ(text.size(), 9u);
}

TEST_F(packfixture, LongNamesAreCut) {
    nv.beginwrite("s", error);
    nv.add(std::string(70000, 'n'), "v");
    nv.add("", "");
    // The name length has two bytes, so 70000 is cut to 65535.
    EXPECT_EQ(text.substr(1, 2), "\xff\xff");
    bool ok;
    const auto pairs = readall("s", ok);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first.size(), 65535u);
    EXPECT_EQ(pairs[0].second, "v");
}

TEST_F(packfixture, BadRecordsAreRefusedAfterTheGoodOnes) {
    nv.beginwrite("sig", error);
    nv.add("one", "1");
    nv.add("two", "22");
    nv.add("", "");
    const std::string good = text;
    // The signature and the first record take 3 + 10 = 13 bytes, so a cut at 14 leaves one byte of
    // the second header. The last case claims 65535 + 0x7FFFFFFF bytes, a sum that no longer fits
    // a signed 32-bit number.
    struct {
        std::string name, data;
    } cases[] = {
        {"cut short by one byte", good.substr(0, good.size() - 1)},
        {"header cut", good.substr(0, 14)},
        {"bit 31 set", good.substr(0, 13) + std::string("\x03\x00\x02\x00\x00\x80twoxx", 11)},
        {"lengths overflow 32 bits", good.substr(0, 13) + std::string("\xff\xff\xff\xff\xff\x7f", 6) + "two"},
    };
    for (const auto& c : cases) {
        text = c.data;
        bool ok;
        const auto pairs = readall("sig", ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(error, "Data corrupt") << c.name;
        ASSERT_EQ(pairs.size(), 1u) << c.name;
        EXPECT_EQ(pairs[0].second, "1");
    }
}

TEST_F(packfixture, SignatureAndTarget) {
    text = "core";
    bool ok;
    // A signature without records is a valid, empty pack.
    EXPECT_TRUE(readall("core", ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_FALSE(nv.hasmore());
    EXPECT_FALSE(nv.beginread("Core", error));
    EXPECT_EQ(error, "Unknown format");
    EXPECT_FALSE(nv.beginread("core!", error));

    std::unique_ptr<tnv> bare(newnv());
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->beginwrite("x", error));
    EXPECT_EQ(error, "Index out of range");
    EXPECT_FALSE(bare->beginread("x", error));
    EXPECT_EQ(error, "Index out of range");
    // Resetting empties the caller's string before letting go of it, so copy the text first if it
    // is still needed.
    nv.reset();
    EXPECT_EQ(text, "");
    EXPECT_EQ(nv.target, nullptr);
}

} // namespace
} // namespace tolvex
