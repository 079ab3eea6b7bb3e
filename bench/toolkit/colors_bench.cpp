#include <benchmark/benchmark.h>

#include <memory>

#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/toolkit/factory/settingspage.h"
#include "toolkit/controls/virtualpaint.h"
#include "toolkit/dialogs/colordlg.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"

namespace {

using namespace tolvex;

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    plat::win::useheadless();
    plat::win::headless::setscreensize(1280, 1024);
    registervirtualformclass();
    programstate = 1; // without worker threads or a settings file: the benchmark is alone
    gettimers();
    getstorage();
    programstate = 0;
    createfontmaps();
}

// The settings page with the three colour groups (20 swatches) on its first tab.
testing::settingspage buildwithswatches(tvirtualform* form) {
    testing::settingspage page = testing::buildsettingspage(form);
    form->addcontrol("colors", "", "", "", placerow, page.scroll, {});
    return page;
}

// Making the form, building the page (with or without its swatches), laying it out and
// painting it.
void buildandpaint(benchmark::State& state, bool swatches) {
    setup();
    for (auto _ : state) {
        auto form = std::make_unique<tvirtualform>();
        form->setbounds({0, 0, 580, 640});
        testing::settingspage page = swatches ? buildwithswatches(form.get()) : testing::buildsettingspage(form.get());
        form->show();
        form->arrange();
        form->repaintwindow();
        benchmark::DoNotOptimize(page.link->formrect);
    }
}
void BM_BuildSettingsPage(benchmark::State& state) {
    buildandpaint(state, false);
}
BENCHMARK(BM_BuildSettingsPage)->Unit(benchmark::kMillisecond);
void BM_BuildSettingsPageWithSwatches(benchmark::State& state) {
    buildandpaint(state, true);
}
BENCHMARK(BM_BuildSettingsPageWithSwatches)->Unit(benchmark::kMillisecond);

// Laying out and painting the built page again.
void BM_RepaintSettingsPageWithSwatches(benchmark::State& state) {
    setup();
    auto form = std::make_unique<tvirtualform>();
    form->setbounds({0, 0, 580, 640});
    testing::settingspage page = buildwithswatches(form.get());
    form->show();
    for (auto _ : state) {
        form->arrange();
        form->repaintwindow();
        benchmark::DoNotOptimize(page.link->formrect);
    }
}
BENCHMARK(BM_RepaintSettingsPageWithSwatches)->Unit(benchmark::kMillisecond);

// One drag step over the picker's hue field: the pick, the range strip redrawn and the
// repaint of what changed, as a mouse move with the left button held.
void BM_HueFieldDragStep(benchmark::State& state) {
    setup();
    auto* dialog = new tcolordlg();
    dialog->show();
    dialog->arrange();
    dialog->repaintwindow();
    dialog->handle()->activate();
    const plat::rect b = dialog->bounds();
    const plat::rect r = dialog->colormatrix->clientrectonform();
    const int x0 = b.left + r.left + 10, y0 = b.top + r.top + 150;
    namespace headless = plat::win::headless;
    headless::injectmouse(headless::mouseaction::down, plat::win::mousebutton::left, x0, y0);
    int step = 0;
    int64_t picks = 0;
    tcolor last = dialog->color();
    for (auto _ : state) {
        step = (step + 37) % 430;
        headless::injectmouse(headless::mouseaction::move, plat::win::mousebutton::left, x0 + step, y0 + step % 140);
        paintdirtyforms();
        plat::win::flushpresents();
        picks += dialog->color() != last;
        last = dialog->color();
    }
    headless::injectmouse(headless::mouseaction::up, plat::win::mousebutton::left, x0, y0);
    // Steps that changed the colour: nearly all of them, or the drag picked nothing.
    state.counters["picked"] = benchmark::Counter(static_cast<double>(picks), benchmark::Counter::kAvgIterations);
    tvirtualform* form = dialog;
    tvirtualform::freeform(form);
}
BENCHMARK(BM_HueFieldDragStep)->Unit(benchmark::kMicrosecond);

} // namespace
