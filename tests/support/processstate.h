// The framework's process-wide state as a test finds it and leaves it. Tests of one folder
// share a process, so whatever one test changes (program values, services in their slots,
// the tick source, the window back end, the event loop's timers and hooks) would reach the
// next. processstate saves all of it on construction and puts it back on destruction, after
// freeing the services the test made. It also fails the test when an exception was swallowed
// during it, unless the test said it expects that.
//
// Use tolvex::frameworktest as the base of a fixture, or a processstate as the first local of a
// plain test: what is declared after it is gone before it restores.
#pragma once

#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "core/services/objectex.h"
#include "core/services/registry.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"

#include "platform/app/app.h"
#include "platform/sys/time.h"
#include "platform/win/win.h"

#include "tests/support/temproot.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tolvex {

// Every program value; a new one joins this list.
#define TOLVEX_PROGRAMVALUES                                                                                           \
    programstate, activeswitch, switchargument, hostlink, apptitle, switchtitle, programname, isrenamed, productname,  \
        productdescription, isinstalled, isportable, homefolder, dataroot, maywrite, restricted, datawritable,         \
        standardinstance, packedpayload, packedsettings, packedscheme, packedfullscreen, exename, exesize, apphandle,  \
        presencefile, startupshortcut, agentname, useragent, mainicon, producticon, programicon, trayicon,             \
        productpicture, applicationicon, editmenu, lastfilefolder, componentlist, starttick, uptimebase, schedulertime, startdatetime, \
        schedulerminutes, schedulerruntime, timercount, timerdue, openforms, servertable, arrowcursor, mainpages,      \
        mainpagesready, softclose, showatstart

// Every service slot of core/services/getters.h; a new one joins this list.
#define TOLVEX_SERVICESLOTS                                                                                            \
    &mimesslot, &lookupsslot, &netsessionslot, &networkslot, &rawlogslot, &timersslot, &audiostreamsslot,              \
        &filtersslot, &imagingslot, &fontsslot, &ipmapperslot, &ipsecurityslot, &toolsslot, &urldlgslot,               \
        &pagehubslot, &drawsslot, &menusslot, &generalslot, &multilingualslot, &htmlslot, &miscslot, &wecslot,         \
        &ioslot, &storageslot, &suptransslot, &splashslot, &pgslot, &debugslot, &systemimagesslot, &datesslot,         \
        &htmltemplateslot

class processstate {
public:
    processstate()
        : values_(std::make_tuple(TOLVEX_PROGRAMVALUES)), registry_(sysinfo), loop_(plat::app::markloop()),
          swallowed_(swallowedcount()) {
        for (size_t i = 0; i < slots_.size(); ++i) savedslots_[i] = *slots_[i];
        freshclockandscreen();
    }

    processstate(const processstate&) = delete;
    processstate& operator=(const processstate&) = delete;

    ~processstate() {
        checkswallowed();
        // The test's tick source may read the test's own members, which are gone by now.
        plat::sys::settickSource(nullptr);
        resettickclock();
        freeservicesmade();
        std::tie(TOLVEX_PROGRAMVALUES) = values_;
        for (size_t i = 0; i < slots_.size(); ++i) *slots_[i] = stillthere(savedslots_[i]) ? savedslots_[i] : nullptr;
        tsysinfo restored = registry_;
        for (tsysinfoitem& item : restored.items)
            if (item.object && !stillthere(item.object)) item = tsysinfoitem{};
        sysinfo = restored;
        plat::app::restoreloop(loop_);
        freshclockandscreen();
    }

    // The test swallows at least one exception on purpose (a throwing callback, say).
    void expectswallowed() { expectswallowed_ = true; }

private:
    static void freshclockandscreen() {
        plat::sys::settickSource(nullptr);
        resettickclock();
        plat::win::useheadless();
    }

    void checkswallowed() {
        const int64_t swallowed = swallowedcount() - swallowed_;
        if (expectswallowed_) {
            EXPECT_GT(swallowed, 0) << "the test expected a swallowed exception";
            return;
        }
        if (swallowed == 0) return;
        std::string texts;
        for (const tswallowed& last : swallowedlast())
            texts += "\n  " + last.place + ": " + (last.what.empty() ? "(no text)" : last.what);
        ADD_FAILURE() << swallowed << " exception(s) swallowed during the test; the last ones:" << texts;
    }

    // Frees the registered objects the test left behind, as the shutdown would: passes from the
    // last entry down, while a pass finds something (a freed service may make another).
    void freeservicesmade() {
        for (int pass = 0; pass < 100; ++pass) {
            bool freed = false;
            for (int i = sysinfoentries - 1; i >= 1; --i) {
                const tsysinfoitem& item = sysinfo.items[static_cast<size_t>(i)];
                if (item.object == nullptr || item.livecount <= 0 || wasthere(item.object)) continue;
                tobjectex* object = item.object;
                delete object; // its destructor leaves the registry and clears its slot
                tsysinfoitem& entry = sysinfo.items[static_cast<size_t>(i)];
                if (entry.object == object) {
                    sysinfo.liveobjects -= entry.livecount;
                    entry = tsysinfoitem{};
                }
                freed = true;
            }
            if (!freed) break;
        }
    }

    bool wasthere(const tobjectex* object) const {
        for (const tsysinfoitem& item : registry_.items)
            if (item.object == object && item.livecount > 0) return true;
        return false;
    }

    // A service that existed before the test is restored only while it still lives.
    static bool stillthere(const void* object) {
        if (object == nullptr) return true;
        for (const tsysinfoitem& item : sysinfo.items)
            if (item.object == object && item.livecount > 0) return true;
        return false;
    }

    decltype(std::make_tuple(TOLVEX_PROGRAMVALUES)) values_;
    tsysinfo registry_;
    std::array<trootobject**, std::tuple_size_v<decltype(std::make_tuple(TOLVEX_SERVICESLOTS))>> slots_{
        TOLVEX_SERVICESLOTS};
    std::array<trootobject*, std::tuple_size_v<decltype(std::make_tuple(TOLVEX_SERVICESLOTS))>> savedslots_{};
    plat::app::loopmark loop_;
    int64_t swallowed_ = 0;
    bool expectswallowed_ = false;
};

#undef TOLVEX_PROGRAMVALUES
#undef TOLVEX_SERVICESLOTS

// The base of a fixture whose tests touch process-wide state.
class frameworktest : public ::testing::Test {
protected:
    void expectswallowed() { state_.expectswallowed(); }

private:
    // A home of the test's own, made before the state and put back after it: what one test's
    // program saves there (settings, caches) is never read by a test that runs after it.
    testsupport::scratchhome home_;
    processstate state_;
};

// The base of a fixture whose tests also run inside a temporary root.
using frameworkroottest = testsupport::temprootbase<frameworktest>;

} // namespace tolvex
