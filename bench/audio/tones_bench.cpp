#include "audio/services/audioservices.h"
#include "audio/sounds/toneplayer.h"
#include "core/services/getters.h"
#include "platform/sound/pcm.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace tolvex {
namespace {

tass* audio() {
    static tass* service = [] {
        plat::sound::usepcmdevice(std::make_shared<plat::sound::memorypcm>());
        usetonesforbeeps();
        return getaudiostreams();
    }();
    return service;
}

// A tune as the chooser plays it, from the text to the buffers written on the memory output.
void PlayPcSpeaker(benchmark::State& state, const std::string& tune) {
    tass* service = audio();
    for (auto _ : state)
        service->playpcspeaker(tune);
    stoptones();
}

// Beep 6: ten bursts of 250 ms, 50 ms apart.
void PcSpeakerBeepSix(benchmark::State& state) {
    PlayPcSpeaker(state, "PCS1#10,50,50");
}
BENCHMARK(PcSpeakerBeepSix)->Unit(benchmark::kMillisecond);

// 10,000 groups of half a second: rendered to the 60 s cap.
void PcSpeakerTenThousandGroups(benchmark::State& state) {
    std::string tune = "PCS1#";
    for (int i = 0; i < 10000; ++i)
        tune += "1,0,100|";
    PlayPcSpeaker(state, tune);
}
BENCHMARK(PcSpeakerTenThousandGroups)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tolvex
