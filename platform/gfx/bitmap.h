// In-memory pictures: 24-bit (blue, green, red per pixel) or 8-bit, rows top-down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

enum class pixelformat : uint8_t { pf8bit, pf24bit };

// Colour values are 32-bit with red in the low byte; 0x1FFFFFFF means "no colour".
using color = int32_t;
constexpr color clnone = 0x1FFFFFFF;
constexpr color rgb(int r, int g, int b) {
    return (r & 255) | ((g & 255) << 8) | ((b & 255) << 16);
}
constexpr int getr(color c) {
    return c & 255;
}
constexpr int getg(color c) {
    return (c >> 8) & 255;
}
constexpr int getb(color c) {
    return (c >> 16) & 255;
}

// The largest picture the layer allocates: 16,384 pixels per side and 64 megapixels.
constexpr int maxbitmapside = 16384;
constexpr int64_t maxbitmappixels = 64LL * 1024 * 1024;
// Takes 64-bit sides so that a size read from a header is checked before it is narrowed.
bool bitmapsizeallowed(int64_t width, int64_t height);

class bitmap {
public:
    bitmap() = default;
    bitmap(int width, int height, pixelformat format = pixelformat::pf24bit);
    // Virtual so that image routines can tell the richer bitmaps built on this one apart.
    virtual ~bitmap() = default;
    bitmap(const bitmap&) = default;
    bitmap(bitmap&&) = default;
    bitmap& operator=(const bitmap&) = default;
    bitmap& operator=(bitmap&&) = default;

    int width() const { return w_; }
    int height() const { return h_; }
    pixelformat format() const { return pf_; }
    bool empty() const { return w_ <= 0 || h_ <= 0; }
    int bytesperpixel() const { return pf_ == pixelformat::pf24bit ? 3 : 1; }
    int stride() const { return w_ * bytesperpixel(); } // rows are packed, no padding

    uint8_t* row(int y) { return data_.data() + static_cast<size_t>(y) * stride(); }
    const uint8_t* row(int y) const { return data_.data() + static_cast<size_t>(y) * stride(); }
    uint8_t* bits() { return data_.data(); }
    const uint8_t* bits() const { return data_.data(); }

    // Keeps the top-left content; new area takes the fill colour (white unless changed).
    // Fails (keeping the picture) when the size is beyond the layer's caps or memory runs out.
    bool setsize(int width, int height);
    // 24 to 8 takes the brightest channel; 8 to 24 replicates the value. Fails (keeping the
    // picture) when memory runs out.
    bool setformat(pixelformat format);
    // Takes the other picture's size, format, pixels and fill colour, as copying does, but
    // answers false (keeping this picture) instead of throwing when memory runs out.
    bool assign(const bitmap& other);
    color fillcolor() const { return fill_; }
    void setfillcolor(color c) { fill_ = c; }

    // Pixel access with bounds checks; outside the picture reads answer clnone.
    color pixel(int x, int y) const;
    void setpixel(int x, int y, color c);
    void clear(color c);
    // Replaces the picture by a new one of the same format, of the given size and filled with c;
    // on failure the old picture stays as it was.
    bool reset(int width, int height, color c);

private:
    int w_ = 0, h_ = 0;
    pixelformat pf_ = pixelformat::pf24bit;
    color fill_ = 0xFFFFFF;
    std::vector<uint8_t> data_;
};

} // namespace plat
