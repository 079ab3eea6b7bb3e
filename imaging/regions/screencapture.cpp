/*
 * Copies screen areas into 24-bit bitmaps and reads single screen pixels. Both capture routines
 * take the screen into a temporary bitmap, which capturescreen then stretches and captureatcursor
 * copies row by row into the caller's bitmap. Exceptions end here as false or colour 0.
 */
#include "imaging/regions/screencapture.h"

#include "core/diag/swallowed.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/stretch.h"
#include "platform/win/win.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tolvex {

bool capturescreen(int destleft, int desttop, int destwidth, int destheight, int sourceleft, int sourcetop,
                   int sourcewidth, int sourceheight, plat::bitmap* b) {
    try {
        if (!b) return false;
        const int sw = plat::win::screenwidth(), sh = plat::win::screenheight();
        destleft = std::max(destleft, 0);
        desttop = std::max(desttop, 0);
        sourceleft = std::max(sourceleft, 0);
        sourcetop = std::max(sourcetop, 0);
        if (destwidth < 0) destwidth = sw;
        if (destheight < 0) destheight = sh;
        if (sourcewidth < 0) sourcewidth = sw;
        if (sourceheight < 0) sourceheight = sh;
        // Sizes are no longer negative at this point, so the subtractions can't overflow, and
        // passing the test means the sums of position and size below can't either.
        if (destleft > INT_MAX - destwidth || desttop > INT_MAX - destheight || sourceleft > INT_MAX - sourcewidth ||
            sourcetop > INT_MAX - sourceheight)
            return false;
        if (!sizebitmap24(b, destwidth, destheight)) return false;
        // An empty source or destination counts as success: the bitmap has its new size, but
        // nothing is captured.
        if (destwidth == 0 || destheight == 0 || sourcewidth == 0 || sourceheight == 0) return true;
        plat::bitmap shot;
        if (!plat::win::capturescreen({sourceleft, sourcetop, sourceleft + sourcewidth, sourcetop + sourceheight},
                                      shot))
            return false;
        return stretchcopy({destleft, desttop, destleft + destwidth, desttop + destheight}, &shot, plat::clnone, b);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool capturewholescreen(plat::bitmap* b) {
    return capturescreen(-1, -1, -1, -1, -1, -1, -1, -1, b);
}

bool captureatcursor(plat::bitmap* b) {
    try {
        if (!valid24bit(b)) return false;
        b->clear(0xFFFFFF);
        const plat::point c = plat::win::cursorpos();
        // For a 100 x 100 bitmap and the cursor at (20, 300), left is -30 and top 250. Capture
        // then starts at screen column 0, which lands in bitmap column 30, and columns 0 to 29
        // stay white.
        const int left = c.x - b->width() / 2, top = c.y - b->height() / 2;
        const int x0 = std::max(left, 0), y0 = std::max(top, 0);
        const int x1 = std::min(left + b->width(), plat::win::screenwidth());
        const int y1 = std::min(top + b->height(), plat::win::screenheight());
        // No part of the area is on the screen, so the all-white bitmap is the result.
        if (x1 <= x0 || y1 <= y0) return true;
        plat::bitmap shot;
        if (!plat::win::capturescreen({x0, y0, x1, y1}, shot)) return false;
        for (int y = 0; y < shot.height(); ++y)
            std::memcpy(b->row(y0 - top + y) + (x0 - left) * 3, shot.row(y), static_cast<size_t>(shot.stride()));
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

plat::color screenpixel(int x, int y) {
    try {
        return plat::win::screenpixel(x, y);
    } catch (...) {
        swallowed();
        return 0;
    }
}

plat::color cursorpixel() {
    try {
        const plat::point c = plat::win::cursorpos();
        return screenpixel(c.x, c.y);
    } catch (...) {
        swallowed();
        return 0;
    }
}

} // namespace tolvex
