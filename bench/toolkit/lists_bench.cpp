/*
 * Times two ways of moving through a list whose line texts are computed on demand: stepping the
 * cursor and scrolling by a page. Each benchmark takes a shown form from makelist and then swaps
 * between two positions, so no number of iterations runs off the end. Both run with 100 and with
 * 100,000 lines at the same view height, so comparing the two figures shows whether the cost
 * follows the line count.
 */
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/lists/virtualbaselist.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualpage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace tolvex;

struct listform {
    std::unique_ptr<tvirtualform> form;
    tvirtualbaselist* list = nullptr;
};

// A shown form with a base list of `lines` computed lines, 30 rows in view.
listform makelist(int lines) {
    plat::win::useheadless();
    plat::win::headless::setscreensize(1280, 1024);
    registervirtualformclass();
    // makelist runs again for each benchmark, so the slot is tested first; programstate is back at
    // 0 before the form is made.
    if (timersslot == nullptr) {
        programstate = 1; // without its worker thread
        gettimers();
        programstate = 0;
    }
    createfontmaps();
    standardcolors = standardpreset();
    listform f;
    f.form = std::make_unique<tvirtualform>();
    f.form->setbounds({0, 0, 500, 700});
    f.list = static_cast<tvirtualbaselist*>(f.form->addcontrol(f.form->rootpage, "BASELIST", "", placeleft));
    f.list->widthmode = 1;
    f.list->heightmode = 1;
    f.list->fillheight = 0;
    f.list->setvisible(true);
    f.list->onitemtext = [](tvirtualbaselist*, int line, std::string& text) {
        text = "Computed line " + std::to_string(line) + "\tcolumn";
    };
    f.list->setrowheight(18);
    // Read after setrowheight, so the view follows the new row height: an effective height of 18
    // gives 540 plus the border at top and bottom.
    f.list->setbounds(0, 0, 400, 30 * f.list->effectiverowheight + 2 * f.list->border);
    f.form->show();
    f.form->arrange();
    f.list->layout();
    f.form->arrange();
    f.list->setcount(lines);
    f.list->setitemindex(lines / 2);
    f.form->repaintwindow();
    return f;
}

// One cursor step down and back up: each repaints the two rows whose state changed.
void BM_listcursormove(benchmark::State& state) {
    listform f = makelist(static_cast<int>(state.range(0)));
    const int at = f.list->cursor;
    bool down = true;
    for (auto _ : state) {
        // Counting from the fixed start keeps the cursor on two lines, 50 and 51 when at is 50.
        f.list->setitemindex(down ? at + 1 : at);
        down = !down;
    }
    state.counters["lines"] = static_cast<double>(state.range(0));
    state.counters["rows"] = f.list->visiblerows();
}
BENCHMARK(BM_listcursormove)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A page scroll down and back: every visible row repaints.
void BM_listpagescroll(benchmark::State& state) {
    listform f = makelist(static_cast<int>(state.range(0)));
    f.list->setitemindex(0);
    const int page = f.list->visiblerows();
    bool down = true;
    for (auto _ : state) {
        f.list->settoprow(down ? page : 0);
        down = !down;
    }
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_listpagescroll)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
