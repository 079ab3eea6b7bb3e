// The settings window at rest, built as the start-up builds it (the clock settings page with its
// inner tabs, four alarm tabs each with a music player, the help tab, the help strip and the
// CPU chart) and shown on the headless back end: one second of its timers on the timer
// service, run in 10 ms steps of an injected tick clock once the window is at rest. The dial
// window exists for the page but is not shown and its own ticks are taken off, so what is
// measured is the settings window's work. The counters are the paints presented, the controls
// painted and the heap allocations per second of rest.
#include <benchmark/benchmark.h>

#include "audio/player/virtualmusicplayer.h"
#include "bench/clock/dialbench.h"
#include "clock/clockstartup.h"
#include "clock/controls/alarmbasic.h"
#include "clock/page/tolvex.h"
#include "core/general/dates.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "platform/sound/mididevice.h"
#include "platform/sound/midiout.h"
#include "platform/sys/datetime.h"
#include "platform/sys/time.h"
#include "tests/audio/midi/smfbuilder.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"

#include <memory>

namespace {

using namespace tolvex;

uint32_t platformtick = 1'000'000;
plat::sys::datetime timebase = 0;

// Runs the timer service every 10 ms for the span, each step ending with the paints asked for
// and the flush of what was painted, as the event loop's round does.
void run(tmt* timers, uint32_t ms) {
    for (uint32_t end = platformtick + ms; platformtick < end;) {
        platformtick += 10;
        timers->tick(nullptr);
        paintdirtyforms();
        plat::win::flushpresents();
    }
}

void settingsrest(benchmark::State& state) {
    tvirtualstorage* store = dialbench::services();
    tmt* timers = gettimers();
    plat::sys::settickSource([] { return platformtick; });
    resettickclock();
    plat::sys::encodedatetime(2026, 12, 17, 10, 8, 30, 500, timebase);
    const uint32_t timetick = platformtick;
    getdates()->setclock({[timetick] { return double(timebase) + (platformtick - timetick) / 86'400'000.0; },
                          [timetick] { return double(timebase) + (platformtick - timetick) / 86'400'000.0; }});
    plat::sound::usedevice(std::make_shared<plat::sound::nulldevice>());
    tpg* pg = trootobject::createinslot<tpg>(&pgslot);
    pg->started = 1;
    standardcolors = standardpreset();
    titlecolors = titlepreset();
    createfontmaps();
    for (int slot : {510, 511, 512})
        store->define(slot, tvirtualstorage::typeint, "0", "");

    // The dial the page belongs to, over a small data set: faces, chimes, styles and modes.
    auto* dial = new ttolvexface;
    const std::string strike =
        smf::header(0, 1) + smf::track(smf::ev(0, {0xC0, 14}) + smf::on(0, 72) + smf::off(60, 72) + smf::endoftrack());
    for (const char* face : {"Fitema.img", "Fitemb.img", "Fitemc.img"})
        dial->data->set(face, dialbench::roundface(40));
    for (const char* chime : {"0itema.mid", "1itema.mid", "1itemb.mid", "2itemb.mid"})
        dial->data->set(chime, strike);
    dial->data->set("Tintro.txt", "test: i s\r\n");
    dial->data->set("Tplain.txt", "test: s s\r\n");
    dial->data->set("Mitema.txt", "00: 1\r\n");
    dial->dataloaded = true;
    timers->removetimer(dial->timer);
    timers->removetimer(dial->ticktimer);

    auto settings = std::make_unique<tvirtualform>();
    settings->fixedframe = 1;
    settings->showtabs = 1;
    settings->addcontrol(nullptr, "pages", "", 3);
    auto* page = tvirtualcontrol::create<ttolvex>(settings.get(), dial);
    for (int n = 1; n <= 4; ++n) {
        tvirtualmusicplayer* player = addalarmplayer(settings.get(), n);
        if (page != nullptr && page->alarms[n - 1] != nullptr) page->alarms[n - 1]->setplayer(player);
    }
    settings->addcontrol(nullptr, "User Management", "", 3);
    settings->setbounds({300, 200, 880, 840});
    store->broadcast();
    settings->show();
    settings->repaintwindow();
    // The window ticks faster for 10 s after its last activity: rest begins after that.
    run(timers, 12'000);

    const int presented = plat::win::headless::presentcount(*settings->handle());
    const uint64_t controlpaints = settings->controlpaints;
    const long before = allocations.load();
    for (auto _ : state)
        run(timers, 1000);
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["paints"] = benchmark::Counter(
        double(plat::win::headless::presentcount(*settings->handle()) - presented), benchmark::Counter::kAvgIterations);
    state.counters["controlpaints"] =
        benchmark::Counter(double(settings->controlpaints - controlpaints), benchmark::Counter::kAvgIterations);
    settings.reset();
    delete dial;
    getdates()->setclock({});
}

} // namespace

BENCHMARK(settingsrest)->Unit(benchmark::kMicrosecond);
