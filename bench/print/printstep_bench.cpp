// One step of a print run from a folder of 12 pictures (800 x 600) onto a Generic PDF queue of
// a private scheduler: load the next picture, apply the options, make the page's PDF and hand
// it to the scheduler. Beside it the scheduler's own client (lp) submits one such page already
// made as a PDF, in the same run. Needs root (the scheduler).
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/timerservice.h"
#include "imaging/loading/imagefiles.h"
#include "net/tools/tools.h"
#include "platform/print/pdfpage.h"
#include "platform/sys/paths.h"
#include "tests/support/privatecups.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// This description comes with the cups-filters package, which must be installed for the queue to
// be made from it.
const char* const genericpdf = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// A photograph-like picture: gradients with a little texture.
plat::bitmap picture(int width, int height, int seed) {
    plat::bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = b.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // The seed shifts the gradient, and the cast wraps it at 256: in the last of 800
            // columns, 254 + 220 = 474 is stored as 218. This makes the twelve pictures differ.
            p[0] = uint8_t(x * 255 / width + seed);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t((x * 7 + y * 13 + seed) & 63);
        }
    }
    return b;
}

struct scheduler {
    std::unique_ptr<privatecups> cups;
    std::string problem, folder;
    // Sets up the queue first, then the environment, then the pictures. On a failed start folder
    // stays empty and problem holds the reason.
    scheduler() {
        cups = std::make_unique<privatecups>();
        problem = cups->problem;
        if (!problem.empty()) return;
        cups->run("/usr/sbin/lpadmin -p pdf -E -v file:///dev/null -P " + std::string(genericpdf) +
                  " -o PageSize=A4");
        cups->run("/usr/sbin/lpadmin -d pdf");
        setenv("CUPS_SERVER", cups->socket().c_str(), 1);
        setenv("TOLVEX_PRINT", "cups", 1);
        setenv("HOME", cups->path("tmp").c_str(), 1);
        setenv("TOLVEX_ROOT", cups->path("tmp").c_str(), 1);
        unsetenv("PRINTER");
        unsetenv("LPDEST");
        std::filesystem::create_directories(cups->path("tmp/pictures"));
        // The seeds run from 0 to 220 in steps of 20, and the names from p10 to p21. Starting at
        // 10 keeps every number at two digits, so sorting by name gives the same order as sorting
        // by number.
        for (int i = 0; i < 12; ++i) {
            plat::bitmap b = picture(800, 600, i * 20);
            std::string error;
            tolvex::saveimagefile(&b, "C:\\pictures\\p" + std::to_string(10 + i) + ".bmp", error);
        }
        folder = "C:\\pictures";
    }
};

// One scheduler and one set of pictures serve both benchmarks; the setup is paid on the first
// call, outside the timed loops.
scheduler& shared() {
    static scheduler s;
    return s;
}

// The choices are filled in before printstep(0), which runs once ahead of the loop and once after
// it, outside the timing. Each timed pass is a single printstep(1).
void BM_PrintStepOfAFolderPage(benchmark::State& state) {
    if (geteuid() != 0) return state.SkipWithError("the private scheduler needs root");
    scheduler& s = shared();
    if (!s.problem.empty()) return state.SkipWithError(s.problem.c_str());
    tolvex::gettimers();
    tolvex::tmisc* misc = tolvex::getmisc();
    misc->sethasprinter(misc->defaultprinter());
    tolvex::ttools* tools = tolvex::gettools();
    tools->loadlocalprinters();
    tools->loadvirtualprinters("", true);
    tools->listmap = {0};
    // Cleared first, so that no choice left from earlier use affects the run; only the fields set
    // below differ from their initial values.
    tools->choices = {};
    tools->choices.source = 5;
    tools->choices.printfromfolder = s.folder;
    tools->choices.number = true;
    tools->printstep(0);
    int printed = 0;
    for (auto _ : state) {
        // The success of a step is read from pagecounter: if it has not moved, no page was
        // printed, and the loop stops rather than time an empty step.
        const int before = tools->pagecounter;
        tools->printstep(1);
        if (tools->pagecounter == before) {
            state.SkipWithError("no page printed");
            break;
        }
        ++printed;
        // The scheduler finishes the job off the clock, so a step is not charged for the page
        // before it.
        state.PauseTiming();
        s.cups->idle();
        state.ResumeTiming();
    }
    state.counters["pages"] = printed;
    tools->printstep(0);
}
// One iteration for each of the twelve pictures; a change to either number should be matched in
// the other.
BENCHMARK(BM_PrintStepOfAFolderPage)->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_LpSubmitsOnePagePdf(benchmark::State& state) {
    if (geteuid() != 0) return state.SkipWithError("the private scheduler needs root");
    scheduler& s = shared();
    if (!s.problem.empty()) return state.SkipWithError(s.problem.c_str());
    // Uses seed 0, the same pixels as p10, at the size the folder's pictures have, so that the two
    // benchmarks submit comparable pages.
    const std::string pdf = plat::print::pdfpage(picture(800, 600, 0), {21000, 29700, 0, 0, 21000, 29700});
    const std::string file = s.cups->path("tmp/page.pdf");
    std::ofstream(file, std::ios::binary) << pdf;
    for (auto _ : state) {
        // The time includes starting the lp process, as run returns its output only once the
        // command has written it.
        if (s.cups->run("/usr/bin/lp -d pdf " + file).find("request id") == std::string::npos)
            state.SkipWithError("lp failed");
        state.PauseTiming();
        s.cups->idle();
        state.ResumeTiming();
    }
}
// The same count as the folder benchmark, so both averages rest on twelve jobs.
BENCHMARK(BM_LpSubmitsOnePagePdf)->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace
