// Shared by the codec tests: a fresh folder, the reference tools run inside it, and pictures
// read back from the tools as red, green, blue, alpha bytes.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/imagefiles.h"
#include "tests/support/processstate.h"
#include "tests/support/temproot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tolvex::testing {

using plat::testing::readfile;
using plat::testing::writefile;

class toolfolder : public frameworktest {
protected:
    // Runs a command of the test's own making inside the folder.
    bool run(const std::string& command) { return scratch_.run(command + " >tool.log 2>&1"); }
    std::string file(const std::string& name) { return readfile(dir_ / name); }
    void put(const std::string& name, const std::string& data) { writefile(dir_ / name, data); }

    // Red, green, blue, alpha of every pixel ImageMagick reads, frames one after another.
    std::string magickrgba(const std::string& name, const std::string& options = "") {
        if (!run("/usr/bin/convert " + name + " " + options + " -depth 8 rgba:pixels.rgba")) return "";
        return file("pixels.rgba");
    }
    const testsupport::scratchfolder scratch_;
    const std::filesystem::path dir_ = scratch_.path();
};

// The RGBA bytes a tool would give for one cell of our strip: pure white is transparent when
// the cell is, anything else opaque.
inline std::string cellrgba(const plat::bitmap& b, int x0, int cellw, bool transparent) {
    std::string s;
    for (int y = 0; y < b.height(); ++y)
        for (int x = x0; x < x0 + cellw; ++x) {
            const plat::color c = b.pixel(x, y);
            const bool clear = transparent && c == 0xFFFFFF;
            s += static_cast<char>(clear ? 0 : plat::getr(c));
            s += static_cast<char>(clear ? 0 : plat::getg(c));
            s += static_cast<char>(clear ? 0 : plat::getb(c));
            s += static_cast<char>(clear ? 0 : 255);
        }
    return s;
}

// Tool RGBA bytes with transparent pixels zeroed, so that their colour does not count.
inline std::string cleared(std::string rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (static_cast<uint8_t>(rgba[i + 3]) == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
    return rgba;
}

} // namespace tolvex::testing
