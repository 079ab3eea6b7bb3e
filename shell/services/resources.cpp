#include "core/services/resources.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/startup/shutdown.h"
#include "imaging/codecs/ico.h"
#include "imaging/formats/bitmapenhanced.h"
#include "platform/gfx/canvas.h"
#include "toolkit/errorbox.h"

namespace tolvex {

namespace {

// A clock face on white, which the icon keys out.
bool drawmainicon(std::string& data, std::string& error) {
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
    face.info.transparent = 1;
    return writeico(&face, "ico", error, data, 24);
}

} // namespace

bool loadresource(const std::string& name, std::string& data, std::string& error) {
    data.clear();
    error = "Not found";
    try {
        if (!sametext(name, "mainicon")) return false;
        static std::string icon, iconerror;
        static const bool made = drawmainicon(icon, iconerror);
        if (!made) {
            error = iconerror;
            return false;
        }
        data = icon;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        data.clear();
        error = "Out of memory";
        return false;
    }
}

void decodeconstant(std::string& text) {
    if (text.empty()) return;
    std::string prefix;
    if (text.size() >= 4 && text[3] == ':') {
        prefix = lowercase(text.substr(0, 4));
        text.erase(0, 4);
    }
    std::string error;
    if (prefix == "res:") {
        std::string data;
        loadresource(text, data, error);
        text = data;
    } else if (prefix == "raw:") {
    } else if (prefix == "b64:" || prefix.empty()) {
        text = getio()->base64decode(text);
    } else if (prefix == "c64:") {
        text = getio()->c64decode(text);
    } else {
        showerror("System var encoding type not supported \"" + prefix + "\"");
        fatalstop();
    }
}

} // namespace tolvex
