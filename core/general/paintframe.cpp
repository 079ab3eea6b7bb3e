/*
 * Paints a colour gradient step by step, from the edges inwards or, as lines, from the top down.
 * paintframe cuts the band text into lines, reads share and colours with readnumber and readcolor,
 * turns the share into a number of steps and calls drawring for each. The offset and the remaining
 * percentage carry over from band to band, so the order of the bands matters.
 */
#include "core/general/paintframe.h"

#include "core/diag/swallowed.h"
#include "core/general/substitution.h"
#include "core/general/textroutines.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <vector>

namespace tolvex {

namespace {

// A whole decimal number, or nothing when the text is not one.
std::optional<long long> readnumber(const std::string& text) {
    const std::string t = trim(text);
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    // The limit of 12 digits keeps std::stoll within its range; a sign without digits is refused.
    if (i >= t.size() || t.size() - i > 12) return std::nullopt;
    for (size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') return std::nullopt;
    return std::stoll(t);
}

std::optional<tcolor> readcolor(const std::string& item, tcolor base) {
    const std::string t = lowercase(trim(item));
    if (t.empty() || t == "d") return base;
    if (t[0] == 's') {
        const auto p = readnumber(t.substr(1));
        if (!p) return std::nullopt;
        // Clamped before the cast, since a 12-digit percentage would not fit an int.
        return colormix(static_cast<int>(std::clamp<long long>(*p, -100000, 100000)), base, clblack);
    }
    const auto v = readnumber(t);
    if (!v) return std::nullopt;
    return static_cast<tcolor>(*v);
}

void drawring(plat::canvas& canvas, int style, int e, tcolor color) {
    const int w = canvas.target().width(), h = canvas.target().height();
    if (style == 1) {
        canvas.brush = {color, plat::brushstyle::solid};
        canvas.framerect(plat::rect{e, e, w - e, h - e});
    } else if (style == 2) {
        // Two pixels make neighbouring ellipses, set one pixel apart, overlap; the clear brush
        // keeps each from filling its inside.
        canvas.pen = {color, 2, plat::penstyle::solid};
        canvas.brush.style = plat::brushstyle::clear;
        canvas.ellipse(e, e, w - e, h - e);
    } else {
        canvas.pen = {color, 1, plat::penstyle::solid};
        canvas.moveto(0, e);
        canvas.lineto(w, e);
    }
}

} // namespace

void paintframe(const tframeinfo& frame, plat::bitmap* bitmap) {
    if (frame.size <= 0 || bitmap == nullptr || bitmap->empty() || frame.bands.empty() || frame.style == 0)
        return;
    try {
        const tcolor base = std::max<tcolor>(frame.basecolor, 0);
        plat::canvas canvas(*bitmap);
        std::string spec = copyreplaceall(frame.bands, "|", "\n");
        // A CR LF pair becomes two line ends here, and the empty line between them is skipped
        // below.
        replacechar(spec, '\r', '\n');
        std::istringstream lines(spec);
        std::string line;
        int remaining = 100, offset = 0;
        while (std::getline(lines, line)) {
            if (line.empty() || line.rfind("//", 0) == 0) continue;
            std::vector<std::string> items;
            std::istringstream fields(line);
            for (std::string item; items.size() < 3 && std::getline(fields, item, ',');)
                items.push_back(item);
            // Missing items become empty and take their defaults: "50" alone is a band over half
            // the depth, in the base colour throughout. Items past the third are ignored.
            items.resize(3);

            int share = 0;
            const std::string first = lowercase(trim(items[0]));
            if (first.empty() || first == "d")
                share = 100;
            else if (first == "r")
                share = remaining;
            else if (const auto n = readnumber(first))
                share = static_cast<int>(std::clamp<long long>(*n, 0, 100));
            else
                return;
            const auto start = readcolor(items[1], base);
            const auto end = readcolor(items[2], base);
            if (!start || !end) return;

            // With size 10 and share 50, t is 5 and the loop draws six steps at 0, 20, 40, 60, 80
            // and 100 percent between the colours; the next band then starts at offset 6.
            const int t = std::clamp(static_cast<int>(static_cast<long long>(share) * frame.size / 100), 0, frame.size);
            for (int d = 0; d <= t; ++d) {
                const int e = offset + d;
                if (e >= frame.size) return;
                // A band of a single step shows its start colour; the test also avoids a division
                // by zero.
                const int q = t == 0 ? 0 : d * 100 / t;
                drawring(canvas, frame.style, e, colormix(q, *end, *start));
            }
            offset += t + 1;
            remaining = std::max(remaining - share, 0);
            // Once the shares add up to 100, later bands are ignored.
            if (remaining == 0) return;
        }
    } catch (...) {
        swallowed();
        // What was drawn stays.
    }
}

} // namespace tolvex
