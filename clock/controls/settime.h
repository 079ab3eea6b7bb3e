// The set-time button: shows the time of day, 24-hour and 12-hour, and opens the set-time
// dialog at itself.
#pragma once

#include "toolkit/controls/virtualbutton.h"

#include <cstdint>
#include <string>

namespace tolvex {

class tsettime : public tvirtualbutton {
public:
    tsettime(tvirtualform* owner, const std::string& caption);

    std::string shorthint = "Set computer time";
    std::string longhint = "Set computer time and independent time zone";
    std::string captionprefix;
    uint8_t timemode = 0; // 0 the computer's clock, 1 moved by the independent time-zone offset

    void click() override;
    void tick() override;
    // The caption of the present time in the button's mode, prefixed when there is a prefix.
    void updatecaption();

private:
    // What the caption last showed, so a tick within the same second builds no text.
    int32_t shownsecond_ = -1;
    std::string shownprefix_, showntext_;
};

// While the program runs (or is closing) and the program controller's start-up is over.
bool clockcontrolsactive();

} // namespace tolvex
