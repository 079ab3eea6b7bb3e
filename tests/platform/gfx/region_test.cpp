/*
 * Checks regions, which are sets of pixels stored as rectangles in horizontal bands. Each way of
 * building or combining them is compared with a plain set of pixel coordinates, a list written out
 * by hand, or another way of reaching the same area. The form of the list is checked as well as
 * the pixels, because regions are compared with each other directly: equal areas must give equal
 * lists, however they were made.
 */
#include "platform/gfx/region.h"

#include "platform/gfx/shapes.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace plat {
namespace {

using pixels = std::set<std::pair<int, int>>;

// Visits each pixel, so it suits only small regions. Overlapping rectangles would vanish in the
// set, which is why expectbanded is run beside it.
pixels pixelsof(const region& g) {
    pixels p;
    for (const rect& r : g.rects())
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                p.insert({x, y});
    return p;
}

// The list must be in bands: sorted, x-disjoint inside a band, bands disjoint, no empty rects.
void expectbanded(const region& g) {
    const auto& rs = g.rects();
    for (size_t i = 0; i < rs.size(); ++i) {
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_FALSE(rs[i].empty());
        if (i == 0) continue;
        const rect &p = rs[i - 1], &r = rs[i];
        // The same top means the same band. Comparing neighbours is enough, since the order
        // carries along the list.
        if (p.top == r.top) {
            EXPECT_EQ(p.bottom, r.bottom);
            EXPECT_LT(p.right, r.left); // touching rects would have been joined
        } else {
            EXPECT_LE(p.bottom, r.top);
        }
    }
}

TEST(Region, FromRoundRectCoversTheRoundRectPixels) {
    // The second box has a negative top, the third is smaller than the 10 by 13 corners both ways,
    // and the last is one pixel wide.
    const rect boxes[] = {{0, 0, 14, 15}, {3, -4, 120, 80}, {0, 0, 9, 9}, {10, 10, 11, 40}};
    for (const rect& box : boxes) {
        const region g = region::fromroundrect(box, 10, 13);
        expectbanded(g);
        pixels want;
        for (const span& s : roundrectspans(box, 10, 13))
            for (int x = s.x0; x < s.x1; ++x)
                want.insert({x, s.y});
        EXPECT_EQ(pixelsof(g), want);
        EXPECT_EQ(g.bounds(), box);
    }
}

TEST(Region, HugeRoundRectsStaySmall) {
    // The sides are 4,000,000,000 long, more than a 32-bit int holds, and far too many rows to
    // list one by one.
    const region g = region::fromroundrect({-2000000000, -2000000000, 2000000000, 2000000000}, 10, 13);
    // Insets 3, 2, 1, 1, 0, 0 in each corner: rows alike join, the middle is one band.
    EXPECT_EQ(g.rects().size(), 7u);
    EXPECT_TRUE(g.contains(0, 0));
    // This point is well inside the box as given, yet outside the region: the box is cut down to a
    // smaller range of coordinates.
    EXPECT_FALSE(g.contains(-(1 << 24), -(1 << 24)));
}

TEST(Region, RectAndRectList) {
    EXPECT_TRUE(region::fromrect({5, 5, 5, 9}).empty());
    // Corners given the wrong way round are swapped, so {9, 8, 1, 2} means {1, 2, 9, 8}.
    EXPECT_EQ(region::fromrect({9, 8, 1, 2}).rects(), std::vector<rect>({{1, 2, 9, 8}}));
    // Overlapping and touching rectangles become bands.
    const region g = region::fromrects({{0, 0, 4, 4}, {2, 2, 6, 6}, {6, 0, 8, 2}, {0, 6, 6, 8}, {3, 3, 3, 3}});
    expectbanded(g);
    // Rows 2 to 4 hold the runs 0..4 and 2..6, which join to 0..6. The run 6..8 above stays apart,
    // as 4..6 is empty there.
    EXPECT_EQ(g.rects(), std::vector<rect>({{0, 0, 4, 2}, {6, 0, 8, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}, {0, 6, 6, 8}}));
    EXPECT_EQ(g.bounds(), (rect{0, 0, 8, 8}));
    EXPECT_TRUE(region::fromrects({}).empty());
}

TEST(Region, FromBandsGivesTheListFromRectsGives) {
    struct bandcase {
        const char* what;
        std::vector<rect> rects;
    };
    // Some cases break the band order, overlap or have unequal heights; they must still come out
    // as fromrects would give them.
    const bandcase cases[] = {
        {"rows of one pixel, equal rows join", {{1, 0, 3, 1}, {5, 0, 6, 1}, {1, 1, 3, 2}, {5, 1, 6, 2}, {0, 2, 7, 3}}},
        {"touching runs join, empty ones drop", {{0, 0, 2, 1}, {2, 0, 4, 1}, {5, 0, 5, 1}, {0, 1, 4, 2}}},
        {"a gap between bands", {{0, 0, 2, 1}, {0, 3, 2, 4}}},
        {"overlap inside a band", {{0, 0, 4, 1}, {2, 0, 6, 1}}},
        {"out of order", {{0, 2, 3, 3}, {0, 0, 1, 1}, {4, 0, 5, 1}, {3, 0, 4, 1}}},
        {"bands of unequal height", {{0, 0, 2, 2}, {3, 0, 4, 1}}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        // frombands is given its list by move, so it gets a copy and the original stays whole for
        // the comparison.
        std::vector<rect> copy = c.rects;
        const region g = region::frombands(std::move(copy));
        expectbanded(g);
        EXPECT_EQ(g, region::fromrects(c.rects)) << c.what;
    }
}

TEST(Region, CombineTable) {
    const region a = region::fromrect({0, 0, 4, 4}), b = region::fromrect({2, 2, 6, 6});
    struct item {
        region::op how;
        std::vector<rect> want;
    };
    // The squares share {2, 2, 4, 4}. For xor those pixels drop out, so rows 2 to 4 split into the
    // runs 0..2 and 4..6.
    const item items[] = {
        {region::op::and_, {{2, 2, 4, 4}}},
        {region::op::or_, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
        {region::op::xor_, {{0, 0, 4, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {2, 4, 6, 6}}},
        {region::op::diff, {{0, 0, 4, 2}, {0, 2, 2, 4}}},
    };
    for (const item& it : items)
        EXPECT_EQ(region::combine(a, b, it.how).rects(), it.want);
    // Equal pixel sets give equal lists whichever way they were made.
    const region whole =
        region::combine(region::fromrect({0, 0, 2, 5}), region::fromrect({2, 0, 5, 5}), region::op::or_);
    EXPECT_EQ(whole, region::fromrect({0, 0, 5, 5}));
    EXPECT_TRUE(region::combine(a, a, region::op::xor_).empty());
    EXPECT_TRUE(region::combine(a, region(), region::op::and_).empty());
    EXPECT_EQ(region::combine(region(), a, region::op::or_), a);
}

TEST(Region, CombineAgreesWithPixelSets) {
    // The fixed seed gives the same regions at each run with the same library, so a failing round
    // can be repeated.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> c(-3, 12), n(0, 5);
    auto randomregion = [&] {
        std::vector<rect> rs(n(rng));
        // Corners may come out reversed or equal, so swapped and empty rectangles are tried too.
        for (rect& r : rs)
            r = {c(rng), c(rng), c(rng), c(rng)};
        return region::fromrects(rs);
    };
    for (int round = 0; round < 300; ++round) {
        const region a = randomregion(), b = randomregion();
        const pixels pa = pixelsof(a), pb = pixelsof(b);
        for (auto how : {region::op::and_, region::op::or_, region::op::xor_, region::op::diff}) {
            const region g = region::combine(a, b, how);
            expectbanded(g);
            pixels want;
            // Edges reach 12 at most and are exclusive, so row and column 12 are always outside
            // and test contains() beyond the region.
            for (int y = -3; y <= 12; ++y)
                for (int x = -3; x <= 12; ++x) {
                    const bool ia = pa.count({x, y}), ib = pb.count({x, y});
                    const bool in = how == region::op::and_   ? ia && ib
                                    : how == region::op::or_  ? ia || ib
                                    : how == region::op::xor_ ? ia != ib
                                                              : ia && !ib;
                    if (in) want.insert({x, y});
                    EXPECT_EQ(g.contains(x, y), in);
                }
            ASSERT_EQ(pixelsof(g), want);
        }
    }
}

TEST(Region, ContainsAndOffset) {
    // The first row is inset by 3, which leaves (0, 0) out and makes (3, 0) the first pixel in;
    // row 7 has the full width.
    region g = region::fromroundrect({0, 0, 14, 15}, 10, 13);
    EXPECT_FALSE(g.contains(0, 0));
    EXPECT_TRUE(g.contains(3, 0));
    EXPECT_TRUE(g.contains(0, 7));
    EXPECT_FALSE(g.contains(14, 7));
    EXPECT_FALSE(g.contains(7, 15));
    g.offset(100, -50);
    EXPECT_TRUE(g.contains(103, -50));
    EXPECT_FALSE(g.contains(3, 0));
    EXPECT_EQ(g.bounds(), (rect{100, -50, 114, -35}));
    EXPECT_EQ(region().bounds(), rect{});
}

} // namespace
} // namespace plat
