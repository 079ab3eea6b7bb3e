// The audio pages' own work: one 100 ms tick of the recorder while it records (labels, the
// level of the new sound, the chart and the append to its file), and one feed of the player
// page that reads a second of sound from a file and queues it on the engine. Files go to a
// temporary root of the benchmark's own.
#include "audio/pages/audioplay.h"
#include "audio/pages/audiorecord.h"
#include "audio/wave/audiobasic.h"
#include "bench/forms/benchform.h"
#include "core/timers/tickclock.h"
#include "platform/sound/pcm.h"
#include "platform/sys/paths.h"
#include "toolkit/controls/virtualscrollbar.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace tolvex;

// A root of the benchmark's own, removed at the end.
struct scratch {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvex-bench-pages-" + std::to_string(::getpid()));
    scratch() {
        std::filesystem::create_directories(folder / "music");
        setenv("TOLVEX_ROOT", folder.c_str(), 1);
        plat::sys::rootchanged();
        plat::sound::usepcmdevice(std::make_shared<plat::sound::memorypcm>());
    }
    ~scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

scratch& root() {
    static scratch s;
    return s;
}

void RecorderTickWhileRecording(benchmark::State& state) {
    root();
    auto form = bench::makeform(0, [](tvirtualcontrol&, int) {});
    auto* recorder = dynamic_cast<taudiorecord*>(form->addcontrol(form->rootpage, "audiorecord", "", placerow));
    if (recorder == nullptr) {
        state.SkipWithError("no recorder");
        return;
    }
    recorder->outputfolder = "C:\\rec\\";
    recorder->triggerbar->setposition(70); // trigger 30
    recorder->scrollchanged(recorder->triggerbar);
    const std::string loud(8800, char(0x7F)); // 100 ms of "44100 16 1" at full scale
    for (auto _ : state) {
        recorder->engine->recorded = loud;
        recorder->engine->recordlevel = 100;
        recorder->tick();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(loud.size()));
    form.reset();
    std::error_code ec;
    std::filesystem::remove_all(root().folder / "rec", ec);
}
// Each tick appends 8,800 bytes: the count is fixed so the file stays small.
BENCHMARK(RecorderTickWhileRecording)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void PlayerFeedOfOneSecond(benchmark::State& state) {
    root();
    std::ofstream(root().folder / "music" / "ten.as44", std::ios::binary) << std::string(1760000, char(3));
    auto form = bench::makeform(0, [](tvirtualcontrol&, int) {});
    auto* player = dynamic_cast<taudioplay*>(form->addcontrol(form->rootpage, "audioplay", "", placerow));
    if (player == nullptr) {
        state.SkipWithError("no player");
        return;
    }
    player->currentfile = "C:\\music\\ten.as44";
    player->engine->setplayformat("44100 16 2");
    player->playing = true;
    player->updatetime(true);
    for (auto _ : state) {
        player->timebar->setposition(0);
        player->engine->clearplay();
        player->feed();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * player->engine->playbytespersecond);
    form.reset();
}
BENCHMARK(PlayerFeedOfOneSecond)->Unit(benchmark::kMicrosecond);

} // namespace
