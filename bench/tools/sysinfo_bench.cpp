// The realtime report of the options and information page, one run per report page, with 100
// sockets and 200 traffic rows in its tables (goal: a median under 2 ms a page), on the headless
// back end. Each run reads the live program's values as the page does every second.
#include "bench/forms/benchform.h"
#include "core/settings/storage.h"
#include "pageviewer/help/helpviewers.h"
#include "tools/sysinfo/virtualsysinfo.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tolvex;

std::string sockettable() {
    std::string t = "slot\x01state\x01peer\x01sent\x01received";
    for (int i = 0; i < 100; ++i)
        t += "\n" + std::to_string(i) + "\x01open\x01" "127.0.0." + std::to_string(i % 250 + 1) + ":" +
             std::to_string(40000 + i) + "\x01" + std::to_string(i * 512) + "\x01" + std::to_string(i * 1024);
    return t;
}

std::string traffictable() {
    std::string t = "address\x01hits\x01" "errors\x01refusals\x01" "bytes\x01last\x01state";
    for (int i = 0; i < 200; ++i)
        t += "\n10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + "\x01" + std::to_string(i * 3) +
             "\x01" + std::to_string(i % 7) + "\x01" "0\x01" + std::to_string(i * 4096) + "\x01" "04:00\x01ok";
    return t;
}

void BM_SysinfoBuildReport(benchmark::State& state) {
    getstorage();
    auto form = bench::makeform(0, [](tvirtualcontrol&, int) {});
    form->addcontrol(nullptr, "pages", "", 3);
    form->addcontrol(nullptr, "User Management", "", 3);
    // The page sits in the help tab the keyword added.
    tvirtualsysinfo* info = nullptr;
    std::function<void(tvirtualcontrol*)> find = [&](tvirtualcontrol* c) {
        if (info != nullptr || c == nullptr) return;
        info = dynamic_cast<tvirtualsysinfo*>(c);
        for (int i = 0; info == nullptr && i < c->children->count(); ++i) find(c->children->item(i));
    };
    find(form->rootpage);
    if (info == nullptr || info->reportviewer() == nullptr) {
        state.SkipWithError("no options and information page");
        return;
    }
    const std::string sockets = sockettable(), traffic = traffictable();
    setreportsnapshothook([&](treportsnapshot& s) {
        s.sockettable = sockets;
        s.traffictable = traffic;
    });
    info->reportviewer()->ownertext1 = std::to_string(state.range(0));
    std::string text;
    for (auto _ : state) {
        text = info->buildreport();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetLabel(reportpagenames()[size_t(state.range(0))]);
    state.counters["bytes"] = double(text.size());
    setreportsnapshothook(nullptr);
    form.reset();
}
BENCHMARK(BM_SysinfoBuildReport)->DenseRange(0, reportpagecount - 1)->Unit(benchmark::kMillisecond);

} // namespace
