// The media control player: one sound file at a time on the media device (WAV and MIDI
// files), with a 100 ms tick that carries out seeks and restarts or stops at the end.
// Each owner keeps its own instance; everything runs on the user-interface thread.
#pragma once

#include "core/services/rootobject.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tmm : public trootobject {
public:
    enum : uint8_t { stateidle = 0, stateopening = 1, stateopened = 2, stateplaying = 3 };

    tmm();
    ~tmm() override;

    // Stops what plays and plays the file from its beginning. Errors: "Unexpected error",
    // "File not found", "Task failed". False at once while another play is half-way.
    bool playfile(const std::string& filename, std::string& error);
    // Stops and closes, then fires onstop; nothing when idle or while a stop runs.
    void stop();
    bool isactive() const { return state != stateidle; }
    bool canstart() const { return state == stateidle || state == stateplaying; }
    bool isstoppable() const { return state != stateidle && !stopping; }
    // The position in ms from the track's start, within 0..length; 0 when not playing.
    int64_t position();
    // Remembered and carried out at the next tick; negative positions are ignored.
    void seek(int64_t ms);
    void tick(tobjectex* sender);

    uint8_t state = stateidle;
    uint16_t device = 0;
    std::string filename;
    bool cdaudio = false;
    bool stopping = false;
    bool playing = false;
    int track = 1;
    int64_t trackstart = 0;
    int timer = 0;
    int64_t seekpos = -1;
    int64_t length = 0;
    bool stopatend = false;
    bool loop = false;
    tnotifyevent onstop;

private:
    bool opendevice();
    void closedevice();
    bool startplay();
};

} // namespace tolvex
