// One full redraw of a 400 x 400 dial as the dial's once-a-second paint does it: the background
// copied, the five script phases drawn on the hands layer, the hands smoothed at 50, the edge
// blended with the desktop and the result put on the window; the shape stays as it was. The
// counter "allocs" is the heap allocations per redraw.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "clock/dial/tolvexface.h"
#include "core/containers/tdynamictext.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "imaging/loading/imageload.h"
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

const char* const hands = "pull $handmode\r\nif 1\r\nifgo hour\r\npull $handmode\r\nif 2\r\nifgo minute\r\n"
                          "pull $handmode\r\nif 3\r\nifgo second\r\npull $handmode\r\nif 4\r\nifgo cap\r\nstop\r\n"
                          "label hour\r\n$len 55\r\ngo body\r\nstop\r\nlabel minute\r\n$len 80\r\ngo body\r\nstop\r\n"
                          "label second\r\npencolor #c00000\r\npenwidth 1\r\naxispoint\r\ntolast\r\nsetlen 95\r\n"
                          "calcpoint\r\ntonext\r\ndrawline\r\nstop\r\nlabel body\r\nbrushcolor $syscol1\r\n"
                          "pencolor $syscol2\r\npolyflush\r\nxy5in1 -4 0\r\nxy5in1 0 -70\r\nxy5in1 4 0\r\n"
                          "xy5in1 0 12\r\ndrawpoly\r\nreturn\r\nlabel cap\r\npencolor #000000\r\n"
                          "brushcolor #c0c0c0\r\naxispoint\r\ntolast\r\nsetlen 8\r\ndrawcirclef\r\nstop\r\n";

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

void fullredraw(benchmark::State& state) {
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
    store->setbool(505, true);
    store->setbool(524, true);
    store->setint(528, 50);

    auto* dial = new ttolvexface;
    dial->data->set("Fbench.img", roundface(400));
    dial->data->set("Hbench.txt", hands);
    dial->dataloaded = true;
    dial->setbounds({100, 100, 500, 500});
    dial->createhandle();
    dial->show();
    dial->reload();
    dial->hourangle = 300;
    dial->minuteangle = 60;
    dial->secondangle = 180;
    dial->paintpage(nullptr, true); // the edge points, once
    long before = allocations.load();
    for (auto _ : state) dial->paintpage(nullptr, true);
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
    delete dial;
}

} // namespace

BENCHMARK(fullredraw)->Unit(benchmark::kMicrosecond);
