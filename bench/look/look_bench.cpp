/*
 * Times the measuring of one caption's width, and a reload of the appearance when nothing has
 * changed since the load before. The reload needs a root folder, timers, a store and font maps,
 * made in that order; at the end the font maps go first, then the store and the folder.
 */
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/sys/paths.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/look/appearance.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace tolvex;

void BM_textwidth_caption40(benchmark::State& state) {
    tfontmap map;
    const std::string caption = "Show the realtime help bar below windows"; // 40 characters
    for (auto _ : state)
        benchmark::DoNotOptimize(map.textwidth(caption));
    state.counters["chars"] = static_cast<double>(caption.size());
}
BENCHMARK(BM_textwidth_caption40);

// A store with the framework's defaults, made like the tests make it (no settings file).
void BM_loadappearance_unchanged_fonts(benchmark::State& state) {
    // mkdtemp fills in the six X characters in place, so this must be a writable array; afterwards
    // it holds the folder's name.
    char pattern[] = "/tmp/tolvex-bench-look-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    setenv("TOLVEX_ROOT", pattern, 1);
    plat::sys::rootchanged();
    dataroot = "C:\\data\\";
    programstate = 1;
    trootobject::createinslot<tmt>(&timersslot);
    tvirtualstorage* store = trootobject::createinslot<tvirtualstorage>(&storageslot);
    programstate = 0;
    store->suspended = false;
    createfontmaps();
    // Loaded once untimed, so that the loop measures only repeated loads.
    loadappearance();
    for (auto _ : state)
        loadappearance();
    state.counters["uimeasures"] = uifontmap->measurements;
    freefontmaps();
    delete store;
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_loadappearance_unchanged_fonts)->Unit(benchmark::kMicrosecond);

} // namespace
