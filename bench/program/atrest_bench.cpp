// The program at rest with no window: it is started headless, left to settle, and then watched
// for ten seconds through /proc. Reported a second: CPU time (the scheduler's own account of
// every thread) and voluntary context switches, which are the program's wake-ups.
// TOLVEX_REST_EXE names another executable to measure (an older build, for comparison).
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct usage {
    double cpuns = 0;     // on-CPU time of all threads
    double voluntary = 0; // voluntary context switches of all threads
    int threads = 0;
};

// Sums the threads that exist now; a thread that ends between two readings takes its share
// with it, which no program at rest does.
usage readusage(pid_t pid) {
    usage u;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(base.c_str());
    if (!d) return u;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = base + "/" + e->d_name;
        std::ifstream sched(task + "/schedstat");
        double ns = 0;
        if (sched >> ns) u.cpuns += ns;
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.voluntary += std::stod(line.substr(24));
        ++u.threads;
    }
    closedir(d);
    return u;
}

std::string executable() {
    if (const char* e = std::getenv("TOLVEX_REST_EXE"); e && *e) return e;
#ifdef TOLVEX_EXECUTABLE
    return TOLVEX_EXECUTABLE;
#else
    return "";
#endif
}

void BM_ProgramAtRest(benchmark::State& state) {
    const std::string exe = executable();
    if (exe.empty() || access(exe.c_str(), X_OK) != 0) {
        state.SkipWithError("the tolvex executable is not built");
        return;
    }
    // A home of its own: the program's settings and data stay out of the user's.
    char home[] = "/tmp/tolvex-atrest-XXXXXX";
    if (!mkdtemp(home)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::string> env = {std::string("HOME=") + home, "TOLVEX_BACKEND=headless", "TOLVEX_NET=loopback",
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(exe.c_str()), nullptr};
    // The child must not inherit blocked signals, or it would not end on SIGTERM.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) {
        state.SkipWithError("the executable did not start");
        return;
    }
    constexpr double seconds = 10.0;
    usage before, after;
    bool alive = true;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::seconds(3)); // start-up settles
        before = readusage(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        after = readusage(pid);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        alive = waitpid(pid, nullptr, WNOHANG) == 0;
        state.counters["cpu_ms_per_s"] = (after.cpuns - before.cpuns) / 1e6 / took;
        state.counters["wakeups_per_s"] = (after.voluntary - before.voluntary) / took;
        state.counters["threads"] = after.threads;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::system((std::string("rm -rf '") + home + "'").c_str());
    if (!alive) state.SkipWithError("the program ended while it was watched");
}

BENCHMARK(BM_ProgramAtRest)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
