// One full redraw of a 400 x 400 dial as the dial's once-a-second paint does it: the background
// copied, the five script phases drawn on the hands layer, the hands smoothed at 50, the edge
// blended with the desktop and the result put on the window; the shape stays as it was. The
// counter "allocs" is the heap allocations per redraw. secondspaint is the paint at rest with the
// shipped default face's script and settings: the second hand one step on at each paint, the
// minute hand one degree on every tenth, the edge not blended (the default); "pixels" counts the
// pixels presented per paint and "rows" the rows composed afresh.
#include <benchmark/benchmark.h>

#include "bench/clock/dialbench.h"
#include "platform/win/headless.h"

#include <fstream>
#include <sstream>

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

void fullredraw(benchmark::State& state) {
    tvirtualstorage* store = dialbench::services();
    store->setbool(505, true);
    store->setbool(524, true);
    store->setint(528, 50);
    ttolvexface* dial = dialbench::opendial(hands);
    dial->hourangle = 300;
    dial->minuteangle = 60;
    dial->secondangle = 180;
    dial->paintpage(nullptr, true); // the edge points, once
    long before = allocations.load();
    for (auto _ : state)
        dial->paintpage(nullptr, true);
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
    delete dial;
}

std::string shippedscript(const char* name) {
    std::ifstream in(std::string(TOLVEX_SOURCE_DIR) + "/data/hands/" + name + ".txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void secondspaint(benchmark::State& state) {
    tvirtualstorage* store = dialbench::services();
    store->setbool(505, false); // the shipped default, whatever ran before
    store->setbool(524, true);
    store->setint(528, 50);
    const std::string script = shippedscript("Roman");
    if (script.empty()) {
        state.SkipWithError("no hands script");
        return;
    }
    ttolvexface* dial = dialbench::opendial(script);
    dial->hourangle = 300;
    dial->minuteangle = 60;
    dial->secondangle = 180;
    dial->paintpage(nullptr, true);
    plat::win::flushpresents();
    long before = allocations.load();
    double pixels = 0, rows = 0;
    int64_t paints = 0;
    for (auto _ : state) {
        dial->secondangle = (dial->secondangle + 354) % 360;
        if (++paints % 10 == 0) dial->minuteangle = (dial->minuteangle + 359) % 360;
        dial->paintpage(nullptr, true);
        rows += dial->composedbottom - dial->composedtop;
        for (const plat::rect& r : dial->handle()->damage().rects())
            pixels += double(r.width()) * r.height();
        plat::win::flushpresents();
    }
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["pixels"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = benchmark::Counter(rows, benchmark::Counter::kAvgIterations);
    delete dial;
}

} // namespace

BENCHMARK(fullredraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(secondspaint)->Unit(benchmark::kMicrosecond);
