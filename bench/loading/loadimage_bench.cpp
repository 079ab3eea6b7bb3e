// loadimage on 1024 x 1024 JPEG, GIF and BMP files against ImageMagick decoding the same bytes
// to a raw red, green, blue buffer (what "convert FILE rgb:-" does), in process through
// MagickCore so that no process start-up blurs the figures. ImageMagick runs on one thread,
// as our decoders do.
#include "imaging/codecs/gif.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/jpeg.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tolvex;

constexpr int side = 1024;

// A photograph-like picture: smooth light and colour bands with some grain.
plat::bitmap photograph() {
    plat::bitmap b(side, side);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double r = 128 + 100 * std::sin(x / 97.0) * std::cos(y / 131.0);
            const double g = 128 + 90 * std::sin((x + y) / 173.0);
            const double bl = 128 + 80 * std::cos((x - y) / 59.0);
            // The grain shifts values that lie between 28 and 228, so results stay within 22 to
            // 234. The three calls below are arguments of one call, whose order C++ leaves open,
            // so compilers may deal the grain to the channels differently.
            auto channel = [&](double v) { return std::clamp(static_cast<int>(v) + grain(random), 0, 255); };
            b.setpixel(x, y, plat::rgb(channel(r), channel(g), channel(bl)));
        }
    return b;
}

struct files {
    std::string jpeg, gif, bmp;
};

// Built on the first call and kept. The benchmarks call it for their argument, before the timed
// loop starts, so the encoding is not in the figures.
const files& shared() {
    static const files f = [] {
        files out;
        plat::bitmap picture = photograph();
        plat::encodejpeg(picture, 90, out.jpeg);
        plat::encodebmp(picture, out.bmp);
        tbitmapenhanced strip(side, side);
        strip.assign(picture);
        std::string error;
        // GIF allows at most 256 colours per image, so this file holds a reduced picture: compare
        // the two decoders on one format, not the formats with each other.
        writegif(&strip, out.gif, error);
        return out;
    }();
    return f;
}

void ours(benchmark::State& state, const std::string& data) {
    std::string copy = data, error;
    for (auto _ : state) {
        // A fresh picture each time, as ImageMagick makes one for every decoding.
        plat::bitmap target;
        if (!loadimage(&target, copy, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(target.bits());
    }
    // The byte rate counts the encoded file, not the pixels made from it, and magick counts the
    // same way.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void magick(benchmark::State& state, const std::string& data) {
    // ImageMagick is started once per process, at the first call, and the thread limit is set
    // before the first decoding.
    static const bool started = [] {
        MagickCoreGenesis(nullptr, MagickFalse);
        SetMagickResourceLimit(ThreadResource, 1);
        return true;
    }();
    (void)started;
    ImageInfo* info = AcquireImageInfo();
    ExceptionInfo* exception = AcquireExceptionInfo();
    // 1024 * 1024 * 3 = 3,145,728 bytes, one for each channel of each pixel. ExportImagePixels
    // writes columns * rows * 3 of them, so the data must hold a picture of side x side.
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 3);
    for (auto _ : state) {
        Image* image = BlobToImage(info, data.data(), data.size(), exception);
        if (!image) {
            state.SkipWithError("ImageMagick could not read the data");
            // Leaving the loop rather than the function lets info and exception still be freed
            // below.
            break;
        }
        ExportImagePixels(image, 0, 0, image->columns, image->rows, "RGB", CharPixel, pixels.data(), exception);
        benchmark::DoNotOptimize(pixels.data());
        // Freed within the round, as target is in ours, so both sides pay for it.
        DestroyImage(image);
    }
    DestroyExceptionInfo(exception);
    DestroyImageInfo(info);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_loadimage_jpeg(benchmark::State& state) {
    ours(state, shared().jpeg);
}
void BM_magick_jpeg(benchmark::State& state) {
    magick(state, shared().jpeg);
}
void BM_loadimage_gif(benchmark::State& state) {
    ours(state, shared().gif);
}
void BM_magick_gif(benchmark::State& state) {
    magick(state, shared().gif);
}
void BM_loadimage_bmp(benchmark::State& state) {
    ours(state, shared().bmp);
}
void BM_magick_bmp(benchmark::State& state) {
    magick(state, shared().bmp);
}

BENCHMARK(BM_loadimage_jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_magick_jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_loadimage_gif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_magick_gif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_loadimage_bmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_magick_bmp)->Unit(benchmark::kMillisecond);

} // namespace
