/*
 * These tests check icon and cursor files in both directions. Writer tests give bitmaps to
 * writeico and inspect directory, header, pixel and mask bytes at fixed offsets; reader tests feed
 * our own, assembled or damaged files to readico. Further tests cover rendering an icon object to
 * a bitmap, icon data under a size limit and icons made from other picture formats. The closing
 * tests exchange files with outside tools through a scratch folder. Throughout, transparent pixels
 * read back as pure white, and opaque white as (254, 255, 255).
 */
#include "imaging/codecs/ico.h"

#include "core/native/counted.h"
#include "imaging/codecs/gif.h"
#include "imaging/loading/imageload.h"
#include "tests/imaging/codecs/codectools.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// The key that readico gives to transparent pixels. It cannot also stand for opaque white, which
// is why that comes back with red one lower.
constexpr plat::color white = 0xFFFFFF;

// Low byte first, as icon files store numbers. The casts to uint8_t matter where char is signed: a
// byte such as 0xB0 would otherwise widen to a negative number and spoil the upper bits. The
// caller must make sure that at + 1 is inside the data.
uint32_t get16(const std::string& d, size_t at) {
    return static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8);
}
uint32_t get32(const std::string& d, size_t at) {
    return get16(d, at) | (get16(d, at + 2) << 16);
}

// A picture of about the given number of colours; its top-left colour appears only in the
// left column, so that as a key it leaves the rest opaque.
void picture(tbitmapenhanced& b, int edge, int colours, bool transparent) {
    // Pictures are square because the callers ask for icon edges, which spares the writer any
    // rescaling.
    b.setsize(edge, edge);
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            // One colour is reserved for the left column, so the pattern uses colours - 1: for 16
            // these are i = 0 to 14 plus the key. The max keeps the divisor at 1 or more.
            const int i = (x * 7 + y * 13) % std::max(colours - 1, 1);
            // Two colours leave no room for a separate key column, so this is a checkerboard of
            // key and white. Made transparent, half its pixels are clear and the white ones test
            // that opaque white survives.
            if (colours == 2)
                b.setpixel(x, y, (x + y) % 2 ? white : plat::rgb(9, 200, 90));
            else
                b.setpixel(x, y, x == 0 ? plat::rgb(9, 200, 90) : plat::rgb(i * 37 & 255, i * 11 & 255, i * 3 & 255));
        }
    b.info.transparent = transparent;
}

TEST(icosize, SnapsToMultiplesOfEightWithin16And256) {
    // Sizes round down to a multiple of 8 and are then held between 16 and 256: 100 gives 96, 47
    // gives 40 and 20 gives 16. Negative input ends at the lower limit as well.
    const int cases[][2] = {{10, 16}, {100, 96}, {300, 256}, {47, 40}, {16, 16}, {256, 256}, {-5, 16}, {20, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(snapiconsize(c[0]), c[1]) << c[0];
}

// Offsets used here: 6 directory bytes, then one 16-byte entry, so the bitmap header starts at 22.
// Each case is repeated for a different bit depth.
TEST(icowriter, DirectoryAndHeaderBytes) {
    // 100 x 60 gives edge 80, the mean of the sides, where snapping either side alone would give
    // 96 or 56. An edge of 256 does not fit the entry's single byte and is expected as 255, while
    // the header below holds the true 256.
    const struct {
        int width, height, depth;
        int edge, entrybyte, colours;
    } cases[] = {
        {100, 60, 24, 80, 80, 0}, {256, 256, 8, 256, 255, 256}, {32, 32, 4, 32, 32, 16}, {16, 16, 1, 16, 16, 2}};
    for (const auto& c : cases) {
        plat::bitmap b(c.width, c.height);
        b.clear(plat::rgb(10, 20, 30));
        std::string out, error;
        ASSERT_TRUE(writeico(&b, "ico", error, out, c.depth)) << error;
        // Type 1 marks an icon. The cursor test below expects 2 in the same place.
        EXPECT_EQ(get16(out, 2), 1u);
        EXPECT_EQ(static_cast<uint8_t>(out[6]), c.entrybyte);
        EXPECT_EQ(static_cast<uint8_t>(out[7]), c.entrybyte);
        EXPECT_EQ(get16(out, 8), static_cast<uint32_t>(c.colours)) << "a 256-colour entry reads bytes 0, 1";
        EXPECT_EQ(get16(out, 10), 1u) << "planes";
        EXPECT_EQ(get16(out, 12), static_cast<uint32_t>(c.depth)) << "bit count";
        EXPECT_EQ(get32(out, 22 + 4), static_cast<uint32_t>(c.edge));
        // The header's height counts the colour rows and the mask rows together, hence twice the
        // edge.
        EXPECT_EQ(get32(out, 22 + 8), static_cast<uint32_t>(2 * c.edge));
        EXPECT_EQ(get16(out, 22 + 14), static_cast<uint32_t>(c.depth));
        // The entry's size field covers everything after the first 22 bytes. Together with the
        // offset of 22 this shows that the file has no gap and no surplus.
        EXPECT_EQ(get32(out, 14) + 22, out.size());
        EXPECT_EQ(get32(out, 18), 22u);
    }
}

// Both depths do without a colour table, so the pixels start right after the header. Red, green
// and blue of the key are 9, 200 and 90, and (0, 0) has that colour.
TEST(icowriter, TransparentPixelsCarryTheMaskAndTheKey) {
    for (int depth : {24, 32}) {
        tbitmapenhanced b;
        picture(b, 16, 300, true);
        std::string out, error;
        ASSERT_TRUE(writeico(&b, "cur", error, out, depth)) << error;
        EXPECT_EQ(get16(out, 2), 2u);
        // In a cursor the two entry fields that hold planes and bit count in an icon hold the hot
        // spot. (0, 0) is the key and therefore clear, and (1, 1) is the first opaque pixel on the
        // diagonal.
        EXPECT_EQ(get16(out, 10), 1u) << "hot spot: the walk down the diagonal meets (1, 1)";
        EXPECT_EQ(get16(out, 12), 1u);
        tbitmapenhanced back;
        ASSERT_TRUE(readico(&back, 0, error, out));
        EXPECT_EQ(back.info.hotx, 1);
        EXPECT_EQ(back.info.hoty, 1);
        // 62 is 22 bytes of directory and entry plus the 40-byte header. A row is 48 or 64 bytes,
        // both multiples of 4, so no padding has to be counted.
        const size_t pixels = 62, row = 16 * depth / 8;
        const size_t top = pixels + 15 * row; // rows are stored bottom up
        // Pixels are stored blue, green, red, so the byte at +1 is green. At 24 bits `top` is 62 +
        // 15 * 48 = 782.
        EXPECT_EQ(static_cast<uint8_t>(out[top + 1]), 200) << "key colour written";
        if (depth == 32) {
            EXPECT_EQ(static_cast<uint8_t>(out[top + 3]), 1) << "alpha 1, not 0";
        }
        // The mask follows the 16 colour rows. Its rows of 16 bits are padded to 4 bytes and also
        // run bottom up, so the picture's top row is the last one. The highest bit is the leftmost
        // pixel.
        const size_t mask = pixels + 16 * row + 15 * 4;
        EXPECT_EQ(static_cast<uint8_t>(out[mask]), 0x80) << "only column 0 is transparent";
    }
}

// A picture whose size is no icon edge is fitted softly: the hard black and white halves of a
// 20 x 20 picture gain grey steps on the 16-pixel icon, and a transparent picture keeps its key.
TEST(icowriter, FitsOtherSizesSoftlyToTheSnappedEdge) {
    for (bool transparent : {false, true}) {
        tbitmapenhanced b;
        b.setsize(20, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) b.setpixel(x, y, x == 0 ? plat::rgb(9, 200, 90) : x < 10 ? 0 : white);
        b.info.transparent = transparent;
        std::string out, error;
        ASSERT_TRUE(writeico(&b, "ico", error, out, 24)) << error;
        tbitmapenhanced back;
        ASSERT_TRUE(readico(&back, 0, error, out)) << error;
        ASSERT_EQ(back.width(), 16);
        // One row is enough, since each row of the source is the same. `grey` counts any blended
        // colour: not black, not white in either form and not the untouched green.
        int grey = 0, key = 0;
        for (int x = 0; x < 16; ++x) {
            const plat::color c = back.pixel(x, 8);
            grey += c != 0 && c != plat::rgb(254, 255, 255) && c != white && c != plat::rgb(9, 200, 90);
            key += c == plat::rgb(9, 200, 90);
        }
        EXPECT_GT(grey, 0) << transparent;
        EXPECT_EQ(back.info.transparent, transparent);
        // In the opaque picture the one-pixel green column has to blend with its neighbours, so
        // its exact colour must be gone. With transparency the row is not held to this.
        if (!transparent) {
            EXPECT_EQ(key, 0);
        }
    }
}

TEST(icowriter, HotSpotPrefersTheSecondRow) {
    tbitmapenhanced b(8, 8);
    b.clear(plat::rgb(1, 1, 1));
    // The only pixel that differs from the key is at (0, 1), off the diagonal, so the function has
    // to find it by looking at the second row as well.
    b.setpixel(0, 1, plat::rgb(5, 5, 5));
    int x = -1, y = -1;
    EXPECT_TRUE(findhotspot(&b, plat::rgb(1, 1, 1), x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
    // Now the picture is all key and there is nothing to point at, so the result is false. With
    // clnone no colour counts as clear, and the same picture succeeds.
    b.setpixel(0, 1, plat::rgb(1, 1, 1));
    EXPECT_FALSE(findhotspot(&b, plat::rgb(1, 1, 1), x, y));
    EXPECT_TRUE(findhotspot(&b, clnone, x, y));
}

// The expected size identifies the result as 32 x 32 at 4 bits: 22 + 40 + 64 bytes of table + 512
// of pixels + 128 of mask = 766. At 24 bits it would be 3,262 bytes and at 8 bits 2,238, both over
// the limit of 1,500.
TEST(icowriter, ProgramIconFitsTheLimitAtTheFirstDepthThatFits) {
    tbitmapenhanced photo(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            photo.setpixel(x, y, plat::rgb(x * 6, y * 6, (x * y) & 255));
    std::string data, error;
    ASSERT_TRUE(writeico(&photo, "ico", error, data, 24));
    ASSERT_TRUE(programicondata(data, 1500, error)) << error;
    EXPECT_EQ(data.size(), 766u);
    // Offset 36 is the bit count in the bitmap header, which confirms the depth and not just the
    // total.
    EXPECT_EQ(get16(data, 22 + 14), 4u);
    // The data is changed in place, so the call needs a named string, and input that is no picture
    // has to be refused.
    std::string none = "not a picture";
    EXPECT_FALSE(programicondata(none, 1500, error));
}

TEST(icowriter, IconDataInANamedFormatIsTheFirstResultWhateverItsSize) {
    tbitmapenhanced photo(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            photo.setpixel(x, y, plat::rgb(x * 8, y * 8, 90));
    // The same edge of 20 becomes 16 in an icon but stays 20 in a GIF, and an edge of 0 gives 32.
    // The format name is matched whatever its case.
    const struct {
        const char* format;
        int edge;
        std::string signature; // empty: refused
        int width;             // of the picture the data holds
    } cases[] = {
        {"ico", 20, std::string("\0\0\1\0", 4), 16}, // edges snap for icons
        {"GIF", 20, "GIF89a", 20},                   // and stay for other formats
        {"bmp", 0, "BM", 32},
        {"nosuchformat", 20, "", 0},
    };
    for (const auto& c : cases) {
        // The starting value lets a refusal be told from an empty result: an unknown format must
        // leave the caller's data as it was.
        std::string data = "kept", error;
        const bool ok = makeicondata(&photo, data, error, c.format, 10, c.edge);
        EXPECT_EQ(ok, !c.signature.empty()) << c.format;
        if (!ok) {
            EXPECT_EQ(data, "kept");
            EXPECT_EQ(error, "Unknown format") << c.format;
            continue;
        }
        EXPECT_EQ(data.substr(0, c.signature.size()), c.signature) << c.format;
        tbitmapenhanced back;
        // The loader gets a copy, so `data` stays as makeicondata left it.
        std::string copy = data;
        ASSERT_TRUE(loadimage(&back, copy, error)) << c.format << error;
        EXPECT_EQ(back.width(), c.width) << c.format;
    }
}

TEST(icoreader, ReadsBackWhatItWrote) {
    for (int depth : {1, 4, 8, 24, 32})
        for (bool transparent : {false, true}) {
            // The counts stay within what each depth can hold (2, 16, and 200 of 256), so no
            // colour has to be reduced and the pixels can be compared exactly.
            const int colours = depth == 1 ? 2 : depth == 4 ? 16 : depth == 8 ? 200 : 1000;
            tbitmapenhanced b;
            picture(b, 32, colours, transparent);
            // picture() puts its key colour at (0, 0), and writeico uses the corner as the
            // transparent colour in the same way.
            const plat::color key = b.pixel(0, 0);
            std::string out, error;
            ASSERT_TRUE(writeico(&b, "ico", error, out, depth)) << error;
            tbitmapenhanced back;
            ASSERT_TRUE(readico(&back, 0, error, out)) << depth << error;
            EXPECT_EQ(back.info.depth, depth);
            EXPECT_EQ(back.info.icon32, depth == 32);
            EXPECT_EQ(back.info.transparent, transparent) << depth;
            int differ = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const plat::color c = b.pixel(x, y);
                    // The expected pixel has three cases, in this order: key colour in a
                    // transparent picture reads as white, any other white as (254, 255, 255), and
                    // the rest unchanged. Testing for the key first matters only if the key itself
                    // were white.
                    differ += back.pixel(x, y) != (transparent && c == key ? white
                                                   : c == white            ? plat::rgb(254, 255, 255)
                                                                           : c);
                }
            EXPECT_EQ(differ, 0) << depth << " " << transparent;
        }
}

// The picture is white all over and opaque. If the reader gave back pure white, each pixel would
// count as clear in code that treats white as the key.
TEST(icoreader, OpaqueWhiteStaysOffTheKey) {
    plat::bitmap b(16, 16);
    b.clear(white);
    std::string out, error;
    ASSERT_TRUE(writeico(&b, "ico", error, out, 24));
    tbitmapenhanced back;
    ASSERT_TRUE(readico(&back, 0, error, out));
    EXPECT_EQ(back.pixel(3, 3), plat::rgb(254, 255, 255));
    EXPECT_EQ(back.info.transparent, 0);
}

// One file of several entries, each an icon of our own writer.
std::string multiicon(const std::vector<int>& edges) {
    // The images are written first because each directory entry needs the length of its image and
    // the place where it will start.
    std::vector<std::string> images;
    for (int e : edges) {
        // The writer snaps every edge: a 20 x 20 entry is a 48 x 48 one with its header changed.
        const int written = e == 20 ? 48 : e;
        plat::bitmap b(written, written);
        // The red value equals the edge, so a single pixel tells a test which entry was read.
        b.clear(plat::rgb(e, 0, 0));
        std::string out, error;
        writeico(&b, "ico", error, out, 24);
        // Drops the writer's own directory and entry, which are replaced by a common one below,
        // and keeps header, pixels and mask.
        images.push_back(out.substr(22));
        // Offset 4 of the bitmap header is the width and offset 8 the doubled height. The old
        // values, 48 and 96, fit one byte, so changing the low byte is enough.
        if (e == 20) {
            images.back()[4] = 20;
            images.back()[8] = 40;
        }
    }
    std::string f("\0\0\1\0", 4);
    // Only the low byte of the count is set, and likewise one byte for each edge, so this helper
    // is limited to fewer than 256 entries and to edges below 256.
    f += static_cast<char>(edges.size());
    f += '\0';
    // The first image starts after the 6-byte head and 16 bytes for each entry, so at 70 for four
    // entries. Each later one follows directly on the one before.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) {
        // Colour count, planes and bit count stay zero, so the reader has to get the depth from
        // the bitmap header.
        std::string entry(8, '\0');
        entry[0] = entry[1] = static_cast<char>(edges[i]);
        // Size comes before offset in an entry, each as four bytes from the lowest up.
        for (uint32_t v : {static_cast<uint32_t>(images[i].size()), offset})
            for (int k = 0; k < 4; ++k)
                entry += static_cast<char>((v >> (8 * k)) & 255);
        f += entry;
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& im : images)
        f += im;
    return f;
}

TEST(icoreader, ChoosesTheLargestOrThePreferredEntry) {
    // The 20 x 20 entry is the largest by bytes but never a valid icon size.
    const std::string data = multiicon({16, 32, 48, 20});
    // A preference of 0 means the largest valid entry. A size that is missing gives another one:
    // 20 falls to 16 although an entry claims that size, and 64 gives 48.
    const int cases[][2] = {{0, 48}, {32, 32}, {16, 16}, {20, 16}, {64, 48}};
    for (const auto& c : cases) {
        tbitmapenhanced back;
        std::string error;
        ASSERT_TRUE(readico(&back, c[0], error, data)) << c[0];
        EXPECT_EQ(back.width(), c[1]) << c[0];
        EXPECT_EQ(back.pixel(0, 0), plat::rgb(c[1], 0, 0));
    }
}

TEST(icoreader, BadDirectoriesAndShortData) {
    const std::string good = multiicon({16});
    std::string type3 = good, count0 = good, count5000 = good, faroffset = good, shortrows = good;
    // Byte 2 is the file type, and only 1 for icons and 2 for cursors are known here.
    type3[2] = 3;
    count0[4] = 0;
    // 0x1388 is 5,000, low byte first, far more entries than the file could list.
    count5000[4] = static_cast<char>(0x88);
    count5000[5] = 0x13;
    // The offset changes from 22 to 127. That is still inside the 894 bytes, but the entry's 872
    // bytes would then end at 999, past the data.
    faroffset[18] = 0x7F;
    // Leaves the header whole but only 5 of the 16 pixel rows at 48 bytes each. The entry is
    // recognisable as an icon, so the failure is reported as corrupt data and not as an unknown
    // format.
    shortrows.resize(22 + 40 + 3 * 16 * 5);
    const struct {
        const char* name;
        std::string data;
        const char* error;
    } cases[] = {{"type 3", type3, "Unknown format"},           {"count 0", count0, "Unknown format"},
                 {"count 5,000", count5000, "Unknown format"},  {"offset past the data", faroffset, "Unknown format"},
                 {"rows end early", shortrows, "Data corrupt"}, {"five bytes", good.substr(0, 5), "Unknown format"}};
    for (const auto& c : cases) {
        tbitmapenhanced back;
        std::string error;
        EXPECT_FALSE(readico(&back, 0, error, c.data)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

// A pixel is kept when it looks nearly the same over both backgrounds, meaning it is almost
// opaque. Alpha 0xE6 (230 of 255) passes and alpha 0x64 (100) does not.
TEST(iconrendered, PixelsAlikeOverBlackAndGreyStayTheRestBecomeTheKey) {
    ticon icon;
    icon.width = 5;
    icon.height = 2;
    // opaque red, opaque white, clear, faint blue, nearly opaque green; twice
    const std::vector<uint32_t> row = {0xFFFF0000, 0xFFFFFFFF, 0x00123456, 0x640000FF, 0xE600FF00};
    // The row appears twice because the key mark overwrites (0, 0). Row 1 is free of it and shows
    // the first pixel's true result.
    icon.pixels = row;
    icon.pixels.insert(icon.pixels.end(), row.begin(), row.end());
    tbitmapenhanced b;
    std::string error;
    ASSERT_TRUE(readiconrendered(&b, &icon, error, "not read when an icon is given"));
    ASSERT_EQ(b.width(), 5);
    ASSERT_EQ(b.height(), 2);
    EXPECT_EQ(b.info.transparent, 1);
    EXPECT_EQ(b.pixel(0, 0), white) << "the key marks the corner";
    // The kept green is the colour as drawn over black: 255 * 230 / 255 = 230. Opaque white is
    // moved off the key as in readico.
    const plat::color expected[] = {plat::rgb(255, 0, 0), plat::rgb(254, 255, 255), white, white, plat::rgb(0, 230, 0)};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(b.pixel(x, 1), expected[x]) << x;

    // With nothing clear and a plain bitmap as target, the corner has to keep its own colour and
    // get no key mark.
    icon.pixels.assign(10, 0xFF204060);
    plat::bitmap plain;
    ASSERT_TRUE(readiconrendered(&plain, &icon, error, ""));
    EXPECT_EQ(plain.pixel(0, 0), plat::rgb(0x20, 0x40, 0x60));
}

// An icon that is given but empty fails even though data is passed along, so the data is no
// fallback for it.
TEST(iconrendered, NothingToRenderIsAnUnknownFormat) {
    ticon empty;
    const struct {
        const char* name;
        ticon* icon;
        std::string data;
    } cases[] = {
        {"no icon, no data", nullptr, ""}, {"empty icon", &empty, "data"}, {"no icon data", nullptr, "GIF89a"}};
    for (const auto& c : cases) {
        tbitmapenhanced b;
        std::string error;
        EXPECT_FALSE(readiconrendered(&b, c.icon, error, c.data)) << c.name;
        EXPECT_EQ(error, "Unknown format") << c.name;
    }
}

TEST(newiconfromimage, MakesTheIconOfTheFirstFrameAtItsNeededDepth) {
    plat::bitmap photo(40, 30);
    photo.clear(plat::rgb(200, 10, 10));
    // A 6 x 6 blue patch at the bottom right is the one part unlike the corner colour. With red as
    // the key it is all that stays opaque.
    for (int x = 34; x < 40; ++x)
        for (int y = 24; y < 30; ++y)
            photo.setpixel(x, y, plat::rgb(10, 10, 200));
    std::string bmp, gif, error;
    ASSERT_TRUE(bitmapdata(&photo, bmp, error));
    // Three cells of 16 x 16, the first green and the others blue, so any blue in the icon would
    // mean that a later frame was used.
    tbitmapenhanced strip(48, 16);
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 16; ++y)
            strip.setpixel(x, y, x < 16 ? plat::rgb(0, 128, 0) : plat::rgb(0, 0, 128));
    strip.info.frames = 3;
    ASSERT_TRUE(writegif(&strip, gif, error));
    // 40 x 30 has a mean side of 35 and gives an icon of 32. The colours are 0xAARRGGBB, so
    // 0xFFC80A0A is opaque (200, 10, 10).
    const struct {
        const char* name;
        std::string data;
        bool transparent;
        int edge;
        uint32_t corner, other; // pixels (0, 0) and (edge - 1, 0)
    } cases[] = {
        {"opaque", bmp, false, 32, 0xFFC80A0A, 0xFFC80A0A},
        {"transparent", bmp, true, 32, 0x00FFFFFF, 0x00FFFFFF},
        {"first frame", gif, false, 16, 0xFF008000, 0xFF008000}, // a cell of 16: no odd corner, all opaque
        {"no picture", "no picture", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ticon* icon = newiconfromimage(c.data, c.transparent);
        // Even data that is no picture yields an icon object, just an empty one. Callers therefore
        // test empty() and not for null.
        ASSERT_NE(icon, nullptr) << c.name;
        EXPECT_EQ(icon->width, c.edge) << c.name;
        if (c.edge) {
            EXPECT_EQ(icon->pixels[0] >> 24, c.corner >> 24) << c.name;
            // A clear pixel is checked by its alpha only, since the colour beneath has no visible
            // effect.
            if (c.corner >> 24) {
                EXPECT_EQ(icon->pixels[0], c.corner) << c.name;
            }
            EXPECT_EQ(icon->pixels[c.edge - 1] >> 24, c.other >> 24) << c.name;
            EXPECT_EQ(icon->pixels.back() >> 24, 0xFFu) << c.name << ": the odd corner stays";
        } else {
            EXPECT_TRUE(icon->empty());
        }
        // The caller owns the returned icon, so each round has to free its own.
        freeobj(icon);
    }
}

// Gives the tool tests a group of their own, with a new scratch folder for each test.
class icotools : public testing::toolfolder {};

// Pixels where a tool's RGBA reading of an icon differs from ours: transparent where ours
// is the white key, else the same colour (our opaque white is (254, 255, 255)).
int differing(const std::string& theirs, const plat::bitmap& ours, bool transparent) {
    const int edge = ours.width();
    // -1 cannot be a pixel count, so a tool that failed or gave another size is told apart from
    // wrong pixels. The return also protects the indexing below.
    if (theirs.size() != static_cast<size_t>(edge) * edge * 4) return -1;
    int differ = 0;
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            const size_t i = (static_cast<size_t>(y) * edge + x) * 4;
            // An alpha of 1 counts as clear because our 32-bit icons store 1, not 0, for
            // transparent pixels, and tools pass that value through.
            const bool clear = static_cast<uint8_t>(theirs[i + 3]) <= 1;
            const plat::color c = ours.pixel(x, y);
            // In a transparent icon, our white has to match a clear pixel in the tool's reading.
            // The last branch is the reverse: a pixel clear to the tool but coloured to us is a
            // difference.
            if (transparent && c == white) {
                differ += !clear;
            } else if (!clear) {
                const plat::color t = plat::rgb(static_cast<uint8_t>(theirs[i]), static_cast<uint8_t>(theirs[i + 1]),
                                                static_cast<uint8_t>(theirs[i + 2]));
                // The only colour difference allowed is opaque white, which our reader moves off
                // the key.
                differ += t != c && !(t == white && c == plat::rgb(254, 255, 255));
            } else {
                differ += 1;
            }
        }
    return differ;
}

TEST_F(icotools, ToolsReadOurIconsAndCursors) {
    for (int depth : {1, 4, 8, 24, 32})
        for (int edge : {16, 48, 256})
            for (bool transparent : {false, true}) {
                // As in the round trip above, the counts fit each depth, so edge and mask are what
                // vary here.
                const int colours = depth == 1 ? 2 : depth == 4 ? 16 : depth == 8 ? 200 : 1000;
                tbitmapenhanced b;
                picture(b, edge, colours, transparent);
                std::string out, error;
                // Edge 48 stands for cursors and the other two for icons, which covers both file
                // types without another loop.
                ASSERT_TRUE(writeico(&b, edge == 48 ? "cur" : "ico", error, out, depth));
                // writeico reduced a copy: the reader gives the pixels the file holds.
                tbitmapenhanced ours;
                ASSERT_TRUE(readico(&ours, 0, error, out));
                put("x.ico", out);
                // The file is named x.ico even when it holds a cursor, so the prefix tells
                // ImageMagick which format to read.
                const std::string magick = magickrgba(edge == 48 ? "cur:x.ico" : "ico:x.ico");
                EXPECT_EQ(differing(magick, ours, transparent), 0)
                    << "ImageMagick, depth " << depth << " edge " << edge << " transparent " << transparent;
                if (edge == 48) continue;
                // The parentheses keep the picture in x.pam. Without them, the redirection that
                // run() appends would send the output to tool.log.
                ASSERT_TRUE(run("(winicontopam x.ico >x.pam)"));
                const std::string pam = file("x.pam");
                const size_t header = pam.find("ENDHDR\n");
                // The tuple type must include alpha, since differing() expects four bytes a pixel.
                // The pixel data begins right after the 7 characters of the header's last line.
                ASSERT_NE(pam.find("TUPLTYPE RGB_ALPHA"), std::string::npos) << pam.substr(0, 60) << file("tool.log");
                EXPECT_EQ(differing(pam.substr(header + 7), ours, transparent), 0)
                    << "winicontopam, depth " << depth << " edge " << edge << " transparent " << transparent;
            }
}

TEST_F(icotools, WeReadMagickIcons) {
    // One file with three entries in the order 48, 32, 16, so the 16-pixel one is number 2 when
    // ImageMagick is asked for it below.
    ASSERT_TRUE(run("/usr/bin/convert -size 48x48 gradient:red-blue -define icon:auto-resize=48,32,16 m.ico"));
    tbitmapenhanced back;
    std::string error;
    ASSERT_TRUE(readico(&back, 0, error, file("m.ico"))) << error;
    EXPECT_EQ(back.width(), 48);
    ASSERT_TRUE(readico(&back, 16, error, file("m.ico"))) << error;
    EXPECT_EQ(back.width(), 16);
    const std::string theirs = testing::cleared(magickrgba("m.ico[2]"));
    // Depth 0 marks an entry that did not come through the ordinary bitmap path, and the pixel
    // comparison is left out for it.
    if (back.info.depth != 0) {
        ASSERT_EQ(theirs.size(), 16u * 16 * 4);
        int differ = 0;
        for (int i = 0; i < 256; ++i) {
            // The gradient runs from red to blue, so these two channels are the ones that change
            // from row to row.
            const plat::color c = back.pixel(i % 16, i / 16);
            differ += plat::getr(c) != static_cast<uint8_t>(theirs[4 * i]) ||
                      plat::getb(c) != static_cast<uint8_t>(theirs[4 * i + 2]);
        }
        EXPECT_EQ(differ, 0);
    }
}

// Their icons, each entry read by ours to the tool's pixels: ImageMagick's 1, 8 and 32-bit
// entries of one file, netpbm's, and the entries only the icon object takes (a 20-pixel edge,
// a PNG entry of 256).
TEST_F(icotools, WeReadTheirIcons) {
    // The order fixes the entry numbers used below: 16 pixels is [0], 32 is [1] and 48 is [2]. In
    // the last, -fx i/w makes alpha grow from left to right, so it has partly transparent pixels.
    const std::string magick3 = "/usr/bin/convert \\( -size 16x16 gradient:red-blue -colors 2 \\) "
                                "\\( -size 32x32 gradient:yellow-navy -colors 200 \\) "
                                "\\( -size 48x48 gradient:green-white -alpha set -channel A -fx i/w +channel \\) x.ico";
    const struct {
        const char* name;
        std::string make;
        // A `preferred` of 0 asks for the largest entry, and a `depth` of 0 means that the depth
        // is not checked.
        int preferred, edge, depth;
        const char* entry; // the entry as ImageMagick names it
    } cases[] = {
        {"magick 1 bit", magick3, 16, 16, 1, "x.ico[0]"},
        {"magick 8 bit", magick3, 32, 32, 8, "x.ico[1]"},
        {"magick 32 bit, soft alpha", magick3, 0, 48, 32, "x.ico[2]"},
        {"netpbm 4 bit, short table",
         "/usr/bin/convert -size 32x32 gradient:red-blue -colors 16 x.ppm && (pamtowinicon x.ppm >x.ico)", 0, 32, 4,
         "x.ico"},
        {"netpbm 8 bit with mask",
         "/usr/bin/convert -size 24x24 gradient:red-blue -alpha set -region 8x8+0+0 -alpha transparent +region "
         "-depth 8 x.pam && (pamtowinicon x.pam >x.ico)",
         0, 24, 8, "x.ico"},
        {"netpbm edge 20", "/usr/bin/convert -size 20x20 gradient:lime-navy x.ppm && (pamtowinicon x.ppm >x.ico)", 0,
         20, 0, "x.ico"},
        {"magick PNG entry",
         "/usr/bin/convert -size 256x256 gradient:red-blue -alpha set -region 30x20+0+0 -alpha transparent +region "
         "-define icon:auto-resize=256 x.ico",
         0, 256, 0, "x.ico"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(run(c.make)) << c.name << file("tool.log");
        tbitmapenhanced ours;
        std::string error;
        ASSERT_TRUE(readico(&ours, c.preferred, error, file("x.ico"))) << c.name << error;
        ASSERT_EQ(ours.width(), c.edge) << c.name;
        if (c.depth) {
            EXPECT_EQ(ours.info.depth, c.depth) << c.name;
        }
        // The tool is asked for the same entry that the reader chose, since two entries of
        // different edge would fail on size alone.
        EXPECT_EQ(differing(magickrgba(c.entry), ours, ours.info.transparent), 0) << c.name;
    }
    // A true cursor: ImageMagick writes the icon type, so the type and hot spot are set here.
    ASSERT_TRUE(run(magick3));
    std::string cursor = file("x.ico");
    // Byte 2 turns the file into a cursor. Entry 1 begins at 6 + 16 = 22, with the hot spot's x at
    // +4 and y at +6, where the icon had planes and bit count. Both were small numbers, so their
    // high bytes are already zero.
    cursor[2] = 2;
    cursor[6 + 16 + 4] = 7;
    cursor[6 + 16 + 6] = 3;
    tbitmapenhanced ours;
    std::string error;
    // Asking for 32 selects entry 1, the one just changed. The depth can no longer come from the
    // directory, so correct pixels show that it is taken from the bitmap header.
    ASSERT_TRUE(readico(&ours, 32, error, cursor)) << error;
    EXPECT_EQ(ours.info.hotx, 7);
    EXPECT_EQ(ours.info.hoty, 3);
    put("x.cur", cursor);
    EXPECT_EQ(differing(magickrgba("cur:x.cur[1]"), ours, ours.info.transparent), 0);
}

} // namespace
} // namespace tolvex
