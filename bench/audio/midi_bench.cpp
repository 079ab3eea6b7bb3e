#include "audio/midi/midibasic.h"

#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sound/midiout.h"
#include "platform/sound/synth.h"
#include "platform/sys/time.h"
#include "smfbuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace tolvex {
namespace {

using namespace smf;

uint32_t now = 1000;

// A timer service without its worker, the injected tick and the null device.
struct setting {
    setting() {
        plat::sys::settickSource([] { return now; });
        resettickclock();
        programstate = 1;
        trootobject::createinslot<tmt>(&timersslot);
        programstate = 0;
        plat::sound::usedevice(std::make_shared<plat::sound::nulldevice>());
    }
};

void ensure() {
    static setting once;
}

// Notes of one track, on and off by turns, with a controller now and then.
std::string busytrack(int channel, size_t bytes) {
    std::string events;
    for (int i = 0; events.size() < bytes; ++i) {
        events += on(1, 36 + i % 48, 90, channel) + off(1, 36 + i % 48, channel);
        if (i % 16 == 0) events += ev(0, {0xB0 | channel, 7, i % 128});
    }
    return track(events);
}

void ParseOneMegabyte(benchmark::State& state) {
    ensure();
    std::string data = header(1, 16);
    for (int t = 0; t < 16; ++t)
        data += busytrack(t, 64 * 1024);
    tmidibasic midi;
    std::string error;
    for (auto _ : state) {
        benchmark::DoNotOptimize(midi.loadsmf(data, error));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["events"] = midi.eventlist(0).count() * 16.0;
}
BENCHMARK(ParseOneMegabyte)->Unit(benchmark::kMillisecond);

void DispatchTickSixteenTracks(benchmark::State& state) {
    ensure();
    std::string data = header(1, 16);
    for (int t = 0; t < 16; ++t)
        data += busytrack(t, 512 * 1024);
    tmidibasic midi;
    midi.keepopen = true;
    std::string error;
    now = 1000;
    midi.playmididata(data, error);
    for (auto _ : state) {
        now += 5; // one tick-duration: every track has one event due
        midi.tick(nullptr);
        if (!midi.playing) {
            state.PauseTiming();
            midi.start();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(DispatchTickSixteenTracks)->Unit(benchmark::kMicrosecond);

void RenderSixtySecondsOfSilence(benchmark::State& state) {
    ensure();
    const std::string path = "/tmp/tolvex-bench-silence.wav";
    plat::sound::renderdevice device(path);
    for (auto _ : state) {
        state.PauseTiming();
        now = 0;
        device.open(0);
        device.send(0, 0x6407B0); // the sound font loads at the first message: volume 100, as it is
        now = 60000 - plat::sound::renderdevice::tailms; // the tail makes it a minute
        state.ResumeTiming();
        device.close(0); // renders up to now, then the tail, and writes the file
    }
    std::remove(path.c_str());
}
BENCHMARK(RenderSixtySecondsOfSilence)->Unit(benchmark::kMillisecond);

// What the clock renders into a file at the hour: the device open since the start 12 s before,
// then the four quarter bells and the first hour strikes, each note ringing its part's time, up
// to 8 s after the hour (as bench/program/clockidle.sh measures it), and the tail on closing.
void RenderTheHourChime(benchmark::State& state) {
    ensure();
    const std::string path = "/tmp/tolvex-bench-hour.wav";
    plat::sound::renderdevice device(path);
    struct note {
        uint32_t at, ring;
        int key;
    };
    const note notes[] = {{12000, 1700, 68}, {12640, 1700, 66}, {13280, 1700, 64}, {13920, 1700, 59},
                          {15420, 2600, 52}, {18020, 2600, 52}};
    for (auto _ : state) {
        now = 0;
        device.open(0);
        // Each event in time order: a note's start or end.
        std::vector<std::pair<uint32_t, uint32_t>> events;
        for (const note& n : notes) {
            events.push_back({n.at, 0x640090u | uint32_t(n.key) << 8});
            events.push_back({n.at + n.ring, 0x000080u | uint32_t(n.key) << 8});
        }
        std::sort(events.begin(), events.end());
        now = 12000;
        device.send(0, 0x0EC0); // tubular bells
        for (const auto& [at, message] : events) {
            if (at > 20000) break;
            now = at;
            device.send(0, message);
        }
        now = 20000;
        device.close(0);
    }
    std::remove(path.c_str());
}
BENCHMARK(RenderTheHourChime)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tolvex
