/*
 * Times the password cipher on a 16 MB string in memory, each direction by itself, and on a 200 MB
 * file taken there and back through the file batch. The last argument or flag of 1 enciphers and 0
 * deciphers, with the same password both ways. The file run works in a temporary root folder that
 * it fills first and removes at the end.
 */
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/general/tbt.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "platform/sys/paths.h"

namespace {

std::string plaindata() {
    std::string s(16u << 20, '\0');
    // The bytes run 0, 16, 32, 49 and so on, and repeat every 2048, so the data is the same in
    // every run.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>((i * 131) >> 3);
    return s;
}

void zev4encipher(benchmark::State& state) {
    const std::string plain = plaindata();
    std::string error;
    for (auto _ : state) {
        // The call overwrites its text, so each round needs a fresh copy; that copy is part of the
        // measured time.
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

namespace {

// The secure file tool's batch over one 200 MB file, enciphered and deciphered back, in a folder
// of its own as drive C:. The file is held whole, so the peak memory is reported beside the time.
void securefilebatch200mb(benchmark::State& state) {
    char pattern[] = "/tmp/tolvex-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    setenv("TOLVEX_ROOT", folder.c_str(), 1);
    plat::sys::rootchanged();
    {
        // The inner scope closes the stream, so the whole file is written out before the batch
        // opens it.
        std::ofstream out(folder + "/big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 131) >> 3);
        for (int n = 0; n < 200; ++n)
            out.write(block.data(), std::streamsize(block.size()));
    }
    if (tolvex::tio* io = tolvex::getio()) io->quiet = true;
    for (auto _ : state) {
        std::string report, error;
        // The second call reads what the first one wrote, and the || skips it when enciphering
        // fails.
        if (!tolvex::tbtcryptfilesdefault(nullptr, "bench password", "C:\\big.bin", report, error, 1, false) ||
            !tolvex::tbtcryptfilesdefault(nullptr, "bench password", "C:\\big.bin.secure", report, error, 0, false))
            state.SkipWithError(error.c_str());
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 409,600 shows as 400. It is the peak of the whole process,
    // including benchmarks run earlier in it.
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * (200LL << 20));
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(securefilebatch200mb)->Unit(benchmark::kMillisecond)->Iterations(1);
