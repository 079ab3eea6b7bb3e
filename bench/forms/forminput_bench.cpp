#include "bench/forms/benchform.h"
#include "platform/app/app.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

using namespace tolvex;

// A form whose root holds n small captioned controls with help texts that take the hover as
// buttons do (a plain panel takes none).
std::unique_ptr<tvirtualform> makeform(int n) {
    return bench::makeform(n, [](tvirtualcontrol& c, int i) {
        c.interaction = interacthover | interactfocus;
        c.setcaption("Control " + std::to_string(i));
        c.width = 50;
        c.height = 20;
        c.hinttext = "Help for control " + std::to_string(i);
    });
}

// One mouse move over a 200-control page: hit test, hover change and help line, and the paints
// the loop round ends with. The moves alternate between two controls so that every one changes
// the hover.
void BM_mousemove(benchmark::State& state) {
    auto form = makeform(200);
    tvirtualcontrol* a = form->rootpage->children->item(40);
    tvirtualcontrol* b = form->rootpage->children->item(160);
    const plat::point pa{a->visiblerect.left + 5, a->visiblerect.top + 5};
    const plat::point pb{b->visiblerect.left + 5, b->visiblerect.top + 5};
    bool flip = false;
    for (auto _ : state) {
        const plat::point p = flip ? pa : pb;
        flip = !flip;
        form->formmousemove(p.x, p.y);
        form->paintdirty();
    }
    if (form->hover != a && form->hover != b) state.SkipWithError("the moves changed no hover");
}
BENCHMARK(BM_mousemove)->Unit(benchmark::kMicrosecond);

// A click on a tick box through the back end: the press and the release, each ending its loop
// round with the paints asked for and the flush. The counters are the tick box's paints and all
// controls' paints per click.
void BM_tickclick(benchmark::State& state) {
    auto form = makeform(10);
    tvirtualcontrol* tick = form->addcontrol(form->rootpage, "tick", "Keep", placerow);
    form->arrange();
    form->repaintwindow();
    const plat::rect b = form->bounds(), r = tick->clientrectonform();
    const int x = b.left + (r.left + r.right) / 2, y = b.top + (r.top + r.bottom) / 2;
    namespace headless = plat::win::headless;
    const uint32_t tickpaints = tick->paints;
    const uint64_t allpaints = form->controlpaints;
    for (auto _ : state)
        for (auto action : {headless::mouseaction::down, headless::mouseaction::up}) {
            headless::injectmouse(action, plat::win::mousebutton::left, x, y);
            plat::app::processmessages();
        }
    state.counters["tickpaints"] =
        benchmark::Counter(double(tick->paints - tickpaints), benchmark::Counter::kAvgIterations);
    state.counters["paints"] =
        benchmark::Counter(double(form->controlpaints - allpaints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_tickclick)->Unit(benchmark::kMicrosecond);

// The CPU an idle own modal loop uses per second of wall time: measured over the seconds after
// the first, once showing and painting the dialog are over.
void BM_idlemodalloop(benchmark::State& state) {
    auto form = makeform(10);
    tvirtualform dialog;
    dialog.setbounds({100, 100, 400, 300});
    dialog.keepopen = 1;
    constexpr int settle = 1000, measured = 3000;
    for (auto _ : state) {
        std::clock_t c0 = 0;
        std::chrono::steady_clock::time_point t0;
        const int start = plat::app::settimer(settle, false, [&] {
            c0 = std::clock();
            t0 = std::chrono::steady_clock::now();
        });
        const int stop = plat::app::settimer(settle + measured, false, [&] { dialog.endmodal(2); });
        dialog.modalloop();
        const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        plat::app::killtimer(start);
        plat::app::killtimer(stop);
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
    }
}
BENCHMARK(BM_idlemodalloop)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
