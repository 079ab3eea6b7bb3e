/*
 * Reads and sets the wave and MIDI volumes and keeps the mixer in use. The system mixer opens ALSA
 * on the first call that needs it, and a non-null element stands for an open handle with a usable
 * range. When the left channel cannot be read or a set fails, the handle is closed and a later
 * call starts over, held back by the retry pause. Wave volumes are converted between ALSA's own
 * range and 0..65,535 on the way in and out, while the MIDI pair goes to the synthesiser's gain
 * without touching ALSA.
 */
#include "platform/sound/mixer.h"

#include "platform/sound/synth.h"
#include "platform/sys/swallowed.h"
#include "platform/sys/time.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace plat::sound {

// ---- fake

bool fakemixer::getvolumes(volumes& v) {
    ++gets;
    if (failget) return false;
    v = values;
    return true;
}

bool fakemixer::setvolumes(const volumes& v) {
    ++sets;
    if (failset) return false;
    values = v;
    return true;
}

// ---- ALSA and the synthesiser

struct systemmixer::state {
    snd_mixer_t* handle = nullptr;
    snd_mixer_elem_t* element = nullptr;
    long minimum = 0, maximum = 0;
    bool tried = false;
    uint32_t failedat = 0;
    uint16_t waveleft = fullvolume, waveright = fullvolume; // the memory pair without ALSA
};

namespace {

// The element whose playback volume counts as the system's: "Master", else "PCM", else the
// first one with a playback volume.
snd_mixer_elem_t* volumeelement(snd_mixer_t* handle) {
    // The name is the outer loop, so Master wins even where PCM comes first in the card's list.
    for (const char* wanted : {"Master", "PCM"})
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle); e != nullptr; e = snd_mixer_elem_next(e))
            if (snd_mixer_selem_is_active(e) && snd_mixer_selem_has_playback_volume(e) &&
                std::string(snd_mixer_selem_get_name(e)) == wanted)
                return e;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle); e != nullptr; e = snd_mixer_elem_next(e))
        if (snd_mixer_selem_is_active(e) && snd_mixer_selem_has_playback_volume(e)) return e;
    return nullptr;
}

// Rounds to the nearest share: on a range of 0 to 87, 44 gives 44 * 65535 / 87 = 33144, and
// fromshare turns that back into 44.
uint16_t toshare(long value, long minimum, long maximum) {
    if (maximum <= minimum) return 0;
    const long v = std::clamp(value, minimum, maximum);
    return uint16_t(std::lround(double(v - minimum) * fullvolume / double(maximum - minimum)));
}

// Small shares can land on the minimum: 100 on a range of 0 to 100 is 0.15, set as 0 and read back
// as 0.
long fromshare(uint16_t share, long minimum, long maximum) {
    return minimum + std::lround(double(share) * double(maximum - minimum) / fullvolume);
}

} // namespace

systemmixer::systemmixer(std::string card, bool nowave)
    : card_(std::move(card)), nowave_(nowave), s_(std::make_unique<state>()) {
    quietsoundlibraries();
}

systemmixer::~systemmixer() {
    closemixer();
}

void systemmixer::closemixer() {
    if (s_->handle != nullptr) snd_mixer_close(s_->handle);
    s_->handle = nullptr;
    // The element belongs to the handle, so both pointers go together; openmixer takes a non-null
    // element to mean open.
    s_->element = nullptr;
}

bool systemmixer::openmixer() {
    if (s_->element != nullptr) {
        // Picks up changes others made since the last call.
        snd_mixer_handle_events(s_->handle);
        return true;
    }
    if (s_->tried && plat::sys::tickcount() - s_->failedat < retryms) return false;
    s_->tried = true;
    // Stamped before the attempt, so each failing exit below is covered. It stays after a success
    // too: a mixer opened at tick 20000 and dropped at 25000 is not reopened before 30000.
    s_->failedat = plat::sys::tickcount();
    snd_mixer_t* handle = nullptr;
    if (snd_mixer_open(&handle, 0) < 0) return false;
    // Stored before the steps that can fail, so that closemixer has it to release.
    s_->handle = handle;
    if (snd_mixer_attach(handle, card_.c_str()) < 0 || snd_mixer_selem_register(handle, nullptr, nullptr) < 0 ||
        snd_mixer_load(handle) < 0) {
        closemixer();
        return false;
    }
    s_->element = volumeelement(handle);
    if (s_->element == nullptr ||
        snd_mixer_selem_get_playback_volume_range(s_->element, &s_->minimum, &s_->maximum) < 0 ||
        s_->maximum <= s_->minimum) {
        closemixer();
        return false;
    }
    return true;
}

std::string systemmixer::element() const {
    return s_->element != nullptr ? snd_mixer_selem_get_name(s_->element) : "";
}

bool systemmixer::getvolumes(volumes& v) {
    try {
        // Filled before ALSA is asked, so the MIDI pair is there even when the wave pair cannot be
        // read.
        v.midileft = v.midiright = synthvolume();
        if (nowave_) {
            v.waveleft = s_->waveleft;
            v.waveright = s_->waveright;
            return true;
        }
        if (!openmixer()) return false;
        long left = 0, right = 0;
        if (snd_mixer_selem_get_playback_volume(s_->element, SND_MIXER_SCHN_FRONT_LEFT, &left) < 0) {
            closemixer(); // the card went away
            return false;
        }
        // A mono element, or a right channel that cannot be read, reports the left value for both.
        if (snd_mixer_selem_is_playback_mono(s_->element) ||
            snd_mixer_selem_get_playback_volume(s_->element, SND_MIXER_SCHN_FRONT_RIGHT, &right) < 0)
            right = left;
        v.waveleft = toshare(left, s_->minimum, s_->maximum);
        v.waveright = toshare(right, s_->minimum, s_->maximum);
        return true;
    } catch (...) {
        plat::sys::swallowed();
        return false;
    }
}

bool systemmixer::setvolumes(const volumes& v) {
    try {
        // The synthesiser has one gain for both channels: the lower of the two.
        setsynthvolume(std::min(v.midileft, v.midiright));
        if (nowave_) {
            s_->waveleft = v.waveleft;
            s_->waveright = v.waveright;
            return true;
        }
        if (!openmixer()) return false;
        bool ok = true;
        // A mono element holds one value, so it gets the lower share of the two.
        if (snd_mixer_selem_is_playback_mono(s_->element)) {
            ok = snd_mixer_selem_set_playback_volume_all(
                     s_->element, fromshare(std::min(v.waveleft, v.waveright), s_->minimum, s_->maximum)) >= 0;
        } else {
            ok = snd_mixer_selem_set_playback_volume(s_->element, SND_MIXER_SCHN_FRONT_LEFT,
                                                     fromshare(v.waveleft, s_->minimum, s_->maximum)) >= 0;
            // The set stands before && ok, so the right channel is still set when the left one
            // failed.
            ok = snd_mixer_selem_set_playback_volume(s_->element, SND_MIXER_SCHN_FRONT_RIGHT,
                                                     fromshare(v.waveright, s_->minimum, s_->maximum)) >= 0 &&
                 ok;
        }
        if (!ok) closemixer();
        return ok;
    } catch (...) {
        plat::sys::swallowed();
        return false;
    }
}

// ---- the choice

namespace {

std::mutex choicelock;
std::shared_ptr<mixer> chosen;

} // namespace

std::shared_ptr<mixer> mixerfor(const std::string& setting) {
    if (setting == "null") return std::make_shared<nomixer>();
    if (setting.rfind("wav:", 0) == 0 && setting.size() > 4) return std::make_shared<systemmixer>("default", true);
    return std::make_shared<systemmixer>();
}

void usemixer(std::shared_ptr<mixer> m) {
    std::lock_guard<std::mutex> g(choicelock);
    chosen = std::move(m);
}

std::shared_ptr<mixer> currentmixer() {
    std::lock_guard<std::mutex> g(choicelock);
    // The environment is read at the first use and again only after usemixer(nullptr).
    if (chosen == nullptr) {
        const char* setting = std::getenv("TOLVEX_SOUND");
        chosen = mixerfor(setting == nullptr ? "" : setting);
    }
    return chosen;
}

} // namespace plat::sound
