#include "toolkit/dialogs/textbrush.h"

#include <benchmark/benchmark.h>

namespace {

// The default brush (Arial 20, 20 layers, angle 90, smoothing on) with a 20-character text
// into a caller's bitmap, trimmed, on the editor's preview size.
void RenderDefaultBrush(benchmark::State& state) {
    tolvex::ttextbrush brush;
    brush.text = "Graphical text 2026!";
    plat::bitmap target(1, 1), preview;
    std::string error;
    for (auto _ : state) {
        if (!tolvex::rendertextbrush(brush, &target, true, &preview, 190, 330, error)) state.SkipWithError("render");
        benchmark::DoNotOptimize(preview.bits());
    }
    state.counters["width"] = target.width();
    state.counters["height"] = target.height();
}
BENCHMARK(RenderDefaultBrush)->Unit(benchmark::kMillisecond);

} // namespace
