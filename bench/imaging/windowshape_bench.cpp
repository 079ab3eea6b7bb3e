// Cutting the dial window's shape, as it happens on every hand movement: a 400 x 400 dial on
// white, with white marks inside the dial that become holes.
#include "imaging/regions/windowshape.h"
#include "platform/win/win.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace tolvex;

constexpr int side = 400;

// A grey disc with twelve white marks and one dark hand at the given angle.
plat::bitmap dial(double handangle) {
    plat::bitmap b(side, side);
    b.clear(0xFFFFFF);
    const double c = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, r = std::hypot(dx, dy);
            if (r > c - 2) continue;
            const double a = std::atan2(dy, dx);
            const double mark = std::fmod(a + 2 * M_PI, M_PI / 6);
            plat::color col = plat::rgb(180, 180, 190);
            if (r > c - 20 && (mark < 0.03 || mark > M_PI / 6 - 0.03)) col = 0xFFFFFF;
            if (std::fabs(std::remainder(a - handangle, 2 * M_PI)) < 0.02 && r < c - 30) col = 0;
            b.setpixel(x, y, col);
        }
    return b;
}

void BM_shaperects(benchmark::State& state) {
    plat::bitmap b = dial(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(shaperects(&b));
}
BENCHMARK(BM_shaperects);

// The whole path into a window: two hand positions in turn, so that each call sets a new shape.
void BM_setwindowshape(benchmark::State& state) {
    plat::win::useheadless();
    registervirtualformclass();
    tvirtualform form;
    form.setbounds({0, 0, side, side});
    if (!form.createhandle()) {
        state.SkipWithError("no window");
        return;
    }
    plat::bitmap dials[2] = {dial(0.3), dial(0.4)};
    int i = 0;
    for (auto _ : state)
        setwindowshape(&form, &dials[i ^= 1], false);
}
BENCHMARK(BM_setwindowshape);

// The region made by pairwise unions, as shapes were made before.
void BM_regionfromrects(benchmark::State& state) {
    plat::bitmap b = dial(0);
    const std::vector<plat::rect> runs = shaperects(&b);
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::region::fromrects(runs));
}
BENCHMARK(BM_regionfromrects);

} // namespace
