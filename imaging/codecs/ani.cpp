/*
 * Converts between animated cursor files and a strip of equal cells lying side by side in one
 * 24-bit bitmap. Reading walks the chunks, decodes each icon through the ICO reader into a cell,
 * then lays the cells out in step order. Writing cuts the strip into cells, encodes each as a
 * cursor, stores equal ones once and wraps them in RIFF chunks. The overloads for plain bitmaps
 * and for strips share one reader and one writer; only a strip brings or receives the animation
 * record.
 */
#include "imaging/codecs/ani.h"

#include "core/diag/swallowed.h"
#include "core/general/littleendian.h"
#include "core/general/textroutines.h"
#include "imaging/codecs/gif.h"
#include "imaging/codecs/ico.h"
#include "imaging/pixels/colorcount.h"
#include "imaging/pixels/stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tolvex {

namespace {

// Display rates are sixtieths of a second; a delay beyond what the record holds is clamped.
int32_t ratetodelay(int64_t rate) {
    // The result is in milliseconds: a rate of 6 gives 99.996, rounded to 100. Rates 0 and 1 would
    // give 0 and 17 and are raised to 20.
    const int64_t delay = std::llrint(static_cast<long double>(rate) * 16.666L);
    return static_cast<int32_t>(std::clamp<int64_t>(delay, 20, std::numeric_limits<int32_t>::max()));
}

// The 32-bit values of a chunk's content.
std::vector<uint32_t> values(const std::string& data, size_t at, size_t length) {
    // The caller has checked that the chunk lies within the data. Bytes left over at the end are
    // dropped, so a length of 10 yields two values.
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 4 <= length; i += 4)
        out.push_back(getle<uint32_t>(data, at + i));
    return out;
}

// Whether a strip of this many cells stays within the strip bounds.
bool stripfits(int cellwidth, int cellheight, int64_t cells) {
    // The product is taken in 64 bits, and the width is tested first, so the pixel count is
    // computed only for a width already within bounds.
    const int64_t width = static_cast<int64_t>(std::max(cellwidth, 1)) * cells;
    return width <= maxstripwidth && width * std::max(cellheight, 1) <= plat::maxbitmappixels;
}

// Copies a block between 24-bit bitmaps, cut to what both of them hold. Pixels of the target
// beyond the source keep what they had, which is why the callers fill the target with white first.
void copycell(const plat::bitmap& from, int fromx, plat::bitmap& to, int tox, int width, int height) {
    width = std::min({width, from.width() - fromx, to.width() - tox});
    height = std::min(from.height(), to.height());
    if (width <= 0) return;
    for (int y = 0; y < height; ++y)
        std::memcpy(to.row(y) + 3 * static_cast<size_t>(tox), from.row(y) + 3 * static_cast<size_t>(fromx),
                    3 * static_cast<size_t>(width));
}

// The error text is set ahead of the steps that may fail, so an early return already carries its
// reason; success clears it. When enh is given it is the same object as target, seen with its
// record.
bool readaniinto(plat::bitmap* target, tbitmapenhanced* enh, std::string& error, const std::string& data) {
    error = "Out of memory";
    if (!target || !target->setformat(plat::pixelformat::pf24bit)) return false;
    try {
        if (enh) resetaniminfo(enh->info);
        error = "Unknown format";
        if (data.size() < 8 || data.compare(0, 4, "RIFF") != 0) return false;
        // Both the size field and the real length bound the walk.
        const size_t end = static_cast<size_t>(std::min<uint64_t>(8ull + getle<uint32_t>(data, 4), data.size()));
        int64_t steps = 0, rate = 0;
        std::vector<uint32_t> seq, rates;
        bool haveseq = false, haverates = false;
        std::vector<plat::bitmap> cells;
        tanimationinformation first;
        int cellw = 0, cellh = 0;
        size_t pos = 8;
        while (pos < end) {
            // Chunk names begin with letters, so a byte of 32 or less is taken as padding after a
            // chunk of odd length. The walk does not add that byte when it moves past a chunk.
            if (static_cast<uint8_t>(data[pos]) <= 32) {
                ++pos;
                continue;
            }
            if (end - pos < 8) break;
            const std::string name = lowercase(data.substr(pos, 4));
            const size_t length = getle<uint32_t>(data, pos + 4);
            const size_t content = pos + 8;
            // These are bare type names without a size field, so four bytes are stepped over. With
            // lists entered just below, nested chunks are met in one flat loop.
            if (name == "acon" || name == "info" || name == "fram") {
                pos += 4;
                continue;
            }
            if (name == "list") {
                // Only the list's name and size are skipped; its type name is the next thing read.
                // The list's own size plays no part.
                pos = content;
                continue;
            }
            if (length > end - content) break; // a chunk running past the data ends the walk
            if (name == "icon") {
                // A longer animation keeps the cells that fit the strip.
                if (!cells.empty() && static_cast<int64_t>(cells.size()) >= cellsthatfit(cellw, cellh)) {
                    pos = content + length;
                    continue;
                }
                tbitmapenhanced icon;
                icon.softalpha = enh ? enh->softalpha : 0;
                if (!readico(&icon, 0, error, data.substr(content, length))) return false;
                // The first icon fixes the cell size and supplies the transparency, depth and hot
                // spot for the whole strip.
                if (cells.empty()) {
                    cellw = icon.width();
                    cellh = icon.height();
                    first = icon.info;
                }
                error = "Out of memory";
                plat::bitmap cell;
                // Strip cells share one size, so an icon of other dimensions is stretched to that
                // of the first.
                if (icon.width() == cellw && icon.height() == cellh) {
                    if (!cell.assign(icon)) return false;
                } else if (!cell.setsize(cellw, cellh) || !cell.setformat(plat::pixelformat::pf24bit) ||
                           !stretchcopy(plat::rect{0, 0, cellw, cellh}, &icon, clnone, &cell)) {
                    return false;
                }
                cells.push_back(std::move(cell));
            } else if (name == "seq ") {
                seq = values(data, content, length);
                haveseq = true;
            } else if (name == "rate") {
                rates = values(data, content, length);
                haverates = true;
            } else if (name == "anih") {
                error = "Data corrupt";
                // The header is 36 bytes long, with the step count at offset 8 and the display
                // rate at offset 28. A shorter one counts as zero steps and is refused.
                steps = length >= 36 ? getle<uint32_t>(data, content + 8) : 0;
                rate = length >= 36 ? getle<uint32_t>(data, content + 28) : 0;
                if (steps < 1) return false;
            }
            pos = content + length;
        }
        error = "Unknown format";
        if (cells.empty()) return false;

        int32_t delay = ratetodelay(rate);
        if (haverates && !rates.empty()) {
            // The strip keeps one delay for all its frames, so per-step rates are averaged. Rates
            // 6 and 12 average 9, which becomes 150 ms. The sum is 64 bits wide so that large
            // rates cannot overflow it.
            uint64_t sum = 0;
            for (uint32_t r : rates)
                sum += r;
            delay = ratetodelay(static_cast<int64_t>(sum / rates.size()));
        }
        // Without a sequence the steps show the icons in stored order.
        if (!haveseq) {
            seq.clear();
            for (size_t i = 0; i < cells.size(); ++i)
                seq.push_back(static_cast<uint32_t>(i));
        }
        // The strip is as long as the steps, not the icons: three icons with the sequence 0, 1, 2,
        // 1 and four steps give four cells. A file without a header gives one.
        const int frames = static_cast<int>(std::min(std::max<int64_t>(steps, 1), cellsthatfit(cellw, cellh)));
        error = "Out of memory";
        if (!target->setsize(cellw * frames, cellh)) return false;
        // Steps that have no sequence entry, or that name an icon not kept, stay white.
        for (int y = 0; y < cellh; ++y)
            std::memset(target->row(y), 255, 3 * static_cast<size_t>(target->width()));
        for (int a = 0; a < frames && a < static_cast<int>(seq.size()); ++a)
            if (seq[a] < cells.size()) copycell(cells[seq[a]], 0, *target, a * cellw, cellw, cellh);
        if (enh) {
            enh->info.frames = frames;
            enh->info.delay = delay;
            enh->info.transparent = first.transparent;
            enh->info.depth = first.depth;
            enh->info.icon32 = first.icon32;
            enh->info.hotx = first.hotx;
            enh->info.hoty = first.hoty;
            enh->info.cellwidth = cellw;
            enh->info.cellheight = cellh;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// Works on the caller's bitmap directly, which is left in 24-bit format. On failure the output is
// empty, except when encoding has not yet begun, where it was emptied at the start.
bool writeanifrom(plat::bitmap* strip, tbitmapenhanced* enh, int depth, std::string& error, std::string& output) {
    error = "Out of memory";
    output.clear();
    if (!strip || strip->empty() || !strip->setformat(plat::pixelformat::pf24bit)) return false;
    try {
        int frames = 1, cellw = 32, cellh = 32;
        int32_t delay = 500;
        bool transparent = false;
        if (enh) {
            frames = std::max(enh->info.frames, 1);
            delay = std::max(enh->info.delay, 20);
            transparent = enh->info.transparent != 0;
            // A record without a cell size takes it from the strip: 160 pixels holding 5 frames
            // give cells 32 wide.
            cellw = enh->info.cellwidth > 0 ? enh->info.cellwidth : std::max(strip->width() / frames, 1);
            cellh = enh->info.cellheight > 0 ? enh->info.cellheight : strip->height();
        }
        if (!stripfits(cellw, cellh, frames)) return false;
        std::vector<tbitmapenhanced> cells(static_cast<size_t>(frames));
        for (int f = 0; f < frames; ++f) {
            tbitmapenhanced& c = cells[f];
            if (!c.setsize(cellw, cellh) || !c.setformat(plat::pixelformat::pf24bit)) return false;
            // White fills whatever part of a cell the strip does not cover.
            for (int y = 0; y < cellh; ++y)
                std::memset(c.row(y), 255, 3 * static_cast<size_t>(cellw));
            copycell(*strip, f * cellw, c, 0, cellw, cellh);
            c.info.transparent = transparent ? 1 : 0;
        }
        if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) {
            // One depth serves the whole file, so it is the largest that a cell needs. The search
            // stops once 24 is reached.
            depth = 1;
            for (int f = 0; f < frames && depth < 24; ++f)
                depth = std::max(depth, neededdepth(&cells[f]));
        }
        std::vector<std::string> distinct;
        std::vector<uint32_t> seq;
        for (int f = 0; f < frames; ++f) {
            std::string cur;
            if (!writeico(&cells[f], "cur", error, cur, depth) || cur.empty()) {
                if (error.empty()) error = "Task failed";
                return false;
            }
            // Cells are compared by their encoded bytes. For a new one the index found equals the
            // current count, which is the place it is about to take; frames A, B, A give the
            // sequence 0, 1, 0. The index must be taken before the push, which can invalidate the
            // iterator.
            const auto same = std::find(distinct.begin(), distinct.end(), cur);
            seq.push_back(static_cast<uint32_t>(same - distinct.begin()));
            if (same == distinct.end()) distinct.push_back(std::move(cur));
        }
        const bool repeats = distinct.size() < static_cast<size_t>(frames);
        // Milliseconds back to sixtieths: 500 gives 30.0012, stored as 30, and the smallest delay
        // of 20 gives 1.
        const auto rate = static_cast<uint32_t>(
            std::max<long double>(std::nearbyint(static_cast<long double>(delay) * 0.0600024L), 1));

        std::string body = "ACON";
        body += "anih";
        putle<uint32_t>(body, 36);
        // Nine 32-bit fields make up the 36 bytes just announced. The second is the count of
        // stored icons and the third the count of steps. The last holds flags: 1 says the frames
        // are in icon format, and 2 is added when a sequence chunk follows.
        for (uint32_t v : {36u, static_cast<uint32_t>(distinct.size()), static_cast<uint32_t>(frames), 0u, 0u,
                           static_cast<uint32_t>(depth), 0u, rate, repeats ? 3u : 1u})
            putle<uint32_t>(body, v);
        if (repeats) {
            body += "seq ";
            putle<uint32_t>(body, static_cast<uint32_t>(4 * seq.size()));
            for (uint32_t v : seq)
                putle<uint32_t>(body, v);
        }
        std::string list = "fram";
        for (const std::string& cur : distinct) {
            list += "icon";
            // The size excludes the padding byte, while the enclosing list's size includes it.
            putle<uint32_t>(list, static_cast<uint32_t>(cur.size()));
            list += cur;
            if (cur.size() % 2) list.push_back('\0'); // chunks start on even offsets
        }
        body += "LIST";
        putle<uint32_t>(body, static_cast<uint32_t>(list.size()));
        body += list;
        output = "RIFF";
        // Counts everything after this field, beginning with the type name, which matches the
        // reader adding 8 to it.
        putle<uint32_t>(output, static_cast<uint32_t>(body.size()));
        output += body;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        output.clear();
        return false;
    }
}

} // namespace

bool readani(plat::bitmap* target, std::string& error, const std::string& data) {
    return readaniinto(target, nullptr, error, data);
}

bool readani(tbitmapenhanced* target, std::string& error, const std::string& data) {
    return readaniinto(target, target, error, data);
}

bool writeani(plat::bitmap* strip, int depth, std::string& error, std::string& output) {
    return writeanifrom(strip, nullptr, depth, error, output);
}

bool writeani(tbitmapenhanced* strip, int depth, std::string& error, std::string& output) {
    return writeanifrom(strip, strip, depth, error, output);
}

} // namespace tolvex
