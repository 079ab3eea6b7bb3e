/*
 * Converts pictures to and from ICO and CUR data, handling the bytes directly. Writing scales a
 * copy to a square icon size, reduces its colours when the depth needs a table, builds a mask and
 * appends headers, colour rows and mask rows. Reading picks one entry and decodes it; for a
 * directory or entry it can't use, it loads the data as a ticon and draws that instead. Both ways
 * of reading turn clear pixels pure white and move opaque white to iconwhite, so the two stay
 * distinct. The last functions turn other images into icons, if asked within a byte limit.
 */
#include "imaging/codecs/ico.h"

#include "core/diag/swallowed.h"
#include "core/general/littleendian.h"
#include "core/general/textroutines.h"
#include "core/general/textsplit.h"
#include "core/io/tstreamstr.h"
#include "core/native/counted.h"
#include "imaging/effects/softmask.h"
#include "imaging/geometry/palette.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/colorcount.h"
#include "imaging/pixels/fills.h"
#include "imaging/transfer/imagedata.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tolvex {

namespace {

constexpr pixeltriple purewhite{255, 255, 255};
// Opaque white as icons store it: red 254, green and blue 255.
constexpr pixeltriple iconwhite{255, 255, 254};

// Bytes of a row padded to a multiple of 4.
size_t rowsize(int width, int depth) {
    // Rounds the bits up to whole 32-bit words: 40 pixels at 1 bit give (40 + 31) / 32 = 2 words,
    // so 8 bytes, though the pixels fill only 5.
    return (static_cast<size_t>(width) * depth + 31) / 32 * 4;
}

// The depths that both the writer and the reader below can pack; 16 bits is not among them.
bool validdepth(int depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32;
}

// Brings a copy of the picture to edge x edge, softened as it is stretched; the copy keeps an
// enhanced picture's record, so a transparent picture's key colour stays untouched.
bool fitsquare(const plat::bitmap& picture, int edge, tbitmapenhanced& out, std::string& error) {
    if (!out.assign(picture)) {
        error = "Out of memory";
        return false;
    }
    // The cast finds the record even when the caller holds the picture as a plain bitmap. It must
    // be in place before fitimage runs, which gets only the copy.
    if (const auto* enh = dynamic_cast<const tbitmapenhanced*>(&picture)) out.info = enh->info;
    return fitimage(&out, "soften", edge, edge, 1, error);
}

// Shared body of both writeico overloads. The picture itself is switched to 24 bits in place,
// while scaling and colour reduction touch only the copy. Output stays empty unless the whole icon
// was built.
bool writeicofrom(plat::bitmap* picture, bool transparent, const std::string& format, std::string& error,
                  std::string& output, int depth) {
    // The error text is set ahead of the steps that may fail, so a plain return carries it. It's
    // still there after success, so callers must go by the result and not by the text.
    error = "Task failed";
    output.clear();
    if (!picture || picture->empty()) return false;
    try {
        if (!picture->setformat(plat::pixelformat::pf24bit)) return false;
        const int type = lowercase(format) == "cur" ? 2 : 1;
        // A picture that isn't square takes the mean of its sides: 100 x 60 gives 80.
        const int edge = snapiconsize((picture->width() + picture->height()) / 2);
        tbitmapenhanced copy;
        if (!fitsquare(*picture, edge, copy, error)) return false;
        error = "Task failed";
        // Depth 0, or one that can't be packed such as 16, means the depth is worked out from the
        // scaled copy.
        if (!validdepth(depth)) depth = std::max(neededdepth(&copy), 1);

        std::vector<pixeltriple> table(1024);
        int count = 0;
        const int entries = depth <= 8 ? 1 << depth : 0;
        // Must come before the key is read below: reduction may change the top-left pixel, and the
        // key has to match the reduced pixels.
        if (entries && !reducecolors(&copy, entries, table, count, error)) return false;
        error = "Task failed";
        color key = clnone;
        int hotx = 0, hoty = 0;
        if (transparent) {
            key = tripletocolor(readtriple(copy.row(0)));
            // Clear pixels are written as index 0, so the first table entry has to hold the key
            // colour.
            if (entries) table[0] = readtriple(copy.row(0));
            // The result can be ignored: with nothing but key colour in the picture the spot stays
            // at 0, 0. Only a cursor writes it out.
            findhotspot(&copy, key, hotx, hoty);
        }
        plat::bitmap mask;
        // At 32 bits the mask's values become the alpha bytes, so a graded mask is built; the
        // other depths only ask whether a mask value is 0, which means clear.
        if (depth == 32) {
            if (!buildsoftmask(&copy, &mask, 100, 50, key, error)) return false;
            error = "Task failed";
        } else if (!maskfromcolor(&copy, &mask, key)) {
            return false;
        }

        const size_t colourrow = rowsize(edge, depth), maskrow = rowsize(edge, 1);
        // Size of everything after the directory. For edge 32 at 8 bits: 40 + 4 * 256 + (32 + 4) *
        // 32 = 2216.
        const uint32_t resource =
            static_cast<uint32_t>(40 + 4 * entries + (colourrow + maskrow) * static_cast<size_t>(edge));
        output.reserve(22 + resource);
        putle<uint16_t>(output, 0);
        putle<uint16_t>(output, type);
        putle<uint16_t>(output, 1);
        output.push_back(static_cast<char>(std::min(edge, 255)));
        output.push_back(static_cast<char>(std::min(edge, 255)));
        putle<uint16_t>(output, entries); // 256 colours: bytes 0, 1
        // An icon's entry holds planes and bit count where a cursor's holds its hot spot.
        putle<uint16_t>(output, type == 2 ? hotx : 1);
        putle<uint16_t>(output, type == 2 ? hoty : depth);
        putle<uint32_t>(output, resource);
        // The image data starts right after the 6-byte file header and the single 16-byte entry.
        putle<uint32_t>(output, 22);
        putle<uint32_t>(output, 40);
        putle<uint32_t>(output, static_cast<uint32_t>(edge));
        // The header's height counts the colour rows and the mask rows together, so it's twice the
        // edge. readicointo rejects entries where this doesn't hold.
        putle<uint32_t>(output, static_cast<uint32_t>(2 * edge));
        putle<uint16_t>(output, 1);
        putle<uint16_t>(output, depth);
        // Fills the header up to its 40 bytes after the 16 written so far. The zero at offset 32,
        // colours used, means a full table, which matches the entries written next.
        output.append(24, '\0');
        for (int i = 0; i < entries; ++i) {
            const pixeltriple e = table[i];
            output += {static_cast<char>(e.b), static_cast<char>(e.g), static_cast<char>(e.r), '\0'};
        }
        // paletteposition for every pixel, through an index of the table
        auto positions = std::make_unique<tpaletteindex>();
        positions->build(table.data(), entries);
        const pixeltriple keytriple = colortopixel(key == clnone ? 0 : key);
        std::string row;
        // Rows go out bottom first, as the format stores them.
        for (int y = edge - 1; y >= 0; --y) {
            row.assign(colourrow, '\0');
            const uint8_t* p = copy.row(y);
            const uint8_t* m = mask.row(y);
            for (int x = 0; x < edge; ++x, p += 3) {
                const pixeltriple t = readtriple(p);
                const bool clear = m[x] == 0;
                if (depth == 24 || depth == 32) {
                    const pixeltriple c = clear && depth == 24 ? keytriple : t;
                    char* q = row.data() + static_cast<size_t>(x) * (depth / 8);
                    q[0] = static_cast<char>(c.b);
                    q[1] = static_cast<char>(c.g);
                    q[2] = static_cast<char>(c.r);
                    // A fully clear pixel gets alpha 1 rather than 0. The reader's lower limit is
                    // also 1, so it still comes back as clear.
                    if (depth == 32) q[3] = static_cast<char>(std::max<int>(m[x], 1));
                    continue;
                }
                // A colour missing from the table gives a negative position and falls back to
                // entry 0.
                const int index = clear ? 0 : std::max(positions->find(t), 0);
                if (depth == 8) {
                    row[x] = static_cast<char>(index);
                } else if (depth == 4) {
                    // Two pixels share a byte, the even one in the high half: index 9 at x = 4
                    // adds 144 to byte 2, and at x = 5 it adds 9.
                    row[x / 2] = static_cast<char>(row[x / 2] | (std::min(index, 15) << (x % 2 ? 0 : 4)));
                } else if (index) {
                    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                    row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
                }
            }
            output += row;
        }
        // The mask follows the colour rows at every depth, 32 bits included. A set bit means
        // clear, the reverse of the mask bitmap, where 0 does.
        for (int y = edge - 1; y >= 0; --y) {
            row.assign(maskrow, '\0');
            const uint8_t* m = mask.row(y);
            for (int x = 0; x < edge; ++x)
                if (m[x] == 0) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            output += row;
        }
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        // Drops whatever part of the icon was already appended.
        output.clear();
        return false;
    }
}

bool renderedinto(plat::bitmap* target, tbitmapenhanced* enh, ticon* given, std::string& error,
                  const std::string& data);

// What the reader keeps of one directory entry. Width comes from the bitmap header the entry
// points to, not from the directory, and stays 0 for an entry that was passed over.
struct icoentry {
    uint32_t width = 0, bytes = 0, offset = 0;
    int hotx = 0, hoty = 0;
};

// Shared body of both readico overloads; enh is null for a plain bitmap, which then gets pixels
// but no record. A directory or entry it can't use goes to renderedinto, while pixel or table data
// that ends too early fails as corrupt.
bool readicointo(plat::bitmap* target, tbitmapenhanced* enh, int preferred, std::string& error,
                 const std::string& data) {
    error = "Task failed";
    if (!target || !target->setformat(plat::pixelformat::pf24bit)) return false;
    try {
        // Entry widths are compared with this exactly, so it's first brought to a size an entry
        // can have: 50 looks for 48.
        if (preferred > 0) preferred = snapiconsize(preferred);
        error = "Unknown format";
        const size_t size = data.size();
        if (size < 6) return renderedinto(target, enh, nullptr, error, data);
        const uint32_t type = getle<uint16_t>(data, 2), count = getle<uint16_t>(data, 4);
        if (type >= 3 || count < 1 || count > 1000 || 6 + 16 * count > size)
            return renderedinto(target, enh, nullptr, error, data);
        int largest = -1, best = -1;
        std::vector<icoentry> entries(count);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = 6 + 16 * i;
            icoentry& e = entries[i];
            e.hotx = static_cast<int>(getle<uint16_t>(data, at + 4));
            e.hoty = static_cast<int>(getle<uint16_t>(data, at + 6));
            e.bytes = getle<uint32_t>(data, at + 8);
            e.offset = getle<uint32_t>(data, at + 12);
            // One entry pointing past the end sends the whole file to the fallback, even if others
            // are usable. The sum is made in 64 bits so a huge offset can't wrap, and the header
            // fields read below rely on this check.
            if (static_cast<uint64_t>(e.offset) + 40 > size) return renderedinto(target, enh, nullptr, error, data);
            const uint32_t w = getle<uint32_t>(data, e.offset + 4), h = getle<uint32_t>(data, e.offset + 8);
            // Only widths from 16 to 256 in steps of 8 are decoded here. An entry stored as PNG is
            // passed over too, since the bytes read as width belong to the PNG signature and come
            // out far above 256.
            if (w * 2 != h || w > 256 || snapiconsize(static_cast<int>(w)) != static_cast<int>(w)) continue;
            e.width = w;
            // A later entry must be at least as wide and at least as many bytes to take over, so
            // equal ones go to the last. A 32-pixel entry of 4264 bytes stays chosen over a later
            // 48-pixel one of 816.
            if (largest < 0 || (w >= entries[largest].width && e.bytes >= entries[largest].bytes))
                largest = static_cast<int>(i);
            if (preferred > 0 && static_cast<int>(w) == preferred && (best < 0 || e.bytes >= entries[best].bytes))
                best = static_cast<int>(i);
        }
        if (largest < 0) return renderedinto(target, enh, nullptr, error, data);
        // Without an entry of exactly the preferred width, the largest one is used.
        const icoentry& e = entries[best >= 0 ? best : largest];
        const uint32_t headersize = getle<uint32_t>(data, e.offset);
        const int w = static_cast<int>(e.width), h = w;
        const int depth = static_cast<int>(getle<uint16_t>(data, e.offset + 14));
        if (!validdepth(depth) || rowsize(w, depth) == 0) return renderedinto(target, enh, nullptr, error, data);

        error = "Out of memory";
        if (!target->setsize(w, h)) return false;
        plat::bitmap mask(w, h, plat::pixelformat::pf8bit);
        error = "Data corrupt";
        size_t pos = static_cast<size_t>(e.offset) + headersize;
        pixeltriple table[256] = {};
        if (depth <= 8) {
            int n = 1 << depth;
            // A shorter table when the header says fewer colours are used.
            const uint32_t used = headersize >= 36 ? getle<uint32_t>(data, e.offset + 32) : 0;
            // Indices past a shortened table still land inside the 256 zeroed entries and read as
            // black.
            if (used > 0 && used < static_cast<uint32_t>(n)) n = static_cast<int>(used);
            if (pos > size || size - pos < 4u * n) return false;
            for (int i = 0; i < n; ++i, pos += 4)
                table[i] = {static_cast<uint8_t>(data[pos]), static_cast<uint8_t>(data[pos + 1]),
                            static_cast<uint8_t>(data[pos + 2])};
        }
        const auto* d = reinterpret_cast<const uint8_t*>(data.data());
        const size_t colourrow = rowsize(w, depth);
        // The bytes that really hold pixels, without the row's padding. Checking against these
        // accepts data that ends before the last row's padding: 24 pixels at 1 bit need 3 bytes,
        // not 4.
        const size_t used = (static_cast<size_t>(w) * depth + 7) / 8;
        for (int y = h - 1; y >= 0; --y) {
            // The first test keeps the unsigned subtraction from wrapping once pos has moved past
            // the end.
            if (pos > size || size - pos < used) return false;
            const uint8_t* s = d + pos;
            uint8_t* p = target->row(y);
            uint8_t* m = mask.row(y);
            for (int x = 0; x < w; ++x, p += 3) {
                pixeltriple t;
                if (depth == 24 || depth == 32) {
                    const uint8_t* q = s + static_cast<size_t>(x) * (depth / 8);
                    t = {q[0], q[1], q[2]};
                    m[x] = depth == 32 ? q[3] : 0;
                } else if (depth == 8) {
                    t = table[s[x]];
                } else if (depth == 4) {
                    t = table[(s[x / 2] >> (x % 2 ? 0 : 4)) & 15];
                } else {
                    t = table[(s[x / 8] >> (7 - x % 8)) & 1];
                }
                // Frees pure white to stand for clear pixels alone, at the cost of one step of
                // red.
                if (t == purewhite) t = iconwhite;
                writetriple(p, t);
            }
            pos += colourrow;
        }
        // At 32 bits the alpha byte decides, and the stored mask rows are not read.
        if (depth != 32) {
            const size_t maskrow = rowsize(w, 1);
            for (int y = h - 1; y >= 0; --y, pos += maskrow) {
                uint8_t* m = mask.row(y);
                for (int x = 0; x < w; ++x) {
                    const size_t at = pos + x / 8;
                    // Mask bytes cut off at the end of the data count as set, so those pixels
                    // become clear instead of failing the read.
                    const uint8_t bits = at < size ? d[at] : 0xFF;
                    m[x] = (bits >> (7 - x % 8)) & 1 ? 255 : 0;
                }
            }
        }
        // With softalpha on, faint pixels are dropped as well: alpha 60 becomes clear, while
        // without it only 0 and 1 do.
        const int alphalimit = enh && enh->softalpha ? 80 : 1;
        bool transparent = false;
        for (int y = 0; y < h; ++y) {
            uint8_t* p = target->row(y);
            const uint8_t* m = mask.row(y);
            for (int x = 0; x < w; ++x, p += 3) {
                // The mask holds alpha at 32 bits, where low means clear, but 255 for clear at the
                // other depths.
                const bool clear = depth == 32 ? m[x] <= alphalimit : m[x] != 0;
                if (!clear) continue;
                writetriple(p, purewhite);
                transparent = true;
            }
        }
        // The top-left pixel marks the picture as transparent, so its own colour is given up even
        // if it was opaque.
        if (transparent) writetriple(target->row(0), purewhite);
        if (enh) {
            resetaniminfo(enh->info);
            enh->info.transparent = transparent ? 1 : 0;
            enh->info.cellwidth = w;
            enh->info.cellheight = h;
            enh->info.delay = 0;
            enh->info.frames = 1;
            enh->info.depth = static_cast<uint8_t>(depth);
            enh->info.icon32 = depth == 32 ? 1 : 0;
            enh->info.hotx = e.hotx;
            enh->info.hoty = e.hoty;
        }
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// Finds transparency by drawing the icon twice, over black and over a dark grey, and comparing:
// where the background shows through, the results differ. A given icon is used as it is and stays
// the caller's, and data is then ignored; otherwise an icon is loaded from data and freed here.
bool renderedinto(plat::bitmap* target, tbitmapenhanced* enh, ticon* given, std::string& error,
                  const std::string& data) {
    error = "Out of memory";
    if (!target) return false;
    // Declared outside the try so that the handler can free it too. It stays null when the caller
    // gave an icon.
    ticon* loaded = nullptr;
    try {
        if (!given && data.empty()) {
            error = "Unknown format";
            return false;
        }
        if (!given) {
            loaded = newicon();
            if (!loaded) return false;
            std::string copy = data, loaderror;
            tstreamstr stream(&copy);
            // The result isn't looked at; an icon still empty afterwards is what counts as an
            // unknown format.
            loaded->loadfromstream(stream, loaderror);
        }
        const ticon& icon = given ? *given : *loaded;
        bool ok = false;
        if (icon.empty()) {
            error = "Unknown format";
        } else {
            const int w = std::max(icon.width, 1), h = std::max(icon.height, 1);
            plat::bitmap grey;
            if (target->setformat(plat::pixelformat::pf24bit) && target->reset(w, h, plat::rgb(0, 0, 0)) &&
                grey.reset(w, h, plat::rgb(10, 10, 10))) {
                plat::canvas overblack(*target), overgrey(grey);
                icon.draw(overblack, 0, 0);
                icon.draw(overgrey, 0, 0);
                bool transparent = false;
                for (int y = 0; y < h; ++y) {
                    uint8_t* p = target->row(y);
                    const uint8_t* q = grey.row(y);
                    for (int x = 0; x < 3 * w; x += 3) {
                        // The backgrounds are 10 apart, so a bare pixel differs by 10 and a solid
                        // one by 0. A pixel covered to 80% differs by about 2 and stays, darkened
                        // by the black behind it; one covered to 20% differs by about 8 and
                        // becomes clear.
                        const bool opaque =
                            isnear(p[x], q[x], 5) && isnear(p[x + 1], q[x + 1], 5) && isnear(p[x + 2], q[x + 2], 5);
                        if (opaque && readtriple(p + x) == purewhite) {
                            writetriple(p + x, iconwhite);
                        } else if (!opaque) {
                            writetriple(p + x, purewhite);
                            transparent = true;
                        }
                    }
                }
                if (transparent) writetriple(target->row(0), purewhite);
                if (enh) {
                    resetaniminfo(enh->info);
                    enh->info.transparent = transparent ? 1 : 0;
                }
                ok = true;
            }
        }
        freeobj(loaded);
        return ok;
    } catch (...) {
        swallowed();
        freeobj(loaded);
        return false;
    }
}

} // namespace

// Rounds down to a multiple of 8 within 16 to 256: 47 gives 40, 7 gives 16 and 300 gives 256.
int snapiconsize(int edge) {
    edge = std::clamp(edge, 16, 256);
    return std::clamp(edge / 8 * 8, 16, 256);
}

// Looks for a pixel that isn't the key colour, to serve as a cursor's hot spot. Without a key, 0,
// 0 will do. It returns false, with 0, 0, when the picture isn't 24-bit or holds nothing but the
// key.
bool findhotspot(plat::bitmap* picture, color key, int& x, int& y) {
    x = y = 0;
    if (key == clnone) return true;
    if (!picture || picture->empty() || picture->format() != plat::pixelformat::pf24bit) return false;
    const int w = picture->width(), h = picture->height();
    auto notkey = [&](int cx, int cy) { return tripletocolor(readtriple(picture->row(cy) + 3 * cx)) != key; };
    auto found = [&](int cx, int cy) {
        x = cx;
        y = cy;
        return true;
    };
    // Tried first because the top-left pixel normally holds the key itself, which makes this the
    // nearest candidate on the left edge.
    if (h > 1 && notkey(0, 1)) return found(0, 1);
    // Walks the diagonal from the top left to half the height, scaling the column to the width:
    // with 64 x 32, row 8 tests column 16.
    for (int r = 0; r <= h / 2 && r < h; ++r) {
        const int c = std::min(static_cast<int>(static_cast<int64_t>(r) * w / h), w - 1);
        if (notkey(c, r)) return found(c, r);
    }
    // Last resort, column by column from the left, so the leftmost pixel wins and the topmost
    // within its column.
    for (int c = 0; c < w; ++c)
        for (int r = 0; r < h; ++r)
            if (notkey(c, r)) return found(c, r);
    return false;
}

bool writeico(plat::bitmap* picture, const std::string& format, std::string& error, std::string& output, int depth) {
    return writeicofrom(picture, false, format, error, output, depth);
}

// Transparency comes from the record, and the key colour is then whatever the top-left pixel holds
// after scaling.
bool writeico(tbitmapenhanced* picture, const std::string& format, std::string& error, std::string& output, int depth) {
    return writeicofrom(picture, picture && picture->info.transparent, format, error, output, depth);
}

bool readico(plat::bitmap* target, int preferrededge, std::string& error, const std::string& data) {
    return readicointo(target, nullptr, preferrededge, error, data);
}

bool readico(tbitmapenhanced* target, int preferrededge, std::string& error, const std::string& data) {
    return readicointo(target, target, preferrededge, error, data);
}

bool readiconrendered(plat::bitmap* target, ticon* icon, std::string& error, const std::string& data) {
    return renderedinto(target, nullptr, icon, error, data);
}

bool readiconrendered(tbitmapenhanced* target, ticon* icon, std::string& error, const std::string& data) {
    return renderedinto(target, target, icon, error, data);
}

// Returns null only when no icon could be created. If the image can't be loaded or converted, the
// result is an empty icon, so callers need to test for that as well.
ticon* newiconfromimage(const std::string& data, bool transparent) {
    ticon* icon = newicon();
    if (!icon) return nullptr;
    try {
        tbitmapenhanced picture;
        std::string copy = data, error, ico;
        if (!loadimage(&picture, copy, error)) return icon;
        firstframeonly(&picture);
        // The caller's choice replaces what the loader found, so an opaque picture can be keyed on
        // its top-left colour.
        picture.info.transparent = transparent ? 1 : 0;
        if (writeico(&picture, "ico", error, ico, 0) && !icon->loadfromdata(ico, error)) icon->clear();
    } catch (...) {
        swallowed();
        icon->clear();
    }
    return icon;
}

// Makes icon data from source or, when that is null, from the image held in data. The result
// replaces data only on success. A named format is saved once and limit is ignored; with an empty
// format, icons of falling depth are tried until one fits, and a limit below 1 accepts the first
// that can be written.
bool makeicondata(tbitmapenhanced* source, std::string& data, std::string& error, const std::string& format, int limit,
                  int edge) {
    error = "Unknown format";
    const std::string name = lowercase(format);
    if (edge < 1) edge = 32;
    // Other formats keep the edge as asked, since only icons are bound to the stepped sizes.
    if (name.empty() || name == "ico") edge = snapiconsize(edge);
    error = "Task failed";
    try {
        tbitmapenhanced work;
        if (source) {
            if (!work.assign(*source)) return false;
            work.info = source->info;
        } else {
            std::string copy = data;
            if (!loadimage(&work, copy, error)) return false;
        }
        firstframeonly(&work);
        tbitmapenhanced fitted;
        if (!fitsquare(work, edge, fitted, error)) return false;
        error = "Task failed";
        tbitmapenhanced trial;
        // At edge 32 these depths give 3262, 2238, 766 and 326 bytes, so a limit of 1000 ends up
        // with the 4-bit icon.
        const int depths[4] = {24, 8, 4, 1};
        for (int i = 0; i < 4; ++i) {
            // Each try starts again from the fitted picture, so losses at one depth don't carry
            // into the next.
            if (!trial.assign(fitted)) {
                error = "Out of memory";
                return false;
            }
            trial.info = work.info;
            std::string out;
            if (!name.empty()) {
                trial.info.format = format;
                trial.info.subformat.clear();
                if (!saveimage(&trial, out, error)) return false;
                data = out;
                return true;
            }
            if (writeico(&trial, "ico", error, out, depths[i]) &&
                (limit < 1 || out.size() <= static_cast<size_t>(limit))) {
                data = out;
                return true;
            }
        }
        error = "Task failed";
        return false;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// Replaces the image in data with an icon of edge 32 that fits the limit. On failure data keeps
// the original image.
bool programicondata(std::string& data, int limit, std::string& error) {
    return makeicondata(nullptr, data, error, "", limit, 32);
}

} // namespace tolvex
