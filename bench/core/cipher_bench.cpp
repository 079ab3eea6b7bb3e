#include <benchmark/benchmark.h>

#include <string>

#include "core/general/tbt.h"

namespace {

std::string plaindata() {
    std::string s(16u << 20, '\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>((i * 131) >> 3);
    return s;
}

void zev4encipher(benchmark::State& state) {
    const std::string plain = plaindata();
    std::string error;
    for (auto _ : state) {
        std::string text = plain;
        if (!tolvex::tbtcryptinplace("bench password", text, error, 1000, 1)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}

void zev4decipher(benchmark::State& state) {
    std::string enciphered = plaindata(), error;
    tolvex::tbtcryptinplace("bench password", enciphered, error, 1000, 1);
    for (auto _ : state) {
        std::string text = enciphered;
        if (!tolvex::tbtcryptinplace("bench password", text, error, 1000, 0)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(enciphered.size()));
}

} // namespace

BENCHMARK(zev4encipher)->Unit(benchmark::kMillisecond);
BENCHMARK(zev4decipher)->Unit(benchmark::kMillisecond);
