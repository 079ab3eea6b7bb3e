// The image viewer on the headless back end, an 800 x 500 image area and an 8,192 x 8,192 JPEG:
// a 7-pixel drag step in the top-left view and its repaint, the same with rotate right, best
// view to top left and back (repaints only), and selecting a file with its decode and first
// paint. Judgement goals: pan steps under 5 ms, zoom under 20 ms.
#include "bench/forms/benchform.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/jpeg.h"
#include "platform/sys/paths.h"
#include "toolkit/nav/virtualnav.h"
#include "tools/imageviewer/browserbasic.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace tolvex;
namespace fs = std::filesystem;

constexpr int side = 8192, areawidth = 800, areaheight = 500;

struct viewerbench {
    fs::path folder = fs::temp_directory_path() / ("tolvex-bench-viewer-" + std::to_string(::getpid()));
    std::unique_ptr<tvirtualform> form;
    tvirtualbrowserbasic* page = nullptr;
    plat::bitmap screen{areawidth, areaheight};

    viewerbench() {
        fs::create_directories(folder / "pics");
        setenv("TOLVEX_ROOT", folder.c_str(), 1);
        setenv("HOME", (folder / "home").c_str(), 1);
        plat::sys::rootchanged();
        // A picture with detail everywhere, so that the JPEG decodes at its full cost.
        plat::bitmap picture(side, side);
        for (int y = 0; y < side; ++y) {
            uint8_t* row = picture.row(y);
            for (int x = 0; x < side; ++x, row += 3) {
                row[0] = uint8_t(x ^ y);
                row[1] = uint8_t(x + 2 * y);
                row[2] = uint8_t(3 * x - y);
            }
        }
        std::string jpeg;
        plat::encodejpeg(picture, 90, jpeg);
        for (const char* name : {"a.jpg", "b.jpg"})
            std::ofstream(folder / "pics" / name, std::ios::binary).write(jpeg.data(), std::streamsize(jpeg.size()));
        form = bench::makeform(0, [](tvirtualcontrol&, int) {});
        form->addcontrol(nullptr, "pages", "", 3);
        page = tvirtualbrowserbasic::create(form.get(), "", "", 500);
        getstorage()->settext(500, "folder: C:\\pics\\\r\n");
        page->settingsnotify(2);
        page->imagearea->setbounds(0, 0, areawidth + 2 * page->imagearea->border,
                                   areaheight + 2 * page->imagearea->border);
        select("a.jpg");
        paint();
    }
    ~viewerbench() {
        form.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void select(const std::string& name) {
        for (int i = page->nav->firstfile; i < page->nav->rowcount; ++i)
            if (page->nav->itempath(i).ends_with(name)) page->nav->setitemindex(i);
    }
    void paint() {
        plat::canvas canvas(screen);
        page->paintimage(page->imagearea, canvas);
    }
};

viewerbench& bench() {
    static viewerbench b;
    return b;
}

void panstep(benchmark::State& state, int adjustment) {
    viewerbench& b = bench();
    b.page->setview(viewtopleft);
    b.page->setadjustment(adjustment);
    b.paint();
    int step = 0;
    for (auto _ : state) {
        // A drag of 7 pixels to the left and up, and back after a while.
        const int d = (step++ / 100) % 2 == 0 ? -7 : 7;
        b.page->offsetx += d;
        b.page->offsety += d;
        b.paint();
    }
    if (b.page->shown->cellwidth() != side) state.SkipWithError(("the picture did not load: " + b.page->lasterror).c_str());
}

void BM_ViewerPanStep(benchmark::State& state) {
    panstep(state, adjustnone);
}
BENCHMARK(BM_ViewerPanStep)->Name("ViewerPanStep/8192")->Unit(benchmark::kMillisecond);

void BM_ViewerRotatedPanStep(benchmark::State& state) {
    panstep(state, adjustrotateright);
}
BENCHMARK(BM_ViewerRotatedPanStep)->Name("ViewerRotatedPanStep/8192")->Unit(benchmark::kMillisecond);

void BM_ViewerZoom(benchmark::State& state) {
    viewerbench& b = bench();
    b.page->setadjustment(adjustnone);
    for (auto _ : state) {
        b.page->setview(viewbest);
        b.paint();
        b.page->setview(viewtopleft);
        b.paint();
    }
}
BENCHMARK(BM_ViewerZoom)->Name("ViewerZoom/8192")->Unit(benchmark::kMillisecond);

void BM_ViewerDecode(benchmark::State& state) {
    viewerbench& b = bench();
    b.page->setview(viewbest);
    int n = 0;
    for (auto _ : state) {
        b.select(n++ % 2 == 0 ? "b.jpg" : "a.jpg");
        b.paint();
    }
    if (b.page->shown->cellwidth() != side) state.SkipWithError("the picture did not load");
}
BENCHMARK(BM_ViewerDecode)->Name("ViewerDecode/8192")->Unit(benchmark::kMillisecond);

} // namespace
