#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpage.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tolvex;

// A 580 x 640 form whose root holds n captioned controls in flowed lines.
std::unique_ptr<tvirtualform> makeform(int n) {
    plat::win::useheadless();
    plat::win::headless::setscreensize(1280, 1024);
    registervirtualformclass();
    if (timersslot == nullptr) {
        programstate = 1; // without its worker thread: the benchmark ticks itself
        gettimers();
        programstate = 0;
    }
    createfontmaps();
    standardcolors = standardpreset();
    auto form = std::make_unique<tvirtualform>();
    form->setbounds({0, 0, 580, 640});
    for (int i = 0; i < n; ++i) {
        tvirtualcontrol* c = form->addcontrol(form->rootpage, "panel", "Caption number " + std::to_string(i), placeleft);
        c->widthmode = 1;
        c->heightmode = 1;
        c->width = 100;
        c->height = n > 100 ? 10 : 20;
    }
    form->show();
    form->arrange();
    form->repaintwindow();
    return form;
}

void BM_fullrepaint(benchmark::State& state) {
    flickerfree = state.range(1) != 0;
    auto form = makeform(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        form->paintnow = 1;
        form->paintcontrol(form->rootpage, true, false);
    }
    state.counters["controls"] = static_cast<double>(state.range(0));
    form.reset();
    flickerfree = false;
}
BENCHMARK(BM_fullrepaint)->Args({50, 0})->Args({50, 1})->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMicrosecond);

void BM_onecontrolrepaint(benchmark::State& state) {
    auto form = makeform(50);
    tvirtualcontrol* c = form->rootpage->children->item(25);
    for (auto _ : state) {
        form->paintnow = 1;
        form->paintcontrol(c, true, false);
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
