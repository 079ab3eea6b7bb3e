// A second plain start while a first one runs, from spawn to exit; and a request from a linked
// instance, from its send to the host's receiver, on the host's own 200 ms tick.
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/app/app.h"
#include "core/services/shellservices.h"
#include "platform/sys/paths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Measures two dealings between processes: a second program start that must give way to a running
// one, and a request sent from a forked child to this process. Each benchmark first sets up a
// temporary root and points the environment at it, so that children inherit it through environ or
// fork. Children are reaped before that root is deleted.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A root, home and temporary folder of the benchmark's own, for this process and its children.
struct privateroot {
    fs::path root, program;
    privateroot() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tolvex-bench-XXXXXX";
        root = mkdtemp(pattern);
        // The program finds its drive and name through its own path, which must lie in the root.
        program = root / "prog" / "tolvex";
        fs::create_directories(program.parent_path());
        fs::copy_file(TOLVEX_PROGRAM, program);
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "home/.local/share/Orvel Vavuzeruvuz/System/Critical/Settings");
        std::ofstream(root / "home/.local/share/Orvel Vavuzeruvuz/System/Critical/Settings/tolvex.menu")
            << "3.00.24100";
        // The 1 in these calls replaces values inherited from the caller's shell, so an outer
        // setting can't leak into the children.
        setenv("TOLVEX_ROOT", root.c_str(), 1);
        plat::sys::rootchanged();
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        setenv("TOLVEX_BACKEND", "headless", 1);
        setenv("TOLVEX_SOUND", "null", 1);
        setenv("TOLVEX_NET", "loopback", 1);
    }
    ~privateroot() {
        // With an error code remove_all reports failure without throwing, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

pid_t spawn(const fs::path& exe, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = exe.string();
    argv.push_back(program.data());
    // argv holds bare pointers into program and copy, so both are complete before the pointers are
    // taken and live until posix_spawn returns.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

bool waitfor(const fs::path& file) {
    // Polls for up to 30 seconds, 3000 times 10 ms, and the last check decides the result.
    for (int i = 0; i < 3000 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file);
}

void secondstart(benchmark::State& state) {
    privateroot root;
    const pid_t first = spawn(root.program, {});
    const fs::path presence = root.root / "tmp" / ("tolvex-" + std::to_string(getuid())) / "Orvel Vavuzeruvuz" /
                              ("zr-presence.Tolvex." + std::to_string(first) + ".txt");
    if (first < 0 || !waitfor(presence)) {
        state.SkipWithError("the first instance did not start");
        return;
    }
    for (auto _ : state) {
        const pid_t second = spawn(root.program, {});
        int status = 0;
        waitpid(second, &status, 0);
        // Exit code 1 is the expected outcome of a second start; any other end marks the benchmark
        // as failed.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) state.SkipWithError("the second start ran");
    }
    kill(first, SIGTERM);
    int status = 0;
    waitpid(first, &status, 0);
}
BENCHMARK(secondstart)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly();

double monotonicms() {
    // On Linux the steady clock is common to all processes, so a time taken in the child can be
    // subtracted from one taken here.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The host is this process, on its real timer service; each sender is a child.
void handover(benchmark::State& state) {
    privateroot root;
    using namespace tolvex;
    apphandle = getpid();
    tpg* host = getpg();
    double received = 0;
    host->sethostreceiver([&](tobjectex*, const std::string&) { received = monotonicms(); });
    for (auto _ : state) {
        // Zero means not yet arrived; it is cleared before the fork so that the wait below can't
        // end on the previous round's time.
        received = 0;
        int pipefd[2];
        if (pipe(pipefd) != 0) break;
        const pid_t sender = fork();
        if (sender == 0) {
            // After the fork apphandle still holds the host's process id, so the link names the
            // host and not the child, for instance "host.1234.tmp".
            hostlink = "host." + std::to_string(apphandle) + ".tmp";
            const double sent = monotonicms();
            tpg linked;
            linked.sendtohost("open: x", false);
            (void)!write(pipefd[1], &sent, sizeof sent);
            // _exit skips destructors and exit handlers, so the child doesn't delete the root that
            // the parent still uses.
            _exit(0);
        }
        // With the parent's copy of the write end closed, the read below meets end of file instead
        // of blocking if the child ends without writing.
        close(pipefd[1]);
        for (int i = 0; i < 2000 && received == 0; ++i) plat::app::waitmessages();
        double sent = 0;
        (void)!read(pipefd[0], &sent, sizeof sent);
        close(pipefd[0]);
        int status = 0;
        waitpid(sender, &status, 0);
        state.SetIterationTime((received - sent) / 1000.0);
    }
    // The receiver refers to the local variable received, so it is taken out before that goes out
    // of scope.
    host->sethostreceiver(nullptr);
}
// Manual time counts only the interval from send to receipt, given in seconds; the fork and the
// reaping stay out of it.
BENCHMARK(handover)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly();

} // namespace
