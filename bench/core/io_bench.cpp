// tio.pack and tio.unpack of 16 MB of text against one zlib compress2 at level 1, and base64.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "core/io/tio.h"

namespace {

// Settings-like text: name/value lines with varying numbers, compressible like real data.
const std::string& sampletext() {
    static const std::string text = [] {
        std::string t;
        uint32_t seed = 12345;
        // The shift binds tighter than the comparison: the loop runs until the text reaches 16
        // MiB, and the resize below cuts the last line to end exactly there.
        while (t.size() < 16u << 20) {
            // The product wraps at 32 bits, and the fixed seed gives the same text in every run.
            // The first step gives 3554416254, hence the line "entry.1254: value 13884438 of the
            // clock".
            seed = seed * 1103515245 + 12345;
            t += "entry." + std::to_string(seed % 5000) + ": value " + std::to_string(seed >> 8) + " of the clock\r\n";
        }
        t.resize(16u << 20);
        return t;
    }();
    return text;
}

void compress2_level1(benchmark::State& state) {
    const std::string& text = sampletext();
    for (auto _ : state) {
        // A caller needs its own output buffer each time, as tio.pack makes one.
        std::string out(compressBound(text.size()), '\0');
        // Goes in as the room in the buffer and comes back as the compressed size, so it has to be
        // set again each round.
        uLongf length = out.size();
        compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(text.data()),
                  text.size(), 1);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(compress2_level1)->Unit(benchmark::kMillisecond);

void tio_pack(benchmark::State& state) {
    tolvex::tio io;
    io.quiet = true;
    std::string error;
    for (auto _ : state) {
        // Packing replaces the text in place, so each round needs a new copy, made while the clock
        // is stopped.
        state.PauseTiming();
        std::string text = sampletext();
        state.ResumeTiming();
        io.pack(text, error);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sampletext().size()));
}
BENCHMARK(tio_pack)->Unit(benchmark::kMillisecond);

void uncompress_whole(benchmark::State& state) {
    std::string packed = sampletext(), error;
    tolvex::tio io;
    io.pack(packed, error);
    for (auto _ : state) {
        // uncompress must be told the room for the result, which is known here from the sample.
        // Allocating and zeroing the buffer is timed too.
        std::string out(sampletext().size(), '\0');
        uLongf length = out.size();
        // The zlib stream starts after the three bytes that pack puts in front, so both the
        // pointer and the length move by 3.
        uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(packed.data() + 3),
                   packed.size() - 3);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sampletext().size()));
}
BENCHMARK(uncompress_whole)->Unit(benchmark::kMillisecond);

void tio_unpack(benchmark::State& state) {
    tolvex::tio io;
    io.quiet = true;
    std::string packed = sampletext(), error;
    io.pack(packed, error);
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = packed;
        state.ResumeTiming();
        io.unpack(text, error);
        benchmark::DoNotOptimize(text);
    }
    // Counts unpacked bytes, as uncompress_whole does, so the two rates can be compared directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sampletext().size()));
}
BENCHMARK(tio_unpack)->Unit(benchmark::kMillisecond);

void tio_base64encode(benchmark::State& state) {
    tolvex::tio io;
    for (auto _ : state)
        benchmark::DoNotOptimize(io.base64encode(sampletext(), 76));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sampletext().size()));
}
BENCHMARK(tio_base64encode)->Unit(benchmark::kMillisecond);

void tio_base64decode(benchmark::State& state) {
    tolvex::tio io;
    const std::string text = io.base64encode(sampletext(), 76);
    for (auto _ : state)
        benchmark::DoNotOptimize(io.base64decode(text));
    // Counts the decoded bytes rather than the longer base64 text: 16,777,216 bytes take at least
    // 22,369,624 characters. Encoding and decoding rates thus share one measure.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sampletext().size()));
}
BENCHMARK(tio_base64decode)->Unit(benchmark::kMillisecond);

} // namespace
