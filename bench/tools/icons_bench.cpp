// The icon maker's rebuild at 256 x 256: the twelve variants encoded and their page, with about
// 2 MB of base64, handed to the headless viewer (goal: under 200 ms).
#include "bench/forms/benchform.h"
#include "core/settings/storage.h"
#include "imaging/formats/bitmapenhanced.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/paths.h"
#include "tools/icons/icons.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace tolvex;

void BM_IconVariants(benchmark::State& state) {
    char pattern[] = "/tmp/tolvex-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string rootfolder = pattern;
    setenv("TOLVEX_ROOT", rootfolder.c_str(), 1);
    plat::sys::rootchanged();
    getstorage();
    auto form = bench::makeform(0, [](tvirtualcontrol&, int) {});
    form->addcontrol(nullptr, "pages", "", 3);
    ticons* page = ticons::create(form.get(), "", "", 500);
    // A source of many colours, so that the automatic depth is 24 bits.
    page->source->setsize(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            page->source->setpixel(x, y, plat::rgb(x % 256, y, (x * y) % 256));
    page->setsize(int(state.range(0)));
    size_t bytes = 0;
    tpageviewer* viewer = page->viewer;
    for (auto _ : state) {
        page->render();
        // The viewer loads the page in steps of its tick: run them until it is parsed and laid out.
        for (int step = 0; step < 1000 && (viewer->gourlpending || viewer->loadrequested || viewer->loading); ++step)
            viewer->tick();
        bytes = 0;
        for (const std::string& data : page->variantdata)
            bytes += data.size();
    }
    state.counters["icobytes"] = double(bytes);
    state.counters["items"] = double(viewer->itemcount);
    form.reset();
    std::filesystem::remove_all(rootfolder);
}
BENCHMARK(BM_IconVariants)
    ->Name("IconVariants")
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
