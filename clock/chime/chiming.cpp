/*
 * Plays a string of letters as timed MIDI parts, driven by one timer. Minute changes, samples and
 * silence all go through setsequence, which replaces the queue and raises a flag. Each tick then
 * takes at most one letter through nextletter, which holds back while a part sounds or a pause
 * runs. Within a sequence "+" loads the parts, a digit sets the length that "P" waits, "I", "S"
 * and "D" play a part, and "-" stops playback. Letters still queued keep the timer fast and the
 * MIDI device open.
 */
#include "clock/chime/chiming.h"

#include "audio/midi/midibasic.h"
#include "clock/dial/tolvexface.h"
#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/programvalues.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "toolkit/errorbox.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

constexpr int slotalwaysopen = 521;
constexpr int64_t stepinterval = 50 * msfixed;
constexpr int64_t idleinterval = 500 * msfixed;
constexpr int64_t keepfor = 10000 * msfixed;

// Halves to even, as the framework's rounding does.
int64_t roundeven(double value) {
    // This relies on the default rounding mode, in which 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int64_t>(std::nearbyint(value));
}

} // namespace

tchiming::tchiming(ttolvexface* owner) : face(owner) {
    if (face == nullptr) {
        showerror("Invalid face");
        fatalstop();
    }
    data = face->data;
    if (data == nullptr) {
        showerror("Invalid core");
        fatalstop();
    }
    keepuntil = nextcheck = tickms();
    midi = new tmidibasic;
    stopparts();
    if (tmt* timers = gettimers()) timer = timers->addtimer(true, notifyof<&tchiming::tick>(this), idleinterval);
}

tchiming::~tchiming() {
    try {
        setsequence("");
        // The timer goes before the player is deleted, since tick uses the player.
        if (timer != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timer);
        stopparts();
        delete midi;
        midi = nullptr;
    } catch (...) {
        swallowed();
    }
}

// Only stores the text; playing starts in later ticks. "s4p" is queued as "+S4P-#" and an empty
// text as "+--#". The closing "-" waits for the last part to end, and "#" is taken off without any
// action.
void tchiming::setsequence(const std::string& text) {
    queue = "+" + upperascii(text.empty() ? std::string("-") : text) + "-#";
    startlength = static_cast<int>(queue.size());
    newsequence = true;
}

void tchiming::silence() {
    setsequence("-#");
}

// An empty answer from the face leaves a running sequence alone, whereas sample queues even an
// empty one and ignores the on switch.
void tchiming::chimenow() {
    if (programstate != 0 || !on) return;
    std::string sequence;
    face->chimesequence(sequence);
    if (!sequence.empty()) setsequence(sequence);
}

void tchiming::sample() {
    if (programstate != 0) return;
    std::string sequence;
    face->samplesequence(sequence);
    setsequence(sequence);
    // The user asked for it: the steps start now rather than at the next idle tick, up to
    // half a second away.
    if (auto* timers = dynamic_cast<tmt*>(timersslot))
        if (timer != 0) timers->setinterval(timer, stepinterval);
}

bool tchiming::busy() const {
    return !queue.empty() || (midi != nullptr && midi->playing);
}

// With 8 letters at the start and 3 left, 37.5 rounds to 38 and the result is 62. The clamp is
// needed because begin can lengthen the queue beyond startlength, which would give a negative
// figure.
int tchiming::progress() const {
    const double left = double(queue.size()) * 100.0 / double(std::max(startlength, 1));
    return static_cast<int>(std::clamp<int64_t>(100 - roundeven(left), 0, 100));
}

void tchiming::setspeed(int percent) {
    if (midi != nullptr) midi->settempo(std::clamp(percent, 25, 400));
}

int tchiming::tempo() const {
    return midi != nullptr ? std::max(midi->tempopercent, 1) : 100;
}

// Asking uses up the change, so a second call in the same minute answers false. 14:30 is
// remembered as 870; the -1 set when there is no chime time makes the next valid minute build its
// key afresh.
bool tchiming::keychanged() {
    if (!face->applied || !on) return false;
    // The key is the adjusted hour and minute alone: while they stand, it is the last key.
    std::string key = "0000";
    int hour = 0, minute = 0;
    if (face->chimetime(hour, minute)) {
        const int at = hour * 60 + minute;
        if (at == lastminute) return false;
        lastminute = at;
        ttolvexface::chimekeyof(hour, minute, true, key);
    } else {
        lastminute = -1;
    }
    const bool changed = key != lastkey;
    lastkey = key;
    return changed;
}

void tchiming::nextletter(std::string& letter) {
    letter.clear();
    // A new sequence spends one step cutting off the old part and pause; otherwise its "+" would
    // have to wait for them to end.
    if (newsequence) {
        newsequence = false;
        stopparts();
        return;
    }
    if (tickms() >= pauseend() && !midi->playing && !queue.empty()) {
        letter = upperascii(queue.substr(0, 1));
        queue.erase(0, 1);
    }
}

int64_t tchiming::pauseend() {
    if (pausestart < msfixed) return 0;
    // Tempo scales pauses along with the music: at 200 percent a pause of 2000 ms lasts 1000 ms.
    const int64_t length = roundeven(100.0 / tempo() * double(pauselength) / msfixed) * msfixed;
    if (tickms() < pausestart + length) return pausestart + length;
    pausestart = 0;
    return 0;
}

void tchiming::begin() {
    midi->stop();
    delay = 2000 * msfixed;
    pausestart = pauselength = 0;
    intro.clear();
    main.clear();
    ending.clear();
    midi->keepopen = true;
    const std::string name = face->chimename();
    if (!name.empty()) {
        intro = data->get("0" + name + ".mid");
        main = data->get("1" + name + ".mid");
        ending = data->get("2" + name + ".mid");
    }
    // A missing part never stops a sequence: its letters go, and an ending becomes two
    // strikes of the main part and a pause.
    std::string rest;
    rest.reserve(queue.size());
    for (char c : queue) {
        if (c == 'I' && intro.empty())
            rest += ' ';
        else if (c == 'S' && main.empty())
            rest += ' ';
        else if (c == 'D' && ending.empty())
            rest += "SSP";
        else
            rest += c;
    }
    queue = std::move(rest);
    keepdevice();
}

void tchiming::stopparts() {
    if (midi != nullptr) midi->stop();
    delay = pausestart = pauselength = 0;
    keepdevice();
}

// Each call while busy, or with the setting on, moves the deadline 10 seconds ahead, so the device
// stays open that long after the last activity.
void tchiming::keepdevice() {
    const int64_t now = tickms();
    tvirtualstorage* storage = getstorage();
    const bool always = storage != nullptr && storage->getbool(slotalwaysopen);
    if (!queue.empty() || (midi != nullptr && midi->playing) || always) keepuntil = now + keepfor;
    if (midi != nullptr) midi->keepopen = now < keepuntil;
}

void tchiming::tick(tobjectex*) {
    try {
        if (!face->applied) return;
        // The key is checked before the program state, so a minute that changes while chiming is
        // barred is used up and does not sound late.
        if (keychanged() && programstate == 0) chimenow();
        std::string letter;
        nextletter(letter);
        if (!letter.empty()) {
            const char c = letter[0];
            std::string error;
            if (c == '+') {
                begin();
            } else if (c == '-') {
                stopparts();
            } else if (c >= '0' && c <= '9') {
                // "4" sets 200 ms; the length holds for each later "P" until another digit, "+" or
                // "-" changes it.
                delay = (c - '0') * 50 * msfixed;
            } else if (c == 'I' || c == 'S' || c == 'D') {
                const std::string& part = c == 'I' ? intro : (c == 'S' ? main : ending);
                // The player's own tick runs at once, so that the part's first notes go out
                // now rather than at its next idle tick.
                if (!part.empty() && midi->playmididata(part, error)) midi->tick(this);
            } else if (c == 'P') {
                pausestart = tickms();
                pauselength = delay;
            }
        }
        if (auto* timers = findservice<tmt>(timersslot))
            if (timer != 0) timers->setinterval(timer, queue.empty() ? idleinterval : stepinterval);
        const int64_t now = tickms();
        if (now >= nextcheck) {
            if (tpg* pg = busy() ? runningpg() : nullptr; pg != nullptr && pg->animatedicon)
                pg->animatedicon->keepanimating(2000 * msfixed);
            keepdevice();
            nextcheck = now + 500 * msfixed;
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
