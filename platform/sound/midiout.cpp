/*
 * Hands out MIDI output handles and carries their messages to the one device of the process. A
 * handle is looked up in the block table, and its index there is the block number given to the
 * device. Opening chooses the device if none is set, takes the lowest free block and records a new
 * handle; sending, resetting and closing need that handle still in the table. The device, the
 * table, the retry pause and the notice state share one lock, and an exception inside a handle
 * call comes back as midierror.
 */
#include "platform/sound/midiout.h"

#include "platform/sound/synth.h"
#include "platform/sys/swallowed.h"
#include "platform/sys/time.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat::sound {

namespace {

struct openhandle {
    midihandle handle = 0; // 0: the block is free
};

// Recursive because a call holding it can reach notice(), which locks again, and the handler run
// there may call back into this module.
std::recursive_mutex statelock;
std::shared_ptr<mididevice> device;
std::array<openhandle, maxblocks> blocks;
// Counts on across closes and device changes, so a stale handle does not match a block that was
// given out again.
midihandle lasthandle = 0;
bool failing = false;
bool told = false;
uint32_t failtick = 0;
std::function<void(const std::string&)> noticehandler;

int blockof(midihandle handle) {
    if (handle <= 0) return -1;
    for (int b = 0; b < maxblocks; ++b)
        if (blocks[b].handle == handle) return b;
    return -1;
}

std::shared_ptr<mididevice> chosen() {
    if (device == nullptr) {
        const char* setting = std::getenv("TOLVEX_SOUND");
        device = devicefor(setting == nullptr ? "" : setting, defaultsoundfont);
    }
    return device;
}

} // namespace

void setnoticehandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::recursive_mutex> g(statelock);
    noticehandler = std::move(handler);
}

void notice(const std::string& line) {
    std::lock_guard<std::recursive_mutex> g(statelock);
    if (noticehandler) {
        noticehandler(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

namespace {

// Says once, until an open succeeds again, that MIDI is silent and why.
void tellsilent(const char* what, const mididevice& d) {
    if (told) return;
    const std::string why = d.lasterror();
    notice(std::string("tolvex: the MIDI output ") + what + (why.empty() ? "" : " (" + why + ")") +
           "; MIDI is silent for now");
    told = true;
}

} // namespace

std::shared_ptr<mididevice> devicefor(const std::string& setting, const std::string& soundfont) {
    if (setting == "null") return std::make_shared<nulldevice>();
    // "wav:out.wav" renders into out.wav; a bare "wav:" names no file and falls through to the
    // notice and auto.
    if (setting.rfind("wav:", 0) == 0 && setting.size() > 4)
        return std::make_shared<renderdevice>(setting.substr(4), soundfont);
    if (!setting.empty() && setting != "auto")
        notice("tolvex: TOLVEX_SOUND=" + setting + " is not auto, null or wav:<file>; taking auto");
    quietsoundlibraries();
    std::FILE* font = std::fopen(soundfont.c_str(), "rb");
    if (font != nullptr) std::fclose(font);
    // A missing font settles it here, so ALSA is probed only when the font could be opened.
    if (font == nullptr || !alsadefaultopens()) {
        notice("tolvex: no sound output device; sound is off");
        return std::make_shared<nulldevice>();
    }
    return std::make_shared<synthdevice>(soundfont);
}

void usedevice(std::shared_ptr<mididevice> next) {
    std::lock_guard<std::recursive_mutex> g(statelock);
    device = std::move(next);
    blocks = {};
    failing = false;
    told = false;
}

std::shared_ptr<mididevice> currentdevice() {
    std::lock_guard<std::recursive_mutex> g(statelock);
    return chosen();
}

int midiopen(midihandle& handle) {
    // A refused open leaves 0 here, which blockof never finds.
    handle = 0;
    try {
        std::lock_guard<std::recursive_mutex> g(statelock);
        auto d = chosen();
        // One failure pauses the opens of all blocks: after a failure at tick 5000 they are
        // refused up to 14999, and the device is tried again from 15000.
        if (failing && plat::sys::tickcount() - failtick < retryms) return midinodevice;
        int block = 0;
        for (; block < maxblocks && blocks[block].handle != 0; ++block) {
        }
        if (block == maxblocks) return midiallocated;
        if (!d->open(block)) {
            failing = true;
            failtick = plat::sys::tickcount();
            tellsilent("does not open", *d);
            return midinodevice;
        }
        failing = false;
        told = false;
        blocks[block].handle = handle = ++lasthandle;
        return midiok;
    } catch (...) {
        sys::swallowed();
        return midierror;
    }
}

int midiclose(midihandle handle) {
    try {
        std::lock_guard<std::recursive_mutex> g(statelock);
        const int block = blockof(handle);
        // Past this check device is not null: a block gets its handle only after chosen() has set
        // the device, and usedevice empties the table whenever it replaces it.
        if (block < 0) return midiinvalidhandle;
        // A refused close keeps the handle in the table, so the caller can close it again.
        if (!device->close(block)) return midierror;
        blocks[block].handle = 0;
        return midiok;
    } catch (...) {
        sys::swallowed();
        return midierror;
    }
}

int midisend(midihandle handle, uint32_t message) {
    try {
        std::lock_guard<std::recursive_mutex> g(statelock);
        const int block = blockof(handle);
        if (block < 0) return midiinvalidhandle;
        if (device->send(block, message)) return midiok;
        // The synthesiser is made at a block's first message, so a font it cannot read shows
        // here rather than at the open: told once, like a failed open.
        tellsilent("does not play", *device);
        return midierror;
    } catch (...) {
        sys::swallowed();
        return midierror;
    }
}

int midireset(midihandle handle) {
    try {
        std::lock_guard<std::recursive_mutex> g(statelock);
        const int block = blockof(handle);
        if (block < 0) return midiinvalidhandle;
        return device->reset(block) ? midiok : midierror;
    } catch (...) {
        sys::swallowed();
        return midierror;
    }
}

int midiopenhandles() {
    std::lock_guard<std::recursive_mutex> g(statelock);
    int n = 0;
    for (const auto& b : blocks)
        n += b.handle != 0;
    return n;
}

} // namespace plat::sound
