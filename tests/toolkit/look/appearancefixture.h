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
#include "toolkit/fonts/fontmaps.h"
#include "toolkit/look/cursors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tolvex {

class appearancefixture : public ::testing::Test {
protected:
    static constexpr double clocknow = 45000.5; // noon of a day in 2023

    void SetUp() override {
        char pattern[] = "/tmp/tolvex-look-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        native = pattern;
        const char* old = std::getenv("TOLVEX_ROOT");
        if (old) oldroot = old;
        hadroot = old != nullptr;
        setenv("TOLVEX_ROOT", native.c_str(), 1);
        saveddataroot = dataroot;
        dataroot = "C:\\data\\";
        maywrite = true;
        activeswitch.clear();
        savedtimers = timersslot;
        savedstorage = storageslot;
        timersslot = storageslot = nullptr;
        // Made while closing: no timer thread, no settings file read.
        programstate = 1;
        timers = trootobject::createinslot<tmt>(&timersslot);
        store = trootobject::createinslot<tvirtualstorage>(&storageslot);
        programstate = 0;
        store->suspended = false;
        createfontmaps();
        getdates()->setclock({[] { return clocknow; }, [] { return clocknow; }});
    }
    void TearDown() override {
        programstate = 0;
        activeswitch.clear();
        delete store;
        delete suptransslot;
        delete timers;
        timersslot = savedtimers;
        storageslot = savedstorage;
        freefontmaps();
        resetcursors();
        getdates()->setclock({});
        getdates()->setadjustment(0, 0, 0);
        dataroot = saveddataroot;
        if (hadroot)
            setenv("TOLVEX_ROOT", oldroot.c_str(), 1);
        else
            unsetenv("TOLVEX_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(native, ec);
    }

    // Every file below the test's drive C:, as native paths relative to it.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(native))
            if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), native).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string native, oldroot, saveddataroot;
    bool hadroot = false;
    trootobject *savedtimers = nullptr, *savedstorage = nullptr;
    tmt* timers = nullptr;
    tvirtualstorage* store = nullptr;
};

} // namespace tolvex
