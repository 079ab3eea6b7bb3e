#include "audio/wave/audiobasic.h"

#include "core/services/getters.h"
#include "core/timers/timerservice.h"
#include "platform/sound/pcm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace tolvex {
namespace {

// A timer service the benchmark ticks itself and the memory devices.
void ensure() {
    static const bool once = [] {
        if (timersslot == nullptr) trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
        plat::sound::usepcmdevice(std::make_shared<plat::sound::memorypcm>());
        return true;
    }();
    (void)once;
}

// One second of "44100 16 2": two sines at about half scale.
std::string onesecond() {
    std::string s;
    s.reserve(176400);
    for (int i = 0; i < 44100; ++i)
        for (double f : {440.0, 660.0}) {
            const auto v = uint16_t(int16_t(std::lround(16000 * std::sin(2 * M_PI * f * i / 44100))));
            s += char(v & 0xFF);
            s += char(v >> 8);
        }
    return s;
}

// What the feed does to a second of sound at a volume other than 100.
void VolumeAndLevelOneSecondAt150(benchmark::State& state) {
    ensure();
    taudiobasic engine;
    engine.setvolume(150);
    const std::string sound = onesecond();
    for (auto _ : state) {
        std::string piece = sound;
        engine.applyvolume(piece);
        benchmark::DoNotOptimize(taudiobasic::level(engine.play16bit, piece));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sound.size()));
}
BENCHMARK(VolumeAndLevelOneSecondAt150)->Unit(benchmark::kMicrosecond);

// The 200 ms tick of an engine with nothing to play or record.
void IdleTick(benchmark::State& state) {
    ensure();
    taudiobasic engine;
    for (auto _ : state)
        engine.tick(nullptr);
}
BENCHMARK(IdleTick);

} // namespace
} // namespace tolvex
