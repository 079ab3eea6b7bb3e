/*
 * Changes, fills or scans 24-bit bitmaps pixel by pixel, apart from the grid, which is drawn
 * through a canvas. Routines that only edit a picture reject one that is not 24-bit, while the two
 * colour fields and the outline scan convert it first, and the colour fields may resize it too.
 * Where there is an error text it is set on entry and not cleared on success, so it has meaning
 * only when the result is false.
 */
#include "imaging/geometry/fields.h"

#include "core/diag/swallowed.h"
#include "imaging/effects/gradients.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/copies.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

namespace {

// Looks at the bottom row of each frame that starts inside the picture. A single pixel there that
// differs from its frame's top-left colour ends the work with true and the picture untouched,
// since no shift is called for. Only when all those rows are clear is the picture rolled.
bool shiftcells(plat::bitmap* b, int frames, int cellwidth, std::string& error) {
    error = "Task failed";
    if (!valid24bit(b)) return false;
    frames = std::max(frames, 1);
    const int w = std::max(cellwidth, 1), width = b->width(), height = b->height();
    // A neighbour outside the picture reads as the fallback, the corner's own colour, so it can't
    // count as different below.
    auto at = [&](int x, int y, color fallback) { return x < width && y < height ? b->pixel(x, y) : fallback; };
    color d = 0, r = 0, below = 0;
    int last = 0;
    for (int i = 0; i < frames; ++i) {
        const int c = i * w;
        if (c >= width) break;
        d = b->pixel(c, 0);
        r = at(c + 1, 0, d);
        below = at(c, 1, d);
        last = c;
        const uint8_t* p = b->row(height - 1);
        const pixeltriple key = colortopixel(d);
        for (int x = c; x < std::min(c + w, width); ++x)
            if (readtriple(p + 3 * x) != key) return true;
    }
    // Done before the roll, while the corner is still in row 0. The right neighbour is preferred,
    // and the one below serves when the right one matches the corner.
    if (r != d || below != d) b->setpixel(last, 0, r != d ? r : below);
    return rollbitmap(0, 1, b);
}

} // namespace

bool shiftstripdown(plat::bitmap* b, std::string& error) {
    return shiftcells(b, 1, b ? b->width() : 1, error);
}

bool shiftstripdown(tbitmapenhanced* b, std::string& error) {
    if (!b) return shiftcells(nullptr, 1, 1, error);
    // Without a stated cell width the picture is divided evenly: 120 pixels and 4 frames give 30.
    return shiftcells(b, b->info.frames,
                      b->info.cellwidth > 0 ? b->info.cellwidth : b->width() / std::max(b->info.frames, 1), error);
}

bool keytowhite(plat::bitmap* b, bool keytowhite) {
    if (!valid24bit(b)) return false;
    // The key is read before the loop because the top-left pixel may itself be rewritten.
    const pixeltriple key = readtriple(b->row(0)), white{255, 255, 255}, nearwhite{255, 255, 254};
    for (int y = 0; y < b->height(); ++y) {
        uint8_t* p = b->row(y);
        for (int x = 0; x < b->width(); ++x, p += 3) {
            const pixeltriple t = readtriple(p);
            // This test must come first: when the key is white already, its pixels stay white
            // instead of becoming near-white.
            if (keytowhite && t == key)
                writetriple(p, white);
            else if (t == white)
                writetriple(p, nearwhite);
        }
    }
    return true;
}

bool huestrip(plat::bitmap* b, int segmentwidth, bool shade) {
    try {
        if (!b || !ensure24bit(b)) return false;
        if (segmentwidth <= 0) segmentwidth = 45;
        const int s = std::max(segmentwidth, 2);
        const int width = 6 * segmentwidth, height = b->height() <= 2 ? 270 : b->height();
        if (!sizebitmap24(b, width, height)) return false;
        // The first hue is repeated at the end, so six segments close the circle and segment + 1
        // is a valid index even for segment 5.
        static const color hues[7] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0x0000FF};
        const int m = height / 2;
        for (int x = 0; x < width; ++x) {
            const int segment = std::min(x / segmentwidth, 5), k = x - segment * segmentwidth;
            // k * 100 / s is the percentage of the way to the next hue: with a width of 45, x = 50
            // lies in segment 1 with k = 5, giving 11.
            const color hue = mixcolor(hues[segment], hues[segment + 1], k * 100 / s);
            for (int y = 0; y < height; ++y) {
                color c;
                // With shade the column runs from white to the hue at the middle and on towards
                // black; otherwise the hue fades towards grey. Dividing by m + 1 keeps both halves
                // under 100 percent: at height 270, y = 135 gives 99.
                if (shade)
                    c = y <= m ? mixcolor(0xFFFFFF, hue, y * 100 / (m + 1)) : mixcolor(hue, 0, (y - m) * 100 / (m + 1));
                else
                    c = mixcolor(hue, 0x7F7F7F, y * 100 / height);
                b->setpixel(x, y, c);
            }
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool colorsquare(plat::bitmap* b, color c, int mode) {
    try {
        if (!b || !ensure24bit(b)) return false;
        if (!sizebitmap24(b, std::max(b->width(), 2), std::max(b->height(), 2))) return false;
        c = plat::colortorgb(c);
        int r = plat::getr(c), g = plat::getg(c), bl = plat::getb(c);
        c = plat::rgb(r ? r : 1, g ? g : 1, bl ? bl : 1);
        const int lines = mode == 0 ? b->height() : b->width();
        const int m = (lines - 1) / 2;
        for (int i = 0; i < lines; ++i) {
            const color line =
                i <= m ? mixcolor(0, c, i * 100 / (m + 1)) : mixcolor(c, 0xFFFFFF, (i - m) * 100 / (m + 1));
            if (mode == 0) {
                const int y = b->height() - 1 - i;
                for (int x = 0; x < b->width(); ++x)
                    b->setpixel(x, y, line);
            } else {
                for (int y = 0; y < b->height(); ++y)
                    b->setpixel(i, y, line);
            }
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool outlinepoints(plat::bitmap* b, tdynamicpoint* points, color key, std::string& error) {
    error = "Out of memory";
    try {
        if (!b || !ensure24bit(b) || !points) return false;
        points->clear();
        if (points->capacity() < 10000) points->setcapacity(10000);
        if (b->empty() || key == clnone) return true;
        const keymatch iskey(key);
        const int w = b->width(), h = b->height();
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = b->row(y);
            for (int x = 0; x < w; ++x, p += 3) {
                if (iskey(p)) continue;
                const bool inside = x > 0 && y > 0 && x < w - 1 && y < h - 1;
                // Only the four direct neighbours count, not the diagonals. Testing inside first
                // keeps these reads within the picture. A 3 by 3 picture without key pixels yields
                // its 8 border points.
                if (inside && !iskey(p - 3) && !iskey(p + 3) && !iskey(b->row(y - 1) + 3 * x) &&
                    !iskey(b->row(y + 1) + 3 * x))
                    continue;
                points->setitem(points->count(), tpoint{x, y});
            }
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool drawgridrect(plat::bitmap* b, tpixelrect r, int vspacing, int hspacing, color vcolour, color hcolour,
                  bool vnumbers, bool hnumbers, std::string& error) {
    error = "Unexpected error";
    if (!valid24bit(b)) return false;
    // Nothing to draw also returns false, and only the text "OK" tells it from a failure.
    if (vcolour == clnone && hcolour == clnone) {
        error = "OK";
        return false;
    }
    cliprect(b, r, r);
    const int a = std::max(vspacing, 0), bs = std::max(hspacing, 0);
    error = "Out of memory";
    try {
        plat::canvas canvas(*b);
        canvas.brush.style = plat::brushstyle::clear;
        auto lines = [](int first, int last, int step, auto draw) {
            int n = 2;
            // A line takes the last pixel of its cell, and its number names the cell that follows,
            // hence the start at 2. From 0 to 99 with step 10, lines fall at 9, 19 and so on to
            // 89, numbered 2 to 10.
            int at = first + step - 1;
            if (at <= last) draw(at, n++);
            for (at += step; at < last; at += step)
                draw(at, n++);
        };
        // A spacing of 1 or less turns this direction off.
        if (vcolour != clnone && a > 1) {
            canvas.pen = {plat::colortorgb(vcolour), 1, plat::penstyle::solid};
            canvas.font.color = canvas.pen.color;
            const int th = canvas.textheight("#");
            lines(r.left, r.right, a, [&](int x, int n) {
                canvas.moveto(x, r.top);
                canvas.lineto(x, r.bottom + 1);
                if (!vnumbers) return;
                canvas.textout(x + 1, r.top, std::to_string(n));
                canvas.textout(x + 1, r.bottom - th, std::to_string(n));
            });
        }
        if (hcolour != clnone && bs > 1) {
            canvas.pen = {plat::colortorgb(hcolour), 1, plat::penstyle::solid};
            canvas.font.color = canvas.pen.color;
            const int tw = canvas.textwidth(std::to_string((r.right - r.left + 1) / bs));
            lines(r.top, r.bottom, bs, [&](int y, int n) {
                canvas.moveto(r.left, y);
                canvas.lineto(r.right + 1, y);
                if (!hnumbers) return;
                canvas.textout(r.left, y + 1, std::to_string(n));
                canvas.textout(r.right - tw, y + 1, std::to_string(n));
            });
        }
        canvas.brush.style = plat::brushstyle::solid;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool drawgrid(plat::bitmap* b, int spacing, color vcolour, color hcolour, bool numbers, std::string& error) {
    return drawgridrect(b, wholebitmap, spacing, spacing, vcolour, hcolour, numbers, numbers, error);
}

} // namespace tolvex
