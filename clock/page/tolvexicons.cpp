/*
 * Draws the page's icons in code and hands them out as encoded text. The first call to tolvexicon
 * draws and encodes all seven under a once flag, and later calls just look up the stored text. The
 * drawing helpers work in fixed pixel positions, so an icon's size and its offsets must change
 * together.
 */
#include "clock/page/tolvexicons.h"

#include "clock/dial/iconpalette.h"
#include "imaging/formats/tepwriter.h"
#include "platform/gfx/canvas.h"

#include <map>
#include <mutex>

namespace tolvex {

namespace {

using namespace iconpalette;

// A dial of size n at ten past ten.
void dial(plat::canvas& c, int n) {
    c.pen = {ink, 1, plat::penstyle::solid};
    c.brush.color = paper;
    c.ellipse(1, 1, n - 1, n - 1);
    const int m = n / 2;
    // For n = 16 the centre is (8, 8) and the hands end at (4, 4) and (12, 4).
    c.pen = {blue, n >= 24 ? 2 : 1, plat::penstyle::solid};
    line(c, m, m, m - n / 4, m - n / 4);
    line(c, m, m, m + n / 3 - 1, m - n / 3 + 1);
}

// A bell in the 14 x 14 cell starting at x.
void bell(plat::canvas& c, int x) {
    c.pen = {ink, 1, plat::penstyle::solid};
    c.brush.color = gold;
    c.ellipse(x + 4, 2, x + 11, 11);
    c.rectangle(x + 3, 7, x + 12, 11);
    c.brush.color = ink;
    c.ellipse(x + 6, 10, x + 9, 13);
}

// An arrow along the row at y from x0 to x1, its head at x1.
void arrow(plat::canvas& c, int x0, int x1, int y) {
    c.pen = {green, 1, plat::penstyle::solid};
    line(c, x0, y, x1, y);
    // The head's strokes run back against the direction of travel: an arrow from 0 to 3 at y 4
    // gets strokes from (3, 4) to (1, 2) and (1, 6).
    const int back = x1 > x0 ? -2 : 2;
    line(c, x1, y, x1 + back, y - 2);
    line(c, x1, y, x1 + back, y + 2);
}

plat::bitmap draw(pageicon which) {
    const bool large = which == pageicon::clocklarge;
    // The play icon is two 14 x 14 cells side by side, hence 28 x 14.
    const int width = which == pageicon::playchime ? 28 : large ? 32 : 16;
    const int height = large ? 32 : which == pageicon::playchime ? 14 : 16;
    plat::bitmap b(width, height);
    b.clear(white);
    plat::canvas c(b);
    switch (which) {
    case pageicon::clock:
        dial(c, 16);
        break;
    case pageicon::clocklarge:
        dial(c, 32);
        break;
    case pageicon::intro:
        // The bell is shifted right to leave room for the arrow on its left; the ending icon
        // mirrors this.
        bell(c, 2);
        arrow(c, 0, 3, 4);
        break;
    case pageicon::plain:
        bell(c, 1);
        break;
    case pageicon::ending:
        bell(c, 0);
        arrow(c, 12, 15, 4);
        break;
    case pageicon::blank:
        break;
    case pageicon::playchime: // a note, then the note sounding
        for (int cell = 0; cell < 2; ++cell) {
            const int x = cell * 14;
            c.pen = {ink, 1, plat::penstyle::solid};
            c.brush.color = ink;
            c.ellipse(x + 2, 9, x + 7, 13);
            line(c, x + 6, 11, x + 6, 1);
            line(c, x + 6, 1, x + 9, 3);
            if (cell == 1) {
                c.pen = {blue, 1, plat::penstyle::solid};
                line(c, x + 10, 6, x + 12, 4);
                line(c, x + 10, 9, x + 13, 9);
            }
        }
        break;
    }
    return b;
}

} // namespace

const std::string& tolvexicon(pageicon which) {
    static std::map<pageicon, std::string> made;
    static std::once_flag once;
    // The map is not changed after this block, so returned references stay valid.
    std::call_once(once, [] {
        for (pageicon p : {pageicon::clock, pageicon::clocklarge, pageicon::intro, pageicon::plain, pageicon::ending,
                           pageicon::blank, pageicon::playchime}) {
            plat::bitmap b = draw(p);
            std::string text, error;
            // A failed encoding is stored as empty text, so the lookup below still finds the key.
            if (!writetep(&b, text, error)) text.clear();
            // The prefix goes only on real text, so a failed play icon stays empty.
            made[p] = p == pageicon::playchime && !text.empty() ? "anm:c2,d750,t1#" + text : text;
        }
    });
    return made.at(which);
}

} // namespace tolvex
