// The pixel work the dial repeats on every redraw, on a 400 x 400 picture.
#include "imaging/pixels/colorcount.h"
#include "imaging/pixels/copies.h"
#include "imaging/pixels/stretch.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tolvex;

constexpr int side = 400;

// Red and green repeat every 256 columns and rows, and blue follows from them, so the picture has
// exactly 256 * 256 = 65,536 colours.
plat::bitmap dial() {
    plat::bitmap b(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            b.setpixel(x, y, plat::rgb(x & 255, y & 255, (x * y) & 255));
    return b;
}

void BM_stretchcopy(benchmark::State& state) {
    plat::bitmap src = dial(), dst(side, side);
    // The rectangle runs from 400 back to 0 across, the reverse of the plain {0, 0, side, side}.
    for (auto _ : state)
        benchmark::DoNotOptimize(stretchcopy({side, 0, 0, side}, &src, plat::rgb(0, 0, 0), &dst));
}
BENCHMARK(BM_stretchcopy);

void BM_overlaybitmap_alpha(benchmark::State& state) {
    plat::bitmap src = dial(), dst(side, side), alpha(side, side, plat::pixelformat::pf8bit);
    // The mask is a diagonal ramp over all 256 values that wraps with the cast: x = 200, y = 100
    // gives 300, kept as 44.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            alpha.row(y)[x] = static_cast<uint8_t>(x + y);
    overlaybitmap(0, 0, 255, 255, clnone, &alpha, nullptr, nullptr, &src, &dst, false, {}); // builds the table
    for (auto _ : state)
        benchmark::DoNotOptimize(
            overlaybitmap(0, 0, 255, 255, clnone, &alpha, nullptr, nullptr, &src, &dst, false, {}));
}
BENCHMARK(BM_overlaybitmap_alpha);

void BM_smoothbitmap(benchmark::State& state) {
    plat::bitmap b = dial();
    for (auto _ : state)
        benchmark::DoNotOptimize(smoothbitmap(&b, 100, plat::rgb(255, 255, 255), false));
}
BENCHMARK(BM_smoothbitmap);

void BM_copywherecolor(benchmark::State& state) {
    plat::bitmap src = dial(), dst(side, side);
    for (auto _ : state) {
        // Clearing inside the loop gives every round the same white destination; its cost is part
        // of the figure.
        dst.clear(0xFFFFFF);
        benchmark::DoNotOptimize(copywherecolor(&dst, &src, false, clnone, plat::rgb(0, 0, 0), 0xFFFFFF));
    }
}
BENCHMARK(BM_copywherecolor);

void BM_countcolors24(benchmark::State& state) {
    plat::bitmap b = dial();
    for (auto _ : state)
        benchmark::DoNotOptimize(countcolors24(&b));
}
BENCHMARK(BM_countcolors24);

} // namespace
