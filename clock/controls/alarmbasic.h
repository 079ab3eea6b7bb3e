// The alarm button: one alarm time held in an integer settings slot (enabled, hour, minute and
// second, one byte each from the lowest), edited in a small dialog, ringing through a music
// player once within the alarm's minute.
#pragma once

#include "toolkit/controls/virtualbutton.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tmidibasic;
class tvirtualmusicplayer;

struct talarmvalue {
    uint8_t enabled = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const talarmvalue&) const = default;

    // Each byte limited to its range: enabled 0..1, hour 0..23, minute and second 0..59.
    static talarmvalue unpack(int32_t packed);
    int32_t pack() const;
    // Milliseconds after midnight.
    int64_t ofday() const { return ((hour * 60 + minute) * 60 + second) * int64_t(1000); }
};

class talarmbasic : public tvirtualbutton {
public:
    // A negative slot says "Invalid sysptr" and stops the program. The slot is declared as an
    // integer slot with the default 0; the ring handler is the click handler the maker gives.
    talarmbasic(tvirtualform* owner, const std::string& caption, int slot);
    ~talarmbasic() override;

    bool editing = false;  // the Set Alarm dialog is open
    int64_t nextcheck = 0; // fixed-point ms of the tick clock
    std::string captionprefix;
    talarmvalue alarm;
    tvirtualmusicplayer* player = nullptr;
    // MIDI data that rings in place of the player's folder when it has nothing it can play (the
    // clock's default chime), repeated until the player stops; empty: none.
    std::string fallbacktune;
    uint8_t timemode = 0; // 0 the computer's clock, 1 moved by the independent time-zone offset

    // The player that rings the alarm, or none. It never starts by itself from its settings.
    void setplayer(tvirtualmusicplayer* musicplayer);
    void settingsnotify(int phase) override;
    void updatecaption();
    void click() override;
    // The Set Alarm dialog; true when accepted. False at once while one is open.
    bool editalarm();
    // The ring test, every 500 ms.
    void tick() override;

private:
    // Restarts the player and fires the ring handler.
    void ring();
    // While a ring lasts and the player plays no file, the fallback tune sounds.
    void keepsounding();
    void stopfallback();

    bool ringing = false; // from the ring until the player stops or plays a file
    tmidibasic* fallback = nullptr;
};

} // namespace tolvex
