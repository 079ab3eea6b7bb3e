// The output volumes the system keeps: the wave output's left and right channel and the MIDI
// output's left and right channel, each 0..65,535. The system mixer reads and sets the wave
// pair on the playback volume of ALSA's "default" mixer (its master element) and the MIDI pair
// on the embedded synthesiser's gain. The mixer comes from TOLVEX_SOUND like the devices:
// "auto" the system mixer, "null" none (every call fails), "wav:<file>" the synthesiser's gain
// with a wave pair of its own, so that a rendering run never touches the computer's volume.
// Tests pick a fake mixer through usemixer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat::sound {

constexpr uint32_t fullvolume = 65535;

struct volumes {
    uint16_t waveleft = 0, waveright = 0, midileft = 0, midiright = 0;
    bool operator==(const volumes&) const = default;
    // All four channels at one value.
    static volumes all(uint16_t value) { return {value, value, value, value}; }
};

class mixer {
public:
    virtual ~mixer() = default;
    virtual std::string name() const = 0;
    // False when a pair cannot be read; the pair read stays in v.
    virtual bool getvolumes(volumes& v) = 0;
    // Sets what it can; false when a pair could not be set.
    virtual bool setvolumes(const volumes& v) = 0;
};

// Knows no volume: every call fails.
class nomixer : public mixer {
public:
    std::string name() const override { return "null"; }
    bool getvolumes(volumes&) override { return false; }
    bool setvolumes(const volumes&) override { return false; }
};

// Volumes in memory, for tests: reads and sets can be made to fail, and sets are counted.
class fakemixer : public mixer {
public:
    std::string name() const override { return "fake"; }
    bool getvolumes(volumes& v) override;
    bool setvolumes(const volumes& v) override;

    volumes values;
    bool failget = false, failset = false;
    int gets = 0, sets = 0;
};

// The wave pair on a mixer element of ALSA, the MIDI pair on the synthesiser's gain (or, with
// nowave, a wave pair kept in memory). The ALSA mixer stays open once it opened; after a failed
// open it is tried again only after retryms, so a machine without one costs nothing per call.
class systemmixer : public mixer {
public:
    explicit systemmixer(std::string card = "default", bool nowave = false);
    ~systemmixer() override;
    std::string name() const override { return nowave_ ? "synth" : "alsa:" + card_; }
    bool getvolumes(volumes& v) override;
    bool setvolumes(const volumes& v) override;
    // The element in use ("Master" when the card has one), empty while none is open.
    std::string element() const;

    static constexpr uint32_t retryms = 10000;

private:
    bool openmixer();
    void closemixer();

    std::string card_;
    bool nowave_;
    struct state;
    std::unique_ptr<state> s_;
};

// The mixer for tmisc's volumes from now on; nullptr: choose again from TOLVEX_SOUND.
void usemixer(std::shared_ptr<mixer> m);
std::shared_ptr<mixer> currentmixer();
std::shared_ptr<mixer> mixerfor(const std::string& setting);

// The synthesiser's gain as a share of its normal gain, 0..65,535 (65,535 the normal gain),
// for every synthesiser of the process, those running and those made later.
void setsynthvolume(uint16_t value);
uint16_t synthvolume();

} // namespace plat::sound
