/*
 * Exercises a buffered byte stream over a string port, and a pixel writer over a bitmap. The
 * stream keeps a window of the data in memory, so the tests jump between distant positions to
 * force the window to move and check that pending writes survive. Line, number and hex readers
 * work on top of it, with positions counted from 0. The port refers to the caller's string, so the
 * string and port are declared before the stream and outlive it.
 */
#include "imaging/formats/bytestream.h"

#include "core/services/counters.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(ByteStream, ReadPastTheEndThenFromTheStart) {
    std::string data(100, 'a');
    data[0] = 'z';
    stringbyteport port(data);
    TByteStream s;
    ASSERT_TRUE(s.attach(&port));
    uint8_t b = 0;
    EXPECT_FALSE(s.readbyte(5000, b));
    // A failed read far past the end must leave the stream able to load its window again from the
    // start.
    ASSERT_TRUE(s.readbyte(0, b));
    EXPECT_EQ(b, 'z');
    EXPECT_FALSE(s.readbyte(-1, b));
}

TEST(ByteStream, FiveThousandBytesWrittenOneByOneReachTheStream) {
    std::string data;
    stringbyteport port(data);
    const int streams = objectkindvalue(okmiscstreams);
    {
        TByteStream s;
        EXPECT_EQ(objectkindvalue(okmiscstreams), streams + 1);
        ASSERT_TRUE(s.attach(&port));
        for (int i = 0; i < 5000; ++i)
            ASSERT_TRUE(s.writebyte(i, static_cast<uint8_t>(i * 7)));
        // The size counts bytes still waiting in the window. Nothing here calls flush, so the end
        // of this block is what delivers the last ones to the string.
        EXPECT_EQ(s.size(), 5000);
    }
    EXPECT_EQ(objectkindvalue(okmiscstreams), streams);
    ASSERT_EQ(data.size(), 5000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(static_cast<uint8_t>(data[i]), static_cast<uint8_t>(i * 7)) << i;
}

TEST(ByteStream, WriteThenDistantReadKeepsTheWrite) {
    std::string data(10000, '.');
    stringbyteport port(data);
    TByteStream s;
    s.attach(&port);
    ASSERT_TRUE(s.writebyte(3, 'W'));
    uint8_t b = 0;
    // Position 9000 is outside the window holding the write, so the pending W has to go out before
    // the window is replaced.
    ASSERT_TRUE(s.readbyte(9000, b));
    EXPECT_EQ(data[3], 'W');
    int64_t pos = 9998;
    // The text starts two bytes before the end and makes the data one byte longer, 10,001 in all.
    // The position is advanced past what was written.
    EXPECT_TRUE(s.writetext(pos, "xyz"));
    EXPECT_EQ(pos, 10001);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(data.substr(9998), "xyz");
}

TEST(ByteStream, WindowModesPlaceTheWindow) {
    std::string data(5000, '.');
    data[2999] = 'e';
    stringbyteport port(data);
    TByteStream s;
    s.attach(&port);
    s.setwindowmode(7); // clamped to 2: centred
    uint8_t b = 0;
    ASSERT_TRUE(s.readbyte(2999, b));
    EXPECT_EQ(port.position(), 1976 + 2048); // the window starts 1,023 before the index
    s.setwindowmode(1);
    // A window of 2048 bytes ending at 4,999 starts at 2,952, so index 2,999 lies inside it.
    ASSERT_TRUE(s.readbyte(4999, b));
    ASSERT_TRUE(s.readbyte(2999, b)); // still in the window ending at 4,999
    EXPECT_EQ(b, 'e');
}

struct LineCase {
    std::string data;
    // Both bounds are inclusive, and an end of -1 means up to the end of the stream.
    int64_t start, end;
    char marker;
    bool ok;
    // The line end is inclusive too, so an empty line ends one before its start, and markerindex
    // is -1 when no marker is found. The next position lies after the whole run of line breaks: in
    // the first case both pairs are skipped, from 2 to 6. A given end cuts that run short, as in
    // the last case.
    int64_t linestart, lineend, markerindex, next;
};

TEST(ByteStream, ReadLine) {
    const LineCase cases[] = {
        {"ab\r\n\r\ncd", 0, -1, '#', true, 0, 1, -1, 6}, {"12 #x\nz", 0, -1, '#', true, 0, 4, 3, 6},
        {"cd", 0, -1, '#', true, 0, 1, -1, 2},           {"\nq", 0, -1, '#', true, 0, -1, -1, 1},
        {"ab\r\n", 0, 2, '#', true, 0, 1, -1, 3},
    };
    for (const LineCase& c : cases) {
        std::string data = c.data;
        stringbyteport port(data);
        TByteStream s;
        s.attach(&port);
        // The outputs start at -9, a value no case expects, so an output left unset shows up.
        int64_t pos = c.start, ls = -9, le = -9, mi = -9;
        EXPECT_EQ(s.readline(pos, c.end, c.marker, ls, le, mi), c.ok) << c.data;
        EXPECT_EQ(ls, c.linestart) << c.data;
        EXPECT_EQ(le, c.lineend) << c.data;
        EXPECT_EQ(mi, c.markerindex) << c.data;
        EXPECT_EQ(pos, c.next) << c.data;
    }
    std::string data = "ab";
    stringbyteport port(data);
    TByteStream s;
    s.attach(&port);
    int64_t pos = 5, ls = 0, le = 0, mi = 0;
    EXPECT_FALSE(s.readline(pos, -1, '#', ls, le, mi));
}

TEST(ByteStream, FindByteAndReadText) {
    std::string data = "hello world";
    stringbyteport port(data);
    TByteStream s;
    s.attach(&port);
    EXPECT_EQ(s.findbyte('o', 0, 100), 4);
    // The letters lie at 4 and 7, so the range 5 to 6 holds none.
    EXPECT_EQ(s.findbyte('o', 5, 6), -1);
    EXPECT_EQ(s.findbyte('q', 0, 100), -1);
    EXPECT_EQ(s.readtext(6, 100), "world");
}

TEST(ByteStream, ReadNumbers) {
    std::string data = "12 345,1234567 99999";
    stringbyteport port(data);
    TByteStream s;
    s.attach(&port);
    tnumberstack stack;
    ASSERT_TRUE(s.readnumbers(0, static_cast<int64_t>(data.size()) - 1, stack, 50000));
    int n = 0;
    std::vector<int> got;
    while (TByteStream::popnumber(stack, n))
        got.push_back(n);
    // Numbers come back in reading order. Of 1234567 the last five digits remain, 34567, and 99999
    // is limited to the maximum of 50000.
    EXPECT_EQ(got, (std::vector<int>{12, 345, 34567, 50000}));
    tnumberstack empty;
    EXPECT_FALSE(s.readnumbers(2, 2, empty, -1)); // a blank: no number
}

TEST(ByteStream, ReadHexBytesAndAppendHex) {
    std::string data = "0x1f, 0XA0, xq7";
    stringbyteport port(data);
    TByteStream s;
    s.attach(&port);
    tbytebuffer buf;
    ASSERT_TRUE(s.readhexbytes(0, static_cast<int64_t>(data.size()) - 1, buf));
    ASSERT_EQ(buf.count, 3);
    EXPECT_EQ(buf.bytes[0], 0x1f);
    EXPECT_EQ(buf.bytes[1], 0xa0);
    // The q is not a hex digit and counts as 0, so xq7 still yields one byte, 7.
    EXPECT_EQ(buf.bytes[2], 0x07);
    tbytebuffer out;
    TByteStream::appendhex(0xAB, out);
    EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.begin() + out.count), "0xab");
}

TEST(ByteImage, PutNextFillsRowsThenStops) {
    plat::bitmap b(2, 2);
    TByteImage img;
    img.attach(&b);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(img.putnext({static_cast<uint8_t>(i), 0, 0})) << i;
    EXPECT_FALSE(img.putnext({9, 9, 9}));
    EXPECT_EQ(b.pixel(0, 0), plat::rgb(0, 0, 0));
    // The first value of the triple lands in the blue channel.
    EXPECT_EQ(b.pixel(1, 0), plat::rgb(0, 0, 1));
    EXPECT_EQ(b.pixel(0, 1), plat::rgb(0, 0, 2));
    EXPECT_EQ(b.pixel(1, 1), plat::rgb(0, 0, 3));
    img.setcursor(-5, 99);
    // The cursor is held between -1 and the last row, here 1.
    EXPECT_EQ(img.cursorx(), -1);
    EXPECT_EQ(img.cursory(), 1);
    EXPECT_FALSE(img.putnext({}));
}

TEST(ByteImage, PixelsAndBits) {
    plat::bitmap b(2, 1);
    TByteImage img;
    EXPECT_FALSE(img.selectrow(0));
    img.attach(&b);
    img.setpixel(1, 0, 0x030201);
    EXPECT_EQ(img.getpixel(1, 0), (pixeltriple{1, 2, 3}));
    img.setpixel(2, 0, 0); // outside: nothing
    EXPECT_EQ(img.getpixel(5, 5), pixeltriple{});
    tbytebuffer bits;
    TByteImage::appendbits(0xA1, bits);
    EXPECT_EQ(bits.count, 8);
    // Bits are stored one per byte, highest first: 0xA1 is 10100001. The explicit length is needed
    // because the text contains zero bytes.
    EXPECT_EQ(std::string(bits.bytes.begin(), bits.bytes.begin() + 8), std::string("\1\0\1\0\0\0\0\1", 8));
    bits.count = tbytebuffer::capacity - 4;
    TByteImage::appendbits(0xFF, bits); // would pass the capacity: nothing appended
    EXPECT_EQ(bits.count, tbytebuffer::capacity - 4);
}

} // namespace
} // namespace tolvex
