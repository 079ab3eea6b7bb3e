/*
 * Times a virtual form filled with captioned controls. One benchmark paints the whole root page,
 * one paints a single control and then the dirty area, and one runs a tick with repaintpending at
 * 0. Each builds its own form before its loop, so the building is not timed.
 */
#include "bench/forms/benchform.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tolvex;

// n captioned controls, 100 wide; over 100 of them 10 high so that they fit.
std::unique_ptr<tvirtualform> makeform(int n) {
    return bench::makeform(n, [n](tvirtualcontrol& c, int i) {
        c.setcaption("Caption number " + std::to_string(i));
        c.width = 100;
        c.height = n > 100 ? 10 : 20;
    });
}

void BM_fullrepaint(benchmark::State& state) {
    flickerfree = state.range(1) != 0;
    auto form = makeform(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        form->paintimmediately(form->rootpage, true);
    }
    state.counters["controls"] = static_cast<double>(state.range(0));
    // flickerfree lives outside the form and the benchmark, so it goes back to false here;
    // otherwise benchmarks run later would inherit it.
    form.reset();
    flickerfree = false;
}
BENCHMARK(BM_fullrepaint)->Args({50, 0})->Args({50, 1})->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMicrosecond);

void BM_onecontrolrepaint(benchmark::State& state) {
    auto form = makeform(50);
    tvirtualcontrol* c = form->rootpage->children->item(25);
    for (auto _ : state) {
        form->paintcontrol(c, true, false);
        form->paintdirty();
    }
}
BENCHMARK(BM_onecontrolrepaint)->Unit(benchmark::kMicrosecond);

void BM_idletick(benchmark::State& state) {
    auto form = makeform(50);
    form->repaintpending = 0;
    for (auto _ : state)
        form->tick(nullptr);
}
BENCHMARK(BM_idletick)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
