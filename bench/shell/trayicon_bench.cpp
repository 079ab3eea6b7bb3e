// One frame of the animated program icon applied on a real X server: the application icon of
// five framework windows and the tray icon, docked in a trayer this benchmark starts itself.
// Run with DISPLAY set to an Xvfb server of its own.
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/timerservice.h"
#include "imaging/loading/imageload.h"
#include "platform/sys/process.h"
#include "platform/win/win.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace tolvex;

// Two 32 x 32 frames of different colours.
std::string twoframes() {
    tbitmapenhanced b;
    b.setsize(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) b.setpixel(x, y, x < 32 ? plat::rgb(220, 20, 20) : plat::rgb(20, 20, 220));
    b.info.format = "ANM";
    b.info.subformat = "BMP";
    b.info.frames = 2;
    b.info.cellwidth = 32;
    b.info.cellheight = 32;
    b.info.delay = 100;
    std::string data, error;
    saveimage(&b, data, error);
    return data;
}

void BM_iconframe(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || !plat::win::usex11(display)) {
        state.SkipWithError("no X display");
        return;
    }
    registervirtualformclass();
    gettimers();
    createfontmaps();
    standardcolors = standardpreset();
    std::vector<std::unique_ptr<tvirtualform>> forms;
    for (int i = 0; i < 5; ++i) {
        forms.push_back(std::make_unique<tvirtualform>());
        forms.back()->setbounds({40 + i * 30, 40 + i * 30, 340 + i * 30, 240 + i * 30});
        forms.back()->show();
    }
    plat::sys::process trayer;
    const bool havetrayer = plat::sys::startcommand("trayer", {"--edge", "bottom", "--widthtype", "pixel",
                                                              "--width", "200", "--heighttype", "pixel",
                                                              "--height", "40"},
                                                    &trayer);
    tpg* pg = getpg();
    pg->starting = 0;
    pg->animatedicon = std::make_unique<tvirtualiconanimated>(true, 1);
    tvirtualiconanimated& icon = *pg->animatedicon;
    icon.setdata(twoframes());
    pg->settrayicon(1);
    // Bounded wait for the tray to take the icon (its task-bar buttons then go).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (havetrayer && std::chrono::steady_clock::now() < end && !forms[0]->handle()->skiptaskbar())
        plat::win::waitevents(20);
    state.counters["docked"] = forms[0]->handle()->skiptaskbar() ? 1 : 0;
    int32_t frame = 0;
    for (auto _ : state) {
        icon.currentframe = frame;
        frame = 1 - frame;
        icon.applyframe();
        plat::win::waitevents(0); // sends the requests
    }
    pg->settrayicon(0);
    pg->animatedicon.reset();
    forms.clear();
    if (havetrayer) {
        ::kill(trayer.pid, SIGTERM);
        plat::sys::waitprocess(trayer, 5000);
    }
}
BENCHMARK(BM_iconframe)->Unit(benchmark::kMicrosecond);

} // namespace
