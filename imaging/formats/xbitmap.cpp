/*
 * Turns the text of an X bitmap into black and white 24-bit pixels, and such pixels back into
 * text. Loading goes over the stream twice: readheader finds the two sizes and the place to
 * resume, then the lines from there on are searched for the braces and the hex bytes between them.
 * xbmstatedsize uses the same header pass on a string. Exceptions thrown while loading or saving
 * end here and do not reach the caller.
 */
#include "imaging/formats/xbitmap.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"

#include <algorithm>

namespace tolvex {

namespace {

// The rest of a define line after its keyword: blanks, then decimal digits only.
bool definenumber(const std::string& rest, int& value) {
    size_t i = 0;
    while (i < rest.size() && rest[i] == ' ')
        ++i;
    if (i == rest.size()) return false;
    int64_t v = 0;
    for (; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Large enough to tell a size past the caps, small enough to stay an int.
        if (v > 1 << 30) return false;
    }
    value = static_cast<int>(v);
    return true;
}

// -1 marks a value not met yet; readheader relies on it to take the first width and height and
// pass over repeats.
struct xbmheader {
    int width = -1, height = -1;
    int64_t datastart = -1;
};

// Lines are compared in upper case, and the two defines may come in either order. Success needs
// both of them before a line that begins with STATIC; a malformed number fails at once.
bool readheader(TByteStream& bs, int64_t position, xbmheader& h) {
    int64_t ls = 0, le = 0, mi = 0;
    while (bs.readline(position, -1, 0, ls, le, mi)) {
        const std::string line = uppercase(bs.readtext(ls, le));
        if (copy(line, 1, 7) == "#DEFINE") {
            int at = 0;
            if (h.width < 0 && (at = pos("_WIDTH", line)) > 0) {
                // pos counts from 1, so at + 6 is the character just after _WIDTH: "#define
                // a_width 16" leaves " 16".
                if (!definenumber(copyfrom(line, at + 6), h.width)) return false;
            } else if (h.height < 0 && (at = pos("_HEIGHT", line)) > 0) {
                if (!definenumber(copyfrom(line, at + 7), h.height)) return false;
                // readline has already moved on, so the data scan resumes behind the height line
                // and meets the STATIC line again, whose brace it needs.
                h.datastart = position;
            }
        } else if (h.width >= 0 && h.height >= 0 && copy(line, 1, 6) == "STATIC") {
            return true;
        }
    }
    return false;
}

void setgrey(plat::bitmap& b, int x, int y, uint8_t level) {
    uint8_t* p = b.row(y) + static_cast<size_t>(x) * 3;
    p[0] = p[1] = p[2] = level;
}

} // namespace

bool xbmstatedsize(const std::string& data, int64_t& width, int64_t& height) {
    // A header that does not end within the first 4096 bytes counts as absent.
    std::string copy = data.substr(0, 4096);
    stringbyteport port(copy);
    TByteStream bs;
    xbmheader h;
    if (!bs.attach(&port) || !readheader(bs, 0, h)) return false;
    width = h.width;
    height = h.height;
    return true;
}

TXBitmap::TXBitmap() {
    bitmap_->reset(1, 1, 0xFFFFFF);
}

void TXBitmap::assign(const plat::bitmap& source) {
    assignpicture(source);
}

void TXBitmap::LoadFromStream(bytestreamport& stream) {
    decoded_ = false;
    pastcaps_ = false;
    try {
        progress(0, 0, "Loading");
        bitmap_->setformat(plat::pixelformat::pf24bit);
        TByteStream bs;
        if (!bs.attach(&stream)) return;
        xbmheader h;
        if (!readheader(bs, stream.position(), h)) return;
        if (!resetto(h.width, h.height)) return;
        decoded_ = true;

        int x = 0, y = 0;
        bool open = false;
        int64_t position = h.datastart, ls = 0, le = 0, mi = 0, lines = 0;
        const int64_t size = std::max<int64_t>(stream.size(), 1);
        while (y < h.height && bs.readline(position, -1, 0, ls, le, mi)) {
            if (++lines % 40 == 0)
                progress(1, static_cast<int>(std::min<int64_t>(100, (position + 1) * 100 / size)), "Loading");
            int64_t from = ls, to = le;
            if (!open) {
                // Values count only after the opening brace, which keeps the digits of a
                // declaration such as bits[32] out of the picture.
                const int64_t brace = bs.findbyte('{', ls, le);
                if (brace < 0) continue;
                open = true;
                from = brace + 1;
            }
            // A closing brace on the opening line ends the data as well.
            const int64_t close = bs.findbyte('}', from, le);
            if (close >= 0) to = close - 1;
            tbytebuffer bytes;
            bs.readhexbytes(from, to, bytes);
            for (int i = 0; i < bytes.count && y < h.height; ++i) {
                const uint8_t v = bytes.bytes[i];
                // The lowest bit is the leftmost pixel and a set bit is black. Leaving at the
                // row's end drops the padding: at width 10 a row takes two bytes, and the last 6
                // bits of the second are ignored.
                for (int bit = 0; bit < 8; ++bit) {
                    setgrey(*bitmap_, x, y, (v >> bit) & 1 ? 0 : 255);
                    if (++x == h.width) {
                        x = 0;
                        ++y;
                        break;
                    }
                }
            }
            if (close >= 0) break;
        }
        progress(2, 100, "Loading");
    } catch (...) {
        swallowed();
    }
}

void TXBitmap::SaveToStream(bytestreamport& stream) {
    try {
        progress(0, 0, "Saving");
        bitmap_->setformat(plat::pixelformat::pf24bit);
        const int w = bitmap_->width(), h = bitmap_->height();
        std::string out = "#define image_width " + std::to_string(w) + "\r\n#define image_height " + std::to_string(h) +
                          "\r\nstatic char image_bits[] = {\r\n";
        static constexpr char hex[] = "0123456789abcdef";
        int64_t written = 0;
        auto put = [&](int v) {
            out += "0x";
            out += hex[v >> 4];
            out += hex[v & 15];
            out += ", ";
            if (++written % 10 == 0) out += "\r\n";
        };
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = bitmap_->row(y);
            int v = 0, k = 0;
            for (int x = 0; x < w; ++x) {
                // Only the pixel's third byte decides: 0 sets the bit, any other value leaves it
                // clear.
                if (row[static_cast<size_t>(x) * 3 + 2] == 0) v |= 1 << k;
                if (++k == 8) {
                    put(v);
                    v = k = 0;
                }
            }
            // A width that is no multiple of 8 ends in a partly filled byte; writing it out lets
            // the next row start on a fresh byte, as the loader expects.
            if (k > 0) put(v);
            progress(1, (y + 1) * 100 / h, "Saving");
        }
        out += "};";
        if (writeall(stream, out)) progress(2, 100, "Saving");
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
