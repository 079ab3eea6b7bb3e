/*
 * Paints margins, boxes and inverted text straight onto a canvas. Nested boxes are repeated calls
 * of the single box with a rectangle shrunk one pixel further each time, while inverted text is
 * composed in a temporary bitmap first. Brush colour, pen colour and copy mode stay as the last
 * call set them, so later drawing must set its own.
 */
#include "imaging/pixels/boxes.h"

#include "imaging/pixels/bitmaps.h"

#include <algorithm>
#include <climits>

namespace tolvex {

void fillaroundimage(plat::canvas* canvas, int cw, int ch, color c, int top, int left, const plat::bitmap* picture) {
    if (!canvas || !picture) return;
    if (c != clnone) {
        canvas->brush.color = c;
        canvas->brush.style = plat::brushstyle::solid;
    }
    // The sums are 64-bit so that a far offset cannot overflow. A 40 x 30 picture at left 10, top
    // 20 in a 100 x 80 area gives columns 0-9, columns 50-99, rows 0-19 and rows 50-79; bands
    // overlap in the corners.
    const int64_t right = int64_t{left} + picture->width(), bottom = int64_t{top} + picture->height();
    const plat::rect bands[] = {
        {0, 0, left, ch},
        {static_cast<int>(std::min<int64_t>(right, cw)), 0, cw, ch},
        {0, 0, cw, top},
        {0, static_cast<int>(std::min<int64_t>(bottom, ch)), cw, ch},
    };
    for (const plat::rect& band : bands)
        if (!band.empty()) canvas->fillrect(band);
}

void drawbox(plat::canvas* canvas, plat::rect r, int style, color fill, color frame) {
    if (!canvas || (fill == clnone && frame == clnone)) return;
    if (style == 0) {
        const plat::brush saved = canvas->brush;
        canvas->brush.style = plat::brushstyle::solid;
        if (fill != clnone) {
            canvas->brush.color = fill;
            canvas->fillrect(r);
        }
        if (frame != clnone) {
            canvas->brush.color = frame;
            canvas->framerect(r);
        }
        canvas->brush.style = saved.style;
        return;
    }
    if (style != 1) return;
    canvas->pen.color = frame;
    canvas->brush.color = fill;
    if (frame == clnone) canvas->pen.style = plat::penstyle::clear;
    if (fill == clnone) canvas->brush.style = plat::brushstyle::clear;
    // Without an outline the box reaches one pixel further right and down, making up for the pen.
    if (frame == clnone)
        canvas->roundrect(r.left, r.top, r.right + 1, r.bottom + 1, 10, 13);
    else
        canvas->roundrect(r.left, r.top, r.right, r.bottom, 10, 13);
    if (canvas->pen.style == plat::penstyle::clear) canvas->pen.style = plat::penstyle::solid;
    if (canvas->brush.style == plat::brushstyle::clear) canvas->brush.style = plat::brushstyle::solid;
}

void drawnestedboxes(plat::canvas* canvas, plat::rect r, int count, int style, color fill, color frame) {
    for (int i = 0; i < count; ++i)
        drawbox(canvas, growrect(r, -i), style, fill, frame);
}

plat::rect growrect(plat::rect r, int margin) {
    // Widening before the negation and the sum keeps extreme margins defined; an edge stops at the
    // int limits.
    auto move = [](int v, int64_t by) { return static_cast<int>(std::clamp<int64_t>(v + by, INT_MIN, INT_MAX)); };
    return {move(r.left, -int64_t{margin}), move(r.top, -int64_t{margin}), move(r.right, margin),
            move(r.bottom, margin)};
}

void xortext(plat::canvas* canvas, int x, int y, int width, int height, const std::string& text) {
    if (!canvas) return;
    countedbitmap box = newbitmap24(width, height);
    if (!box) return;
    box->clear(0);
    plat::canvas painter(*box);
    painter.font = canvas->font;
    painter.font.color = 0xFFFFFF;
    // The clear brush keeps the text background unpainted, so the box around the letters stays
    // black.
    painter.brush.style = plat::brushstyle::clear;
    painter.textout(0, 0, text);
    canvas->mode = plat::copymode::invert;
    canvas->draw(x, y, *box);
}

} // namespace tolvex
