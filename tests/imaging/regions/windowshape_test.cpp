#include "imaging/regions/windowshape.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using plat::rect;
using plat::rgb;

// A bitmap from rows of characters: '#' black, '.' white, 'k' the key red.
plat::bitmap picture(const std::vector<std::string>& rows) {
    plat::bitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const char c = rows[y][x];
            b.setpixel(x, y, c == '#' ? rgb(0, 0, 0) : c == 'k' ? rgb(255, 0, 0) : rgb(255, 255, 255));
        }
    return b;
}

TEST(ShapeRects, OneRectanglePerRun) {
    struct shapecase {
        const char* what;
        std::vector<std::string> rows;
        std::vector<rect> runs;
    };
    const shapecase cases[] = {
        {"disc on white", {".....", ".###.", "#####", ".###."}, {{1, 1, 4, 2}, {0, 2, 5, 3}, {1, 3, 4, 4}}},
        {"black top-left inverts", {"#..#", "##.#"}, {{1, 0, 3, 1}, {2, 1, 3, 2}}},
        {"run at the last column", {"...#", "..##"}, {{3, 0, 4, 1}, {2, 1, 4, 2}}},
        {"key row and two runs", {"k#k#", "kkkk", "##kk"}, {{1, 0, 2, 1}, {3, 0, 4, 1}, {0, 2, 2, 3}}},
        {"all key", {"kk", "kk"}, {}},
    };
    for (const auto& c : cases) {
        plat::bitmap b = picture(c.rows);
        EXPECT_EQ(shaperects(&b), c.runs) << c.what;
    }
    EXPECT_TRUE(shaperects(nullptr).empty());
    setwindowshape(nullptr, nullptr); // nothing happens
}

TEST(ShapeRects, RegionCoversExactlyThePixels) {
    plat::bitmap b = picture({"......", ".####.", "##..##", ".####."});
    const plat::region r = plat::region::fromrects(shaperects(&b));
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            EXPECT_EQ(r.contains(x, y), b.pixel(x, y) != b.pixel(0, 0)) << x << "," << y;
}

} // namespace
} // namespace tolvex
