// The local services map's page with 5,000 services in 20 categories (judgement goal: under
// 50 ms a page), on the headless back end.
#include "bench/forms/benchform.h"
#include "core/settings/storage.h"
#include "platform/net/sockets.h"
#include "tools/servicesmap/localservicesmap.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tolvex;

void BM_ServicesMapBuildPage(benchmark::State& state) {
    plat::net::setloopbackonly(true);
    getstorage();
    auto form = bench::makeform(0, [](tvirtualcontrol&, int) {});
    form->addcontrol(nullptr, "pages", "", 3);
    tlocalservicesmap* map = tlocalservicesmap::create(form.get(), 500);
    for (int i = 0; i < tlocalservicesmap::maxentries; ++i)
        map->addrecord("a: http://10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) +
                       "/\r\nl: Service " + std::to_string(i * 7919 % 5000) + "\r\nv: 1." + std::to_string(i % 10) +
                       "\r\nc: Category " + std::to_string(i % 20) + "\r\n");
    // The same string is passed to each build, and its size after the loop is that of the last
    // page.
    std::string page;
    for (auto _ : state) {
        map->buildpage(page);
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["bytes"] = double(page.size());
    form.reset();
}
BENCHMARK(BM_ServicesMapBuildPage)->Unit(benchmark::kMillisecond);

} // namespace
