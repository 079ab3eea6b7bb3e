/*
 * Paints one row of a list-like control, working from left to right. paintlistrow gets the text,
 * fills the background, then draws the icon cell, the row number and the text, each moving x on
 * for the next. Handlers can supply or change the text, icon and number, so controls that are no
 * tvirtualbaselist can use it too. The brush and font colours chosen for the row also recolour the
 * icon in drawcell, so they must be set before it runs.
 */
#include "toolkit/draws/listrow.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/colors.h"
#include "core/general/numbertexts.h"
#include "core/general/textsplit.h"
#include "core/services/getters.h"
#include "imaging/pixels/virtualbitmap.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/lists/virtualbaselist.h"
#include "toolkit/look/appearance.h"
#include "toolkit/services/toolkitservices.h"

namespace tolvex {

namespace {

// Draws one cell of a strip at (x, y): the cell's top-left colour is its key and takes the
// brush colour; black takes the font colour unless recolouring is off; the filter greys or
// lightens what is drawn.
void drawcell(plat::canvas& canvas, tvirtualimage& image, int cellleft, int cellwidth, int x, int y,
              tpixelcallback filter, bool recolour) {
    const int h = image.height();
    const plat::color key = image.getpixel(cellleft, 0);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < cellwidth; ++col) {
            plat::color c = image.getpixel(cellleft + col, row);
            // An opaque image skips the key and font replacement, so its pixels reach the filter
            // or the canvas with their own colours.
            if (!image.opaque) {
                if (c == key)
                    c = canvas.brush.color;
                else if (c == 0 && recolour)
                    c = canvas.font.color;
            }
            // Pixels that now hold the brush colour are left out of the filter, otherwise a greyed
            // or lightened icon would stand in a tinted box on the row's background.
            if (filter != nullptr && !(c == canvas.brush.color && !image.opaque)) {
                uint8_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
                // A filter that returns false leaves the canvas pixel as it was.
                if (!filter(blue, green, red)) continue;
                c = red | (green << 8) | (blue << 16);
            }
            canvas.setpixel(x + col, y + row, c);
        }
}

} // namespace

void paintlistrow(tdraws*, tvirtualcontrol* control, plat::canvas* canvas, int row, const plat::rect& r, uint8_t state,
                  const trowtexthandler& rowtext, const trowiconhandler& rowicon, const trownumberhandler& rownumber) {
    if (control == nullptr || canvas == nullptr) return;
    // Other controls paint rows too when they give each row's text.
    auto* list = dynamic_cast<tvirtualbaselist*>(control);
    // Past this check at least one text source exists, which is why the text step below may use
    // list without testing it when there is no handler.
    if (list == nullptr && !rowtext) return;
    try {
        const colorset* set = control->colors != nullptr ? control->colors : &standardcolors;
        int x = r.left + 2;
        const int texty = r.top + (r.height() - canvas->textheight("#")) / 2;
        const int rightedge = r.right;

        std::string text;
        if (rowtext)
            rowtext(control, *canvas, text, row);
        else
            text = list->itemtext(row);
        if (list != nullptr && list->titlecaserows) text = titlecase(text);
        const int indent = list != nullptr && list->indentrows ? list->itemindent(row) : 0;

        const bool selected = (state & rowselected) != 0;
        const bool odd = (row & 1) != 0;
        // Rows alternate by a shift of 10: selected rows shift the even ones, unselected rows the
        // odd ones. An even unselected row sets no brush colour here and is filled with the one
        // the canvas already has.
        if (selected && (list == nullptr || list->selectionhighlight)) {
            canvas->brush.color = odd ? set->highlight : shiftcolor(set->highlight, 10);
            canvas->font.color = set->fonthighlight;
        } else if (odd) {
            canvas->brush.color = shiftcolor(control->isenabled() ? set->background : set->disable, 10);
        }
        canvas->brush.style = plat::brushstyle::solid;
        canvas->fillrect(r);
        canvas->brush.style = plat::brushstyle::clear;
        x += indent;

        int iconwidth = 0;
        int cell = -1;
        tvirtualimage* image = nullptr;
        if (rowicon) rowicon(control, row, cell, image);
        if (image != nullptr && !image->isempty()) {
            const int iw = image->width(), ih = image->height();
            int cellwidth = iw, cellleft = 0;
            if (cell >= 0) {
                cellwidth = std::min(ih, iw);
                // The clamp keeps a cell number past the end on the last cell: in a 64 by 16
                // strip, cell 5 would start at 80 and is moved back to 48.
                cellleft = std::clamp(cell * cellwidth, 0, iw - cellwidth);
            }
            tpixelcallback filter = nullptr;
            if (!control->isenabled() || (state & (rowgreyed1 | rowgreyed2)) != 0)
                filter = &greypixel;
            else if (selected)
                filter = &lightenpixel;
            drawcell(*canvas, *image, cellleft, cellwidth, x, r.top + (r.height() - ih) / 2, filter,
                     !control->norecolor);
            const int advance = (cell >= 0 ? cellwidth : std::max(iw, ih)) + 5;
            x += advance;
            iconwidth = advance;
        }

        if (control->rownumbers) {
            int number = row + 1, total = list != nullptr ? list->count : row + 1;
            bool show = true;
            if (rownumber) rownumber(control, number, show, total);
            if (show) {
                canvas->textout(x, texty, thousands(number) + ".");
                // The width comes from the total, not from this row's number, so the texts of all
                // rows with the same total start at the same place.
                const int w = numberwidth(!control->isstandardcolors(), total);
                x += w;
                iconwidth += w;
            }
        }

        if (control->tabcount() == 0) {
            canvas->textout(x, texty, text);
        } else {
            size_t start = 0;
            for (int i = 0; start <= text.size(); ++i) {
                size_t end = text.find('\t', start);
                if (end == std::string::npos) end = text.size();
                const std::string piece = text.substr(start, end - start);
                start = end + 1;
                int alignment = 0, left = 0, nextalignment = 0, right = rightedge;
                if (!control->tab(i, alignment, left)) break;
                if (!control->tab(i + 1, nextalignment, right)) right = rightedge;
                right = std::max(right - control->tabgap, left);
                // x has already moved right by iconwidth, so the first column gives up as much to
                // keep its right edge. With x at 2, a tab end of 100, no gap and an icon advance
                // of 21, the column ends at 23 + 79 = 102, as it would without the icon.
                if (i == 0) right -= iconwidth;
                if (left < right) {
                    const int tw = canvas->textwidth(piece);
                    // In a column from 10 to 110, a text 40 wide starts at 70 when right aligned
                    // and at 10 + 60 / 2 = 40 when centred.
                    const int at = alignment == 1 ? right - tw : alignment == 2 ? left + (right - left - tw) / 2 : left;
                    canvas->textrect({x + left, texty, x + right, r.bottom}, x + at, texty, piece);
                }
                if (i == 0) x = 2;
            }
        }
        canvas->brush.style = plat::brushstyle::solid;
    } catch (...) {
        swallowed();
    }
}

// Passes the same inputs on in paintlistrow's order; flags carries the row state bits there.
void tdraws::drawrow(tvirtualcontrol* control, plat::canvas* canvas, const trownumberhandler& rownumber,
                     const trowiconhandler& rowicon, const trowtexthandler& rowtext, uint8_t flags, const plat::rect& r,
                     int row) {
    paintlistrow(this, control, canvas, row, r, flags, rowtext, rowicon, rownumber);
}

tdraws* getdraws() {
    return getservice<tdraws>(&drawsslot);
}

} // namespace tolvex
