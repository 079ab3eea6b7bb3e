/*
 * Sizes, converts, copies and fills a picture held as packed rows in one byte vector. Work that
 * changes the size or format builds the new pixels in a separate vector, swaps it in and only then
 * updates the matching fields, so width, height and format keep describing what the vector holds.
 * Row addresses are computed from those same fields, which is why that order matters.
 */
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace plat {

bool bitmapsizeallowed(int64_t width, int64_t height) {
    // Both sides are capped before they are multiplied, so the product cannot overflow. 16384 by
    // 4096 is exactly the pixel limit and passes; 16384 by 4097 does not. Zero sides pass.
    return width >= 0 && height >= 0 && width <= maxbitmapside && height <= maxbitmapside &&
           width * height <= maxbitmappixels;
}

bitmap::bitmap(int width, int height, pixelformat format) : pf_(format) {
    // The result is dropped here: a refused size leaves the bitmap 0 by 0, which a caller can
    // detect by comparing dimensions.
    setsize(width, height);
}

bool bitmap::setsize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (!bitmapsizeallowed(width, height)) return false;
    if (width == w_ && height == h_) return true;
    std::vector<uint8_t> next;
    const int bpp = bytesperpixel();
    try {
        // Reserves the exact final size, so the inserts below never reallocate.
        next.reserve(static_cast<size_t>(width) * height * bpp);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Kept pixels are copied, the new area takes the fill colour: row by row, each byte written
    // once, as window buffers of many megapixels are sized this way.
    const int keepw = std::min(width, w_), keeph = std::min(height, h_);
    const size_t rowbytes = static_cast<size_t>(width) * bpp, keptbytes = static_cast<size_t>(keepw) * bpp;
    std::vector<uint8_t> pattern(rowbytes);
    if (bpp == 3) {
        const uint8_t b = getb(fill_), g = getg(fill_), r = getr(fill_);
        for (size_t i = 0; i < rowbytes; i += 3)
            pattern[i] = b, pattern[i + 1] = g, pattern[i + 2] = r;
    } else {
        std::fill(pattern.begin(), pattern.end(),
                  static_cast<uint8_t>(std::max({getr(fill_), getg(fill_), getb(fill_)})));
    }
    for (int y = 0; y < height; ++y) {
        const size_t kept = y < keeph ? keptbytes : 0;
        if (kept) next.insert(next.end(), row(y), row(y) + kept);
        // kept is a multiple of the pixel size, so the pattern is entered at the start of a pixel.
        // Widening a 24-bit row from 2 to 3 pixels copies 6 bytes and appends pattern bytes 6 to
        // 8.
        next.insert(next.end(), pattern.begin() + static_cast<std::ptrdiff_t>(kept), pattern.end());
    }
    data_.swap(next);
    w_ = width;
    h_ = height;
    return true;
}

bool bitmap::setformat(pixelformat format) {
    if (format == pf_) return true;
    const size_t n = static_cast<size_t>(w_) * h_;
    std::vector<uint8_t> next;
    try {
        next.resize(n * (format == pixelformat::pf24bit ? 3 : 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (format == pixelformat::pf8bit) {
        // Hue is lost: blue 10, green 200, red 30 becomes 200, and converting back gives 200 in
        // all three channels.
        for (size_t i = 0; i < n; ++i)
            next[i] = std::max({data_[i * 3], data_[i * 3 + 1], data_[i * 3 + 2]});
    } else {
        for (size_t i = 0; i < n; ++i)
            next[i * 3] = next[i * 3 + 1] = next[i * 3 + 2] = data_[i];
    }
    data_.swap(next);
    pf_ = format;
    return true;
}

bool bitmap::assign(const bitmap& other) {
    if (&other == this) return true;
    try {
        // The copy is the step that can throw, so it is finished before this picture changes.
        std::vector<uint8_t> copy(other.data_);
        data_.swap(copy);
    } catch (const std::bad_alloc&) {
        return false;
    }
    w_ = other.w_;
    h_ = other.h_;
    pf_ = other.pf_;
    fill_ = other.fill_;
    return true;
}

color bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return clnone;
    const uint8_t* p = row(y) + x * bytesperpixel();
    if (pf_ == pixelformat::pf8bit) return rgb(p[0], p[0], p[0]);
    return rgb(p[2], p[1], p[0]);
}

void bitmap::setpixel(int x, int y, color c) {
    if (c == clnone || x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = row(y) + x * bytesperpixel();
    if (pf_ == pixelformat::pf8bit) {
        p[0] = static_cast<uint8_t>(std::max({getr(c), getg(c), getb(c)}));
    } else {
        p[0] = getb(c);
        p[1] = getg(c);
        p[2] = getr(c);
    }
}

bool bitmap::reset(int width, int height, color c) {
    // Built aside so that a failure leaves this picture alone. With clnone, clear() does nothing
    // and the new pixels stay at the default white, not this bitmap's fill colour.
    bitmap fresh(0, 0, pf_);
    if (!fresh.setsize(width, height)) return false;
    fresh.clear(c);
    // The move below replaces the fill colour too, so it is carried over first.
    fresh.fill_ = fill_;
    *this = std::move(fresh);
    return true;
}

void bitmap::clear(color c) {
    if (c == clnone || empty()) return;
    if (pf_ == pixelformat::pf8bit) {
        std::memset(data_.data(), std::max({getr(c), getg(c), getb(c)}), data_.size());
        return;
    }
    uint8_t* first = row(0);
    for (int x = 0; x < w_; ++x) {
        first[x * 3] = getb(c);
        first[x * 3 + 1] = getg(c);
        first[x * 3 + 2] = getr(c);
    }
    for (int y = 1; y < h_; ++y)
        std::memcpy(row(y), first, stride());
}

} // namespace plat
