/*
 * Checks how picture formats are recognised, first from the leading bytes of the data and then
 * from file names, and which formats keep frames and flips. The tables pair each input with its
 * expected answer, including near misses that must be refused. No picture is decoded here; the
 * functions under test judge by signature, extension or format name alone.
 */
#include "imaging/loading/imageformats.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using namespace std::string_literals;

// data is a std::string because many signatures hold zero bytes. binary and picture are expected
// for unrecognised data too, where both are 1.
struct sniffcase {
    std::string data;
    std::string format; // empty: not recognised
    int binary;
    int picture;
};

TEST(ImageFormatOf, NamesEachSignatureInOrder) {
    // The s suffix keeps zero bytes that a plain literal would lose. Letter signatures match in
    // either case, as "bm" and "p2" show, while the zlib bytes must match exactly. Similar starts
    // are told apart by what follows: "MZP" is EXE and "MZ" with 0x90 is DLL, and an icon header
    // with a count of 0 is no icon.
    const sniffcase cases[] = {
        {"BM\x36\0\0\0"s, "BMP", 1, 1},
        {"bm\x36\0\0\0"s, "BMP", 1, 1},
        {"\xD7\xCD\xC6\x9A\0\0"s, "WMF", 1, 1},
        {"\x01\0\0\0\x6C\0"s, "EMF", 1, 1},
        {"\0\0\x01\0\x01\0"s, "ICO", 1, 1},
        {"\0\0\0\0\x02\0"s, "ICO", 1, 1},
        {"\0\0\x01\0\0\0"s, "", 1, 1}, // no images counted
        {"\0\0\x02\0\x01\0"s, "CUR", 1, 1},
        {"RIFF\0\0\0\0ACONanih"s, "ANI", 1, 1},
        {"P3\n1 1", "PPM", 0, 1},
        {"P6\n1 1", "PPM", 1, 1},
        {"p2\n", "PGM", 0, 1},
        {"P5\n", "PGM", 1, 1},
        {"P1\n", "PBM", 0, 1},
        {"P4\n", "PBM", 1, 1},
        {"#define x_width 8", "XBM", 0, 1},
        {"t4abc#", "TEP", 0, 1},
        {"'T4abc" + std::string(30, 'a') + "#", "TEP", 0, 1},
        {"T7abc#", "", 1, 1},
        {"T4abc", "", 1, 1}, // no "#" anywhere
        {"anm:c2,#", "ANM", 0, 1},
        {"AAN#", "AAN", 1, 1},
        {"b64:Qk0=", "B64", 0, 1},
        {"c64:eJw=", "C64", 0, 1},
        {"TPF0\x04TSAN\0"s, "SAN", 1, 1},
        {"OMI1", "OMI", 1, 1},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, "JPG", 1, 1},
        {"JPGT", "JPGT", 1, 1},
        {"\xFF\xD8\xFF\xDB"s, "JPG", 1, 1},
        {"\x78\x9C\x03\0"s, "ZIP", 1, 1},
        {"\x78\xDA"s, "ZIP", 1, 1},
        {"X\x9C\x03\0"s, "", 1, 1}, // the zlib test is not upper-cased
        {"C!1xx", "IOC", 1, 1},
        {"c!0xx", "IOR", 1, 1},
        {"GIF89a", "GIF", 1, 1},
        {"VB01", "VBMP", 1, 1},
        {"MZP\0"s, "EXE", 1, 0},
        {"MZ\x90\0"s, "DLL", 1, 0},
        {"L\0\0\0"s, "LNK", 1, 0},
        {"#init", "AAS", 0, 1},
        {"", "", 1, 1},
        {"B", "", 1, 1}, // a range past the end fails
        {"hello world", "", 1, 1},
    };
    for (const auto& c : cases) {
        // These starting values appear in no expected result, so an output left unset would be
        // noticed, also when the function returns false.
        std::string format = "old";
        uint8_t binary = 9, a = 9, b = 9;
        EXPECT_EQ(imageformatof(c.data, format, binary, a, b), !c.format.empty()) << c.format;
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(binary, c.binary) << c.format;
        EXPECT_EQ(a, c.picture) << c.format;
        // Both trailing outputs are expected to hold the same picture flag: 0 for EXE, DLL and
        // LNK, 1 for the rest.
        EXPECT_EQ(b, c.picture) << c.format;
        EXPECT_EQ(isimagedata(c.data), !c.format.empty());
    }
}

// Stricter than imageformatof, which takes "t4abc#" as well. A leading quote is allowed, but a
// digit such as 1 or 4 must follow the T and a "#" must come somewhere.
TEST(TextPicture, WantsAnUpperCaseT) {
    EXPECT_TRUE(istextpicture("T4ab#"));
    EXPECT_TRUE(istextpicture("'T1#"));
    EXPECT_FALSE(istextpicture("t4ab#"));
    EXPECT_FALSE(istextpicture("T7ab#"));
    EXPECT_FALSE(istextpicture("T4ab"));
    EXPECT_FALSE(istextpicture("T#"));
}

TEST(ImageExtensions, ListsDifferByProgramsAndPages) {
    struct extcase {
        const char* name;
        bool image, picture, source;
    };
    // A name may be a full path, a dotted extension or the bare extension, and a query after "?"
    // is ignored. The dot in "C:\a.jpg\file" belongs to a folder and does not count. Pages are
    // pictures but no image sources; programs and movie scripts are the reverse.
    const extcase cases[] = {
        {"C:\\pics\\face.jpg", true, true, true},
        {".JPEG", true, true, true},
        {"gif", true, true, true},
        {"page.htm", true, true, false},
        {"page.html?x=1", true, true, false},
        {"tool.exe", true, false, true},
        {"movie.aas", true, false, true},
        {"face.vbmp", true, true, true},
        {"notes.txt", false, false, false},
        {"C:\\a.jpg\\file", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isimageext(c.name), c.image) << c.name;
        EXPECT_EQ(ispictureext(c.name), c.picture) << c.name;
        EXPECT_EQ(isimagesourceext(c.name), c.source) << c.name;
    }
}

TEST(FormatNameTests, FramesAndFlips) {
    // The mixed case shows that these names are compared without regard to case.
    for (const char* f : {"atep", "ANM", "san", "EAN", "CAN"}) {
        EXPECT_TRUE(keepsframes(f)) << f;
        EXPECT_TRUE(keepsflips(f)) << f;
        EXPECT_TRUE(keepsflips2(f)) << f;
    }
    // These keep their frames but not flip flags, so the two properties have to be asked for
    // separately.
    for (const char* f : {"GIF", "ani"}) {
        EXPECT_TRUE(keepsframes(f)) << f;
        EXPECT_FALSE(keepsflips(f)) << f;
    }
    for (const char* f : {"BMP", "TEP", "JPG", ""}) {
        EXPECT_FALSE(keepsframes(f)) << f;
        EXPECT_FALSE(keepsflips(f)) << f;
    }
}

} // namespace
} // namespace tolvex
