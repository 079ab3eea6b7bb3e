// One A4 page at 300 dpi (2,480 x 3,508) printed through printimage to a queue of a private
// scheduler whose description says A4 and 300 dpi, beside the scheduler's own client (lp)
// submitting the same page as a PDF file in the same run. Needs root (the scheduler).
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/timerservice.h"
#include "net/tools/tools.h"
#include "platform/print/pdfpage.h"
#include "tests/support/privatecups.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// Page size and resolution together give the pixels the benchmark checks for: 595.28 points / 72 x
// 300 is 2,480.3 and 841.89 / 72 x 300 is 3,507.9, hence 2,480 x 3,508. The imageable area is the
// whole sheet, and the "-" in cupsFilter means that PDF goes on without a filter program.
const char* const a4ppd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "A4.PPD"
*Manufacturer: "Bench"
*Product: "(A4)"
*ModelName: "A4"
*ShortNickName: "A4"
*NickName: "A4"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*cupsFilter: "application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595.28 841.89]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595.28 841.89]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595.28 841.89"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595.28 841.89"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: 300dpi
*Resolution 300dpi/300 dpi: ""
*CloseUI: *Resolution
)ppd";

struct scheduler {
    std::unique_ptr<privatecups> cups;
    std::string problem;
    // A failed start leaves its reason in problem and sets up no queue, so callers test problem
    // first. Otherwise the environment is changed for the whole process, and the commands it
    // starts inherit it.
    scheduler() {
        cups = std::make_unique<privatecups>();
        problem = cups->problem;
        if (!problem.empty()) return;
        cups->write("a4.ppd", a4ppd);
        // After -p, -E enables the queue and lets it accept jobs; /dev/null as the device throws
        // the output away.
        cups->run("/usr/sbin/lpadmin -p a4 -E -v file:///dev/null -P " + cups->path("a4.ppd"));
        cups->run("/usr/sbin/lpadmin -d a4");
        setenv("CUPS_SERVER", cups->socket().c_str(), 1);
        setenv("TOLVEX_PRINT", "cups", 1);
        // With a home of its own the user's lpoptions file cannot choose another default queue;
        // PRINTER and LPDEST, removed next, could override the default too.
        setenv("HOME", cups->path("tmp").c_str(), 1);
        unsetenv("PRINTER");
        unsetenv("LPDEST");
    }
};

// Built on the first call and kept until the process ends, so both benchmarks use one scheduler
// and a failed start is not tried again.
scheduler& shared() {
    static scheduler s;
    return s;
}

// A photograph-like page: smooth gradients with a little texture, so that it does not compress
// to nothing.
plat::bitmap page(int width, int height) {
    plat::bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = b.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // Multiplied before dividing, since x / width alone is 0 in integers. With a width of
            // 2,480, x = 1,240 gives 127 and the last column 254.
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t((x * 7 + y * 13) & 63);
        }
    }
    return b;
}

void BM_PrintImageA4At300Dpi(benchmark::State& state) {
    // Tested before shared(), so that no scheduler is started without root.
    if (geteuid() != 0) return state.SkipWithError("the private scheduler needs root");
    scheduler& s = shared();
    if (!s.problem.empty()) return state.SkipWithError(s.problem.c_str());
    tolvex::gettimers();
    tolvex::tmisc* misc = tolvex::getmisc();
    misc->sethasprinter(misc->defaultprinter());
    tolvex::ttools* tools = tolvex::gettools();
    tools->loadlocalprinters();
    // The sizes are 10,000 times the pixel count: 24,800,000 gives 2,480. Any fraction is cut off
    // before the check.
    const int w = int(tools->printerwidth(0) / 10000), h = int(tools->printerheight(0) / 10000);
    if (w != 2480 || h != 3508) return state.SkipWithError("the queue's page is not A4 at 300 dpi");
    plat::bitmap picture = page(w, h);
    for (auto _ : state) {
        std::string error;
        if (!tools->printimage(0, &picture, error, 1, 1, 1, false, false, "bench")) state.SkipWithError(error.c_str());
        // The wait for the queue to empty is not timed, and it keeps one job's processing from
        // slowing the next submission.
        state.PauseTiming();
        s.cups->idle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrintImageA4At300Dpi)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same page as a PDF file, handed to the scheduler by its own client.
void BM_LpSubmitsTheSamePdf(benchmark::State& state) {
    if (geteuid() != 0) return state.SkipWithError("the private scheduler needs root");
    scheduler& s = shared();
    if (!s.problem.empty()) return state.SkipWithError(s.problem.c_str());
    // Made once, ahead of the loop, so the timing covers the client's submission and not the
    // making of the PDF.
    const std::string pdf = plat::print::pdfpage(page(2480, 3508), {21000, 29700, 0, 0, 21000, 29700});
    const std::string file = s.cups->path("tmp/page.pdf");
    // The unnamed stream closes at the end of this statement, so the file is complete before lp
    // reads it.
    std::ofstream(file, std::ios::binary) << pdf;
    for (auto _ : state) {
        // lp answers an accepted job with a line that holds "request id"; without it the
        // submission counts as failed.
        if (s.cups->run("/usr/bin/lp -d a4 " + file).find("request id") == std::string::npos)
            state.SkipWithError("lp failed");
        state.PauseTiming();
        s.cups->idle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LpSubmitsTheSamePdf)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
