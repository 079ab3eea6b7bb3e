/*
 * Creates, converts, sizes, reads and copies 8-bit and 24-bit bitmaps, reporting failure by null,
 * false or clnone instead of letting allocation errors escape. The 24-bit helpers go through
 * ensureformat, which converts the caller's bitmap in place, so even a pixel read or the source of
 * a copy can change format; copypixels instead keeps both formats. Counted bitmaps are counted up
 * in newcounted and down in their deleter.
 */
#include "imaging/pixels/bitmaps.h"

#include "core/diag/swallowed.h"
#include "core/services/counters.h"
#include "imaging/formats/bitmapenhanced.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tolvex {

void countedbitmapdelete::operator()(plat::bitmap* b) const {
    if (!b) return;
    countobjectkind(okbitmap, countdown);
    delete b;
}

// Clears the caller's reference before deleting, so a second call does nothing. The bitmap must
// have been counted at creation, because the deleter counts it down.
void freeobj(plat::bitmap*& ref) {
    plat::bitmap* b = ref;
    ref = nullptr;
    countedbitmapdelete{}(b);
}

namespace {

countedbitmap newcounted(int width, int height, plat::pixelformat format) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    try {
        auto b = std::make_unique<plat::bitmap>(0, 0, format);
        if (!b->setsize(width, height)) return nullptr;
        // Counting waits until sizing has succeeded; an earlier exit destroys the bitmap through
        // the plain unique_ptr, which doesn't count down.
        countobjectkind(okbitmap, countup);
        return countedbitmap(b.release());
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

bool ensureformat(plat::bitmap* b, plat::pixelformat format) {
    if (!b) return false;
    if (b->format() == format) return true;
    try {
        b->setformat(format);
    } catch (...) {
        swallowed();
        return false;
    }
    // Success is judged by the format the bitmap now has, not by setformat having returned.
    return b->format() == format;
}

// The table points into the bitmap's own pixels and lives in the caller's vector, so it must be
// rebuilt after the bitmap is resized or converted.
uint8_t** fillrowtable(plat::bitmap* b, std::vector<uint8_t*>& rows) {
    try {
        rows.resize(b->height());
    } catch (...) {
        swallowed();
        return nullptr;
    }
    for (int y = 0; y < b->height(); ++y)
        rows[y] = b->row(y);
    return rows.data();
}

} // namespace

countedbitmap newbitmap24(int width, int height) {
    return newcounted(width, height, plat::pixelformat::pf24bit);
}

countedbitmap newbitmap8(int width, int height) {
    return newcounted(width, height, plat::pixelformat::pf8bit);
}

std::unique_ptr<tbitmapenhanced> newbitmapenhanced(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    try {
        auto b = std::make_unique<tbitmapenhanced>();
        if (!b->setsize(width, height)) return nullptr;
        return b;
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

bool sizebitmap24(plat::bitmap* b, int width, int height) {
    if (!b) return false;
    width = std::max(width, 1);
    height = std::max(height, 1);
    try {
        if ((b->width() != width || b->height() != height) && !b->setsize(width, height)) return false;
    } catch (...) {
        swallowed();
        return false;
    }
    return ensure24bit(b);
}

bool ensure24bit(plat::bitmap* b) {
    return ensureformat(b, plat::pixelformat::pf24bit);
}
bool ensure8bit(plat::bitmap* b) {
    return ensureformat(b, plat::pixelformat::pf8bit);
}
bool valid24bit(plat::bitmap* b) {
    return ensure24bit(b) && !b->empty();
}
bool valid8bit(plat::bitmap* b) {
    return ensure8bit(b) && !b->empty();
}

uint8_t** rowtable24(plat::bitmap* b, std::vector<uint8_t*>& rows) {
    return valid24bit(b) ? fillrowtable(b, rows) : nullptr;
}

uint8_t** rowtable8(plat::bitmap* b, std::vector<uint8_t*>& rows) {
    return valid8bit(b) ? fillrowtable(b, rows) : nullptr;
}

color getpixel24(plat::bitmap* b, int x, int y) {
    return ensure24bit(b) ? b->pixel(x, y) : clnone;
}

void setpixel24(plat::bitmap* b, int x, int y, color c) {
    if (ensure24bit(b)) b->setpixel(x, y, c);
}

color getpixelif(plat::bitmap* b, int x, int y, bool flag) {
    return flag ? getpixel24(b, x, y) : clnone;
}

// Picks the most frequent corner color. Only a strictly higher count replaces the best, so ties go
// to the earlier corner, clockwise from top left: A, B, B, A gives A.
color cornercolor(plat::bitmap* b) {
    if (!valid24bit(b)) return clnone;
    const int r = b->width() - 1, btm = b->height() - 1;
    const color corners[4] = {b->pixel(0, 0), b->pixel(r, 0), b->pixel(r, btm), b->pixel(0, btm)};
    color best = clnone;
    int bestcount = 0;
    for (color c : corners) {
        const int n = static_cast<int>(std::count(std::begin(corners), std::end(corners), c));
        if (n > bestcount) {
            best = c;
            bestcount = n;
        }
    }
    return best;
}

bool copybitmap24(plat::bitmap* destination, plat::bitmap* source) {
    if (!ensure24bit(destination) || !ensure24bit(source) || source->empty()) return false;
    if (destination == source) return true;
    if (!sizebitmap24(destination, source->width(), source->height())) return false;
    // One block copy suffices because both bitmaps are 24-bit and equal in size by now, which
    // makes their strides match.
    std::memcpy(destination->bits(), source->bits(), static_cast<size_t>(source->stride()) * source->height());
    return true;
}

bool copyenhanced(plat::bitmap* destination, plat::bitmap* source) {
    return copybitmap24(destination, source);
}

bool copyenhanced(tbitmapenhanced* destination, tbitmapenhanced* source) {
    if (!copybitmap24(destination, source)) return false;
    // The record follows only after the pixels were copied, so a failed copy leaves the old info
    // in place.
    if (destination != source) destination->info = source->info;
    return true;
}

// Lets an operation read its source while writing the destination. When both are the same bitmap,
// source is redirected to the caller's snapshot, which must outlive its use; if copying fails,
// source stays unchanged.
bool sourceapart(plat::bitmap*& source, const plat::bitmap* destination, plat::bitmap& snapshot) {
    if (source != destination) return true;
    try {
        snapshot = *source;
    } catch (...) {
        swallowed();
        return false;
    }
    source = &snapshot;
    return true;
}

bool copypixels(plat::bitmap* destination, plat::bitmap* source) {
    if (!destination || !source) return false;
    if (destination == source) return true;
    try {
        if ((destination->width() != source->width() || destination->height() != source->height()) &&
            !destination->setsize(source->width(), source->height()))
            return false;
    } catch (...) {
        swallowed();
        return false;
    }
    // Any format other than 24-bit is handled as one byte per pixel.
    const bool from24 = source->format() == plat::pixelformat::pf24bit;
    const bool to24 = destination->format() == plat::pixelformat::pf24bit;
    const int w = source->width();
    for (int y = 0; y < source->height(); ++y) {
        const uint8_t* s = source->row(y);
        uint8_t* d = destination->row(y);
        if (from24 == to24) {
            std::memcpy(d, s, source->stride());
        } else if (from24) {
            // The largest channel becomes the gray value: 10, 200, 30 gives 200.
            for (int x = 0; x < w; ++x)
                d[x] = std::max({s[x * 3], s[x * 3 + 1], s[x * 3 + 2]});
        } else {
            // Repeating the byte in all three channels means a later copy back to 8-bit returns
            // the same value.
            for (int x = 0; x < w; ++x)
                d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2] = s[x];
        }
    }
    return true;
}

} // namespace tolvex
