/*
 * Moves pixels and animation records between plain bitmaps, enhanced bitmaps, virtual pictures and
 * the clipboard, and edits frame strips. A strip is one bitmap with its cells side by side; the
 * record's frame count and cell width tell how to divide it, and only enhanced bitmaps carry a
 * record. imagefromobject is the full copy with record, frame choice and flips, while assignimage
 * mainly copies pixels. Most routines set an error text before the work and clear it on success,
 * so that a throw leaves a reason behind.
 */
#include "imaging/transfer/imagetransfer.h"

#include "core/diag/swallowed.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/formats/framestrips.h"
#include "imaging/formats/virtualmoviebasic.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/virtualbitmap.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "platform/win/win.h"

#include <algorithm>
#include <cstring>

namespace tolvex {
namespace {

// Gives null for a plain bitmap and also for a null pointer, so callers test only the result.
tbitmapenhanced* enhanced(plat::bitmap* object) {
    return dynamic_cast<tbitmapenhanced*>(object);
}
const tbitmapenhanced* enhanced(const plat::bitmap* object) {
    return dynamic_cast<const tbitmapenhanced*>(object);
}

// Copies a bitmap into the target; an enhanced one brings its record and, unless every frame
// is wanted, only its first cell.
bool frombitmap(tbitmapenhanced* target, plat::bitmap* source, bool allframes, tanimationinformation& record) {
    // The whole strip is copied first and then narrowed: four cells of 32 arrive 128 wide and are
    // cut to 32. A plain bitmap leaves the record as the caller reset it.
    if (!copybitmap24(target, source)) return false;
    if (const tbitmapenhanced* e = enhanced(source)) {
        record = e->info;
        if (!allframes && record.frames > 1)
            return sizebitmap24(target, std::max(record.cellwidth, 1), target->height());
    }
    return true;
}

// The top-left w x h pixels of the picture.
bool fromvirtualbitmap(tbitmapenhanced* target, tvirtualbitmap* source, int w, int h) {
    if (!sizebitmap24(target, w, h)) return false;
    // Each row copies w * 3 bytes, so w must not exceed the source's width. A row the source
    // cannot give is skipped.
    for (int y = 0; y < h; ++y)
        if (const uint8_t* row = source->scanline(y)) std::memcpy(target->row(y), row, static_cast<size_t>(w) * 3);
    return true;
}

bool fromvirtualbitmap(tbitmapenhanced* target, tvirtualbitmap* source) {
    return fromvirtualbitmap(target, source, source->width(), source->height());
}

// An animated picture gives its first cell, or with every frame its whole strip, and its record.
bool fromanimated(tbitmapenhanced* target, tvirtualbitmapanimated* source, bool allframes,
                  tanimationinformation& record) {
    record = source->info();
    tvirtualbitmap& strip = source->strip();
    const bool onecell = !allframes && record.frames > 1;
    // The record's cell size is not taken on trust: 0 becomes 1, and a cell wider or higher than
    // the strip is cut to the strip, which keeps the row copy inside it.
    const int w = std::clamp(onecell ? record.cellwidth : strip.width(), 1, std::max(strip.width(), 1));
    const int h = std::clamp(onecell ? record.cellheight : strip.height(), 1, std::max(strip.height(), 1));
    // An empty strip has no rows to read; the target is still sized, and the record is still
    // handed back.
    if (strip.isempty()) return sizebitmap24(target, w, h);
    return fromvirtualbitmap(target, &strip, w, h);
}

} // namespace

bool imagefromobject(tbitmapenhanced* target, timagesource source, bool allframes, bool applyflips,
                     std::string& error) {
    try {
        error = "Out of memory";
        if (!target || !ensure24bit(target) || source.none()) {
            error = "Unexpected error";
            return false;
        }
        tanimationinformation record;
        // Starts from a neutral record, so a source without one does not leave the target with its
        // earlier frames or flips.
        resetaniminfo(record);
        if (source.clipboard) {
            // The clipboard's picture (PNG first, then BMP); a plain picture carries no record.
            plat::bitmap picture;
            if (!plat::win::getclipboardpicture(picture)) {
                error = "Unknown format";
                return false;
            }
            if (!frombitmap(target, &picture, allframes, record)) return false;
        }
        // The kinds of source are tested one after another, not as alternatives. The constructors
        // of timagesource set only one; if several were set, the later copy would replace the
        // earlier.
        if (source.bitmap && !frombitmap(target, source.bitmap, allframes, record)) return false;
        // Framework picture objects of other kinds bring nothing.
        if (auto* v = dynamic_cast<tvirtualbitmap*>(source.object); v && !fromvirtualbitmap(target, v)) return false;
        if (auto* a = dynamic_cast<tvirtualbitmapanimated*>(source.object);
            a && !fromanimated(target, a, allframes, record))
            return false;
        // Replaces the target's record whole. The local record keeps the source's values, so the
        // flip test below is not affected by the changes made to the target.
        target->info = record;
        if (!allframes) {
            target->info.frames = 1;
            target->info.delay = 0;
        }
        if (applyflips && (record.flipv || record.fliph)) {
            if (!flipcells(target, record.flipv != 0, error, record.fliph != 0)) return false;
            // The pixels now carry the flips, so the flags must go or a later reader of the record
            // would flip them back.
            target->info.flipv = target->info.fliph = 0;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool imagefromsource(tbitmapenhanced* target, timagesource source, bool allframes, std::string& error) {
    // The flips are not carried out here; they stay as flags in the target's record.
    return imagefromobject(target, source, allframes, false, error);
}

bool assignimage(plat::bitmap* target, timagesource source, std::string& error) {
    try {
        error = "Unexpected error";
        if (!target) return false;
        error = "Out of memory";
        if (source.none()) {
            // No source is not a failure: the target becomes a single pixel and the error is
            // cleared, unless the sizing fails.
            if (sizebitmap24(target, 1, 1)) error.clear();
        } else if (source.bitmap) {
            // Drawn as a graphic: the target takes its size (each side at least 1) and, when both
            // are enhanced, its record.
            if (ensure24bit(target) && copypixels(target, source.bitmap) &&
                sizebitmap24(target, target->width(), target->height())) {
                tbitmapenhanced* to = enhanced(target);
                const tbitmapenhanced* from = enhanced(source.bitmap);
                // The record travels only between two enhanced bitmaps; in any other pairing the
                // pixels are all that is copied.
                if (to && from && to != from) to->info = from->info;
                error.clear();
            }
        } else if (source.clipboard) {
            plat::bitmap picture;
            if (!plat::win::getclipboardpicture(picture))
                error = "Unknown format";
            else if (ensure24bit(target) && copypixels(target, &picture) &&
                     sizebitmap24(target, target->width(), target->height()))
                error.clear();
        } else {
            // Other objects: no picture that can be drawn.
            error = "Unknown format";
        }
        // The error text doubles as the result, so each branch that succeeds has to clear it.
        return error.empty();
    } catch (...) {
        swallowed();
        return false;
    }
}

bool isenhanced(const plat::bitmap* object) {
    return enhanced(object) != nullptr;
}

bool isanimated(const plat::bitmap* object) {
    const tbitmapenhanced* e = enhanced(object);
    return e && e->info.frames > 1;
}

void firstframeonly(plat::bitmap* object) {
    try {
        tbitmapenhanced* e = enhanced(object);
        // A plain bitmap or a single frame is left alone, which lets callers use this without
        // testing first.
        if (!e || e->info.frames <= 1) return;
        e->info.frames = 1;
        // Cells lie from left to right, so narrowing keeps the first: three cells of 20 go from 60
        // to 20, with the height unchanged.
        e->setsize(std::max(e->info.cellwidth, 1), e->height());
    } catch (...) {
        swallowed();
    }
}

bool correcttransparency(plat::bitmap* object, std::string& error) {
    error = "Task failed";
    try {
        if (!object || object->empty() || !ensure24bit(object)) return false;
        const tbitmapenhanced* e = enhanced(object);
        const int frames = e ? std::max(e->info.frames, 1) : 1;
        // Cells are measured from the width, not from the record's cell width. With 100 pixels and
        // 3 frames a cell is 33 wide, the cells start at 0, 33 and 66, and the left-over column 99
        // is not examined.
        const int cellw = std::max(object->width() / frames, 1);
        const int bottom = object->height() - 1;
        for (int x0 = 0; x0 + cellw <= object->width(); x0 += cellw) {
            // The key is read anew for each cell, so the cells may have different backgrounds. One
            // differing pixel in a bottom row is enough to fail the whole picture.
            const plat::color key = object->pixel(x0, 0);
            for (int x = x0; x < x0 + cellw; ++x)
                if (object->pixel(x, bottom) != key) return false;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void makeblinkframes(plat::bitmap* object) {
    try {
        tbitmapenhanced* e = enhanced(object);
        if (!e || !ensure24bit(e)) return;
        // The order matters: cut to one cell first, or the whole strip would be doubled, and set
        // the fill colour before widening, so that the added half comes out white.
        firstframeonly(e);
        e->setfillcolor(0xFFFFFF);
        if (!e->setsize(e->width() * 2, e->height())) return;
        e->info.transparent = 1;
        e->info.delay = 500;
        e->info.frames = 2;
        // Taken from the new width: a cell of 16 is widened to 32, and half of that is 16 again.
        e->info.cellwidth = e->width() / 2;
    } catch (...) {
        swallowed();
    }
}

bool hasmovie(const plat::bitmap* object) {
    const tbitmapenhanced* e = enhanced(object);
    // The flag alone is not enough; the movie must be there too, because moviestrip uses it
    // straight after this test.
    return e && e->hasmovie && e->movie;
}

bool moviestrip(tbitmapenhanced* target, plat::bitmap* image, std::string& error) {
    try {
        error = "Task failed";
        // hasmovie has to stand before the movie is used: it proves that the image is enhanced and
        // holds one, so neither pointer needs a further test.
        if (!target || !hasmovie(image) || !enhanced(image)->movie->tostrip(target)) return false;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool moviefiletodata(const std::string& filename, const std::string& subformat, std::string& data, std::string& error) {
    try {
        error = "Task failed";
        data.clear();
        tvirtualmoviebasic movie(nullptr, true);
        if (!movie.loadfile(filename, error)) return false;
        // An empty sub-format is replaced only for this call. If saving fails, the data is
        // emptied, so false never comes with part of a package.
        if (!movie.savedata(data, "aan", error, subformat.empty() ? "EAN" : subformat)) {
            data.clear();
            return false;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        data.clear();
        return false;
    }
}

bool foldericon(plat::bitmap*, const std::string&, std::string& error) {
    error = "Not found";
    return false;
}

bool fileicondata(const std::string& path, std::string& data, std::string& error) {
    data.clear();
    error = "Not found";
    try {
        tbitmapenhanced icon;
        icon.setsize(1, 1);
        if (!foldericon(&icon, path, error)) return false;
        icon.info.format = "san";
        icon.info.subformat.clear();
        if (saveimage(&icon, data, error)) return true;
        // Drops whatever the failed save left, so that false goes with empty data.
        data.clear();
        return false;
    } catch (...) {
        swallowed();
        data.clear();
        return false;
    }
}

} // namespace tolvex
