// The HTTP server and client against nginx and curl on one machine: both servers on 127.0.0.1,
// one worker each, both closing after every reply (nginx with keepalive_timeout 0, ours speaks
// HTTP/1.0), the same files, wrk with "Connection: close". nginx and ours take turns within one
// run, so that a loaded machine weighs on both alike; CPU per request (user and system time of
// the serving process over the requests wrk counted) is the figure that survives such load.
// Each server is pinned to a core of its own (the last ones this process may use, or those of
// TOLVEX_BENCH_CPUS="a,b[,c]"), wrk to the others. TOLVEX_BENCH_BASELINE names another build
// of the host program, measured in the same turns as a third server (before and after a change
// in one run); TOLVEX_BENCH_REPEATS turns per case (1 by default) give medians.
//
// BM_HttpServerAgainstNginx: requests a second and CPU per request at 1, 16 and 100
// connections for 1 KB and 64 KB; goals 0.8 of nginx's requests a second and at most 1.2 times
// its CPU per request. Then our resident memory while 100 connections fetch a 10 MB file for
// TOLVEX_BENCH_RSS_SECONDS (60 by default): at most 64 MiB above the start and not growing in
// the second half. Then, for each server, 1,000 connections that send nothing and 150 that send
// a byte a second, and the median time of 50 fetches of 1 KB by a normal client beside them.
// BM_HttpClientFetch: 50 fetches of 1 KB from nginx by our client, median under 5 ms, beside
// curl's own time for the same fetch.
//
// nginx runs from a configuration, prefix and pid file of its own and is stopped after; a
// system nginx service is never touched.
#include "core/services/getters.h"
#include "net/client/clientredirect.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "tests/support/commandoutput.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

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

int connectfrom(int port, const char* from) {
    return connectloopback(port, from, 30);
}

bool answers(int port) {
    for (int i = 0; i < 100; ++i) {
        const int s = connectfrom(port, nullptr);
        if (s >= 0) {
            ::close(s);
            return true;
        }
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

// User and system time of the process in seconds.
double cpuseconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i)
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// nginx serves from its one worker, a child of the master.
pid_t workerof(pid_t master) {
    for (int i = 0; i < 100; ++i) {
        std::ifstream in("/proc/" + std::to_string(master) + "/task/" + std::to_string(master) + "/children");
        pid_t child = 0;
        if (in >> child && child > 0) return child;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return master;
}

double figureafter(const std::string& out, const std::string& label) {
    const size_t at = out.find(label);
    return at == std::string::npos ? 0 : std::atof(out.c_str() + at + label.size());
}

// "N requests in": the requests wrk counted.
double requestcount(const std::string& out) {
    const size_t at = out.find(" requests in");
    if (at == std::string::npos) return 0;
    size_t first = at;
    while (first > 0 && (std::isdigit(static_cast<unsigned char>(out[first - 1])) != 0))
        --first;
    return std::atof(out.substr(first, at - first).c_str());
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string patternbytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds for one whole 1 KB reply over a fresh connection.
double fetchms(int port) {
    const auto start = clock_type::now();
    const int s = connectfrom(port, "127.0.0.1");
    if (s < 0) return 1e9;
    const std::string request = "GET /1k.bin HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    size_t got = 0;
    for (ssize_t k; (k = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
        got += size_t(k);
    ::close(s);
    if (got < 1024) return 1e9;
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// 1,000 silent connections from one address and 150 sending a byte a second from another,
// held while a normal client fetches 50 times; the median of its fetches in ms.
double floodmedian(int port) {
    std::vector<int> silent, trickle;
    for (int i = 0; i < 1000; ++i)
        silent.push_back(connectfrom(port, "127.0.0.5"));
    for (int i = 0; i < 150; ++i)
        trickle.push_back(connectfrom(port, "127.0.0.6"));
    std::atomic<bool> going{true};
    std::thread dripper([&] {
        while (going) {
            for (int s : trickle)
                if (s >= 0) ::send(s, "G", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int i = 0; i < 10 && going; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::vector<double> times;
    for (int i = 0; i < 50; ++i)
        times.push_back(fetchms(port));
    going = false;
    dripper.join();
    for (int s : silent)
        if (s >= 0) ::close(s);
    for (int s : trickle)
        if (s >= 0) ::close(s);
    return median(times);
}

const char* baselinehost() {
    const char* other = std::getenv("TOLVEX_BENCH_BASELINE");
    return other != nullptr && *other != 0 ? other : nullptr;
}

// The cores for nginx, ours, the baseline and wrk, as taskset lists.
struct cores {
    std::string nginx, ours, baseline, rest;
    cores() {
        cpu_set_t set;
        CPU_ZERO(&set);
        std::vector<int> usable;
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int i = 0; i < CPU_SETSIZE; ++i)
                if (CPU_ISSET(i, &set)) usable.push_back(i);
        if (usable.size() < 4) return;
        const size_t n = usable.size();
        int a = usable[n - 2], b = usable[n - 1], c = baselinehost() != nullptr ? usable[n - 3] : -1;
        if (const char* chosen = std::getenv("TOLVEX_BENCH_CPUS"); chosen != nullptr)
            std::sscanf(chosen, "%d,%d,%d", &a, &b, &c);
        nginx = std::to_string(a);
        ours = std::to_string(b);
        if (c >= 0) baseline = std::to_string(c);
        for (int i : usable)
            if (i != a && i != b && i != c) rest += (rest.empty() ? "" : ",") + std::to_string(i);
    }
    // The command prefixed with a pin to the cores, or as it is when there are none.
    static std::vector<std::string> on(const std::string& list, std::vector<std::string> args) {
        if (!list.empty()) args.insert(args.begin(), {"taskset", "-c", list});
        return args;
    }
};

const cores& pins() {
    static const cores c;
    return c;
}

// wrk on the cores the servers leave free.
std::string wrk(const std::string& arguments) {
    const std::string& rest = pins().rest;
    return run((rest.empty() ? std::string() : "taskset -c " + rest + " ") + "wrk " + arguments);
}

struct servers {
    std::string dir;
    int nginxport = 0, ourport = 0, baselineport = 0;
    pid_t nginx = 0, ours = 0, worker = 0, baseline = 0;
    std::string failure;

    servers() {
        char pattern[] = "/tmp/tolvex-httpbench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            failure = "no temporary folder";
            return;
        }
        dir = pattern;
        std::filesystem::create_directories(dir + "/www");
        std::filesystem::create_directories(dir + "/tmp");
        // nginx's worker may run as another user; it must read the files.
        chmod(dir.c_str(), 0755);
        chmod((dir + "/www").c_str(), 0755);
        for (const auto& [name, size] : std::vector<std::pair<std::string, size_t>>{
                 {"1k.bin", 1024}, {"64k.bin", 65536}, {"10m.bin", 10 * 1000 * 1000}}) {
            write(dir + "/www/" + name, patternbytes(size));
            chmod((dir + "/www/" + name).c_str(), 0644);
        }
        nginxport = freeport();
        ourport = freeport();
        while (ourport == nginxport)
            ourport = freeport();
        if (baselinehost() != nullptr)
            while (baselineport == 0 || baselineport == nginxport || baselineport == ourport)
                baselineport = freeport();
        const std::string t = dir + "/tmp";
        write(dir + "/nginx.conf",
              "worker_processes 1;\ndaemon off;\npid " + dir + "/nginx.pid;\nerror_log " + dir +
                  "/error.log;\nworker_rlimit_nofile 8192;\nevents { worker_connections 4096; }\nhttp {\n"
                  " access_log off;\n keepalive_timeout 0;\n default_type application/octet-stream;\n"
                  " client_body_temp_path " +
                  t + ";\n proxy_temp_path " + t + ";\n fastcgi_temp_path " + t + ";\n uwsgi_temp_path " + t +
                  ";\n scgi_temp_path " + t + ";\n server { listen 127.0.0.1:" + std::to_string(nginxport) +
                  "; root " + dir + "/www; }\n}\n");
        nginx = spawn(
            cores::on(pins().nginx, {"nginx", "-p", dir + "/", "-e", dir + "/error.log", "-c", dir + "/nginx.conf"}));
        ours = spawn(cores::on(pins().ours, {TOLVEX_SERVERHOST, std::to_string(ourport), dir + "/www"}));
        if (baselineport != 0)
            baseline = spawn(cores::on(pins().baseline, {baselinehost(), std::to_string(baselineport), dir + "/www"}));
        if (!answers(nginxport)) failure = "nginx did not start: " + run("cat " + dir + "/error.log");
        if (failure.empty() && !answers(ourport)) failure = "the server host did not start";
        if (failure.empty() && baselineport != 0 && !answers(baselineport)) failure = "the baseline did not start";
        worker = workerof(nginx);
    }
    ~servers() {
        stop(baseline);
        stop(ours);
        stop(nginx);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

bool havetools(benchmark::State& state) {
    if (run("command -v wrk").empty() || run("command -v nginx").empty()) {
        state.SkipWithError("wrk or nginx is not installed");
        return false;
    }
    return true;
}

void BM_HttpServerAgainstNginx(benchmark::State& state) {
    if (!havetools(state)) return;
    plat::net::raisedescriptorlimit();
    servers s;
    std::string failure = s.failure;
    const char* seconds = std::getenv("TOLVEX_BENCH_RSS_SECONDS");
    const int rssseconds = seconds != nullptr ? std::max(10, std::atoi(seconds)) : 60;
    for (auto _ : state) {
        if (!failure.empty()) break;
        // nginx, ours and the baseline (when there is one) take turns.
        struct turn {
            const char* name;
            int port;
            pid_t pid;
        };
        std::vector<turn> turns = {{"nginx", s.nginxport, s.worker}, {"tolvex", s.ourport, s.ours}};
        if (s.baselineport != 0) turns.push_back({"baseline", s.baselineport, s.baseline});
        const char* repeattext = std::getenv("TOLVEX_BENCH_REPEATS");
        const int repeats = repeattext != nullptr ? std::max(1, std::atoi(repeattext)) : 1;
        for (const std::string file : {"1k.bin", "64k.bin"})
            for (const turn& t : turns)
                wrk("-t2 -c100 -d2s -H 'Connection: close' http://127.0.0.1:" + std::to_string(t.port) + "/" + file);
        for (const std::string file : {"1k.bin", "64k.bin"})
            for (const int connections : {1, 16, 100}) {
                std::vector<std::vector<double>> rates(turns.size()), cpus(turns.size());
                for (int r = 0; r < repeats; ++r)
                    for (size_t i = 0; i < turns.size(); ++i) {
                        const double before = cpuseconds(turns[i].pid);
                        const std::string out =
                            wrk("-t" + std::to_string(std::min(2, connections)) + " -c" + std::to_string(connections) +
                                " -d5s -H 'Connection: close' http://127.0.0.1:" + std::to_string(turns[i].port) + "/" +
                                file);
                        const double requests = requestcount(out);
                        rates[i].push_back(figureafter(out, "Requests/sec:"));
                        cpus[i].push_back(requests > 0 ? (cpuseconds(turns[i].pid) - before) / requests * 1e6 : 0);
                        if (out.find("Socket errors") != std::string::npos || out.find("Non-2xx") != std::string::npos)
                            failure += std::string(turns[i].name) + " " + file + ": " + out;
                    }
                const std::string key = file.substr(0, file.find('.')) + "_c" + std::to_string(connections);
                const double nginxrate = median(rates[0]), nginxcpu = median(cpus[0]);
                std::printf("%-9s", key.c_str());
                for (size_t i = 0; i < turns.size(); ++i) {
                    const double rate = median(rates[i]), cpu = median(cpus[i]);
                    state.counters[std::string(turns[i].name) + "_rps_" + key] = rate;
                    state.counters[std::string(turns[i].name) + "_cpu_us_" + key] = cpu;
                    std::printf(" | %s %6.0f req/s %5.1f us/req", turns[i].name, rate, cpu);
                    if (i > 0)
                        std::printf(" (%.2f, %.2fx)", nginxrate > 0 ? rate / nginxrate : 0,
                                    nginxcpu > 0 ? cpu / nginxcpu : 0);
                }
                std::printf("\n");
                std::fflush(stdout);
                const double rate = median(rates[1]), cpu = median(cpus[1]);
                state.counters["ratio_rps_" + key] = nginxrate > 0 ? rate / nginxrate : 0;
                state.counters["ratio_cpu_" + key] = nginxcpu > 0 ? cpu / nginxcpu : 0;
                if (rate < 0.8 * nginxrate) failure += "below 0.8 of nginx's requests a second for " + key + "; ";
                if (cpu > 1.2 * nginxcpu) failure += "above 1.2 times nginx's CPU per request for " + key + "; ";
            }

        // Resident memory while 100 connections fetch 10 MB each.
        std::atomic<bool> sampling{true};
        std::vector<long> samples;
        std::thread sampler([&] {
            while (sampling) {
                samples.push_back(rsskb(s.ours));
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        });
        const std::string big =
            wrk("-t2 -c100 -d" + std::to_string(rssseconds) +
                "s --timeout 30s -H 'Connection: close' http://127.0.0.1:" + std::to_string(s.ourport) + "/10m.bin");
        sampling = false;
        sampler.join();
        if (!samples.empty()) {
            const long first = samples.front(), middle = samples[samples.size() / 2], last = samples.back();
            const long peak = *std::max_element(samples.begin(), samples.end());
            state.counters["rss_first_kb"] = double(first);
            state.counters["rss_middle_kb"] = double(middle);
            state.counters["rss_last_kb"] = double(last);
            state.counters["rss_peak_kb"] = double(peak);
            std::printf("tolvex resident memory over %d s of 10 MB at 100 connections: %ld KB first, %ld KB "
                        "halfway, %ld KB last, %ld KB peak (%.0f req/s)\n",
                        rssseconds, first, middle, last, peak, figureafter(big, "Requests/sec:"));
            if (peak - first > 64 * 1024) failure += "resident memory rose more than 64 MiB; ";
            if (last - middle > 4096) failure += "resident memory grew in the second half; ";
        }

        // A normal client beside crowds of silent and trickling ones.
        for (const bool mine : {false, true}) {
            const double delay = floodmedian(mine ? s.ourport : s.nginxport);
            state.counters[mine ? "tolvex_flood_median_ms" : "nginx_flood_median_ms"] = delay;
            std::printf("%s beside 1,000 silent and 150 trickling connections: median fetch %.2f ms\n",
                        mine ? "tolvex" : "nginx ", delay);
            if (mine && delay > 100) failure += "the flood delayed a normal client by more than 100 ms; ";
        }
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}

void BM_HttpClientFetch(benchmark::State& state) {
    if (!havetools(state)) return;
    plat::net::setloopbackonly(true);
    servers s;
    std::string failure = s.failure;
    const std::string url = "http://127.0.0.1:" + std::to_string(s.nginxport) + "/1k.bin";
    for (auto _ : state) {
        if (!failure.empty()) break;
        tolvex::tclientredirect client;
        bool done = false;
        client.callerdone = {[](void* data, tolvex::tobjectex*) { *static_cast<bool*>(data) = true; }, &done};
        std::vector<double> ours, curl;
        for (int i = 0; i < 50; ++i) {
            done = false;
            const auto start = clock_type::now();
            client.fetch(url);
            while (!done && clock_type::now() - start < std::chrono::seconds(10))
                plat::app::processmessages();
            ours.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
            if (client.resultcode != 200 || client.receivedcontent.size() != 1024)
                failure = "a fetch failed with " + std::to_string(client.resultcode);
            curl.push_back(1000 * std::atof(run("curl -s -o /dev/null -w '%{time_total}' " + url).c_str()));
        }
        const double mine = median(ours), theirs = median(curl);
        state.counters["tolvex_fetch_median_ms"] = mine;
        state.counters["curl_fetch_median_ms"] = theirs;
        std::printf("1 KB fetch from 127.0.0.1, median of 50: tolvex %.2f ms, curl %.2f ms\n", mine, theirs);
        if (mine >= 5) failure += "the median fetch took 5 ms or more; ";
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}

BENCHMARK(BM_HttpClientFetch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpServerAgainstNginx)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
