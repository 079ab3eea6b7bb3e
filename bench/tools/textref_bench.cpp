// The text reference library's document page: a 1 MB document rendered against a library of
// 1,000 names in the home folder (goal: median under 200 ms), on the headless back end.
#include "bench/forms/benchform.h"
#include "core/settings/storage.h"
#include "platform/sys/paths.h"
#include "tools/textref/viewertextref.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace tolvex;

void BM_TextRefDocumentPage(benchmark::State& state) {
    char pattern[] = "/tmp/tolvex-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string rootfolder = pattern;
    setenv("TOLVEX_ROOT", rootfolder.c_str(), 1);
    plat::sys::rootchanged();
    std::filesystem::create_directories(rootfolder + "/lib");
    for (int i = 0; i < 1000; ++i)
        std::ofstream(rootfolder + "/lib/topic " + std::to_string(i) + (i % 10 == 0 ? ".gif" : ".txt")) << "x";
    // Words with a mention of a library name every few words, in paragraphs.
    std::string raw;
    for (int i = 0; raw.size() < 1000000; ++i) {
        raw += (i % 7 == 0 ? "topic " + std::to_string(i % 1000) : "word" + std::to_string(i % 97)) + " ";
        if (i % 15 == 14) raw += "\r\n";
        if (i % 120 == 119) raw += "\r\n";
    }
    getstorage();
    auto form = bench::makeform(0, [](tvirtualcontrol&, int) {});
    form->addcontrol(nullptr, "pages", "", 3);
    tviewertextref* page = tviewertextref::create(form.get(), 500, "Text Reference", "");
    page->homefolder = "C:\\lib\\";
    page->file = "topic 1.txt";
    std::string markup;
    for (auto _ : state) {
        markup = page->documentpage(raw);
        benchmark::DoNotOptimize(markup.data());
    }
    state.counters["bytes"] = double(markup.size());
    form.reset();
    std::filesystem::remove_all(rootfolder);
}
BENCHMARK(BM_TextRefDocumentPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
