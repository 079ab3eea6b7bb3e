// A dial window on injected clocks: the tick clock and the local time move together from
// `tick`, the clock's settings slots are declared in a settings store of a fresh data folder,
// and MIDI goes to a recording device unless a test picks another.
#pragma once

#include "audio/midi/smfbuilder.h"
#include "clock/chime/chiming.h"
#include "clock/dial/tolvexface.h"
#include "core/containers/tdynamictext.h"
#include "core/general/dates.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sound/midiout.h"
#include "platform/sys/datetime.h"
#include "platform/sys/time.h"
#include "tests/support/processstate.h"
#include "tests/support/services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolvex {

// Standard MIDI File bytes: one track of program 14 whose notes each sound for a while, one
// after the other (delta ticks of 5 ms at the default tempo).
inline std::string smfbytes(std::initializer_list<std::pair<int, int>> notes, int velocity = 100) {
    std::string events = smf::ev(0, {0xC0, 14});
    for (const auto& [note, ms] : notes)
        events += smf::on(0, note, velocity) + smf::off(uint32_t(ms / 5), note);
    return smf::header(0, 1) + smf::track(events + smf::endoftrack());
}

class clockfixture : public frameworkroottest {
protected:
    static constexpr uint32_t tickbase = 1'000'000; // a whole second on the tick clock

    void SetUp() override {
        dataroot = "C:\\data\\";
        maywrite = true;
        tick = tickbase;
        plat::sys::settickSource([this] { return tick; });
        resettickclock();
        settime(12, 0, 0, 0);
        getdates()->setclock({[this] { return localat(); }, [this] { return localat(); }});
        recorder = std::make_shared<plat::sound::recordingdevice>();
        plat::sound::usedevice(recorder);
        timersslot = storageslot = nullptr;
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
        store = defaultsettings();
        for (int slot : {500, 510, 511, 512})
            store->define(slot, tvirtualstorage::typeint, "0", "");
        store->define(514, tvirtualstorage::typeflag, "1", "");
        store->define(521, tvirtualstorage::typeflag, "0", "");
    }
    void TearDown() override {
        delete dial;
        dial = nullptr;
        programstate = 0;
        delete store;
        delete timers;
        plat::sound::usedevice(std::make_shared<plat::sound::nulldevice>());
        getdates()->setclock({});
        getdates()->setadjustment(0, 0, 0);
        plat::sys::settickSource(nullptr);
        resettickclock();
    }

    // The local time at the present tick becomes h:m:s.ms.
    void settime(int h, int m, int s, int ms) {
        plat::sys::datetime at = 0;
        plat::sys::encodedatetime(2026, 12, 17, h, m, s, ms, at);
        timebase = at;
        timetick = tick;
    }
    double localat() const { return timebase + (double(tick) - double(timetick)) / 86'400'000.0; }

    // A dial over the items, given as stored name and value in store order.
    void makedial(const std::vector<std::pair<std::string, std::string>>& items) {
        dial = new ttolvexface;
        for (const auto& [name, value] : items)
            dial->data->set(name, value);
    }

    // Runs the timer service once every millisecond until the tick clock reaches the mark.
    void runto(uint32_t mark) {
        while (tick < mark) {
            ++tick;
            timers->tick(nullptr);
        }
    }

    // Note-ons the recorder heard from the given tick on: ms after it, and the note.
    std::vector<std::pair<uint32_t, int>> noteons(uint32_t from) const {
        std::vector<std::pair<uint32_t, int>> out;
        for (const auto& e : recorder->messages)
            if ((e.message & 0xF0) == 0x90 && (e.message >> 16 & 0xFF) != 0 && e.tick >= from)
                out.emplace_back(e.tick - from, int(e.message >> 8 & 0x7F));
        return out;
    }

    uint32_t tick = tickbase, timetick = tickbase;
    double timebase = 0;
    std::shared_ptr<plat::sound::recordingdevice> recorder;
    ttolvexface* dial = nullptr;
    const std::string& native = root;
    tmt* timers = nullptr;
    tvirtualstorage* store = nullptr;
};

} // namespace tolvex
