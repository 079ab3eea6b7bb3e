/*
 * Pins down the byte formats that tio reads and writes, mostly as round trips or literal strings
 * and, for zlib and base64, also against an outside reader or tool. The helpers build input by
 * hand: packed() writes a record container, letters() spells bytes as text and bmpfile() makes a
 * picture file. Formats can nest, so the unwrap tests put a container into a packed string or a
 * picture and let tio peel the layers pass by pass. Many calls change their string argument in
 * place, which is why the tests copy their data or rebuild it between calls.
 */
#include "core/io/tio.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/containers/tdualmask.h"
#include "core/containers/tnamevalue.h"
#include "core/containers/tnv.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/bmp.h"
#include "tests/support/temproot.h"

namespace tolvex {
namespace {

// Builds a record container in memory. The target has to be set before beginwrite, because the
// signature is already written there, and the record with empty name and value closes the
// container. A test that cuts the last byte off thus damages this closing record, not one of the
// pairs.
std::string packed(const std::string& signature, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out, error;
    tnv nv;
    nv.target = &out;
    nv.beginwrite(signature, error);
    for (const auto& [name, value] : pairs)
        nv.addref(name, value, error);
    nv.add("", "");
    return out;
}

// Spells each byte as two letters from 'a' to 'p', low half first: 0x31 gives 'b' for 1 and then
// 'd' for 3. The loop takes the bytes as unsigned char, since a negative char would shift to a
// negative value and give a character below 'a'.
std::string letters(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        out += static_cast<char>('a' + (b & 15));
        out += static_cast<char>('a' + (b >> 4));
    }
    return out;
}

TEST(tio, PackKeepsShortTextsAndCompressesLongOnes) {
    tio io;
    std::string text = "abc", error;
    // Three bytes are stored as they are behind the "C!0" marker. The result replaces the input,
    // so the same variable goes straight into unpack.
    ASSERT_TRUE(io.pack(text, error));
    EXPECT_EQ(text, "C!0abc");
    ASSERT_TRUE(io.unpack(text, error));
    EXPECT_EQ(text, "abc");

    text.assign(10000, 'q');
    ASSERT_TRUE(io.pack(text, error));
    ASSERT_EQ(text.substr(0, 3), "C!1");
    // A plain zlib stream at level 1: zlib's own reader restores it.
    std::string restored(10000, '\0');
    // For uncompress this is input and output: the room in the buffer before the call, the
    // restored size after it. The stream begins after the three marker bytes, hence the + 3 and -
    // 3 below.
    uLongf length = restored.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(restored.data()), &length,
                         reinterpret_cast<const Bytef*>(text.data() + 3), text.size() - 3),
              Z_OK);
    EXPECT_EQ(restored, std::string(10000, 'q'));
    // A zlib header read as a big-endian 16-bit number must divide by 31: 0x7801 is 30721, or 31 *
    // 991. The second byte also carries the level hint, so another compression level would show
    // here.
    EXPECT_EQ(static_cast<unsigned char>(text[3]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(text[4]), 0x01);
    ASSERT_TRUE(io.unpack(text, error));
    EXPECT_EQ(text, std::string(10000, 'q'));
}

TEST(tio, UnpackRefusesWhatItDidNotPack) {
    tio io;
    // The error text depends on how far unpacking gets. A complete but unknown marker is an
    // unknown format, while a text too short for a marker and a broken stream behind "C!1" both
    // report "Out of memory". The text ends up empty in each case.
    struct {
        std::string text, error;
    } cases[] = {{"C!2abc", "Unknown format"},
                 {"xyz", "Unknown format"},
                 {"C!1 definitely not zlib", "Out of memory"},
                 {"C!", "Out of memory"},
                 {"", "Out of memory"}};
    for (auto c : cases) {
        std::string error;
        EXPECT_FALSE(io.unpack(c.text, error)) << c.error;
        EXPECT_EQ(c.text, "");
        EXPECT_EQ(error, c.error);
    }
}

TEST(tio, LengthPrefixedParts) {
    std::string text;
    tio::appendpart(text, "hello");
    tio::appendpart(text, "");
    // The count 13 is needed because the literal holds zero bytes, at the first of which a plain
    // conversion would stop. It is made up of 4 count bytes, 5 letters and 4 count bytes for the
    // empty part.
    EXPECT_EQ(text, std::string("\x05\0\0\0hello\0\0\0\0", 13));
    // Positions count from 1. The first part moves it to 1 + 4 + 5 = 10 and the empty one to 14,
    // which is past the 13 bytes, so the third read fails.
    int32_t position = 1;
    std::string part;
    ASSERT_TRUE(tio::readpart(position, text, part));
    EXPECT_EQ(part, "hello");
    EXPECT_EQ(position, 10);
    ASSERT_TRUE(tio::readpart(position, text, part));
    EXPECT_EQ(part, "");
    EXPECT_FALSE(tio::readpart(position, text, part));

    // Three kinds of damage: a count of 6 with 5 bytes behind it, a count whose top bit makes it
    // negative as a signed number, and a count cut off after 2 of its 4 bytes. A failed read
    // clears the part but leaves the position where it was, so a caller can still tell where the
    // bad part begins.
    for (const std::string& bad :
         {std::string("\x06\0\0\0hello", 9), std::string("\x01\0\0\x80x", 5), std::string("\x01\0", 2)}) {
        position = 1;
        part = "old";
        EXPECT_FALSE(tio::readpart(position, bad, part));
        EXPECT_EQ(part, "");
        EXPECT_EQ(position, 1);
    }
}

TEST(tio, OverwriteStaysInsideTheData) {
    // The start counts from 1. At 6 just the 'a' fits into the last place and the 'b' is dropped;
    // 7 and 0 lie outside the six characters and change nothing.
    struct {
        std::string data, replacement;
        int32_t start;
        std::string want;
    } cases[] = {{"------", "ab", 3, "--ab--"},
                 {"------", "ab", 6, "-----a"},
                 {"------", "ab", 7, "------"},
                 {"------", "ab", 0, "------"},
                 {"", "ab", 1, ""}};
    for (auto c : cases) {
        tio::overwriteat(c.data, c.replacement, c.start);
        EXPECT_EQ(c.data, c.want) << c.start;
    }
}

// The last argument leaves out the length prefix when true. With false the stream is stored as one
// length-prefixed part, so readpart can step over it and must end exactly one past the text.
TEST(tio, ZlibWithAndWithoutPrefix) {
    std::string text = "some text some text some text", error;
    ASSERT_TRUE(zlibpack(text, error, false));
    int32_t position = 1;
    std::string part;
    ASSERT_TRUE(tio::readpart(position, text, part));
    EXPECT_EQ(position, static_cast<int32_t>(text.size()) + 1);
    ASSERT_TRUE(zlibunpack(text, error, false));
    EXPECT_EQ(text, "some text some text some text");

    text = "raw";
    ASSERT_TRUE(zlibpack(text, error, true));
    EXPECT_EQ(static_cast<unsigned char>(text[0]), 0x78);
    ASSERT_TRUE(zlibunpack(text, error, true));
    EXPECT_EQ(text, "raw");

    // Two bytes cannot hold the four-byte count, so this fails before zlib sees any data.
    text = "xy";
    EXPECT_FALSE(zlibunpack(text, error, false));
    EXPECT_EQ(error, "Unknown format");
}

TEST(tio, Base64Encoding) {
    tio io;
    // A line length of 0 means no breaks. Otherwise a break follows each full line, even the last
    // one, but not a shorter rest: 12 characters at length 8 give one break, after the eighth. A
    // length of 6 is rounded up to whole groups of four and acts like 8.
    struct {
        std::string source;
        int line;
        std::string want;
    } cases[] = {{"Man", 0, "TWFu"},
                 {"Ma", 0, "TWE="},
                 {"M", 0, "TQ=="},
                 {"ManMan", 4, "TWFu\r\nTWFu\r\n"},
                 {"ManMa", 4, "TWFu\r\nTWE=\r\n"},
                 {"ManManMan", 8, "TWFuTWFu\r\nTWFu"},
                 {"ManManMan", 6, "TWFuTWFu\r\nTWFu"}};
    for (const auto& c : cases)
        EXPECT_EQ(io.base64encode(c.source, c.line), c.want) << c.source << " " << c.line;
    std::string text = "x";
    // Empty input counts as failure here, and the old content of the output is still cleared.
    EXPECT_FALSE(io.base64encode(std::string(), 0, text));
    EXPECT_EQ(text, "");
}

TEST(tio, Base64Decoding) {
    tio io;
    // Characters outside the alphabet are skipped, an equals sign ends the reading, and missing
    // padding is accepted. The lone 'T' has the value 19; its six bits become the upper bits of a
    // byte, 19 * 4 = 76, which is 'L'.
    struct {
        std::string source, want;
    } cases[] = {{"TWFu", "Man"},
                 {"TW\r\nE=", "Ma"},
                 {"TWE=TWFu", "Ma"},
                 {"T W*F%u", "Man"},
                 {"TWE", "Ma"},
                 {"TW", "M"},
                 {"TWFuT", "Man"},    // a lone last character after a full group
                                      // is not read
                 {"TWFu\nT", "ManL"}, // ... but one group of one character gives a byte
                 {"T", "L"},
                 {"!!!", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(io.base64decode(c.source), c.want) << c.source;
    std::string data = "x";
    EXPECT_FALSE(io.base64decode(std::string(), data));
    EXPECT_EQ(data, "");
}

TEST(tio, Base64MatchesTheSystemToolAndRoundTrips) {
    tio io;
    const testsupport::scratchfolder scratch;
    const std::filesystem::path folder = scratch.path();
    // The fixed seed gives the same samples on each run, so a failure can be repeated. Lengths 0
    // to 300 cover each remainder of a division by three, and with it each form of padding, as
    // well as texts longer than one line of 76.
    std::mt19937 random(7);
    std::vector<std::string> samples;
    for (int n = 0; n <= 300; ++n) {
        std::string data;
        for (int i = 0; i < n; ++i)
            data += static_cast<char>(random() & 255);
        std::ofstream(folder / std::to_string(n), std::ios::binary) << data;
        samples.push_back(data);
    }
    // One run of the system tool encodes every sample, one line each.
    const std::string command = "cd '" + folder.string() + "' && for n in $(seq 0 300); do base64 -w0 $n; echo; done";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string oracle;
    char buf[4096];
    for (size_t got; (got = fread(buf, 1, sizeof buf, pipe)) > 0;)
        oracle.append(buf, got);
    pclose(pipe);
    // Walks the tool's output line by line in step with the samples, so both must run in the same
    // order. The empty sample yields an empty line, where end equals at.
    size_t at = 0;
    for (const auto& data : samples) {
        const size_t end = oracle.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(io.base64encode(data, 0), oracle.substr(at, end - at)) << data.size();
        EXPECT_EQ(io.base64decode(io.base64encode(data, 76)), data) << data.size();
        at = end + 1;
    }
}

TEST(tio, C64IsBase64OfARawZlibStream) {
    tio io;
    std::string data = "help text help text", error;
    ASSERT_TRUE(zlibpack(data, error, true));
    EXPECT_EQ(io.c64decode(io.base64encode(data, 0)), "help text help text");
    std::string out = "x";
    // This is valid base64, but it decodes to "Man", which is no zlib stream. The failure
    // therefore comes from the second step.
    EXPECT_FALSE(io.c64decode("TWFu", out));
    EXPECT_EQ(out, "");
}

TEST(tio, SniffsContainerKinds) {
    // The kind follows from the first bytes, except for kind 5, whose marks may stand anywhere in
    // the text. There the opening mark has to come before the closing one, so the swapped pair
    // gives 0.
    struct {
        std::string data;
        int kind;
    } cases[] = {{"C!1...", 1},        {"BM....", 2}, {"KRB!", 3}, {"LST!..", 4}, {"note [----- x ]----- end", 5},
                 {"]----- [-----", 0}, {"", 0},       {"hello", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(tio::sniff(c.data), c.kind) << c.data;
}

TEST(tio, ArchiveInAPackedStringUnwrapsInTwoPasses) {
    tio io;
    // The entries carry a "C!0" marker of their own, and unwrap hands them back with it: it opens
    // the layers around the archive, not the entries inside. The 300 equal letters make the whole
    // long enough to be compressed, which the "C!1" check below relies on. Names are found without
    // regard to case.
    const std::string alpha = "C!0" + std::string(300, 'a');
    std::string data = packed("KRB!", {{"a.txt", alpha}, {"b.txt", "C!0beta"}}), error;
    ASSERT_TRUE(io.pack(data, error));
    ASSERT_EQ(data.substr(0, 3), "C!1");
    tnamevalue archive;
    std::string copy = data;
    ASSERT_TRUE(io.unwrap(copy, &archive, 4, error)) << error;
    EXPECT_EQ(archive.kind(), 3);
    EXPECT_EQ(archive.data("A.TXT"), alpha);
    EXPECT_EQ(archive.data("b.txt"), "C!0beta");
    // With the packed layer as target, unwrapping stops after one pass.
    tnamevalue other;
    copy = data;
    ASSERT_TRUE(io.unwrap(copy, &other, 1, error));
    EXPECT_EQ(copy.substr(0, 4), "KRB!");
    EXPECT_EQ(other.count(), 0);
}

TEST(tio, UnwrapFailures) {
    tio io;
    tnamevalue archive;
    std::string error, data = "plain text";
    EXPECT_FALSE(io.unwrap(data, &archive, 4, error));
    EXPECT_EQ(error, "Unknown format");
    data = packed("LST!", {{"x", "1"}});
    EXPECT_FALSE(io.unwrap(data, nullptr, 4, error));
    EXPECT_EQ(error, "Index out of range");
    // A target of another container type is refused with the same error as a null target. Data is
    // built anew before each call because unwrap may have changed it.
    tdualmask notanarchive;
    data = packed("LST!", {{"x", "1"}});
    EXPECT_FALSE(io.unwrap(data, &notanarchive, 4, error));
    EXPECT_EQ(error, "Index out of range");
    // A packed string that unpacks to itself never ends: ten passes, then false.
    data = "C!0C!0C!0C!0C!0C!0C!0C!0C!0C!0C!0";
    EXPECT_FALSE(io.unwrap(data, &archive, 4, error));
}

TEST(tio, ReadPackReportsBadRecordsAndFullArchives) {
    tio io;
    tnamevalue archive;
    std::string error, data = packed("LST!", {{"one", "1"}, {"two", "22"}});
    // Without its last byte the closing record is incomplete. Records read before the damage stay
    // in the archive, so a false result does not mean that the archive is empty.
    std::string cut = data.substr(0, data.size() - 1);
    EXPECT_FALSE(io.readpack(&archive, "LST!", cut, error));
    EXPECT_EQ(error, "Data corrupt");
    EXPECT_EQ(archive.data("one"), "1");
    EXPECT_FALSE(io.readpack(&archive, "KRB!", data, error));
    EXPECT_EQ(error, "Unknown format");

    // With room for one record the second is refused, and again the first one stays.
    tnamevalue small;
    small.setmaxcount(1);
    EXPECT_FALSE(io.readpack(&small, "LST!", data, error));
    EXPECT_EQ(error, "Capacity reached");
    EXPECT_EQ(small.data("one"), "1");
}

TEST(tio, TextBlocksCarryAtMostTwoRecordsEach) {
    tio io;
    tnamevalue archive;
    // Three records go into this block, one more than is taken from it, so "c" must be missing
    // afterwards.
    const std::string block = "[-----\r\n" + letters(packed("!", {{"a", "1"}, {"b", "2"}, {"c", "3"}})) + "\r\n]-----";
    const std::string other = "[-----" + letters(packed("!", {{"d", "4"}})) + "]-----";
    std::string error;
    // The stray opening mark before "junk" has no end of its own. Reading has to begin at the
    // later mark, since 'j', 'n' and 'k' are valid letters and would shift the halves of all bytes
    // after them.
    ASSERT_TRUE(io.readtextblocks(&archive, "mail text " + block + " between [----- junk " + other + " after", error));
    EXPECT_EQ(archive.data("a"), "1");
    EXPECT_EQ(archive.data("b"), "2");
    EXPECT_EQ(archive.indexof("c"), -1);
    EXPECT_EQ(archive.data("d"), "4");

    tnamevalue empty;
    EXPECT_FALSE(io.readtextblocks(&empty, "[----- only a start", error));
    EXPECT_EQ(error, "Unknown format");
    // The letters decode without trouble here, but the bytes lack the "!" signature.
    EXPECT_FALSE(io.readtextblocks(&empty, "[-----" + letters("?not a pack") + "]-----", error));
}

// A bottom-up 24-bit BMP file of a w x h picture given as rows of (r, g, b) from the top.
std::string bmpfile(int w, int h, const std::vector<std::array<int, 3>>& pixels, int bits = 24) {
    // BMP rows are padded to a multiple of four bytes: two 24-bit pixels take 6 bytes and become
    // (6 + 3) / 4 * 4 = 8.
    const int stride = (w * bits / 8 + 3) / 4 * 4;
    std::string f;
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            f += static_cast<char>((v >> (8 * i)) & 255);
    };
    f += "BM";
    // The pixels start after a 14-byte file header and a 40-byte info header, 54 bytes in all. A 2
    // x 2 picture at 24 bits thus has 54 + 8 * 2 = 70 bytes.
    le(54 + stride * h, 4);
    le(0, 4);
    le(54, 4);
    le(40, 4);
    le(w, 4);
    le(h, 4);
    le(1, 2);
    le(bits, 2);
    le(0, 4);
    le(stride * h, 4);
    le(2835, 4);
    le(2835, 4);
    le(0, 4);
    le(0, 4);
    // A positive height means that the bottom row comes first, and each pixel is stored as blue,
    // green, red.
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const auto& p = pixels[static_cast<size_t>(y * w + x)];
            row += static_cast<char>(p[2]);
            row += static_cast<char>(p[1]);
            row += static_cast<char>(p[0]);
            if (bits == 32) row += '\0';
        }
        row.resize(static_cast<size_t>(stride), '\0');
        f += row;
    }
    return f;
}

TEST(tio, DataInASquarePicture) {
    tio io;
    // "hello", then the end pixel with red 1, then a pixel whose red is above 2.
    std::string data = bmpfile(2, 2, {{'h', 'e', 'l'}, {'l', 'o', 9}, {1, 0, 0}, {200, 1, 1}}), error;
    // The data runs from the top left in the order red, green, blue. Two pixels give six bytes,
    // and the red 1 of the end pixel says that one of them is filler, so the 9 is dropped and five
    // remain.
    ASSERT_TRUE(io.picturetodata(data, error)) << error;
    EXPECT_EQ(data, "hello");

    // The first two files differ from a readable picture in one respect each, the shape or the
    // colour depth. The 32-bit one even holds the same pixels as the good picture above.
    struct {
        std::string name, file;
    } bad[] = {
        {"not square", bmpfile(2, 1, {{'a', 'b', 'c'}, {0, 0, 0}})},
        {"32-bit", bmpfile(2, 2, {{'h', 'e', 'l'}, {'l', 'o', 9}, {1, 0, 0}, {200, 1, 1}}, 32)},
        {"no end pixel", bmpfile(1, 1, {{200, 0, 0}})},
        {"not a bitmap", "BMxx not really a picture file at all"},
    };
    for (auto& c : bad) {
        EXPECT_FALSE(io.picturetodata(c.file, error)) << c.name;
        EXPECT_EQ(c.file, "") << c.name;
        EXPECT_EQ(error, "Unknown format") << c.name;
    }
}

TEST(tio, PackedListInAPictureUnwrapsInThreePasses) {
    tio io;
    std::string data = packed("LST!", {{"face.txt", std::string(500, 'f')}, {"hand.txt", "h"}}), error;
    ASSERT_TRUE(io.pack(data, error));
    ASSERT_EQ(data.substr(0, 3), "C!1");
    // Three bytes fit into a pixel, rounded up: 100 bytes need 34 pixels. The side is the smallest
    // whole number whose square holds these and two more, here 6, so the end pixel is sure to have
    // a place.
    const int64_t p = (static_cast<int64_t>(data.size()) + 2) / 3;
    const int w = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(p + 2))));
    plat::bitmap picture(w, w);
    // White has red 255, which cannot be taken for an end pixel, whose red is a filler count from
    // 0 to 2.
    picture.clear(plat::rgb(255, 255, 255));
    for (size_t i = 0; i < data.size(); ++i) {
        const auto pixel = static_cast<int>(i / 3);
        // Bitmap rows keep blue first, so the first byte of each three goes to offset 2, the red
        // one. Byte 4 belongs to pixel 1 and lands at 3 + 2 - 1 = 4, its green.
        picture.row(pixel / w)[(pixel % w) * 3 + 2 - i % 3] = static_cast<uint8_t>(data[i]);
    }
    // Pixel p, counted from 0, is the first one after the data. For 100 bytes its red is 3 * 34 -
    // 100 = 2.
    picture.setpixel(static_cast<int>(p % w), static_cast<int>(p / w),
                     plat::rgb(static_cast<int>(3 * p - static_cast<int64_t>(data.size())), 0, 0));
    std::string file;
    ASSERT_TRUE(plat::encodebmp(picture, file));

    tnamevalue archive;
    ASSERT_TRUE(io.unwrap(file, &archive, 4, error)) << error;
    EXPECT_EQ(archive.kind(), 4);
    EXPECT_EQ(archive.data("face.txt"), std::string(500, 'f'));
    EXPECT_EQ(archive.data("hand.txt"), "h");
}

TEST(tio, LettersDecodeLowNibbleFirst) {
    tio io;
    // Characters other than the sixteen letters are skipped, so pairs may be split by line breaks.
    // A letter left without a partner is dropped, and even an empty result counts as success.
    struct {
        std::string text, want;
    } cases[] = {{"bdce", "\x31\x42"}, {"b-d\r\nc", "\x31"}, {"b", ""}, {"", ""}, {"pp", "\xff"}};
    for (auto c : cases) {
        std::string error;
        EXPECT_TRUE(io.lettersdecode(c.text, error));
        EXPECT_EQ(c.text, c.want);
    }
}

} // namespace
} // namespace tolvex
