// The HTTP server against nginx on one machine: both on 127.0.0.1, one worker each, both
// closing after every reply (nginx with keepalive_timeout 0, ours speaks HTTP/1.0), the same
// 1 KB and 64 KB files. For each file, nginx and ours take turns: 2 s of warm-up, then
// wrk -t2 -c100 -d10s. Passes when ours reaches 0.8 of nginx's requests a second for both
// files, wrk reports no socket errors and no non-2xx replies, and our resident memory, sampled
// every second while it serves a file, ends that run at most max(4 MiB, 5 %) above the run's
// first sample (each file has a working level of its own: the larger file's replies hold more).
// nginx runs from a configuration, prefix and pid file of its own and is stopped after; a
// system nginx service is never touched.
#include "tests/support/commandoutput.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The command's output with its errors.
std::string run(const std::string& command) {
    return commandoutput(command + " 2>&1");
}

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool answers(int port) {
    for (int i = 0; i < 100; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

long rsskb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

double requestspersecond(const std::string& out) {
    const size_t at = out.find("Requests/sec:");
    return at == std::string::npos ? 0 : std::atof(out.c_str() + at + 13);
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void BM_HttpServerAgainstNginx(benchmark::State& state) {
    if (run("command -v wrk").empty() || run("command -v nginx").empty()) {
        state.SkipWithError("wrk or nginx is not installed");
        return;
    }
    char pattern[] = "/tmp/tolvex-httpbench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/www");
    std::filesystem::create_directories(dir + "/tmp");
    // nginx's worker may run as another user; it must read the files.
    chmod(dir.c_str(), 0755);
    chmod((dir + "/www").c_str(), 0755);
    const std::vector<std::pair<std::string, size_t>> files = {{"1k.bin", 1024}, {"64k.bin", 65536}};
    for (const auto& [name, size] : files) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char('a' + i % 26);
        write(dir + "/www/" + name, bytes);
        chmod((dir + "/www/" + name).c_str(), 0644);
    }
    const int nginxport = freeport();
    int ourport = freeport();
    while (ourport == nginxport)
        ourport = freeport();
    const std::string t = dir + "/tmp";
    write(dir + "/nginx.conf", "worker_processes 1;\ndaemon off;\npid " + dir + "/nginx.pid;\nerror_log " + dir +
                                   "/error.log;\nevents { worker_connections 1024; }\nhttp {\n access_log off;\n"
                                   " keepalive_timeout 0;\n default_type application/octet-stream;\n"
                                   " client_body_temp_path " +
                                   t + ";\n proxy_temp_path " + t + ";\n fastcgi_temp_path " + t +
                                   ";\n uwsgi_temp_path " + t + ";\n scgi_temp_path " + t +
                                   ";\n server { listen 127.0.0.1:" + std::to_string(nginxport) + "; root " + dir +
                                   "/www; }\n}\n");
    const pid_t nginx = spawn({"nginx", "-p", dir + "/", "-e", dir + "/error.log", "-c", dir + "/nginx.conf"});
    const pid_t ours = spawn({TOLVEX_SERVERHOST, std::to_string(ourport), dir + "/www"});
    std::string failure;
    if (!answers(nginxport)) failure = "nginx did not start: " + run("cat " + dir + "/error.log");
    if (failure.empty() && !answers(ourport)) failure = "the server host did not start";

    struct figure {
        std::string file;
        double nginx = 0, ours = 0;
        long rssfirst = 0, rsslast = 0; // KB, over our measured run
    };
    std::vector<figure> figures;
    for (auto _ : state) {
        if (!failure.empty()) break;
        // Both files through both servers first, so that memory is sampled from the
        // working level on.
        for (const auto& file : files)
            for (const int port : {nginxport, ourport})
                run("wrk -t2 -c100 -d2s http://127.0.0.1:" + std::to_string(port) + "/" + file.first);
        for (const auto& [name, size] : files) {
            figure f{name};
            for (const bool mine : {false, true}) {
                const std::string url = " http://127.0.0.1:" + std::to_string(mine ? ourport : nginxport) + "/" + name;
                run("wrk -t2 -c100 -d2s" + url);
                std::atomic<bool> sampling{mine};
                std::vector<long> samples;
                std::thread sampler([&] {
                    while (sampling) {
                        samples.push_back(rsskb(ours));
                        std::this_thread::sleep_for(std::chrono::seconds(1));
                    }
                });
                const std::string out = run("wrk -t2 -c100 -d10s" + url);
                sampling = false;
                sampler.join();
                if (mine && !samples.empty()) {
                    f.rssfirst = samples.front();
                    f.rsslast = samples.back();
                }
                (mine ? f.ours : f.nginx) = requestspersecond(out);
                std::printf("%s %s: %.0f requests/s\n", mine ? "tolvex" : "nginx ", name.c_str(),
                            requestspersecond(out));
                if (out.find("Socket errors") != std::string::npos || out.find("Non-2xx") != std::string::npos)
                    failure += (mine ? "tolvex " : "nginx ") + name + ": " + out;
            }
            figures.push_back(f);
        }
    }
    stop(ours);
    stop(nginx);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);

    for (const figure& f : figures) {
        const std::string key = f.file.substr(0, f.file.find('.'));
        state.counters["nginx_" + key] = f.nginx;
        state.counters["tolvex_" + key] = f.ours;
        state.counters["ratio_" + key] = f.nginx > 0 ? f.ours / f.nginx : 0;
        if (f.ours < 0.8 * f.nginx) failure += "below 0.8 of nginx for " + f.file + "; ";
        state.counters["rss_first_kb_" + key] = double(f.rssfirst);
        state.counters["rss_last_kb_" + key] = double(f.rsslast);
        std::printf("tolvex resident memory serving %s: %ld KB at the start, %ld KB at the end\n", f.file.c_str(),
                    f.rssfirst, f.rsslast);
        if (f.rsslast - f.rssfirst > std::max<long>(4096, f.rssfirst / 20))
            failure += "resident memory grew serving " + f.file + "; ";
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}

BENCHMARK(BM_HttpServerAgainstNginx)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
