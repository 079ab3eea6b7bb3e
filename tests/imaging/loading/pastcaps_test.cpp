// Every reader answers "Capacity reached" for a header whose size passes the bitmap caps,
// before it allocates anything of that size, and statedimensions tells the size it claims.
#include "core/general/littleendian.h"
#include "core/io/tzof.h"
#include "core/services/shellservices.h"
#include "imaging/formats/jpgt.h"
#include "imaging/formats/textpicture.h"
#include "imaging/loading/imageload.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/jpeg.h"
#include "tests/support/allocations.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Both sides fit a signed 16-bit field, so the size can go into the GIF and JPEG headers as well
// as the 32-bit ones. The total is 20000 x 17000 = 340,000,000 pixels.
constexpr int wide = 20000, high = 17000;

std::string le16(int v) {
    std::string s;
    putle<uint16_t>(s, static_cast<uint16_t>(v));
    return s;
}

std::string le32(int v) {
    std::string s;
    putle<int32_t>(s, v);
    return s;
}

std::string deflated(std::string s) {
    EXPECT_TRUE(zlibprocess(s, true, {}));
    return s;
}

std::string part(const std::string& s) {
    return le32(static_cast<int>(s.size())) + s;
}

// A real 1 x 1 BMP has its width and height fields, bytes 18 to 25, overwritten in place, so its
// length stays the same and its pixel data is far too short for the claim.
std::string bmpheader(int w, int h) {
    plat::bitmap one(1, 1);
    std::string bmp;
    EXPECT_TRUE(plat::encodebmp(one, bmp));
    return bmp.replace(18, 8, le32(w) + le32(h));
}

// The first JPEG frame header in the data claims the size (big-endian height, then width).
std::string claiming(std::string data, int w, int h) {
    const size_t sof = data.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    if (sof == std::string::npos) return data;
    // The marker takes two bytes, the segment length two and the precision one, so height starts
    // at offset 5 and width at 7. A height of 17000 is 0x4268, written as 0x42, 0x68.
    data[sof + 5] = static_cast<char>(h >> 8), data[sof + 6] = static_cast<char>(h & 255);
    data[sof + 7] = static_cast<char>(w >> 8), data[sof + 8] = static_cast<char>(w & 255);
    return data;
}

std::string jpegheader(int w, int h) {
    plat::bitmap one(8, 8);
    std::string jpeg;
    EXPECT_TRUE(plat::encodejpeg(one, 90, jpeg));
    return claiming(jpeg, w, h);
}

std::string jpgtheader(int w, int h) {
    tbitmapenhanced one(8, 8);
    std::string data, error;
    EXPECT_TRUE(writejpgt(&one, data, error)) << error;
    return claiming(data, w, h);
}

std::string moviescript(int w, int h) {
    return "#init\r\nwidth: " + std::to_string(w) + "\r\nheight: " + std::to_string(h) + "\r\n#begin\r\n#end";
}

std::string moviepackage(int w, int h) {
    std::string buffer = "AAN#", error;
    // The 4 bytes counted as used are the "AAN#" already in the buffer, so the entry goes in after
    // them.
    int used = 4;
    EXPECT_TRUE(tmisc::archiveadd(used, buffer, "index.txt", moviescript(w, h), error, false));
    return buffer;
}

// Optimised image: signature, three empty texts, the inner format and its data (a BMP packed
// with its own length in front).
std::string omi(const std::string& format, const std::string& inner) {
    // The explicit length of 8 keeps the zero that ends the signature. An empty text is just its
    // four zero length bytes.
    return std::string("OMIV1.0\0", 8) + part("") + part("") + part("") + part(format) + part(inner);
}

// The program's own picture stream with its packed picture and the stream's end markers.
std::string san(const std::string& picture) {
    const std::string packed = deflated(picture);
    // The picture property is a name length of 2, "pI", the type byte 0x0C and the 32-bit length
    // of the packed bytes.
    return std::string("TPF0\x04TSAN\x00", 10) + "\x02pI\x0C" + le32(static_cast<int>(packed.size())) + packed +
           std::string(2, '\0');
}

class PastCaps : public frameworktest {};

TEST_F(PastCaps, EveryReaderSaysCapacityReachedBeforeAllocating) {
    const std::string size = std::to_string(wide) + " " + std::to_string(high);
    const std::string pixels(64, '\x55');
    struct capcase {
        const char* reader;
        std::string data;
        // Rows that leave these out take the common size; the 16000 x 16000 row sets its own.
        int64_t width = wide, height = high;
    };
    const capcase cases[] = {
        {"BMP", bmpheader(wide, high)},
        {"BMP bottom-up", bmpheader(wide, -high)},
        {"JPEG", jpegheader(wide, high)},
        {"GIF screen", "GIF89a" + le16(wide) + le16(high) + std::string("\0\0\0;", 4)},
        {"JPGT", jpgtheader(wide, high)},
        {"VB01", "VB01" + le32(wide) + le32(high)},
        {"PPM raw", "P6\n" + size + "\n255\n" + pixels},
        {"PPM plain", "P3\n" + size + "\n255\n1 2 3\n"},
        {"PGM raw", "P5\n# a comment\n" + size + "\n255\n" + pixels},
        {"PBM raw", "P4\n" + size + "\n" + pixels},
        {"PBM within each side, past the total", "P1\n16000 16000\n0 1\n", 16000, 16000},
        {"XBM", "#define x_width " + std::to_string(wide) + "\n#define x_height " + std::to_string(high) +
                    "\nstatic char x_bits[] = {\n0x00, 0xff };\n"},
        {"TEP", "T1" + tepnumber(wide, false) + tepnumber(high, false) + "~00#"},
        {"OMI with a JPEG", omi("JPG", jpegheader(wide, high))},
        {"OMI with a packed BMP", omi("BMP", part(deflated(bmpheader(wide, high) + pixels)))},
        {"SAN", san(bmpheader(wide, high) + pixels)},
        {"movie package", moviepackage(wide, high)},
        {"movie script", moviescript(wide, high)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        // Starts at 5 x 5, so the width of 1 checked below shows that the failed load reset the
        // bitmap.
        tbitmapenhanced b(5, 5);
        // Without a script path a movie script fails with "File not found" instead.
        b.scriptpath = "C:\\movies\\a.aas";
        std::string data = c.data, error;
        // Starts true so that the check fails if the measured call never ran.
        bool loaded = true;
        const int64_t largest = largestallocation([&] { loaded = loadimage(&b, data, error); });
        EXPECT_FALSE(loaded);
        EXPECT_EQ(error, "Capacity reached");
        EXPECT_EQ(b.width(), 1);
        // A negative result skips this check. Otherwise the limit is 1,048,576 bytes; even at one
        // bit per pixel, 20000 x 17000 would need 42,500,000.
        if (largest >= 0) {
            EXPECT_LT(largest, 1 << 20);
        }
        int64_t w = 0, h = 0;
        // This reads the row's own data, not the copy handed to loadimage. The row with height
        // -17000 must still give 17000.
        EXPECT_TRUE(statedimensions(c.data, w, h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

} // namespace
} // namespace tolvex
