/*
 * Reshapes and recolours small pictures, either in a bitmap or as encoded data that is decoded,
 * changed and encoded again. A picture's top-left pixel is its key colour, so the routines that
 * scale read it before any change, fill the background with it and write it back at the end. The
 * data routines work on local copies and fall back to an empty text or to the unchanged input when
 * a step fails.
 */
#include "imaging/transfer/imagedata.h"

#include "core/diag/swallowed.h"
#include "imaging/filters/filters.h"
#include "imaging/formats/tepwriter.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/fills.h"
#include "imaging/pixels/stretch.h"

#include <algorithm>
#include <cstring>

namespace tolvex {
namespace {

// Filters through the mask of the non-key pixels, so that no filtered pixel takes the key.
bool filterkeyed(plat::bitmap* b, const std::string& filters, color key) {
    // The mask has to be taken before filtering, since afterwards the key pixels could no longer
    // be told from the rest.
    countedbitmap mask = newbitmap8(b->width(), b->height());
    return mask && maskfromcolor(b, mask.get(), key) && applyfilterskeyed(b, mask.get(), filters, key);
}

// Stretches the picture, scaled to fit, into the centre of the target.
bool stretchcentred(plat::bitmap* picture, plat::bitmap* target) {
    int w = 1, h = 1;
    scaletofit(target->width(), target->height(), picture->width(), picture->height(), w, h);
    // An odd remainder goes to the right and bottom: a 32 x 15 picture in a 32 x 32 target starts
    // at row 8 and leaves 9 rows below.
    const int left = (target->width() - w) / 2, top = (target->height() - h) / 2;
    return stretchcopy({left, top, left + w, top + h}, picture, clnone, target);
}

} // namespace

void teppreview(timagesource source, int maxwidth, int maxheight, std::string& text) {
    text.clear();
    try {
        maxwidth = std::max(maxwidth, 1);
        maxheight = std::max(maxheight, 1);
        // The size is only a start; assignimage gives the bitmap the size of the source.
        countedbitmap b = newbitmap24(1, 1);
        std::string error;
        if (!b || !assignimage(b.get(), source, error)) return;
        // Each side is limited on its own: 100 x 20 with limits of 64 x 64 becomes 64 x 20.
        if (!sizebitmap24(b.get(), std::min(b->width(), maxwidth), std::min(b->height(), maxheight))) return;
        if (!writetep(b.get(), text, error)) text.clear();
    } catch (...) {
        swallowed();
        text.clear();
    }
}

bool fitimage(plat::bitmap* b, const std::string& filters, int width, int height, int mode, std::string& error) {
    try {
        error = "Out of memory";
        if (!ensure24bit(b)) return false;
        width = std::max(width, 1);
        height = std::max(height, 1);
        // A bitmap that already has the size returns here untouched, before the filters and the
        // cut to one frame.
        if (b->width() == width && b->height() == height) {
            error.clear();
            return true;
        }
        tbitmapenhanced work;
        // The work copy holds the original pixels, because b itself is resized and drawn over
        // below.
        if (!imagefromsource(&work, b, true, error)) return false;
        error = "Out of memory";
        // Read before the filters run, as they may change the corner pixel.
        const color key = work.pixel(0, 0);
        firstframeonly(&work);
        if (!filters.empty()) {
            // A transparent picture is filtered around its key colour; an opaque one is filtered
            // whole.
            const bool done = work.info.transparent ? filterkeyed(&work, filters, key) : applyfilters(&work, filters);
            if (!done) return false;
        }
        if (mode == 1) {
            if (!sizebitmap24(b, width, height) || !stretchcopy({0, 0, width, height}, &work, clnone, b)) return false;
        } else if (mode == 0) {
            if (!sizebitmap24(b, width, height)) return false;
            // Fills the margins that the centred picture leaves free.
            b->clear(key);
            if (!stretchcentred(&work, b)) return false;
        }
        // Scaling or centring may have put another colour in the corner, and the corner is what
        // later names the key.
        b->setpixel(0, 0, key);
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tepthumbnail(const std::string& data, const std::string& filters, int width, int height, std::string& out) {
    out.clear();
    try {
        width = std::max(width, 1);
        height = std::max(height, 1);
        tbitmapenhanced work;
        std::string copy = data, error;
        if (!loadimage(&work, copy, error)) return;
        const color key = work.pixel(0, 0);
        firstframeonly(&work);
        // The mask is used here whether or not the record says transparent, unlike in fitimage.
        if (!filters.empty() && !filterkeyed(&work, filters, key)) return;
        tbitmapenhanced target(width, height);
        target.clear(key);
        if (!stretchcentred(&work, &target)) return;
        // Restores the key in the corner before encoding, in case the scaled picture covers it.
        target.setpixel(0, 0, key);
        target.info.format = "TEP";
        if (!saveimage(&target, out, error)) out.clear();
    } catch (...) {
        swallowed();
        out.clear();
    }
}

void swapimagecolor(const std::string& data, int x, int y, color newcolor, std::string& out) {
    // The input is the answer from the start, so each early return below leaves it in place.
    out = data;
    if (newcolor == clnone) return;
    try {
        tbitmapenhanced work;
        std::string copy = data, error, encoded;
        if (!loadimage(&work, copy, error)) return;
        // A point outside is moved to the nearest edge: in a picture 32 wide, x = 40 reads column
        // 31 and x = -5 reads column 0.
        x = std::clamp(x, 0, work.width() - 1);
        y = std::clamp(y, 0, work.height() - 1);
        // Encoding goes to a separate text, so a failed save cannot spoil the answer already in
        // out.
        if (replacecolor(&work, work.pixel(x, y), newcolor, error) && saveimage(&work, encoded, error))
            out = std::move(encoded);
    } catch (...) {
        swallowed();
        out = data;
    }
}

void makeblinkicon(const std::string& data, int delay, std::string& out) {
    out = data;
    try {
        tbitmapenhanced work;
        std::string copy = data, error, encoded;
        if (!loadimage(&work, copy, error)) return;
        // Room for two cells side by side: a 16 x 16 image gets a 32 x 16 target with a cell width
        // of 16.
        tbitmapenhanced target(work.width() * 2, work.height());
        // A constructor returns no result, so the width shows whether the bitmap got its size.
        if (target.width() != work.width() * 2) return;
        // Copied whole first; the fields set further down then override what the image brought.
        target.info = work.info;
        target.clear(work.pixel(0, 0));
        for (int y = 0; y < work.height(); ++y)
            std::memcpy(target.row(y), work.row(y), static_cast<size_t>(work.stride()));
        target.info.transparent = 1;
        target.info.frames = 2;
        target.info.cellwidth = work.width();
        target.info.format = "ANM";
        target.info.subformat = "TEP";
        target.info.delay = delay;
        if (saveimage(&target, encoded, error)) out = std::move(encoded);
    } catch (...) {
        swallowed();
        out = data;
    }
}

bool replacecolor(plat::bitmap* b, color oldcolor, color newcolor, std::string& error) {
    try {
        error = "Out of memory";
        // The loop below steps three bytes a pixel and would misread any other depth.
        if (!ensure24bit(b)) return false;
        const keymatch old(plat::colortorgb(oldcolor));
        const pixeltriple with = colortopixel(plat::colortorgb(newcolor));
        for (int y = 0; y < b->height(); ++y) {
            uint8_t* p = b->row(y);
            for (int x = 0; x < b->width(); ++x, p += 3)
                if (old(p)) writetriple(p, with);
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
