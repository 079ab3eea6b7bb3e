#include "core/services/shellservices.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

TEST(ComponentStream, WritesTheShortestIntegerAndTextTypes) {
    struct intcase {
        int32_t value;
        std::string encoded;
    };
    const intcase ints[] = {
        {0, bytes({2, 0})},
        {127, bytes({2, 0x7F})},
        {-128, bytes({2, 0x80})},
        {128, bytes({3, 0x80, 0})},
        {-129, bytes({3, 0x7F, 0xFF})},
        {32767, bytes({3, 0xFF, 0x7F})},
        {32768, bytes({4, 0, 0x80, 0, 0})},
        {-32769, bytes({4, 0xFF, 0x7F, 0xFF, 0xFF})},
    };
    for (const auto& c : ints) {
        int length = 0;
        std::string buffer;
        ASSERT_TRUE(tmisc::writeint(length, buffer, "pW", c.value));
        ASSERT_TRUE(tmisc::endobject(length, buffer));
        EXPECT_EQ(buffer, "\x02pW" + c.encoded + std::string(2, '\0')) << c.value;
    }
    int length = 0;
    std::string buffer;
    tmisc::writetext(length, buffer, "a", std::string(255, 'x'));
    tmisc::writetext(length, buffer, "b", std::string(256, 'y'));
    tmisc::writebool(length, buffer, "t", true);
    tmisc::writebool(length, buffer, "f", false);
    tmisc::writeint(length, buffer, "", 5); // nothing for an empty name
    tmisc::writetext(length, buffer, std::string(300, 'n'), "v");
    tmisc::endobject(length, buffer);
    const std::string expected = "\x01"
                                 "a\x06\xFF" +
                                 std::string(255, 'x') +
                                 "\x01"
                                 "b\x0C" +
                                 bytes({0, 1, 0, 0}) + std::string(256, 'y') +
                                 "\x01t\x09\x01"
                                 "f\x08" +
                                 "\xFF" + std::string(255, 'n') + "\x06\x01v" + std::string(2, '\0');
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(length, static_cast<int>(expected.size()));
}

TEST(ComponentStream, BeginsWithTheClassAndReadsBackEveryType) {
    int length = 7;
    std::string buffer = "leftover";
    ASSERT_FALSE(tmisc::beginobject(length, buffer, "", false));
    ASSERT_TRUE(tmisc::beginobject(length, buffer, "TSAN", true));
    tmisc::writeint(length, buffer, "pW", -70000);
    tmisc::writeint(length, buffer, "pD", 300);
    tmisc::writetext(length, buffer, "pI", std::string(1000, 'z'));
    tmisc::writebool(length, buffer, "pT", true);
    tmisc::writeint(length, buffer, "pF", -3);
    tmisc::writetext(length, buffer, "pE", "");
    tmisc::endobject(length, buffer);
    ASSERT_EQ(buffer.substr(0, 10), std::string("TPF0\x04TSAN\x00", 10));

    struct property {
        std::string name, text;
        int32_t number;
        bool nottext;
    };
    const property expected[] = {{"TPF0", "", 0, false}, {"pW", "", -70000, true},
                                 {"pD", "", 300, true},  {"pI", std::string(1000, 'z'), 0, false},
                                 {"pT", "", 1, true},    {"pF", "", -3, true},
                                 {"pE", "", 0, false}};
    int position = 0;
    std::string name, text;
    int32_t number = 9;
    bool nottext = false;
    for (const auto& p : expected) {
        ASSERT_TRUE(tmisc::readproperty(position, buffer, name, text, number, nottext)) << p.name;
        EXPECT_EQ(name, p.name);
        EXPECT_EQ(text, p.text) << p.name;
        EXPECT_EQ(number, p.number) << p.name;
        EXPECT_EQ(nottext, p.nottext) << p.name;
    }
    const int end = position;
    EXPECT_FALSE(tmisc::readproperty(position, buffer, name, text, number, nottext));
    EXPECT_EQ(position, end);
    EXPECT_EQ(buffer[end - 1], '\0');
}

TEST(ComponentStream, RefusesBrokenStreams) {
    const std::string head = std::string("TPF0\x04TSAN\x00", 10);
    struct badcase {
        const char* what;
        std::string data;
        bool headerreads;
    };
    const badcase cases[] = {
        {"no signature", "TPF1\x04TSAN" + std::string(1, '\0'), false},
        {"class name past the end", "TPF0\x09TSAN", false},
        {"unknown value type", head + "\x02pW\x05\x01", true},
        {"integer cut short", head + "\x02pW\x04\x01\x02", true},
        {"text past the end",
         head + "\x02pI\x06\x09"
                "abc",
         true},
        {"long text past the end", head + "\x02pI\x0C" + bytes({0xFF, 0xFF, 0xFF, 0x7F}) + "abc", true},
        {"name past the end", head + "\x09pI", true},
        {"data ends after the name", head + "\x02pI", true},
    };
    for (const auto& c : cases) {
        int position = 1;
        std::string name, text;
        int32_t number = 0;
        bool nottext = false;
        ASSERT_EQ(tmisc::readproperty(position, c.data, name, text, number, nottext), c.headerreads) << c.what;
        if (!c.headerreads) continue;
        const int before = position;
        EXPECT_FALSE(tmisc::readproperty(position, c.data, name, text, number, nottext)) << c.what;
        EXPECT_EQ(position, before) << c.what;
    }
}

} // namespace
} // namespace tolvex
