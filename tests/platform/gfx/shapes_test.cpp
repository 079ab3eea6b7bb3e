/*
 * Checks how ellipses, round rectangles and their outlines are turned into horizontal runs of
 * pixels, with x1 exclusive. Small shapes are painted as text by picture() and compared with
 * patterns drawn by hand. Larger ones are held to rules instead: mirrored corners, one run per
 * row, and the same result whether the clip is given to the function or applied afterwards.
 */
#include "platform/gfx/shapes.h"

#include <gtest/gtest.h>

#include <string>

namespace plat {
namespace {

// The shape as rows of '#' and '.', over the box given.
std::string picture(const std::vector<span>& spans, const rect& box) {
    // Searches all spans for each row, so their order does not matter and a row may hold several.
    // Parts outside the box are left out of the text, so this alone does not show that a shape
    // keeps within it.
    std::string out;
    for (int y = box.top; y < box.bottom; ++y) {
        std::string row(box.width(), '.');
        for (const span& s : spans)
            if (s.y == y)
                for (int x = s.x0; x < s.x1; ++x)
                    if (x >= box.left && x < box.right) row[x - box.left] = '#';
        out += row + "\n";
    }
    return out;
}

TEST(Shapes, FrameworkCornersOnASmallBox) {
    // The framework's 10 x 13 corners on a 14 x 15 box.
    const rect box{0, 0, 14, 15};
    // The insets 3, 2, 1, 1 run down from the top and come back at the bottom: 4 rows, 7 full rows
    // and 4 rows make 15.
    EXPECT_EQ(picture(roundrectspans(box, 10, 13), box), "...########...\n"
                                                         "..##########..\n"
                                                         ".############.\n"
                                                         ".############.\n"
                                                         "##############\n"
                                                         "##############\n"
                                                         "##############\n"
                                                         "##############\n"
                                                         "##############\n"
                                                         "##############\n"
                                                         "##############\n"
                                                         ".############.\n"
                                                         ".############.\n"
                                                         "..##########..\n"
                                                         "...########...\n");
}

TEST(Shapes, SmallEllipses) {
    struct item {
        rect box;
        const char* want;
    };
    // A pixel belongs to the shape when its centre does. In the 3 by 3 box a corner centre is 1
    // away both ways, and 1 + 1 = 2 is within 1.5 squared, 2.25. In the 4 by 4 box it is 1.5 away,
    // and 4.5 exceeds 2 squared, so the corner goes.
    const item items[] = {
        {{0, 0, 1, 1}, "#\n"},
        {{0, 0, 2, 2}, "##\n##\n"},
        {{0, 0, 3, 3}, "###\n###\n###\n"}, // the corner centres lie inside
        {{0, 0, 4, 4}, ".##.\n####\n####\n.##.\n"},
        {{0, 0, 5, 3}, ".###.\n#####\n.###.\n"},
        {{0, 0, 6, 6}, ".####.\n######\n######\n######\n######\n.####.\n"},
        {{0, 0, 7, 7}, "..###..\n.#####.\n#######\n#######\n#######\n.#####.\n..###..\n"},
    };
    for (const item& it : items)
        EXPECT_EQ(picture(ellipsespans(it.box), it.box), it.want) << it.want;
}

TEST(Shapes, ReversedAndEmptyBoxes) {
    EXPECT_EQ(ellipsespans({7, 7, 0, 0}), ellipsespans({0, 0, 7, 7}));
    EXPECT_TRUE(ellipsespans({3, 3, 3, 9}).empty());
    EXPECT_TRUE(roundrectspans({0, 0, 0, 0}, 10, 13).empty());
    // Corners of zero or less are square.
    const rect box{2, 3, 6, 5};
    // One side of zero is enough to make the corners square, whatever the other says.
    EXPECT_EQ(picture(roundrectspans(box, 0, 13), box), "####\n####\n");
    EXPECT_EQ(picture(roundrectspans(box, -4, -4), box), "####\n####\n");
}

TEST(Shapes, CornersMirrorEachOther) {
    // The sizes run from a single pixel to beyond the 17 by 9 corners, so boxes too small for
    // their corners are covered too.
    for (int w = 1; w < 40; w += 3)
        for (int h = 1; h < 40; h += 5) {
            const rect box{-5, 10, -5 + w, 10 + h};
            const auto spans = roundrectspans(box, 17, 9);
            // One span per row is what lets span i be paired with its mirror row counted from the
            // end. In an odd height the middle row meets itself.
            ASSERT_EQ(static_cast<int>(spans.size()), h);
            for (size_t i = 0; i < spans.size(); ++i) {
                const span& s = spans[i];
                const span& m = spans[spans.size() - 1 - i];
                EXPECT_EQ(s.x0 - box.left, box.right - s.x1);
                EXPECT_EQ(s.x0, m.x0);
                EXPECT_EQ(s.x1, m.x1);
            }
        }
}

TEST(Shapes, ClipKeepsTheVisiblePartOfHugeShapes) {
    const rect clip{0, 0, 400, 400};
    const auto spans = ellipsespans({-2000000000, -2000000000, 2000000000, 2000000000}, &clip);
    // One span for each of the 400 visible rows, although the shape itself is 4,000,000,000 rows
    // high.
    ASSERT_EQ(spans.size(), 400u);
    for (const span& s : spans) {
        EXPECT_EQ(s.x0, 0);
        EXPECT_EQ(s.x1, 400);
    }
    // The same as cutting the unclipped shape.
    const rect box{-30, -20, 50, 70}, small{0, 0, 25, 25};
    // Cuts the full shape by hand: rows outside are dropped, the ends are pulled in and runs left
    // empty are skipped. The clipped call must give the same spans in the same order.
    std::vector<span> cut;
    for (span s : roundrectspans(box, 40, 30)) {
        if (s.y < 0 || s.y >= 25) continue;
        s.x0 = std::max(s.x0, 0);
        s.x1 = std::min(s.x1, 25);
        if (s.x0 < s.x1) cut.push_back(s);
    }
    EXPECT_EQ(roundrectspans(box, 40, 30, &small), cut);
}

TEST(Shapes, OutlineIsTheEdgeOfTheShape) {
    const rect box{0, 0, 7, 7};
    // A pixel is on the edge when one of its four direct neighbours is outside. Pixel (1, 2) is
    // not drawn although (0, 1), diagonal to it, is outside.
    EXPECT_EQ(picture(outlinespans(ellipsespans(box)), box), "..###..\n"
                                                             ".#...#.\n"
                                                             "#.....#\n"
                                                             "#.....#\n"
                                                             "#.....#\n"
                                                             ".#...#.\n"
                                                             "..###..\n");
    const rect bar{0, 0, 4, 2};
    // In a bar two rows high each pixel touches the outside above or below, so the outline is the
    // whole shape.
    EXPECT_EQ(picture(outlinespans(roundrectspans(bar, 0, 0)), bar), "####\n####\n");
}

} // namespace
} // namespace plat
