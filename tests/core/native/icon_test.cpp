/*
 * Builds small ICO and CUR files in memory and checks what ticon makes of them: which entry it
 * picks, how alpha and mask turn into pixels, where the hot spot comes from and which data it
 * refuses. A test describes its pictures as entry values; iconfile writes the directory and
 * appends what dib makes of them, and the bytes go to loadfromdata or, through a stream, to
 * loadfromstream. Expected pixels are 0xAARRGGBB, rows top to bottom. The last test skips loading
 * and sets the fields by hand to check drawing.
 */
#include <gtest/gtest.h>

#include "core/io/tstreamstr.h"
#include "core/native/counted.h"
#include "platform/gfx/canvas.h"

#include <string>
#include <vector>

namespace tolvex {
namespace {

void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 255);
    s += static_cast<char>((v >> 8) & 255);
}

// Low half first, so the bytes come out little-endian as the format wants: 0xFFFFFF gives FF FF FF
// 00.
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// One square entry as icon files store it: 32-bit rows with their alpha bytes (or zeros), or
// 1-bit rows (black and white by the red channel), then the AND mask from the alpha.
struct entry {
    int edge, bits;
    std::vector<uint32_t> argb; // rows top to bottom
    bool alphabytes = true;
};

entry filled(int edge, int bits, uint32_t argb) {
    return {edge, bits, std::vector<uint32_t>(static_cast<size_t>(edge) * edge, argb)};
}

// An icon's bitmap has no file header: 40 header bytes, for 1 bit two palette colours, then the
// colour rows and the mask rows, both bottom row first. The entry's own rows run top to bottom, so
// both loops count y down.
std::string dib(const entry& e) {
    std::string s;
    put32(s, 40);
    put32(s, e.edge);
    // The height field covers the colour rows and the mask rows together, hence twice the edge.
    put32(s, 2 * e.edge);
    put16(s, 1);
    put16(s, e.bits);
    // Sixteen header bytes are written so far; these zeros bring it to the 40 announced at its
    // start.
    s.append(24, '\0');
    if (e.bits == 1) {
        put32(s, 0);
        put32(s, 0xFFFFFF);
    }
    // Rows are padded to whole 4-byte units. With edge 8 a 1-bit row is (8 + 31) / 32 * 4 = 4
    // bytes; with edge 20 a 32-bit row is (640 + 31) / 32 * 4 = 80.
    const int colourrow = (e.edge * e.bits + 31) / 32 * 4, maskrow = (e.edge + 31) / 32 * 4;
    for (int y = e.edge - 1; y >= 0; --y) {
        std::string row(colourrow, '\0');
        for (int x = 0; x < e.edge; ++x) {
            const uint32_t p = e.argb[static_cast<size_t>(y) * e.edge + x];
            if (e.bits == 32) {
                row[4 * x] = static_cast<char>(p & 255);
                row[4 * x + 1] = static_cast<char>((p >> 8) & 255);
                row[4 * x + 2] = static_cast<char>((p >> 16) & 255);
                row[4 * x + 3] = e.alphabytes ? static_cast<char>(p >> 24) : 0;
            } else if ((p >> 16) & 255) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            }
        }
        s += row;
    }
    for (int y = e.edge - 1; y >= 0; --y) {
        std::string row(maskrow, '\0');
        for (int x = 0; x < e.edge; ++x)
            if ((e.argb[static_cast<size_t>(y) * e.edge + x] >> 24) == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        s += row;
    }
    return s;
}

// An ICO (type 1) or CUR (type 2) file of the entries; the hot spot goes into every entry.
std::string iconfile(const std::vector<entry>& entries, int type = 1, int hotx = 0, int hoty = 0) {
    std::string head, body;
    put16(head, 0);
    put16(head, type);
    put16(head, static_cast<uint32_t>(entries.size()));
    // Offsets count from the start of the file, past the 6-byte header and 16 bytes per entry.
    // With two entries the first picture lies at 38, and after a 16-pixel 32-bit one of 1128 bytes
    // the second lies at 1166.
    const uint32_t start = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const entry& e : entries) {
        const std::string d = dib(e);
        head += static_cast<char>(e.edge & 255);
        head += static_cast<char>(e.edge & 255);
        put16(head, 0);
        // A cursor keeps its hot spot in the two fields where an icon has planes and bit count.
        put16(head, type == 2 ? hotx : 1);
        put16(head, type == 2 ? hoty : e.bits);
        put32(head, static_cast<uint32_t>(d.size()));
        put32(head, start + static_cast<uint32_t>(body.size()));
        body += d;
    }
    return head + body;
}

// The distance to 32 decides first, then the bit count, then the order in the file: 20 is 12 away
// and beats 48 at 16, while 24 and 40 are both 8 away and the earlier one wins.
TEST(icon, TakesTheEntryNearest32WithTheMostColours) {
    const uint32_t red = 0xFFFF0000, white = 0xFFFFFFFF, blue = 0xFF0000FF, green = 0xFF00FF00;
    const struct {
        const char* name;
        std::vector<entry> entries;
        int edge;
        uint32_t pixel;
    } cases[] = {
        {"exact edge",
         {filled(16, 32, red), filled(32, 1, white), filled(32, 32, blue), filled(48, 32, green)},
         32,
         blue},
        {"nearest edge, any size", {filled(48, 32, green), filled(20, 32, red), filled(64, 32, blue)}, 20, red},
        {"most colours among equals", {filled(32, 32, blue), filled(32, 1, white)}, 32, blue},
        {"first among equals", {filled(24, 32, red), filled(40, 32, green)}, 24, red},
    };
    for (const auto& c : cases) {
        ticon icon;
        std::string error;
        ASSERT_TRUE(icon.loadfromdata(iconfile(c.entries), error)) << c.name;
        EXPECT_EQ(error, "");
        EXPECT_EQ(icon.width, c.edge) << c.name;
        EXPECT_EQ(icon.height, c.edge) << c.name;
        ASSERT_EQ(icon.pixels.size(), static_cast<size_t>(c.edge) * c.edge) << c.name;
        EXPECT_EQ(icon.pixels[0], c.pixel) << c.name;
    }
}

TEST(icon, BrokenEntriesGiveWayToTheNextBest) {
    std::string data = iconfile({filled(32, 32, 0xFF0000FF), filled(16, 32, 0xFFFF0000)});
    // The first picture starts at 6 + 2 * 16 = 38, and its bit count sits 14 bytes in. The
    // directory still says 32, so the damage shows in the picture's own header alone.
    data[6 + 32 + 14] = 7; // the nearer entry has a bit count no reader knows
    ticon icon;
    std::string error;
    ASSERT_TRUE(icon.loadfromdata(data, error)) << error;
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.pixels[5], 0xFFFF0000u);
}

// Without alpha bytes the mask can say just clear or opaque, so the half-clear third pixel comes
// out as 0xFF405060. The clear pixel is in the top row alone; a loader that kept the rows bottom
// up would put it at index 57 and fail.
TEST(icon, MaskOrAlphaMakeThePixelsClear) {
    entry e = filled(8, 32, 0xFF102030);
    e.argb[1] = 0x00FFFFFF; // clear
    e.argb[2] = 0x80405060; // half
    const struct {
        const char* name;
        entry e;
        uint32_t first, second, third;
    } cases[] = {
        {"alpha bytes", e, 0xFF102030, 0x00FFFFFF, 0x80405060},
        {"no alpha bytes: the mask",
         [&] {
             entry m = e;
             m.alphabytes = false;
             return m;
         }(),
         0xFF102030, 0, 0xFF405060},
        {"1 bit with mask",
         [] {
             entry m = filled(8, 1, 0xFFFFFFFF);
             m.argb[1] = 0;
             m.argb[2] = 0xFF000000;
             return m;
         }(),
         0xFFFFFFFF, 0, 0xFF000000},
    };
    for (const auto& c : cases) {
        ticon icon;
        std::string error;
        ASSERT_TRUE(icon.loadfromdata(iconfile({c.e}), error)) << c.name;
        EXPECT_EQ(icon.pixels[0], c.first) << c.name;
        // The colour under a clear pixel is left open, so just the alpha is compared.
        EXPECT_EQ(icon.pixels[1] >> 24, c.second >> 24) << c.name;
        EXPECT_EQ(icon.pixels[2], c.third) << c.name;
        // rows come out top to bottom
        EXPECT_EQ(icon.pixels[8 * 7], c.first) << c.name;
    }
}

TEST(icon, CursorsCarryTheirHotSpotAndStreamsLoadFromTheirPosition) {
    // The icon starts at byte 4 of the stream, while its offsets still count from its own header,
    // so the loader has to reckon from the starting position.
    std::string data = "junk" + iconfile({filled(16, 32, 0xFF00FF00)}, 2, 5, 9);
    tstreamstr stream(&data);
    stream.seek(4, 0);
    ticon icon;
    std::string error;
    ASSERT_TRUE(icon.loadfromstream(stream, error)) << error;
    EXPECT_EQ(icon.hotx, 5);
    EXPECT_EQ(icon.hoty, 9);
    // Reusing the object shows that the old hot spot is dropped. The icon's directory holds 1 and
    // 32 in those fields, which must not be taken for one.
    ASSERT_TRUE(icon.loadfromdata(iconfile({filled(16, 32, 0xFF00FF00)}, 1), error));
    EXPECT_EQ(icon.hotx, 0);
    EXPECT_EQ(icon.hoty, 0);
}

TEST(icon, RefusesDataThatHoldsNoIcon) {
    const std::string good = iconfile({filled(16, 32, 0xFF00FF00)});
    // Changes one byte of a good file. Byte 5 is the high byte of the count, so 10 there makes 10
    // * 256 + 1 = 2561 entries; 22 + 5 is the second byte of the picture's width, so 16 there
    // makes 16 * 256 + 16 = 4112.
    auto with = [&](size_t at, char v) {
        std::string d = good;
        d[at] = v;
        return d;
    };
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 6)},
        {"type 3", with(2, 3)},
        {"count 0", with(4, 0)},
        {"count past the data", with(5, 10)},
        {"offset past the data", with(6 + 15, 9)},
        {"edge past the limit", with(22 + 5, 16)},
        {"rows cut short", good.substr(0, good.size() - 100)},
    };
    for (const auto& c : cases) {
        ticon icon;
        std::string error;
        // A good picture goes in first, so that the checks below can tell whether a failed load
        // touched it.
        ASSERT_TRUE(icon.loadfromdata(good, error));
        EXPECT_FALSE(icon.loadfromdata(c.data, error)) << c.name;
        EXPECT_EQ(error, "Unknown format") << c.name;
        EXPECT_EQ(icon.width, 16) << c.name; // the old picture stays
        EXPECT_FALSE(icon.empty()) << c.name;
    }
    ticon none;
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.picture().valid());
}

TEST(icon, DrawsThroughItsAlphaAndGivesTheWindowPicture) {
    ticon icon;
    icon.width = 3;
    icon.height = 1;
    icon.pixels = {0x00FFFFFF, 0xFF0000FF, 0x80FF0000};
    plat::bitmap b(5, 2);
    b.clear(plat::rgb(0, 0, 0));
    plat::canvas c(b);
    c.setorigin(1, 0);
    // The origin moves the picture right by one: its three pixels land at x = 1, 2 and 3 in row 1.
    // The last has alpha 0x80, and 255 * 128 / 255 over black gives 128.
    icon.draw(c, 0, 1);
    EXPECT_EQ(b.pixel(1, 1), plat::rgb(0, 0, 0));   // clear
    EXPECT_EQ(b.pixel(2, 1), plat::rgb(0, 0, 255)); // opaque
    EXPECT_EQ(b.pixel(3, 1), plat::rgb(128, 0, 0)); // half over black
    EXPECT_EQ(b.pixel(2, 0), plat::rgb(0, 0, 0));   // nothing outside
    const plat::win::picture32 p = icon.picture();
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.pixels, icon.pixels);
}

} // namespace
} // namespace tolvex
