// The thumbnail grid beside ImageMagick on 300 JPEG pictures of 1,600 x 1,200, made once and
// kept in the bench's data folder (next to the executable, data/thumbnails300):
//   ThumbnailGridLoad/300    reload to the end of loading, two workers, cache to disk off;
//   ThumbnailGridCached/300  the second open, every thumbnail from "zrthumbs.db";
//   ConvertThumbnail/300     /usr/bin/convert FILE -thumbnail 100x100 OUT.bmp per file, two at
//                            a time, MAGICK_THREAD_LIMIT=1, less 300 starts on a 1 x 1 picture
//                            timed in the same run (its start-up is not thumbnail work).
// Counters: thumbnails per second. Judgement goals: three times ImageMagick's net rate, and the
// cached open under 50 ms. Run with --benchmark_repetitions=3 for medians of 3.
#include "bench/forms/benchform.h"
#include "platform/app/app.h"
#include "platform/gfx/jpeg.h"
#include "platform/sys/paths.h"
#include "tools/thumbnails/virtualthumbnails.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace tolvex;
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int files = 300, width = 1600, height = 1200;

fs::path datafolder() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "data" / "thumbnails300";
}

std::string nameof(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%03d.jpg", i);
    return name;
}

// Smooth shapes with some grain, each picture its own, so decoding and fitting do real work
// and the files stay near a camera picture's size.
void makepictures(const fs::path& folder) {
    const fs::path done = folder / "complete";
    if (fs::exists(done)) return;
    fs::create_directories(folder);
    plat::bitmap picture(width, height);
    for (int i = 0; i < files; ++i) {
        uint32_t seed = 2654435761u * uint32_t(i + 1);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = picture.row(y);
            for (int x = 0; x < width; ++x, row += 3) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 28) - 8;
                row[0] = uint8_t(std::clamp((x + i * 7) % 256 + grain, 0, 255));
                row[1] = uint8_t(std::clamp(((x ^ y) + i * 13) % 256 + grain, 0, 255));
                row[2] = uint8_t(std::clamp((y + i * 3) % 256 + grain, 0, 255));
            }
        }
        std::string jpeg;
        plat::encodejpeg(picture, 85, jpeg);
        std::ofstream(folder / nameof(i), std::ios::binary).write(jpeg.data(), std::streamsize(jpeg.size()));
    }
    plat::bitmap one(1, 1);
    std::string jpeg;
    plat::encodejpeg(one, 85, jpeg);
    std::ofstream(folder.parent_path() / "one.jpg", std::ios::binary).write(jpeg.data(), std::streamsize(jpeg.size()));
    std::ofstream(done) << "300\n";
}

struct gridbench {
    fs::path folder = datafolder();
    std::unique_ptr<tvirtualform> form;
    tvirtualthumbnails* grid = nullptr;

    gridbench() {
        makepictures(folder);
        // Drive C: is the data folder's parent, so the grid sees C:\thumbnails300\.
        setenv("TOLVEX_ROOT", folder.parent_path().c_str(), 1);
        setenv("HOME", (folder.parent_path() / "home").c_str(), 1);
        plat::sys::rootchanged();
        form = bench::makeform(0, [](tvirtualcontrol&, int) {});
        grid = tvirtualcontrol::create<tvirtualthumbnails>(form.get());
        grid->folder = "C:\\thumbnails300\\";
        grid->mask = "*.jpg";
        grid->setbounds(0, 0, 500, 400);
        grid->layout();
    }
    ~gridbench() { dropcache(); }
    void dropcache() {
        std::error_code ec;
        fs::remove(folder / "zrthumbs.db", ec);
    }
    // Seconds from the reload to the end of loading.
    double open() {
        const auto start = clock_type::now();
        grid->reload(false);
        while (grid->loading != 0)
            plat::app::waitmessages();
        return std::chrono::duration<double>(clock_type::now() - start).count();
    }
};

gridbench& grid() {
    static gridbench b;
    return b;
}

void ThumbnailGridLoad(benchmark::State& state) {
    gridbench& b = grid();
    b.dropcache();
    b.grid->cachetodisk = 0;
    for (auto _ : state) {
        const double seconds = b.open();
        state.SetIterationTime(seconds);
        if (b.grid->count != files || b.grid->donecount < files) state.SkipWithError("not every file was rendered");
    }
    state.counters["thumbnails_per_s"] = benchmark::Counter(files, benchmark::Counter::kIsRate);
}
BENCHMARK(ThumbnailGridLoad)->Arg(files)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void ThumbnailGridCached(benchmark::State& state) {
    gridbench& b = grid();
    b.dropcache();
    b.grid->cachetodisk = 1;
    b.open(); // writes the cache
    for (auto _ : state) {
        const int64_t renders = thumbnailrenders.load();
        const double seconds = b.open();
        state.SetIterationTime(seconds);
        if (b.grid->donecount < files || thumbnailrenders.load() != renders)
            state.SkipWithError("not every thumbnail came from the cache");
    }
    b.dropcache();
}
BENCHMARK(ThumbnailGridCached)->Arg(files)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Runs the command line for each input, at most two at once; seconds for all.
double convertall(const std::vector<std::string>& inputs, const std::string& out) {
    setenv("MAGICK_THREAD_LIMIT", "1", 1);
    const auto start = clock_type::now();
    std::vector<pid_t> running;
    auto reap = [&running] {
        int status = 0;
        const pid_t done = ::wait(&status);
        std::erase(running, done);
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (running.size() >= 2) reap();
        const std::string target = out + std::to_string(i % 2) + ".bmp";
        std::vector<std::string> args = {"/usr/bin/convert", inputs[i], "-thumbnail", "100x100", target};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) running.push_back(pid);
    }
    while (!running.empty())
        reap();
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

void ConvertThumbnail(benchmark::State& state) {
    const fs::path folder = datafolder();
    makepictures(folder);
    const std::string out = (fs::temp_directory_path() / ("tolvex-bench-thumb-" + std::to_string(::getpid()))).string();
    std::vector<std::string> pictures, ones(files, (folder.parent_path() / "one.jpg").string());
    for (int i = 0; i < files; ++i)
        pictures.push_back((folder / nameof(i)).string());
    for (auto _ : state) {
        const double all = convertall(pictures, out);
        const double starts = convertall(ones, out);
        state.SetIterationTime(all - starts);
        state.counters["starts_ms"] = starts * 1000;
    }
    state.counters["thumbnails_per_s"] = benchmark::Counter(files, benchmark::Counter::kIsRate);
    for (int i = 0; i < 2; ++i)
        fs::remove(out + std::to_string(i) + ".bmp");
}
BENCHMARK(ConvertThumbnail)->Arg(files)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
