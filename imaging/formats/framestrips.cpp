/*
 * Stores repeated animation frames once, lays the steps out again, and flips or mirrors frames
 * inside their cells. foldframes gets one checksum per frame from cellchecksum, closes the kept
 * frames up to the left and writes a frame number per step into info.framelist. expandframes
 * depends on that list and on info.frames, so both must still describe the strip when it runs. The
 * two flipcells overloads meet in flipstrip, which works cell by cell. The error text is set
 * before the work starts, so an early return already carries one.
 */
#include "imaging/formats/framestrips.h"

#include "core/diag/swallowed.h"
#include "core/services/shellservices.h"
#include "imaging/codecs/gif.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/fills.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tolvex {

namespace {

// Frame numbers take two bytes in the list, so the highest one given out, 65534, still fits.
constexpr int maxdistinct = 65535;

} // namespace

// The error text stays set on success; foldframes clears it once the whole strip is done. A cell
// made up only of the key colour gives 0.
bool cellchecksum(plat::bitmap* strip, tpixelrect r, std::string& error, uint32_t& checksum, color key) {
    checksum = 0;
    error = "Out of memory";
    if (!valid24bit(strip)) return false;
    cliprect(strip, r, r);
    const keymatch skip(key);
    uint32_t crc = 0;
    for (int y = r.top; y <= r.bottom; ++y) {
        const uint8_t* p = strip->row(y) + 3 * r.left;
        for (int x = r.left; x <= r.right; ++x, p += 3) {
            if (skip(p)) continue;
            // Pixels lie in memory as blue, green, red, so the bytes are fed from the last to the
            // first.
            crc = tmisc::crcstep(crc, p[2]);
            crc = tmisc::crcstep(crc, p[1]);
            crc = tmisc::crcstep(crc, p[0]);
        }
    }
    checksum = crc;
    return true;
}

bool foldframes(plat::bitmap* strip, tanimationinformation& info, std::string& error) {
    error = "Out of memory";
    try {
        if (!valid24bit(strip)) return false;
        const int steps = std::max(info.frames, 1);
        info.framelist.clear();
        info.frames = 0;
        const int width = strip->width(), w = std::max(width / steps, 1);
        std::vector<uint32_t> sums;
        for (int i = 0; i < steps; ++i) {
            const int left = w * i;
            if (left >= width) break;
            uint32_t sum = 0;
            // The frame's own top-left pixel serves as its key, so pixels of that colour stay out
            // of the sum.
            if (!cellchecksum(strip, {left, 0, left + w - 1, strip->height() - 1}, error, sum, strip->pixel(left, 0)))
                return false;
            const auto found = std::find(sums.begin(), sums.end(), sum);
            int number;
            if (found != sums.end()) {
                number = static_cast<int>(found - sums.begin());
            } else {
                if (static_cast<int>(sums.size()) >= maxdistinct) break;
                number = static_cast<int>(sums.size());
                sums.push_back(sum);
                // With w = 10 and sums A, B, A, C the list becomes 0, 1, 0, 2, and the fourth
                // frame moves from column 30 to column 20. The target never lies right of the
                // current cell, so frames still to be summed are not overwritten.
                const int to = w * number;
                const int count = std::min(w, width - std::max(left, to));
                if (to != left && count > 0)
                    for (int y = 0; y < strip->height(); ++y)
                        std::memmove(strip->row(y) + 3 * to, strip->row(y) + 3 * left, 3 * static_cast<size_t>(count));
                ++info.frames;
            }
            info.framelist += static_cast<char>(number & 0xFF);
            info.framelist += static_cast<char>(number >> 8);
        }
        const int used = w * static_cast<int>(sums.size());
        if (used < width) {
            // The rows come back from a copy, so nothing depends on what resizing leaves in the
            // strip.
            plat::bitmap copy;
            if (!copybitmap24(&copy, strip) || !sizebitmap24(strip, used, copy.height())) return false;
            for (int y = 0; y < copy.height(); ++y)
                std::memcpy(strip->row(y), copy.row(y), 3 * static_cast<size_t>(used));
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool expandframes(plat::bitmap* strip, tanimationinformation& info, std::string& error) {
    error = "Out of memory";
    try {
        if (!valid24bit(strip)) return false;
        int steps = static_cast<int>(info.framelist.size() / 2);
        if (steps == 0) return true;
        // Width of one frame in the folded strip: 30 columns holding 3 frames give 10.
        const int m = std::max(strip->width() / std::max(info.frames, 1), 1);
        const int cell = info.cellwidth > 0 ? info.cellwidth : m;
        // A longer animation keeps the steps that fit one strip.
        steps = static_cast<int>(std::min<int64_t>(steps, cellsthatfit(cell, strip->height())));
        if (steps == 0) return false;
        // Multiplied in 64 bits, so the limits are checked before the value is narrowed to int.
        const int64_t width = static_cast<int64_t>(cell) * steps;
        if (width > maxstripwidth || !plat::bitmapsizeallowed(static_cast<int>(width), strip->height())) return false;
        plat::bitmap copy;
        if (!copybitmap24(&copy, strip)) return false;
        if (!sizebitmap24(strip, static_cast<int>(width), copy.height()) || !fillbitmap(strip, 0xFFFFFF)) {
            // The strip may already be resized here, so the folded picture is put back.
            copybitmap24(strip, &copy);
            return false;
        }
        const int last = strip->width() - 1;
        for (int s = 0; s < steps; ++s) {
            // Low byte first. The casts to unsigned keep a byte above 127 from turning negative
            // and spoiling the number.
            const int value =
                static_cast<uint8_t>(info.framelist[2 * s]) | (static_cast<uint8_t>(info.framelist[2 * s + 1]) << 8);
            const int n = std::clamp(value, 0, steps - 1);
            for (int y = 0; y < copy.height(); ++y)
                for (int k = 0; k < m; ++k) {
                    const int to = m * s + k, from = m * n + k;
                    if (to > last) break;
                    // A number that points past the folded strip leaves its cell white from the
                    // fill above.
                    if (from >= copy.width()) continue;
                    std::memcpy(strip->row(y) + 3 * to, copy.row(y) + 3 * from, 3);
                }
        }
        info.frames = steps;
        // With the list gone, a second call returns early instead of expanding the strip again.
        info.framelist.clear();
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

namespace {

// The count must be at least 1 because it divides the width; both callers see to that.
bool flipstrip(plat::bitmap* strip, int count, bool transparent, bool vertical, std::string& error, bool horizontal) {
    error = "Unexpected error";
    if (!valid24bit(strip)) return false;
    if (!vertical && !horizontal) return true;
    const int c = std::max(strip->width() / count, 1), h = std::max(strip->height(), 1);
    error = "Out of memory";
    for (int i = 0; i < count && c * i < strip->width(); ++i) {
        const tpixelrect cell{c * i, 0, c * i + c - 1, h - 1};
        // Read before the flip, which moves another pixel into the top-left corner where the key
        // colour is looked up.
        const color keypixel = strip->pixel(cell.left, 0);
        if (vertical && !fliprect(strip, cell, error)) return false;
        if (horizontal && !mirrorrect(strip, cell, error)) return false;
        if (transparent) strip->setpixel(cell.left, 0, keypixel);
    }
    return true;
}

} // namespace

bool flipcells(plat::bitmap* strip, bool vertical, std::string& error, bool horizontal) {
    return flipstrip(strip, 1, false, vertical, error, horizontal);
}

bool flipcells(tbitmapenhanced* strip, bool vertical, std::string& error, bool horizontal) {
    // The info record cannot be read through a null pointer, so flipstrip gets the null and its
    // check decides.
    if (!strip) return flipstrip(nullptr, 1, false, vertical, error, horizontal);
    return flipstrip(strip, std::max(strip->info.frames, 1), strip->info.transparent != 0, vertical, error, horizontal);
}

} // namespace tolvex
