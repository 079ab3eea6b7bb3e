/*
 * Writes a 24-bit picture as plain-text Netpbm data. The three public writers differ only in the
 * settings and the small function they hand to writenetpbm, which turns one pixel into one or
 * three numbers. On failure the output is empty; the error text is not cleared on success.
 */
#include "imaging/formats/netpbm.h"

#include "core/diag/swallowed.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>

namespace tolvex {

namespace {

// Digits come out lowest first and are then reversed: 205 is collected as 5, 0, 2. The do loop
// makes 0 yield a digit, and the buffer holds values up to 9999.
void appendvalue(std::string& out, int v) {
    char digits[4];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0)
        out += digits[--n];
    out += ' ';
}

// Header lines, then every pixel's values; a line break after every perline values counted
// over the whole picture.
template <class values>
bool writenetpbm(plat::bitmap* picture, std::string& output, std::string& error, const char* magic, bool maxline,
                 int valuesperpixel, int perline, values pixelvalues) {
    error = "Unexpected error";
    output.clear();
    if (!valid24bit(picture)) return false;
    error = "Out of memory";
    try {
        const int w = picture->width(), h = picture->height();
        // Three digits and a space per value, plus room for the header; line breaks may still make
        // the string grow.
        output.reserve(static_cast<size_t>(w) * h * valuesperpixel * 4 + 32);
        output += magic;
        output += "\r\n" + std::to_string(w) + " " + std::to_string(h) + "\r\n";
        if (maxline) output += "255\r\n";
        int64_t written = 0;
        int v[3];
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = picture->row(y);
            for (int x = 0; x < w; ++x, p += 3) {
                pixelvalues(p, v);
                for (int k = 0; k < valuesperpixel; ++k) {
                    appendvalue(output, v[k]);
                    // The count runs on across rows: with one value per pixel, width 10 and
                    // perline 24, the first break follows the fourth pixel of the third row.
                    if (++written % perline == 0) output += "\r\n";
                }
            }
        }
        return true;
    } catch (...) {
        swallowed();
        output.clear();
        return false;
    }
}

int largest(const uint8_t* p) {
    return std::max({p[0], p[1], p[2]});
}

} // namespace

bool writeppm(plat::bitmap* picture, std::string& output, std::string& error) {
    return writenetpbm(picture, output, error, "P3", true, 3, 24,
                       [](const uint8_t* p, int(&v)[3]) { v[0] = p[2], v[1] = p[1], v[2] = p[0]; });
}

bool writepgm(plat::bitmap* picture, std::string& output, std::string& error) {
    return writenetpbm(picture, output, error, "P2", true, 1, 24,
                       [](const uint8_t* p, int(&v)[3]) { v[0] = largest(p); });
}

bool writepbm(plat::bitmap* picture, std::string& output, std::string& error) {
    // Netpbm's P1 has no maximum line, and 1 means black. The brightest channel decides: 127 gives
    // 1, 128 gives 0, so a strong red counts as light.
    return writenetpbm(picture, output, error, "P1", false, 1, 36,
                       [](const uint8_t* p, int(&v)[3]) { v[0] = largest(p) < 128 ? 1 : 0; });
}

} // namespace tolvex
