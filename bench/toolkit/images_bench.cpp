#include "imaging/formats/bitmapenhanced.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "platform/gfx/canvas.h"
#include "toolkit/icons/builtinicons.h"

#include <benchmark/benchmark.h>

namespace {

// A 20 x 20 built-in icon drawn on a row's background with its key colour, as lists do.
void IconDraw(benchmark::State& state) {
    tolvex::tvirtualbitmapanimated icon;
    icon.setdata("anm:t1#" + tolvex::builtinicon("*desktop*"));
    plat::bitmap row(200, 20);
    plat::canvas canvas(row);
    const bool rowbyrow = state.range(0) != 0;
    for (auto _ : state) {
        icon.draw(&canvas, {2, 0, 20, 20}, rowbyrow, nullptr, plat::rgb(240, 240, 250), plat::clnone);
        benchmark::DoNotOptimize(row.bits());
    }
}
BENCHMARK(IconDraw)->Arg(0)->Arg(1);

// The same with the greying filter of disabled rows.
void IconDrawGreyed(benchmark::State& state) {
    tolvex::tvirtualbitmapanimated icon;
    icon.setdata("anm:t1#" + tolvex::builtinicon("*desktop*"));
    plat::bitmap row(200, 20);
    plat::canvas canvas(row);
    for (auto _ : state) {
        icon.draw(&canvas, {2, 0, 20, 20}, false, tolvex::greypixel, plat::rgb(240, 240, 250), plat::clnone);
        benchmark::DoNotOptimize(row.bits());
    }
}
BENCHMARK(IconDrawGreyed);

} // namespace
