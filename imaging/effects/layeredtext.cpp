#include "imaging/effects/layeredtext.h"

#include "imaging/effects/gradients.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/copies.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tolvex {

namespace {

std::vector<std::string> splitlines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find("\r\n", from);
        lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    return lines;
}

} // namespace

bool drawtextcrisp(plat::bitmap* b, int left, int top, const std::string& text, const plat::font& font) {
    try {
        if (!valid24bit(b)) return false;
        if (text.empty()) return true;
        plat::bitmap stencil(b->width(), b->height(), plat::pixelformat::pf8bit);
        if (stencil.width() != b->width() || stencil.height() != b->height()) return false;
        stencil.clear(0xFFFFFF);
        plat::canvas painter(stencil);
        painter.font = font;
        painter.font.color = 0;
        painter.font.monochrome = true;
        painter.brush.style = plat::brushstyle::clear;
        painter.textout(left, top, text);
        const pixeltriple ink = colortopixel(plat::colortorgb(font.color));
        for (int y = 0; y < b->height(); ++y) {
            const uint8_t* s = stencil.row(y);
            uint8_t* d = b->row(y);
            for (int x = 0; x < b->width(); ++x)
                if (s[x] != 255) writetriple(d + x * 3, ink);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool drawtext3dex(plat::bitmap* b, const std::string& text, color front, color shadow, int depth, int left, int top,
                  int hdir, int vdir, int step, int& outwidth, int& outheight, bool measureonly, bool clear,
                  bool centre, bool soften, std::string& error, const plat::font& font) {
    error = "Unexpected error";
    try {
        step = std::clamp(step, 1, 255);
        outwidth = outheight = 0;
        if (!valid24bit(b)) {
            error = "Out of memory";
            return false;
        }
        depth = std::clamp(depth, 0, 1024);
        front = plat::colortorgb(front == clnone ? 0 : front);
        shadow = plat::colortorgb(shadow == clnone ? 0x808080 : shadow);
        const std::vector<std::string> lines = splitlines(text);
        plat::canvas measure(*b);
        measure.font = font;
        const int h = measure.textheight("W#");
        if (clear) b->clear(0);
        if (!measureonly) {
            if (hdir < 0) left += step * depth * std::abs(hdir);
            if (vdir < 0) top += step * depth * std::abs(vdir);
        }
        plat::font layer = font;
        for (int k = 0; k <= depth; ++k) {
            if (!measureonly) {
                layer.color = mixcolor(shadow, front, depth > 0 ? k * 100 / depth : 100) & 0xFFFFFF;
                if (layer.color == 0) layer.color = 1; // black text never equals a black background
            }
            for (size_t i = 0; i < lines.size(); ++i) {
                const std::string line = lines[i] + "  ";
                const int linewidth = measure.textwidth(line);
                const int y = top + static_cast<int>(i) * h;
                if (measureonly) {
                    outheight = std::max(outheight, std::abs(top) + static_cast<int>(i) * h + h);
                    outwidth = std::max(outwidth, linewidth + std::abs(left));
                    continue;
                }
                const int x = centre ? (b->width() - (std::abs(hdir) * depth * step + linewidth)) / 2 : 0;
                drawtextcrisp(b, left + x, y, line, layer);
            }
            left += hdir * step;
            top += vdir * step;
            if (hdir == 0 && vdir == 0) break;
        }
        if (soften) smoothbitmap(b, 100, clnone, false);
        error.clear();
        return true;
    } catch (...) {
        return false;
    }
}

bool drawtext3d(plat::bitmap* b, const std::string& text, color front, color shadow, int depth, int left, int top,
                int hdir, int vdir, std::string& error, const plat::font& font) {
    int w = 0, h = 0;
    return drawtext3dex(b, text, front, shadow, depth, left, top, hdir, vdir, 1, w, h, false, false, false, false,
                        error, font);
}

bool drawtext3d(plat::bitmap* b, const std::string& text, color c, color accent, int style, int x, int y,
                const plat::font& font) {
    std::string error;
    return drawtext3d(b, text, c, accent, std::clamp(style, 0, 1024), x, y, 1, 1, error, font);
}

} // namespace tolvex
