/*
 * Keeps a 24-bit picture and renders it, with key and replacement colours applied, into a
 * temporary bitmap. tvirtualimage does the loading, saving and rendering through the virtual
 * scanline, width, height and setsize; tvirtualbitmap supplies the pixels from its VB01 string or
 * from backing. A render starts with beginrender, which copies the draw settings; the render calls
 * then resize and refill the render bitmap, and endrender lets go of it. Whoever replaces the
 * pixels must keep string, header and size fields in step.
 */
#include "imaging/pixels/virtualbitmap.h"

#include "core/diag/frameworkstatistics.h"
#include "core/diag/swallowed.h"
#include "core/general/littleendian.h"
#include "core/services/counters.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/bitmapfromtep.h"
#include "imaging/pixels/bitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tolvex {

namespace {

constexpr int32_t vb01header = 12;
const plat::color white = plat::rgb(255, 255, 255);
const pixeltriple whitetriple{255, 255, 255};
const pixeltriple nearwhite{254, 254, 254};
constexpr int64_t onepicture = 10000; // the live counts are fixed point

int roundeven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

bool greypixel(uint8_t& blue, uint8_t& green, uint8_t& red) {
    // Blue, green and red all 100 give (90 + 100 + 75) / 3 = 88; black would give 0 and is lifted
    // to 20.
    const int grey = std::clamp((roundeven(green * 0.9) + red + roundeven(blue * 0.75)) / 3, 20, 230);
    blue = green = red = static_cast<uint8_t>(grey);
    return true;
}

bool lightenpixel(uint8_t& blue, uint8_t& green, uint8_t& red) {
    // 215 is the last value that takes 40 without passing 255; 216 would wrap to 0 in a byte.
    for (uint8_t* c : {&blue, &green, &red})
        *c = *c >= 216 ? 255 : static_cast<uint8_t>(*c + 40);
    return true;
}

// Only the tag and the room for a header are checked, so the sides may come back zero, negative or
// huge, and the caller has to test them before use.
bool vb01size(const std::string& text, int64_t& width, int64_t& height) {
    width = height = 0;
    if (text.size() < static_cast<size_t>(vb01header) || text.compare(0, 4, "VB01") != 0) return false;
    width = getle<int32_t>(text, 4);
    height = getle<int32_t>(text, 8);
    return true;
}

tvirtualimage::tvirtualimage() {
    countobjectkind(okvirtualimage, countup);
    frameworkcounters.virtualimages += onepicture;
}

tvirtualimage::~tvirtualimage() {
    endrender();
    countobjectkind(okvirtualimage, countdown);
    frameworkcounters.virtualimages -= onepicture;
}

// Nothing changes for a render already begun, which works from its copy in settings_.
void tvirtualimage::setdrawsettings(tpixelcallback callback, uint8_t mode, plat::color secondreplacement_,
                                    plat::color secondkey_, plat::color keyreplacement_, plat::color key_) {
    pixelcallback = callback;
    drawmode = mode;
    secondreplacement = secondreplacement_;
    secondkey = secondkey_;
    keyreplacement = keyreplacement_;
    key = key_;
}

bool tvirtualimage::beginrender() {
    if (rendering_) return false;
    try {
        countedbitmap b = newbitmap24(std::max(1, width()), 1);
        if (!b) return false;
        latched l;
        l.mode = drawmode;
        l.whitekey = drawmode == drawwhitekey;
        l.key = keymatch(key);
        l.secondkey = keymatch(secondkey);
        // In white-key mode only key pixels may come out pure white, so a white replacement colour
        // is lowered to 254 on each channel.
        auto latch = [&](plat::color c) {
            pixeltriple t = colortopixel(c);
            return l.whitekey && t == whitetriple ? nearwhite : t;
        };
        l.keyreplacement = latch(keyreplacement);
        l.secondreplacement = latch(secondreplacement);
        l.callback = pixelcallback;
        settings_ = l;
        render_ = std::move(b);
        currentrow_ = lastrow_ = 0;
        rendering_ = 1;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tvirtualimage::endrender() {
    render_.reset();
    rendering_ = 0;
}

// firstx and lastx must already lie inside the row, as renderblock sees to. Mirrored, columns 2 to
// 5 are read as 5, 4, 3, 2.
void tvirtualimage::renderpixels(const uint8_t* source, int firstx, int lastx, uint8_t* destination,
                                 bool mirror) const {
    const latched& l = settings_;
    for (int i = 0, n = lastx - firstx + 1; i < n; ++i, destination += 3) {
        const uint8_t* p = source + static_cast<ptrdiff_t>(mirror ? lastx - i : firstx + i) * 3;
        uint8_t b = p[0], g = p[1], r = p[2];
        bool write = true;
        // The order sets the priority: the white key beats the second key, and pixels caught by
        // either skip the mode switch and the callback.
        if (l.whitekey && l.key(p)) {
            b = g = r = 255;
        } else if (l.secondkey(p)) {
            b = l.secondreplacement.b, g = l.secondreplacement.g, r = l.secondreplacement.r;
        } else {
            switch (l.mode) {
            // This mode does not run the callback; drawreplacekey runs it just for pixels that are
            // not the key.
            case drawskipkey:
                write = !l.key(p);
                break;
            case drawreplacekey:
                if (l.key(p)) {
                    b = l.keyreplacement.b, g = l.keyreplacement.g, r = l.keyreplacement.r;
                    break;
                }
                [[fallthrough]];
            case drawplain:
            case drawwhitekey:
                if (l.callback) write = l.callback(b, g, r);
                break;
            default:
                break;
            }
            // Catches white from the picture and white made by the callback alike, so that among
            // the written pixels 255 on all channels marks the key alone.
            if (l.whitekey && b == 255 && g == 255 && r == 255) b = g = r = 254;
        }
        if (!write) continue;
        destination[0] = b;
        destination[1] = g;
        destination[2] = r;
    }
}

bool tvirtualimage::renderrow(int row, int firstx, int count, bool mirror) {
    return renderblock(row, 1, firstx, count, mirror, false);
}

bool tvirtualimage::renderblock(int firstrow, int rowcount, int firstx, int count, bool mirror, bool flip) {
    try {
        if (!render_ || isempty()) return false;
        const int w = width(), h = height();
        // 64 bits keep firstx + count from overflowing. With width 16, firstx 10 and count 20 the
        // last column 29 becomes 15, which leaves six columns.
        const int64_t lastx64 = static_cast<int64_t>(firstx) + count - 1;
        const int64_t lastrow64 = static_cast<int64_t>(firstrow) + rowcount - 1;
        firstx = std::clamp(firstx, 0, w - 1);
        const int lastx = static_cast<int>(std::clamp<int64_t>(lastx64, 0, w - 1));
        firstrow = std::clamp(firstrow, 0, h - 1);
        const int lastrow = static_cast<int>(std::clamp<int64_t>(lastrow64, 0, h - 1));
        if (lastrow < firstrow || lastx < firstx) return true;
        if (!render_->setsize(lastx - firstx + 1, lastrow - firstrow + 1)) return false;
        currentrow_ = firstrow;
        lastrow_ = lastrow;
        for (int r = 0; r <= lastrow - firstrow; ++r) {
            // Rows 2 to 5 flipped are taken as 5, 4, 3, 2. A null row stops the render with the
            // earlier rows already made.
            const uint8_t* source = scanline(flip ? lastrow - r : firstrow + r);
            if (!source) return false;
            renderpixels(source, firstx, lastx, render_->row(r), mirror);
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tvirtualimage::renderrows(int firstx, int count, bool mirror, bool flip) {
    return renderblock(0, height(), firstx, count, mirror, flip);
}

bool tvirtualimage::renderall(bool flip, bool mirror) {
    return renderrows(0, width(), mirror, flip);
}

plat::color tvirtualimage::getpixel(int, int) const {
    return white;
}

void tvirtualimage::setpixel(int, int, plat::color) {}

uint8_t* tvirtualimage::scanline(int) {
    return nullptr;
}

void tvirtualimage::loadfromtext(const std::string& text) {
    if (text.empty()) setsize(0, 0);
}

std::string tvirtualimage::savetotext() const {
    return {};
}

bool tvirtualimage::setsize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    // One zero side clears both, so 5 x 0 is stored as 0 x 0 and the width alone tells whether the
    // picture is empty.
    if (w == 0 || h == 0) w = h = 0;
    width_ = w;
    height_ = h;
    empty_ = w == 0 ? 1 : 0;
    datalength_ = headerlength_ + 3 * static_cast<int64_t>(w) * h;
    return true;
}

int64_t tvirtualimage::pixeloffset(int x, int y) const {
    if (isempty() || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    // The added 1 leaves 0 free to mean no pixel; users take it off again. With a 12-byte header
    // and width 4, pixel (1, 2) gives 12 + 9 * 3 + 1 = 40, so its blue byte has index 39.
    return headerlength_ + (static_cast<int64_t>(y) * width() + x) * 3 + 1;
}

bool tvirtualimage::copyfrom(plat::bitmap& source, std::string& error) {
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
            // The text form is returned by value, so the other picture stays as it is; loading a
            // picture into itself changes no pixels.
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
        if (!b || isempty()) return false;
        if (!sizebitmap24(b, std::max(1, width()), std::max(1, height()))) return false;
        const size_t rowbytes = static_cast<size_t>(width()) * 3;
        for (int y = 0; y < height(); ++y) {
            const uint8_t* row = scanline(y);
            if (!row) return false;
            // The rows coincide when b is the backing bitmap, and memcpy must not be given
            // overlapping memory.
            if (row != b->row(y)) std::memcpy(b->row(y), row, rowbytes);
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

tvirtualbitmap::tvirtualbitmap() {
    // setsize uses the header length and refuses to work without the string, so both are set
    // first; it then writes a bare header with zero sides.
    headerlength_ = vb01header;
    pixels_ = newpstring();
    setsize(0, 0);
}

tvirtualbitmap::~tvirtualbitmap() {
    disposepstring(pixels_);
}

bool tvirtualbitmap::isempty() const {
    // While backing is set, the object's own size fields and string are not consulted.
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

// The pointer leads into the string or the backing bitmap and holds only until the next resize or
// load.
uint8_t* tvirtualbitmap::scanline(int y) {
    if (backing) {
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
        // The order matters: the header may claim sides up to 2,147,483,647, and 3 * w * h would
        // then overflow even 64 bits, so the size caps are tested first. A 2 x 2 picture must be
        // exactly 12 + 12 = 24 bytes.
        const bool whole = vb01size(text, w, h) && w >= 1 && h >= 1 && plat::bitmapsizeallowed(w, h) &&
                           static_cast<int64_t>(text.size()) == vb01header + 3 * w * h;
        if (!whole) {
            setsize(0, 0);
            return;
        }
        *pixels_ = text;
        // The base version only updates the size fields; the override would rewrite the string
        // that has just been stored.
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
        if (backing) return backing->setsize(std::max(1, w), std::max(1, h));
        if (!pixels_) return false;
        if (w > 0 && h > 0 && !plat::bitmapsizeallowed(w, h)) return false;
        const int64_t length = vb01header + (w > 0 && h > 0 ? 3 * static_cast<int64_t>(w) * h : 0);
        std::string& s = *pixels_;
        s.reserve(static_cast<size_t>(length)); // fails before anything changes
        if (s.size() < static_cast<size_t>(vb01header)) s.assign(vb01header, '\0');
        s.replace(0, 4, "VB01");
        setle<int32_t>(s, 4, w);
        setle<int32_t>(s, 8, h);
        // Bytes keep their place in the string, not their place in the picture: widened from 2 to
        // 3, the first pixel of the old second row ends row 0. Added bytes are zero, which is
        // black.
        s.resize(static_cast<size_t>(length));
        tvirtualimage::setsize(w, h);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
