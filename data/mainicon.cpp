/*
 * Paints a small clock face on a 32 x 32 canvas, encodes it as an icon file in memory, and turns
 * such a file into C++ source text. The text lists the image bytes in an array and passes them to
 * the resources from a static initialiser, so they are there before main runs.
 */
#include "data/mainicon.h"

#include <cstdio>

#include "imaging/codecs/ico.h"
#include "imaging/formats/bitmapenhanced.h"
#include "platform/gfx/canvas.h"

namespace tolvex {

bool drawmainicon(std::string& ico, std::string& error) {
    tbitmapenhanced face(32, 32);
    plat::canvas c(face);
    c.brush.color = plat::rgb(255, 255, 255);
    c.fillrect({0, 0, 32, 32});
    c.pen = {plat::rgb(30, 60, 140), 2, plat::penstyle::solid};
    c.brush.color = plat::rgb(250, 244, 214);
    c.ellipse(1, 1, 31, 31);
    c.pen = {plat::rgb(30, 60, 140), 1, plat::penstyle::solid};
    const int ticks[4][4] = {{16, 4, 16, 7}, {28, 16, 25, 16}, {16, 28, 16, 25}, {4, 16, 7, 16}}; // 12, 3, 6, 9
    for (const auto& t : ticks) {
        c.moveto(t[0], t[1]);
        c.lineto(t[2], t[3]);
    }
    c.pen = {plat::rgb(0, 0, 0), 2, plat::penstyle::solid};
    c.moveto(16, 16);
    c.lineto(16, 8);
    c.moveto(16, 16);
    c.lineto(22, 19);
    // Transparency is keyed on white here, the colour filled in first, so the corners around the
    // dial drop out.
    face.info.transparent = 1;
    return writeico(&face, "ico", error, ico, 24);
}

std::string mainiconsource(const std::string& ico) {
    std::string out = "// Made by the build (tolvexdata icon) from the drawn main icon.\n"
                      "#include \"core/services/resources.h\"\n\n"
                      "namespace {\n\n"
                      "// Not const: the debugger information would hold a second copy of a constant's\n"
                      "// bytes, and a program copy must find them exactly once.\n"
                      "unsigned char image[] = {";
    // Starts behind the 6-byte directory and its one 16-byte entry. The cast below keeps bytes
    // above 127 from printing as negative numbers.
    for (size_t i = 22; i < ico.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%s%u,", (i - 22) % 20 == 0 ? "\n    " : "",
                      static_cast<unsigned char>(ico[i]));
        out += number;
    }
    out += "\n};\n\n"
           "const bool handedover = (tolvex::setmainiconimage(reinterpret_cast<const char*>(image), sizeof image), "
           "true);\n\n"
           "} // namespace\n";
    return out;
}

} // namespace tolvex
