// The print server on the fake printing back end: the request hook storing a 26 MB job (an A4
// page at 300 dpi as a 24-bit BMP; judgement goal 150 ms) and processjob printing it (500 ms).
// Beside them, writing the same bytes to a file of the same folder: the floor the store stands on.
#include "bench/forms/benchform.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "net/server/serverbasic.h"
#include "net/tools/tools.h"
#include "net/udp/udpbasic.h"
#include "platform/gfx/bmp.h"
#include "platform/net/sockets.h"
#include "platform/print/print.h"
#include "platform/sys/paths.h"
#include "tools/printserver/printserver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace tolvex;
namespace fs = std::filesystem;

// 210 mm / 25.4 x 300 is 2480.3 and 297 mm / 25.4 x 300 is 3507.9, rounded to whole pixels.
constexpr int a4width = 2480, a4height = 3508; // 300 dpi

// The fixture the benchmarks share: a temporary root folder, a form with the print server's page
// on it, and the encoded job. server is a plain pointer, used only while form lives.
struct printbench {
    // The process id keeps two runs at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("tolvex-bench-pserver-" + std::to_string(::getpid()));
    std::unique_ptr<tvirtualform> form;
    tprintserver* server = nullptr;
    std::string job;

    printbench() {
        fs::create_directories(folder);
        // The environment is set before rootchanged, and both come before the storage and the
        // server are made, so that these start from the temporary root.
        setenv("TOLVEX_ROOT", folder.c_str(), 1);
        setenv("HOME", (folder / "home").c_str(), 1);
        plat::sys::rootchanged();
        plat::net::setloopbackonly(true);
        // An A4 printer at 300 dpi: sheet and printable area in hundredths of millimetres.
        plat::print::setfake({{"A4", {a4width, a4height, 300, 21000, 29700, 0, 0}, false}}, "A4");
        getmisc()->sethasprinter(true);
        getstorage();
        form = bench::makeform(0, [](tvirtualcontrol&, int) {});
        form->addcontrol(nullptr, "pages", "", 3);
        server = tprintserver::create(form.get(), "", "", 500);
        server->server->setports("0");
        server->notifier->setports("0");
        plat::bitmap page(a4width, a4height);
        // The sum wraps at 256, so x = 200 and y = 100 store 44. The rows take 2480 x 3 = 7440
        // bytes, a multiple of 4 that needs no BMP padding, which makes 26,099,520 bytes of
        // pixels.
        for (int y = 0; y < a4height; ++y)
            for (int x = 0; x < a4width * 3; ++x)
                page.row(y)[x] = uint8_t(x + y);
        plat::encodebmp(page, job);
    }
    ~printbench() {
        // The form goes first, while the fake printer and the folder still exist. The error code
        // keeps a failed removal from throwing out of the destructor.
        form.reset();
        plat::print::clearfake();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Calls the request hook directly, without a socket. The header goes in as the request and is
    // read back as the answer, where status 200 means the job was accepted.
    bool post() {
        tclientremote connection;
        connection.clientaddress = 0x0100007F;
        std::string header = "POST /raw.html HTTP/1.0\r\nContent-Length: " + std::to_string(job.size()) + "\r\n\r\n";
        // A copy leaves job whole for the next post; its cost is part of the timed store.
        std::string body = job;
        bool pending = true;
        server->request(connection, header, pending, body);
        return header.find(" 200 ") != std::string::npos;
    }
    std::string jobfolder() const {
        std::string f;
        server->jobfolder(f);
        return plat::sys::nativepath(f);
    }
    void clearjobs() {
        for (const auto& e : fs::directory_iterator(jobfolder()))
            fs::remove(e.path());
        // The files were deleted without the server's part, so it reads the folder again.
        server->readjobs();
    }
};

// Built on first use and kept until the program ends, so the page is encoded once for all three
// benchmarks.
printbench& bench() {
    static printbench b;
    return b;
}

void BM_PrintServerStoresAnA4Job(benchmark::State& state) {
    printbench& b = bench();
    b.clearjobs();
    for (auto _ : state) {
        if (!b.post()) state.SkipWithError("the job was refused");
        state.PauseTiming();
        // Cleared with the clock stopped, so each store meets an empty folder and the deletion is
        // not counted.
        b.clearjobs();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.job.size()));
}
BENCHMARK(BM_PrintServerStoresAnA4Job)->Unit(benchmark::kMillisecond);

void BM_YardstickWritesTheSameBytes(benchmark::State& state) {
    printbench& b = bench();
    const std::string file = b.jobfolder() + "/yardstick.bin";
    for (auto _ : state) {
        // The temporary stream closes at the end of this statement, so flushing its buffer to the
        // file falls inside the timed part.
        std::ofstream(file, std::ios::binary).write(b.job.data(), std::streamsize(b.job.size()));
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.job.size()));
}
BENCHMARK(BM_YardstickWritesTheSameBytes)->Unit(benchmark::kMillisecond);

void BM_PrintServerPrintsAnA4Job(benchmark::State& state) {
    printbench& b = bench();
    b.clearjobs();
    for (auto _ : state) {
        state.PauseTiming();
        if (!b.post()) state.SkipWithError("the job was refused");
        // Emptied before each print, so that the check after processjob can ask for exactly one
        // job.
        plat::print::fakejobs().clear();
        state.ResumeTiming();
        b.server->processjob();
        state.PauseTiming();
        if (plat::print::fakejobs().size() != 1) state.SkipWithError("the job was not printed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrintServerPrintsAnA4Job)->Unit(benchmark::kMillisecond);

} // namespace
