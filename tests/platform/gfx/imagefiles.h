// Test helpers for picture files: a fresh temporary folder, ImageMagick as the oracle, and
// pictures turned into plain red, green, blue bytes for comparison.
#pragma once

#include "platform/gfx/bitmap.h"
#include "support/temproot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace plat::testing {

inline std::string readfile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void writefile(const std::filesystem::path& p, const std::string& data) {
    std::ofstream f(p, std::ios::binary);
    f << data;
}

// Red, green, blue bytes of every pixel, rows from the top.
inline std::string rgbbytes(const bitmap& b) {
    std::string s;
    s.reserve(static_cast<size_t>(b.width()) * b.height() * 3);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const color c = b.pixel(x, y);
            s += static_cast<char>(getr(c));
            s += static_cast<char>(getg(c));
            s += static_cast<char>(getb(c));
        }
    return s;
}

inline std::string ppm(const bitmap& b) {
    return "P6\n" + std::to_string(b.width()) + " " + std::to_string(b.height()) + "\n255\n" + rgbbytes(b);
}

// A picture with many colours, 23 pixels wide so that BMP rows need padding.
inline bitmap richpicture(int width = 23, int height = 9) {
    bitmap b(width, height);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setpixel(x, y, rgb(x * 11 + y * 3, 255 - y * 28, (x * y * 7) & 255));
    return b;
}

// Whether a decoder refuses data and leaves the picture it was given as it was.
inline ::testing::AssertionResult refusedleavingpicture(bool (*decode)(const std::string&, bitmap&),
                                                        const std::string& data) {
    bitmap b(1, 1);
    b.setpixel(0, 0, rgb(1, 2, 3));
    if (decode(data, b)) return ::testing::AssertionFailure() << "the data was accepted";
    if (b.width() != 1 || b.height() != 1 || b.pixel(0, 0) != rgb(1, 2, 3))
        return ::testing::AssertionFailure() << "the picture was changed";
    return ::testing::AssertionSuccess();
}

class imagefolder : public ::testing::Test {
protected:
    // Runs ImageMagick's convert inside the folder with arguments of the test's own making.
    bool convert(const std::string& args) { return scratch_.run("/usr/bin/convert " + args + " 2>&1"); }
    // The pixels ImageMagick reads from a file of the folder, as red, green, blue bytes.
    std::string magickpixels(const std::string& name) {
        if (!convert(name + " -depth 8 rgb:pixels.rgb")) return "";
        return readfile(dir_ / "pixels.rgb");
    }
    const testsupport::scratchfolder scratch_;
    const std::filesystem::path dir_ = scratch_.path();
};

} // namespace plat::testing
