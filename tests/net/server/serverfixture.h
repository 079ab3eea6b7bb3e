// What the server tests share: a fresh drive C: below a temporary folder, a data root on it
// with the data folder writable, the program's title, and a tick clock the test can move.
#pragma once

#include "../../support/processstate.h"
#include "core/general/dates.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "platform/sys/time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tolvex {

class serverfixture : public frameworkroottest {
protected:
    void SetUp() override {
        dataroot = "C:\\data\\";
        maywrite = datawritable = true;
        apptitle = "Web Server";
        productname = "Tolvex";
        // The real clock moved on by what the test adds: timers keep running in real time.
        plat::sys::settickSource([this] {
            if (frozen.load() >= 0) return uint32_t(frozen.load() + skipped.load());
            const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
            return uint32_t(int64_t(real) + skipped.load());
        });
        resettickclock();
        tickms();
    }
    void TearDown() override {
        if (tdates* dates = getdates()) dates->setclock({});
    }

    // Stops the tick clock where it is (it still moves by skip).
    void freeze() {
        const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        frozen = now;
    }
    // Moves the tick clock forward.
    void skip(int64_t ms) { skipped += ms; }
    // Local time fixed at the moment given and ahead of UTC by the offset in minutes.
    void fixclock(int year, int month, int day, int hour, int minute, int second, int offset) {
        double local = 0;
        encodedatetime(year, month, day, hour, minute, second, 0, local);
        localtime = local;
        zoneminutes = offset;
        getdates()->setclock({[this] { return localtime; }, [this] { return localtime - zoneminutes / 1440.0; }});
    }
    std::string native(const std::string& rel) const { return root + "/" + rel; }
    std::string logs() const { return native("data/Orvel Vavuzeruvuz/Files/Logs/Tolvex/"); }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::atomic<int64_t> skipped{0};
    std::atomic<int64_t> frozen{-1};
    double localtime = 0;
    int zoneminutes = 0;
};

} // namespace tolvex
