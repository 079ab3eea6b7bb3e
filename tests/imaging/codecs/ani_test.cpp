/*
 * Tests writing and reading of animated cursors, which are RIFF files of form ACON. Small helpers
 * build such files byte by byte, and strip paints the matching bitmap, a row of 16 x 16 cells with
 * one letter and colour for each. The writer's output is compared with a file built by hand or
 * probed at fixed offsets. The reader gets its input from the writer or from the helpers, which
 * can also produce headers and sizes that do not fit the data.
 */
#include "imaging/codecs/ani.h"

#include "imaging/codecs/ico.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvex {
namespace {

uint32_t get32(const std::string& d, size_t at) {
    uint32_t v = 0;
    // Starts at the highest byte, at + 3, since the value is stored low byte first. The cast to
    // uint8_t keeps bytes from 128 up from being sign-extended into the result.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(d[at + i]);
    return v;
}

std::string le(std::initializer_list<uint32_t> values) {
    std::string s;
    // Writes the low byte first, the reverse of get32: 36 becomes the bytes 36, 0, 0, 0.
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>(v >> (8 * i) & 255));
    return s;
}

std::string chunk(const std::string& name, const std::string& content) {
    // The name must have four characters, hence the blank in "seq ". The size counts the content
    // alone. No pad byte is added, so the content should have an even length, as RIFF aligns
    // chunks to two bytes.
    return name + le({static_cast<uint32_t>(content.size())}) + content;
}

std::string anih(uint32_t frames, uint32_t steps, uint32_t rate) {
    // Nine values of four bytes make the 36 that the first one states. The rate is in sixtieths of
    // a second, and the final 1 says the frames are stored as icons.
    return chunk("anih", le({36, frames, steps, 0, 0, 24, 0, rate, 1}));
}

std::string riff(const std::string& body) {
    // The size leaves out the first eight bytes but includes the four of ACON, hence the + 4.
    return "RIFF" + le({static_cast<uint32_t>(body.size() + 4)}) + "ACON" + body;
}

// A 16 x 16 cell filled with one colour.
plat::color cellcolour(char name) {
    switch (name) {
    case 'A':
        return plat::rgb(200, 10, 10);
    case 'B':
        return plat::rgb(10, 200, 10);
    case 'C':
        return plat::rgb(10, 10, 200);
    default:
        return plat::rgb(90, 90, 90);
    }
}

// A strip of 16 x 16 cells named by letters.
void strip(tbitmapenhanced& b, const std::string& cells, int delay) {
    // The letter count sets the width: "ABAC" gives 64 x 16, and x = 35 falls in cell 35 / 16 = 2,
    // the second A.
    b.setsize(16 * static_cast<int>(cells.size()), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setpixel(x, y, cellcolour(cells[x / 16]));
    b.info.frames = static_cast<int>(cells.size());
    b.info.cellwidth = 16;
    b.info.cellheight = 16;
    b.info.delay = delay;
}

std::string curof(char name) {
    tbitmapenhanced cell;
    strip(cell, std::string(1, name), 0);
    cell.info.frames = 1;
    std::string out, error;
    // Uses 24 bits like the writeani call it is compared with; another depth would give different
    // bytes.
    EXPECT_TRUE(writeico(&cell, "cur", error, out, 24));
    return out;
}

TEST(aniwriter, RepeatedFramesAreStoredOnceAndSequenced) {
    tbitmapenhanced b;
    strip(b, "ABAC", 100);
    std::string out, error;
    ASSERT_TRUE(writeani(&b, 24, error, out));
    EXPECT_EQ(error, "");
    const std::string icons =
        "fram" + chunk("icon", curof('A')) + chunk("icon", curof('B')) + chunk("icon", curof('C'));
    // Four steps show three stored icons, and 0, 1, 0, 2 spells out A, B, A, C. 100 ms is 6
    // sixtieths of a second. The flags are 3 here, icon data plus a sequence, so the header is
    // written out instead of using anih.
    const std::string expected =
        riff(chunk("anih", le({36, 3, 4, 0, 0, 24, 0, 6, 3})) + chunk("seq ", le({0, 1, 0, 2})) + chunk("LIST", icons));
    EXPECT_EQ(out, expected);
}

TEST(aniwriter, NoSequenceWithoutRepeatsAndRatesFromDelays) {
    // Delay in milliseconds and the expected rate: 20 ms is 1.2 sixtieths and becomes 1, while 5
    // ms is 0.3 and is raised to 1, so the rate does not drop to 0.
    const int cases[][2] = {{100, 6}, {20, 1}, {5, 1}, {500, 30}, {1000, 60}};
    for (const auto& c : cases) {
        tbitmapenhanced b;
        strip(b, "ABC", c[0]);
        std::string out, error;
        ASSERT_TRUE(writeani(&b, 0, error, out));
        // The header values start at offset 20, after 12 bytes of RIFF header and 8 of chunk
        // header. Frames are therefore at 24, steps at 28, bit depth at 40, rate at 48 and flags
        // at 52.
        EXPECT_EQ(get32(out, 4), out.size() - 8);
        EXPECT_EQ(out.substr(8, 8), "ACONanih");
        EXPECT_EQ(get32(out, 24), 3u); // distinct frames
        EXPECT_EQ(get32(out, 28), 3u); // steps
        EXPECT_EQ(get32(out, 48), uint32_t(c[1])) << c[0];
        EXPECT_EQ(get32(out, 52), 1u); // flags
        EXPECT_EQ(out.find("seq "), std::string::npos);
        EXPECT_EQ(get32(out, 40), 1u) << "each cell holds one colour";
    }
}

TEST(anireader, ReadsBackWhatWasWritten) {
    tbitmapenhanced b;
    strip(b, "ABAC", 100);
    b.info.transparent = 0;
    std::string out, error;
    ASSERT_TRUE(writeani(&b, 24, error, out));
    for (bool enhanced : {true, false}) {
        tbitmapenhanced back;
        // The cast picks the overload for a plain bitmap at compile time, though the object is the
        // same type; only the pixels are checked for that one.
        ASSERT_TRUE(enhanced ? readani(&back, error, out) : readani(static_cast<plat::bitmap*>(&back), error, out));
        ASSERT_EQ(back.width(), 64);
        ASSERT_EQ(back.height(), 16);
        for (int x = 0; x < 64; x += 5)
            EXPECT_EQ(back.pixel(x, 7), cellcolour("ABAC"[x / 16])) << x;
        if (enhanced) {
            EXPECT_EQ(back.info.frames, 4);
            EXPECT_EQ(back.info.delay, 100);
            EXPECT_EQ(back.info.cellwidth, 16);
            EXPECT_EQ(back.info.depth, 24);
            EXPECT_EQ(back.info.transparent, 0);
        }
    }
}

TEST(anireader, DelaysFromRateChunkAndDisplayRate) {
    const std::string icon = chunk("LIST", "fram" + chunk("icon", curof('A')));
    struct ratecase {
        std::string body;
        int delay;
    };
    // One rate unit counts as 16.666 ms: 128000000 gives 2133248000, and 7 gives 116.662, rounded
    // to 117. Rate 1 would give 17 but comes out as 20, the shortest delay. A rate chunk overrides
    // the header: 6, 6, 12 average 8, so 133 and not 100. Chunk order does not matter, and
    // 0xFFFFFFFF is a huge rate, not -1.
    const ratecase cases[] = {
        {anih(1, 3, 6) + chunk("rate", le({6, 6, 12})) + icon, 133},
        {anih(1, 1, 1) + icon, 20},
        {anih(1, 1, 6) + icon, 100},
        {icon + chunk("rate", le({7, 8})) + anih(1, 1, 60), 117}, // mean 7
        {anih(1, 1, 128000000) + icon, 2133248000},
        {anih(1, 1, 200000000) + icon, INT32_MAX}, // past what the record holds
        {anih(1, 1, 0xFFFFFFFF) + icon, INT32_MAX},
        {anih(1, 2, 6) + chunk("rate", le({0xFFFFFFFF, 0xFFFFFFFF})) + icon, INT32_MAX},
    };
    for (const auto& c : cases) {
        tbitmapenhanced b;
        std::string error;
        ASSERT_TRUE(readani(&b, error, riff(c.body))) << error;
        EXPECT_EQ(b.info.delay, c.delay);
    }
}

TEST(anireader, BadInputIsBoundedByTheData) {
    const std::string a = chunk("icon", curof('A')), b = chunk("icon", curof('B'));
    std::string falsesize = riff(anih(2, 2, 6) + chunk("LIST", "fram" + a + b));
    falsesize.replace(4, 4, le({0x7FFFFFF0}));
    std::string manyicons;
    // Fifty more icons than a strip of the greatest width can hold.
    for (int i = 0; i < plat::maxbitmapside / 16 + 50; ++i)
        manyicons += i % 2 ? a : b;
    std::string chunkpast = riff(anih(2, 2, 6) + chunk("LIST", "fram" + a + b));
    // The second icon is the last b.size() bytes, and its size field follows the four-byte name.
    chunkpast.replace(chunkpast.size() - b.size() + 4, 4, le({0x100000})); // second icon runs off
    struct badcase {
        const char* what;
        std::string data;
        bool ok;
        const char* error;
        int width;
    };
    // Bad sizes and counts are cut to what the data or the strip can hold, while a missing icon, a
    // header without steps or a damaged icon fails. Icons are accepted outside a LIST as well.
    const badcase cases[] = {
        {"not RIFF", "RIFX" + riff(a).substr(4), false, "Unknown format", 0},
        {"empty", "", false, "Unknown format", 0},
        {"no icons", riff(anih(1, 1, 6)), false, "Unknown format", 0},
        {"no steps", riff(anih(1, 0, 6) + a), false, "Data corrupt", 0},
        {"short header", riff(chunk("anih", le({36, 1})) + a), false, "Data corrupt", 0},
        {"a million steps keep the frames that fit", riff(anih(1, 1000000, 6) + a), true, "", plat::maxbitmapside},
        {"steps past the strip after the icon", riff(a + anih(1, 5000, 6)), true, "", plat::maxbitmapside},
        {"more icons than fit", riff(anih(1100, 1100, 6) + chunk("LIST", "fram" + manyicons)), true, "",
         plat::maxbitmapside},
        {"false RIFF size", falsesize, true, "", 32},
        {"chunk past the data", chunkpast, true, "", 32},
        {"broken icon", riff(anih(1, 1, 6) + chunk("icon", curof('A').substr(0, 200))), false, "Data corrupt", 0},
    };
    for (const auto& c : cases) {
        tbitmapenhanced t;
        std::string error;
        EXPECT_EQ(readani(&t, error, c.data), c.ok) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // A failed read promises nothing about the bitmap, so the width 0 in those rows is not
        // compared.
        if (c.ok) {
            EXPECT_EQ(t.width(), c.width) << c.what;
            EXPECT_EQ(t.info.frames, c.width / 16) << c.what;
        }
    }
}

TEST(anireader, SequenceValuesNamingNoIconLeaveCellsWhite) {
    const std::string body = anih(2, 4, 6) + chunk("seq ", le({1, 99, 0})) +
                             chunk("LIST", "fram" + chunk("icon", curof('A')) + chunk("icon", curof('B')));
    tbitmapenhanced t;
    std::string error;
    ASSERT_TRUE(readani(&t, error, riff(body))) << error;
    ASSERT_EQ(t.width(), 64);
    // The probes sit at 3 + 16 * cell. Entry 1 puts B in cell 0, 99 names no icon, entry 0 puts A
    // in cell 2, and cell 3 has no entry.
    EXPECT_EQ(t.pixel(3, 3), cellcolour('B'));
    EXPECT_EQ(t.pixel(19, 3), plat::color(0xFFFFFF));
    EXPECT_EQ(t.pixel(35, 3), cellcolour('A'));
    EXPECT_EQ(t.pixel(51, 3), plat::color(0xFFFFFF)) << "no sequence entry";
}

TEST(anireader, TransparentCursorKeepsKeyAndHotSpot) {
    tbitmapenhanced b;
    strip(b, "AB", 50);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            if (x % 16 < 4) b.setpixel(x, y, 0xFFFFFF);
    b.info.transparent = 1;
    std::string out, error;
    ASSERT_TRUE(writeani(&b, 24, error, out));
    tbitmapenhanced back;
    ASSERT_TRUE(readani(&back, error, out)) << error;
    EXPECT_EQ(back.info.transparent, 1);
    EXPECT_EQ(back.info.hotx, 4);
    EXPECT_EQ(back.info.hoty, 4);
    EXPECT_EQ(back.pixel(2, 5), plat::color(0xFFFFFF));
    // x = 20 is column 4 of the second cell, the first one past its white columns.
    EXPECT_EQ(back.pixel(20, 5), cellcolour('B'));
}

} // namespace
} // namespace tolvex
