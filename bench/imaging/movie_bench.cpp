// The movie engine's frame work: one 320 x 240 frame of eight placements, four of them soft,
// which must keep well inside a 20 ms frame delay, and a strip of 100 such frames.
#include "imaging/formats/virtualmoviebasic.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tolvex;

void fill(tvirtualmoviebasic& m, int frames) {
    m.clear();
    m.setwidth(320);
    m.setheight(240);
    m.setcolor(plat::rgb(20, 40, 60));
    // Eight values for eight images: counting from 0, numbers 4 to 7 are the soft ones, with a
    // power below 100, a feather above 0, or both.
    m.setpowers("100,100,100,100,60,60,100,30");
    m.setfeathers("0,0,0,0,0,50,80,100");
    m.applysettings();
    for (int i = 0; i < 8; ++i) {
        auto image = std::make_unique<tbitmapenhanced>(64, 48);
        // Pixels up to about 22 from the centre (distance squared at most 500) get a colour ramp,
        // and those outside are white.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                image->setpixel(
                    x, y, (x - 32) * (x - 32) + (y - 24) * (y - 24) > 500 ? 0xFFFFFF : plat::rgb(x * 4, y * 5, i * 30));
        m.imagenames.push_back(std::to_string(i) + ".bmp");
        m.imagelist.push_back(std::move(image));
    }
    for (int f = 0; f < frames; ++f) {
        const int first = static_cast<int>(m.xs.size());
        for (int i = 0; i < 8; ++i) {
            // Every frame moves each image 3 right and 2 down, wrapping at 260 and 190.
            m.xs.push_back((i * 37 + f * 3) % 260);
            m.ys.push_back((i * 23 + f * 2) % 190);
            m.images.push_back(i);
        }
        // A frame names its placements by first and last position in the shared lists, both
        // included: frame 0 is 0 to 7, frame 1 is 8 to 15.
        m.frames.push_back({first, static_cast<int>(m.xs.size()) - 1});
    }
    // The lists were filled directly, so the flag has to be cleared by hand.
    m.empty = false;
}

void BM_movie_drawframe(benchmark::State& state) {
    tvirtualmoviebasic m;
    fill(m, 1);
    plat::bitmap target(320, 240);
    for (auto _ : state) {
        m.drawframe(0, &target, plat::clnone);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_movie_drawframe)->Unit(benchmark::kMillisecond);

void BM_movie_tostrip100(benchmark::State& state) {
    tvirtualmoviebasic m;
    fill(m, 100);
    tbitmapenhanced strip;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.tostrip(&strip));
}
BENCHMARK(BM_movie_tostrip100)->Unit(benchmark::kMillisecond);

} // namespace
