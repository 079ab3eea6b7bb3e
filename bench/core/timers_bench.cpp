#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tolvex;

void BM_tickms(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tickms());
}
BENCHMARK(BM_tickms);

// A tick that finds 100 enabled slots none of which is due: the cost the UI thread pays
// on every wake of the worker.
void BM_tick_idle_slots(benchmark::State& state) {
    programstate = 1; // the service without its worker: the benchmark drives the ticks
    tmt timers;
    timers.create();
    programstate = 0;
    static int runs = 0;
    const tnotifyevent callback{[](void*, tobjectex*) { ++runs; }, nullptr};
    for (int i = 0; i < state.range(0); ++i)
        timers.addtimer(true, callback, 3600000LL * msfixed);
    for (auto _ : state)
        timers.tick(nullptr);
    state.counters["slots"] = static_cast<double>(timercount);
    benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_tick_idle_slots)->Arg(100);

} // namespace
