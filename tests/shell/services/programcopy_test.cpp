/*
 * Checks how a copy of the program is made that carries its own settings and content. Such a copy
 * is the program's bytes, the pack marker, then settings and content, each behind a four-byte
 * length; readappendedpack takes them apart again. buildcopy joins ready-made parts, while
 * packprogram first writes the settings lines, enciphers the content when there is a password and
 * can swap in a new main icon. Short made-up bytes serve as the program, except where the built
 * binary is packed and ImageMagick reads its icon.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/general/littleendian.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "imaging/codecs/ico.h"
#include "imaging/codecs/mainicon.h"
#include "platform/gfx/bmp.h"
#include "core/services/resources.h"
#include "core/services/shellservices.h"
#include "support/commandoutput.h"
#include "support/processstate.h"
#include "support/temproot.h"

namespace {

using namespace tolvex;

std::string le32(uint32_t v) {
    std::string s;
    putle(s, v);
    return s;
}

TEST(buildcopy, onepackafterthebareprogramwithakindprefixedcontent) {
    const std::string program = "ELF-program-bytes";
    const std::string packed = program + packmarker() + le32(2) + "ab" + le32(8) + "raw:old!";
    // Content that opens with a kind such as pay: is stored as it is; other content, the
    // two-letter ab: included, gets raw: in front, so empty content still becomes a four-byte
    // part.
    const struct {
        std::string from, settings, content, stored;
    } cases[] = {
        {program, "$system$.switch: /ecc\r\n", "card", "raw:card"},
        {packed, "", "pay:\x01\x02", "pay:\x01\x02"}, // the old pack is dropped, not nested
        {program, "", "", "raw:"},
        {program, "", "ab:", "raw:ab:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        std::string copy, error;
        ASSERT_TRUE(tmisc::buildcopy(c.settings, c.content, copy, error, c.from));
        // Built on the bare program even where the source is packed, so the check fails if any
        // byte of the old pack survives.
        EXPECT_EQ(copy, program + packmarker() + le32(uint32_t(c.settings.size())) + c.settings +
                            le32(uint32_t(c.stored.size())) + c.stored);
        std::string settings, payload;
        ASSERT_TRUE(readappendedpack(copy, settings, payload));
        EXPECT_EQ(settings, c.settings);
        EXPECT_EQ(payload, c.stored);
    }
}

TEST(buildcopy, nothingtocopyfromfails) {
    std::string copy = "left", error;
    // The marker stands at the very start, so no program bytes remain in front of it; the failure
    // also empties the copy.
    EXPECT_FALSE(tmisc::buildcopy("", "x", copy, error, packmarker() + le32(0) + le32(0)));
    EXPECT_EQ(copy, "");
    EXPECT_EQ(error, "Task failed");
}

TEST(tmisc, PackPartsReadBackAndRefuseLengthsPastTheEnd) {
    struct partcase {
        const char* what;
        std::string data;
        int32_t start, total;
        bool read;
        std::string part;
        int32_t after; // the position afterwards
    };
    const std::string two = le32(2) + "ab";
    // Positions count from 1. In the first row the length takes bytes 1 to 4 and the part 5 and 6,
    // leaving 7. A refused length leaves the position behind its four bytes, at 5; a length that
    // cannot be read leaves it where it was. The total sets the limit even where the data goes on.
    const partcase cases[] = {
        {"a part", two + "x", 1, 7, true, "ab", 7},
        {"an empty part", le32(0), 1, 4, true, "", 5},
        {"at a later position", "zz" + two, 3, 8, true, "ab", 9},
        {"running past the total", two, 1, 5, false, "", 5},
        {"the total shorter than the data", two + "cd", 1, 5, false, "", 5},
        {"bit 31 set", le32(0x80000002u) + "ab", 1, 6, false, "", 5},
        {"a position of 0", two, 0, 6, false, "", 0},
        {"length bytes cut short", "\x02\x00\x00", 1, 3, false, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t position = c.start;
        std::string part = "left";
        EXPECT_EQ(tmisc::readpart(position, c.total, c.data, part), c.read);
        EXPECT_EQ(part, c.part);
        EXPECT_EQ(position, c.after);
    }
    int32_t position = 2, value = 0;
    // The number lies in bytes 2 to 5, just inside the total of 5. From position 3 it would need
    // byte 6, so the second read fails without moving.
    EXPECT_TRUE(tmisc::readint32(position, 5, "x" + le32(0xFFFFFFFEu), value));
    EXPECT_EQ(value, -2);
    EXPECT_EQ(position, 6);
    position = 3;
    EXPECT_FALSE(tmisc::readint32(position, 5, "x" + le32(1), value));
    EXPECT_EQ(position, 3);

    int used = 0;
    std::string buffer;
    ASSERT_TRUE(tmisc::packint(used, buffer, 0x01020304));
    ASSERT_TRUE(tmisc::packpart(used, buffer, "hi"));
    ASSERT_TRUE(tmisc::packpart(used, buffer, ""));
    ASSERT_TRUE(tmisc::packfinish(used, buffer));
    EXPECT_EQ(buffer, std::string("\x04\x03\x02\x01", 4) + le32(2) + "hi" + le32(0));
}

// A picture whose every pixel differs, with an opaque top-left corner.
plat::bitmap newicon() {
    plat::bitmap b(32, 32);
    // Red tells the column and green the row; the extremes, 31 * 8 = 248 and 255 - 31 * 4 = 131,
    // stay inside a byte.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            b.setpixel(x, y, plat::rgb(x * 8, y * 8, 255 - x * 4));
    return b;
}

std::string bmpof(const plat::bitmap& b) {
    std::string data;
    EXPECT_TRUE(plat::encodebmp(b, data));
    return data;
}

std::string mainiconimage() {
    std::string icon, error;
    EXPECT_TRUE(loadresource("mainicon", icon, error)) << error;
    // An icon file opens with a 6-byte header and a 16-byte entry for its one picture; the picture
    // data that findmainicon looks for follows these 22 bytes.
    return icon.substr(22);
}

size_t occurrences(const std::string& data, const std::string& what) {
    size_t n = 0;
    for (size_t at = data.find(what); at != std::string::npos; at = data.find(what, at + 1))
        ++n;
    return n;
}

TEST(tmisc, PackProgramWritesTheSettingsLinesAndKindPrefixedContent) {
    processstate state;
    const std::string program = "ELF-program-bytes";
    tmisc misc;
    std::string copy, error;
    ASSERT_TRUE(
        misc.packprogram("", "", "", "$system$.scheme: abc\r\n", "", "", "", "the card", true, copy, error, program))
        << error;
    // An empty switch is written as /view and an empty title still gets its line; the lines passed
    // in come last.
    const std::string settings = "$system$.switch: /view\r\n$system$.title: \r\n$system$.fullscreen: 1\r\n"
                                 "$system$.scheme: abc\r\n";
    EXPECT_EQ(copy, program + packmarker() + le32(uint32_t(settings.size())) + settings + le32(12) + "raw:the card");

    // With a password the content travels enciphered and opens with it again.
    ASSERT_TRUE(misc.packprogram("/ecc", "secret", "Card", "", "", "", "", "the card", false, copy, error, program));
    std::string lines, content;
    ASSERT_TRUE(readappendedpack(copy, lines, content));
    EXPECT_EQ(lines, "$system$.switch: /ecc\r\n$system$.title: Card\r\n$system$.fullscreen: 0\r\n");
    ASSERT_EQ(content.substr(0, 4), "sec:");
    std::string password = "secret", body = content.substr(4);
    EXPECT_NE(body, "the card");
    ASSERT_TRUE(misc.opensecurecontent(nullptr, password, body));
    EXPECT_EQ(body, "the card");

    EXPECT_FALSE(misc.packprogram("", "", "", "", "", "", "", "x", false, copy, error, packmarker()));
    EXPECT_EQ(copy, "");
    EXPECT_EQ(error, "Task failed");
}

TEST(tmisc, PackProgramPutsTheFirstPictureThatConvertsInPlaceOfTheMainIcon) {
    processstate state;
    const std::string image = mainiconimage();
    const std::string program = "head" + image + "tail";
    tmisc misc;
    int32_t position = 1, length = 0, bits = 0;
    ASSERT_TRUE(findmainicon(program, position, length, bits));
    EXPECT_EQ(position, 5);
    EXPECT_EQ(length, static_cast<int32_t>(image.size()));
    EXPECT_EQ(bits, 24);
    position = 6;
    EXPECT_FALSE(findmainicon(program, position, length, bits)); // searched from the position on

    std::string copy, error;
    ASSERT_TRUE(
        misc.packprogram("", "", "", "", "not a picture", bmpof(newicon()), "", "c", false, copy, error, program));
    // The new picture fills exactly the bytes of the old one, so nothing behind it shifts and the
    // marker starts where the program ended.
    EXPECT_EQ(copy.find(packmarker()), program.size());
    EXPECT_EQ(copy.substr(0, 4), "head");
    EXPECT_EQ(copy.substr(4 + image.size(), 4), "tail");
    EXPECT_NE(copy.substr(4, image.size()), image);
    tbitmapenhanced back;
    std::string ico;
    ASSERT_TRUE(loadresource("mainicon", ico, error));
    // The picture in the copy has no file header, so the original's 22 bytes go in front to make
    // it readable; they still fit because the length is unchanged.
    ico.replace(22, std::string::npos, copy.substr(4, image.size()));
    ASSERT_TRUE(readico(&back, 32, error, ico)) << error;
    const plat::bitmap expected = newicon();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(back.pixel(x, y), expected.pixel(x, y)) << x << "," << y;

    // Pictures that do not convert leave the icon as it was; so does a program without it.
    ASSERT_TRUE(misc.packprogram("", "", "", "", "junk", "", "more junk", "c", false, copy, error, program));
    EXPECT_EQ(copy.substr(0, program.size()), program);
    ASSERT_TRUE(misc.packprogram("", "", "", "", bmpof(newicon()), "", "", "c", false, copy, error, "no icon here"));
    EXPECT_EQ(copy.substr(0, 12), "no icon here");
}

std::string readnative(const std::string& path) {
    // A file that cannot be opened gives an empty string without an error, which the caller's size
    // check then catches.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(tmisc, CopyOfTheBuiltProgramShowsItsNewIconToImageMagick) {
    processstate state;
    const std::string program = readnative(TOLVEX_BUILD_DIR "/tolvex");
    ASSERT_GT(program.size(), 100000u);
    const std::string image = mainiconimage();
    // The picture stands in one place only, so replacing the one that findmainicon finds leaves no
    // old one behind.
    EXPECT_EQ(occurrences(program, image), 1u);

    tmisc misc;
    std::string copy, error;
    ASSERT_TRUE(misc.packprogram("/ecc", "", "A card", "$system$.scheme: c2NoZW1l\r\n", bmpof(newicon()), "", "",
                                 "card content", false, copy, error, program))
        << error;
    // Searched in the original: the copy keeps its layout, so the same position and length cut the
    // new picture out of the copy.
    int32_t position = 1, length = 0, bits = 0;
    ASSERT_TRUE(findmainicon(program, position, length, bits));
    EXPECT_EQ(occurrences(copy, image), 0u);

    // The icon file the copy's own bytes make, read by an independent decoder.
    std::string ico;
    ASSERT_TRUE(loadresource("mainicon", ico, error));
    ico.replace(22, std::string::npos, copy.substr(static_cast<size_t>(position - 1), static_cast<size_t>(length)));
    testsupport::scratchfolder folder;
    folder.put("copy.ico", ico);
    // Writes raw pixels, three bytes each, from the top row on. Error output is dropped, so a
    // failed run shows up as a wrong size: 32 * 32 * 3 = 3072 bytes are due.
    const std::string rgb = commandoutput("/usr/bin/convert '" + folder.n("copy.ico") + "' -depth 8 rgb:- 2>/dev/null");
    ASSERT_EQ(rgb.size(), 32u * 32 * 3);
    const plat::bitmap expected = newicon();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const size_t at = (size_t(y) * 32 + x) * 3;
            ASSERT_EQ(plat::rgb(uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2])), expected.pixel(x, y))
                << x << "," << y;
        }

    std::string settings, content;
    ASSERT_TRUE(readappendedpack(copy, settings, content));
    EXPECT_EQ(settings, "$system$.switch: /ecc\r\n$system$.title: A card\r\n$system$.fullscreen: 0\r\n"
                        "$system$.scheme: c2NoZW1l\r\n");
    EXPECT_EQ(content, "raw:card content");

    std::string second;
    // Packs from a copy that already carries a pack. One marker in the result means that the old
    // pack was cut off and that the program's own bytes do not hold the marker whole, where the
    // cut would fall too early.
    ASSERT_TRUE(misc.packprogram("/view", "", "", "", "", "", "", "again", false, second, error, copy));
    EXPECT_EQ(occurrences(second, packmarker()), 1u);
    ASSERT_TRUE(readappendedpack(second, settings, content));
    EXPECT_EQ(content, "raw:again");
    // The copy's program bytes, with their new icon, carry on unchanged.
    EXPECT_EQ(second.substr(0, second.find(packmarker())), copy.substr(0, copy.find(packmarker())));
}

} // namespace
