// The audio format service on 60 s of "44100 16 2": conversion to "22050 16 1" and to
// "48000 16 2" against sox doing the same with its quick resampler, and to "44100 8 2" against
// sox changing the depth alone (sox's start-up, timed on a 0.1 s file, taken off), and text
// audio encoding and decoding.
#include "audio/services/audioservices.h"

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

// At 44100 frames a second and 4 bytes a frame, this makes 2,646,000 frames or 10,584,000 bytes.
constexpr int seconds = 60;

// Kept as a static in shared(), so the folder goes when the program ends. A removal that fails is
// reported to ec and ignored, since a destructor must not throw.
struct sound {
    std::string data, text, longfile, shortfile;
    std::filesystem::path folder;
    ~sound() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

// Setup runs once, inside the initialiser of the second static, whichever benchmark asks first.
// The others get the same sound, which they take as const and copy before changing.
sound& shared() {
    static sound s;
    static const bool made = [] {
        const int frames = 44100 * seconds;
        s.data.resize(static_cast<size_t>(frames) * 4);
        for (int i = 0; i < frames; ++i) {
            const double t = i / 44100.0;
            const auto left = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * t));
            const auto right = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 660 * t + 1));
            // Writes both samples of frame i low byte first, left at offset 0 and right at offset
            // 2. For frame 2 the left sample takes bytes 8 and 9, the right one 10 and 11. Going
            // through uint16_t makes the shift work on the bare bit pattern of negative values.
            for (int b = 0; b < 2; ++b) {
                s.data[static_cast<size_t>(i) * 4 + b] =
                    static_cast<char>((static_cast<uint16_t>(left) >> (8 * b)) & 0xFF);
                s.data[static_cast<size_t>(i) * 4 + 2 + b] =
                    static_cast<char>((static_cast<uint16_t>(right) >> (8 * b)) & 0xFF);
            }
        }
        tass ass;
        std::string spec = "44100 16 2", error;
        // The encoder works in place on a copy, so data stays PCM for the other benchmarks while
        // text becomes the input of the decoding one.
        s.text = s.data;
        ass.encodeaudio(s.text, spec, error, "x.txt");
        s.folder = std::filesystem::temp_directory_path() / ("tolvex-bench-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(s.folder);
        s.longfile = (s.folder / "long.raw").string();
        s.shortfile = (s.folder / "short.raw").string();
        // Each unnamed stream closes at the end of its own statement, so both files are complete
        // before sox opens them. The short one holds 4410 frames, 17,640 bytes.
        std::ofstream(s.longfile, std::ios::binary) << s.data;
        std::ofstream(s.shortfile, std::ios::binary) << s.data.substr(0, 4410 * 4);
        return true;
    }();
    (void)made;
    return s;
}

void convert_ours(benchmark::State& state, const char* target) {
    const sound& s = shared();
    tass ass;
    std::string error;
    for (auto _ : state) {
        // The conversion replaces the string it is given, so each pass needs a new copy. The copy
        // is made inside the timed loop and counts in the result.
        std::string data = s.data;
        ass.convert("44100 16 2", target, error, data);
        benchmark::DoNotOptimize(data.data());
    }
}

// Word order matters to sox: format options apply to the file named after them, and effects follow
// the output file. So output stands before /dev/null and effects behind it. With -D, going down to
// 8 bits adds no dither. A failed command gives -1.
double soxseconds(const std::string& file, const std::string& effects, const std::string& output) {
    const std::string command = "sox -D -t raw -r 44100 -e signed -b 16 -c 2 " + file + " -t raw " + output +
                                " /dev/null " + effects + " 2>/dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void convert_sox(benchmark::State& state, const char* effects, const char* output = "") {
    const sound& s = shared();
    for (auto _ : state) {
        // The short run also processes its own 0.1 s of sound, so the difference stands for 59.9 s
        // of work rather than the full 60.
        const double whole = soxseconds(s.longfile, effects, output), startup = soxseconds(s.shortfile, effects, output);
        if (whole < 0 || startup < 0) {
            state.SkipWithError("sox failed");
            break;
        }
        // A difference lost in timing noise is raised to one microsecond, as the time reported
        // should stay above zero.
        state.SetIterationTime(std::max(whole - startup, 1e-6));
    }
}

void BM_ConvertTo22050Mono(benchmark::State& state) {
    convert_ours(state, "22050 16 1");
}
void BM_ConvertTo48000Stereo(benchmark::State& state) {
    convert_ours(state, "48000 16 2");
}
void BM_SoxTo22050Mono(benchmark::State& state) {
    // Effects run in the order given: mixing down to one channel first leaves the resampler half
    // the samples.
    convert_sox(state, "channels 1 rate -q 22050");
}
void BM_SoxTo48000Stereo(benchmark::State& state) {
    convert_sox(state, "rate -q 48000");
}

// The depth alone changes: a copy of every frame, no resampling.
void BM_ConvertTo8Bit(benchmark::State& state) {
    convert_ours(state, "44100 8 2");
}
void BM_SoxTo8Bit(benchmark::State& state) {
    // No effect is needed here, as the output options alone change the depth; 8-bit wave samples
    // are unsigned, hence the encoding.
    convert_sox(state, "", "-e unsigned -b 8");
}

void BM_TextAudioEncode(benchmark::State& state) {
    const sound& s = shared();
    tass ass;
    std::string error;
    for (auto _ : state) {
        // Both strings are made anew in each pass, so every encoding starts from the same PCM and
        // the same format text.
        std::string data = s.data, spec = "44100 16 2";
        ass.encodeaudio(data, spec, error, "x.txt");
        benchmark::DoNotOptimize(data.data());
    }
}

void BM_TextAudioDecode(benchmark::State& state) {
    const sound& s = shared();
    tass ass;
    std::string error;
    for (auto _ : state) {
        // Starts from the text encoded during setup, copied in each pass because decoding works in
        // place too.
        std::string data = s.text, spec;
        ass.decodeaudio(data, spec, error, "");
        benchmark::DoNotOptimize(data.data());
    }
}

BENCHMARK(BM_ConvertTo22050Mono)->Unit(benchmark::kMillisecond);
// The time comes from SetIterationTime; without manual time the start-up run would be counted as
// well.
BENCHMARK(BM_SoxTo22050Mono)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertTo48000Stereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxTo48000Stereo)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertTo8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxTo8Bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextAudioEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextAudioDecode)->Unit(benchmark::kMillisecond);

} // namespace
