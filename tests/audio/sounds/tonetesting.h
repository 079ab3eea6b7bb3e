// Helpers of the tone tests: the memory PCM device as the only output, the whole of what it
// was given played by stepping its fake clock, and played samples read back as runs of sound
// and silence in whole milliseconds.
#pragma once

#include "audio/sounds/tones.h"
#include "platform/app/app.h"
#include "platform/sound/pcm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tolvex {

struct tonerun {
    bool sound;
    int ms;
    bool operator==(const tonerun&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const tonerun& r) {
    return out << (r.sound ? "tone " : "silence ") << r.ms;
}

// Runs of a tune: the pattern repeated times, then the tail.
inline std::vector<tonerun> repeated(const std::vector<tonerun>& pattern, int times,
                                     const std::vector<tonerun>& tail = {}) {
    std::vector<tonerun> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), pattern.begin(), pattern.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

// A millisecond sounds when a sample in it reaches about -24 dBFS.
inline std::vector<tonerun> runsof(const std::string& samples) {
    constexpr int floor = 2000;
    std::vector<tonerun> runs;
    const size_t msbytes = size_t(tonebytesperms);
    for (size_t at = 0; at + msbytes <= samples.size(); at += msbytes) {
        int peak = 0;
        for (size_t i = at; i < at + msbytes; i += 2) {
            const auto v = int16_t(uint16_t(uint8_t(samples[i])) | uint16_t(uint8_t(samples[i + 1])) << 8);
            peak = std::max(peak, std::abs(int(v)));
        }
        const bool sound = peak >= floor;
        if (runs.empty() || runs.back().sound != sound)
            runs.push_back({sound, 1});
        else
            ++runs.back().ms;
    }
    return runs;
}

// Each run's kind equal and its length within 2 ms.
inline ::testing::AssertionResult runsmatch(const std::vector<tonerun>& actual, const std::vector<tonerun>& expected) {
    bool ok = actual.size() == expected.size();
    for (size_t i = 0; ok && i < actual.size(); ++i)
        ok = actual[i].sound == expected[i].sound && std::abs(actual[i].ms - expected[i].ms) <= 2;
    if (ok) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "runs:";
    for (const tonerun& r : actual)
        failure << " [" << r << "]";
    failure << "\nexpected:";
    for (const tonerun& r : expected)
        failure << " [" << r << "]";
    return failure;
}

// The memory device as the PCM output for the test's life.
class memoryoutput {
public:
    memoryoutput() : device(std::make_shared<plat::sound::memorypcm>()) { plat::sound::usepcmdevice(device); }
    ~memoryoutput() { plat::sound::usepcmdevice(nullptr); }

    // Steps the fake clock until every output has played all it holds, with the reports.
    void playall() {
        for (int guard = 0; guard < 100000 && holding(); ++guard) {
            device->step();
            plat::app::processmessages();
        }
        plat::app::processmessages();
    }
    bool holding() const {
        for (const auto& out : device->outputs())
            if (!out->closed && !out->held.empty()) return true;
        return false;
    }
    // What the newest output played.
    std::string lastplayed() const {
        return device->outputs().empty() ? std::string() : device->outputs().back()->played;
    }

    std::shared_ptr<plat::sound::memorypcm> device;
};

} // namespace tolvex
