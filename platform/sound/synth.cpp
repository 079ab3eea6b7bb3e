#include "platform/sound/synth.h"

#include "platform/sound/mixer.h"
#include "platform/sys/time.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <sys/stat.h>

namespace plat::sound {

namespace {

std::mutex loglock;
std::string lastlog;

void silentalsa(const char*, int, const char*, int, const char*, ...) {}

// Set while a synthesiser with part of its font loaded changes presets: its channels ask for
// presets not loaded yet, and the warnings about them say nothing about a fault.
thread_local bool presetsonlyinpart = false;

struct quietpresetwarnings {
    explicit quietpresetwarnings(bool on) : was(presetsonlyinpart) { presetsonlyinpart = was || on; }
    ~quietpresetwarnings() { presetsonlyinpart = was; }
    bool was;
};

void keeplog(int level, const char* message, void*) {
    if (level > FLUID_WARN || message == nullptr || (level == FLUID_WARN && presetsonlyinpart)) return;
    std::lock_guard<std::mutex> g(loglock);
    lastlog = message;
}

bool fileexists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Setting the synthesiser's log loads its library: done when the first synthesiser is made.
void quietsynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, keeplog, nullptr);
    });
}

} // namespace

void quietsoundlibraries() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(silentalsa); });
}

bool alsadefaultopens() {
    quietsoundlibraries();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_close(pcm);
    return true;
}

std::string synthlog() {
    std::lock_guard<std::mutex> g(loglock);
    return lastlog;
}

// ---- the synthesiser

// Every synthesiser of the process, so that a change of the synth volume reaches them all. The
// list outlives every device (devices held in globals go at exit in no set order).
namespace {

struct synthregistry {
    std::mutex lock;
    std::set<synthbase*> all;
};

synthregistry& synths() {
    static synthregistry* registry = new synthregistry;
    return *registry;
}

std::atomic<uint16_t> synthshare{fullvolume};

// The synthesiser's own default gain (0.2) leaves the chimes' tubular bells near -21 dBFS, too
// quiet to hear across a room; this puts the default quarter chime near -6 dBFS.
constexpr double normalgain = 1.2;

} // namespace

synthbase::synthbase(std::string soundfont) : soundfont_(std::move(soundfont)) {
    quietsoundlibraries();
    std::lock_guard<std::mutex> g(synths().lock);
    synths().all.insert(this);
}

synthbase::~synthbase() {
    {
        std::lock_guard<std::mutex> g(synths().lock);
        synths().all.erase(this);
    }
    std::lock_guard<std::mutex> g(lock_);
    freesynth();
}

void synthbase::applygain() {
    if (synth_ != nullptr) fluid_synth_set_gain(synth_, float(normalgain * synthshare / fullvolume));
}

void setsynthvolume(uint16_t value) {
    std::lock_guard<std::mutex> g(synths().lock);
    synthshare = value;
    for (synthbase* s : synths().all) {
        std::lock_guard<std::mutex> held(s->lock_);
        s->applygain();
    }
}

uint16_t synthvolume() {
    return synthshare;
}

std::string synthbase::lasterror() const {
    std::lock_guard<std::mutex> g(lock_);
    return error_;
}

void synthbase::freesynth() {
    if (synth_ != nullptr) delete_fluid_synth(synth_);
    if (settings_ != nullptr) delete_fluid_settings(settings_);
    synth_ = nullptr;
    settings_ = nullptr;
    subset_.reset();
    loadedpresets_.clear();
    readyblocks_.clear();
    fontid_ = -1;
    fontname_.clear();
}

bool synthbase::loaded() const {
    std::lock_guard<std::mutex> g(lock_);
    return synth_ != nullptr;
}

bool synthbase::openblock(int block) {
    if (!fileexists(soundfont_)) {
        error_ = "no sound font at " + soundfont_;
        return false;
    }
    openblocks_.insert(block);
    readyblocks_.erase(block); // opened again: set up afresh
    return true;
}

void synthbase::closeblock(int block) {
    openblocks_.erase(block);
    readyblocks_.erase(block);
}

bool synthbase::ready(bool withdriver) {
    if (!loadsynth(withdriver)) return false;
    for (int block : openblocks_)
        if (readyblocks_.insert(block).second) initblock(block);
    return true;
}

std::set<int> synthbase::loadedpresets() const {
    std::lock_guard<std::mutex> g(lock_);
    return loadedpresets_;
}

bool synthbase::loadpresets(const std::set<int>& keys) {
    const std::string name = subset_->build(keys);
    if (name.empty()) return false;
    const quietpresetwarnings quiet(true);
    const int id = fluid_synth_sfload(synth_, name.c_str(), 1); // the channels take their presets anew
    if (id == FLUID_FAILED) {
        subset_->drop(name);
        return false;
    }
    if (fontid_ >= 0) fluid_synth_sfunload(synth_, fontid_, 0);
    subset_->drop(fontname_);
    fontid_ = id;
    fontname_ = name;
    loadedpresets_ = keys;
    // The tables of the font replaced leave freed buffers in the heap: give them back.
    malloc_trim(0);
    return true;
}

void synthbase::ensurepreset(int channel) {
    if (subset_ == nullptr) return;
    int font = 0, bank = 0, program = 0;
    if (fluid_synth_get_program(synth_, channel, &font, &bank, &program) != FLUID_OK) return;
    const int wanted = subset_->resolve(bank, program, channel % channelsperblock == 9);
    if (wanted < 0 || loadedpresets_.count(wanted)) return;
    std::set<int> keys = loadedpresets_;
    keys.insert(wanted);
    loadpresets(keys);
}

bool synthbase::loadsynth(bool withdriver) {
    if (synth_ != nullptr) return true;
    if (!fileexists(soundfont_)) {
        error_ = "no sound font at " + soundfont_;
        return false;
    }
    quietsynth();
    settings_ = new_fluid_settings();
    if (settings_ == nullptr) {
        error_ = "fluidsynth: no settings";
        return false;
    }
    fluid_settings_setint(settings_, "synth.midi-channels", channelsperblock * maxblocks);
    fluid_settings_setnum(settings_, "synth.sample-rate", samplerate);
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    // Only the samples of the instruments in use are read: a clock plays a bell or two, and the
    // whole General MIDI set would double the program's memory.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    // 64 voices hold the chimes' ringing bells and a busy alarm tune (General MIDI asks for 24);
    // the default of 256 costs two more megabytes.
    fluid_settings_setint(settings_, "synth.polyphony", 64);
    if (withdriver) {
        fluid_settings_setstr(settings_, "audio.driver", "alsa");
        fluid_settings_setstr(settings_, "audio.alsa.device", "default");
        fluid_settings_setint(settings_, "audio.period-size", 512);
        fluid_settings_setint(settings_, "audio.periods", 4);
        fluid_settings_setint(settings_, "audio.realtime-prio", 0);
    }
    synth_ = new_fluid_synth(settings_);
    if (synth_ == nullptr) {
        error_ = "fluidsynth: " + synthlog();
        freesynth();
        return false;
    }
    // The font's presets are read as they are first played: a General MIDI set's tables are
    // five megabytes, a bell's a few kilobytes. A file that cannot be cut is loaded whole.
    auto subset = std::make_unique<soundfontsubset>();
    bool loaded = false;
    if (subset->open(soundfont_)) {
        if (_fluid_sfloader_t* loader = soundfontsubset::loader(settings_)) {
            fluid_synth_add_sfloader(synth_, loader);
            subset_ = std::move(subset);
            loaded = loadpresets({});
            if (!loaded) subset_.reset();
        }
    }
    if (!loaded && fluid_synth_sfload(synth_, soundfont_.c_str(), 1) == FLUID_FAILED) {
        error_ = "fluidsynth: " + synthlog();
        freesynth();
        return false;
    }
    applygain();
    // Reading the font's tables leaves freed buffers in the heap: give them back.
    malloc_trim(0);
    return true;
}

void synthbase::initblock(int block) {
    const quietpresetwarnings quiet(subset_ != nullptr);
    const int first = block * channelsperblock;
    for (int c = first; c < first + channelsperblock; ++c) {
        fluid_synth_all_sounds_off(synth_, c);
        fluid_synth_cc(synth_, c, 121, 0); // reset all controllers
        fluid_synth_set_channel_type(synth_, c, c % channelsperblock == 9 ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
        fluid_synth_bank_select(synth_, c, c % channelsperblock == 9 ? 128 : 0);
        fluid_synth_program_change(synth_, c, 0);
        fluid_synth_pitch_bend(synth_, c, 8192);
    }
}

void synthbase::apply(int block, uint32_t message) {
    const int status = message & 0xFF, a = (message >> 8) & 0x7F, b = (message >> 16) & 0x7F;
    if (status < 0x80 || status >= 0xF0) return;
    const int c = block * channelsperblock + (status & 0x0F);
    const quietpresetwarnings quiet(subset_ != nullptr);
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth_, c, a);
        break;
    case 0x90:
        if (b == 0) {
            fluid_synth_noteoff(synth_, c, a);
        } else {
            ensurepreset(c);
            fluid_synth_noteon(synth_, c, a, b);
        }
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth_, c, a, b);
        break;
    case 0xB0:
        fluid_synth_cc(synth_, c, a, b);
        break;
    case 0xC0:
        fluid_synth_program_change(synth_, c, a);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth_, c, a);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth_, c, a | b << 7);
        break;
    }
}

void synthbase::notesoff(int block) {
    const int first = block * channelsperblock;
    for (int c = first; c < first + channelsperblock; ++c) {
        fluid_synth_cc(synth_, c, 64, 0);
        fluid_synth_all_notes_off(synth_, c);
    }
}

// ---- through ALSA

synthdevice::synthdevice(std::string soundfont) : synthbase(std::move(soundfont)) {}

synthdevice::~synthdevice() {
    {
        std::lock_guard<std::mutex> g(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    if (driver_ != nullptr) delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
}

bool synthdevice::startdriver() {
    if (driver_ != nullptr) return true;
    driver_ = new_fluid_audio_driver(settings_, synth_);
    if (driver_ == nullptr) error_ = "the ALSA output does not open (" + synthlog() + ")";
    wake_.notify_all(); // the watcher sleeps while no driver runs
    return driver_ != nullptr;
}

bool synthdevice::driverrunning() const {
    std::lock_guard<std::mutex> g(lock_);
    return driver_ != nullptr;
}

bool synthdevice::open(int block) {
    std::lock_guard<std::mutex> g(lock_);
    if (!openblock(block)) return false;
    if (synth_ != nullptr) ready(true);
    if (!watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
    return true;
}

bool synthdevice::close(int block) {
    std::lock_guard<std::mutex> g(lock_);
    if (synth_ != nullptr) notesoff(block);
    closeblock(block);
    return true;
}

bool synthdevice::send(int block, uint32_t message) {
    std::lock_guard<std::mutex> g(lock_);
    if (!openblocks_.count(block) || !ready(true)) return false;
    // A note wakes the driver that the watcher stopped.
    if ((message & 0xF0) == 0x90 && (message >> 16 & 0x7F) != 0 && !startdriver()) return false;
    apply(block, message);
    return true;
}

bool synthdevice::reset(int block) {
    std::lock_guard<std::mutex> g(lock_);
    if (!openblocks_.count(block)) return false;
    if (synth_ != nullptr) notesoff(block); // without a synthesiser nothing sounds
    return true;
}

void synthdevice::watch() {
    constexpr int stepms = 250;
    int idlems = 0;
    std::unique_lock<std::mutex> g(lock_);
    while (!quit_) {
        if (driver_ == nullptr) {
            idlems = 0;
            wake_.wait(g);
            continue;
        }
        wake_.wait_for(g, std::chrono::milliseconds(stepms));
        if (quit_ || driver_ == nullptr) continue;
        idlems = fluid_synth_get_active_voice_count(synth_) > 0 ? 0 : idlems + stepms;
        if (idlems >= idlestop) {
            delete_fluid_audio_driver(driver_);
            driver_ = nullptr;
            idlems = 0;
        }
    }
}

// ---- into a WAVE file

renderdevice::renderdevice(std::string path, std::string soundfont)
    : synthbase(std::move(soundfont)), path_(std::move(path)) {}

renderdevice::~renderdevice() {
    std::lock_guard<std::mutex> g(lock_);
    if (wav_.active()) finishfile();
}

bool renderdevice::quiet() const {
    return skipquiet &&
           (synth_ == nullptr || (wav_.frames() >= quietfrom_ && fluid_synth_get_active_voice_count(synth_) == 0));
}

void renderdevice::renderto(uint64_t frame, bool exact) {
    if (frame > maxframes) frame = maxframes;
    if (wav_.active() && wav_.frames() < frame && !skipquiet && !loadsynth(false)) wav_.abandon();
    if (synth_ != phaseof_) {
        phaseof_ = synth_;
        phase_ = 0;
    }
    constexpr int chunk = 4096;
    int16_t buffer[chunk * 2];
    // The synthesiser starts a message's effect at the next of its blocks: zeros come in whole
    // blocks from a block's start, so that a note starts at the frame it would have.
    const uint64_t block = 64; // the synthesiser's own (fluid_synth_get_internal_bufsize)
    const bool skip = synth_ == nullptr || fluid_synth_get_internal_bufsize(synth_) == int(block);
    while (wav_.active() && wav_.frames() < frame) {
        const uint64_t left = std::min<uint64_t>(chunk, frame - wav_.frames());
        uint64_t n = left;
        bool zeros = false;
        if (skip && quiet() && synth_ == nullptr) {
            // A synthesiser made later starts its blocks where the file's would have started.
            const uint64_t whole = frame / block * block;
            zeros = true;
            if (!exact) n = std::min<uint64_t>(left, whole > wav_.frames() ? whole - wav_.frames() : 0);
            if (n == 0) break;
        } else if (skip && quiet()) {
            if (phase_ != 0)
                n = std::min<uint64_t>(left, block - phase_);
            else if (left >= block)
                zeros = true, n = left / block * block;
        }
        if (zeros) {
            std::fill_n(buffer, n * 2, int16_t(0));
        } else {
            fluid_synth_write_s16(synth_, int(n), buffer, 0, 2, buffer, 1, 2);
            phase_ = (phase_ + n) % block;
            if (fluid_synth_get_active_voice_count(synth_) > 0)
                quietfrom_ = wav_.frames() + n + uint64_t(quietms) * samplerate / 1000;
        }
        if (!wav_.write(buffer, size_t(n))) {
            error_ = wav_.error();
            wav_.abandon();
        }
    }
}

void renderdevice::catchup(bool exact) {
    const uint32_t elapsed = plat::sys::tickcount() - starttick_;
    renderto(uint64_t(elapsed) * samplerate / 1000, exact);
}

bool renderdevice::finishfile() {
    catchup(true);
    renderto(wav_.frames() + uint64_t(tailms) * samplerate / 1000, true);
    const bool ok = wav_.finish();
    if (!ok && !wav_.error().empty()) error_ = wav_.error(); // else the synthesiser's failure stays
    return ok;
}

bool renderdevice::open(int block) {
    std::lock_guard<std::mutex> g(lock_);
    const bool first = openblocks_.empty();
    if (!openblock(block)) return false;
    if (first) {
        if (!wav_.begin(path_, samplerate, 2)) {
            error_ = wav_.error();
            closeblock(block);
            return false;
        }
        starttick_ = plat::sys::tickcount();
        quietfrom_ = 0;
    }
    // Without a synthesiser the silence so far is written when one is made or at the close.
    if (synth_ != nullptr) {
        catchup();
        ready(false);
    }
    return true;
}

bool renderdevice::close(int block) {
    std::lock_guard<std::mutex> g(lock_);
    if (!openblocks_.count(block)) return false;
    if (synth_ != nullptr) {
        catchup();
        notesoff(block);
    }
    closeblock(block);
    // The block is free whatever becomes of the file: a failed finish stays in lasterror, and
    // a close answered false would be asked again for a block that is already gone.
    if (openblocks_.empty() && wav_.active()) finishfile();
    return true;
}

bool renderdevice::send(int block, uint32_t message) {
    std::lock_guard<std::mutex> g(lock_);
    if (!openblocks_.count(block)) return false;
    if (!ready(false)) {
        wav_.abandon(); // the file cannot hold what is played
        return false;
    }
    catchup();
    apply(block, message);
    return true;
}

bool renderdevice::reset(int block) {
    std::lock_guard<std::mutex> g(lock_);
    if (!openblocks_.count(block)) return false;
    if (synth_ != nullptr) {
        catchup();
        notesoff(block);
    }
    return true;
}

} // namespace plat::sound
