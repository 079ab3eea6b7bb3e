// One tick of a shown 400 x 400 dial while no hand moves: the closing and appearance checks,
// the three angles from the adjusted time and the once-a-second test, and no paint. The
// counter "allocs" is the heap allocations per tick, "paints" the paints per tick.
#include <benchmark/benchmark.h>

#include "bench/clock/dialbench.h"
#include "core/general/dates.h"
#include "platform/sys/datetime.h"

namespace {

using namespace tolvex;

void idletick(benchmark::State& state) {
    dialbench::services();
    // The clock stands still at 10:08:30.500.
    plat::sys::datetime at = 0;
    plat::sys::encodedatetime(2026, 12, 17, 10, 8, 30, 500, at);
    getdates()->setclock({[at] { return double(at); }, [at] { return double(at); }});
    ttolvexface* dial = dialbench::opendial("");
    dial->tick(nullptr); // the first tick paints the new angles
    plat::win::flushpresents();
    const int flushed = plat::win::headless::presentcount(*dial->handle());
    long before = allocations.load();
    for (auto _ : state)
        dial->tick(nullptr);
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
    plat::win::flushpresents();
    state.counters["paints"] = benchmark::Counter(double(plat::win::headless::presentcount(*dial->handle()) - flushed),
                                                  benchmark::Counter::kAvgIterations);
    delete dial;
    getdates()->setclock({});
}

} // namespace

BENCHMARK(idletick);
