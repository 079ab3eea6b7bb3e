#include <benchmark/benchmark.h>

#include <memory>

#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/toolkit/factory/settingspage.h"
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
        testing::settingspage page =
            swatches ? buildwithswatches(form.get()) : testing::buildsettingspage(form.get());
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

} // namespace
