// A software canvas on a bitmap (24-bit or 8-bit): pen, brush, font, lines, shapes, bitmap
// copies and text. Coordinates are logical: the viewport origin is added to reach the pixels.
// Everything clips to the bitmap and to the clip region (held in pixel coordinates), so no
// call writes outside the pixels whatever it is given.
#pragma once

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "platform/gfx/region.h"

namespace plat {

enum class penstyle : uint8_t { solid, clear, dash, dot };
enum class brushstyle : uint8_t { solid, clear };
// How bitmaps are put down: copied, or combined by exclusive or (drawing the same picture twice
// restores what was there).
enum class copymode : uint8_t { copy, invert };
enum class textalign : uint8_t { left, center, right };

struct pen {
    plat::color color = 0;
    int width = 1; // 0 and 1 draw one-pixel lines; wider pens have round ends
    penstyle style = penstyle::solid;
};

struct brush {
    plat::color color = 0xFFFFFF;
    brushstyle style = brushstyle::solid;
};

struct size {
    int cx = 0, cy = 0;
    bool operator==(const size&) const = default;
};

class canvas {
public:
    explicit canvas(bitmap& target) : bmp_(&target) {}

    plat::pen pen;
    plat::brush brush;
    plat::font font;
    copymode mode = copymode::copy; // for draw, stretchdraw and copyrect; persists

    bitmap& target() { return *bmp_; }

    // Clipping in pixel coordinates; none means the whole bitmap.
    void setclip(const region& r);
    void clearclip();
    bool hasclip() const { return hasclip_; }
    // The bounds of what may be painted, in logical coordinates (the bitmap without a clip).
    rect cliprect() const;
    // Added to every logical coordinate.
    void setorigin(int x, int y) { ox_ = x, oy_ = y; }
    point origin() const { return {ox_, oy_}; }

    // Lines leave out their end point, as one-pixel lines always have.
    void moveto(int x, int y);
    void lineto(int x, int y);
    point penpos() const { return pos_; }
    void polyline(const std::vector<point>& pts);
    // Filled with the brush (even-odd), framed with the pen.
    void polygon(const std::vector<point>& pts);

    // Shapes in the box [left, right) x [top, bottom): framed with the pen and filled with the
    // brush; without a pen the fill stops one pixel short on the right and at the bottom.
    void rectangle(int left, int top, int right, int bottom);
    void rectangle(const rect& r) { rectangle(r.left, r.top, r.right, r.bottom); }
    void roundrect(int left, int top, int right, int bottom, int ew, int eh);
    void ellipse(int left, int top, int right, int bottom);
    void ellipse(const rect& r) { ellipse(r.left, r.top, r.right, r.bottom); }
    // The brush over the rectangle, and a one-pixel frame in the brush colour.
    void fillrect(const rect& r);
    void framerect(const rect& r);

    color pixel(int x, int y) const;
    void setpixel(int x, int y, color c);

    // A box, in pixel coordinates, holding every pixel written since the last resetdrawn
    // (empty when none): the only part a caller has to look at to learn what a drawing changed.
    rect drawn() const { return drawn_; }
    void resetdrawn() { drawn_ = {}; }

    // Bitmaps by the copy mode; the stretch mirrors for reversed rectangles.
    void draw(int x, int y, const bitmap& src);
    void stretchdraw(const rect& dest, const bitmap& src);
    void copyrect(const rect& dest, const bitmap& src, const rect& source);
    // The same, leaving the target's pixel wherever the source pixel has the key colour.
    void copyrectkeyed(const rect& dest, const bitmap& src, const rect& source, color key);

    // Text with its cell's top-left at x, y; a solid brush fills the cell behind it.
    void textout(int x, int y, std::string_view text);
    // The same, clipped to r; a solid brush fills all of r.
    void textrect(const rect& r, int x, int y, std::string_view text);
    // One line in r, aligned; "&" underlines the next character and "&&" shows "&".
    void drawtextline(const rect& r, std::string_view text, textalign align = textalign::left);
    int textwidth(std::string_view text);
    int textheight(std::string_view text);
    size textextent(std::string_view text);
    // Width of a caption without its accelerator marks.
    int captionwidth(std::string_view text);

private:
    friend class canvassaver;
    // What one primitive wrote, grown span by span and noted as drawn once when it ends.
    struct spanbox {
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    };
    template <class F> void eachclip(int y0, int y1, int x0, int x1, F&& fn) const;
    // One span of a primitive in its colour as the pixels take it, resolved once.
    template <class Ink> void spanfill(int y, int x0, int x1, const Ink& k, spanbox& box);
    void fillbox(int x0, int y0, int x1, int y1, color c); // pixel coordinates, exclusive ends
    void plot(int x, int y, color c);
    void thinline(int x0, int y0, int x1, int y1, color c);
    void wideline(int x0, int y0, int x1, int y1, color c, int width);
    void segment(point a, point b);
    void shape(int left, int top, int right, int bottom, int ew, int eh);
    void blit(const rect& dest, const bitmap& src, const rect& source, color key = clnone);
    void drawglyphs(int x, int y, const std::vector<char32_t>& cps, const rect* clip, int underlineindex);
    void clippedbox(int x0, int y0, int x1, int y1, const rect* clip, color c);
    static rect shifted(const rect& r, int dx, int dy);
    fontface* face();
    // Grows drawn by the pixel box [x0, x1) x [y0, y1).
    void notedrawn(int x0, int y0, int x1, int y1);
    void notedrawn(const spanbox& box);

    bitmap* bmp_;
    bool hasclip_ = false;
    std::vector<rect> clip_;
    int ox_ = 0, oy_ = 0;
    point pos_;
    int dashphase_ = 0;
    rect drawn_;
    std::shared_ptr<fontface> face_;
    plat::font facefont_;
};

// Keeps a canvas's clip region and origin and puts them back when it leaves its scope, so that
// painting one part can set both freely without disturbing the next.
class canvassaver {
public:
    explicit canvassaver(canvas& c) : c_(c), hasclip_(c.hasclip_), clip_(c.clip_), origin_(c.origin()) {}
    ~canvassaver() {
        c_.hasclip_ = hasclip_;
        // Copied into the canvas's own room, which the clips set after this reuse.
        c_.clip_.assign(clip_.begin(), clip_.end());
        c_.setorigin(origin_.x, origin_.y);
    }
    canvassaver(const canvassaver&) = delete;
    canvassaver& operator=(const canvassaver&) = delete;

private:
    canvas& c_;
    bool hasclip_;
    std::vector<rect> clip_;
    point origin_;
};

} // namespace plat
