/*
 * Pins the conversions between text and other forms: addresses, raw buffers, hex digits, URL and
 * HTML escapes, and captions. Many cases give damaged or unfinished input, because these routines
 * answer with a fixed fallback instead of an error. The escape tests also hold apart routines that
 * look alike but treat the same characters differently.
 */
#include "core/general/textcodecs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace tolvex;

namespace {

uint32_t ip(int a, int b, int c, int d) {
    // Each part is cast before its shift, since 255 shifted by 24 would overflow a signed int. For
    // example 127, 0, 0, 1 gives 0x0100007F.
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
           static_cast<uint32_t>(d) << 24;
}

} // namespace

TEST(IpTexts, FirstOctetLivesInTheLowByte) {
    EXPECT_EQ(iptotext(ip(127, 0, 0, 1)), "127.0.0.1");
    EXPECT_EQ(texttoip("LocalHost"), ip(127, 0, 0, 1));
}

TEST(IpTexts, ParseipAnswersWhetherFourPartsStood) {
    struct row {
        const char* text;
        bool ok;
        uint32_t address;
    };
    // Missing parts count as 0 but make the answer false, and parts after the fourth are ignored.
    // Each part is held within 0 to 255, so 300 gives 255 and -1 gives 0, and letters read as 0.
    const row rows[] = {
        {"10.1.2", false, ip(10, 1, 2, 0)},
        {"10.1.2.3.4", true, ip(10, 1, 2, 3)},
        {"300.-1.a.7", true, ip(255, 0, 0, 7)},
        {"192.168.0.1", true, ip(192, 168, 0, 1)},
        {"", false, 0},
    };
    for (const auto& r : rows) {
        // The odd start value shows that the address is written even when the answer is false.
        uint32_t address = 0xDEADBEEF;
        EXPECT_EQ(parseip(r.text, address), r.ok) << r.text;
        EXPECT_EQ(address, r.address) << r.text;
    }
}

TEST(ByteBuffers, CopyAndZeroFill) {
    const char raw[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(buftostr(raw, 4), std::string(raw, 4));
    EXPECT_EQ(zbuftostr(raw, 4), "ab");
    EXPECT_EQ(zbuftostr(raw, 1), "a");

    std::array<char, 4> buffer;
    buffer.fill('x');
    // The rest of the buffer is filled with zero bytes, so none of the old "x" may remain.
    strtobuf("hi", buffer.data(), 4);
    EXPECT_EQ(std::string(buffer.data(), 4), std::string("hi\0\0", 4));
    strtozbuf("abcdef", buffer.data(), 4);
    EXPECT_EQ(std::string(buffer.data(), 4), "abcd"); // no terminator when the text fills it
}

TEST(ByteBuffers, ReadbytesuptoStaysWithinTheLimit) {
    const std::string data = "abcdef";
    char buffer[3] = {};
    int position = 0; // raised to 1
    // Positions count from 1, and the limit is the last position that may be read. Reads of two
    // bytes take 1 to 2 and 3 to 4; the next would start at 5, so it fails and leaves the position
    // there.
    EXPECT_TRUE(readbytesupto(position, 4, data, buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(position, 3);
    EXPECT_TRUE(readbytesupto(position, 4, data, buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "cd");
    EXPECT_FALSE(readbytesupto(position, 4, data, buffer, 2)); // beyond the first 4 bytes
    EXPECT_EQ(position, 5);
    EXPECT_TRUE(readbytes(position, data, buffer, 2)); // the whole data
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_FALSE(readbytes(position, data, buffer, 1));
    EXPECT_FALSE(readbytes(position, data, buffer, 0));
}

TEST(Hex, DigitsAndValues) {
    EXPECT_EQ(hexdigit(10), "A");
    // Values above 15 are held at the last digit.
    EXPECT_EQ(hexdigit(99), "F");
    EXPECT_EQ(bytetohex(0x3C), "3C");
    EXPECT_EQ(hexvalue('f'), 15);
    EXPECT_EQ(hexvalue('g'), 0);
    EXPECT_EQ(hextobyte("7"), 7);
    EXPECT_EQ(hextobyte("fF"), 255);
    // More than two digits give 0 for the whole text, whereas a wrong digit counts as 0 only in
    // its own place, as "z1" shows.
    EXPECT_EQ(hextobyte("123"), 0);
    EXPECT_EQ(hextobyte("z1"), 1);
}

TEST(Escapes, Percentescape) {
    // The length 13 is given because the byte values at the end are part of the test. The blank,
    // "#", "+" and the bytes from 0x7F up are escaped, and the other signs stay.
    std::string s = std::string("a b#+~!\"$*,\x7F\x80", 13);
    percentescape(s);
    EXPECT_EQ(s, "a%20b%23%2B~!\"$*,%7F%80");
}

TEST(Escapes, Needsurlencode) {
    EXPECT_TRUE(needsurlencode("a b"));
    EXPECT_TRUE(needsurlencode("a#"));
    // A blank after the "?" does not count: the search ends where the query begins.
    EXPECT_FALSE(needsurlencode("page?a b"));
    EXPECT_FALSE(needsurlencode("plain/path"));
}

TEST(Escapes, Urlencode) {
    // Here a blank becomes "+", not "%20" as in percentescape, and the flag decides whether "/"
    // stays. The "~" is escaped here as well.
    EXPECT_EQ(urlencodedkeep("a b/c?", false), "a+b%2Fc%3F");
    EXPECT_EQ(urlencodedkeep("a b/c?", true), "a+b/c%3F");
    EXPECT_EQ(urlencoded("x@y.z_*-~"), "x@y.z_*-%7E");
    std::string s = "/";
    urlencodeinplace(s);
    EXPECT_EQ(s, "%2F");
}

TEST(Escapes, Urldecode) {
    struct row {
        const char* in;
        std::string out;
    };
    // An unfinished "%" at the end is dropped together with its single digit. Wrong digits count
    // as 0, so "%zz" gives one zero byte.
    const row rows[] = {
        {"%41%2b+x", "A+ x"},          {"ab%", "ab"}, {"ab%4", "ab"},
        {"%zz", std::string(1, '\0')}, {"%4", ""},    {"100%25", "100%"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(urldecoded(r.in), r.out) << r.in;
}

TEST(Escapes, Htmlescape) {
    // The first blank of a run stays plain so that lines can still break there; those after it are
    // made non-breaking.
    EXPECT_EQ(htmlescaped("   "), " &nbsp;&nbsp;");
    EXPECT_EQ(htmlescaped("<a href=\"x\">'&'\t"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&#9;");
}

TEST(Escapes, Htmlunescape) {
    struct row {
        const char* in;
        std::string out;
    };
    // Results are single bytes, so decimal numbers above 255 stay as written. Numbers 10 and 13
    // and the hex form stay too.
    const row rows[] = {
        {"&lt;b&gt;", "<b>"},
        {"&unknown;", "&unknown;"},
        {"a & b", "a & b"},
        {"a & b;", "a & b;"}, // a blank before the ";" starts no reference
        {"&#65;&#9;", "A\t"},
        {"&#10;&#13;&#256;&#x41;", "&#10;&#13;&#256;&#x41;"},
        {"&AMP;&amp;lt;", "&AMP;&lt;"}, // names match exactly; no second pass
        {"&Agrave;&yuml;&eth;&ETH;", "\xC0\xFF\xF0&ETH;"},
        {"&nbsp;&ndash;&rsquo;&raquo;&copy;&reg;&left;&right;", " -'\xBB\xA9\xAE<>"},
        {"&amp", "&amp"},
    };
    for (const auto& r : rows) {
        std::string s = r.in;
        htmlunescape(s);
        EXPECT_EQ(s, r.out) << r.in;
    }
}

TEST(Escapes, HtmlunescapeMixedTextKeepsItsOutput) {
    struct row {
        const char* in;
        std::string out;
    };
    // A new ampersand ends the name being read, so a reference without its semicolon stays as text
    // and the one after it is still converted.
    const row rows[] = {
        {"&&amp;&", "&&&"},
        {"&#;&;&#-1;", "&#;&;&#-1;"},
        {"&#0000000065;", "A"},               // "#" and ten digits: the longest name read
        {"&#00000000065;", "&#00000000065;"}, // eleven digits name no entity
        {"&#99999999999;", "&#99999999999;"},
        {"x&quot;y&lt;&gt&lt;", "x\"y<&gt<"},
        {"&abcdefghijklm;&amp;", "&abcdefghijklm;&"},
        {"&amp;amp;", "&amp;"},
        {"&#255;&#256;&#14;&#13;", "\xFF&#256;\x0E&#13;"},
    };
    for (const auto& r : rows) {
        std::string s = r.in;
        htmlunescape(s);
        EXPECT_EQ(s, r.out) << r.in;
    }
}

TEST(Escapes, HtmlunescapeOfManyAmpersandsBeforeOneSemicolonIsLinear) {
    // Each "&" once searched the whole rest of the text for its ";": minutes for this text.
    std::string s(1000000, '&');
    // Only the last ampersand forms a reference, and it turns back into one ampersand, so the
    // count stays at 1000000.
    s += "amp;";
    htmlunescape(s);
    ASSERT_EQ(s.size(), 1000000u);
    EXPECT_EQ(s.find_first_not_of('&'), std::string::npos);
}

TEST(Captions, MarkupIsEscapedAndWordsTitleCased) {
    EXPECT_EQ(escapemarkup("<b>"), "{b}");
    EXPECT_EQ(captiontext("hELLO <wORLD>"), "Hello {world}");
    EXPECT_EQ(captiontext("&open file"), "&Open File");
    // This form also swaps the signs that have a meaning in a file filter: round brackets,
    // semicolon and bar. The asterisk and the dot stay.
    EXPECT_EQ(safecaptiontext("images (*.bmp;*.jpg)|x"), "Images [*.bmp-*.jpg]:x");
    EXPECT_EQ(hinttext("as It stands"), "as It stands");
}
