/*
 * Reads and writes the six numbered "P" formats through one 24-bit bitmap. A load parses the
 * header into a pnmheader, sizes the bitmap to it in white, then hands over to a text or a raw
 * sample reader, both of which place pixels through the same cursor. Data that ends early
 * therefore leaves the remaining pixels white. Saving builds the whole output in memory from the
 * bitmap and the current kind, which starts at 0 and blocks saving until a load, settype or an
 * assign from a picture with a kind sets it.
 */
#include "imaging/formats/portablepixelmap.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"

#include <algorithm>
#include <string>

namespace tolvex {

namespace {

struct pnmheader {
    int kind = 3, maximum = 0, width = 0, height = 0;
    int64_t rawstart = -1;  // the byte after the line break that ends the header
    int64_t textstart = -1; // the line after the header
};

// The part of a line before its first "#".
int64_t contentend(int64_t le, int64_t marker) {
    // Line ends are inclusive, so a "#" at offset 8 gives 7.
    return marker >= 0 ? marker - 1 : le;
}

// Steps through width, height and maximum as a small state machine, since they may share a line or
// be spread over several. Once the magic is accepted the result is true even if the data runs out;
// rawstart then stays -1 and unread sizes stay 0, so callers must check those.
bool readheader(TByteStream& bs, int64_t position, pnmheader& h) {
    int64_t ls = 0, le = 0, mi = 0;
    if (!bs.readline(position, -1, '#', ls, le, mi)) return false;
    const std::string first = uppercase(bs.readtext(ls, contentend(le, mi)));
    if (first.size() < 2 || first[0] != 'P' || first[1] < '0' || first[1] > '9') return false;
    // P0 is taken as 1, and P7 to P9 as 6.
    h.kind = std::clamp(first[1] - '0', 1, 6);
    const bool bits = h.kind == 1 || h.kind == 4;
    int stage = 0; // 0 width, 1 height, 2 maximum, 3 done
    // Numbers may follow the magic on its own line as well.
    int64_t from = ls + 2;
    for (;;) {
        tnumberstack stack;
        bs.readnumbers(from, contentend(le, mi), stack, 65535);
        int v = 0;
        while (stage < 3 && TByteStream::popnumber(stack, v)) {
            if (stage == 0) {
                // A zero is skipped rather than taken as a size; the next positive number fills
                // the slot.
                if (v > 0) h.width = v, stage = 1;
            } else if (stage == 1) {
                if (v > 0) h.height = v, stage = 2;
                // Bit pictures carry no maximum, so the height completes their header.
                if (v > 0 && bits) h.maximum = 1, stage = 3;
            } else {
                h.maximum = v, stage = 3;
            }
        }
        if (stage == 3) {
            // le is the last byte of the line and le + 1 its line break. In "P5\n2 2\n255\n" read
            // from 0, the last line ends at 9 and the samples start at 11.
            h.rawstart = le + 2;
            h.textstart = position;
            return true;
        }
        if (!bs.readline(position, -1, '#', ls, le, mi)) return true; // taken as far as read
        from = ls;
    }
}

// Samples of a maximum above 255 are 16-bit and scaled to 8 bits; smaller ones stand as
// they are.
struct sampler {
    int maximum;
    uint8_t level(int v) const {
        v = std::min(v, maximum);
        // Rounded to the nearest level: 500 of 1000 gives (127500 + 500) / 1000 = 128.
        if (maximum > 255) return static_cast<uint8_t>((static_cast<int64_t>(v) * 255 + maximum / 2) / maximum);
        return static_cast<uint8_t>(v & 255);
    }
};

// Writes pixels left to right, row by row, until the picture is full.
struct pixelcursor {
    plat::bitmap& b;
    int x = 0, y = 0;
    bool full() const { return y >= b.height(); }
    void put(uint8_t r, uint8_t g, uint8_t bl) {
        // Surplus samples are dropped here, so callers need not stop exactly at the last pixel.
        if (full()) return;
        uint8_t* p = b.row(y) + static_cast<size_t>(x) * 3;
        p[0] = bl, p[1] = g, p[2] = r;
        if (++x == b.width()) x = 0, ++y;
    }
};

void readtextsamples(TByteStream& bs, const pnmheader& h, plat::bitmap& b) {
    const sampler s{h.maximum};
    pixelcursor cur{b};
    int64_t position = h.textstart, ls = 0, le = 0, mi = 0;
    // Kept across lines, because a line break may fall between the three samples of one colour.
    int rgb[3] = {0, 0, 0}, got = 0;
    while (!cur.full() && bs.readline(position, -1, '#', ls, le, mi)) {
        const int64_t end = std::min(contentend(le, mi), ls + TByteStream::windowsize - 1);
        if (h.kind == 1) {
            // Every digit is one pixel, blanks or not.
            for (char c : bs.readtext(ls, end))
                if (c >= '0' && c <= '9') {
                    const uint8_t v = c == '0' ? 255 : 0;
                    cur.put(v, v, v);
                }
            continue;
        }
        tnumberstack stack;
        bs.readnumbers(ls, end, stack, 65535);
        int v = 0;
        while (!cur.full() && TByteStream::popnumber(stack, v)) {
            if (h.kind == 2) {
                const uint8_t l = s.level(v);
                cur.put(l, l, l);
            } else {
                rgb[got++] = s.level(v);
                if (got == 3) cur.put(rgb[0], rgb[1], rgb[2]), got = 0;
            }
        }
    }
}

void readrawsamples(bytestreamport& stream, const pnmheader& h, plat::bitmap& b) {
    if (!stream.seek(h.rawstart)) return;
    const int64_t w = h.width, rows = h.height;
    const int wide = h.maximum > 255 ? 2 : 1;
    // Bit rows are padded to whole bytes, so 10 pixels take 2 bytes. Ten 16-bit colour pixels take
    // 10 * 3 * 2 = 60.
    const int64_t rowbytes = h.kind == 4 ? (w + 7) / 8 : w * (h.kind == 6 ? 3 : 1) * wide;
    std::string row(static_cast<size_t>(rowbytes), '\0');
    const sampler s{h.maximum};
    pixelcursor cur{b};
    const auto* p = reinterpret_cast<const uint8_t*>(row.data());
    for (int64_t y = 0; y < rows; ++y) {
        int got = 0;
        // One read may return less than was asked for, so it is repeated until the row is complete
        // or the stream gives nothing more.
        while (got < rowbytes) {
            const int r = stream.read(reinterpret_cast<uint8_t*>(row.data()) + got, static_cast<int>(rowbytes - got));
            if (r <= 0) break;
            got += r;
        }
        // A short row still gives the whole samples it holds.
        if (h.kind == 4) {
            for (int64_t x = 0; x < w && x / 8 < got; ++x) {
                // The leftmost pixel is the highest bit and a set bit is black: pixel 9 sits in
                // byte 1 at shift 6.
                const uint8_t v = (p[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                cur.put(v, v, v);
            }
        } else {
            // 16-bit samples come high byte first: the bytes 1, 2 make 258.
            auto sample = [&](int64_t i) { return wide == 2 ? p[2 * i] << 8 | p[2 * i + 1] : p[i]; };
            const int per = h.kind == 6 ? 3 : 1;
            for (int64_t x = 0; (x + 1) * per * wide <= got; ++x) {
                if (per == 1) {
                    const uint8_t l = s.level(sample(x));
                    cur.put(l, l, l);
                } else {
                    cur.put(s.level(sample(3 * x)), s.level(sample(3 * x + 1)), s.level(sample(3 * x + 2)));
                }
            }
        }
        if (got < rowbytes) return;
    }
}

} // namespace

// Looks at the first 4096 bytes only. A header that lacks its maximum still counts once both sizes
// are read; on false the outputs are untouched.
bool pnmstatedsize(const std::string& data, int64_t& width, int64_t& height) {
    std::string copy = data.substr(0, 4096);
    stringbyteport port(copy);
    TByteStream bs;
    pnmheader h;
    if (!bs.attach(&port) || !readheader(bs, 0, h) || h.width <= 0 || h.height <= 0) return false;
    width = h.width;
    height = h.height;
    return true;
}

TPortablePixelmap::TPortablePixelmap() {
    bitmap_->reset(1, 1, 0xFFFFFF);
}

void TPortablePixelmap::settype(int kind) {
    // 0 becomes 1, so a kind cannot be unset through here.
    kind_ = std::clamp(kind, 1, 6);
}

void TPortablePixelmap::assign(const plat::bitmap& source) {
    assignpicture(source);
}

void TPortablePixelmap::assign(const TPortablePixelmap& source) {
    assign(*source.bitmap_);
    // Without the check an unset kind would be clamped to 1; as it is, the target keeps its own
    // kind.
    if (source.kind_ != 0) settype(source.kind_);
}

void TPortablePixelmap::LoadFromStream(bytestreamport& stream) {
    decoded_ = false;
    // Cleared here as well, because a bad header returns before resetto sets it.
    pastcaps_ = false;
    try {
        progress(0, 0, "Loading");
        bitmap_->setformat(plat::pixelformat::pf24bit);
        TByteStream bs;
        if (!bs.attach(&stream)) return;
        pnmheader h;
        if (!readheader(bs, stream.position(), h)) return;
        if (!resetto(h.width, h.height)) return;
        // Changed only after the size is accepted, so a refused load keeps the earlier kind.
        settype(h.kind);
        decoded_ = true;
        // A header that ended with the data leaves the picture white.
        if (h.rawstart >= 0 && (isascii)(h.kind))
            readtextsamples(bs, h, *bitmap_);
        else if (h.rawstart >= 0)
            readrawsamples(stream, h, *bitmap_);
        progress(2, 100, "Loading");
    } catch (...) {
        swallowed();
    }
}

void TPortablePixelmap::SaveToStream(bytestreamport& stream) {
    try {
        progress(0, 0, "Saving");
        if (kind_ < 1) return;
        bitmap_->setformat(plat::pixelformat::pf24bit);
        const int w = bitmap_->width(), h = bitmap_->height();
        std::string out = "P" + std::to_string(kind_) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
        if (kind_ != 1 && kind_ != 4) out += "255\n";
        int64_t count = 0;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = bitmap_->row(y);
            if (kind_ == 4) {
                for (int x = 0; x < w; x += 8) {
                    int v = 0;
                    // The first pixel goes into the highest bit, and bits past the row's end stay
                    // 0: a row of 10 ends in a byte that uses only 0x80 and 0x40. Red alone
                    // decides, with 0 as black.
                    for (int k = 0; k < 8 && x + k < w; ++k)
                        if (row[static_cast<size_t>(x + k) * 3 + 2] == 0) v |= 0x80 >> k;
                    out += static_cast<char>(v);
                }
            }
            for (int x = 0; x < w && kind_ != 4; ++x) {
                const uint8_t *p = row + static_cast<size_t>(x) * 3, r = p[2], g = p[1], b = p[0];
                switch (kind_) {
                case 1:
                    out += r == 0 ? "1 " : "0 ";
                    break;
                case 2:
                    out += std::to_string(r) + " ";
                    break;
                case 3:
                    out += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " ";
                    break;
                case 5:
                    out += static_cast<char>(r);
                    break;
                default:
                    out += static_cast<char>(r), out += static_cast<char>(g), out += static_cast<char>(b);
                }
                // Counts pixels across rows, so text lines break after every sixth pixel whatever
                // the width.
                if ((isascii)(kind_) && ++count % 6 == 0) out += "\r\n";
            }
            progress(1, (y + 1) * 100 / h, "Saving");
        }
        // The output goes out in one call, and the closing report is sent only when that succeeds.
        if (writeall(stream, out)) progress(2, 100, "Saving");
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
