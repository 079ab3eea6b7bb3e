/*
 * Keeps a 24-bit picture either in one byte string behind a 12-byte header or in a bitmap lent by
 * an owner. The base class holds the copying and loading steps and reaches storage through the
 * virtual setsize, scanline, loadfromtext and savetotext, which tvirtualbitmap supplies. Pixel
 * positions count from 1 so that 0 can mean no pixel, and the accessors take the 1 off again.
 */
#include "toolkit/images/virtualbitmap.h"

#include "core/diag/swallowed.h"
#include "core/general/littleendian.h"
#include "core/services/counters.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/bitmapfromtep.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

namespace {

constexpr int32_t vb01header = 12;
const plat::color white = plat::rgb(255, 255, 255);

} // namespace

bool vb01size(const std::string& text, int64_t& width, int64_t& height) {
    // The sides are zeroed first, so a false result never leaves old values behind. On true they
    // are still raw claims and may be negative or huge.
    width = height = 0;
    if (text.size() < static_cast<size_t>(vb01header) || text.compare(0, 4, "VB01") != 0) return false;
    width = getle<int32_t>(text, 4);
    height = getle<int32_t>(text, 8);
    return true;
}

tvirtualimage::tvirtualimage() {
    countobjectkind(okvirtualimage, countup);
}

tvirtualimage::~tvirtualimage() {
    countobjectkind(okvirtualimage, countdown);
}

plat::color tvirtualimage::getpixel(int, int) const {
    return white;
}

void tvirtualimage::setpixel(int, int, plat::color) {}

uint8_t* tvirtualimage::scanline(int) {
    return nullptr;
}

// The base has no pixel storage, so just the empty text has an effect here.
void tvirtualimage::loadfromtext(const std::string& text) {
    if (text.empty()) setsize(0, 0);
}

std::string tvirtualimage::savetotext() const {
    return {};
}

bool tvirtualimage::setsize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    // One zero side zeroes the other too, so width alone decides the empty flag below.
    if (w == 0 || h == 0) w = h = 0;
    width_ = w;
    height_ = h;
    empty_ = w == 0 ? 1 : 0;
    // A 20 x 20 picture with a 12-byte header takes 12 + 3 x 400 = 1212 bytes. The widening comes
    // before the multiplication so large sides don't overflow an int.
    datalength_ = headerlength_ + 3 * static_cast<int64_t>(w) * h;
    return true;
}

int64_t tvirtualimage::pixeloffset(int x, int y) const {
    if (isempty() || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    // With a 12-byte header and width 20, pixel (3, 2) is at 12 + (2 x 20 + 3) x 3 + 1 = 142.
    return headerlength_ + (static_cast<int64_t>(y) * width() + x) * 3 + 1;
}

bool tvirtualimage::copyfrom(plat::bitmap& source, std::string& error) {
    // The message is set before any work, so each early return already carries it; the success
    // path clears it.
    error = "Out of memory";
    if (!ensure24bit(&source) || !setsize(source.width(), source.height())) {
        setsize(0, 0);
        return false;
    }
    const size_t rowbytes = static_cast<size_t>(width()) * 3;
    for (int y = 0; y < height(); ++y) {
        uint8_t* row = scanline(y);
        if (!row) {
            setsize(0, 0);
            return false;
        }
        // The source may be the picture's own backing bitmap.
        std::memmove(row, source.row(y), rowbytes);
    }
    error.clear();
    return true;
}

bool tvirtualimage::loadtep(const std::string& text, std::string& error) {
    error = "Out of memory";
    try {
        countedbitmap b = bitmapfromtep(text);
        // No bitmap at all is reported as a lack of memory, while an empty one means the text held
        // no usable picture.
        if (!b) {
            setsize(0, 0);
            return false;
        }
        if (b->empty()) {
            setsize(0, 0);
            error = "Data corrupt";
            return false;
        }
        return copyfrom(*b, error);
    } catch (...) {
        swallowed();
        setsize(0, 0);
        error = "Out of memory";
        return false;
    }
}

bool tvirtualimage::loadgraphic(plat::bitmap* graphic, std::string& error) {
    error = "Out of memory";
    try {
        if (!graphic) {
            setsize(0, 0);
            error.clear();
            return true;
        }
        return copyfrom(*graphic, error);
    } catch (...) {
        swallowed();
        setsize(0, 0);
        error = "Out of memory";
        return false;
    }
}

bool tvirtualimage::loadgraphic(tvirtualimage* graphic, std::string& error) {
    error = "Out of memory";
    try {
        if (!graphic) {
            setsize(0, 0);
        } else if (graphic != this) {
            // Goes through the text form, so nothing is shared with the other picture.
            // loadfromtext returns no result, so true here means only that nothing was thrown.
            loadfromtext(graphic->savetotext());
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        setsize(0, 0);
        return false;
    }
}

bool tvirtualimage::savetobitmap(plat::bitmap* b) {
    try {
        // An empty picture returns false before the target bitmap is touched.
        if (!b || isempty()) return false;
        if (!sizebitmap24(b, std::max(1, width()), std::max(1, height()))) return false;
        const size_t rowbytes = static_cast<size_t>(width()) * 3;
        for (int y = 0; y < height(); ++y) {
            const uint8_t* row = scanline(y);
            if (!row) return false;
            // The rows are the same memory when the target is this picture's own backing bitmap,
            // and memcpy must not be given overlapping ranges.
            if (row != b->row(y)) std::memcpy(b->row(y), row, rowbytes);
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

tvirtualbitmap::tvirtualbitmap() {
    // Must be set before setsize, which counts the header into datalength_.
    headerlength_ = vb01header;
    pixels_ = newpstring();
    setsize(0, 0);
}

tvirtualbitmap::~tvirtualbitmap() {
    disposepstring(pixels_);
}

bool tvirtualbitmap::isempty() const {
    if (backing) return backing->empty();
    return tvirtualimage::isempty();
}

int tvirtualbitmap::width() const {
    return backing ? backing->width() : width_;
}

int tvirtualbitmap::height() const {
    return backing ? backing->height() : height_;
}

plat::color tvirtualbitmap::getpixel(int x, int y) const {
    if (backing) return getpixel24(backing, x, y);
    const int64_t at = pixeloffset(x, y);
    if (at == 0 || !pixels_) return white;
    const auto* p = reinterpret_cast<const uint8_t*>(pixels_->data()) + at - 1;
    return plat::rgb(p[2], p[1], p[0]);
}

void tvirtualbitmap::setpixel(int x, int y, plat::color c) {
    if (backing) {
        setpixel24(backing, x, y, c);
        return;
    }
    const int64_t at = pixeloffset(x, y);
    if (at == 0 || !pixels_) return;
    auto* p = reinterpret_cast<uint8_t*>(pixels_->data()) + at - 1;
    p[0] = static_cast<uint8_t>(plat::getb(c));
    p[1] = static_cast<uint8_t>(plat::getg(c));
    p[2] = static_cast<uint8_t>(plat::getr(c));
}

// The pointer goes stale when the picture is resized, so fetch it again after setsize.
uint8_t* tvirtualbitmap::scanline(int y) {
    if (backing) {
        // Callers treat a row as 3 bytes per pixel, so the backing bitmap is brought to 24 bits
        // first.
        if (y < 0 || y >= backing->height() || !ensure24bit(backing)) return nullptr;
        return backing->row(y);
    }
    const int64_t at = pixeloffset(0, y);
    if (at == 0 || !pixels_) return nullptr;
    return reinterpret_cast<uint8_t*>(pixels_->data()) + at - 1;
}

void tvirtualbitmap::loadfromtext(const std::string& text) {
    if (backing || !pixels_) return;
    try {
        int64_t w = 0, h = 0;
        // The sides are checked before they are cast to int and multiplied. A 2 x 2 picture must
        // be exactly 12 + 3 x 4 = 24 bytes long.
        const bool whole = vb01size(text, w, h) && w >= 1 && h >= 1 && w <= plat::maxbitmapside &&
                           h <= plat::maxbitmapside &&
                           plat::bitmapsizeallowed(static_cast<int>(w), static_cast<int>(h)) &&
                           static_cast<int64_t>(text.size()) == vb01header + 3 * w * h;
        if (!whole) {
            setsize(0, 0);
            return;
        }
        *pixels_ = text;
        // The text already has its header, so only the base fields need to follow; the override
        // would write the header again.
        tvirtualimage::setsize(static_cast<int>(w), static_cast<int>(h));
    } catch (...) {
        swallowed();
        setsize(0, 0);
    }
}

std::string tvirtualbitmap::savetotext() const {
    if (backing || !pixels_) return {};
    return *pixels_;
}

bool tvirtualbitmap::setsize(int w, int h) {
    try {
        // A backing bitmap is never asked for a side below 1, so emptying a backed picture asks
        // for 1 x 1.
        if (backing) return backing->setsize(std::max(1, w), std::max(1, h));
        if (!pixels_) return false;
        if (w > 0 && h > 0 && !plat::bitmapsizeallowed(w, h)) return false;
        const int64_t length = vb01header + (w > 0 && h > 0 ? 3 * static_cast<int64_t>(w) * h : 0);
        std::string& s = *pixels_;
        // With the capacity in place, the writes below can't run out of memory halfway.
        s.reserve(static_cast<size_t>(length)); // fails before anything changes
        if (s.size() < static_cast<size_t>(vb01header)) s.assign(vb01header, '\0');
        s.replace(0, 4, "VB01");
        setle<int32_t>(s, 4, w);
        setle<int32_t>(s, 8, h);
        // Bytes keep their place in the string, not their x and y. Growing 2 x 1 to 2 x 2 adds a
        // black row, but a new width shifts the later rows.
        s.resize(static_cast<size_t>(length));
        tvirtualimage::setsize(w, h);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
