// What the dial benchmarks share: a heap allocation counter (include this header in one
// source file of an executable only: it replaces the global new and delete) and a shown,
// reloaded dial over a round face in fresh timer and settings services.
#pragma once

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

inline std::atomic<long> allocations{0};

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

namespace dialbench {

using namespace tolvex;

inline std::string roundface(int side) {
    plat::bitmap b(side, side);
    const int c = side / 2, r = side * 9 / 20;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            b.setpixel(x, y, (x - c) * (x - c) + (y - c) * (y - c) <= r * r ? 0 : 0xFFFFFF);
    std::string bmp, error;
    bitmapdata(&b, bmp, error);
    return "C!0" + bmp;
}

// The settings the dial reads, declared with the second hand shown and a full-size face;
// the caller sets what it measures before opening.
inline tvirtualstorage* services() {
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
    return store;
}

// A shown 400 x 400 dial at (100, 100) over a round face with the hands script, reloaded.
inline ttolvexface* opendial(const std::string& script) {
    auto* dial = new ttolvexface;
    dial->data->set("Fbench.img", roundface(400));
    if (!script.empty()) dial->data->set("Hbench.txt", script);
    dial->dataloaded = true;
    dial->setbounds({100, 100, 500, 500});
    dial->createhandle();
    dial->show();
    dial->reload();
    return dial;
}

} // namespace dialbench
