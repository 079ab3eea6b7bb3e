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

// Making the form, building the page by keywords and laying it out at 580 x 640.
void BM_BuildAndLayOutSettingsPage(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        auto form = std::make_unique<tvirtualform>();
        form->setbounds({0, 0, 580, 640});
        testing::settingspage page = testing::buildsettingspage(form.get());
        form->show();
        form->arrange();
        benchmark::DoNotOptimize(page.link->formrect);
    }
}
BENCHMARK(BM_BuildAndLayOutSettingsPage)->Unit(benchmark::kMillisecond);

// Laying the built page out again.
void BM_LayOutSettingsPage(benchmark::State& state) {
    setup();
    auto form = std::make_unique<tvirtualform>();
    form->setbounds({0, 0, 580, 640});
    testing::settingspage page = testing::buildsettingspage(form.get());
    form->show();
    for (auto _ : state) {
        form->arrange();
        benchmark::DoNotOptimize(page.link->formrect);
    }
}
BENCHMARK(BM_LayOutSettingsPage)->Unit(benchmark::kMillisecond);

} // namespace
