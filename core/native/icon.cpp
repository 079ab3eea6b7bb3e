/*
 * Turns the bytes of an ICO or CUR file into one picture and puts it on a canvas. A stream load
 * gathers the remaining bytes and hands them to the data load, which describes the directory
 * entries from their own image data, ranks them and decodes them in that order until one succeeds.
 * The BMP and PNG decoders both deliver 0xAARRGGBB pixels, rows top to bottom, so drawing needs no
 * knowledge of the source. The icon's fields change only once a decode has succeeded.
 */
#include "core/native/icon.h"

#include "core/diag/swallowed.h"
#include "core/general/littleendian.h"
#include "core/io/tstreamstr.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/canvas.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>

namespace tolvex {

namespace {

uint32_t get16(const std::string& d, size_t at) {
    return getle<uint16_t>(d, at);
}

uint32_t get32(const std::string& d, size_t at) {
    return getle<uint32_t>(d, at);
}

// PNG numbers are big-endian, unlike those of the icon directory: bytes 00 00 01 00 give 256.
// Going through uint8_t keeps a byte of 0x80 or more from being sign-extended over the others. The
// caller must make sure that four bytes are there.
uint32_t getbig32(const std::string& d, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8 | static_cast<uint8_t>(d[at + 3]);
}

uint32_t argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

// Icons are at most 256 pixels a side; PNG entries of larger sizes exist, so leave some room.
constexpr int maxiconside = 1024;
// Entries that claim to be usable but do not decode are tried only this often.
constexpr int maxtries = 8;

constexpr char pngsignature[] = "\x89PNG\r\n\x1a\n";

// One directory entry as its image data describes it.
struct entry {
    size_t offset = 0;
    int width = 0, height = 0, bits = 0, index = 0;
    // Selects the decoder; describe sets it from the signature, not from the directory.
    bool png = false;
};

bool describe(const std::string& d, size_t offset, entry& e) {
    e.offset = offset;
    if (offset >= d.size()) return false;
    const size_t room = d.size() - offset;
    // Signature (8), chunk length (4) and chunk type (4) put the width at 16 and the height at 20,
    // hence the 24 bytes needed.
    if (room >= 24 && d.compare(offset, 8, pngsignature, 8) == 0) {
        e.png = true;
        // Capping at INT_MAX keeps a huge value from turning negative in the cast; the side limit
        // below then rejects it.
        e.width = static_cast<int>(std::min<uint32_t>(getbig32(d, offset + 16), INT_MAX));
        e.height = static_cast<int>(std::min<uint32_t>(getbig32(d, offset + 20), INT_MAX));
        // Ranks a PNG level with a 32-bit BMP of the same distance when the entries are sorted.
        e.bits = 32;
    } else {
        if (room < 40) return false;
        const uint32_t headersize = get32(d, offset);
        if (headersize < 40 || headersize > room) return false;
        e.width = static_cast<int32_t>(get32(d, offset + 4));
        e.height = static_cast<int32_t>(get32(d, offset + 8)) / 2; // colour rows, then mask rows
        e.bits = static_cast<int>(get16(d, offset + 14));
    }
    // The limit also bounds the later allocations: 1024 x 1024 pixels take 4 MB. A BMP with a
    // negative height is refused here.
    return e.width > 0 && e.height > 0 && e.width <= maxiconside && e.height <= maxiconside;
}

// A BMP entry: the colours through the platform's BMP reader, then the alpha bytes of 32-bit
// rows or, where they are all 0, the AND mask (bit 1 transparent; missing rows opaque).
bool decodedib(const std::string& d, const entry& e, std::vector<uint32_t>& out) {
    const size_t at = e.offset;
    const uint32_t headersize = get32(d, at), compression = get32(d, at + 16), used = get32(d, at + 32);
    size_t table = 0;
    if (e.bits <= 8) {
        // Palette entries take 4 bytes. A 4-bit picture with a used count of 0 has 16 of them, so
        // 64 bytes; a count above the maximum is treated as the maximum.
        const uint32_t most = 1u << std::clamp(e.bits, 1, 8);
        table = 4 * static_cast<size_t>(used > 0 && used < most ? used : most);
    }
    // After a plain 40-byte header the colour masks stand on their own, three or four of 4 bytes
    // each; longer headers already include them in their size.
    if (headersize == 40 && (compression == 3 || compression == 6)) table += compression == 3 ? 12 : 16;
    const size_t pixelsat = at + headersize + table;

    const size_t w = static_cast<size_t>(e.width), h = static_cast<size_t>(e.height);
    // Rows are padded to whole 4-byte units: 33 pixels at 1 bit need 8 bytes, 32 pixels at 24 bits
    // need 96.
    const size_t colourrow = (w * std::max(e.bits, 1) + 31) / 32 * 4;
    // Run-length data has no fixed row size, so its length comes from the header's image size
    // field.
    const size_t colourbytes = compression == 1 || compression == 2 ? get32(d, at + 20) : colourrow * h;
    const size_t maskrow = (w + 31) / 32 * 4, maskat = pixelsat + colourbytes;

    // Only this entry's bytes go to the reader, however long the rest of the file is.
    std::string file(14, '\0');
    // Icon entries lack the 14-byte file header the reader expects, so one is built: the mark, the
    // total size at 2 and the pixel offset at 10. A 40-byte header with a 64-byte palette gives
    // the offset 118.
    file[0] = 'B';
    file[1] = 'M';
    file.append(d, at, std::min(d.size() - at, headersize + table + colourbytes + maskrow * h));
    setle<uint32_t>(file, 2, static_cast<uint32_t>(std::min<size_t>(file.size(), UINT32_MAX)));
    setle<uint32_t>(file, 10, static_cast<uint32_t>(14 + headersize + table));
    // The stored height counts colour and mask rows together. It is replaced by the halved one, 32
    // instead of 64, so that the reader takes the colour rows only.
    setle<uint32_t>(file, 14 + 8, static_cast<uint32_t>(e.height));
    plat::bitmap colours;
    if (!plat::decodebmp(file, colours)) return false;
    if (colours.format() != plat::pixelformat::pf24bit && !colours.setformat(plat::pixelformat::pf24bit)) return false;

    // Every pixel starts opaque; the alpha bytes or the mask then lower that. The reader's pixels
    // are in the order blue, green, red.
    out.assign(w * h, 0);
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* p = colours.row(static_cast<int>(y));
        for (size_t x = 0; x < w; ++x, p += 3)
            out[y * w + x] = argb(255, p[2], p[1], p[0]);
    }

    bool hasalpha = false;
    // The start is compared before the subtraction because sizes are unsigned and a start past the
    // end would wrap to a huge remainder.
    if (e.bits == 32 && compression != 3 && pixelsat <= d.size() && d.size() - pixelsat >= colourbytes) {
        for (size_t y = 0; y < h && !hasalpha; ++y)
            for (size_t x = 0; x < w && !hasalpha; ++x)
                hasalpha = d[pixelsat + y * colourrow + 4 * x + 3] != 0;
        if (hasalpha)
            for (size_t y = 0; y < h; ++y)
                for (size_t x = 0; x < w; ++x) {
                    // File rows run bottom to top: with 32 rows, the picture's row 0 is row 31 of
                    // the file.
                    const uint32_t a = static_cast<uint8_t>(d[pixelsat + (h - 1 - y) * colourrow + 4 * x + 3]);
                    uint32_t& q = out[y * w + x];
                    q = (q & 0xFFFFFF) | a << 24;
                }
    }
    // Dividing the remaining bytes by the row size counts whole mask rows; a 32 x 32 mask needs 32
    // rows of 4 bytes. With fewer, the mask is not applied at all.
    if (!hasalpha && maskat <= d.size() && (d.size() - maskat) / maskrow >= h)
        for (size_t y = 0; y < h; ++y) {
            const size_t row = maskat + (h - 1 - y) * maskrow;
            // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted right by 5. A
            // masked pixel becomes 0 altogether, which draw skips.
            for (size_t x = 0; x < w; ++x)
                if ((static_cast<uint8_t>(d[row + x / 8]) >> (7 - x % 8)) & 1) out[y * w + x] = 0;
        }
    return true;
}

struct pngsource {
    const std::string* data;
    size_t at;
};

// The position starts inside the data and moves only after this check, so the subtraction cannot
// wrap. png_error does not return: it ends in the jump back to decodepngentry.
void readpngbytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<pngsource*>(png_get_io_ptr(png));
    if (source->data->size() - source->at < count) png_error(png, "data cut short");
    std::memcpy(out, source->data->data() + source->at, count);
    source->at += count;
}

// Takes the place of libpng's own handler, which would print the message. It must not return to
// libpng, so it jumps.
void quietpngerror(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void quietpngwarning(png_structp, png_const_charp) {}

// Through libpng's row interface: its simplified one takes 16-bit files without a gamma chunk
// for linear light and would brighten them. Only plain data lives in this frame, so the jump
// back on an error skips no destructor.
bool decodepngentry(const std::string& d, const entry& e, std::vector<uint32_t>& out) {
    const size_t w = static_cast<size_t>(e.width), h = static_cast<size_t>(e.height);
    // Both buffers are built before setjmp and keep their size until the read is over, so the
    // error path frees them by its ordinary return.
    std::vector<uint8_t> rgba(w * h * 4);
    std::vector<png_bytep> rows(h);
    for (size_t y = 0; y < h; ++y)
        rows[y] = rgba.data() + y * w * 4;
    pngsource source{&d, e.offset};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietpngerror, quietpngwarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // The second arrival here, with a non-zero result, is any later libpng error; it shares the
    // clean-up with a failed info allocation.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, readpngbytes);
    png_read_info(png, info);
    // The rows were allocated from the size describe read, so libpng must agree with it before it
    // writes into them.
    if (png_get_image_width(png, info) != w || png_get_image_height(png, info) != h) png_error(png, "size");
    // These steps bring every PNG kind to four 8-bit channels: palettes and low depths are
    // expanded, 16-bit samples reduced, gray spread over three channels and a missing alpha filled
    // with 255. A gray 7 becomes 7, 7, 7, 255.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Checks the result of the conversions before any row is written: a width of 48 must give 192
    // bytes.
    if (png_get_rowbytes(png, info) != w * 4) png_error(png, "layout");
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    out.resize(w * h);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = argb(rgba[4 * i + 3], rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
    return true;
}

// Weighted mean of two channel values; the 127 rounds to the nearest. Over 200, under 100 and
// alpha 128 give 38427 / 255, so 150.
uint8_t mix(int over, int under, int alpha) {
    return static_cast<uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

} // namespace

void ticon::clear() {
    width = height = hotx = hoty = 0;
    pixels.clear();
}

bool ticon::loadfromdata(const std::string& data, std::string& error) {
    // Set in advance for every plain failure return below; only success clears it, and an
    // exception replaces it.
    error = "Unknown format";
    try {
        if (data.size() < 6 || get16(data, 0) != 0) return false;
        const uint32_t type = get16(data, 2), count = get16(data, 4);
        // The directory is 6 bytes plus 16 per entry, so 3 entries need 54 bytes. Type 1 is an
        // icon, type 2 a cursor.
        if ((type != 1 && type != 2) || count == 0 || 6 + 16 * static_cast<size_t>(count) > data.size()) return false;
        std::vector<entry> entries;
        for (uint32_t i = 0; i < count; ++i) {
            entry e;
            // Sorting moves the entries, so each remembers its directory slot for the hot spot
            // lookup.
            e.index = static_cast<int>(i);
            if (describe(data, get32(data, 6 + 16 * i + 12), e)) entries.push_back(e);
        }
        auto distance = [](const entry& e) { return std::abs(e.width - 32) + std::abs(e.height - 32); };
        // 16 x 16 and 48 x 48 are both at distance 32, so the greater bit depth decides; after
        // that the stable sort keeps directory order.
        std::stable_sort(entries.begin(), entries.end(), [&](const entry& a, const entry& b) {
            if (distance(a) != distance(b)) return distance(a) < distance(b);
            return a.bits > b.bits;
        });
        int tries = 0;
        for (const entry& e : entries) {
            if (tries++ == maxtries) break;
            std::vector<uint32_t> picture;
            if (!(e.png ? decodepngentry(data, e, picture) : decodedib(data, e, picture))) continue;
            width = e.width;
            height = e.height;
            // Bytes 4 and 6 of a directory entry hold the hot spot in cursors only; icons keep
            // other values there.
            hotx = type == 2 ? static_cast<int>(get16(data, 6 + 16 * e.index + 4)) : 0;
            hoty = type == 2 ? static_cast<int>(get16(data, 6 + 16 * e.index + 6)) : 0;
            pixels = std::move(picture);
            error.clear();
            return true;
        }
        return false;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

bool ticon::loadfromstream(tstreamstr& stream, std::string& error) {
    std::string data;
    try {
        // A position past the end counts as no data, which loadfromdata then refuses as too short.
        data.resize(static_cast<size_t>(std::max(stream.size() - stream.position(), 0)));
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
    // Cuts the buffer to what the read delivered, so no filler zeros are parsed as icon data.
    data.resize(static_cast<size_t>(stream.read(data.data(), static_cast<int32_t>(data.size()))));
    return loadfromdata(data, error);
}

void ticon::draw(plat::canvas& canvas, int x, int y) const {
    // The fields are public, so the pixel count is checked against the size before it is used for
    // indexing.
    if (empty() || pixels.size() != static_cast<size_t>(width) * height) return;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const uint32_t p = pixels[static_cast<size_t>(row) * width + col];
            const int a = static_cast<int>(p >> 24);
            if (a == 0) continue;
            int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (a < 255) {
                const plat::color under = canvas.pixel(x + col, y + row);
                // With no colour underneath there is nothing to blend with, so the pixel is left
                // out. Opaque pixels skip this read.
                if (under == plat::clnone) continue;
                r = mix(r, plat::getr(under), a);
                g = mix(g, plat::getg(under), a);
                b = mix(b, plat::getb(under), a);
            }
            canvas.setpixel(x + col, y + row, plat::rgb(r, g, b));
        }
}

plat::win::picture32 ticon::picture() const {
    if (empty() || pixels.size() != static_cast<size_t>(width) * height) return {};
    return plat::win::picture32{width, height, pixels};
}

} // namespace tolvex
