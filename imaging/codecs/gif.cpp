/*
 * Reads GIF files into a horizontal strip of finished frames and writes such a strip back. The
 * reader composes each frame over the one before it, following the disposal rules, so a cell can
 * be shown alone. Transparency is carried by colour: pure white is the key, and an opaque colour
 * that would collide with it is moved to 254, 254, 254 in transparent frames. The writer first
 * brings each cell's key to white, reduces the picture to one shared table, then emits a full-size
 * image for each cell.
 */
#include "imaging/codecs/gif.h"

#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "imaging/codecs/lzw.h"
#include "imaging/geometry/palette.h"
#include "imaging/loading/imageload.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace tolvex {

namespace {

constexpr pixeltriple purewhite{255, 255, 255};
constexpr pixeltriple nearwhite{254, 254, 254};

pixeltriple nonwhitepixel(pixeltriple p) {
    return p == purewhite ? nearwhite : p;
}

// A colour table as read: 256 triples (entries past the count black) and the count.
struct colortable {
    std::array<pixeltriple, 256> entries{};
    int count = 0;
};

int word(const std::string& data, size_t at) {
    // Little-endian, as GIF stores its numbers; callers make sure that two bytes are there.
    return static_cast<uint8_t>(data[at]) | (static_cast<uint8_t>(data[at + 1]) << 8);
}

void putword(std::string& out, int v) {
    out.push_back(static_cast<char>(v & 255));
    out.push_back(static_cast<char>((v >> 8) & 255));
}

// Reads 3 x count bytes of red, green, blue at position into pixel triples.
bool readtable(const std::string& data, int64_t& position, int count, colortable& table) {
    // The position moves only when the whole table is present. Filling all 256 entries first lets
    // a pixel value past the count still find an entry, a black one.
    if (position + 3LL * count > static_cast<int64_t>(data.size())) return false;
    table.entries.fill(pixeltriple{});
    const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + position;
    // The file stores red first, the triple blue first.
    for (int i = 0; i < count; ++i)
        table.entries[i] = pixeltriple{p[3 * i + 2], p[3 * i + 1], p[3 * i]};
    table.count = count;
    position += 3LL * count;
    return true;
}

// The place in the image data of an image's row: interlaced rows arrive in four passes.
int64_t streamrow(int row, int height, bool interlaced) {
    if (!interlaced) return row;
    // The passes hold rows 0, 8, ..., then 4, 12, ..., then 2, 6, ..., then the odd rows. At
    // height 10 the first three have 2, 1 and 2 rows, so row 5 lies at place 2 + 1 + 2 + 2 = 7.
    const int pass0 = (height + 7) / 8, pass1 = (height + 3) / 8, pass2 = (height + 1) / 4;
    if (row % 8 == 0) return row / 8;
    if (row % 8 == 4) return pass0 + row / 8;
    if (row % 4 == 2) return pass0 + pass1 + row / 4;
    return pass0 + pass1 + pass2 + row / 2;
}

// Frame records shared by every image until the next graphic control extension.
struct controlstate {
    int disposal = 0;
    bool transparent = false;
    int transindex = 0;
};

} // namespace

// The smaller of what the width limit and the pixel limit allow. The answer is 0 when not even one
// such cell fits.
int64_t cellsthatfit(int cellwidth, int cellheight) {
    const int64_t w = std::max(cellwidth, 1), h = std::max(cellheight, 1);
    return std::min(std::min<int64_t>(maxstripwidth, plat::maxbitmapside) / w, plat::maxbitmappixels / (w * h));
}

namespace {

// The error text is set ahead of time and has meaning only when the result is false. Damage after
// the first complete frame mostly ends the reading rather than failing it, so the frames composed
// so far are kept.
bool readgifinto(plat::bitmap* target, tanimationinformation* info, const std::string& data, std::string& error) {
    error = "Unexpected error";
    if (!target || data.size() <= 5) return false;
    try {
        if (lowercase(data.substr(0, 3)) != "gif") {
            error = "Unknown format";
            return false;
        }
        error = "Data corrupt";
        const std::string version = lowercase(data.substr(3, 3));
        // 13 bytes are the signature and the screen descriptor, which the fixed offsets below
        // read.
        if ((version != "87a" && version != "89a") || data.size() < 13) return false;
        const int sw = std::max(word(data, 6), 1);
        const int sh = std::max(word(data, 8), 1);
        if (!plat::bitmapsizeallowed(sw, sh)) {
            error = capacityreached;
            return false;
        }
        const int screenflags = static_cast<uint8_t>(data[10]);
        int64_t pos = 13;
        colortable global;
        const bool hasglobal = (screenflags & 0x80) != 0;
        // The low three bits give the table size: 0 means 2 entries, 7 means 256.
        if (hasglobal && !readtable(data, pos, 2 << (screenflags & 7), global)) return false;

        const int64_t size = static_cast<int64_t>(data.size());
        const auto* d = reinterpret_cast<const uint8_t*>(data.data());
        controlstate control;
        int64_t delaysum = 0;
        int frames = 0;
        int64_t decodedpixels = 0;
        std::string stop; // why reading ended early, when it did
        bool striptransparent = false;
        int prevdisposal = 0;
        int prevleft = 0, prevtop = 0, prevright = 0, prevbottom = 0;
        std::vector<uint8_t> saved; // a cell before its frame, for "restore to previous"
        bool havesaved = false;
        std::string indices;
        std::vector<uint8_t> ext;
        const size_t cellbytes = static_cast<size_t>(sw) * 3;

        while (pos < size) {
            const uint8_t block = d[pos++];
            if (block == ';') break;
            // Stray zero bytes between blocks are passed over; an unknown block type further down
            // ends the reading.
            if (block == 0) continue;
            if (block == '!') {
                if (pos >= size) break;
                const uint8_t label = d[pos++];
                ext.clear();
                // Sub-blocks are joined for any label, which is also how comments and other
                // extensions are passed by. The loop relies on this call moving the position.
                joinsubblocks(pos, data, ext);
                // In a graphic control extension, byte 0 holds the disposal in bits 2 to 4 and the
                // transparency flag in bit 0. Bytes 1 and 2 are the delay in hundredths of a
                // second, and byte 3 is the transparent index.
                if (label == 0xF9 && ext.size() >= 4) {
                    control.disposal = (ext[0] >> 2) & 7;
                    control.transparent = (ext[0] & 1) != 0;
                    control.transindex = ext[3];
                    delaysum += ext[1] | (ext[2] << 8);
                }
                continue;
            }
            if (block != ',') break;
            if (pos + 9 > size) break;
            int left = word(data, pos), top = word(data, pos + 2);
            const int iw = std::max(word(data, pos + 4), 1), ih = std::max(word(data, pos + 6), 1);
            const int imageflags = d[pos + 8];
            pos += 9;
            // Clamping the corner to the screen keeps the visible width and height below from
            // going negative.
            left = std::min(left, sw);
            top = std::min(top, sh);
            const colortable* table = &global;
            colortable local;
            if (imageflags & 0x80) {
                if (!readtable(data, pos, 2 << (imageflags & 7), local)) return false;
                table = &local;
            }
            // Only the part on the logical screen is decoded, and no further into the stream than
            // its last visible row; a frame wholly outside costs its descriptor and data alone.
            const bool interlaced = (imageflags & 0x40) != 0;
            const int visiblew = std::min(iw, sw - left), visibleh = std::min(ih, sh - top);
            // Counts rows of the stream, not of the picture. If 4 rows of an interlaced image 16
            // high are visible, row 3 lies at place 2 + 2 + 4 + 1 = 9, so 10 rows must be decoded.
            int64_t rowsneeded = 0;
            if (visiblew > 0) // each pass's last visible row lies among the last eight
                for (int r = std::max(visibleh - 8, 0); r < visibleh; ++r)
                    rowsneeded = std::max<int64_t>(rowsneeded, streamrow(r, ih, interlaced) + 1);
            if (static_cast<int64_t>(iw) * rowsneeded > plat::maxbitmappixels) {
                stop = "Out of memory";
                break;
            }
            const size_t decoded = lzwdecodestream(pos, data, static_cast<size_t>(iw * rowsneeded), indices);
            decodedpixels += static_cast<int64_t>(decoded);
            // A frame that never uses its transparent index is treated as opaque. As the control
            // record is shared, this holds for the following images too, until another control
            // extension sets it again.
            if (control.transparent &&
                std::memchr(indices.data(), control.transindex, std::min(decoded, indices.size())) == nullptr)
                control.transparent = false;
            // Grow the strip five cells at a time; an animation longer than the strip holds keeps
            // the frames that fit.
            if (target->width() < sw * (frames + 1) || target->height() != sh) {
                // Cells already in the target count only if its height matches. After five frames
                // the sixth asks for ten cells, or for as many as the limits allow. Earlier cells
                // are needed again below, so this relies on resizing to keep their pixels.
                const int cells = target->height() == sh ? target->width() / sw : 0;
                const int64_t want = std::min<int64_t>(cells + 5, cellsthatfit(sw, sh));
                if (want < frames + 1) break;
                if (!target->setsize(static_cast<int>(want * sw), sh) ||
                    !target->setformat(plat::pixelformat::pf24bit)) {
                    stop = "Out of memory";
                    break;
                }
            }
            // The first frame alone decides whether the strip counts as transparent.
            if (frames == 0 && control.transparent) striptransparent = true;

            const pixeltriple background =
                control.transparent ? purewhite : nonwhitepixel(table->entries[control.transindex]);
            const size_t x0 = static_cast<size_t>(frames) * cellbytes;
            for (int y = 0; y < sh; ++y) {
                uint8_t* cell = target->row(y) + x0;
                // The first frame starts from the background. Later ones start from the previous
                // cell, or from the copy saved before it was drawn when its disposal was 3.
                // Disposal 2 then clears the previous frame's rectangle to the background.
                if (frames == 0) {
                    for (int x = 0; x < sw; ++x)
                        writetriple(cell + 3 * x, background);
                } else if (prevdisposal == 3 && havesaved) {
                    std::memcpy(cell, saved.data() + y * cellbytes, cellbytes);
                } else {
                    std::memcpy(cell, cell - cellbytes, cellbytes);
                    if (prevdisposal == 2 && y >= prevtop && y < prevbottom)
                        for (int x = prevleft; x < prevright; ++x)
                            writetriple(cell + 3 * x, background);
                }
            }
            // The copy must be taken now, after the cell is prepared and before this frame is
            // drawn into it, since that is the state the next frame goes back to.
            havesaved = control.disposal == 3;
            if (havesaved) {
                saved.resize(cellbytes * sh);
                for (int y = 0; y < sh; ++y)
                    std::memcpy(saved.data() + y * cellbytes, target->row(y) + x0, cellbytes);
            }

            // Rows of an interlaced image arrive in pass order; a row counts as decoded by
            // its place in the stream.
            const auto* ix = reinterpret_cast<const uint8_t*>(indices.data());
            for (int r = 0; r < visibleh && visiblew > 0; ++r) {
                const size_t first = static_cast<size_t>(streamrow(r, ih, interlaced)) * iw;
                // Skips instead of stopping: in an interlaced image a lower row can come earlier
                // in the stream, so it may be decoded although this one is not.
                if (first >= decoded) continue;
                // The last row may be cut short: with 46 pixels decoded and a row starting at 40,
                // only 6 are drawn.
                const int count = static_cast<int>(std::min<size_t>(visiblew, decoded - first));
                const uint8_t* src = ix + first;
                uint8_t* dst = target->row(top + r) + x0 + 3 * static_cast<size_t>(left);
                // Opaque frames take table colours unchanged, pure white included. Transparent
                // frames leave pixels of the transparent index as they are and keep the other
                // colours off the key.
                if (!control.transparent) {
                    for (int c = 0; c < count; ++c)
                        writetriple(dst + 3 * c, table->entries[src[c]]);
                } else {
                    for (int c = 0; c < count; ++c)
                        if (src[c] != control.transindex)
                            writetriple(dst + 3 * c, nonwhitepixel(table->entries[src[c]]));
                }
            }
            // The key is looked up at a cell's top-left pixel, as whitekeycells does, so that
            // pixel is made white even where the frame has drawn over it.
            if (striptransparent && control.transparent) writetriple(target->row(0) + x0, purewhite);

            // Kept for the next frame, whose preparation disposes of this one. The right and
            // bottom edges are clipped so that clearing stays inside the cell.
            prevdisposal = control.disposal;
            prevleft = left;
            prevtop = top;
            prevright = std::min(left + iw, sw);
            prevbottom = std::min(top + ih, sh);
            ++frames;
            if (decodedpixels >= maxgifdecodedpixels) break; // crafted data: keep what was read
        }
        // A stop is an error only when no frame was finished before it.
        if (frames == 0 && !stop.empty()) {
            error = stop;
            return false;
        }

        // Removes the spare cells: six frames leave a strip grown to ten cells, which is cut back
        // to six.
        if (frames > 0 && !target->setsize(sw * frames, sh)) {
            error = "Out of memory";
            return false;
        }
        if (info && frames > 0) {
            // Hundredths averaged over the frames, then turned into milliseconds. The division
            // drops the remainder first, so a sum of 25 over 2 frames gives 120. An average of
            // zero becomes 100.
            int delay = static_cast<int>(std::max<int64_t>(delaysum / frames * 10, 0));
            if (delay == 0) delay = 100;
            info->delay = std::max(delay, 20);
            info->frames = frames;
            info->cellwidth = sw;
            info->cellheight = sh;
            info->transparent = striptransparent ? 1 : 0;
            if (hasglobal) info->depth = global.count <= 2 ? 1 : global.count <= 16 ? 4 : 8;
        }
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

// The source is changed in place: its format, its key colour and its colours may differ
// afterwards. A plain bitmap is written as a single image with no delay or transparency.
bool writegiffrom(plat::bitmap* bitmap, tbitmapenhanced* strip, std::string& output, std::string& error) {
    error = "Unexpected error";
    output.clear();
    if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0) return false;
    try {
        if (bitmap->format() != plat::pixelformat::pf24bit && !bitmap->setformat(plat::pixelformat::pf24bit)) {
            error = "Out of memory";
            return false;
        }
        int controlflags = 0, delay = 0, frames = 1;
        if (strip) {
            delay = std::max(strip->info.delay / 10, 2);
            // 8 is disposal 2 in the flag bits, clearing the frame before the next is drawn;
            // without it, old pixels would show through transparent ones. Bit 0 marks
            // transparency.
            controlflags = 8 + (strip->info.transparent ? 1 : 0);
            frames = std::max(strip->info.frames, 1);
            if (strip->info.transparent && !whitekeycells(strip, error)) return false;
        }
        // Columns beyond the last whole cell are not written: 103 pixels with 5 frames give cells
        // of 20. If there are more frames than columns, cells are one pixel wide and the frame
        // count drops to the width.
        const int cellw = std::max(bitmap->width() / frames, 1);
        const int h = bitmap->height();
        frames = std::min(frames, bitmap->width() / cellw);

        std::vector<pixeltriple> table(256);
        int count = 0;
        if (!reducecolors(bitmap, 256, table, count, error)) return false;
        error = "Unexpected error";
        // The table is written at one of three sizes, padded with black. The size field n stands
        // for 2 << n entries, hence 0, 3 and 7.
        const int size = count < 3 ? 2 : count <= 16 ? 16 : 256;
        const int sizefield = size == 2 ? 0 : size == 16 ? 3 : 7;

        output.reserve(static_cast<size_t>(bitmap->width()) * h / 2 + 1024);
        output = "GIF89a";
        putword(output, cellw);
        putword(output, h);
        output.push_back(static_cast<char>(0xB0 | sizefield));
        output.push_back(0);
        output.push_back(0);
        for (int i = 0; i < size; ++i) {
            const pixeltriple e = i < count ? table[i] : pixeltriple{};
            output.push_back(static_cast<char>(e.r));
            output.push_back(static_cast<char>(e.g));
            output.push_back(static_cast<char>(e.b));
        }
        if (frames >= 2) {
            // The loop extension, where a repeat count of 0 means endless. The zero bytes are
            // appended separately because one inside the literal would end it.
            output += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
            putword(output, 0);
            output.push_back(0);
        }
        // palettelookup for every pixel, through an index of the table
        auto index = std::make_unique<tpaletteindex>();
        index->build(table.data(), count);
        // The same fallback as in palettelookup, so both answer alike for a colour outside the
        // table.
        const int missing = count == 1 ? 0 : 1;
        std::string indices;
        for (int f = 0; f < frames; ++f) {
            // The four bytes are flags, delay and transparent index. That index is 0 for every
            // frame, which relies on the key colour having the first table entry.
            output += "\x21\xF9\x04";
            output.push_back(static_cast<char>(controlflags));
            putword(output, delay);
            output.push_back(0);
            output.push_back(0);
            output.push_back(',');
            // Each image sits at 0, 0 and covers the whole cell. The zero flag byte after its size
            // means no local table and no interlacing.
            putword(output, 0);
            putword(output, 0);
            putword(output, cellw);
            putword(output, h);
            output.push_back(0);
            // Sized again for each frame, because encoding in place replaces the indices with the
            // compressed data.
            indices.resize(static_cast<size_t>(cellw) * h);
            char* q = indices.data();
            for (int y = 0; y < h; ++y) {
                const uint8_t* p = bitmap->row(y) + static_cast<size_t>(f) * cellw * 3;
                for (int x = 0; x < cellw; ++x, p += 3) {
                    const int i = index->find(readtriple(p));
                    *q++ = static_cast<char>(i < 0 ? missing : i);
                }
            }
            if (!lzwencodeinplace(indices, error)) return false;
            output += indices;
        }
        // The last image's data already ends with its block terminator; a further 0 before the
        // trailer makes strict readers refuse the file, and ours skip it, so none is written.
        output.push_back(';');
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

} // namespace

int palettelookup(pixeltriple pixel, const pixeltriple* table, int count) {
    for (int i = 0; i < count; ++i)
        if (table[i] == pixel) return i;
    // A missing colour gets entry 1, away from the entry the writer marks transparent, unless the
    // table has only one.
    return count == 1 ? 0 : 1;
}

// Gives the cells a common key: in each, the colour of its top-left pixel becomes pure white, and
// white that was there becomes near white so that it stays opaque. A cell whose key is already
// white is left alone, and all its white pixels count as key.
bool whitekeycells(tbitmapenhanced* strip, std::string& error) {
    error = "Unexpected error";
    if (!strip || strip->empty()) return false;
    if (strip->format() != plat::pixelformat::pf24bit) {
        error = "Out of memory";
        if (!strip->setformat(plat::pixelformat::pf24bit)) return false;
    }
    const int frames = std::max(strip->info.frames, 1);
    const int cellw = std::max(strip->width() / frames, 1);
    for (int x0 = 0; x0 + cellw <= strip->width(); x0 += cellw) {
        const pixeltriple key = readtriple(strip->row(0) + 3 * x0);
        if (key == purewhite) continue;
        for (int y = 0; y < strip->height(); ++y) {
            uint8_t* p = strip->row(y) + 3 * x0;
            for (int x = 0; x < cellw; ++x, p += 3) {
                const pixeltriple t = readtriple(p);
                // Both replacements happen in one pass over the original values, so a pixel just
                // made white is not moved on to near white.
                if (t == key)
                    writetriple(p, purewhite);
                else if (t == purewhite)
                    writetriple(p, nearwhite);
            }
        }
    }
    return true;
}

bool readgif(tbitmapenhanced* target, const std::string& data, std::string& error) {
    // The record's address is taken only from a real target; a null one is refused by the shared
    // reader.
    return readgifinto(target, target ? &target->info : nullptr, data, error);
}

bool readgif(plat::bitmap* target, const std::string& data, std::string& error) {
    return readgifinto(target, nullptr, data, error);
}

bool writegif(tbitmapenhanced* source, std::string& output, std::string& error) {
    return writegiffrom(source, source, output, error);
}

bool writegif(plat::bitmap* source, std::string& output, std::string& error) {
    return writegiffrom(source, nullptr, output, error);
}

} // namespace tolvex
