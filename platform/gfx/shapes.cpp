#include "platform/gfx/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat {
namespace {

int pullin(int v) {
    return std::clamp(v, -maxshapecoord, maxshapecoord);
}

// Whether the pixel centre at column j, row i of the corner box (in the top-left quarter of
// an ew x eh ellipse) lies inside or on the ellipse. With X = 2j + 1 - ew and Y = 2i + 1 - eh
// (twice the distance from the centre) the test is X^2 eh^2 + Y^2 ew^2 <= ew^2 eh^2.
bool insidecorner(int j, int i, int ew, int eh) {
    const __int128 x = 2 * static_cast<int64_t>(j) + 1 - ew, y = 2 * static_cast<int64_t>(i) + 1 - eh;
    const __int128 w2 = static_cast<__int128>(ew) * ew, h2 = static_cast<__int128>(eh) * eh;
    return x * x * h2 + y * y * w2 <= w2 * h2;
}

// How many pixels row i of the corner (0 is the outermost row) gives up at each side.
int cornerinset(int i, int ew, int eh) {
    // First guess from the ellipse equation, then settle it exactly.
    const long double y = 2.0L * i + 1 - eh;
    const long double rest = std::max(0.0L, 1.0L - (y * y) / (static_cast<long double>(eh) * eh));
    const long double xr = ew * std::sqrt(rest); // largest |X| allowed
    int j = static_cast<int>(std::ceil((ew - 1 - xr) / 2));
    j = std::clamp(j, 0, ew / 2);
    while (j > 0 && insidecorner(j - 1, i, ew, eh))
        --j;
    while (j < ew / 2 && !insidecorner(j, i, ew, eh))
        ++j;
    return j;
}

// Calls emit(top, bottom, x0, x1) for the shape's rows from top to bottom: each corner row on
// its own, the rows between the corners as one piece.
template <class F> void eachpiece(const rect& r, int ew, int eh, const rect* clip, F&& emit) {
    const int left = pullin(std::min(r.left, r.right)), right = pullin(std::max(r.left, r.right));
    const int top = pullin(std::min(r.top, r.bottom)), bottom = pullin(std::max(r.top, r.bottom));
    ew = std::clamp(ew, 0, right - left);
    eh = std::clamp(eh, 0, bottom - top);
    if (ew == 0 || eh == 0) ew = eh = 0;

    int cx0 = left, cx1 = right, cy0 = top, cy1 = bottom;
    if (clip) {
        cx0 = std::max(cx0, clip->left);
        cx1 = std::min(cx1, clip->right);
        cy0 = std::max(cy0, clip->top);
        cy1 = std::min(cy1, clip->bottom);
    }
    if (cx0 >= cx1 || cy0 >= cy1) return;
    auto row = [&](int y0, int y1, int inset) {
        y0 = std::max(y0, cy0);
        y1 = std::min(y1, cy1);
        const int x0 = std::max(left + inset, cx0), x1 = std::min(right - inset, cx1);
        if (y0 < y1 && x0 < x1) emit(y0, y1, x0, x1);
    };
    const int half = eh / 2; // rows in each of the top and bottom corners
    for (int i = std::max(0, cy0 - top); i < half && top + i < cy1; ++i)
        row(top + i, top + i + 1, cornerinset(i, ew, eh));
    row(top + half, bottom - half, 0);
    // The bottom corners mirror the top ones.
    for (int i = std::min(half, bottom - cy0) - 1; i >= std::max(0, bottom - cy1); --i)
        row(bottom - 1 - i, bottom - i, cornerinset(i, ew, eh));
}

} // namespace

std::vector<span> roundrectspans(const rect& r, int ew, int eh, const rect* clip) {
    std::vector<span> out;
    eachpiece(r, ew, eh, clip, [&](int y0, int y1, int x0, int x1) {
        for (int y = y0; y < y1; ++y)
            out.push_back({y, x0, x1});
    });
    return out;
}

std::vector<rect> roundrectpieces(const rect& r, int ew, int eh) {
    std::vector<rect> out;
    eachpiece(r, ew, eh, nullptr, [&](int y0, int y1, int x0, int x1) {
        if (!out.empty() && out.back().bottom == y0 && out.back().left == x0 && out.back().right == x1)
            out.back().bottom = y1;
        else
            out.push_back({x0, y0, x1, y1});
    });
    return out;
}

std::vector<span> ellipsespans(const rect& r, const rect* clip) {
    // The corners are clamped to the box, so the largest size makes them the whole box.
    return roundrectspans(r, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), clip);
}

std::vector<span> outlinespans(const std::vector<span>& shape) {
    std::vector<span> out;
    out.reserve(shape.size() * 2);
    for (size_t k = 0; k < shape.size(); ++k) {
        const span& s = shape[k];
        // The interior: pixels with the shape on all four sides.
        int in0 = s.x0 + 1, in1 = s.x1 - 1;
        const bool above = k > 0 && shape[k - 1].y == s.y - 1;
        const bool below = k + 1 < shape.size() && shape[k + 1].y == s.y + 1;
        if (above && below) {
            in0 = std::max({in0, shape[k - 1].x0, shape[k + 1].x0});
            in1 = std::min({in1, shape[k - 1].x1, shape[k + 1].x1});
        } else {
            in1 = in0;
        }
        if (in0 >= in1) {
            out.push_back(s);
        } else {
            out.push_back({s.y, s.x0, in0});
            out.push_back({s.y, in1, s.x1});
        }
    }
    return out;
}

} // namespace plat
