/*
 * Checks the writer and the reader of a binary stream of named values. Writing starts with a
 * header holding the signature and a class name, appends one item per property and ends with a
 * finishing call. Each item is a name length, the name, a type byte and the value. The reader is
 * called repeatedly with the same position variable, answers the header as its first item, and
 * returns false at the end or at a broken item.
 */
#include "core/services/shellservices.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Builds binary text from numbers. Zero bytes are kept, which a plain literal converted to
// std::string would lose, and no hex escape can run on into the characters after it.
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
    // Each row sits on an edge of a signed range. Type 2 holds one byte, type 3 two and type 4
    // four, with the low byte first: -129 no longer fits one byte and is written as 7F FF.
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
        ASSERT_TRUE(tmisc::tpfint(length, buffer, c.value, "pW"));
        ASSERT_TRUE(tmisc::tpffinish(length, buffer));
        // The leading 2 is the length of the name "pW", and the two zero bytes at the end come
        // from tpffinish.
        EXPECT_EQ(buffer, "\x02pW" + c.encoded + std::string(2, '\0')) << c.value;
    }
    int length = 0;
    std::string buffer;
    tmisc::tpftext(length, buffer, std::string(255, 'x'), "a");
    // One character more than a length byte can count switches the text from type 6 to type 0x0C
    // with a four-byte length, here 0, 1, 0, 0 for 256.
    tmisc::tpftext(length, buffer, std::string(256, 'y'), "b");
    tmisc::tpfbool(length, buffer, true, "t");
    tmisc::tpfbool(length, buffer, false, "f");
    tmisc::tpfint(length, buffer, 5, ""); // nothing for an empty name
    // A name's length has a single byte, so 300 characters are cut to 255.
    tmisc::tpftext(length, buffer, "v", std::string(300, 'n'));
    tmisc::tpffinish(length, buffer);
    // The literals are split after "\x01" because a hex escape takes in every hex digit that
    // follows: "\x01a" would be the one byte 0x1A.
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
    // The old length and text must be gone after the header is written, which the comparison of
    // the first ten bytes proves.
    int length = 7;
    std::string buffer = "leftover";
    ASSERT_FALSE(tmisc::tpfheader(length, buffer, false, ""));
    ASSERT_TRUE(tmisc::tpfheader(length, buffer, true, "TSAN"));
    tmisc::tpfint(length, buffer, -70000, "pW");
    tmisc::tpfint(length, buffer, 300, "pD");
    tmisc::tpftext(length, buffer, std::string(1000, 'z'), "pI");
    tmisc::tpfbool(length, buffer, true, "pT");
    tmisc::tpfint(length, buffer, -3, "pF");
    tmisc::tpftext(length, buffer, "", "pE");
    tmisc::tpffinish(length, buffer);
    // The explicit length 10 keeps the zero byte after the class name, where the literal would
    // otherwise be taken to end.
    ASSERT_EQ(buffer.substr(0, 10), std::string("TPF0\x04TSAN\x00", 10));

    struct property {
        std::string name, text;
        int32_t number;
        bool isnumber;
    };
    // The header comes back as an item named by the signature, with the class as its text. Numbers
    // leave the text empty and texts leave the number 0, so no value from the previous item
    // survives. A true boolean reads as the number 1.
    const property expected[] = {{"TPF0", "TSAN", 0, false}, {"pW", "", -70000, true},
                                 {"pD", "", 300, true},      {"pI", std::string(1000, 'z'), 0, false},
                                 {"pT", "", 1, true},        {"pF", "", -3, true},
                                 {"pE", "", 0, false}};
    int position = 0;
    std::string name, text;
    int32_t number = 9;
    bool isnumber = false;
    for (const auto& p : expected) {
        ASSERT_TRUE(tmisc::tpfnext(position, buffer, isnumber, number, text, name)) << p.name;
        EXPECT_EQ(name, p.name);
        EXPECT_EQ(text, p.text) << p.name;
        EXPECT_EQ(number, p.number) << p.name;
        EXPECT_EQ(isnumber, p.isnumber) << p.name;
    }
    // The two end markers are passed over: the reading ends with the stream.
    EXPECT_EQ(buffer.substr(position - 1), std::string(2, '\0'));
    // Positions count from 1, as the substr(position - 1) above shows, and the last item leaves
    // the position on the first end marker.
    EXPECT_FALSE(tmisc::tpfnext(position, buffer, isnumber, number, text, name));
}

TEST(ComponentStream, RefusesBrokenStreams) {
    const std::string head = std::string("TPF0\x04TSAN\x00", 10);
    struct badcase {
        const char* what;
        std::string data;
        // Tells whether the first call, which reads the header, succeeds. A class name that runs
        // past the end does not fail until the second call.
        bool headerreads;
    };
    // Every length here claims more than the data holds, or the type is unknown. The long text
    // claims 0x7FFFFFFF bytes, the largest positive 32-bit value, so adding it to a position would
    // overflow before any comparison with the size.
    const badcase cases[] = {
        {"no signature", "TPF1\x04TSAN" + std::string(1, '\0'), false},
        {"empty stream", "", false},
        {"class name past the end", "TPF0\x09TSAN", true},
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
        bool isnumber = false;
        ASSERT_EQ(tmisc::tpfnext(position, c.data, isnumber, number, text, name), c.headerreads) << c.what;
        if (!c.headerreads) continue;
        // A refused item must not move the position, so a caller still knows where the damage
        // begins.
        const int before = position;
        EXPECT_FALSE(tmisc::tpfnext(position, c.data, isnumber, number, text, name)) << c.what;
        EXPECT_EQ(position, before) << c.what;
    }
}

TEST(ComponentStream, ReadsTypesZeroAndThirteenAsTheNumberZeroAndGoesOn) {
    // Never written, but a reader meeting them must not stop; zero bytes between items are
    // end markers that are passed over.
    const std::string data = std::string("TPF0\x04TSAN\x00", 10) +
                             "\x01"
                             "a\x00" +
                             std::string(1, '\0') +
                             "\x01"
                             "b\x0D"
                             "\x01"
                             "c\x02\x07";
    int position = 0;
    std::string name, text;
    int32_t number = 5;
    bool isnumber = false;
    ASSERT_TRUE(tmisc::tpfnext(position, data, isnumber, number, text, name));
    const std::pair<const char*, int32_t> expected[] = {{"a", 0}, {"b", 0}, {"c", 7}};
    for (const auto& [n, v] : expected) {
        // The 5 is put back each time so that a 0 must have been written by the reader.
        number = 5;
        ASSERT_TRUE(tmisc::tpfnext(position, data, isnumber, number, text, name)) << n;
        EXPECT_EQ(name, n);
        EXPECT_EQ(number, v) << n;
        EXPECT_TRUE(isnumber) << n;
    }
    EXPECT_FALSE(tmisc::tpfnext(position, data, isnumber, number, text, name));
}

} // namespace
} // namespace tolvex
