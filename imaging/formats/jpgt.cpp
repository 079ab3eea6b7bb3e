/*
 * Packs a frame strip into one block of data and reads it back: a signature, then a JPEG, a table
 * of key colours and a packed bit mask, each behind a four-byte length. writejpgt takes the keys
 * from the top row, marks the pixels that match them in the mask and paints those white before the
 * JPEG is made. readinto, shared by both readjpgt overloads, decodes the JPEG and paints the keys
 * back wherever the mask has a bit. Writer and reader must agree on the cell width, the bit order
 * and the key's byte order.
 */
#include "imaging/formats/jpgt.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "core/io/tzof.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/gfx/jpeg.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tolvex {

namespace {

// Lowest byte first, the order intat expects: 300 becomes the bytes 44, 1, 0, 0. The unsigned copy
// keeps the shifts free of sign bits.
void appendint(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

// A length slice cut short by the end of the data reads as 0.
int32_t intat(const std::string& data, int64_t at) {
    if (at < 0 || at + 4 > static_cast<int64_t>(data.size())) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(data[static_cast<size_t>(at + i)]);
    return static_cast<int32_t>(v);
}

// The bytes from at on, at most count of them, cut at the end of the data.
std::string sliceat(const std::string& data, int64_t at, int64_t count) {
    if (at >= static_cast<int64_t>(data.size())) return {};
    return data.substr(static_cast<size_t>(at), static_cast<size_t>(std::min<int64_t>(count, data.size() - at)));
}

// Visits frame 0, then each further frame whose last column lies inside the picture.
template <typename visit> void eachframe(int width, int frames, int cell, visit f) {
    for (int i = 0; i < frames; ++i) {
        if (i > 0 && static_cast<int64_t>(i) * cell + cell - 1 >= width) break;
        f(i, i * cell);
    }
}

bool readinto(plat::bitmap* target, tbitmapenhanced* enhanced, const std::string& data, std::string& error) {
    error = "Unexpected error";
    if (!target) return false;
    error = "Out of memory";
    try {
        if (!ensure24bit(target)) return false;
        if (data.size() < 4 || uppercase(data.substr(0, 4)) != "JPGT") {
            error = "Unknown format";
            return false;
        }
        const int32_t n = intat(data, 4);
        if (n < 0) {
            error = "Data corrupt";
            return false;
        }
        // The JPEG reader stops at the end of its own file, so the rest may follow it.
        const std::string jpeg = sliceat(data, 8, static_cast<int64_t>(data.size()));
        int w = 0, h = 0;
        // The size is taken before decoding, so a picture over the limit is refused without
        // building its bitmap.
        if (!plat::jpegdimensions(jpeg, w, h)) return false;
        if (!plat::bitmapsizeallowed(w, h)) {
            error = capacityreached;
            return false;
        }
        plat::bitmap picture;
        if (!plat::decodejpeg(jpeg, picture) || !ensure24bit(&picture)) return false;
        const int width = picture.width(), height = picture.height();
        if (width < 1 || height < 1) return false;

        // Each block is found from the length before it. With n = 1000 the table length is at 1008
        // and the keys start at 1012; 12 bytes of keys put the mask length at 1024 and the mask at
        // 1028.
        const int64_t tableat = 8 + static_cast<int64_t>(n);
        const int32_t c = intat(data, tableat);
        if (c < 0) {
            error = "Data corrupt";
            return false;
        }
        const std::string table = sliceat(data, tableat + 4, c);
        // Frames past the width would have no column of their own, so the count stops there.
        const int frames = std::clamp(c / 4, 1, width);
        const int cell = std::max(1, width / frames);
        std::vector<int32_t> keys(static_cast<size_t>(frames), 0); // a short table is black
        for (size_t i = 0; i + 4 <= table.size() && i / 4 < keys.size(); i += 4)
            keys[i / 4] = intat(table, static_cast<int64_t>(i));

        const int64_t maskat = tableat + 4 + c;
        const int32_t m = intat(data, maskat);
        if (m < 0) {
            error = "Data corrupt";
            return false;
        }
        std::string mask = sliceat(data, maskat + 4, m);
        tzof z;
        // Undoes the packing that writejpgt does with true as the last argument; the mask is
        // replaced in place.
        if (!z.process(mask, error, false)) return false;
        error = "Out of memory";

        // Bits past the end of a short mask read as clear: those pixels stay opaque.
        const auto bitset = [&](int64_t bit) {
            const auto byte = static_cast<size_t>(bit >> 3);
            return byte < mask.size() && (static_cast<uint8_t>(mask[byte]) >> (bit & 7) & 1) != 0;
        };
        eachframe(width, frames, cell, [&](int i, int x0) {
            const auto key = static_cast<uint32_t>(keys[static_cast<size_t>(i)]);
            // The key holds red in its lowest byte, while the row stores blue first.
            const auto r = static_cast<uint8_t>(key), g = static_cast<uint8_t>(key >> 8),
                       b = static_cast<uint8_t>(key >> 16);
            for (int y = 0; y < height; ++y) {
                uint8_t* row = picture.row(y);
                for (int x = x0; x < x0 + cell && x < width; ++x) {
                    if (!bitset(static_cast<int64_t>(y) * width + x)) continue;
                    row[x * 3] = b;
                    row[x * 3 + 1] = g;
                    row[x * 3 + 2] = r;
                }
            }
        });
        // The target receives its pixels only now, so a block that fails to decode does not leave
        // it half painted.
        if (!target->assign(picture)) return false;
        if (enhanced) {
            enhanced->info.frames = frames;
            enhanced->info.cellwidth = std::max(1, width / frames);
            enhanced->info.cellheight = height;
            enhanced->info.transparent = 1;
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace

bool writejpgt(tbitmapenhanced* image, std::string& out, std::string& error) {
    error = "Unexpected error";
    out.clear();
    if (!image) return false;
    error = "Out of memory";
    try {
        tbitmapenhanced w;
        // The pixels are repainted below, so the work is done on a copy and the caller's image
        // keeps its colours.
        if (!copybitmap24(&w, image)) return false;
        w.info = image->info;
        const int width = w.width(), height = w.height();
        if (width < 1 || height < 1) return false;
        const int frames = std::max(1, image->info.frames);
        const int cell = std::max(1, width / frames);

        // The keys must be collected before the mask loop, which turns the key pixels white. Red
        // 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. Frames that start past the width
        // keep 0.
        std::vector<int32_t> keys(static_cast<size_t>(frames), 0);
        for (int i = 0; i < frames; ++i)
            if (static_cast<int64_t>(i) * cell < width) {
                const uint8_t* p = w.row(0) + static_cast<size_t>(i) * cell * 3;
                keys[static_cast<size_t>(i)] = static_cast<int32_t>(p[2] | p[1] << 8 | p[0] << 16);
            }

        const int64_t bits = std::max<int64_t>(1, static_cast<int64_t>(width) * height);
        // Rounded up to whole bytes: 100 pixels need 13.
        std::string mask(static_cast<size_t>((bits + 7) / 8), '\0');
        eachframe(width, frames, cell, [&](int i, int x0) {
            const auto key = static_cast<uint32_t>(keys[static_cast<size_t>(i)]);
            const auto r = static_cast<uint8_t>(key), g = static_cast<uint8_t>(key >> 8),
                       b = static_cast<uint8_t>(key >> 16);
            // With a white key the matching pixels need no repainting, and no visible white can
            // exist because a white pixel in the frame matches the key.
            const bool white = r == 255 && g == 255 && b == 255;
            for (int y = 0; y < height; ++y) {
                uint8_t* row = w.row(y);
                for (int x = x0; x < x0 + cell && x < width; ++x) {
                    uint8_t* p = row + x * 3;
                    if (p[0] == b && p[1] == g && p[2] == r) {
                        const int64_t bit = static_cast<int64_t>(y) * width + x;
                        mask[static_cast<size_t>(bit >> 3)] |= static_cast<char>(1 << (bit & 7));
                        // One flat colour under the mask keeps the key colour from bleeding into
                        // visible pixels when the JPEG is compressed.
                        if (!white) p[0] = p[1] = p[2] = 255;
                    } else if (!white && p[0] == 255 && p[1] == 255 && p[2] == 255) {
                        // White now stands for transparency in the JPEG, so visible white moves off it.
                        p[0] = p[1] = p[2] = 254;
                    }
                }
            }
        });

        std::string jpeg;
        if (!encodejpegfitted(&w, jpeg, error)) return false;
        tzof z;
        if (!z.process(mask, error, true)) return false;
        error = "Out of memory";
        std::string result;
        // The 16 covers the signature and the three length fields, four bytes each.
        result.reserve(16 + jpeg.size() + keys.size() * 4 + mask.size());
        result = "JPGT";
        appendint(result, static_cast<int32_t>(jpeg.size()));
        result += jpeg;
        appendint(result, static_cast<int32_t>(keys.size() * 4));
        for (int32_t k : keys)
            appendint(result, k);
        appendint(result, static_cast<int32_t>(mask.size()));
        result += mask;
        // The caller's string is filled only when the result is complete; until then it stays
        // empty.
        out.swap(result);
        return true;
    } catch (...) {
        swallowed();
        out.clear();
        return false;
    }
}

bool readjpgt(plat::bitmap* target, const std::string& data, std::string& error) {
    return readinto(target, nullptr, data, error);
}

bool readjpgt(tbitmapenhanced* target, const std::string& data, std::string& error) {
    return readinto(target, target, data, error);
}

} // namespace tolvex
