#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/look/appearance.h"
#include "toolkit/menus/menus.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/popups/popmenu.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tolvex;

constexpr const char* icon = "T2A00E00)3000fOrPl()~000GL5GgQ1fgPagMLggQfggbggMggQfggbggMggQKLL0000#";

// A menu shaped like the dial's: a title, twelve items (some with icons and shortcuts) and two
// separators.
std::string dialmenu(tmenus& menus) {
    std::string menu;
    menus.addtitle(menu, "Tolvex", "", "");
    for (int i = 0; i < 12; ++i) {
        if (i == 4 || i == 8) menus.addsep(menu);
        menus.additem(menu, "&Entry number " + std::to_string(i), i % 3 == 0 ? icon : "",
                      "Does thing " + std::to_string(i), i % 2 == 0 ? "ctrl+" + std::string(1, char('A' + i)) : "",
                      600 + i, i != 5);
    }
    return menu;
}

void BM_openmenu(benchmark::State& state) {
    plat::win::useheadless();
    plat::win::headless::setscreensize(1280, 1024);
    registervirtualformclass();
    if (timersslot == nullptr) {
        programstate = 1; // without its worker thread: nothing ticks during the benchmark
        gettimers();
        programstate = 0;
    }
    createfontmaps();
    standardcolors = standardpreset();
    titlecolors = titlepreset();
    tmenus& menus = *getmenus();
    auto popup = std::make_unique<tpopmenu>();
    popup->setmenu(dialmenu(menus));
    popup->setbounds({200, 200, 300, 300});
    for (auto _ : state) {
        menus.buildpage(popup.get(), popup->rowspage(), popup->menu());
        popup->show(); // lays out and paints the whole window into its back buffer
        state.PauseTiming();
        popup->hide();
        popup->freerows();
        state.ResumeTiming();
    }
    popup.reset();
}
BENCHMARK(BM_openmenu)->Unit(benchmark::kMicrosecond);

} // namespace
