// The audio editor over 60 s of "44100 16 2": volume +25 % and a fade in of the whole sound
// against sox's vol and fade on the same data (sox's start-up, timed on a 0.1 s file, taken
// off), and the waveform painted over 1,000 columns.
#include "audio/pages/audioedit.h"

#include "bench/forms/benchform.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/sound/pcm.h"
#include "platform/sound/pcmdevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace tolvex;

// The "fade t 60" handed to sox repeats this length by hand, so change both together or the two
// fades no longer cover the same span.
constexpr int seconds = 60;

// Lives as a static in shared() until the program ends. The destructor uses the error_code form of
// remove_all, so a folder that can't be removed is ignored rather than thrown at exit.
struct fixture {
    std::unique_ptr<tvirtualform> form;
    taudioedit* editor = nullptr;
    std::string data, longfile, shortfile;
    std::filesystem::path folder;
    ~fixture() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

// The initialiser of the second static does the setup once, at the first call. Callers fetch the
// fixture before their loop, so none of this is timed.
fixture& shared() {
    static fixture f;
    static const bool made = [] {
        plat::sound::usepcmdevice(std::make_shared<plat::sound::nullpcm>());
        f.form = bench::makeform(0, [](tvirtualcontrol&, int) {});
        f.form->setbounds({0, 0, 1040, 400});
        f.editor = taudioedit::createsysptr(f.form.get(), 900);
        const int frames = 44100 * seconds;
        f.data.resize(static_cast<size_t>(frames) * 4);
        for (int i = 0; i < frames; ++i) {
            const double t = i / 44100.0;
            // The peaks leave headroom: +25 % takes 12000 to 15000 and 9000 to 11250, both under
            // 32767, so no sample clips.
            const int v[2] = {static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * t)),
                              static_cast<int16_t>(9000 * std::sin(2 * M_PI * 660 * t + 1))};
            // Interleaves the channels, low byte first, 4 bytes a frame. The right sample of frame
            // 1 starts at byte 1 * 4 + 2 = 6; a value of -2 is 0xFFFE and is stored as FE, FF.
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < 2; ++b)
                    f.data[static_cast<size_t>(i) * 4 + 2 * c + b] =
                        static_cast<char>((static_cast<uint16_t>(v[c]) >> (8 * b)) & 0xFF);
        }
        f.folder = std::filesystem::temp_directory_path() / ("tolvex-bench-aedit-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f.folder);
        f.longfile = (f.folder / "long.raw").string();
        f.shortfile = (f.folder / "short.raw").string();
        std::ofstream(f.longfile, std::ios::binary) << f.data;
        std::ofstream(f.shortfile, std::ios::binary) << f.data.substr(0, 4410 * 4);
        return true;
    }();
    (void)made;
    return f;
}

// The whole sound loaded and selected, outside the timing.
void reload(fixture& f) {
    // The effect changes data, so each pass starts from the fixture's copy; otherwise a volume
    // change would pile up from pass to pass. The selection's end is asked for last, once the new
    // sound is set up.
    f.editor->resetundo();
    f.editor->data = f.data;
    f.editor->setup(0, false);
    f.editor->selectionstart = 0;
    f.editor->selectionend = f.editor->maxms();
}

void ours(benchmark::State& state, int code) {
    fixture& f = shared();
    for (auto _ : state) {
        state.PauseTiming();
        reload(f);
        state.ResumeTiming();
        f.editor->effectsaction(code);
        benchmark::DoNotOptimize(f.editor->data.data());
    }
}

// Wall time of one sox run, shell and file reading included, or -1 when the command fails. The -D
// switches off dither, which would add work and noise.
double soxseconds(const std::string& file, const std::string& effect) {
    const std::string command =
        "sox -D -t raw -r 44100 -e signed -b 16 -c 2 " + file + " -t raw /dev/null " + effect + " 2>/dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void sox(benchmark::State& state, const std::string& effect) {
    fixture& f = shared();
    for (auto _ : state) {
        const double whole = soxseconds(f.longfile, effect), startup = soxseconds(f.shortfile, effect);
        if (whole < 0 || startup < 0) {
            state.SkipWithError("sox failed");
            break;
        }
        // With 0.080 s for the long file and 0.012 s for the short one, 0.068 s is reported. The
        // floor of a microsecond keeps timing noise from giving a zero or negative time.
        state.SetIterationTime(std::max(whole - startup, 1e-6));
    }
}

void BM_EditorVolume(benchmark::State& state) {
    ours(state, 530);
}
void BM_SoxVolume(benchmark::State& state) {
    sox(state, "vol 1.25");
}
void BM_EditorFadeIn(benchmark::State& state) {
    ours(state, 550);
}
void BM_SoxFadeIn(benchmark::State& state) {
    sox(state, "fade t 60");
}

// 1,000 columns of stereo waveform with part of it selected.
void BM_PaintWave(benchmark::State& state) {
    fixture& f = shared();
    reload(f);
    f.editor->selectionstart = 300;
    f.editor->selectionend = 600;
    plat::bitmap b(1000, 300);
    plat::canvas canvas(b);
    tvirtualcontrol* view = f.editor->waveview;
    // The border is added on both sides, so the area inside it matches the 1000 by 300 bitmap.
    view->setbounds(0, 0, 1000 + 2 * view->border, 300 + 2 * view->border);
    for (auto _ : state) {
        f.editor->paintwave(view, canvas);
        benchmark::DoNotOptimize(b.row(0));
    }
}

BENCHMARK(BM_EditorVolume)->Unit(benchmark::kMillisecond);
// Manual time makes the library report what SetIterationTime was given. The count is fixed because
// each pass starts sox twice, and a small difference would otherwise call for many passes.
BENCHMARK(BM_SoxVolume)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_EditorFadeIn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxFadeIn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PaintWave)->Unit(benchmark::kMillisecond);

} // namespace
