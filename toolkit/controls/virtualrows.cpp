/*
 * Keeps a list of strings and paints its first entries in rows of equal height. The control's
 * height follows from the row count alone, so new lines cause a repaint while a new row count
 * causes a layout. paint walks the rows and paintrow draws one of them, through onpaintrow if that
 * is set, otherwise through the list row painter.
 */
#include "toolkit/controls/virtualrows.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "toolkit/services/toolkitservices.h"

namespace tolvex {

tvirtualrows::tvirtualrows(tvirtualform* owner) : tvirtualcontrol(owner) {
    heightmode = 0;
    buffered = 1;
    interaction = 0;
}

tvirtualrows::~tvirtualrows() {
    try {
        teardown();
    } catch (...) {
        swallowed();
    }
}

void tvirtualrows::setlines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    lineschanged();
}

void tvirtualrows::addline(const std::string& line) {
    lines_.push_back(line);
    lineschanged();
}

void tvirtualrows::lineschanged() {
    invalidate();
}

void tvirtualrows::setrowcount(int n) {
    n = std::max(n, 1);
    if (n == rowcount) return;
    rowcount = n;
    relayout(true);
}

int tvirtualrows::rowheight() const {
    // At least 16 pixels: a text height of 12 gives 16, one of 20 gives 22.
    return std::max(standardtextheight() + 2, 16);
}

int tvirtualrows::contentheight() {
    return rowcount * rowheight() + 2 * border;
}

std::string tvirtualrows::contenttext() const {
    std::string text;
    for (const std::string& line : lines_)
        text += line + "\r\n";
    return text;
}

void tvirtualrows::paint(plat::canvas& canvas) {
    if (onpaint) {
        tvirtualcontrol::paint(canvas);
        return;
    }
    try {
        canvas.fillrect(clientrect());
        const int h = rowheight(), w = clientwidth();
        // Lines past rowcount stay in the list and in contenttext but are not painted; rows
        // without a line keep the plain fill.
        const int n = std::min(static_cast<int>(lines_.size()), rowcount);
        for (int r = 0; r < n; ++r)
            paintrow(canvas, {0, r * h, w, (r + 1) * h}, r);
    } catch (...) {
        swallowed();
    }
}

void tvirtualrows::paintrow(plat::canvas& canvas, const plat::rect& r, int row) {
    if (onpaintrow) {
        onpaintrow(this, canvas, r, row);
        return;
    }
    // Saved because the row painter may leave its own colours and font, which the next row would
    // inherit.
    const plat::brush brush = canvas.brush;
    const plat::font font = canvas.font;
    // The row painter reads a row's text from the callback, so the lines go through one.
    trowtexthandler text = onrowtext;
    if (!text)
        text = [this](tvirtualcontrol*, plat::canvas&, std::string& t, int line) {
            t = line >= 0 && line < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(line)] : "";
        };
    paintlistrow(getdraws(), this, &canvas, row, r, 0, text, onrowicon, onrownumber);
    canvas.brush = brush;
    canvas.font = font;
}

} // namespace tolvex
