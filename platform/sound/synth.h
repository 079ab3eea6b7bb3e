// The embedded synthesiser: FluidSynth with a General MIDI sound font, loaded once per device.
// synthdevice plays through ALSA and stops its audio driver while nothing sounds; renderdevice
// has no audio driver and renders everything played into a WAVE file, timed by the platform
// tick, so an injected clock gives an exact file faster than real time.
#pragma once

#include "platform/sound/mididevice.h"
#include "platform/sound/soundfontsubset.h"
#include "platform/sound/wavwriter.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

namespace plat::sound {

constexpr const char* defaultsoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr uint32_t samplerate = 44100;

// Replaces alsa-lib's error printer (which writes to standard error on every failed probe);
// once per process, before it is used. FluidSynth's log goes into lasterror from the first
// synthesiser on.
void quietsoundlibraries();
// Whether ALSA's "default" playback device opens now.
bool alsadefaultopens();
// The latest error FluidSynth logged, empty when none.
std::string synthlog();

class synthbase : public mididevice {
public:
    explicit synthbase(std::string soundfont);
    ~synthbase() override;
    std::string lasterror() const override;

protected:
    // Makes the synthesiser and loads the sound font on first use. Call with lock_ held.
    bool loadsynth(bool withdriver);
    // Opening a block only checks that the font is there: the synthesiser is made when the
    // block first has something to play (a start-up need not wait for it, nor hold its memory).
    // Call with lock_ held.
    bool openblock(int block);
    void closeblock(int block);
    // Makes the synthesiser when a block is open and readies the blocks opened before it.
    bool ready(bool withdriver);
    void initblock(int block);
    void apply(int block, uint32_t message);
    void notesoff(int block);
    void freesynth();
    // Before a note: reads the preset the channel plays when the font loaded so far lacks it.
    void ensurepreset(int channel);
    // Loads the font cut to the presets given in place of the one loaded; false leaves that.
    bool loadpresets(const std::set<int>& keys);
    // The synthesiser's gain: the normal gain scaled by the process's synth volume.
    void applygain();
    friend void setsynthvolume(uint16_t value);

    std::string soundfont_;
    std::string error_;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    // The font as the synthesiser holds it: only the presets played so far (none when nothing
    // was), unless the file cannot be cut, when all of it is loaded and subset_ is empty.
    std::unique_ptr<soundfontsubset> subset_;
    std::set<int> loadedpresets_;
    int fontid_ = -1;
    std::string fontname_;
    mutable std::mutex lock_;

    std::set<int> openblocks_;
    std::set<int> readyblocks_; // open blocks that the synthesiser has set up

public:
    // The presets loaded now, as soundfontsubset keys; empty with the whole font. For tests.
    std::set<int> loadedpresets() const;
    // Whether the synthesiser is made and its font read. For tests.
    bool loaded() const;
};

class synthdevice : public synthbase {
public:
    explicit synthdevice(std::string soundfont = defaultsoundfont);
    ~synthdevice() override;
    std::string name() const override { return "fluidsynth"; }
    bool open(int block) override;
    bool close(int block) override;
    bool send(int block, uint32_t message) override;
    bool reset(int block) override;
    bool driverrunning() const;

    // The audio driver stops after this many ms without a sounding voice.
    std::atomic<int> idlestop{5000};

private:
    bool startdriver();
    void watch();

    _fluid_audio_driver_t* driver_ = nullptr;
    std::thread watcher_;
    std::condition_variable wake_;
    bool quit_ = false;
};

class renderdevice : public synthbase {
public:
    explicit renderdevice(std::string path, std::string soundfont = defaultsoundfont);
    ~renderdevice() override; // finishes a file still open
    std::string name() const override { return "wav:" + path_; }
    bool open(int block) override;
    bool close(int block) override;
    bool send(int block, uint32_t message) override;
    bool reset(int block) override;

    static constexpr uint32_t tailms = 3000;
    static constexpr uint64_t maxframes = uint64_t(600) * samplerate; // 10 minutes
    // Once no voice has sounded for this long, the effects' echo lies far below the lowest
    // step (a ringing bell's voices outlast its sound by seconds, the echo dies in about 3 s).
    static constexpr uint32_t quietms = 2000;
    // Silence is written as zeros without running the synthesiser: before the first note, and
    // from quietms after the last voice ended to the next note. Cleared, every frame is
    // rendered (the synthesiser's silence is its dither, one step either way). For tests.
    bool skipquiet = true;

private:
    // Renders up to frame; without exact, silence before any synthesiser may stop short of it
    // by less than a block.
    void renderto(uint64_t frame, bool exact = false);
    void catchup(bool exact = false);
    bool finishfile();
    bool quiet() const;

    std::string path_;
    wavwriter wav_;
    uint32_t starttick_ = 0;
    uint64_t quietfrom_ = 0; // the frame from which, with no voice sounding, all is silent
    // Where the synthesiser phaseof_ is inside its block of 64 frames.
    const _fluid_synth_t* phaseof_ = nullptr;
    uint64_t phase_ = 0;
};

} // namespace plat::sound
