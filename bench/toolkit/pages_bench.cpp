/*
 * Times the layout and painting of a settings page on the headless back end. setup prepares the
 * process-wide services once and has to come before any form is made. The benchmarks then use
 * either the plain page or the larger one from build, which adds lists, drop lists and text
 * controls. Except in the first benchmark, the form is made and shown before the timed loop, so
 * the figures cover repeated work on a standing page.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "tests/toolkit/factory/settingspage.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/formclass.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

namespace {

using namespace tolvex;

void setup() {
    // The benchmark library may call a benchmark function several times while it settles the
    // iteration count, so calls after the first return at once.
    static bool done = false;
    if (done) return;
    done = true;
    plat::win::useheadless();
    plat::win::headless::setscreensize(1280, 1024);
    registervirtualformclass();
    programstate = 1; // without worker threads or a settings file: the benchmark is alone
    gettimers();
    getstorage();
    programstate = 0;
    createfontmaps();
    standardcolors = standardpreset();
}

// Making the form, building the page by keywords and laying it out at 580 x 640.
void BM_BuildAndLayOutSettingsPage(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        // The form is local to the loop body, so its destruction is timed along with making,
        // building and laying it out.
        auto form = std::make_unique<tvirtualform>();
        form->setbounds({0, 0, 580, 640});
        testing::settingspage page = testing::buildsettingspage(form.get());
        form->show();
        form->arrange();
        benchmark::DoNotOptimize(page.link->formrect);
    }
}
BENCHMARK(BM_BuildAndLayOutSettingsPage)->Unit(benchmark::kMillisecond);

// Laying the built page out again.
void BM_LayOutSettingsPage(benchmark::State& state) {
    setup();
    auto form = std::make_unique<tvirtualform>();
    form->setbounds({0, 0, 580, 640});
    testing::settingspage page = testing::buildsettingspage(form.get());
    form->show();
    for (auto _ : state) {
        form->arrange();
        benchmark::DoNotOptimize(page.link->formrect);
    }
}
BENCHMARK(BM_LayOutSettingsPage)->Unit(benchmark::kMillisecond);

// Every item gets a leading bar, the first one too: items("size", 3) gives "|size 1|size 2|size
// 3", and a count of 0 gives an empty text.
std::string items(const std::string& word, int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "|" + word + " " + std::to_string(i);
    return text;
}

// The plain pointers refer to controls on the form and may be used only while it lives. Returning
// the struct by value moves the owning pointer, not the form, so they stay valid.
struct page {
    std::unique_ptr<tvirtualform> form;
    testing::settingspage base;
    tvirtualcontrol* edit = nullptr;
    tvirtualcontrol* password = nullptr;
};

// The settings page with two lists of 50 lines, four drop lists, two text boxes and a text view.
page build() {
    page p;
    p.form = std::make_unique<tvirtualform>();
    p.form->setbounds({0, 0, 580, 640});
    p.base = testing::buildsettingspage(p.form.get());
    tvirtualcontrol* scroll = p.base.scroll;
    tvirtualcontrol* lists = scroll->addchild("grid", "Lists", {}, placerow);
    for (const char* word : {"chime", "face"}) {
        tvirtualcontrol* list = lists->addchild("listb", "", {}, placeleft, "", items(word, 50));
        list->widthmode = 1;
        list->width = 240;
        list->height = 120;
    }
    tvirtualcontrol* drops = scroll->addchild("grid", "Choices", {}, placerow);
    drops->addchild("droplist", "", {}, placeleft, "", items("size", 20));
    drops->addchild("fontsize", "", {}, placeleft);
    drops->addchild("dropliststatic", "", {}, placeleft, "", items("mode", 8));
    drops->addchild("dropliststatic", "", {}, placeleft, "", items("zone", 24));
    tvirtualcontrol* texts = scroll->addchild("grid", "Texts", {}, placerow);
    p.edit = texts->addchild("edit", "", {}, placeleft);
    p.password = texts->addchild("password", "", {}, placeleft);
    tvirtualcontrol* view = scroll->addchild(
        "text", "", {}, placerow, "", "The chimes play on the quarter hours.\r\nAlarms ring at their times.\r\n");
    view->height = 120;
    // Showing, laying out and painting once here keeps the first-time work out of the callers'
    // timed loops.
    p.form->show();
    p.form->arrange();
    p.form->repaintwindow();
    return p;
}

// The same loop as BM_LayOutSettingsPage on the larger page, so the gap between the two figures is
// roughly what the added controls cost per layout.
void BM_LayOutSettingsPageWithTextControls(benchmark::State& state) {
    setup();
    page p = build();
    for (auto _ : state) {
        p.form->arrange();
        benchmark::DoNotOptimize(p.edit->formrect);
    }
}
BENCHMARK(BM_LayOutSettingsPageWithTextControls)->Unit(benchmark::kMillisecond);

// The whole window painted into its back buffer; argument 1 turns flicker-free painting on.
void BM_FullRepaintSettingsPage(benchmark::State& state) {
    setup();
    // The flag is global and build already paints the form, so it is set before the page is made.
    flickerfree = state.range(0) != 0;
    page p = build();
    for (auto _ : state) {
        p.form->paintimmediately(p.form->rootpage, true);
    }
    // The form is destroyed before the flag goes back, so it lives under one setting from start to
    // end, and later benchmarks find the flag off.
    p.form.reset();
    flickerfree = false;
}
BENCHMARK(BM_FullRepaintSettingsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The hover moves between the two text boxes; each step repaints the one that takes it.
void BM_HoverRepaintOneControl(benchmark::State& state) {
    setup();
    page p = build();
    bool first = true;
    for (auto _ : state) {
        tvirtualcontrol* c = first ? p.edit : p.password;
        first = !first;
        // The hover moves before the paint calls, so that the control is drawn as the hovered one.
        p.form->hover = c;
        p.form->paintcontrol(c, true, false);
        p.form->paintdirty();
    }
    // The hover points at a control of this form, so it is cleared before p goes out of scope and
    // the form is destroyed.
    p.form->hover = nullptr;
}
BENCHMARK(BM_HoverRepaintOneControl)->Unit(benchmark::kMicrosecond);

} // namespace
