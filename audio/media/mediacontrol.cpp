/*
 * Plays one sound file at a time through a media device handle and keeps its own state in step
 * with that handle. playfile takes the state from idle through opening and opened to playing, and
 * a failure on the way ends in stop, which closes the device, returns to idle and fires onstop. A
 * seek is only noted in seekpos; the timer's tick turns it into a stop and a new play on the same
 * handle. The same tick watches for the end of the sound, so looping and stopping at the end both
 * depend on the timer.
 */
#include "audio/media/mediacontrol.h"

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/services/counters.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sound/mediadevice.h"
#include "platform/sys/time.h"

#include <algorithm>
#include <cctype>

namespace tolvex {

namespace {

bool endswithcda(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".cda";
}

// The track number from the two characters before ".cda" ("07" in "Track07.cda"), at least 1.
int cdatrack(const std::string& name) {
    // "7.cda" is too short to hold two characters before the extension and gives 1; "12.cda" gives
    // 12.
    if (name.size() < 6) return 1;
    const std::string digits = name.substr(name.size() - 6, 2);
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 1;
        n = n * 10 + (c - '0');
    }
    return std::max(n, 1);
}

} // namespace

tmm::tmm() {
    countobjectkind(okmultimedia, countup);
    if (tmt* timers = gettimers()) timer = timers->addtimer(true, notifyof<&tmm::tick>(this), 100 * msfixed);
}

tmm::~tmm() {
    try {
        // The timer goes first, so that no tick reaches an object that is being taken down. The
        // stop after it can still fire onstop.
        if (timer != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timer);
        stop();
    } catch (...) {
        swallowed();
    }
    countobjectkind(okmultimedia, countdown);
}

bool tmm::playfile(const std::string& name, std::string& error) {
    bool result = false;
    try {
        // Failures without a text of their own, such as a length of 0, leave this one standing.
        error = "Unexpected error";
        if (state == stateopening || state == stateopened) return false;
        stop();
        state = stateopening;
        playing = false;
        filename = name;
        if (!isfile(filename)) {
            error = "File not found";
        } else if (!opendevice()) {
            error = "Task failed";
        } else {
            state = stateopened;
            // The device knows the length once the file is open: no waiting for it.
            const int64_t measured = plat::sound::currentmediadevice()->length(device);
            // Rounded down to 10 ms: 1234 becomes 1230, and a sound shorter than 10 ms becomes 0,
            // which counts as a failure.
            length = std::max<int64_t>(measured, 0) / 10 * 10;
            if (length > 0) {
                trackstart = 0; // files start at 0; no CD audio device exists to ask
                result = startplay();
            }
        }
    } catch (...) {
        swallowed();
        result = false;
    }
    // A seek asked for before this point must not move the new sound.
    seekpos = -1;
    if (!result) stop();
    return result;
}

bool tmm::opendevice() {
    cdaudio = endswithcda(filename);
    track = cdaudio ? cdatrack(filename) : 1;
    std::string element = filename;
    if (tmisc* misc = getmisc()) element = misc->shortpath(filename);
    // There is no CD audio device: a track file opens like any other and its content fails.
    device = plat::sound::currentmediadevice()->open(element);
    return device != 0;
}

void tmm::closedevice() {
    if (device != 0) {
        auto media = plat::sound::currentmediadevice();
        media->stop(device);
        media->close(device);
        device = 0;
    }
    length = 0;
    seekpos = -1;
}

bool tmm::startplay() {
    if (!plat::sound::currentmediadevice()->play(device, trackstart == 0 ? -1 : trackstart)) return false;
    state = stateplaying;
    playing = true;
    return true;
}

void tmm::stop() {
    if (state == stateidle || stopping) return;
    stopping = true;
    try {
        closedevice();
    } catch (...) {
        swallowed();
    }
    playing = false;
    // Idle before the callback, so a handler that asks isactive gets false.
    state = stateidle;
    callnotify(this, onstop);
    stopping = false;
}

int64_t tmm::position() {
    if (!playing || device == 0) return 0;
    const int64_t at = std::max<int64_t>(plat::sound::currentmediadevice()->position(device), 0);
    return std::clamp<int64_t>(at - trackstart, 0, std::max<int64_t>(length, 0));
}

void tmm::seek(int64_t ms) {
    if (ms >= 0) seekpos = ms;
}

void tmm::tick(tobjectex*) {
    try {
        if (programstate >= 2) return;
        // A target at or past the end moves to the last ms: 9000 in a sound of 5000 becomes 4999.
        // Without a length the seek is dropped.
        if (seekpos >= length) seekpos = length > 0 ? length - 1 : -1;
        if (playing && state == stateplaying && seekpos >= 0) {
            auto media = plat::sound::currentmediadevice();
            media->stop(device);
            media->play(device, std::clamp<int64_t>(std::min(seekpos, length - 1), 0, length) + trackstart);
            seekpos = -1;
        }
        if ((loop || stopatend) && playing && state == stateplaying && position() >= length) {
            // loop wins over stopatend. The restart is an ordinary seek to 0, carried out by the
            // next tick.
            if (loop)
                seekpos = 0;
            else
                stop();
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
