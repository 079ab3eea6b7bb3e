/*
 * Checks the text writers writeppm, writepgm and writepbm, first against exact strings and then
 * against outside readers. The golden tests fix the headers, the number spacing and the line
 * breaks. The oracle test writes one generated picture in all three forms to a scratch folder,
 * lets ImageMagick or netpbm turn the files into raw bytes, and compares those with bytes computed
 * from the same bitmap. A machine with neither tool skips that test.
 */
#include "imaging/formats/netpbm.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace tolvex {
namespace {

// Grey is the largest of the three channels, so pure red and pure blue both give 255. In the bit
// form 0 is white and 1 is black.
TEST(Netpbm, GoldenBytesOfATwoPixelPicture) {
    plat::bitmap bm(2, 1);
    bm.setpixel(0, 0, plat::rgb(255, 0, 0));
    bm.setpixel(1, 0, plat::rgb(0, 0, 255));
    std::string out, error;
    ASSERT_TRUE(writeppm(&bm, out, error));
    EXPECT_EQ(out, "P3\r\n2 1\r\n255\r\n255 0 0 0 0 255 ");
    ASSERT_TRUE(writepgm(&bm, out, error));
    EXPECT_EQ(out, "P2\r\n2 1\r\n255\r\n255 255 ");
    ASSERT_TRUE(writepbm(&bm, out, error));
    EXPECT_EQ(out, "P1\r\n2 1\r\n0 0 ");
    // 127 is the highest level that still counts as black: the limit is a largest channel below
    // 128.
    bm.setpixel(0, 0, plat::rgb(127, 127, 127));
    ASSERT_TRUE(writepbm(&bm, out, error));
    EXPECT_EQ(out, "P1\r\n2 1\r\n1 0 ");
    plat::bitmap empty;
    EXPECT_FALSE(writeppm(&empty, out, error));
    EXPECT_EQ(error, "Unexpected error");
}

// The break comes after the eighth pixel, which is the third of the second row; the end of the
// first row adds none.
TEST(Netpbm, BreaksCountOverTheWholePicture) {
    plat::bitmap bm(5, 2);
    bm.clear(plat::rgb(1, 2, 3));
    std::string out, error;
    ASSERT_TRUE(writeppm(&bm, out, error));
    const std::string body = out.substr(out.find("255\r\n") + 5);
    EXPECT_EQ(body.find("\r\n"), 8 * 6u); // 8 pixels of "1 2 3 "
    EXPECT_EQ(body.size(), 10 * 6u + 2);
}

class NetpbmOracle : public frameworktest {
protected:
    // Runs the command and answers what it wrote, empty on failure.
    static std::string run(const std::string& command) {
        std::string result;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.append(buffer, n);
        // Output counts only when the command exits by itself with status 0, so a tool that fails
        // halfway yields an empty string and not partial bytes.
        const int status = pclose(pipe);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : std::string();
    }

    std::string write(const std::string& name, const std::string& data) {
        const std::string path = (folder_ / name).string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a tool opens it.
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }

    // Must stay above folder_: members are initialised in declaration order, and folder_ asks this
    // one for its path.
    const testsupport::scratchfolder scratch_;
    const std::filesystem::path folder_ = scratch_.path();
};

// Raw RGB bytes of what a reader makes of a file: ImageMagick's and netpbm's.
TEST_F(NetpbmOracle, ReadersSeeTheSamePixels) {
    const bool magick = std::filesystem::exists("/usr/bin/convert");
    const bool netpbm = std::filesystem::exists("/usr/bin/pnmtopnm") || std::filesystem::exists("/usr/bin/pamtopnm");
    if (!magick && !netpbm) GTEST_SKIP() << "no ImageMagick and no netpbm";
    // Thirteen columns make a bit row end mid-byte. The largest red is 12 * 19 = 228 and the
    // largest green 6 * 36 = 216, so both fit a byte.
    plat::bitmap bm(13, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            bm.setpixel(x, y, plat::rgb(x * 19, y * 36, (x * y * 11) % 256));
    std::string expectrgb, expectgrey, expectbits;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            const plat::color c = bm.pixel(x, y);
            expectrgb += static_cast<char>(plat::getr(c));
            expectrgb += static_cast<char>(plat::getg(c));
            expectrgb += static_cast<char>(plat::getb(c));
            const int m = std::max({plat::getr(c), plat::getg(c), plat::getb(c)});
            expectgrey += static_cast<char>(m);
            expectbits += static_cast<char>(m < 128 ? 0 : 255);
        }
    std::string ppm, pgm, pbm, error;
    ASSERT_TRUE(writeppm(&bm, ppm, error));
    ASSERT_TRUE(writepgm(&bm, pgm, error));
    ASSERT_TRUE(writepbm(&bm, pbm, error));
    const std::string fppm = write("a.ppm", ppm), fpgm = write("a.pgm", pgm), fpbm = write("a.pbm", pbm);
    if (magick) {
        EXPECT_EQ(run("/usr/bin/convert " + fppm + " -depth 8 rgb:-"), expectrgb);
        EXPECT_EQ(run("/usr/bin/convert " + fpgm + " -depth 8 gray:-"), expectgrey);
        EXPECT_EQ(run("/usr/bin/convert " + fpbm + " -depth 8 gray:-"), expectbits);
    }
    if (netpbm) {
        // Raw netpbm output: the header of three lines, then the pixels.
        auto pixels = [](const std::string& raw, int lines) {
            size_t at = 0;
            for (int i = 0; i < lines && at != std::string::npos; ++i)
                at = raw.find('\n', at) + 1;
            return at == std::string::npos ? std::string() : raw.substr(at);
        };
        const std::string tool =
            std::filesystem::exists("/usr/bin/pnmtopnm") ? "/usr/bin/pnmtopnm" : "/usr/bin/pamtopnm";
        EXPECT_EQ(pixels(run(tool + " " + fppm), 3), expectrgb);
        EXPECT_EQ(pixels(run(tool + " " + fpgm), 3), expectgrey);
        // A raw bit file has no maximum line, hence two header lines. A row of 13 pixels takes two
        // bytes, highest bit first, so x = 9 is bit 6 of the second byte. Seven rows need 14
        // bytes; with fewer, nothing is unpacked and the comparison fails.
        std::string bits = pixels(run(tool + " " + fpbm), 2), unpacked;
        for (int y = 0; y < 7 && bits.size() >= 14; ++y)
            for (int x = 0; x < 13; ++x)
                unpacked += static_cast<char>((static_cast<uint8_t>(bits[y * 2 + x / 8]) >> (7 - x % 8)) & 1 ? 0 : 255);
        EXPECT_EQ(unpacked, expectbits);
    }
}

} // namespace
} // namespace tolvex
