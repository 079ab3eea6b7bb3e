// MIDI output back ends. A device serves blocks of 16 channels; every open handle of the
// MIDI output gets a block of its own, so two players never share a channel. Messages are
// short messages packed as status | data1 << 8 | data2 << 16, the channel in the status
// counting within the block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::sound {

constexpr int channelsperblock = 16;
constexpr int maxblocks = 8;

class mididevice {
public:
    virtual ~mididevice() = default;
    virtual std::string name() const = 0;
    // False when the device cannot sound now; why is in lasterror().
    virtual bool open(int block) = 0;
    virtual bool close(int block) = 0;
    virtual bool send(int block, uint32_t message) = 0;
    // On each of the block's channels: sustain off (controller 64 = 0), then all notes off (123).
    virtual bool reset(int block);
    virtual std::string lasterror() const { return {}; }
};

// Opens, accepts everything, sounds nothing.
class nulldevice : public mididevice {
public:
    std::string name() const override { return "null"; }
    bool open(int) override { return true; }
    bool close(int) override { return true; }
    bool send(int, uint32_t) override { return true; }
    bool reset(int) override { return true; }
};

// Keeps every message with the tick time it arrived at, and counts opens, closes and resets;
// opens and closes can be made to fail. For tests.
class recordingdevice : public mididevice {
public:
    struct entry {
        uint32_t tick = 0; // plat::sys::tickcount() when the message arrived
        int block = 0;
        uint32_t message = 0;
        bool operator==(const entry&) const = default;
    };
    std::string name() const override { return "recording"; }
    bool open(int block) override;
    bool close(int block) override;
    bool send(int block, uint32_t message) override;
    bool reset(int block) override;
    std::string lasterror() const override { return failopen ? "the open was refused" : ""; }

    std::vector<entry> messages;
    std::vector<uint32_t> resetticks;
    int openattempts = 0, opens = 0, closeattempts = 0, closes = 0, resets = 0;
    bool failopen = false, failclose = false;
};

} // namespace plat::sound
