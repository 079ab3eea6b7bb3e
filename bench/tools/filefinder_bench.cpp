// The file search engine beside find over a generated tree of 100,000 files in 2,000 folders three
// levels deep (10 x 10 x 20, 50 files each, sparse, sizes 0..1,999 bytes, every other one a
// ".txt"). After one warm-up run of each, 5 alternating runs: the engine's timer calls back to
// back at throttle 100 (no pacing), and find TREE -type f -name '*.txt' -size +499c -size -1501c;
// both must find the same files. Figures: min and median of both and their ratio (goal: the
// engine's median at most 3 times find's), the engine's longest single call (goal under 25 ms),
// and the time of the same search paced by the real 250 ms timer with 30 s of idle time.
#include "core/services/getters.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/app/app.h"
#include "platform/sys/paths.h"
#include "tests/support/commandoutput.h"
#include "tools/filefind/filefinder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace tolvex;
using clock_type = std::chrono::steady_clock;

double msbetween(clock_type::time_point a, clock_type::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The tree below root/tree; false when a file could not be made.
bool maketree(const std::string& root) {
    int index = 0;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 20; ++c) {
                const std::string folder = root + "/tree/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" +
                                           std::to_string(c);
                std::filesystem::create_directories(folder);
                for (int f = 0; f < 50; ++f, ++index) {
                    const std::string name =
                        folder + "/file" + std::to_string(index) + (index % 2 != 0 ? ".txt" : ".dat");
                    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
                    if (fd < 0) return false;
                    const bool sized = ::ftruncate(fd, off_t(index * 37 % 2000)) == 0;
                    ::close(fd);
                    if (!sized) return false;
                }
            }
    return true;
}

struct enginerun {
    double ms = 0, longest = 0;
    int calls = 0;
    std::set<std::string> found;
};

std::unique_ptr<tfilefinder> makeengine() {
    auto e = std::make_unique<tfilefinder>(500);
    e->idlesource = [] { return int64_t(30000); };
    e->onmessage = [](const std::string& text) { std::fprintf(stderr, "engine: %s\n", text.c_str()); };
    e->setfolder("C:\\tree\\");
    e->setmask("*.txt");
    e->setsize(1000);
    e->setsizescope(500);
    return e;
}

enginerun runengine(bool keep) {
    enginerun r;
    auto e = makeengine();
    const auto begin = clock_type::now();
    e->start();
    while (e->isrunning()) {
        const auto t0 = clock_type::now();
        e->ontimer(nullptr);
        r.longest = std::max(r.longest, msbetween(t0, clock_type::now()));
        ++r.calls;
    }
    r.ms = msbetween(begin, clock_type::now());
    if (keep)
        for (int i = 0; i < e->resultcount(); ++i) {
            std::string path = e->results.item(i).substr(2);
            std::replace(path.begin(), path.end(), '\\', '/');
            r.found.insert(path);
        }
    return r;
}

double runfind(const std::string& root, std::set<std::string>* found) {
    const auto begin = clock_type::now();
    const std::string out =
        commandoutput("find '" + root + "/tree' -type f -name '*.txt' -size +499c -size -1501c");
    const double ms = msbetween(begin, clock_type::now());
    if (found != nullptr)
        for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
            found->insert(out.substr(at + root.size(), end - at - root.size()));
    return ms;
}

// The same search on the timer service's real 250 ms timer, the event loop running.
double runpaced() {
    auto* timers = gettimers();
    if (timers == nullptr) return -1;
    auto e = makeengine();
    struct watch {
        tfilefinder* engine;
        static void check(void* data, tobjectex*) {
            if (!static_cast<watch*>(data)->engine->isrunning()) plat::app::terminate();
        }
    } w{e.get()};
    int slot = timers->addtimer(true, {&watch::check, &w}, 50 * msfixed);
    const auto begin = clock_type::now();
    e->start();
    plat::app::run();
    const double ms = msbetween(begin, clock_type::now());
    timers->removetimer(slot);
    plat::app::reset();
    return ms;
}

void BM_FileFinderBesideFind(benchmark::State& state) {
    char pattern[] = "/tmp/tolvex-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = pattern;
    setenv("TOLVEX_ROOT", root.c_str(), 1);
    plat::sys::rootchanged();
    if (!maketree(root)) {
        state.SkipWithError("the tree could not be made");
        std::filesystem::remove_all(root);
        return;
    }
    for (auto _ : state) {
        std::set<std::string> ours = runengine(true).found, theirs;
        runfind(root, &theirs);
        if (ours != theirs || ours.empty()) {
            state.SkipWithError("the engine and find disagree");
            break;
        }
        std::vector<double> engine, find, longest;
        for (int i = 0; i < 5; ++i) {
            const enginerun r = runengine(false);
            engine.push_back(r.ms);
            longest.push_back(r.longest);
            find.push_back(runfind(root, nullptr));
        }
        const double paced = runpaced();
        state.counters["results"] = double(ours.size());
        state.counters["engine_min_ms"] = *std::min_element(engine.begin(), engine.end());
        state.counters["engine_median_ms"] = median(engine);
        state.counters["find_min_ms"] = *std::min_element(find.begin(), find.end());
        state.counters["find_median_ms"] = median(find);
        state.counters["median_ratio"] = median(engine) / median(find);
        state.counters["longest_call_ms"] = *std::max_element(longest.begin(), longest.end());
        state.counters["paced_ms"] = paced;
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FileFinderBesideFind)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
