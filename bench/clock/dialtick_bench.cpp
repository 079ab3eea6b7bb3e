// One tick of a shown 400 x 400 dial while no hand moves: the closing and appearance checks,
// the three angles from the adjusted time and the once-a-second test, and no paint. The
// counter "allocs" is the heap allocations per tick, "paints" the paints per tick.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "clock/dial/tolvexface.h"
#include "core/containers/tdynamictext.h"
#include "core/general/dates.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "imaging/loading/imageload.h"
#include "platform/sys/datetime.h"
#include "platform/win/headless.h"
#include "toolkit/forms/formclass.h"

namespace {
std::atomic<long> allocations{0};
} // namespace

// The replaced pair allocates with malloc and frees with free; GCC cannot see they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace tolvex;

std::string roundface(int side) {
    plat::bitmap b(side, side);
    const int c = side / 2, r = side * 9 / 20;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            b.setpixel(x, y, (x - c) * (x - c) + (y - c) * (y - c) <= r * r ? 0 : 0xFFFFFF);
    std::string bmp, error;
    bitmapdata(&b, bmp, error);
    return "C!0" + bmp;
}

void idletick(benchmark::State& state) {
    setenv("TOLVEX_BACKEND", "headless", 1);
    plat::win::headless::setscreensize(1024, 768);
    registervirtualformclass();
    // Made while closing: no timer thread, no settings file read.
    programstate = 1;
    trootobject::createinslot<tmt>(&timersslot);
    tvirtualstorage* store = trootobject::createinslot<tvirtualstorage>(&storageslot);
    programstate = 0;
    store->suspended = false;
    for (int slot : {500, 501, 502, 506, 507, 508, 509, 511, 527, 528})
        store->define(slot, tvirtualstorage::typeint, "0", "");
    for (int slot : {503, 504, 505, 513, 514, 519, 520, 524, 525, 529})
        store->define(slot, tvirtualstorage::typeflag, "0", "");
    store->setint(501, 100);
    store->setbool(504, true);
    // The clock stands still at 10:08:30.500.
    plat::sys::datetime at = 0;
    plat::sys::encodedatetime(2026, 12, 17, 10, 8, 30, 500, at);
    getdates()->setclock({[at] { return double(at); }, [at] { return double(at); }});

    auto* dial = new ttolvexface;
    dial->data->set("Fbench.img", roundface(400));
    dial->dataloaded = true;
    dial->setbounds({100, 100, 500, 500});
    dial->createhandle();
    dial->show();
    dial->reload();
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
