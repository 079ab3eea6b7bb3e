/*
 * Turns a bitmap into text-picture characters after reducing a copy of it to at most 64 colours.
 * The number of colours left selects the depth, which decides how many pixels share one symbol.
 * The header and palette are written first, then the packed pixels with line breaks in the chosen
 * style, then the end mark.
 */
#include "imaging/formats/tepwriter.h"

#include "core/diag/swallowed.h"
#include "imaging/formats/textpicture.h"
#include "imaging/geometry/palette.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>

namespace tolvex {

bool writetepstyled(plat::bitmap* picture, int linestyle, std::string& error, std::string& output) {
    error = "Unexpected error";
    output.clear();
    if (!valid24bit(picture)) return false;
    if (picture->width() > maxtepside || picture->height() > maxtepside) {
        error = "Task failed";
        return false;
    }
    error = "Out of memory";
    try {
        // The colour reduction works on this copy, so the caller's picture keeps its colours.
        plat::bitmap copy;
        if (!copybitmap24(&copy, picture)) return false;
        std::vector<pixeltriple> palette(64);
        int count = 0;
        if (!reducecolors(&copy, 64, palette, count, error)) return false;
        count = std::clamp(count, 2, 64);
        // The smallest depth whose palette holds the count: 17 colours need depth 5, with 32
        // entries.
        const int code = count <= 2 ? 1 : count <= 4 ? 2 : count <= 8 ? 3 : count <= 16 ? 4 : count <= 32 ? 5 : 6;
        const int per = teppixelspersymbol(code);
        const std::string breaktext = linestyle == 1 ? "'+\r\n'" : linestyle == 2 ? "\r\n" : "";
        const int limit = linestyle == 1 ? 250 : 70;

        output.reserve(static_cast<size_t>(copy.width()) * copy.height() / per + 600);
        if (linestyle == 1) output += "'";
        output += "T";
        output += tepsymbol(code);
        output += tepnumber(copy.width(), false) + tepnumber(copy.height(), false);
        for (int i = 0; i < count; ++i)
            output += tepnumber(tripletocolor(palette[static_cast<size_t>(i)]), true);
        output += "~";

        // Starts at the header's length, so the first line is shorter: a 64-colour header already
        // exceeds 70 and the first break follows the first symbol.
        int running = static_cast<int>(output.size()), filled = 0, group[6] = {0, 0, 0, 0, 0, 0};
        for (int y = 0; y < copy.height(); ++y) {
            const uint8_t* p = copy.row(y);
            for (int x = 0; x < copy.width(); ++x, p += 3) {
                // Groups run on across row ends; only the very last one can be partly filled, and
                // its unused places are 0.
                group[filled++] = paletteposition(palette, count, readtriple(p));
                if (filled < per) continue;
                output += tepsymbol(teppack(code, group));
                std::fill(std::begin(group), std::end(group), 0);
                filled = 0;
                if (!breaktext.empty() && running >= limit) {
                    output += breaktext;
                    running = 0;
                }
                ++running;
            }
        }
        if (filled > 0) output += tepsymbol(teppack(code, group));
        output += "#";
        if (linestyle == 1) output += "';";
        return true;
    } catch (...) {
        swallowed();
        output.clear();
        return false;
    }
}

// Takes output and error in the opposite order to writetepstyled; both are strings, so the
// compiler does not notice a swap.
bool writetep(plat::bitmap* picture, std::string& output, std::string& error) {
    return writetepstyled(picture, 0, error, output);
}

} // namespace tolvex
