/*
 * Converts between BMP byte strings and bitmaps. For reading, the headers are parsed into one
 * header record holding the geometry, palette, channel masks and start of the pixels, and that
 * record then steers either the run-length decoder or the one for uncompressed rows. Both decoders
 * rely on the limits established while parsing, so they must not run on a record that was refused.
 * They draw into a local bitmap and move it to the caller's at the end. Writing fills a zeroed
 * string of the final size at fixed offsets.
 */
#include "platform/gfx/bmp.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>

namespace plat {
namespace {

constexpr uint32_t bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3, bi_alphabitfields = 6;

// Little-endian reads that go through uint8_t because char may be signed, which would smear the
// sign over the upper bits. There is no bounds check, so callers must first make sure the bytes
// exist.
uint32_t u16(const std::string& d, size_t at) {
    return static_cast<uint8_t>(d[at]) | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8;
}
uint32_t u32(const std::string& d, size_t at) {
    return u16(d, at) | u16(d, at + 2) << 16;
}

// One channel of a bit-field pixel: where it sits and how to widen it to 8 bits (by repeating
// its bits, so that the largest value gives 255).
struct channel {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    // Finds the lowest set bit and the length of the run of ones from there: 0x07E0 gives shift 5
    // and 6 bits. An empty mask keeps bits at 0, and get() then answers 0.
    void set(uint32_t m) {
        mask = m;
        shift = bits = 0;
        if (!m) return;
        while (!((m >> shift) & 1))
            ++shift;
        // The limit of 32 comes first because shifting a 32-bit value by 32 is undefined; a mask
        // reaching the top bit would get there.
        while (bits + shift < 32 && ((m >> (shift + bits)) & 1))
            ++bits;
    }
    uint8_t get(uint32_t v) const {
        if (!bits) return 0;
        const uint32_t value = (v & mask) >> shift;
        // Wider channels keep their top 8 bits: 10 bits of 1023 give 1023 >> 2 = 255.
        if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
        uint32_t out = 0;
        // For 5 bits, at runs 3 then -2: the value 16 gives 16 << 3 | 16 >> 2 = 132, and 31 gives
        // 248 | 7 = 255.
        for (int at = 8 - bits; at > -bits; at -= bits)
            out |= at >= 0 ? value << at : value >> -at;
        return static_cast<uint8_t>(out);
    }
};

struct header {
    int width = 0, height = 0;
    bool topdown = false;
    int bpp = 0;
    uint32_t compression = bi_rgb;
    std::array<uint8_t, 256 * 3> palette{}; // blue, green, red
    int colours = 0;
    channel r, g, b;
    size_t pixels = 0; // where the pixel data starts
};

// Reads both headers and the palette; checks every size against the data.
bool readheader(const std::string& d, header& h) {
    // 26 bytes are the 14-byte file header plus the shortest info header, so the fixed reads down
    // to the core header's bit count are covered, and size() - 14 below cannot wrap.
    if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return false;
    const uint32_t offbits = u32(d, 10);
    const uint32_t hsize = u32(d, 14);
    if (hsize < 12 || hsize > d.size() - 14) return false;
    size_t palat = 14 + hsize;
    int palentry = 4;
    int64_t height = 0;
    uint32_t used = 0;
    if (hsize == 12) {
        h.width = static_cast<int>(u16(d, 18));
        height = u16(d, 20);
        h.bpp = static_cast<int>(u16(d, 24));
        palentry = 3;
    } else {
        // Header sizes from 13 to 39 are refused. From 40 on, the fields read below lie inside the
        // header, which was already found to fit the data.
        if (hsize < 40) return false;
        // A width above INT_MAX turns negative here and is refused below.
        h.width = static_cast<int>(u32(d, 18));
        height = static_cast<int32_t>(u32(d, 22));
        h.bpp = static_cast<int>(u16(d, 28));
        h.compression = u32(d, 30);
        used = u32(d, 46);
    }
    if (height < 0) {
        h.topdown = true;
        // Negated in 64 bits, since the smallest 32-bit height has no positive 32-bit counterpart.
        height = -height;
    }
    if (h.width <= 0 || height <= 0 ||
        !bitmapsizeallowed(h.width, static_cast<int>(std::min<int64_t>(height, INT_MAX))))
        return false;
    h.height = static_cast<int>(height);

    switch (h.compression) {
    case bi_rgb:
        if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) return false;
        break;
    case bi_rle8:
        if (h.bpp != 8) return false;
        break;
    case bi_rle4:
        if (h.bpp != 4) return false;
        break;
    case bi_bitfields:
    case bi_alphabitfields:
        if (h.bpp != 16 && h.bpp != 32) return false;
        break;
    default:
        return false;
    }

    if (h.compression == bi_bitfields || h.compression == bi_alphabitfields) {
        // The masks sit inside the longer headers, or right after the 40-byte one.
        size_t at = 14 + 40;
        // Here the masks follow the header and push back the earliest place for pixels. The longer
        // form has a fourth mask, which is stepped over and not read.
        if (hsize == 40) palat += h.compression == bi_alphabitfields ? 16 : 12;
        if (at + 12 > d.size()) return false;
        h.r.set(u32(d, at));
        h.g.set(u32(d, at + 4));
        h.b.set(u32(d, at + 8));
    } else if (h.bpp == 16) {
        // Without masks, 16-bit pixels are taken as 5 bits per channel with red on top, and the
        // highest bit is ignored.
        h.r.set(0x7C00);
        h.g.set(0x03E0);
        h.b.set(0x001F);
    } else if (h.bpp == 32) {
        h.r.set(0xFF0000);
        h.g.set(0x00FF00);
        h.b.set(0x0000FF);
    }

    if (h.bpp <= 8) {
        const uint32_t most = 1u << h.bpp;
        uint32_t n = used == 0 ? most : std::min(used, most);
        // Some writers leave the palette short when the data starts early; take what is there.
        const size_t end = offbits > palat && offbits <= d.size() ? offbits : d.size();
        if (palat > end) return false;
        // Entries are limited to the room before the pixels: with palat 54, a data offset of 118
        // and 4-byte entries, (118 - 54) / 4 = 16 are read even if 256 are declared. n also never
        // exceeds 256, the capacity of the palette array.
        n = static_cast<uint32_t>(std::min<size_t>(n, (end - palat) / palentry));
        if (n == 0) return false;
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(&h.palette[i * 3], &d[palat + i * palentry], 3);
        h.colours = static_cast<int>(n);
        palat += static_cast<size_t>(n) * palentry;
    }
    // A data offset of 0 or one inside the headers is taken as "right after the palette".
    h.pixels = offbits >= palat ? offbits : palat;
    // The decoders subtract pixels from the data size without a check of their own, so this must
    // hold.
    return h.pixels <= d.size();
}

// The constructor reports no failure, so the dimensions are compared with those asked for; b
// changes only on success.
bool allocate(bitmap& b, int w, int h, pixelformat pf) {
    bitmap n(w, h, pf);
    if (n.width() != w || n.height() != h) return false;
    b = std::move(n);
    return true;
}

// The row of the picture that the i-th row in the file is.
int rowat(const header& h, int i) {
    return h.topdown ? i : h.height - 1 - i;
}

bool decodeplain(const std::string& d, const header& h, bitmap& out) {
    // Rows are padded to 32 bits: 3 pixels of 24 bits are 72 bits, hence 12 bytes, of which
    // lastrow needs only 9. The 64-bit arithmetic keeps the size test below from overflowing.
    const uint64_t rowbytes = ((static_cast<uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
    // The last row may lack its padding; every pixel must be there.
    const uint64_t lastrow = (static_cast<uint64_t>(h.width) * h.bpp + 7) / 8;
    if (d.size() - h.pixels < rowbytes * (h.height - 1) + lastrow) return false;

    // Only a full ramp qualifies, where an index equals its grey value. The bytes can then be
    // copied unchanged, and with 256 entries no index can be out of range.
    bool grey = h.bpp == 8 && h.colours == 256;
    for (int i = 0; grey && i < 256; ++i)
        grey = h.palette[i * 3] == i && h.palette[i * 3 + 1] == i && h.palette[i * 3 + 2] == i;
    bitmap b;
    if (!allocate(b, h.width, h.height, grey ? pixelformat::pf8bit : pixelformat::pf24bit)) return false;

    for (int i = 0; i < h.height; ++i) {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(d.data()) + h.pixels + rowbytes * i;
        uint8_t* dst = b.row(rowat(h, i));
        if (grey) {
            std::memcpy(dst, src, h.width);
            continue;
        }
        switch (h.bpp) {
        case 1:
        case 4:
        case 8: {
            const int per = 8 / h.bpp, mask = (1 << h.bpp) - 1;
            for (int x = 0; x < h.width; ++x) {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0; at 1 bit, x = 0 shifts by 7.
                const int idx = (src[x / per] >> (8 - h.bpp * (x % per + 1))) & mask;
                // The palette may be shorter than the bit depth allows. Failing here discards the
                // local bitmap, so out is untouched.
                if (idx >= h.colours) return false;
                std::memcpy(dst + x * 3, &h.palette[idx * 3], 3);
            }
            break;
        }
        case 24:
            // The file stores blue, green, red, just as the bitmap does, so only the row padding
            // has to be left out.
            std::memcpy(dst, src, static_cast<size_t>(h.width) * 3);
            break;
        case 16:
        case 32:
            for (int x = 0; x < h.width; ++x) {
                // The top byte is widened to unsigned before its shift, which keeps it out of an
                // int's sign bit.
                const uint32_t v = h.bpp == 16 ? src[x * 2] | src[x * 2 + 1] << 8
                                               : src[x * 4] | src[x * 4 + 1] << 8 | src[x * 4 + 2] << 16 |
                                                     static_cast<uint32_t>(src[x * 4 + 3]) << 24;
                dst[x * 3] = h.b.get(v);
                dst[x * 3 + 1] = h.g.get(v);
                dst[x * 3 + 2] = h.r.get(v);
            }
            break;
        }
    }
    out = std::move(b);
    return true;
}

// Run-length coded 4- and 8-bit pictures. Pixels a delta or an early end skips keep palette
// entry 0. Some writers code whole padded rows, so a run may reach into the row's padding
// (those pixels are dropped); a run beyond it or an instruction past the picture fails the
// load. Data that simply stops keeps what was decoded, as a file cut short still shows.
bool decoderle(const std::string& d, const header& h, bitmap& out) {
    bitmap b;
    if (!allocate(b, h.width, h.height, pixelformat::pf24bit)) return false;
    // Lays down the background for skipped pixels. Entry 0 exists because readheader() refuses an
    // indexed picture without palette entries.
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x)
            std::memcpy(b.row(y) + x * 3, &h.palette[0], 3);

    const bool four = h.compression == bi_rle4;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(d.data()) + h.pixels;
    const uint8_t* end = reinterpret_cast<const uint8_t*>(d.data()) + d.size();
    // The row width in pixels including padding: 5 pixels of 4 bits are 20 bits, rounded up to 32,
    // which makes 8.
    const int padded = static_cast<int>(((static_cast<int64_t>(h.width) * h.bpp + 31) / 32) * 32 / h.bpp);
    int x = 0, i = 0; // column, and row counted in file order
    // Advances x even for a pixel in the padding, so later runs keep their column. The index is
    // checked there as well. Callers must have tested x against padded and i against the height.
    auto put = [&](int idx) {
        if (idx >= h.colours) return false;
        if (x < h.width) std::memcpy(b.row(rowat(h, i)) + x * 3, &h.palette[idx * 3], 3);
        ++x;
        return true;
    };
    while (end - p >= 2 && i < h.height) {
        const int n = p[0], v = p[1];
        p += 2;
        if (n > 0) {
            if (x + n > padded) return false;
            // A 4-bit run alternates the two halves of its byte, high half first: n = 5 with 0x12
            // gives 1, 2, 1, 2, 1.
            for (int k = 0; k < n; ++k)
                if (!put(four ? (k % 2 ? v & 15 : v >> 4) : v)) return false;
        } else if (v == 0) {
            x = 0;
            ++i;
        } else if (v == 1) {
            break;
        } else if (v == 2) {
            if (end - p < 2) break;
            // A delta moves relative to the current position and leaves x where it lands, unlike
            // the end of a row, which returns it to 0.
            x += p[0];
            i += p[1];
            p += 2;
            // Landing exactly at the start of the row after the last is accepted and ends the
            // loop; anything further fails before put() could compute a row outside the picture.
            if (x > padded || i > h.height || (i == h.height && x > 0)) return false;
        } else {
            const int bytes = four ? (v + 1) / 2 : v;
            if (x + v > padded) return false;
            if (end - p < bytes) return false;
            for (int k = 0; k < v; ++k)
                if (!put(four ? (k % 2 ? p[k / 2] & 15 : p[k / 2] >> 4) : p[k])) return false;
            // Literal pixels are padded to an even byte count: five 4-bit pixels take 3 bytes and
            // p moves 4. The limit keeps p from passing the end when the final pad byte is absent.
            p += std::min<ptrdiff_t>((bytes + 1) & ~1, end - p);
        }
    }
    out = std::move(b);
    return true;
}

// Little-endian stores into a string that must already be long enough; 0x1234 is written as 0x34,
// 0x12.
void put16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v & 255);
    s[at + 1] = static_cast<char>((v >> 8) & 255);
}
void put32(std::string& s, size_t at, uint32_t v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

} // namespace

bool decodebmp(const std::string& data, bitmap& out) {
    try {
        header h;
        if (!readheader(data, h)) return false;
        if (h.compression == bi_rle4 || h.compression == bi_rle8) return decoderle(data, h, out);
        return decodeplain(data, h, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool encodebmp(const bitmap& b, std::string& out) {
    out.clear();
    if (b.empty()) return false;
    try {
        const bool eight = b.format() == pixelformat::pf8bit;
        const int bpp = eight ? 8 : 24;
        const size_t rowbytes = ((static_cast<size_t>(b.width()) * bpp + 31) / 32) * 4;
        const size_t palbytes = eight ? 256 * 4 : 0;
        const size_t offbits = 14 + 40 + palbytes;
        const size_t imagebytes = rowbytes * b.height();
        const size_t total = offbits + imagebytes;
        // The size fields in the file are 32 bits wide, so a larger total could not be recorded.
        if (total > UINT32_MAX) return false;
        // Zero-filling also sets what is not written later: reserved fields, row padding, the
        // fourth byte of palette entries and, for 24-bit files, the colour count.
        out.assign(total, '\0');
        out[0] = 'B';
        out[1] = 'M';
        put32(out, 2, static_cast<uint32_t>(total));
        put32(out, 10, static_cast<uint32_t>(offbits));
        put32(out, 14, 40);
        put32(out, 18, static_cast<uint32_t>(b.width()));
        put32(out, 22, static_cast<uint32_t>(b.height()));
        put16(out, 26, 1);
        put16(out, 28, static_cast<uint32_t>(bpp));
        put32(out, 30, bi_rgb);
        put32(out, 34, static_cast<uint32_t>(imagebytes));
        put32(out, 38, 3780); // 96 dots per inch
        put32(out, 42, 3780);
        if (eight) {
            put32(out, 46, 256);
            // This is the ramp decodeplain() looks for, so an 8-bit bitmap comes back as 8-bit.
            for (int i = 0; i < 256; ++i)
                out[54 + i * 4] = out[55 + i * 4] = out[56 + i * 4] = static_cast<char>(i);
        }
        const size_t used = static_cast<size_t>(b.stride());
        for (int y = 0; y < b.height(); ++y)
            std::memcpy(&out[offbits + rowbytes * (b.height() - 1 - y)], b.row(y), used);
        return true;
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
}

} // namespace plat
