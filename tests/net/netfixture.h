// The network services on an injected clock for client and channel tests: a timer service
// that only the test ticks, the lookups and the connection manager in their slots, and a
// loop that moves the clock, ticks the timers and runs the event loop's socket notices.
#pragma once

#include <gtest/gtest.h>

#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "net/lookups/lookups.h"
#include "net/services/netservices.h"
#include "net/sockets/network.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "platform/sys/time.h"
#include "tests/support/processstate.h"

#include <chrono>
#include <functional>
#include <thread>

namespace tolvex::testing {

class nettest : public frameworktest {
protected:
    uint32_t now = 5000000;
    tmt* timers = nullptr;
    tnetwork* net = nullptr;

    void SetUp() override {
        programstate = 0;
        plat::net::setloopbackonly(true);
        plat::net::setresolver([](const std::string&) { return 0u; });
        plat::sys::settickSource([this] { return now; });
        resettickclock();
        tickms();
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
        trootobject::createinslot<tlookupmanagement>(&lookupsslot);
        net = trootobject::createinslot<tnetwork>(&networkslot);
    }
    void TearDown() override {
        delete networkslot;
        delete lookupsslot;
        delete toolsslot;
        for (int i = 0; i < 10; ++i) {
            plat::app::processmessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        delete timers;
        timersslot = nullptr;
        programstate = 0;
        plat::net::setresolver(nullptr);
        plat::sys::settickSource(nullptr);
        resettickclock();
    }
    // One round: the clock moves on by step ms, due timers run, socket notices arrive.
    void round(uint32_t step = 5) {
        now += step;
        timers->tick(nullptr);
        plat::app::processmessages();
    }
    // Rounds until done holds, for at most ms of real time.
    bool rununtil(const std::function<bool()>& done, int ms = 5000, uint32_t step = 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            round(step);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    void runfor(uint32_t fakems, uint32_t step = 5) {
        for (uint32_t t = 0; t < fakems; t += step) {
            round(step);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

} // namespace tolvex::testing
