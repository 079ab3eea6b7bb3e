// The chime player: watches the adjusted time, queues the chosen style's sequence when the
// minute changes, and runs it one letter per step through its own MIDI player, waiting while
// a part plays and while a pause runs. "+" and "-#" frame every queued sequence.
#pragma once

#include "core/services/objectex.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tdynamictext;
class tmidibasic;
class ttolvexface;

class tchiming : public tobjectex {
public:
    // Stops the program with "Invalid face" without a face and "Invalid core" without its data.
    explicit tchiming(ttolvexface* owner);
    ~tchiming() override;

    void setsequence(const std::string& text);
    void silence();
    // The sequence for the present minute, when chimes are on and it has one.
    void chimenow();
    void sample();
    bool busy() const;
    int progress() const;
    void setspeed(int percent); // 25..400
    int tempo() const;

    bool keychanged();
    void nextletter(std::string& letter);
    // The tick-clock time the running pause ends at; 0 when no pause runs.
    int64_t pauseend();
    void begin();
    void stopparts();
    void keepdevice();
    void tick(tobjectex* sender);

    tmidibasic* midi = nullptr;
    tdynamictext* data = nullptr;
    ttolvexface* face = nullptr;
    int startlength = 0;
    int timer = 0;
    std::string intro, main, ending;
    std::string queue;
    int64_t keepuntil = 0;
    int64_t delay = 0;
    int64_t pausestart = 0;
    int64_t pauselength = 0;
    std::string lastkey;
    int lastminute = -1; // the adjusted hour and minute lastkey was made from, in minutes
    bool newsequence = false;
    int64_t nextcheck = 0;
    bool on = false;
};

} // namespace tolvex
