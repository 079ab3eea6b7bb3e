// A set of pixels held as y-sorted bands of x-sorted, non-overlapping rectangles.
// One type serves clipping and window shapes alike. Right and bottom edges are exclusive.
#pragma once

#include <vector>

namespace plat {

struct rect {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const rect&) const = default;
};

// The smallest rectangle holding both; an empty one adds nothing.
inline rect unite(const rect& a, const rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
            a.bottom > b.bottom ? a.bottom : b.bottom};
}

struct point {
    int x = 0, y = 0;
    bool operator==(const point&) const = default;
};

class region {
public:
    region() = default;
    static region fromrect(const rect& r);
    // The rounded rectangle with corner ellipse ew x eh, pixel for pixel the shape that
    // canvas::roundrect fills.
    static region fromroundrect(const rect& r, int ew, int eh);
    static region fromrects(const std::vector<rect>& rects);
    // Takes over a list that is already in bands (bands from the top, each band's rectangles
    // sharing top and bottom, from the left and apart) and joins touching equal bands in place:
    // one pass, no copy. Empty rectangles are dropped; a list out of that order goes the way
    // of fromrects.
    static region frombands(std::vector<rect>&& rects);

    enum class op { and_, or_, xor_, diff };
    static region combine(const region& a, const region& b, op how);

    bool empty() const { return rects_.empty(); }
    rect bounds() const;
    bool contains(int x, int y) const;
    void offset(int dx, int dy);
    // The rectangles, sorted by top then left, in bands.
    const std::vector<rect>& rects() const { return rects_; }
    bool operator==(const region& other) const { return rects_ == other.rects_; }

private:
    std::vector<rect> rects_;
};

} // namespace plat
