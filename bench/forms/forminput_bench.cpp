#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/app/app.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpage.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

using namespace tolvex;

// A form whose root holds n small captioned controls with help texts.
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
        tvirtualcontrol* c = form->addcontrol(form->rootpage, "panel", "Control " + std::to_string(i), placeleft);
        c->widthmode = 1;
        c->heightmode = 1;
        c->width = 50;
        c->height = 20;
        c->hinttext = "Help for control " + std::to_string(i);
    }
    form->show();
    form->arrange();
    form->repaintwindow();
    return form;
}

// One mouse move over a 200-control page: hit test, hover change and help line. The moves
// alternate between two controls so that every one changes the hover.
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
    }
}
BENCHMARK(BM_mousemove)->Unit(benchmark::kMicrosecond);

// The CPU an idle own modal loop uses per second of wall time.
void BM_idlemodalloop(benchmark::State& state) {
    auto form = makeform(10);
    tvirtualform dialog;
    dialog.setbounds({100, 100, 400, 300});
    dialog.keepopen = 1;
    for (auto _ : state) {
        const int stop = plat::app::settimer(1000, false, [&] { dialog.endmodal(2); });
        const std::clock_t c0 = std::clock();
        dialog.modalloop();
        const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        plat::app::killtimer(stop);
        state.counters["cpu_percent"] = cpu * 100.0;
    }
}
BENCHMARK(BM_idlemodalloop)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
