/*
 * Times filter lists and a reduction to 256 colours on one 1024 x 1024 picture. The picture is
 * made once, on first use, from sine waves and seeded random grain, and is then shared by the
 * benchmarks. Each round copies it into the working bitmap while the clock is stopped, so no round
 * starts from the result of the one before.
 */
#include "imaging/filters/filters.h"
#include "imaging/geometry/palette.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Smooth colour fields with grain: many distinct colours, as a photograph has.
const plat::bitmap& photograph() {
    static const plat::bitmap picture = [] {
        plat::bitmap b(1024, 1024);
        std::mt19937 grain(42);
        std::uniform_int_distribution<int> noise(-6, 6);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x) {
                const double u = x / 1024.0, v = y / 1024.0;
                // Red stays between 128 - 100 - 6 = 22 and 128 + 100 + 6 = 234, and the other two
                // in narrower ranges, so the clamping below cuts nothing off.
                const int r = static_cast<int>(128 + 100 * std::sin(6 * u + 2 * v)) + noise(grain);
                const int g = static_cast<int>(128 + 90 * std::cos(5 * v - 3 * u)) + noise(grain);
                const int bl = static_cast<int>(120 + 80 * std::sin(9 * u * v + 1)) + noise(grain);
                b.setpixel(x, y, plat::rgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(bl, 0, 255)));
            }
        return b;
    }();
    return picture;
}

void filterlist(benchmark::State& state, const char* list) {
    plat::bitmap b;
    for (auto _ : state) {
        state.PauseTiming();
        b.assign(photograph());
        state.ResumeTiming();
        benchmark::DoNotOptimize(tolvex::applyfilters(&b, list));
    }
}

void BM_ApplyBlur(benchmark::State& state) {
    filterlist(state, "blur");
}
void BM_ApplySepia(benchmark::State& state) {
    filterlist(state, "sepia");
}

void BM_ReduceColors256(benchmark::State& state) {
    plat::bitmap b;
    std::vector<tolvex::pixeltriple> palette(256);
    int count = 0;
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        b.assign(photograph());
        state.ResumeTiming();
        benchmark::DoNotOptimize(tolvex::reducecolors(&b, 256, palette, count, error));
    }
    // count is left from the last round.
    state.counters["colours"] = count;
}

BENCHMARK(BM_ApplyBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplySepia)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceColors256)->Unit(benchmark::kMillisecond);

} // namespace
