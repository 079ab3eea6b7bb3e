/*
 * Builds, combines and queries pixel sets held as bands of rectangles. combine does the central
 * work: it cuts both operands into horizontal strips, merges each strip's intervals with
 * combinerow and lets builder stack the results into bands. fromrects reduces a loose list to
 * repeated combine calls, while frombands joins an ordered list in place and turns to fromrects
 * when the order fails. The queries lean on the band order and equality compares the lists, so
 * each way of building a region has to leave the same joined form.
 */
#include "platform/gfx/region.h"

#include "platform/gfx/shapes.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace plat {
namespace {

struct interval {
    int x0, x1;
    bool operator==(const interval&) const = default;
};

// A run of rects with the same top and bottom inside a region's list.
struct bandref {
    size_t first, last; // [first, last)
};

std::vector<bandref> bandsof(const std::vector<rect>& rs) {
    std::vector<bandref> bands;
    for (size_t i = 0; i < rs.size();) {
        size_t j = i + 1;
        // Comparing tops is enough, because rects of one region that share a top also share a
        // bottom.
        while (j < rs.size() && rs[j].top == rs[i].top)
            ++j;
        bands.push_back({i, j});
        i = j;
    }
    return bands;
}

// Builds the list band by band, joining a band to the one above when they touch and hold the
// same intervals, so that equal pixel sets always give equal lists.
class builder {
public:
    void add(int top, int bottom, const std::vector<interval>& xs) {
        // An empty strip adds nothing, and the gap it leaves keeps the bands on either side of it
        // from being joined.
        if (xs.empty() || top >= bottom) return;
        // Bands 0-2 and 2-5 with the same intervals become one band 0-5: only the bottoms of the
        // stored rects move.
        if (lasttop_ >= 0 && out_.back().bottom == top && samexs(xs)) {
            for (size_t i = static_cast<size_t>(lasttop_); i < out_.size(); ++i)
                out_[i].bottom = bottom;
            return;
        }
        lasttop_ = static_cast<long>(out_.size());
        for (const interval& iv : xs)
            out_.push_back({iv.x0, top, iv.x1, bottom});
    }
    // The builder is spent after this, as lasttop_ still refers to the list that was moved out.
    std::vector<rect> take() { return std::move(out_); }

private:
    bool samexs(const std::vector<interval>& xs) const {
        const size_t n = out_.size() - static_cast<size_t>(lasttop_);
        if (n != xs.size()) return false;
        for (size_t i = 0; i < n; ++i) {
            const rect& r = out_[static_cast<size_t>(lasttop_) + i];
            if (r.left != xs[i].x0 || r.right != xs[i].x1) return false;
        }
        return true;
    }
    std::vector<rect> out_;
    // Index in out_ of the last band's first rect, not a y coordinate; -1 until a band is added.
    long lasttop_ = -1;
};

// Each op gives false when neither side covers the pixel, so the last edge in combinerow closes
// whatever interval is still open.
bool keep(bool ina, bool inb, region::op how) {
    switch (how) {
    case region::op::and_:
        return ina && inb;
    case region::op::or_:
        return ina || inb;
    case region::op::xor_:
        return ina != inb;
    case region::op::diff:
        return ina && !inb;
    }
    return false;
}

// Combines two sorted, disjoint interval lists by walking their edges.
void combinerow(const rect* a, size_t na, const rect* b, size_t nb, region::op how, std::vector<interval>& out) {
    out.clear();
    size_t i = 0, k = 0;
    bool ina = false, inb = false;
    int start = 0;
    bool open = false;
    while (i < 2 * na || k < 2 * nb) {
        // i and k count edges, not rects: even is a left edge, odd a right one, so i = 3 means
        // a[1].right. The 0 for a used-up list is never chosen below.
        const int ea = i < 2 * na ? (i % 2 ? a[i / 2].right : a[i / 2].left) : 0;
        const int eb = k < 2 * nb ? (k % 2 ? b[k / 2].right : b[k / 2].left) : 0;
        int x;
        if (k >= 2 * nb || (i < 2 * na && ea <= eb))
            x = ea;
        else
            x = eb;
        // Take every edge at x before looking at the state.
        while (i < 2 * na && (i % 2 ? a[i / 2].right : a[i / 2].left) == x) {
            ina = !(i % 2);
            ++i;
        }
        while (k < 2 * nb && (k % 2 ? b[k / 2].right : b[k / 2].left) == x) {
            inb = !(k % 2);
            ++k;
        }
        // For diff with a = [0,10) and b = [4,6), the edges 0, 4, 6, 10 open, close, open and
        // close, giving [0,4) and [6,10). Where [0,5) meets [5,9), both edges at 5 are already
        // taken, so the interval stays open and comes out as [0,9).
        const bool now = keep(ina, inb, how);
        if (now && !open) {
            start = x;
            open = true;
        } else if (!now && open) {
            if (!out.empty() && out.back().x1 == start)
                out.back().x1 = x;
            else
                out.push_back({start, x});
            open = false;
        }
    }
}

} // namespace

region region::fromrect(const rect& r) {
    region g;
    // A reversed rect is put the right way round; one without width or height gives an empty
    // region.
    const rect n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
    if (!n.empty()) g.rects_.push_back(n);
    return g;
}

region region::fromroundrect(const rect& r, int ew, int eh) {
    region g;
    // The pieces come one to a band, top to bottom, with equal rows already joined, so they can be
    // stored as they are.
    g.rects_ = roundrectpieces(r, ew, eh);
    return g;
}

region region::fromrects(const std::vector<rect>& rects) {
    // Pairwise unions, smallest first, keep the work near linear in the output.
    std::vector<region> parts;
    parts.reserve(rects.size());
    for (const rect& r : rects) {
        region g = fromrect(r);
        if (!g.empty()) parts.push_back(std::move(g));
    }
    if (parts.empty()) return {};
    while (parts.size() > 1) {
        std::vector<region> next;
        next.reserve((parts.size() + 1) / 2);
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            next.push_back(combine(parts[i], parts[i + 1], op::or_));
        // An odd part out moves up to the next round unmerged: 5 parts become 3, then 2, then 1.
        if (parts.size() % 2) next.push_back(std::move(parts.back()));
        parts.swap(next);
    }
    return std::move(parts[0]);
}

region region::frombands(std::vector<rect>&& rects) {
    // Check the order first, so that the joining below may work on the list itself.
    int lastbottom = INT_MIN, bandtop = INT_MIN, bandbottom = INT_MIN, lastright = INT_MIN;
    for (const rect& r : rects) {
        if (r.empty()) continue;
        if (r.top == bandtop) {
            // A left equal to lastright passes, since touching rects are joined below. The list
            // has not been moved from yet, so fromrects still gets all of it.
            if (r.bottom != bandbottom || r.left < lastright) return fromrects(rects);
        } else {
            // This catches overlapping bands as well as bands listed out of order.
            if (r.top < lastbottom) return fromrects(rects);
            bandtop = r.top;
            bandbottom = lastbottom = r.bottom;
        }
        lastright = r.right;
    }
    region g;
    g.rects_ = std::move(rects);
    std::vector<rect>& v = g.rects_;
    size_t out = 0, prevband = 0, band = 0;
    bool haveprev = false;
    for (size_t i = 0; i < v.size();) {
        if (v[i].empty()) {
            ++i;
            continue;
        }
        // Write the band at out, joining rectangles that touch.
        band = out;
        const int top = v[i].top;
        for (; i < v.size() && (v[i].empty() || v[i].top == top); ++i) {
            if (v[i].empty()) continue;
            // out > band keeps the first rect of a band from being joined to the last one of the
            // band above.
            if (out > band && v[out - 1].right == v[i].left)
                v[out - 1].right = v[i].right;
            else
                v[out++] = v[i];
        }
        const bool same = haveprev && v[prevband].bottom == top && band - prevband == out - band &&
                          std::equal(v.begin() + static_cast<long>(prevband), v.begin() + static_cast<long>(band),
                                     v.begin() + static_cast<long>(band), [](const rect& a, const rect& b) {
                                         return a.left == b.left && a.right == b.right;
                                     });
        if (same) {
            for (size_t k = prevband; k < band; ++k)
                v[k].bottom = v[band].bottom;
            // Drops the band just written by stepping back over it. prevband stays, so a third
            // equal band extends the same one.
            out = band;
        } else {
            prevband = band;
            haveprev = true;
        }
    }
    v.resize(out);
    return g;
}

region region::combine(const region& a, const region& b, op how) {
    const std::vector<bandref> ba = bandsof(a.rects_), bb = bandsof(b.rects_);
    // Every y where either side changes, in order.
    std::vector<int> ys;
    ys.reserve(2 * (ba.size() + bb.size()));
    for (const bandref& r : ba) {
        ys.push_back(a.rects_[r.first].top);
        ys.push_back(a.rects_[r.first].bottom);
    }
    for (const bandref& r : bb) {
        ys.push_back(b.rects_[r.first].top);
        ys.push_back(b.rects_[r.first].bottom);
    }
    std::sort(ys.begin(), ys.end());
    // Without duplicates each strip has height, and neither side changes inside a strip. Rects
    // {0,0,10,10} and {0,5,10,15} give strips 0-5, 5-10 and 10-15; or_ joins them into
    // {0,0,10,15}, xor_ leaves the first and last.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    builder out;
    std::vector<interval> row;
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int y0 = ys[k], y1 = ys[k + 1];
        // ys only grows, so bands that ended at or above y0 are passed for good.
        while (ia < ba.size() && a.rects_[ba[ia].first].bottom <= y0)
            ++ia;
        while (ib < bb.size() && b.rects_[bb[ib].first].bottom <= y0)
            ++ib;
        // The band at ia may still start lower down, in which case this side is empty for the
        // strip.
        const bool hasa = ia < ba.size() && a.rects_[ba[ia].first].top <= y0;
        const bool hasb = ib < bb.size() && b.rects_[bb[ib].first].top <= y0;
        const rect* pa = hasa ? &a.rects_[ba[ia].first] : nullptr;
        const rect* pb = hasb ? &b.rects_[bb[ib].first] : nullptr;
        combinerow(pa, hasa ? ba[ia].last - ba[ia].first : 0, pb, hasb ? bb[ib].last - bb[ib].first : 0, how, row);
        out.add(y0, y1, row);
    }
    region g;
    g.rects_ = out.take();
    return g;
}

rect region::bounds() const {
    if (rects_.empty()) return {};
    rect b = rects_.front();
    // The band order puts the highest top first and the lowest bottom last; left and right can lie
    // in any band, hence the scan.
    b.bottom = rects_.back().bottom;
    for (const rect& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
    }
    return b;
}

bool region::contains(int x, int y) const {
    // The first rect whose bottom lies below y starts the band that may hold y.
    auto it = std::partition_point(rects_.begin(), rects_.end(), [y](const rect& r) { return r.bottom <= y; });
    for (; it != rects_.end() && it->top <= y; ++it) {
        // Rects run from left to right within a band, so x lies in a gap or before the first one.
        if (x < it->left) return false;
        if (x < it->right) return true;
    }
    return false;
}

void region::offset(int dx, int dy) {
    // Moving all rects alike keeps order and joins intact, provided the sums stay within int.
    for (rect& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

} // namespace plat
