// The Standard MIDI File player: the whole file is parsed at once into one event list per
// track with every time already in milliseconds, and a tick on the timer service, armed for
// the next event's time, sends what is due, so playback needs no thread of its own. Also plain
// short messages on a channel.
// Every track plays on one channel (the first one it uses); the header's division is ignored
// and a delta tick lasts tempo / 120,000 ms.
#pragma once

#include "core/containers/dynamiclist.h"
#include "core/services/rootobject.h"
#include "core/timers/tickclock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tolvex {

struct tmiditrack {
    uint8_t channel = 0;
    uint8_t program = 0;
    uint8_t pan = 63;
    uint8_t volume = 100;
    int32_t nextevent = 0;
    int32_t eventcount = 0;
    int32_t notecount = 0; // notes stored while parsing; settings count only before the second
};

enum : uint8_t { midinote = 0, midipan = 1, midivolume = 2, midisustain = 3, midimodulation = 4, midiendoftrack = 5 };

class tmidibasic : public trootobject {
public:
    static constexpr int trackcount = 100;

    tmidibasic();
    ~tmidibasic() override;

    // Loads the data and plays it from the start. Errors: "Unknown format", "Out of memory".
    bool playmididata(const std::string& data, std::string& error);
    void stop();
    void settempo(int percent); // clamped to 10..1000
    bool loadsmf(const std::string& data, std::string& error);
    void start();

    // One short message: status in bits 0-7, data1 in 8-15, data2 in 16-23, data3 in 24-31.
    // False while the device is closed or when sending fails.
    bool shortmessage(uint8_t status, uint8_t data1, uint8_t data2, uint8_t data3);
    bool setprogram(int channel, int program);
    bool setpan(int channel, int value);
    bool setvolume(int channel, int value);
    bool setsustain(int channel, bool on);
    bool setmodulation(int channel, int value);

    void tick(tobjectex* sender);

    void reset();
    // One chunk at the 1-based position; false once at most one byte is left.
    static bool readchunk(std::string_view data, int64_t& position, std::string& id, std::string_view& chunk);
    // A variable-length number at the 0-based position: at most 4 bytes, 0 when none is left.
    static int64_t readvarlen(std::string_view data, size_t& position);
    void parsetrack(int index, std::string_view data);
    void updatedevice();
    void dispatch();

    const tdynamicmidiblock& eventlist(int track) const { return *events[clamptrack(track)]; }

    int timer = 0;
    bool playing = false;
    bool closing = false;
    int64_t starttime = 0; // fixed-point ms on the tick clock for file time 0 at the current speed
    int64_t position = 0;  // fixed-point ms of file time
    int lasttrack = trackcount - 1;
    int64_t device = 0;
    bool deviceopen = false;
    std::array<tmiditrack, trackcount> tracks{};
    std::array<std::unique_ptr<tdynamicmidiblock>, trackcount> events;
    int tempopercent = 100;
    int lasttempopercent = 100;
    int32_t tempo = 600000; // microseconds per quarter note while parsing
    bool keepopen = false;

private:
    // The timer runs once more at the tick time at, or when the earliest unsent event is due.
    void armfor(int64_t at);
    void armnextevent();
    static int clamptrack(int track) { return track < 0 ? 0 : (track >= trackcount ? trackcount - 1 : track); }
};

} // namespace tolvex
