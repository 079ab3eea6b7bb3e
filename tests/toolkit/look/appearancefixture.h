// A settings store with the framework slots in a fresh data folder, the two font maps and a
// date service on an injected clock: what loadappearance reads and writes.
#pragma once

#include "core/general/dates.h"
#include "core/language/language.h"
#include "core/services/getters.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "platform/sys/paths.h"
#include "tests/support/processstate.h"
#include "tests/support/services.h"
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/look/cursors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tolvex {

class appearancefixture : public frameworkroottest {
protected:
    static constexpr double clocknow = 45000.5; // noon of a day in 2023

    void SetUp() override {
        dataroot = "C:\\data\\";
        maywrite = true;
        activeswitch.clear();
        timersslot = storageslot = nullptr;
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
        store = defaultsettings();
        createfontmaps();
        getdates()->setclock({[] { return clocknow; }, [] { return clocknow; }});
    }
    void TearDown() override {
        programstate = 0;
        activeswitch.clear();
        delete store;
        delete suptransslot;
        delete timers;
        freefontmaps();
        resetcursors();
        getdates()->setclock({});
        getdates()->setadjustment(0, 0, 0);
    }

    // Every file below the test's drive C:, as native paths relative to it.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(native))
            if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), native).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    const std::string& native = root;
    tmt* timers = nullptr;
    tvirtualstorage* store = nullptr;
};

} // namespace tolvex
