/*
 * Counts the distinct colours of a picture, derives the bit depth it needs and gathers its colours
 * into a palette list. The exact counts all end in countcolors24, which marks colours in a bit
 * set; the depth functions use countcolorsupto, which gives up early. Palettes grow through
 * addpalettecolor, which looks a colour up before appending it. Counting functions catch
 * exceptions and answer 0, so 0 also stands for failure.
 */
#include "imaging/pixels/colorcount.h"

#include "core/diag/swallowed.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/formats/bytestream.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/virtualbitmapanimated.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace tolvex {

int countcolors24(plat::bitmap* b) {
    if (!valid24bit(b)) return 0;
    try {
        // One bit per colour value: 2 MB, counted a word at a time.
        std::vector<uint64_t> seen((1 << 24) / 64, 0);
        for (int y = 0; y < b->height(); ++y) {
            const uint8_t* p = b->row(y);
            for (int x = 0; x < b->width(); ++x, p += 3) {
                // Packing order does not matter for counting as long as each colour gets its own
                // number. The upper bits pick the word and the low six the bit: value 130 is bit 2
                // of word 2.
                const uint32_t v = p[2] | (p[1] << 8) | (p[0] << 16);
                seen[v >> 6] |= uint64_t{1} << (v & 63);
            }
        }
        int n = 0;
        for (uint64_t word : seen)
            n += std::popcount(word);
        return n;
    } catch (...) {
        swallowed();
        return 0;
    }
}

int countcolors(plat::bitmap* b) {
    return countcolors24(b);
}

int countcolors(tbitmapenhanced* b) {
    if (!b || b->hasmovie) return 0;
    return countcolors24(b);
}

int countcolors(tvirtualbitmapanimated* picture) {
    try {
        if (!picture) return 0;
        plat::bitmap copy;
        if (!picture->strip().savetobitmap(&copy)) return 0;
        return countcolors24(&copy);
    } catch (...) {
        swallowed();
        return 0;
    }
}

int countcolors(tobjectex* object) {
    // The cast gives null for a null object or another class, and the overload called here turns
    // that into 0.
    return countcolors(dynamic_cast<tvirtualbitmapanimated*>(object));
}

int countcolorsupto(plat::bitmap* b, int limit) {
    if (!valid24bit(b)) return 0;
    try {
        // Counting ends once count exceeds this, so a limit of 257 returns 257 at the 257th
        // colour, and a limit of 0 or less returns 0 at the first row.
        const int worklimit = std::min(limit - 1, 65535);
        std::vector<pixeltriple> table;
        table.reserve(std::clamp(worklimit + 1, 1, 65536));
        int count = 0;
        bool haveprevious = false;
        pixeltriple previous;
        for (int y = 0; y < b->height(); ++y) {
            if (count > worklimit) return count;
            const uint8_t* p = b->row(y);
            for (int x = 0; x < b->width(); ++x, p += 3) {
                const pixeltriple t = readtriple(p);
                // Runs of equal pixels skip the linear table search, whose cost grows with the
                // number of colours found.
                if (haveprevious && t == previous) continue;
                previous = t;
                haveprevious = true;
                if (std::find(table.begin(), table.end(), t) != table.end()) continue;
                table.push_back(t);
                if (++count > worklimit) return count;
            }
        }
        return count;
    } catch (...) {
        swallowed();
        return 0;
    }
}

int depthforcount(plat::bitmap* image, int count) {
    if (count <= 0) {
        if (!image) return 0;
        // 257 is enough to tell 8 bits from 24; colours beyond that cannot change the answer.
        count = countcolorsupto(image, 257);
    }
    if (count < 3) return 1;
    if (count <= 16) return 4;
    if (count <= 256) return 8;
    return 24;
}

int neededdepth(plat::bitmap* image) {
    // Validity is tested first because depthforcount would turn a failed count of 0 into a depth
    // of 1.
    return valid24bit(image) ? depthforcount(image, 0) : 0;
}

int paletteindex(const tpalettelist& list, int32_t triplecolor) {
    const pixeltriple t = inttotriple(triplecolor);
    // The clamp keeps a count outside the valid range from indexing past the arrays.
    const int n = std::clamp(list.count, 0, tpalettelist::capacity);
    for (int i = 0; i < n; ++i)
        if (list.triples[i] == t) return i;
    return -1;
}

int addpalettecolor(tpalettelist& list, int32_t triplecolor) {
    const int found = paletteindex(list, triplecolor);
    if (found >= 0) return found;
    if (list.count >= tpalettelist::capacity || list.count < 0) return -1;
    const pixeltriple t = inttotriple(triplecolor);
    list.triples[list.count] = t;
    list.colors[list.count] = tripletocolor(t);
    // The old count is the new entry's index; both arrays are filled before it grows so that they
    // stay in step.
    return list.count++;
}

bool collectpalette(plat::bitmap* b, tpalettelist& list, int limit) {
    if (!valid24bit(b)) return false;
    list.count = 0;
    const int most = std::min(limit, tpalettelist::capacity);
    TByteImage image;
    image.attach(b);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A full list ends the scan with true, so true does not mean that every colour found a
            // place. Entries keep the order in which colours first appear, row by row.
            if (list.count >= most) return true;
            if (addpalettecolor(list, tripletoint(image.getpixel(x, y))) < 0) return true;
        }
    }
    return true;
}

} // namespace tolvex
