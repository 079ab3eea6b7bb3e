/*
 * Turns a Standard MIDI File into timed event lists and sends them to a MIDI output as their time
 * comes. loadsmf hands each track chunk to parsetrack, which fills one list and the track's
 * starting channel, program, volume and pan; start sends those settings and sets the clock. From
 * then on each tick works out the file position, dispatch sends what is due, and armnextevent sets
 * the timer for the next event. The device is opened and closed only in updatedevice, which
 * follows keepopen and closing, so playback needs keepopen set before start.
 */
#include "audio/midi/midibasic.h"

#include "core/diag/swallowed.h"
#include "core/native/counted.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sound/midiout.h"
#include "platform/sound/smffile.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

// Also the tick while playing: the timer is armed for each next event besides, and this
// interval only catches a speed the owner wrote directly.
constexpr int64_t idleinterval = 100 * msfixed;
// File times stop growing here (about 31 years), so no sum of deltas overflows.
constexpr int64_t maxrunningms = 1000000000000LL;

// Data bytes of a MIDI message hold 7 bits: 200 becomes 127, and -5 becomes 0.
uint8_t clamp7(int v) {
    return uint8_t(std::clamp(v, 0, 127));
}

int clampchannel(int channel) {
    return std::clamp(channel, 0, 15);
}

} // namespace

tmidibasic::tmidibasic() {
    // The lists must exist before reset runs, because it clears them through these pointers.
    for (auto& list : events) {
        list = std::make_unique<tdynamicmidiblock>();
        list->setgrowstep(1000);
    }
    reset();
    if (tmt* timers = gettimers()) timer = timers->addtimer(true, notifyof<&tmidibasic::tick>(this), idleinterval);
}

tmidibasic::~tmidibasic() {
    try {
        if (timer != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timer);
        // closing overrules keepopen, so updatedevice closes the device below. stop comes before
        // that, while the handle can still take the reset.
        closing = true;
        stop();
        updatedevice();
    } catch (...) {
        swallowed();
    }
}

bool tmidibasic::playmididata(const std::string& data, std::string& error) {
    try {
        error = "Unknown format";
        reset();
        // Data shorter than four bytes, empty data included, simply compares unequal here.
        if (data.compare(0, 4, "MThd") != 0) return false;
        if (!loadsmf(data, error)) return false;
        start();
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        reset();
        return false;
    }
}

// The lists and each track's nextevent stay as they are and the device stays open. A later start
// sets nextevent back to 0, so it plays from the beginning and does not resume.
void tmidibasic::stop() {
    playing = false;
    if (deviceopen) plat::sound::midireset(device);
}

void tmidibasic::settempo(int percent) {
    tempopercent = std::clamp(percent, 10, 1000);
    // The next event's time moves with the speed: the next tick works it out again.
    if (playing) armfor(tickms());
}

void tmidibasic::armfor(int64_t at) {
    if (timer != 0)
        if (auto* timers = findservice<tmt>(timersslot)) timers->runat(timer, at);
}

// Times within one list never fall, because parsetrack only adds to its running time. The next
// unsent event of each track is therefore enough to find the earliest one.
void tmidibasic::armnextevent() {
    int64_t due = -1; // file time of the earliest event not sent yet
    for (int t = 0; t < trackcount; ++t) {
        const tmiditrack& track = tracks[t];
        if (track.nextevent >= track.eventcount) continue;
        const int64_t time = events[t]->item(track.nextevent).time;
        if (due < 0 || time < due) due = time;
    }
    if (due < 0) return;
    // The first tick whose position reaches the event: position is (tick - start) x speed / 100.
    const int64_t percent = std::max(tempopercent, 1);
    // Rounded up, so the position has really reached the event when the tick comes. At 200 percent
    // an event at 1005 gives 503, where the position is 1006; rounding down to 502 would give
    // 1004, and the tick would find nothing due.
    armfor(starttime + (due * 100 + percent - 1) / percent);
}

// Playback ends before the lists are emptied, as dispatch and armnextevent index them by the
// counts kept in tracks.
void tmidibasic::reset() {
    stop();
    for (int t = 0; t < trackcount; ++t) {
        events[t]->clear();
        tracks[t] = tmiditrack{};
    }
}

bool tmidibasic::readchunk(std::string_view data, int64_t& position, std::string& id, std::string_view& chunk) {
    return plat::sound::readsmfchunk(data, position, id, chunk);
}

int64_t tmidibasic::readvarlen(std::string_view data, size_t& position) {
    return plat::sound::readsmfvarlen(data, position);
}

bool tmidibasic::loadsmf(const std::string& data, std::string& error) {
    try {
        error = "Out of memory";
        reset();
        // readchunk counts positions from 1.
        int64_t position = 1;
        std::string id;
        std::string_view chunk;
        if (!readchunk(data, position, id, chunk) || id != "MThd") {
            error = "Unknown format";
            reset();
            return false;
        }
        // The starting tempo makes a delta tick last 600000 / 120000 = 5 ms. It is set anew for
        // each file, since parsetrack overwrites it with the tempo found in the first track.
        tempo = 600000;
        int track = 0;
        // Chunks of other kinds are passed over, and so are tracks beyond lasttrack. A file
        // without track chunks still loads, as an empty one.
        while (readchunk(data, position, id, chunk))
            if (id == "MTrk" && track <= lasttrack) parsetrack(track++, chunk);
        return true;
    } catch (...) {
        swallowed();
        reset();
        return false;
    }
}

// Reads one track chunk as a run of delta time and message pairs. Messages the player has no use
// for are stepped over by their length, so that the next delta is read from the right byte.
void tmidibasic::parsetrack(int index, std::string_view data) {
    index = clamptrack(index);
    tdynamicmidiblock& list = *events[index];
    tmiditrack& state = tracks[index];
    // A tempo change inside the track alters only this copy, and so only the later deltas of the
    // same track.
    int64_t parsetempo = tempo;
    int64_t running = 0; // whole ms
    std::array<bool, 128> sounding{};
    int firstchannel = -1, firstprogram = -1, firstvolume = -1, firstpan = -1;
    int64_t firsttempo = -1;

    // Keeps the first value offered, and none once two notes are stored; a note off counts as one
    // of them. Later volume and pan changes still reach the list as events.
    auto offer = [&](auto& first, auto value) {
        if (first < 0 && state.notecount <= 1) first = value;
    };
    auto store = [&](uint8_t kind, uint8_t value, uint8_t velocity) {
        list.setitem(list.count(), {kind, value, velocity, running * msfixed});
    };
    // An off for a silent note is dropped; an on for a sounding one is preceded by an off.
    auto note = [&](uint8_t number, uint8_t velocity) {
        // The clamp also keeps the number inside the 128 entries of sounding.
        number = clamp7(number);
        velocity = clamp7(velocity);
        const bool on = velocity > 0;
        if (!on && !sounding[number]) return;
        if (on && sounding[number]) {
            store(midinote, number, 0);
            ++state.notecount;
        }
        store(midinote, number, velocity);
        ++state.notecount;
        sounding[number] = on;
    };

    const size_t length = data.size();
    size_t p = 0;
    auto byte = [&](size_t at) { return uint8_t(data[at]); };
    while (p < length) {
        const int64_t delta = readvarlen(data, p);
        // A tempo of 500000 gives about 4.17 ms for each delta tick, so a delta of 96 adds 400 ms.
        // The lower limit is 1 ms.
        const double tickms = parsetempo <= 0 ? 5.0 : std::max(1.0, double(parsetempo) / 120000.0);
        running = std::min(maxrunningms, running + int64_t(std::nearbyint(double(delta) * tickms)));
        if (p >= length) break;
        const uint8_t status = byte(p);
        const size_t left = length - p;
        // The low four bits carry the channel: 0x93 means channel 3, counted from 0.
        if (status >= 0x80 && status <= 0xEF) offer(firstchannel, status & 0x0F);
        // No status byte here: the byte is itself a note number and the next one its velocity, so
        // only two bytes are used.
        if (status <= 0x7F) {
            if (left >= 2) {
                note(status, byte(p + 1));
                p += 2;
            }
        } else if (status <= 0x8F) {
            // The release velocity is not kept; velocity 0 is what marks an off in the list.
            if (left >= 3) {
                note(byte(p + 1), 0);
                p += 3;
            }
        } else if (status <= 0x9F) {
            // A velocity of 0 makes this an off, as the note helper looks only at the velocity.
            if (left >= 3) {
                note(byte(p + 1), byte(p + 2));
                p += 3;
            }
        } else if (status <= 0xAF || (status >= 0xE0 && status <= 0xEF)) {
            // Key pressure and pitch bend are skipped, each with its two data bytes.
            if (left >= 3) p += 3;
        } else if (status <= 0xBF) {
            if (left >= 3) {
                const uint8_t controller = clamp7(byte(p + 1)), value = clamp7(byte(p + 2));
                p += 3;
                if (controller == 1) {
                    store(midimodulation, value, 0);
                } else if (controller == 7 || controller == 39) {
                    store(midivolume, value, 0);
                    offer(firstvolume, value);
                } else if (controller == 10 || controller == 42) {
                    store(midipan, value, 0);
                    offer(firstpan, value);
                } else if (controller == 64) {
                    store(midisustain, value, 0);
                }
            }
        } else if (status <= 0xCF) {
            // Program changes are not stored as events. The first one in time becomes the track's
            // program, which start sends.
            if (left >= 2) {
                offer(firstprogram, clamp7(byte(p + 1)));
                p += 2;
            }
        } else if (status <= 0xDF) {
            if (left >= 2) p += 2;
        } else if (status == 0xF0 || status == 0xF7) {
            // A system exclusive message runs to its closing 0xF7. Without one, the rest of the
            // track is given up.
            const size_t end = data.find('\xF7', p + 1);
            p = end == std::string_view::npos ? length : end + 1;
        } else if (status == 0xFF) {
            const int type = left >= 2 ? byte(p + 1) : -1;
            size_t q = std::min(length, p + 2);
            const int64_t size = readvarlen(data, q);
            // A length that claims more than is left is cut to the end of the data, so p cannot
            // run past it.
            const size_t available = std::min<size_t>(size_t(size), length - q);
            if (type == 0x51 && available >= 3) {
                // Three bytes, highest first: 07 A1 20 gives 500000.
                parsetempo = int64_t(byte(q)) << 16 | int64_t(byte(q + 1)) << 8 | byte(q + 2);
                if (index == 0) offer(firsttempo, parsetempo);
            }
            p = q + available;
        } else {
            p += 1;
        }
    }
    // The mark sends nothing, but it sits at the track's final time, so playback lasts until then
    // even when the last note ended earlier.
    if (index != 0) store(midiendoftrack, 0, 0);
    // Tracks parsed after the first start from this tempo.
    if (index == 0 && firsttempo >= 0) tempo = int32_t(firsttempo);
    state.channel = uint8_t(firstchannel < 0 ? 0 : firstchannel);
    state.program = uint8_t(firstprogram < 0 ? 0 : firstprogram);
    state.volume = firstvolume < 0 ? 100 : clamp7(firstvolume);
    state.pan = firstpan < 0 ? 63 : clamp7(firstpan);
    state.eventcount = list.count();
    state.nextevent = 0;
}

void tmidibasic::start() {
    playing = false;
    updatedevice();
    for (auto& t : tracks)
        t.nextevent = 0;
    if (deviceopen) {
        plat::sound::midireset(device);
        for (const auto& t : tracks) {
            // Unused tracks hold channel 0 with default settings, which would overwrite those of a
            // real track on that channel.
            if (t.eventcount < 1) continue;
            setprogram(t.channel, t.program);
            setpan(t.channel, t.pan);
            setvolume(t.channel, t.volume);
        }
    }
    // Read after the device is open and set up, so the time that took does not count as playing
    // time.
    starttime = tickms();
    // Equal values keep the first tick from taking the current speed for a change.
    lasttempopercent = tempopercent;
    playing = true;
    armfor(starttime);
}

bool tmidibasic::shortmessage(uint8_t status, uint8_t data1, uint8_t data2, uint8_t data3) {
    if (!deviceopen) return false;
    // Status 0x90 with note 60 and velocity 100 packs to 0x00643C90.
    const uint32_t message = status | uint32_t(data1) << 8 | uint32_t(data2) << 16 | uint32_t(data3) << 24;
    return plat::sound::midisend(device, message) == plat::sound::midiok;
}

bool tmidibasic::setprogram(int channel, int program) {
    return shortmessage(uint8_t(0xC0 + clampchannel(channel)), clamp7(program), 0, 0);
}

bool tmidibasic::setpan(int channel, int value) {
    return shortmessage(uint8_t(0xB0 + clampchannel(channel)), 10, clamp7(value), 0);
}

bool tmidibasic::setvolume(int channel, int value) {
    return shortmessage(uint8_t(0xB0 + clampchannel(channel)), 7, clamp7(value), 0);
}

bool tmidibasic::setsustain(int channel, bool on) {
    return shortmessage(uint8_t(0xB0 + clampchannel(channel)), 64, on ? 127 : 0, 0);
}

bool tmidibasic::setmodulation(int channel, int value) {
    return shortmessage(uint8_t(0xB0 + clampchannel(channel)), 1, clamp7(value), 0);
}

void tmidibasic::tick(tobjectex*) {
    try {
        if (programstate >= 2 || closing) return;
        if (!playing) {
            position = 0;
        } else {
            const int64_t now = tickms();
            tempopercent = std::clamp(tempopercent, 10, 1000); // the owner may write it directly
            // A new speed moves starttime so that the position stays where it was. At position
            // 6000 and 200 percent, starttime becomes now - 3000, and the formula below gives 6000
            // again.
            if (tempopercent != lasttempopercent) {
                lasttempopercent = tempopercent;
                starttime = now - position * 100 / tempopercent;
            }
            position = (now - starttime) * tempopercent / 100;
        }
        // Done while idle too, so a change of keepopen takes effect without a start.
        updatedevice();
        if (playing) dispatch();
        // Asleep until the next event is due, not polling for it.
        if (playing) armnextevent();
    } catch (...) {
        swallowed();
    }
}

void tmidibasic::updatedevice() {
    const bool wanted = keepopen && !closing;
    // A failed open leaves device at 0 and a failed close keeps the handle, so the next call tries
    // again in both cases.
    if (wanted && device == 0) {
        int64_t handle = 0;
        if (openmidiout(handle, -1, 0, 0, 0) == 0) {
            device = handle;
            plat::sound::midireset(device);
            deviceopen = true;
        }
    } else if (!wanted && device != 0) {
        if (closemidiout(device) == 0) {
            device = 0;
            deviceopen = false;
        }
    }
}

void tmidibasic::dispatch() {
    updatedevice();
    // Each pass sends at most one due event per track, and the passes go on until one sends
    // nothing. A late tick thus catches up on all tracks side by side, with the order inside each
    // track kept.
    for (bool sent = true; sent && deviceopen;) {
        sent = false;
        for (int t = 0; t < trackcount; ++t) {
            tmiditrack& track = tracks[t];
            if (!deviceopen || track.nextevent >= track.eventcount) continue;
            const tmidirecord e = events[t]->item(track.nextevent);
            if (e.time > position) continue;
            // Moved on before sending, so an event that fails to send is not tried again.
            ++track.nextevent;
            sent = true;
            switch (e.kind) {
            case midinote:
                shortmessage(uint8_t(0x90 + track.channel), e.value, e.velocity, 0);
                break;
            case midipan:
                setpan(track.channel, e.value);
                break;
            case midivolume:
                setvolume(track.channel, e.value);
                break;
            case midisustain:
                setsustain(track.channel, e.value >= 1);
                break;
            case midimodulation:
                setmodulation(track.channel, e.value);
                break;
            default:
                break;
            }
        }
    }
    // Unused tracks have 0 of 0 events and count as finished.
    const bool finished =
        std::all_of(tracks.begin(), tracks.end(), [](const tmiditrack& t) { return t.nextevent >= t.eventcount; });
    // Without an open device nothing is sent, so waiting would never end.
    if (playing && (finished || !keepopen || !deviceopen)) stop();
}

} // namespace tolvex
