// The audio pages on the memory sound device, in a root of the test's own, with the network
// services in their slots for web sources. The test moves the clock: every 250 ms the device
// plays and records one buffer.
#pragma once

#include "net/lookups/lookups.h"
#include "net/services/netservices.h"
#include "net/sockets/network.h"
#include "platform/app/app.h"
#include "platform/net/sockets.h"
#include "platform/sound/midiout.h"
#include "platform/sound/pcm.h"
#include "platform/sound/pcmdevice.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tolvex::testing {

class audiopagetest : public pagetest {
protected:
    const testsupport::temporaryroot temproot;
    std::shared_ptr<plat::sound::memorypcm> memory = std::make_shared<plat::sound::memorypcm>();
    uint32_t sincestep = 0;
    std::vector<std::string> notices; // what the sound layer would print

    void SetUp() override {
        pagetest::SetUp();
        plat::sound::usepcmdevices(memory, memory);
        plat::sound::setnoticehandler([this](const std::string& line) { notices.push_back(line); });
        plat::net::setloopbackonly(true);
        plat::net::setresolver([](const std::string&) { return 0u; });
        trootobject::createinslot<tlookupmanagement>(&lookupsslot);
        trootobject::createinslot<tnetwork>(&networkslot);
    }
    void TearDown() override {
        form.reset();
        delete networkslot;
        delete lookupsslot;
        for (int i = 0; i < 10; ++i)
            plat::app::processmessages();
        plat::sound::usepcmdevice(std::make_shared<plat::sound::nullpcm>());
        plat::sound::setnoticehandler(nullptr);
        plat::net::setresolver(nullptr);
        pagetest::TearDown();
    }
    // The clock moves on in 10 ms rounds; the device takes its turn every 250 ms.
    void run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            now += 10;
            sincestep += 10;
            if (sincestep >= 250) {
                sincestep = 0;
                memory->step();
            }
            timers->tick(nullptr);
            plat::app::processmessages();
        }
    }
    // Rounds until done holds; real time is only the guard against a hang.
    bool rununtil(const std::function<bool()>& done, int guardms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            run(10);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // The files of a folder below the root, sorted by name.
    std::vector<std::string> files(const std::string& rel) const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(temproot.n(rel), ec))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A file made by sox (the oracle of the sound) from "sox -n" and the arguments, read back.
    std::string soxmade(const std::string& name, const std::string& arguments) const {
        if (!temproot.run("sox -n " + arguments + " 2>/dev/null")) return "";
        return temproot.get(name);
    }
};

} // namespace tolvex::testing
